// What an entity offers other subsystems: carried items, combat tests, the scene status
// word, collision-geometry flags, signal callbacks and the searches by radius.
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"

#include "core/error.h"
#include "core/random.h"
#include "entity/sound_interface.h"
#include "entity/item.h"
#include "script/script.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/collision_tests.h"
#include "entity/entity_factory.h"
#include "entity/query_flags.h"
#include "geometry/region_walks.h"
#include "geometry/terrain.h"
#include "entity/running_world.h"

#include <algorithm>

// The result list of both find_entities searches. Each search empties it first, so a caller must
// finish with the entities, or copy them, before another search runs.
std::unique_ptr<std::vector<entity*>> entity::found_entities;

namespace
{
// An item nothing carries any more goes back to its pool, or out of the world for good.
void discard_item(item* it)
{
  if (it->get_owning_pool())
  {
    // The flag test keeps an item that is already parked from being released twice, which would
    // raise the pool's free count twice.
    if (!it->get_ext_flag(EXFLAG_POOL_FREE) && g_entity_maker)
      g_entity_maker->release_entity(it);
    // A pooled item is not deleted here, because the pool's list still points to it.
    return;
  }
  running_world::forget(it);
  delete it;
}

bool is_radio_detonator(const item* it)
{
  // The order of the tests matters: the cast is valid only once the item is known to be handheld.
  return it->is_a_thrown_item() && it->is_a_handheld_item() &&
         static_cast<const handheld_item*>(it)->is_a_radio_detonator();
}

cg_mesh* mesh_geometry(const entity& e)
{
  collision_geometry* g = e.get_colgeom();
  return g && g->get_type() == collision_geometry::MESH ? static_cast<cg_mesh*>(g) : nullptr;
}

void set_mesh_flag(cg_mesh& m, unsigned int bits, bool on)
{
  m.set_flags(on ? (m.get_flags() | bits) : (m.get_flags() & ~bits));
}

region_node* region_at(const vector3d& p)
{
  const terrain* t = running_world::get_the_terrain();
  const sector* s = t ? t->find_sector(p) : nullptr;
  return s ? s->node : nullptr;
}

// The query flags of the line-of-sight test the search bits ask for; 0 for none.
unsigned int sight_mask(uint32_t search_flags)
{
  static constexpr struct
  {
    uint32_t search_bit;
    unsigned int query_bit;
  } bits[] = {{entity::SEARCH_SIGHT_TERRAIN, QUERY_TERRAIN},
              {entity::SEARCH_SIGHT_ENTITIES, QUERY_ENTITY_COLLISION},
              {entity::SEARCH_SIGHT_BEAMABLE, QUERY_BEAMABLE},
              {entity::SEARCH_SIGHT_BLOCKERS, QUERY_BLOCKS_SIGHT}};
  unsigned int mask = 0;
  for (const auto& b : bits)
    if (search_flags & b.search_bit)
      mask |= b.query_bit;
  // The capsule bit only refines a sight test. Alone it leaves the mask 0, and find_entities then
  // tests no line of sight.
  if (mask && (search_flags & entity::SEARCH_SIGHT_SKIP_CAPSULES))
    mask |= QUERY_SKIP_CAPSULES;
  return mask;
}

void entity_signal_callback_footstep(signaller* source, const char*)
{
  if (!source || !source->is_an_entity())
    return;
  auto* e = static_cast<entity*>(source);
  if (!e->sound_ifc())
    return;
  // Built on the first footstep and kept, so the names are not made anew at each step.
  static const pstring footstep("FOOTSTEP");
  static const pstring footstep_wall("FOOTSTEP_WALL");
  e->sound_ifc()->play_3d_sound_grp(e->is_on_floor() ? footstep : footstep_wall, 1.0f, 1.0f);
}
} // namespace

// Null for an entity without a list and for an index past the end, so callers can count upwards
// until they get null or ask blindly.
item* entity::get_item(unsigned int i) const
{
  if (!has_item_list() || i >= adv_ptrs->items->items.size())
    return nullptr;
  return adv_ptrs->items->items[i];
}

entity* entity::get_item_entity(unsigned int i) const { return get_item(i); }

int entity::get_item_count(unsigned int i) const
{
  const item* it = get_item(i);
  return it ? it->get_number() : 0;
}

entity* entity::find_item_entity_by_name(const stringx& name) const { return find_item_by_name(name); }

// False has several meanings: not an item, already carried, or merged into a like item by
// add_item. In the last case the count has been taken over all the same.
bool entity::add_item_entity(entity* e)
{
  return e && e->is_an_item() && add_item(static_cast<item*>(e));
}

item* entity::find_like_item(item* it) const
{
  if (!has_item_list() || !it)
    return nullptr;
  for (item* held : adv_ptrs->items->items)
    if (held && held->is_same_item(*it))
      return held;
  return nullptr;
}

