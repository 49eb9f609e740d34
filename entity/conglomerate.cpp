/*
 * Builds a tree of named member entities from a file or a template and hands the owner's state
 * down to them. The lists members, member_names and parents run in step, and parents holds
 * indices, so the tree can be linked again after members are copied or swapped by their pools. A
 * member with a bone index of 0 or more is a bone, whose absolute transform lives in the
 * skeleton's array. Members are therefore made and linked first, then bind_skeleton points the
 * bones at the array, and compute_radius measures the result. Calls about regions, colour and
 * texture frames pass bones by, while flags and age reach them too.
 */
#include "entity/conglomerate.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/anim_id_manager.h"
#include "entity/chunk_section.h"
#include "entity/physical_interface.h"
#include "entity/skeleton_interface.h"
#include "platform/gfx/vrx_mesh.h"
#include "visual/light_manager.h"
#include "entity/light_source.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "entity/entity_factory.h"
#include "entity/entity_pool.h"
#include "geometry/terrain.h"
#include "entity/running_world.h"

#include <cmath>

namespace
{

// Plain members carry the index -1, which read_node also gives to a bone the skeleton has no place
// for.
bool is_bone_member(const entity* e) { return e->get_bone_idx() >= 0; }

// Calls f on every member that is not a bone: bones follow the skeleton, not these calls.
template <class F> void for_each_loose_member(const std::vector<entity*>& members, F f)
{
  for (entity* m : members)
    if (!is_bone_member(m))
      f(m);
}

// Every section's material of the mesh draws both faces from now on; the shared white
// material stands for sections without one and is left alone.
void remove_backface_cull(const vrxMesh* m)
{
  if (!m)
    return;
  // The flag is cleared in the mesh's material and not in the entity, so whatever else draws with
  // that material changes as well.
  vrxMeshSection* sections = vrxMeshSections(m);
  for (std::uint32_t i = 0; i < m->NSections; ++i)
    if (sections[i].Material != vrxWhiteMaterialOffset)
      vrxSectionMaterial(m, &sections[i])->Flags &= ~vrxMatBackfaceCull;
}

// The header of a node after its name: the optional animation id and transform, then
// the kind word.
struct node_header
{
  stringx name;
  stringx anim_name;
  bool has_anim = false;
  po where = po_identity_matrix;
  stringx kind;
};

void read_node_header(chunk_file& f, node_header& h)
{
  serial_in(f, &h.name);
  // read_members_section raises the names it looks up in the same way, so the case used in either
  // file does not matter.
  h.name.to_upper();
  serial_in(f, &h.kind);
  // The word read as the kind may turn out to be the tag of an optional part, so the kind is read
  // again after each one. The animation id has to come before the transform.
  if (h.kind == "animid")
  {
    serial_in(f, &h.anim_name);
    h.has_anim = true;
    serial_in(f, &h.kind);
  }
  if (h.kind == "po")
  {
    // Three groups of four: the x, then y, then z coordinates of the x axis, y axis, z
    // axis and translation.
    serial_in(f, &h.where);
    serial_in(f, &h.kind);
  }
}

// Entity bodies nest these sections, each with its own "chunkend".
bool opens_body_section(const stringx& label)
{
  // A nesting section missing from this list would have its "chunkend" taken for the end of the
  // section around it, and reading would go on too early.
  return label == "collide" || label == "vrextern" || label == "bone" || label == convex_box_tag;
}

// Reads past that many open sections, each to its "chunkend", and the sections they nest.
void skip_open_sections(chunk_file& f, int open)
{
  stringx label;
  while (open > 0)
  {
    if (!next_section_label(f, label))
    {
      // False means either "chunkend" or the end of the file, and only the latter leaves the label
      // empty. Starting at 1, a "collide" raises the count to 2 and two "chunkend" words bring it
      // to 0.
      if (label.length() == 0)
        return;
      --open;
      continue;
    }
    if (opens_body_section(label))
      ++open;
  }
}

// Reads a kind's body that is not built: up to its "chunkend" ("lffile" has none).
void skip_kind_body(chunk_file& f, const stringx& kind)
{
  // These two kinds start with a file name, which must not be taken for a label.
  if (kind == "lffile" || kind == "partsys")
  {
    stringx name;
    serial_in(f, &name);
    if (kind == "lffile")
      return;
  }
  skip_open_sections(f, 1);
}

// Kinds the world's builders make from the node's body.
bool is_world_kind(const stringx& kind)
{
  // A kind added here needs a branch of its own in make_world_member, whose last lines treat
  // whatever is left as an "lffile".
  return kind == "light" || kind == "neolight" || kind == "lensflare" || kind == "lffile" || kind == "scanner" ||
         kind == "partsys" || kind == "polytube";
}

// The particle file's name, then the node body's end; anything else before that end is
// reported and passed over so the nodes after it still load.
entity* make_particle_member(chunk_file& f, const entity_id& id, unsigned int flags)
{
  stringx name;
  serial_in(f, &name);
  stringx label;
  if (next_section_label(f, label))
  {
    error(f.get_name() + ": unexpected chunk '" + label + "' in particle_system node");
    // An unexpected section with a "chunkend" of its own leaves two ends to pass, its own and the
    // node body's. A plain label leaves one.
    skip_open_sections(f, opens_body_section(label) ? 2 : 1);
  }
  return running_world::add_particle_generator(name, id, flags);
}

entity* make_world_member(chunk_file& f, const stringx& kind, const entity_id& id, unsigned int flags)
{
  if (kind == "scanner")
    return g_entity_maker ? g_entity_maker->create_scanner(f, id, flags) : nullptr;
  if (kind == "light")
    return running_world::add_light_source(f, id, flags);
  if (kind == "neolight")
    return running_world::add_neolight(f, id, flags);
  if (kind == "lensflare")
    return running_world::add_lensflare(f, id, flags);
  if (kind == "partsys")
    return make_particle_member(f, id, flags);
  if (kind == "polytube")
    return running_world::add_polytube(f, id, flags);
  // Only "lffile" gets this far: a name with no "chunkend" after it.
  stringx name;
  serial_in(f, &name);
  return running_world::add_lensflare(name, id, flags);
}

void set_default_physics(entity& e)
{
  // An interface the entity already has is kept, so a second call only sets the flags and the mass
  // again.
  physical_interface* p = e.physical_ifc() ? e.physical_ifc() : e.create_physical_ifc();
  p->set_flag(physical_interface::ENABLED | physical_interface::GRAVITY | physical_interface::FROM_ENTITY_FILE, true);
  p->set_mass(1.0f);
  e.set_stationary(false);
}

entity_id member_id_of(const entity& owner, const stringx& name)
{
  // A node GUN of an owner named TANK becomes TANK_GUN. copy_instance_data relies on this prefix
  // to rename the members of a copy.
  return entity_id(owner.get_name() + "_" + name);
}
} // namespace

