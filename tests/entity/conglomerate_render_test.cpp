/*
 * Renders conglomerates made from small generated files in a two-room level and inspects what
 * reaches the render list. The fixture writes the files, loads the terrain and starts the graphics
 * library; its helpers then create a figure, place it in a room and optionally make it the hero.
 * Rendering queues mesh nodes in the current scene, adds child scenes for a hero's shadow texture
 * and registers a projector light, and the tests read these structures back. Only the last test
 * sends the list and looks at pixels. Shadow switches, shadow reach, the scene and the light lists
 * are globals, so tests that change the shadow settings have to put them back.
 */
#include "entity/conglomerate.h"

#include "ai/ai_interface.h"
#include "console/gx_texture.h"
#include "console/os.h"
#include "entity/skeleton_interface.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "support/gfx_fixture.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/conglomerate_writer.h"
#include "tools/mesh_writer.h"
#include "tools/world_writer.h"
#include "visual/light_manager.h"
#include "entity/light_source.h"
#include "visual/render_tables.h"
#include "geometry/region.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n";

// A box on bone 0 of a mesh of three bones, all bound at the origin.
std::string skinned_box()
{
  mesh_source m = box_mesh_source("figure", 0.5f);
  // Replaces whatever sections the box source came with by a single empty one. With one section,
  // each draw of the figure adds one entry to the list, which the counts in the tests rely on.
  m.sections.assign(1, {});
  const float lo[3] = {-0.5f, -0.5f, -0.5f}, hi[3] = {0.5f, 0.5f, 0.5f};
  add_box(m.sections.back(), lo, hi, 0xFFFFFFFF, false, 0);
  m.bones.assign(3, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  return write_mesh_file({m});
}

node_source bone_node(const std::string& name, int index, float up, std::vector<node_source> children = {})
{
  node_source n{name};
  n.body = "bone " + std::to_string(index) + " chunkend";
  n.has_po = true;
  // Row 3 is the translation, relative to the parent node. Nested nodes therefore add up: 0.5 for
  // the spine and 0.25 for the neck put the neck 0.75 above the root.
  n.po[3] = {0, up, 0};
  n.children = std::move(children);
  return n;
}

// Root > Spine (up 0.5) > Neck (up 0.25), and a plain Hat.
std::vector<node_source> figure_nodes()
{
  // The hat has neither a bone nor a placement, so the figure also has a member that is not part
  // of the skeleton.
  return {bone_node("Root", 0, 0, {bone_node("Spine", 1, 0.5f, {bone_node("Neck", 2, 0.25f)})}), node_source{"Hat"}};
}

// The mesh nodes queued in a scene, in bucket order.
std::vector<const vrxMeshNode*> meshes_in(const vrxSceneInfo* scene)
{
  // Entries are mesh sections, each pointing back to its mesh node, so a mesh of several sections
  // would be returned once for each. A bucket's chain ends at a sentinel or at null, and other
  // kinds of node are passed over. Child scenes are not entered.
  std::vector<const vrxMeshNode*> out;
  for (const vrxListLink& bucket : scene->buckets)
    for (const vrxListLink* l = bucket.next; l && l->kind != vrxNodeSentinel; l = l->next)
      if (l->kind == vrxNodeMesh)
        out.push_back(static_cast<const vrxMeshSectionNode*>(static_cast<const vrxListNode*>(l)->data)->node);
  return out;
}

// The newest projector light of the scenery's light group, or null.
const vrxDirProjectorLightInfo* scenery_projector()
{
  const vrxLightNode& sentinel = vrxCurLightContext->projectors;
  // The list leads back to its sentinel, so an empty one yields the sentinel itself, which stands
  // for no light. A link not yet set is treated the same way.
  const vrxLightNode* n = sentinel.next[1];
  return n && n != &sentinel ? static_cast<const vrxDirProjectorLightInfo*>(n->info) : nullptr;
}

// Two rooms with floors at y = 0 and the graphics library started: figures are made from
// "lv\\<name>" files whose body is given.
class conglomerate_render : public level_fixture
{
protected:
  conglomerate_render() : level_fixture(search_paths)
  {
    // Both room files have to be on the disc before the terrain is built from them. The shadow
    // targets are made last, after the library has been started.
    disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
    disc.write("lv\\door.txtmesh", two_room_portal_mesh());
    world->set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
    disc.write("lv\\figure.gcmesh", skinned_box());
    anim_ids.init();
    gfx_fixture::start_library();
    init_shadow_targets();
  }
  ~conglomerate_render() override
  {
    // The sender may still be working through a list that refers to the meshes, so it has to
    // finish before they are released.
    vrxWaitForSender();
    vrxDoNotThread = 1;
    // Some tests switch this global off and leave it so. Resetting it here covers them even when a
    // failed assertion ends a test early.
    player_shadows_enabled = true;
    vrxReleaseAllMeshes();
    console::os::set_deterministic_time(false);
  }

  // Writes the description file, creates the entity from it and returns it, or null if creation
  // failed or gave another kind of entity. Anything reported during creation counts as a failure,
  // even if the entity was made.
  conglomerate* make(const char* name, const std::string& kind, const std::string& body,
                     const std::vector<node_source>& nodes, const vector3d& where = {-2, 1, 0})
  {
    disc.write(std::string("lv\\") + name + ".ent", write_conglomerate_file(name, kind, body, nodes));
    po p = po_identity_matrix;
    p.set_position(where);
    entity* e = nullptr;
    const std::string out = reports_of([&] {
      e = maker.create_entity_or_subclass(stringx("lv\\") + name, entity_id(name), p, stringx(), 0, nullptr);
    });
    // The fatal assertion macros need a function returning void, so the failure is recorded here
    // and null is returned below; callers assert on the pointer.
    EXPECT_TRUE(e && e->is_a_conglomerate()) << out;
    EXPECT_EQ(out, "");
    if (!e || !e->is_a_conglomerate())
      return nullptr;
    // Assigns the figure to the room it stands in, whose ambient and lights the tests set up.
    e->compute_sector(*world->get_the_terrain(), false);
    return static_cast<conglomerate*>(e);
  }
  // The capsule is what separates this figure from the plain props below: it is lit in the
  // characters' category. It also becomes hero 0, which it needs to be to cast the projected
  // shadow.
  conglomerate* hero(const vector3d& where = {-2, 1, 0}, const char* name = "hero")
  {
    conglomerate* c = make(name, "char", "meshfile figure\ncollide capsule chunkend", figure_nodes(), where);
    world->set_hero(0, c);
    return c;
  }
  // The lookup result is dereferenced directly, so the name must be that of a room in the terrain.
  region* room(const char* name) { return *world->get_the_terrain()->find_region(stringx(name))->get_data(); }

  // A light of the characters' category in the room, kept by the fixture.
  light_source* add_light(const char* room_name, unsigned type, const color& c, const po& where, float range = 16.0f)
  {
    light_properties props;
    props.type = type;
    props.col = c;
    props.cutoff_range = range;
    // The falloff width is derived from the range, so it has to be recomputed after the cutoff is
    // changed.
    props.recompute_range_width();
    auto l = std::make_unique<light_source>(props, nullptr, entity_id(("LIGHT" + std::to_string(lights.size())).c_str()));
    l->set_rel_po(where);
    l->dirty_family(false);
    // The room gets a plain pointer while the fixture's list keeps ownership. A light must
    // therefore leave the room before it is destroyed.
    room(room_name)->add(l.get());
    lights.push_back(std::move(l));
    return lights.back().get();
  }
  // Takes the lights out of the room but does not destroy them. Call it before emptying the list,
  // and only with the room they were added to.
  void clear_lights(const char* room_name)
  {
    for (auto& l : lights)
      room(room_name)->remove(l.get());
  }

  std::vector<std::unique_ptr<light_source>> lights;
};

po at(const vector3d& p)
{
  po out = po_identity_matrix;
  out.set_position(p);
  return out;
}

// A transform whose y axis points along the (unit) direction.
po facing_up(const vector3d& y)
{
  // The helper axis must not be parallel to y, or the cross product would vanish and could not be
  // normalised. For y = (1, 0, 0) the z axis is used, giving x = (0, -1, 0) and a third axis of
  // (0, 0, 1).
  vector3d x = std::fabs(y.x) < 0.9f ? cross(y, {1, 0, 0}) : cross(y, {0, 0, 1});
  x.normalize();
  return po(x, y, cross(x, y), ZEROVEC);
}
} // namespace