item* entity::find_item_by_name(const stringx& name) const
{
  if (!has_item_list())
    return nullptr;
  for (item* held : adv_ptrs->items->items)
    if (held && held->name == name)
      return held;
  return nullptr;
}

entity* entity::find_item_entity_by_id(const stringx& id) const { return find_item_by_id(id); }

entity* entity::get_last_item_entity_used() const { return get_last_item_used(); }

item* entity::find_item_by_id(const stringx& id) const
{
  // Only handheld items have this id, so others in the list are passed over before the cast.
  if (!has_item_list())
    return nullptr;
  for (item* held : adv_ptrs->items->items)
    if (held && held->is_a_handheld_item() && static_cast<handheld_item*>(held)->get_item_id() == id)
      return held;
  return nullptr;
}

// Returns true only if the item itself joined the list. False means a null item, one already
// carried, or one whose count went to a like item; that last one is left out of the terrain with
// count 0, and the caller has to dispose of it, as disgorge_items does.
bool entity::add_item(item* it)
{
  if (!it)
    return false;
  auto& adv = advanced_ptrs();
  if (!adv.items)
    adv.items = std::make_unique<item_list>();
  std::vector<item*>& items = adv.items->items;
  // An item carried already would be its own like item and lose its count.
  if (std::find(items.begin(), items.end(), it) != items.end())
    return false;
  it->set_picked_up(true);
  it->remove_from_terrain();
  // Brain weapons are never merged; each takes a slot of its own.
  item* like = it->is_brain_weapon() ? nullptr : find_like_item(it);
  // Holding 5 and adding a like item of 3 grows the held one by 3 and leaves the new one at 0, so
  // the total is not counted twice.
  if (like)
  {
    // Grown, not set: a carried item given a count would come back into the level.
    like->grow_count(it->get_number());
    it->set_count(0);
    return false;
  }
  items.push_back(it);
  // A carried item leaves the world's item list; drop_item puts it back.
  running_world::remove_item(it);
  it->set_visible(false);
  if (it->is_a_handheld_item())
  {
    auto* held = static_cast<handheld_item*>(it);
    // An owner set earlier is kept, so taking an item over does not change whose it is.
    if (!held->get_owner())
      held->set_owner(this);
  }
  if (script::gso)
    it->spawn_item_script();
  return true;
}

// Empties the list, passing each item to the receiver or, without one, onto the ground. Items that
// may not be handed on are discarded.
void entity::disgorge_items(entity* receiver)
{
  if (!has_item_list())
    return;
  std::vector<item*> carried;
  // The list is emptied before any item moves, so the calls below can't disturb the loop, even if
  // the receiver is this entity. last_used is cleared with it, since its item may be about to go.
  carried.swap(adv_ptrs->items->items);
  adv_ptrs->items->last_used = nullptr;
  for (item* it : carried)
  {
    if (!it)
      continue;
    // Brain weapons stay behind, and so does anything with a count of 0, except a radio detonator,
    // which is passed on even when empty.
    const bool handed_on = !it->is_brain_weapon() && (it->get_number() > 0 || is_radio_detonator(it));
    if (!handed_on)
      discard_item(it);
    else if (!receiver)
      drop_item(it);
    // One that merged into the receiver's like item is left with nothing.
    else if (!receiver->add_item(it))
      discard_item(it);
  }
}

void entity::drop_item(item* it)
{
  it->set_picked_up(false);
  it->set_visible(true);
  // Scatters the item around the entity: a remainder of 0 gives -0.375 and 99 gives 0.3675 on the
  // x and z axes, with a fixed lift of 0.125.
  const int r1 = tarnok::rand() % 100;
  const int r2 = tarnok::rand() % 100;
  po where = po_identity_matrix;
  where.set_position(get_abs_position() + vector3d((0.03f * static_cast<float>(r2) - 1.5f) * 0.25f, 0.125f,
                                                   (0.03f * static_cast<float>(r1) - 1.5f) * 0.25f));
  it->set_rel_po(where);
  it->set_pickup_delay(0.5f);
  // Back on the world's list, where pickups look for items and the level frees them.
  running_world::add_item(it);
  // add_item took the item out of its regions. Filing goes by position, so this must follow
  // set_rel_po.
  if (terrain* t = running_world::get_the_terrain())
    it->compute_sector(*t, false);
  it->raise_signal(item::SCHWING);
}

void entity::dispose_items()
{
  if (!has_item_list())
    return;
  std::vector<item*> carried;
  // Taken over and the list object freed before the first discard, so nothing reached from there
  // meets a half-emptied list.
  carried.swap(adv_ptrs->items->items);
  adv_ptrs->items.reset();
  for (item* it : carried)
    if (it)
      discard_item(it);
}