int mesh_bone_count(const entity& e)
{
  const vrxMesh* m = e.get_mesh();
  return m ? static_cast<int>(m->NBones) : 0;
}

conglomerate::conglomerate(const entity_id& id, unsigned int flags) : entity(id, CONGLOMERATE, flags) {}

conglomerate::conglomerate(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : entity(id, flavor, flags)
{
}

conglomerate::conglomerate(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(f, id, flavor, flags)
{
  // The base constructor has run, so the mesh's bone count is known before the nodes, whose bone
  // indices are checked against it. A count of 0, or no mesh, means no skeleton.
  const int bones = mesh_bone_count(*this);
  const bool skeleton_on = bones != 0;
  stringx label;
  while (next_section_label(f, label))
  {
    if (label == "node")
      read_node(f, this, skeleton_on, 0);
    else
      error(f.get_name() + ": unexpected chunk '" + label + "' in conglomerate");
  }
  if (skeleton_on)
    bind_skeleton(bones);
  // Comes after the binding, because it measures the members' absolute positions.
  compute_radius();
  if (skeleton_on)
  {
    // A skinned mesh is lit by the ambient of the conglomerate's own region.
    create_light_set()->set_mode(1);
    set_flag(EFLAG_ACTIVE, true);
  }
  set_default_capsule(nullptr);
}

conglomerate::~conglomerate()
{
  dispose_members();
  // The bones go before the array that their absolute transforms point into.
  skeleton.reset();
  members.clear();
  member_names.clear();
  parents.clear();
}

// Bones are deleted directly once the world has forgotten them, members without a pool go through
// the entity maker, and pooled ones return to their pool unless release has freed them already.
// The list keeps the old pointers, so the destructor clears it next.
void conglomerate::dispose_members()
{
  // Children first, so no member outlives the parent it is linked to by more than this loop.
  for (std::size_t i = members.size(); i-- > 0;)
  {
    entity* m = members[i];
    if (!m)
      continue;
    if (m->has_link_ifc())
      m->link_ifc()->clear_parent();
    if (is_bone_member(m))
    {
      // A world-kind member on a bone (a scanner, a light) is listed by the world as well.
      if (running_world::is_entity_valid(m))
        running_world::forget(m);
      delete m;
    }
    else if (!m->get_owning_pool())
    {
      // A world that is going away has let go of its members already.
      if (g_entity_maker && running_world::is_entity_valid(m))
        g_entity_maker->destroy_entity(m);
      else
        delete m;
    }
    else if (!m->get_ext_flag(EXFLAG_POOL_FREE) && g_entity_maker)
      g_entity_maker->release_entity(m);
  }
}

void conglomerate::skip_node_rest(chunk_file& f)
{
  // The count starts at 1 for the node whose body has just been passed. A child node has its
  // header and body read and raises it to 2, and its "chunkend" brings it back. Counting instead
  // of recursing lets nodes of any depth be skipped without using up the stack.
  int open = 1;
  stringx label;
  while (open > 0)
  {
    if (!next_section_label(f, label))
    {
      if (label.length() == 0)
        return;
      --open;
      continue;
    }
    if (label != "node")
      continue;
    node_header h;
    read_node_header(f, h);
    skip_kind_body(f, h.kind);
    ++open;
  }
}

// Whatever it returns, the kind's body has to be read to its end, since the caller goes on with
// the child nodes from there. The transform is used only for a trigger, and read_node places the
// other members itself.
entity* conglomerate::make_member(chunk_file& f, const stringx& kind, const entity_id& member_id, const po& where)
{
  if (kind == "entity")
  {
    if (g_entity_maker)
      return g_entity_maker->create_entity(f, member_id, get_flags(), false);
    return new entity(f, member_id, ENTITY, get_flags());
  }
  // Without a world a switch matches none of the branches, so it is reported at the end and its
  // body skipped.
  if (kind == "switch" && running_world::exists())
    return running_world::add_switch_obj(f, member_id, get_flags());
  if (is_world_kind(kind))
  {
    if (running_world::exists())
      return make_world_member(f, kind, member_id, get_flags());
    error(f.get_name() + ": " + kind + " node " + member_id.get_val() + " needs a world; no member is made");
    skip_kind_body(f, kind);
    return nullptr;
  }
  if (kind == "trigger")
  {
    const auto empty_box = [] {
      convex_box b;
      for (auto& p : b.planes)
        p = {};
      // The smallest corner starts at the largest float and the largest corner at the most
      // negative one, which makes the box empty.
      b.bbox_min = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
      b.bbox_max = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
      return b;
    };
    convex_box box = empty_box();
    stringx label;
    while (next_section_label(f, label))
      if (label == convex_box_tag)
      {
        // Each box replaces the one before, whatever parts it leaves out.
        box = empty_box();
        serial_in(f, &box);
      }
    // Checked only after the body has been read, so the file stands at the child nodes whether or
    // not a trigger is made.
    if (!running_world::exists() || !g_entity_maker)
    {
      error(f.get_name() + ": trigger node " + member_id.get_val() + " needs a world; no member is made");
      return nullptr;
    }
    return running_world::add_box_trigger(member_id, where, box, 1);
  }
  // "physical" makes nothing, by design, and says nothing.
  if (kind != "physical")
    error(f.get_name() + ": unexpected chunk '" + kind + "' in conglomerate");
  skip_kind_body(f, kind);
  return nullptr;
}

void conglomerate::read_node(chunk_file& f, entity* parent, bool skeleton_on, int depth)
{
  node_header h;
  read_node_header(f, h);
  const entity_id member_id = member_id_of(*this, h.name);
  // Each level of nodes is one more recursive call, so this limit bounds the stack a file can use.
  // Passing over the body and then the rest leaves the file behind this node's "chunkend", and its
  // siblings still load.
  if (depth >= max_node_depth)
  {
    error("%s: node %s is nested deeper than %d levels; it is skipped with its children", f.get_name().c_str(),
          h.name.c_str(), max_node_depth);
    skip_kind_body(f, h.kind);
    skip_node_rest(f);
    return;
  }
  entity* member = make_member(f, h.kind, member_id, h.where);
  if (!member)
  {
    // Its children have no member to hang from: they go with it.
    skip_node_rest(f);
    return;
  }
  // The id is -1 when the node names no animation or there is no manager to look it up.
  member->set_anim_id(h.has_anim && anim_id_manager::instance ? anim_id_manager::instance->anim_id(h.anim_name)
                                                              : static_cast<short>(-1));
  if (is_bone_member(member))
  {
    // Without a skeleton the count is 0, so any bone index is refused. An index past the end would
    // otherwise point the member outside the skeleton's array.
    const int bones = skeleton_on ? mesh_bone_count(*this) : 0;
    if (member->get_bone_idx() >= bones)
    {
      error("%s: node %s names bone %d but the skeleton has %d; it is kept as a plain member",
            f.get_name().c_str(), h.name.c_str(), int(member->get_bone_idx()), bones);
      member->set_bone_idx(-1);
      if (g_entity_maker)
        g_entity_maker->create_entity(member);
    }
    else
      member->link_ifc()->owns_abs_po = 0;
  }
  member->set_rel_po(h.where);
  // Linked only after owns_abs_po is settled, because a link hands out separate storage on first
  // attachment. add_member then reads the parent back from this link.
  member->link_ifc()->set_parent(parent);
  check_po(member);
  add_member(member, h.name);

  stringx label;
  while (next_section_label(f, label))
  {
    if (label == "node")
      read_node(f, member, skeleton_on, depth + 1);
    else
      error(f.get_name() + ": unexpected chunk '" + label + "' in conglomerate");
  }
}

void conglomerate::add_member(entity* member, const stringx& name)
{
  // Stays no_parent when the member hangs from the conglomerate itself, which is not in its own
  // list. The member must be linked before this is called, or its parent is lost to link_members
  // and acquire.
  std::size_t parent_index = no_parent;
  const bone* p = member->link_ifc() ? member->link_ifc()->get_parent() : nullptr;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i] == p)
      parent_index = i;
  members.push_back(member);
  member_names.push_back(name);
  parents.push_back(parent_index);
  member->set_ext_flag(EXFLAG_CONGLOM_MEMBER, true);
}