TEST_F(conglomerate_render, a_skinned_character_reaches_the_render_list_with_its_bone_matrices)
{
  player_shadows_enabled = false;
  conglomerate* c = hero();
  ASSERT_TRUE(c && c->get_skeleton());
  entity* spine = c->get_member(stringx("SPINE"));
  ASSERT_NE(spine, nullptr);
  // A quarter turn about z: the spine's x axis points along y, and its y axis along -x. Only the
  // relative transform is set, so rendering itself has to bring the bones below up to date.
  po bent = at({0.1f, 0.5f, 0});
  bent.m[0][0] = 0.0f;
  bent.m[0][1] = 1.0f;
  bent.m[1][0] = -1.0f;
  bent.m[1][1] = 0.0f;
  spine->set_rel_po(bent);

  // The second argument is a mask of passes: bit 1 is the opaque one, bit 2 the translucent one.
  c->render(1.0f, 3, 1.0f);
  const std::vector<const vrxMeshNode*> queued = meshes_in(vrxScene);
  ASSERT_EQ(queued.size(), 1u);
  const vrxRenderParams& p = queued[0]->params;
  EXPECT_EQ(p.Flags & (vrxRenderSkinned | vrxRenderBoneMatrices | vrxRenderNoCull),
            vrxRenderSkinned | vrxRenderBoneMatrices | vrxRenderNoCull);
  ASSERT_EQ(p.NBones, 3u);
  const po* bones = c->get_skeleton()->get_transforms();
  // A separate copy is needed because the list is drawn later, when the skeleton may already have
  // moved on.
  EXPECT_NE(static_cast<const void*>(p.Bones), static_cast<const void*>(bones)) << "the list keeps its own copy";
  for (int b = 0; b < 3; ++b)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(p.Bones[b][r][k], bones[b].m[r][k]) << b << " " << r << " " << k;
  EXPECT_FLOAT_EQ(p.Bones[1][1][0], -1.0f) << "the bent spine, brought up to date before submission";
  // The neck's offset (0, 0.25, 0) is turned by the spine into (-0.25, 0, 0). Adding the spine's
  // (0.1, 0.5, 0) and the figure's (-2, 1, 0) gives (-2.15, 1.5, 0).
  EXPECT_FLOAT_EQ(p.Bones[2][3][0], -2.0f + 0.1f - 0.25f) << "the neck follows the bent spine";
  EXPECT_FLOAT_EQ(p.Bones[2][3][1], 1.5f);
  // The top byte of the mesh flags carries the light category.
  EXPECT_EQ(c->get_mesh()->Flags >> 24, 1u) << "characters are lit as category 1";
}

