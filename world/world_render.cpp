/*
 * Draws one frame of the world as a camera sees it. The frame starts by clearing the last one's
 * marks, then walks from a start region through active portals to find the regions in view, picks
 * the entities to draw in them, and queues meshes, entities and lights for the graphics library.
 * The stages share rdata: the walk fills its region list, the entity pick reads that list and
 * fills the entity list, and both stay until the next frame clears them. The walk also sets each
 * region's hull, which the entity pick tests against, so the order of the stages matters.
 */
#include "world/world_state.h"

#include "camera/camera.h"
#include "visual/geometry_manager.h"
#include "camera/jorby_camera.h"
#include "core/developer_options.h"
#include "entity/entity_id.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "visual/light_manager.h"
#include "entity/light_source.h"
#include "visual/visual_rep.h"
#include "world/neolight.h"
#include "world/particle_generator.h"
#include "world/particle_render.h"
#include "world/intersection_queries.h"
#include "geometry/portal.h"
#include "world/region_queries.h"
#include "geometry/terrain.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>

// These three are set anew from the developer options at the start of each render call, so a value
// written elsewhere lasts only until then.
bool g_environment_maps_enabled = true;
bool g_decal_maps_enabled = true;
bool g_detail_maps_enabled = true;

// The pointer goes into the regions vector and is no longer good once that vector grows or is
// cleared. Null means the walk has not reached the node this frame.
render_data::region_info* render_data::find(const region_node* node)
{
  for (region_info& r : regions)
    if (r.node == node)
      return &r;
  return nullptr;
}