entity* conglomerate::get_member(const stringx& name) const
{
  // Of several members with the same name, the first in file order is found.
  for (std::size_t i = 0; i < members.size(); ++i)
    if (member_names[i] == name)
      return members[i];
  return nullptr;
}

stringx conglomerate::get_member_nodename(const entity* member) const
{
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i] == member)
      return member_names[i];
  return stringx();
}

bool conglomerate::has_member(const entity* e) const
{
  for (const entity* m : members)
    if (m == e)
      return true;
  return false;
}

entity* conglomerate::get_member_by_flavor(entity_flavor_t f) const
{
  for (entity* m : members)
    if (m->get_flavor() == f)
      return m;
  return nullptr;
}

void conglomerate::bind_skeleton(int bone_count)
{
  if (!skeleton)
    skeleton = std::make_unique<skeleton_interface>(this);
  ifl_lock(0);
  // Bones point into the array, so they let go before it is replaced.
  for (entity* m : members)
    if (is_bone_member(m))
      m->set_abs_po_storage(nullptr);
  skeleton->set_count(bone_count);
  dirty_family(false);
  // A bone with index 3 gets the fourth matrix. One beyond the count keeps what it was given
  // above, its own relative transform. Any later change of the count needs this whole method
  // again, since the array may move.
  for (entity* m : members)
    if (is_bone_member(m) && m->get_bone_idx() < skeleton->get_count())
      m->set_abs_po_storage(&skeleton->get_transforms()[m->get_bone_idx()]);
  for (entity* m : members)
    check_po(m);
}