TEST_F(conglomerate_render, what_is_drawn_and_in_which_light_category)
{
  conglomerate* bare = make("bare", "conglom", "meshfile figure", {});
  ASSERT_NE(bare, nullptr);
  ASSERT_NE(bare->get_mesh(), nullptr);
  bare->render(1.0f, 3, 1.0f);
  EXPECT_TRUE(meshes_in(vrxScene).empty()) << "no members, nothing drawn";

  // The single extra node gives the prop a member, which is all it needs to be drawn; the figure
  // above has the same mesh and none.
  conglomerate* prop = make("prop", "conglom", "meshfile figure", {node_source{"Lid"}});
  ASSERT_NE(prop, nullptr);
  prop->set_visible(false);
  prop->render(1.0f, 3, 1.0f);
  EXPECT_TRUE(meshes_in(vrxScene).empty()) << "hidden";
  prop->set_visible(true);
  prop->render(1.0f, 3, 1.0f);
  ASSERT_EQ(meshes_in(vrxScene).size(), 1u);
  EXPECT_EQ(prop->get_mesh()->Flags >> 24, 2u) << "no capsule: lit as scenery";
  EXPECT_EQ(meshes_in(vrxScene)[0]->params.Flags & (vrxRenderTint | vrxRenderScale), 0u)
      << "opaque white, unit scale";
}