namespace
{

// Needs a geometry manager; render() returns before the region walk if there is none.
const geometry_manager& view() { return *geometry_manager::instance; }
// The matrices keep their axes and origin in rows: row 3 of view-to-world is the eye's position
// and row 2 its forward direction.
vector3d row_of(const matrix4x4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
vector3d eye() { return row_of(view().get_xform(geometry_manager::xform_view_to_world), 3); }
vector3d forward() { return row_of(view().get_xform(geometry_manager::xform_view_to_world), 2); }

// The view's own region holds the sector the eye stands in.
bool eye_in_own_region(const terrain& t, const camera& cam)
{
  const sector* s = t.find_sector(eye());
  return s && s->node && s->node == cam.get_region();
}

// The five planes through the eye bounding what the rectangle lets through.
void hull_from_rect(hull& h, const rectf& r)
{
  const float zf = PROJ_ZOOM * PROJ_FAR_PLANE_D, f = PROJ_FAR_PLANE_D;
  const matrix4x4& to_world = view().get_xform(geometry_manager::xform_view_to_world);
  // Turns a point of the screen rectangle into a world direction that reaches the far plane. The
  // rectangle's y grows downwards, hence the minus: with PROJ_ZOOM 1 and far distance f, the
  // corner (-1, -1) becomes (-f, 0.75f, f) in view space.
  const auto corner = [&](float x, float y) { return xform3d_0(to_world, {x * zf, -0.75f * y * zf, f}); };
  const vector3d a = corner(r.x0, r.y0), b = corner(r.x1, r.y1), c = corner(r.x1, r.y0), d = corner(r.x0, r.y1);
  const vector3d at = eye();
  // The order of each cross product turns the normal towards the inside of the view. For the full
  // screen, a and d give a normal with positive x and z, which keeps what lies right of the left
  // edge. Swapping the two would keep the outside.
  h.add_face(plane(at, cross(a, d)));
  h.add_face(plane(at, cross(b, c)));
  h.add_face(plane(at + a, -forward()));
  h.add_face(plane(at, cross(c, a)));
  h.add_face(plane(at, cross(d, b)));
}

void hull_from_frustum(hull& h)
{
  const matrix4x4& to_world = view().get_xform(geometry_manager::xform_view_to_world);
  const std::vector<plane>& planes = view().get_frustum().faces;
  for (std::size_t i = 0; i < planes.size(); ++i)
  {
    // Face 2 is the far plane and passes through a point at the far distance; the other faces pass
    // through the eye. Only the normals are taken from the view's frustum.
    const vector3d through = i == 2 ? eye() + PROJ_FAR_PLANE_D * forward() : eye();
    h.add_face(plane(through, xform3d_0(to_world, planes[i].normal)));
  }
}

// Whether the portal is seen from this region; the rectangle it is seen through.
bool portal_rect(const portal& p, const hull& h, const rectf& from, rectf& out, bool& in_opening)
{
  const sphere bound(p.get_center(), p.get_radius());
  if (!h.includes(bound))
    return false;
  const vector3d at = eye(), ahead = forward();
  const vector4d c = xform4d(view().get_xform(geometry_manager::xform_world_to_view), {bound.center.x, bound.center.y, bound.center.z, 1.0f});
  // The whole bounding sphere lies behind the eye or less than 0.02 in front of it.
  if (c.z + bound.radius < 0.02f)
    return false;
  // With the eye practically in the opening, the projected corners would be of no use, so the
  // portal lets through all that the current rectangle does.
  in_opening = p.touches_sphere(sphere(at + 0.015f * ahead, 0.03f));
  if (in_opening)
  {
    out = from;
    return true;
  }
  // A portal's four corners; the clip leaves room for the corner it may add.
  if (p.get_num_wedges() != 4)
    return false;
  const vector3d* quad[6] = {&p.get_wedge(0).pos, &p.get_wedge(1).pos, &p.get_wedge(2).pos, &p.get_wedge(3).pos,
                             nullptr, nullptr};
  vector3d made[2];
  // Corners behind the eye would project to the wrong side, so the quad is first cut just ahead of
  // it. One cut of a quad leaves at most five corners, two of them new; made holds the new ones,
  // and a null pointer ends the list.
  ClipQuadToPlane(plane(at + 0.02f * ahead, ahead), quad, made);
  if (!quad[0])
    return false;
  const matrix4x4& project = view().get_xform(geometry_manager::xform_world_to_projection);
  // Starts inside out, so the first corner replaces all four bounds.
  rectf seen{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  for (int i = 0; i < 5 && quad[i]; ++i)
  {
    vector4d q = xform4d(project, {quad[i]->x, quad[i]->y, quad[i]->z, 1.0f});
    if (q.w != 0.0f)
    {
      q.x /= q.w;
      q.y /= q.w;
    }
    // Projected y is negated to match the rectangle, whose y grows downwards.
    seen = {std::min(seen.x0, q.x), std::min(seen.y0, -q.y), std::max(seen.x1, q.x), std::max(seen.y1, -q.y)};
  }
  // Overlap of the portal with what was visible already. From the full screen, a portal spanning
  // 0.5 to 1.4 in x is cut to 0.5 to 1; one spanning 1.2 to 1.4 ends with a negative width and is
  // rejected.
  out = {std::max(seen.x0, from.x0), std::max(seen.y0, from.y0), std::min(seen.x1, from.x1), std::min(seen.y1, from.y1)};
  return out.x1 - out.x0 > 0.0f && out.y1 - out.y0 > 0.0f;
}
// Hands the light to the graphics library's current light context.
void queue_light(const light_source& l)
{
  const light_properties& props = l.get_properties();
  const bool point = props.type == 0;
  vrxLightInfo light{};
  light.type = point ? 0u : 2u;
  // Only the low eight category bits survive the shift, landing in the top byte: categories 3 give
  // 0x03000000.
  light.mask = props.light_categories << 24;
  light.color[0] = props.col.r;
  light.color[1] = props.col.g;
  light.color[2] = props.col.b;
  light.color[3] = props.col.a;
  light.near_range = l.get_near_range();
  light.far_range = l.get_cutoff_range();
  float pos[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float dir[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (point)
  {
    const vector3d p = l.get_abs_position();
    pos[0] = p.x, pos[1] = p.y, pos[2] = p.z, pos[3] = 1.0f;
  }
  else
  {
    // A directional light shines against its own y axis.
    const vector3d y = l.get_abs_po().get_y_facing();
    dir[0] = -y.x, dir[1] = -y.y, dir[2] = -y.z, dir[3] = 1.0f;
  }
  vrxListAddLight(&light, pos, dir);
}

// Whether the light can reach the sphere: directional lights always do, point lights
// within their cutoff range of its surface.
bool reaches(const light_source& l, const sphere& s)
{
  if (l.get_properties().type != 0)
    return true;
  // A light 12 away from the centre of a sphere of radius 3 is 9 from its surface, so a cutoff of
  // 10 reaches it and a cutoff of 9 does not.
  return (l.get_abs_position() - s.center).length() - s.radius < l.get_cutoff_range();
}
} // namespace

// Keeps one record for each region, however many portals lead to it. A further arrival widens the
// rectangle to the box around both, which may cover more than the two together: (-1, -1, 0, 0) and
// (0.5, 0, 1, 1) become (-1, -1, 1, 1).
render_data::region_info& world_state::arrive(render_data& data, region_node* node, const rectf& rect)
{
  render_data::region_info* record = data.find(node);
  if (!record)
  {
    data.regions.push_back({node, rect});
    return data.regions.back();
  }
  record->rect = {std::min(record->rect.x0, rect.x0), std::min(record->rect.y0, rect.y0),
                  std::max(record->rect.x1, rect.x1), std::max(record->rect.y1, rect.y1)};
  return *record;
}

// The exact walk: each portal narrows the rectangle passed on to the next region. A region is
// marked visited only while the walk is inside it, which stops loops but lets another chain of
// portals reach it again and widen its view.
void world_state::_build_render_data_regions(render_data& data, region_node* node, const rectf& rect, camera& cam,
                                             int player)
{
  region* r = region_of(node);
  r->visit();
  r->set_active(true);
  if (!r->is_active())
    return;
  const render_data::region_info& record = arrive(data, node, rect);
  // A copy, because a deeper call may come back here by another way and change the record.
  const rectf here = record.rect;
  hull& h = r->get_hull();
  h.faces.clear();
  // The rectangle is trusted only while the eye stands in the camera's own region; otherwise the
  // whole frustum bounds the region.
  if (eye_in_own_region(*the_terrain, cam))
    hull_from_rect(h, here);
  else
    hull_from_frustum(h);
  for (auto& edge : node->get_edges())
  {
    const portal* p = *edge.get_data();
    region* next = region_of(edge.get_dest());
    if (!p || !p->is_active() || !next || next->already_visited())
      continue;
    rectf through;
    bool in_opening = false;
    if (portal_rect(*p, h, here, through, in_opening))
      _build_render_data_regions(data, edge.get_dest(), through, cam, player);
  }
  // Lets other chains of portals enter this region once this one is done.
  r->unvisit();
}

// The cheaper walk: a region already active is not entered again, so each is recorded once. This
// depends on render() having set all regions inactive beforehand.
void world_state::_build_render_data_regions_fast(render_data& data, region_node* node, const rectf& rect,
                                                  camera& cam, int player)
{
  region* r = region_of(node);
  r->visit();
  const bool was_active = r->is_active();
  r->set_active(true);
  if (!r->is_active())
    return;
  const render_data::region_info& record = arrive(data, node, rect);
  const rectf here = record.rect;
  hull& h = r->get_hull();
  if (!was_active)
  {
    h.faces.clear();
    hull_from_frustum(h);
  }
  for (auto& edge : node->get_edges())
  {
    const portal* p = *edge.get_data();
    region* next = region_of(edge.get_dest());
    if (!p || !p->is_active() || !next || next->already_visited() || next->is_active())
      continue;
    rectf through;
    bool in_opening = false;
    // Passes on the unnarrowed rectangle; the portal test serves only as a yes or no.
    if (portal_rect(*p, h, here, through, in_opening))
      _build_render_data_regions_fast(data, edge.get_dest(), here, cam, player);
  }
  r->unvisit();
}

void world_state::_determine_visible_entities(render_data& data, region_node* node, const po& cam_po, camera&,
                                              int player)
{
  region* r = region_of(node);
  const entity* hero = world.get_hero_ptr(player);
  const region_node* hero_region = hero ? hero->get_primary_region() : nullptr;
  for (entity* e : r->get_possible_render_entities())
  {
    // An entity can stand in several regions, and the mark keeps it from being listed twice. One
    // rejected by this region's hull stays unmarked, so another region may still take it.
    if (!e || e->get_flag(EFLAG_RENDERED))
      continue;
    const bool trailed = e->is_motion_trailed();
    if (!((e->is_still_visible() && e->get_flag(EFLAG_HAS_VISUAL)) || trailed))
      continue;
    const entity_flavor_t kind = e->get_flavor();
    float alpha = 1.0f;
    // Entities drawn whatever the hull and distance say. For a neolight its type alone decides,
    // and the never-culled flag is not looked at.
    bool always = kind == BEAM || kind == SCANNER || kind == POLYTUBE;
    if (kind == NEOLIGHT)
    {
      const unsigned type = static_cast<const neolight*>(e)->get_type();
      always = type == neolight::DIRECTIONAL || type == neolight::PROJECTOR;
    }
    else if (e->get_flag(EFLAG_NEVER_CULLED) || trailed)
      always = true;
    if (!always)
    {
      // A repulsion entity is drawn only while the hero's primary region is among its own regions.
      if (e->is_repulsion() && !(hero_region && e->get_regions().count(const_cast<region_node*>(hero_region))))
        continue;
      // The radius is scaled by the length of the x axis, so an enlarged entity is not culled too
      // early.
      const sphere visual(e->get_visual_center(), e->get_visual_radius() * e->get_abs_po().get_x_facing().length());
      if (!r->get_hull().includes(visual))
        continue;
      if (render_options.distance_fading)
      {
        const float d = (visual.center - cam_po.get_position()).length();
        // Alpha falls from 1 to 0 between the two distances. With limits 50 and 60 and radius 2
        // they become 52 and 62, so an entity 57 away gets 0.5. With equal limits the division is
        // not reached.
        const float near_d = render_options.fade_min_dist + visual.radius;
        const float far_d = render_options.fade_max_dist + visual.radius;
        if (d > far_d)
          continue;
        if (d > near_d)
          alpha = 1.0f - (d - near_d) / (far_d - near_d);
      }
    }
    e->set_flag(EFLAG_RENDERED, true);
    data.entities.push_back({e, alpha});
  }
}

void world_state::_build_render_data_ents(render_data& data, camera& cam, int player)
{
  const po cam_po = cam.get_abs_po();
  // Picking appends no regions, but the list is read by index to stay safe if it did.
  for (std::size_t i = 0; i < data.regions.size(); ++i)
    _determine_visible_entities(data, data.regions[i].node, cam_po, cam, player);
}

// Takes back the marks set by the last frame; an entity still marked would be passed over in this
// one. It has to run before the lists are emptied, as they tell which entities to unmark.
void world_state::clear_rendered_marks()
{
  if (!rdata.entities.empty())
  {
    for (const render_data::entity_info& info : rdata.entities)
      if (info.ent)
        info.ent->set_flag(EFLAG_RENDERED, false);
  }
  else
  {
    // With no entity listed, the entities of the regions last seen are unmarked instead.
    for (const render_data::region_info& info : rdata.regions)
      for (entity* e : region_of(info.node)->get_entities())
        if (e)
          e->set_flag(EFLAG_RENDERED, false);
  }
  rdata.regions.clear();
  rdata.entities.clear();
  rdata.lights.clear();
}

// The walk starts at the camera's region if the sector at the camera agrees with it, else at the
// hero's region. Null means that nothing can be drawn.
region_node* world_state::render_start_region(const camera& cam, int player) const
{
  const sector* s = the_terrain->find_sector(cam.get_abs_position());
  if (s && s->node && s->node == cam.get_region())
    return cam.get_region();
  const entity* hero = world.get_hero_ptr(player);
  return hero ? hero->get_region() : nullptr;
}

void world_state::spray_paint(int player)
{
  entity* filler = entity_manager::instance
                       ? entity_manager::instance->find_entity(entity_id("SPACE_FILLER"), IGNORE_FLAVOR, false)
                       : nullptr;
  const entity* hero = world.get_hero_ptr(player);
  if (!filler || !hero)
    return;
  po at = filler->get_rel_po();
  // Only the position changes; the filler keeps its orientation.
  at.set_position(hero->get_abs_position());
  filler->set_rel_po(at);
  filler->dirty_family(false);
  filler->po_changed();
  filler->compute_sector(*the_terrain, false);
  filler->set_active(true);
  filler->set_visible(true);
}

// The entity whose region decides which directional lights count: the forced view camera, then the
// jorby camera, then the hero. It may be null.
entity* world_state::lighting_entity() const
{
  if (render_options.force_view_camera_lighting && g_world_hooks.current_view_camera)
    if (entity* view_cam = g_world_hooks.current_view_camera(0))
      return view_cam;
  if (jorby_cam_on && jorby_cam_entity)
    return jorby_cam_entity.get();
  return world.get_hero_ptr(0);
}

void world_state::queue_region_meshes()
{
  for (const render_data::region_info& info : rdata.regions)
  {
    const std::vector<vrxMesh*>& meshes = region_of(info.node)->get_meshes();
    // Meshes are queued from last to first.
    for (auto it = meshes.rbegin(); it != meshes.rend(); ++it)
    {
      vrxMesh* mesh = *it;
      if (!mesh)
        continue;
      // The low 24 bits are kept and the top byte is replaced: 0x11001234 becomes 0x02001234.
      mesh->Flags = (mesh->Flags & 0x00ffffffu) | 0x02000000u;
      vrxRenderParams params;
      params.Flags = vrxRenderNoCull;
      vrxListAddMesh(mesh, identity_matrix.m, &params);
    }
  }
}

void world_state::queue_region_lights()
{
  // A new key makes all earlier stamps out of date, so a light shared by several regions is queued
  // once per call without clearing anything.
  ++entity::visit_key;
  const entity* lighter = lighting_entity();
  const region_node* lit_region = lighter ? lighter->get_primary_region() : nullptr;
  for (const render_data::region_info& info : rdata.regions)
    for (light_source* l : region_of(info.node)->get_lights())
    {
      if (!l || l->visit_stamp == entity::visit_key)
        continue;
      // Directional lights count only in the lighting entity's region. One skipped here is not
      // stamped, so it can still be queued when that region's turn comes.
      if (l->get_properties().type != 0 && lit_region != info.node)
        continue;
      queue_light(*l);
      l->visit_stamp = entity::visit_key;
      rdata.lights.push_back(l);
    }
}

// Gathers the lights that reach the entity from all the regions it stands in, each once, and keeps
// the nearest ones up to the set's limit.
void world_state::choose_lights(entity& e)
{
  light_manager* set = e.get_light_set();
  if (!set)
    return;
  const sphere at(e.get_visual_center(), e.get_visual_radius());
  light_scan.clear();
  for (region_node* n : e.get_regions())
    if (const region* r = region_of(n))
      for (light_source* l : r->get_lights())
        if (l && !light_scan.holds(l) && reaches(*l, at))
          light_scan.add(l, l->get_dist(at));
  std::vector<light_manager::light_rec>& chosen = set->get_light_records();
  light_scan.nearest(set->get_max_lights(), chosen);
  // The entity's own context; the frame's lights keep going to the current one.
  vrxLightContext* frame_context = vrxCurLightContext;
  vrxLightContext* own = chosen.empty() ? nullptr : vrxCreateLightContext();
  if (own)
    for (const light_manager::light_rec& rec : chosen)
      queue_light(*rec.light);
  // Put back whether or not lights were chosen, so that queue_region_lights later adds to the
  // frame's context.
  vrxCurLightContext = frame_context;
  // The context is stored with this frame's id, and is null if no light was chosen.
  set->set_light_context(own, particle_generator::particle_render_id);
}

void world_dynamics_system::render(camera& cam, int player)
{
  // The id skips 0 when it wraps round.
  if (++particle_generator::particle_render_id == 0)
    ++particle_generator::particle_render_id;
  g_environment_maps_enabled = !developer_flag(os_developer_options::DISABLE_ENV_PASS);
  g_decal_maps_enabled = !developer_flag(os_developer_options::DISABLE_DECAL_PASS);
  g_detail_maps_enabled = !developer_flag(os_developer_options::DISABLE_DETAIL_PASS);
  // Comes before the early returns, so a frame that draws nothing still leaves no old marks or
  // lists.
  d->clear_rendered_marks();
  if (!d->the_terrain || !geometry_manager::instance)
    return;
  // The start region is chosen from the camera's region, so that has to be current first.
  cam.compute_sector(*d->the_terrain, false);
  if (developer_flag(os_developer_options::BSP_SPRAY_PAINT))
    d->spray_paint(player);
  region_node* start = d->render_start_region(cam, player);
  if (!start || !region_of(start))
    return;
  vrxSetWorldToViewMatrix(geometry_manager::instance->get_xform(geometry_manager::xform_effective_world_to_view).m);
  for (region* r : d->the_terrain->get_regions())
    if (r)
      r->set_active(false);
  ++region::visit_key;
  // There is one record for each region, so the vector does not grow during the walk and
  // references to records stay good.
  d->rdata.regions.reserve(d->the_terrain->get_regions().size() + 1);
  const rectf screen{-1.0f, -1.0f, 1.0f, 1.0f};
  if (d->render_options.portal_view_culling)
    d->_build_render_data_regions(d->rdata, start, screen, cam, player);
  else
    d->_build_render_data_regions_fast(d->rdata, start, screen, cam, player);
  d->_build_render_data_ents(d->rdata, cam, player);
  vector3d out;
  g_camera_out_of_world = !in_world(cam.get_abs_position(), 0.25f, ZEROVEC, cam.get_region(), out, false);
  d->queue_region_meshes();
  setup_particles();
  for (const render_data::entity_info& info : d->rdata.entities)
    if (info.ent)
    {
      // An entity's light context has to be set before the entity is rendered.
      d->choose_lights(*info.ent);
      info.ent->render(1.0f, 3, info.alpha);
    }
  render_queued_visual_reps();
  if (g_world_hooks.place_hero_icons)
    g_world_hooks.place_hero_icons();
  // Comes after the entities, whose light contexts have been swapped in and out by then, and goes
  // to the frame's own context.
  d->queue_region_lights();
}