void conglomerate::set_default_capsule(const capsule* from)
{
  collision_geometry* g = get_colgeom();
  // Without a capsule nothing happens, physics included, so the entity is not made movable here.
  if (!g || g->get_type() != collision_geometry::CAPSULE)
    return;
  // The default runs from -0.25 to 0.4 on the y axis with radius 0.5, so it reaches from -0.75 to
  // 0.9 and is 1.65 high.
  static_cast<collision_capsule*>(g)->set_capsule(from ? *from : capsule{{0.0f, -0.25f, 0.0f}, {0.0f, 0.4f, 0.0f}, 0.5f});
  set_default_physics(*this);
}

void conglomerate::compute_radius()
{
  if (const collision_geometry* g = get_colgeom(); g && g->get_type() == collision_geometry::MESH)
    set_radius(g->get_radius());
  const vector3d& own = get_abs_position();
  for (const entity* m : members)
  {
    // A member 3 units away with radius 1 needs a reach of 4. Members can only make the radius
    // larger, so the value held before is the least it can be.
    const float reach = (m->get_abs_position() - own).length() + m->get_radius();
    if (reach > get_radius())
      set_radius(reach);
  }
}

void conglomerate::frame_done_including_members()
{
  for (entity* m : members)
  {
    if (m->is_a_conglomerate())
      static_cast<conglomerate*>(m)->frame_done_including_members();
    else
      m->frame_done();
  }
}