TEST_F(conglomerate_render, its_trail_is_drawn_in_the_translucent_pass)
{
  player_shadows_enabled = false;
  conglomerate* prop = make("prop", "conglom", "meshfile figure", {node_source{"Lid"}});
  ASSERT_NE(prop, nullptr);
  prop->activate_motion_trail(prop, 0.5f, 1, color32(255, 0, 0, 255), 255, 0.1f, 4, false);
  // The ribbon needs motion to span, so two positions are recorded, at x = -1.8 and x = -1.6.
  for (int step = 1; step <= 2; ++step)
  {
    prop->set_rel_po(at({-2.0f + 0.2f * static_cast<float>(step), 1.0f, 0.0f}));
    prop->dirty_family(false);
    prop->record_motion();
  }
  prop->render(1.0f, 0x1u, 1.0f);
  EXPECT_EQ(meshes_in(vrxScene).size(), 1u) << "the opaque pass draws no trail";
  prop->render(1.0f, 0x3u, 1.0f);
  // The list is not restarted between the two calls, so the count grows from 1 by the figure and
  // its ribbon.
  EXPECT_EQ(meshes_in(vrxScene).size(), 3u) << "the conglomerate again, and its ribbon";
}

TEST_F(conglomerate_render, tint_scale_and_a_characters_region_ambient)
{
  room("west")->set_ambient(0.5f, 0.25f, 1.0f, 1.0f);
  conglomerate* prop = make("prop", "conglom", "meshfile figure", {node_source{"Lid"}});
  conglomerate* c = hero();
  ASSERT_TRUE(prop && c && c->get_light_set());
  // Puts the figure's light set at the room's ambient at once, since the expected tints use its
  // full value.
  c->get_light_set()->force_ambient_finish(room("west")->get_ambient());

  struct tint_case
  {
    const char* what;
    conglomerate* who;
    color32 colour;
    float alpha;
    bool tinted;
    float expected[4];
  };
  const tint_case cases[] = {
      {"white prop", prop, color32(255, 255, 255, 255), 1.0f, false, {1, 1, 1, 1}},
      {"faded prop", prop, color32(255, 255, 255, 255), 0.5f, true, {1, 1, 1, 0.5f}},
      {"red prop, not lit by the ambient", prop, color32(255, 0, 0, 255), 1.0f, true, {1, 0, 0, 1}},
      {"white character", c, color32(255, 255, 255, 255), 1.0f, true, {0.5f, 0.25f, 1, 1}},
      {"character at half alpha", c, color32(255, 255, 255, 128), 0.5f, true, {0.5f, 0.25f, 1, 64.0f / 255.0f}},
  };
  for (const tint_case& t : cases)
  {
    t.who->set_render_color(t.colour);
    const vrxRenderParams p = t.who->make_skinned_params(t.alpha);
    // The values are compared even where no tint flag is expected, so the parameters must hold
    // plain white in that case.
    EXPECT_EQ((p.Flags & vrxRenderTint) != 0, t.tinted) << t.what;
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(p.Tint[i], t.expected[i], 1e-6f) << t.what << " component " << i;
    EXPECT_EQ(p.Flags & vrxRenderScale, 0u) << t.what;
  }

  // Changing the room does not by itself alter the expectation: the light set is brought to the
  // new ambient again before the parameters are made.
  room("west")->set_ambient(1.0f, 1.0f, 1.0f, 1.0f);
  c->get_light_set()->force_ambient_finish(room("west")->get_ambient());
  c->set_render_color(color32(255, 255, 255, 255));
  EXPECT_EQ(c->make_skinned_params(1.0f).Flags & vrxRenderTint, 0u) << "a white ambient leaves white";

  prop->set_render_scale({1.0f, 2.0f, 1.0f});
  const vrxRenderParams scaled = prop->make_skinned_params(1.0f);
  EXPECT_NE(scaled.Flags & vrxRenderScale, 0u);
  EXPECT_FLOAT_EQ(scaled.Scale[1], 2.0f);
  EXPECT_FLOAT_EQ(scaled.Scale[3], 1.0f);
}