void entity::use_item(item* it)
{
  if (!it)
    return;
  // Noted before the effects run, so they can already ask for the last item used. The signal comes
  // after them, so listeners find the effects applied.
  if (has_item_list())
    adv_ptrs->items->last_used = it;
  it->apply_effects(this);
  raise_signal(USE_ITEM);
}

void entity::use_item_entity(entity* e)
{
  if (e && e->is_an_item())
    use_item(static_cast<item*>(e));
}

// Tries the collision test on the segment first. If that misses and the geometry is a capsule, a
// segment end inside the capsule still counts as a hit. hit and normal may be null.
bool entity::test_combat_target(const vector3d& p0, const vector3d& p1, vector3d* hit, vector3d* normal,
                                float min_radius, bool accurate) const
{
  vector3d scratch_hit, scratch_normal;
  if (collide_segment_entity(p0, p1, this, hit ? hit : &scratch_hit, normal ? normal : &scratch_normal, min_radius,
                             accurate))
    return true;
  const collision_geometry* g = get_colgeom();
  if (!g || g->get_type() != collision_geometry::CAPSULE)
    return false;
  const capsule c = static_cast<const collision_capsule*>(g)->get_world_capsule();
  // Squared distances are compared, which saves the roots: with radius 0.5 the limit is 0.25, and
  // an end 0.3 from the axis gives 0.09, a hit.
  const float r2 = c.radius * c.radius;
  const float d0 = dist_point_segment_sq(c.base, c.end, p0);
  const float d1 = dist_point_segment_sq(c.base, c.end, p1);
  if (!(d0 < r2 || d1 < r2))
    return false;
  // The end closer to the axis serves as the hit point, and the normal points back along the
  // segment towards it from the other end.
  const vector3d& nearer = d0 < d1 ? p0 : p1;
  const vector3d& other = d0 < d1 ? p1 : p0;
  if (hit)
    *hit = nearer;
  if (normal)
  {
    *normal = nearer - other;
    // A segment of almost no length has no direction, so its normal is left unnormalised.
    if (normal->length2() > 1e-10f)
      normal->normalize();
  }
  return true;
}

bool entity::is_hero() const { return running_world::is_hero(this); }

// Applies a status word made of set and clear bits in pairs. Where neither bit of a pair is
// present, the entity's state stays as it is.
void entity::process_extra_scene_flags(unsigned int status)
{
  // This bit confines the change to the entity itself; without it, the ext and colgeom helpers use
  // the recursive setters.
  const bool recursive = !(status & 0x20000000);
  auto ext = [&](uint32_t bit, bool on) {
    if (recursive)
      set_ext_flag_recursive(bit, on);
    else if (get_ext_flag(bit) != on)
      set_ext_flag(bit, on);
  };
  // Of a set/clear pair the clear bit counts only without the set bit.
  auto pair = [status](unsigned int set_bit, unsigned int clear_bit, auto&& apply) {
    // For the first pair, 0x200 sets, 0x400 clears, and 0x600 sets, since the set bit is tested
    // first.
    if (status & set_bit)
      apply(true);
    else if (status & clear_bit)
      apply(false);
  };

  pair(0x200, 0x400, [&](bool on) { ext(EXFLAG_BEAMABLE, on); });
  pair(0x800, 0x1000, [&](bool on) {
    if (on && !has_mesh())
      warning(get_id().get_val() + ": entity must have mesh visrep to be set as SCANABLE");
    else
      ext(EXFLAG_SCANNABLE, on);
  });
  cg_mesh* mesh_geom = mesh_geometry(*this);
  // The non-recursive branch of colgeom uses mesh_geom unchecked, and this condition is what
  // guarantees it. The two crawl pairs sit under it too, so a non-recursive word leaves them alone
  // on an entity without mesh geometry.
  if (recursive || mesh_geom)
  {
    auto colgeom = [&](unsigned int bit, bool on) {
      if (recursive)
        set_colgeom_flag_recursive(bit, on);
      else if (((mesh_geom->get_flags() & bit) != 0) != on)
        set_mesh_flag(*mesh_geom, bit, on);
    };
    pair(0x2000, 0x4000, [&](bool on) { colgeom(cg_mesh::camera_collision, on); });
    pair(0x8000, 0x10000, [&](bool on) { colgeom(cg_mesh::entity_collision, on); });
    pair(0x2000000, 0x4000000, [&](bool on) { ext(EXFLAG_SMALLCRAWL, on); });
    pair(0x8000000, 0x10000000, [&](bool on) { ext(EXFLAG_NONCRAWL, on); });
  }
  // From here on the flags go to this entity alone, whatever the recursion bit says.
  pair(0x20000, 0x40000, [&](bool on) { set_ext_flag(EXFLAG_ACTIONABLE, on); });
  pair(0x80000, 0x100000, [&](bool on) { set_ext_flag(EXFLAG_USE_FACING, on); });
  pair(0x200000, 0x400000, [&](bool on) {
    if (on && !is_door())
      set_door(true);
    else if (!on && is_door())
      set_ext_flag(EXFLAG_DOOR, false);
  });
  // Comes after the door pair, so one word can make a door and open it: 0x200000 with 0x800000
  // first makes a closed door, then opens it.
  if (is_door())
    pair(0x800000, 0x1000000, [&](bool open) {
      if (open == is_door_closed())
        set_door_closed(!open);
    });
}