float conglomerate::terrain_radius() const
{
  const float r = get_visual_radius();
  // A tiny visual radius gives way to the collision one: 0.02 with a radius of 1.5 yields 1.5. At
  // 0.3 the visual radius is kept, even if the other is larger.
  return r < 0.1f ? std::fmax(r, get_radius()) : r;
}

entity* conglomerate::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new conglomerate(new_id, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

void conglomerate::copy_instance_data(const conglomerate& from)
{
  copy_flags(from);
  parents = from.parents;
  const stringx from_id = from.get_name();
  for (std::size_t i = 0; i < from.members.size(); ++i)
  {
    const entity* tm = from.members[i];
    const stringx tm_id = tm->get_name();
    // For a template TANK the member TANK_GUN leaves _GUN, so a copy named TANK2 gets TANK2_GUN. A
    // member whose name does not start with the template's takes an underscore and its node name
    // instead.
    const bool prefixed = tm_id.length() >= from_id.length() &&
                          std::string(tm_id.c_str()).compare(0, from_id.length(), from_id.c_str()) == 0;
    const stringx rest = prefixed ? stringx(tm_id.c_str() + from_id.length()) : stringx("_") + from.member_names[i];
    entity* copy = tm->make_instance(entity_id(get_name() + rest), get_flags());
    copy->set_rel_po(tm->get_rel_po());
    copy->set_ext_flag(EXFLAG_CONGLOM_MEMBER, true);
    copy->set_member_hidden(tm->get_member_hidden());
    if (copy->get_member_hidden())
      copy->set_visible(false);
    members.push_back(copy);
    // The copies are new objects that no list knows yet, so each of these kinds is handed to the
    // maker or the world here. Bones are kept from the entity maker, just as dispose_members later
    // deletes them without it.
    switch (copy->get_flavor())
    {
    case ENTITY:
    case SWITCH:
    case BOX_TRIGGER:
      if (!is_bone_member(copy) && g_entity_maker)
        g_entity_maker->create_entity(copy);
      break;
    case LIGHT_SOURCE:
      running_world::add_light_source(static_cast<light_source*>(copy));
      break;
    case SCANNER:
      running_world::add_scanner(copy);
      break;
    case PARTICLE:
      running_world::add_particle_generator(copy);
      break;
    default:
      break;
    }
  }
  member_names = from.member_names;
  entity::copy_instance_data(from);
  if (from.skeleton)
    ifl_lock(0);
  if (const light_manager* lights = from.get_own_light_set())
  {
    create_light_set()->set_mode(lights->get_mode());
    set_flag(EFLAG_ACTIVE, true);
  }
  // Same order as in the file constructor: the links must have been told not to own storage before
  // the skeleton's matrices are put in its place. All the members have to be in the list by now,
  // since parents refers to them by index.
  link_members();
  if (from.skeleton)
    bind_skeleton(from.skeleton->get_count());
  const collision_geometry* tg = from.get_colgeom();
  // The template's capsule is carried over, so a size that differs from the default survives the
  // copy.
  if (tg && tg->get_type() == collision_geometry::CAPSULE)
    set_default_capsule(&static_cast<const collision_capsule*>(tg)->get_capsule());
  else
    set_default_capsule(nullptr);
  compute_radius();
}

void conglomerate::link_members()
{
  for (std::size_t i = 0; i < members.size(); ++i)
  {
    entity* m = members[i];
    // A bone's absolute transform will be the skeleton's; its link makes none of its own.
    if (is_bone_member(m) && !m->link_ifc()->get_parent())
      m->link_ifc()->owns_abs_po = 0;
    // An index of no_parent, or one outside the list, hangs the member from the conglomerate
    // itself.
    bone* p = parents[i] == no_parent || parents[i] >= members.size() ? static_cast<bone*>(this) : members[parents[i]];
    m->link_ifc()->set_parent(p);
  }
}

bool conglomerate::parse_instance(const stringx& section, chunk_file& f)
{
  if (section != "scanner")
    return entity::parse_instance(section, f);
  // Only the first scanner in the member list gets the section.
  if (entity* s = get_member_by_flavor(SCANNER))
    return s->parse_instance(section, f);
  error(get_name() + ": parse_instance(): no scanner member found in conglomerate");
  return true;
}

void conglomerate::read_member_flags(chunk_file& f, entity* member)
{
  stringx label;
  while (next_section_label(f, label))
  {
    label.to_lower();
    // Labels for an unknown member are still read up to "chunkend", without effect, so the file
    // stays in step.
    if (!member)
      continue;
    if (label == "hires_shadow")
      member->set_flag(EFLAG_CAST_SHADOW, true);
    else if (label == "scanable")
    {
      if (member->has_mesh())
        member->set_ext_flag(EXFLAG_SCANNABLE, true);
      else
        warning("%s: %s: entity must have mesh visrep to be set as SCANABLE", f.get_name().c_str(),
                member->get_name().c_str());
    }
    else if (label == "beamable")
      member->set_ext_flag(EXFLAG_BEAMABLE, true);
    else if (label == "camera_collision")
    {
      collision_geometry* g = member->get_colgeom();
      if (!g || g->get_type() != collision_geometry::MESH)
        error(member->get_name() + ": error reading " + f.get_name() +
              ": cannot apply collision flags to an entity without a collision mesh");
      else
      {
        auto* m = static_cast<cg_mesh*>(g);
        // Added to the flags the mesh already has, which stay set.
        m->set_flags(m->get_flags() | cg_mesh::camera_collision);
      }
    }
    else if (label == "hide")
    {
      member->set_visible(false);
      // Remembered apart from the visibility, so that showing the conglomerate does not show this
      // member again.
      member->set_member_hidden(true);
    }
  }
}

void conglomerate::read_scanner_info(chunk_file& f, entity* member)
{
  // A null member has been reported by read_members_section already, so only a wrong kind is
  // reported here. Either way the section is passed over.
  if (member && member->get_flavor() != SCANNER)
    error(f.get_name() + ": scanner_info: " + member->get_name() + " is not a scanner");
  if (!member || member->get_flavor() != SCANNER)
  {
    skip_section(f);
    return;
  }
  stringx label;
  while (next_section_label(f, label))
    if (label == "scan_offset")
      member->handle_enx_chunk(f, label);
}

void conglomerate::read_member_chunk(chunk_file& f, entity* member, bool& handled)
{
  stringx label;
  while (next_section_label(f, label))
  {
    if (label == "flags:")
      read_member_flags(f, member);
    else if (label == "scanner_info:")
      read_scanner_info(f, member);
    else if (!member)
      skip_section(f);
    else if (!member->handle_enx_chunk(f, label))
    {
      // The flag also stops the loop in read_members_section, so the inside of the refused chunk
      // is not searched for more members.
      handled = false;
      return;
    }
  }
}

void conglomerate::read_members_section(chunk_file& f)
{
  stringx label;
  bool handled = true;
  while (handled && next_section_label(f, label))
  {
    if (label != "member")
      continue;
    stringx name;
    serial_in(f, &name);
    name.to_upper();
    entity* member = get_member(name);
    if (!member)
      error(f.get_name() + ": conglomerate " + get_name() + " does not have a member " + name);
    // Also called when the member was not found: the null makes it pass over the chunk, and the
    // members after it are still read.
    read_member_chunk(f, member, handled);
  }
}

void conglomerate::read_own_flags(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
    label = lower(label);
    if (label == "hires_shadow")
      set_flag(EFLAG_CAST_SHADOW, true);
    else if (label == "remove_backface_cull")
    {
      remove_backface_cull(get_mesh());
      for (const entity* m : members)
        remove_backface_cull(m->get_mesh());
    }
    else
      error("unknown label found in flags: '%s'", label.c_str());
  }
}