TEST_F(conglomerate_render, the_shadow_leans_toward_the_weighted_lights_of_the_characters_category)
{
  const vector3d p{-2, 1, 0};
  const vector3d straight = shadow_direction(p, room("west"));
  EXPECT_FLOAT_EQ(straight.y, 1.0f) << "no lights: straight down";
  EXPECT_FLOAT_EQ(straight.x, 0.0f);
  EXPECT_FLOAT_EQ(shadow_direction(p, nullptr).y, 1.0f);

  // A light far off to +x along y: S = (0, 1, 0) + 1 x (1, 0, 0), so x = 1 / sqrt 2 and D
  // = (0.707, 1, 0) normalised.
  vector3d sideways{1, 0, 0};
  add_light("west", light_properties::directional, {1, 0, 0, 0}, facing_up(sideways));
  vector3d d = shadow_direction(p, room("west"));
  const float x = 1.0f / std::sqrt(2.0f);
  // With x = 0.707 the length of (x, 1, 0) is 1.225, so the direction comes to about (0.577,
  // 0.816, 0).
  EXPECT_NEAR(d.x, x / std::sqrt(x * x + 1.0f), 1e-5f);
  EXPECT_NEAR(d.y, 1.0f / std::sqrt(x * x + 1.0f), 1e-5f);
  EXPECT_NEAR(d.z, 0.0f, 1e-6f);

  clear_lights("west");
  lights.clear();
  // A point light 2 up and 2 along -z within range 4 (weight 1 x (1 - 2.83 / 4)); one beyond
  // its range and one outside the characters' category do nothing.
  add_light("west", 0, {1, 0, 0, 0}, at(p + vector3d{0, 2, -2}), 4.0f);
  add_light("west", 0, {5, 5, 5, 5}, at(p + vector3d{3, 0, 0}), 2.0f);
  light_source* other = add_light("west", light_properties::directional, {9, 9, 9, 9}, facing_up({1, 0, 0}));
  // Moved to the scenery's category only. It is far stronger than the others, so counting it by
  // mistake would swing the result clearly towards +x.
  other->remove_light_category(1);
  other->add_light_category(2);
  d = shadow_direction(p, room("west"));
  // The distance is the square root of 8, about 2.83, so w is about 0.293. S becomes (0, 1.207,
  // -0.207) with length 1.225, and the direction ends up near (0, 0.986, -0.167).
  const float w = 1.0f - std::sqrt(8.0f) / 4.0f;
  const vector3d s = vector3d{0, 1, 0} + vector3d{0, 1, -1} * (w / std::sqrt(2.0f));
  vector3d expected{0, 1, s.z / s.length()};
  expected.normalize();
  EXPECT_NEAR(d.x, expected.x, 1e-5f);
  EXPECT_NEAR(d.y, expected.y, 1e-5f);
  EXPECT_NEAR(d.z, expected.z, 1e-5f);
  EXPECT_LT(d.z, 0.0f) << "toward the light";

  clear_lights("west");
  lights.clear();
  // Eight black directional lights count and use up the limit: the ninth is not looked at.
  for (int i = 0; i < 8; ++i)
    add_light("west", light_properties::directional, {0, 0, 0, 0}, facing_up(sideways));
  // If this light were looked at, x would be about 0.577 as in the first case. The check relies on
  // lights being visited in the order they were added.
  add_light("west", light_properties::directional, {1, 0, 0, 0}, facing_up(sideways));
  d = shadow_direction(p, room("west"));
  EXPECT_FLOAT_EQ(d.x, 0.0f);
  EXPECT_FLOAT_EQ(d.y, 1.0f);
  // The fixture's lights are destroyed before its base class, so they must not stay registered
  // with the room.
  clear_lights("west");
}