void entity::copy_visrep(entity* other)
{
  // The mesh is shared with the other entity, not copied. A null entity, or one without a mesh,
  // takes the visual away.
  mesh = other ? other->get_mesh() : nullptr;
  set_flag(EFLAG_HAS_VISUAL, mesh != nullptr);
}

void entity::preload()
{
  if (!get_ext_flag(EXFLAG_PRELOAD))
    set_ext_flag(EXFLAG_PRELOAD, true);
}

void entity::set_colgeom_flag_recursive(unsigned int bits, bool on)
{
  // Only this entity's own mesh geometry is changed here; with other geometry or none, nothing
  // happens.
  if (cg_mesh* m = mesh_geometry(*this))
    set_mesh_flag(*m, bits, on);
}

// Climbs the parent links until it meets an entity that is not itself a member. Bones that are no
// entities are climbed through but never returned. If the chain ends early, the topmost entity
// found so far is the answer, and an entity outside any conglomerate is its own owner.
entity* entity::get_conglom_owner()
{
  entity* owner = this;
  bone* b = this;
  while (owner->is_conglom_member())
  {
    b = b->link_ifc() ? b->link_ifc()->get_parent() : nullptr;
    if (!b)
      break;
    if (b->is_an_entity())
      owner = static_cast<entity*>(b);
  }
  return owner;
}

void entity::signal_error(unsigned id, const stringx& message) const
{
  signaller::signal_error(id, stringx("Entity: ") + get_name() + "\nFlavor: " + flavor_name(flavor) + "\n" + message);
}

void entity::add_signal_callbacks()
{
  // The footstep callback does nothing without sound, so none is hooked up.
  if (!sound)
    return;
  for (unsigned id : {FOOTSTEP_L, FOOTSTEP_R})
    if (class signal* s = signal_ptr(id))
      s->add_callback(entity_signal_callback_footstep, nullptr, false);
}

// Collects the entities within the radius by walking the regions reached from start, or from the
// region at point if start is null. Returns their number and leaves them in found_entities; with
// no region to start from, the list is empty.
int entity::find_entities(int search_flags, const vector3d& point, float radius, region_node* start,
                          bool respect_closed)
{
  if (!found_entities)
    found_entities = std::make_unique<std::vector<entity*>>();
  found_entities->clear();
  if (!start)
    start = region_at(point);
  if (!start)
    return 0;
  std::vector<region_node*> reached;
  reached.reserve(8);
  build_region_list_radius(&reached, start, point, radius, respect_closed, nullptr);
  const unsigned int mask = sight_mask(static_cast<uint32_t>(search_flags));
  // An entity can be filed in several of the regions reached. The new key lets the stamp show that
  // it has been dealt with in this search.
  ++visit_key2;
  for (region_node* node : reached)
  {
    const region* r = *node->get_data();
    if (!r)
      continue;
    for (entity* e : r->get_entities())
    {
      if (!e || e->search_stamp == visit_key2 || !e->match_search_flags(search_flags) ||
          (e->get_abs_position() - point).length2() > radius * radius)
        continue;
      // Stamped before the sight test, so an entity found hidden is not tested again from its next
      // region.
      e->search_stamp = visit_key2;
      // A line that meets something else first hides the entity; meeting the entity itself, or
      // nothing, leaves it visible.
      if (mask)
      {
        vector3d hit, normal;
        entity* hit_entity = nullptr;
        if (running_world::find_intersection(point, e->get_abs_position(), start, mask, &hit, &normal, nullptr,
                                             &hit_entity) &&
            hit_entity != e)
          continue;
      }
      found_entities->push_back(e);
    }
  }
  return static_cast<int>(found_entities->size());
}

// Searches the whole world by flags alone, with no distance or sight test, and replaces the result
// of any earlier search.
int entity::find_entities(int search_flags)
{
  if (!found_entities)
    found_entities = std::make_unique<std::vector<entity*>>();
  found_entities->clear();
  for (entity* e : running_world::get_entities())
    if (e && e->match_search_flags(search_flags))
      found_entities->push_back(e);
  return static_cast<int>(found_entities->size());
}

// Frees the list itself; the next search makes a new one.
void entity::destroy_static_entity_pointers() { found_entities.reset(); }