bool conglomerate::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label == "members:")
  {
    read_members_section(f);
    return true;
  }
  if (label == "flags:")
  {
    read_own_flags(f);
    return true;
  }
  return entity::handle_enx_chunk(f, label);
}

void conglomerate::set_visible(bool on)
{
  const bool changed = on != is_visible();
  if (changed)
    entity::set_visible(on);
  // Loose members are set even if the conglomerate itself does not change, as they may have been
  // shown or hidden on their own. A hidden one is put back out of sight only on a real change.
  for (entity* m : members)
  {
    if (is_bone_member(m))
      continue;
    if (m->get_member_hidden())
    {
      if (changed)
        m->set_visible(false);
    }
    else
      m->set_visible(on);
  }
}

bool conglomerate::is_still_visible() const
{
  if (is_visible())
    return true;
  // One member that still shows is enough to keep the whole counted as visible.
  for (const entity* m : members)
    if (m->is_still_visible())
      return true;
  return false;
}

void compute_sector_children(entity* e, terrain& t, bool precise)
{
  if (!is_bone_member(e))
    e->update_region(true);
  else
  {
    bone* p = e->link_ifc() ? e->link_ifc()->get_parent() : nullptr;
    // A bone takes the region of its parent instead of looking for its own. The walk goes from the
    // top down, so the parent's region is up to date by then.
    e->set_primary_region(p && p->is_an_entity() ? static_cast<entity*>(p)->get_primary_region() : nullptr);
  }
  if (!e->link_ifc())
    return;
  for (bone* c = e->link_ifc()->get_first_child(); c; c = c->link_ifc()->get_next_sibling())
    if (c->is_an_entity())
      compute_sector_children(static_cast<entity*>(c), t, precise);
}