TEST_F(conglomerate_render, the_hero_shadow_is_drawn_into_its_texture_and_projected_fading_with_height)
{
  struct height_case
  {
    float height;
    float reach;
    bool projected;
    float strength;
  };
  int made = 0;
  // The strength falls off linearly as 1 - height / reach: 1 - 0.02 / 4 = 0.995, 1 - 1 / 4 = 0.75
  // and 1 - 3 / 4 = 0.25. At height 3 with reach 2 the floor is out of reach and no projector is
  // made, though the texture is still drawn.
  for (const height_case& h : {height_case{0.02f, 4.0f, true, 0.995f}, height_case{1.0f, 4.0f, true, 0.75f},
                               height_case{3.0f, 4.0f, true, 0.25f}, height_case{3.0f, 2.0f, false, 0.0f}})
  {
    shadow_scale_z = h.reach;
    // Starts a fresh list for each case. Otherwise the child scenes and projector of the case
    // before would be found, and the last case expects no projector at all.
    vrxListInit();
    const std::string name = "hero" + std::to_string(made++);
    conglomerate* c = hero({-2, 0.5f, 0}, name.c_str());
    ASSERT_NE(c, nullptr);
    // The root bone stands at the height above the floor.
    c->get_member(stringx("ROOT"))->set_rel_po(at({0, h.height - 0.5f, 0}));
    c->render(1.0f, 3, 1.0f);

    // The shadow takes two child scenes on the same target, one that clears it and then one that
    // draws the silhouette, and their order matters.
    const vrxSceneInfo* clear = vrxScene->first_child;
    ASSERT_TRUE(clear && clear->next) << h.height;
    const vrxSceneInfo* drawn = clear->next;
    EXPECT_EQ(clear->render_target, g_shadow_targets);
    EXPECT_EQ(clear->clear_flags, 3u);
    EXPECT_EQ(drawn->render_target, g_shadow_targets);
    EXPECT_EQ(drawn->clear_flags, 1u);
    EXPECT_EQ(drawn->projection_kind, 1) << "orthographic";
    EXPECT_FLOAT_EQ(drawn->viewport[0], 1.0f);
    EXPECT_FLOAT_EQ(drawn->viewport[2], 126.0f);
    const std::vector<const vrxMeshNode*> silhouette = meshes_in(drawn);
    ASSERT_EQ(silhouette.size(), 1u);
    const vrxRenderParams& sp = silhouette[0]->params;
    EXPECT_EQ(sp.Flags, vrxRenderTint | vrxRenderSkinned | vrxRenderBoneMatrices | vrxRenderScale |
                            vrxRenderNoCull | vrxRenderNoDynamicLights);
    EXPECT_FLOAT_EQ(sp.Tint[0], 0.0f);
    EXPECT_FLOAT_EQ(sp.Tint[3], 1.0f);
    const float r = c->get_visual_radius();
    // The silhouette is shrunk by the visual radius so that it fits the texture whatever the
    // figure's size; the projector's size of twice the radius spreads it out to full width again.
    EXPECT_FLOAT_EQ(sp.Scale[0], 1.0f / r);
    EXPECT_EQ(sp.NBones, 3u);

    const vrxDirProjectorLightInfo* light = scenery_projector();
    EXPECT_EQ(light != nullptr, h.projected) << h.height;
    if (light)
    {
      EXPECT_NEAR(light->Strength, h.strength, 1e-5f) << h.height;
      EXPECT_NEAR(light->AxisZ[1], -1.0f, 1e-6f) << "cast straight down";
      EXPECT_FLOAT_EQ(light->Size[0], 2.0f * r);
      EXPECT_FLOAT_EQ(light->Size[1], -2.0f * r);
      EXPECT_FLOAT_EQ(light->Size[2], shadow_scale_z);
      EXPECT_EQ(light->Texture, g_shadow_targets);
    }
    shadow_scale_z = 4.0f;
  }
}