void conglomerate::compute_sector(terrain& t, bool precise)
{
  entity::compute_sector(t, precise);
  // Follows the links and not the member list, so entities attached from outside get their regions
  // as well.
  for (bone* c = link_ifc()->get_first_child(); c; c = c->link_ifc()->get_next_sibling())
    if (c->is_an_entity())
      compute_sector_children(static_cast<entity*>(c), t, precise);
}

void conglomerate::force_region(region_node* node)
{
  // Only the first forced region drops the regions found by position. Forcing one node and then
  // another leaves the entity in both.
  if (!are_regions_forced() && running_world::exists())
    remove_from_regions();
  _set_region_forced_status();
  add_region(node);
  for_each_loose_member(members, [&](entity* m) { m->force_region(node); });
}

void conglomerate::force_current_region()
{
  entity::force_current_region();
  for_each_loose_member(members, [&](entity* m) { m->force_current_region(); });
}

void conglomerate::unforce_regions()
{
  entity::unforce_regions();
  for_each_loose_member(members, [&](entity* m) { m->unforce_regions(); });
}

void conglomerate::region_update_poss_active()
{
  // The three updates of this kind include the bones, unlike the forcing of regions above.
  entity::region_update_poss_active();
  for (entity* m : members)
    m->region_update_poss_active();
}

void conglomerate::region_update_poss_render()
{
  entity::region_update_poss_render();
  for (entity* m : members)
    m->region_update_poss_render();
}

void conglomerate::region_update_poss_collide()
{
  entity::region_update_poss_collide();
  for (entity* m : members)
    m->region_update_poss_collide();
}

void conglomerate::set_flag_recursive(unsigned int mask, bool on)
{
  set_flag(mask, on);
  // Each member's own recursive call is used, so that a nested conglomerate can pass the flag on
  // to its members.
  for (entity* m : members)
    m->set_flag_recursive(mask, on);
}

void conglomerate::set_ext_flag_recursive(unsigned int mask, bool on)
{
  set_ext_flag(mask, on);
  for (entity* m : members)
    m->set_ext_flag_recursive(mask, on);
}

void conglomerate::set_colgeom_flag_recursive(unsigned int bits, bool on)
{
  entity::set_colgeom_flag_recursive(bits, on);
  for (entity* m : members)
    m->set_colgeom_flag_recursive(bits, on);
}

void conglomerate::set_recursive_age(float age)
{
  entity::set_recursive_age(age);
  for (entity* m : members)
    m->set_recursive_age(age);
}

void conglomerate::set_render_color(color32 c)
{
  entity::set_render_color(c);
  for_each_loose_member(members, [&](entity* m) { m->set_render_color(c); });
}

void conglomerate::activate_motion_blur(int, int value, int count, float interval)
{
  // The unnamed first argument is dropped, as the members' call takes only the other three.
  for (entity* m : members)
    m->activate_motion_blur(value, count, interval);
}

void conglomerate::deactivate_motion_blur()
{
  for (entity* m : members)
  {
    // The flag is cleared before the render update, which then sees the member without blur, and
    // the blur itself is released last.
    m->set_flag(EFLAG_MOTION_BLUR, false);
    m->region_update_poss_render();
    m->release_motion_blur();
  }
}

void conglomerate::ifl_lock(int frame)
{
  entity::ifl_lock(frame);
  for_each_loose_member(members, [&](entity* m) { m->ifl_lock(frame); });
}

void conglomerate::ifl_play()
{
  entity::ifl_play();
  for_each_loose_member(members, [&](entity* m) { m->ifl_play(); });
}

void conglomerate::ifl_pause()
{
  entity::ifl_pause();
  for_each_loose_member(members, [&](entity* m) { m->ifl_pause(); });
}

void conglomerate::compute_bounding_box()
{
  // Only plain entities and conglomerates that may not move are worked out. Bones, lights and
  // other kinds are left as they are.
  for (entity* m : members)
    if (!is_bone_member(m) && (m->get_flavor() == ENTITY || m->get_flavor() == CONGLOMERATE) &&
        !m->get_flag(EFLAG_MAY_MOVE))
      m->compute_bounding_box();
}

void conglomerate::acquire(unsigned int new_flags)
{
  entity::acquire(new_flags);
  // The pool may hand out a different entity, so the slot is overwritten and pointers to members
  // fetched earlier may no longer be current. Names and parents still fit, because they go by
  // index.
  for (entity*& m : members)
    if (!is_bone_member(m) && m->get_owning_pool())
      m = m->get_owning_pool()->acquire(new_flags);
  // A second pass, so that every parent looked up is the entity now in its slot and not the one it
  // replaced.
  for (std::size_t i = 0; i < members.size(); ++i)
  {
    if (is_bone_member(members[i]))
      continue;
    bone* p = parents[i] == no_parent || parents[i] >= members.size() ? static_cast<bone*>(this) : members[parents[i]];
    members[i]->link_ifc()->set_parent(p);
  }
}

void conglomerate::release()
{
  entity::release();
  // The old pointers stay in the list, because acquire finds each member's pool through them.
  // Bones keep their links, while loose members are detached here and linked again by acquire.
  for (entity* m : members)
  {
    if (is_bone_member(m))
      continue;
    if (g_entity_maker)
      g_entity_maker->release_entity(m);
    m->link_ifc()->clear_parent();
  }
}