TEST_F(conglomerate_render, no_shadow_when_off_forced_simple_not_a_hero_or_of_no_radius)
{
  struct off_case
  {
    const char* what;
    bool shadows_on;
    bool simple;
    bool is_hero;
    bool zero_radius;
  };
  const off_case cases[] = {{"shadows off", false, false, true, false},
                            {"simple shadow forced", true, true, true, false},
                            {"not a hero", true, false, false, false},
                            {"visual radius 0", true, false, true, true}};
  int made = 0;
  for (const off_case& o : cases)
  {
    vrxListInit();
    const std::string name = "hero" + std::to_string(made++);
    conglomerate* c = hero({-2, 1, 0}, name.c_str());
    ASSERT_NE(c, nullptr);
    player_shadows_enabled = o.shadows_on;
    if (o.simple)
      c->create_ai_ifc()->flags2 |= ai_interface::flags2_force_simple_shadow;
    if (!o.is_hero)
      world->set_hero(0, nullptr);
    // The radius is changed on the mesh itself, so it is saved here and put back right after
    // rendering.
    const float radius = c->get_mesh()->SphereRadius;
    if (o.zero_radius)
      c->get_mesh()->SphereRadius = 0.0f;
    c->render(1.0f, 3, 1.0f);
    c->get_mesh()->SphereRadius = radius;
    // In each case the shadow must drop out completely, both the texture passes and the light,
    // while the figure is still drawn once.
    EXPECT_EQ(vrxScene->first_child, nullptr) << o.what << ": no shadow texture drawn";
    EXPECT_EQ(scenery_projector(), nullptr) << o.what << ": no projector";
    EXPECT_EQ(meshes_in(vrxScene).size(), 1u) << o.what << ": the figure itself is drawn";
    player_shadows_enabled = true;
  }
}

TEST_F(conglomerate_render, the_sent_list_leaves_the_silhouette_in_the_shadow_texture_within_its_border)
{
  conglomerate* c = hero({-2, 0.5f, 0});
  ASSERT_NE(c, nullptr);
  c->render(1.0f, 3, 1.0f);
  vrxListSend(false);
  // Sending may run on another thread, so the pixels can be read only once the sender has
  // finished.
  vrxWaitForSender();
  int covered = 0, border = 0;
  const int n = static_cast<int>(g_shadow_targets->Width);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
    {
      // The offset accounts for the tiled layout, in which the first byte of an RGBA8 texel is its
      // alpha. Any non-zero alpha counts as covered.
      const bool opaque = g_shadow_targets->Pixels[console::gx::texel_offset(console::gx::tex_rgba8, n, x, y)] > 0;
      covered += opaque;
      border += opaque && (x == 0 || y == 0 || x == n - 1 || y == n - 1);
    }
  EXPECT_GT(covered, n * n / 10) << "the figure's silhouette";
  EXPECT_LT(covered, n * n) << "around it the texture stays clear";
  // A projected texture is commonly clamped at its edge, so a covered border texel would be
  // smeared outwards across the floor.
  EXPECT_EQ(border, 0) << "the one-texel border stays clear";
}
