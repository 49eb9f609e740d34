/*
 * Watches volumes in the level and raises ENTER or LEAVE as heroes, or other characters where a
 * trigger allows them, cross their bounds. Triggers come from a scene section through
 * read_triggers or are made at run time by the manager, which links them all into one list and
 * deletes them in purge. Each frame's update asks the subclass's triggered about the candidates
 * and turns the answer into signals. Separately, update_region works out which regions a volume
 * reaches, passing them through the manager's one scratch list to set_update. That list exists
 * only between init and purge.
 */
#include "world/trigger.h"

#include "core/chunk_file.h"
#include "entity/box_trigger_interface.h"
#include "entity/entity.h"
#include "core/error.h"
#include "geometry/portal.h"
#include "geometry/region.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"
#include "world/world_internal.h"

#include <algorithm>

trigger_manager* trigger_manager::instance = nullptr;

namespace
{
terrain* world_terrain() { return g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr; }

region_node* sector_node(const vector3d& p)
{
  terrain* t = world_terrain();
  return t ? t->find_sector_node(p) : nullptr;
}

// Walks depth first from region to region, crossing only portals that the sphere touches. Each
// region is marked before its edges are followed, so loops of rooms end and no region is listed
// twice. The caller must raise region::visit_key first, or marks from an earlier search would
// block the walk.
void flood_fill(region_node* node, const sphere& s, std::vector<region*>& out)
{
  region* r = region_of(node);
  if (!r)
    return;
  r->visit();
  out.push_back(r);
  for (auto& e : node->get_edges())
  {
    region_node* dest = e.get_dest();
    region* dr = region_of(dest);
    if (dr && !dr->already_visited() && (*e.get_data())->touches_sphere(s))
      flood_fill(dest, s, out);
  }
}

// Fills the manager's scratch list from a sphere around the point's sector.
bool fill_from_sphere(const vector3d& centre, const vector3d& flood_centre, float radius)
{
  std::vector<region*>* scratch = trigger_manager::inst() ? trigger_manager::inst()->get_scratch() : nullptr;
  region_node* node = sector_node(centre);
  // On failure the scratch list is left as it was, so callers must not go on to set_update with
  // it.
  if (!scratch || !node)
    return false;
  ++region::visit_key;
  scratch->clear();
  flood_fill(node, sphere(flood_centre, radius), *scratch);
  return true;
}

float dist_sq(const vector3d& a, const vector3d& b)
{
  const vector3d d = a - b;
  return dot(d, d);
}
} // namespace

trigger::~trigger()
{
  // Regions hold plain pointers back to their triggers, so the trigger has to withdraw from each
  // one before it goes.
  for (region* r : regions)
    r->remove(this);
}

// The count covers the signal ids, ENTER 0 and LEAVE 1; a new id needs a larger list.
void trigger::construct_signal_list() { make_signal_list(2); }

void trigger::register_signals()
{
  if (!signal_manager::instance)
    return;
  signal_manager::instance->insert(stringx("trigger::ENTER"), ENTER);
  signal_manager::instance->insert(stringx("trigger::LEAVE"), LEAVE);
}

// Reports at most one flag for one entity. With multiple_entrance the flags mark a change against
// the occupants list; without it, entered is set on every call while the entity is inside, and
// update finds the change by comparing with occupied.
void trigger::test(entity* e, bool& entered, bool& left)
{
  const bool listed = std::find(occupants.begin(), occupants.end(), e) != occupants.end();
  // A character whose brain is ignored by triggers is never inside.
  const bool ignored = g_world_hooks.ignores_triggers && g_world_hooks.ignores_triggers(e);
  if (!ignored && triggered(e))
  {
    if (multiple_entrance && listed)
      return;
    entered = true;
    triggering_entity = e;
  }
  else if (multiple_entrance && listed)
  {
    left = true;
    triggering_entity = e;
  }
}

void trigger::update()
{
  if (!active || joins_next_frame)
    return;
  bool entered = false;
  bool left = false;
  // The search stops at the first entity that sets a flag. With multiple_entrance, two heroes
  // stepping in together are therefore signalled in turn: the first is listed in this update, and
  // in the next it sets no flag, so the second is reached.
  if (g_world_ptr)
    for (int i = 0; i < g_world_ptr->get_num_heroes() && !entered && !left; ++i)
    {
      entity* hero = g_world_ptr->get_hero_ptr(i);
      if (hero && hero->is_alive())
        test(hero, entered, left);
    }
  if (use_any_char && !entered && !left && g_world_hooks.trigger_characters)
    for (entity* e : g_world_hooks.trigger_characters())
    {
      if (entered || left)
        break;
      // Heroes were already tested above, so they are passed over here.
      if (e && !(g_world_ptr && g_world_ptr->is_hero(e)))
        test(e, entered, left);
    }

  // Single mode treats the volume as one switch: if one hero walks out while another stays inside,
  // entered is still true and no LEAVE is raised.
  if (!multiple_entrance)
  {
    if (entered && !occupied)
      raise_signal(ENTER);
    else if (!entered && occupied)
      raise_signal(LEAVE);
    occupied = entered;
    return;
  }
  if (entered)
  {
    occupants.push_back(triggering_entity);
    raise_signal(ENTER);
  }
  else if (left)
  {
    // The find cannot miss, because test sets left only for an entity that is in the list.
    occupants.erase(std::find(occupants.begin(), occupants.end(), triggering_entity));
    raise_signal(LEAVE);
  }
  if (entered || left)
    occupied = !occupants.empty();
}

void trigger::set_active(bool on)
{
  active = on;
  if (!active && occupied)
  {
    // The volume is no longer tested once inactive, so the LEAVE that balances the earlier ENTER
    // has to be raised here.
    raise_signal(LEAVE);
    occupied = false;
  }
}

bool trigger::contained(entity* e, bool also_single) const
{
  if (!multiple_entrance && !also_single)
    return false;
  return std::find(occupants.begin(), occupants.end(), e) != occupants.end();
}

void trigger::force_region(const stringx& region_name)
{
  terrain* t = world_terrain();
  region_node* node = t ? t->find_region(region_name) : nullptr;
  if (!node)
    error("%s: unknown region \"%s\" in trigger parameters", region_name.c_str(), region_name.c_str());
  // Setting region_forced makes the update_region overrides return early, so regions named in the
  // level data are not replaced by computed ones.
  add_region(region_of(node));
  region_forced = true;
}

bool trigger::add_region(region* r)
{
  // The set insertion filters duplicates, so a region is told about this trigger only once.
  if (!r || !regions.insert(r).second)
    return false;
  r->add(this);
  return true;
}

void trigger::forget(entity* e)
{
  occupants.remove(e);
  if (triggering_entity == e)
    triggering_entity = nullptr;
  // With multiple_entrance the entity goes without a LEAVE. In single mode occupied stays set, and
  // the next active update raises LEAVE if nobody else is inside.
  if (multiple_entrance)
    occupied = !occupants.empty();
}

// Needs a live manager and scratch list, which callers check first. Regions present in both the
// old set and the list are left alone, so only real changes reach region::remove and region::add.
void trigger::set_update()
{
  std::vector<region*>& scratch = *trigger_manager::inst()->get_scratch();
  for (auto it = regions.begin(); it != regions.end();)
  {
    if (std::find(scratch.begin(), scratch.end(), *it) == scratch.end())
    {
      (*it)->remove(this);
      // Erasing invalidates the iterator, so the loop continues from the one that erase returns.
      it = regions.erase(it);
    }
    else
      ++it;
  }
  for (region* r : scratch)
    add_region(r);
}

void point_trigger::read(chunk_file& f)
{
  serial_in(f, &center);
  serial_in(f, &radius);
}

// Squared distances spare a square root, and the surface itself is outside: with radius 5, an
// entity exactly 5 away gives 25 < 25, which is false.
bool point_trigger::triggered(entity* e) { return dist_sq(e->get_abs_position(), center) < radius * radius; }

void point_trigger::update_region()
{
  // The centre does not move after loading, so regions found once are kept. A zero radius can
  // contain nothing and needs none.
  if (is_region_forced() || radius == 0.0f || !get_regions().empty())
    return;
  if (fill_from_sphere(center, center, radius))
    set_update();
}

void plane_trigger::read(chunk_file& f)
{
  serial_in(f, &point);
  serial_in(f, &normal);
}

// Inside is the half-space the normal points into, without the plane itself. With point (0, 10, 0)
// and normal (0, 1, 0), a height of 12 gives 2 and is inside, while 10 gives 0 and is not.
bool plane_trigger::triggered(entity* e) { return dot(e->get_abs_position() - point, normal) > 0.0f; }

void plane_trigger::update_region()
{
  if (is_region_forced() || !get_regions().empty() || !trigger_manager::inst())
    return;
  std::vector<region*>* scratch = trigger_manager::inst()->get_scratch();
  if (!scratch)
    return;
  scratch->clear();
  // The half-space has no end, but only the region holding the plane's point is registered.
  if (region* r = region_of(sector_node(point)))
    scratch->push_back(r);
  set_update();
}

void box_trigger::read(chunk_file&) { vrxPrintf("box_trigger::read() = STUB\n"); }

// Without an owner or its component there is no box: nothing is ever inside.
bool box_trigger::triggered(entity* e)
{
  const box_trigger_interface* box = owner ? owner->box_trigger_ifc() : nullptr;
  if (!box)
    return false;
  const po& t = owner->get_abs_po();
  const vector3d rel = e->get_abs_position() - owner->get_abs_position();
  for (const vector4d& p : box->planes)
  {
    const vector3d n = t.non_affine_slow_xform(vector3d(p.x, p.y, p.z));
    // One plane with a positive result is enough to put the entity outside. With n = (1, 0, 0) and
    // p.w = 2, a rel.x of 3 gives 1 and fails, while 2 gives 0 and still counts as inside.
    if (dot(rel, n) - p.w > 0.0f)
      return false;
  }
  return true;
}

void box_trigger::update_region()
{
  const box_trigger_interface* box = owner ? owner->box_trigger_ifc() : nullptr;
  if (is_region_forced() || !get_regions().empty() || !box)
    return;
  float radius = 0.0f;
  // Extents still at these float limits describe no box, and subtracting them would overflow, so
  // the radius stays 0. Otherwise it is half the diagonal: a 6 by 8 by 0 box has a diagonal of 10
  // and a radius of 5.
  if (box->box_min.x != 3.4028235e38f && box->box_max.x != -3.4028235e38f)
    radius = 0.5f * (box->box_max - box->box_min).length();
  if (fill_from_sphere(owner->get_abs_position(), owner->terrain_position(), radius))
    set_update();
}

vector3d box_trigger::get_abs_position() const
{
  return owner ? owner->get_abs_position() : vector3d(0.0f, 0.0f, 0.0f);
}

void box_trigger::forget_owner(entity* e)
{
  if (owner == e)
    owner = nullptr;
}

void region_trigger::read(chunk_file& f)
{
  stringx word;
  // The record is a plain list of region names, ended by "chunkend" or an empty word. The volume
  // is exactly these regions, with no shape of its own.
  for (serial_in(f, &word); word.length() && word != "chunkend"; serial_in(f, &word))
    force_region(word);
}

bool region_trigger::triggered(entity* e)
{
  region* r = region_of(e->get_region());
  return r && get_regions().count(r);
}

void entity_trigger::read(chunk_file& f)
{
  stringx owner_name;
  serial_in(f, &owner_name);
  // The owner is looked up only here, so it must already exist when the trigger is read.
  owner = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(owner_name), IGNORE_FLAVOR, false)
                                   : nullptr;
  serial_in(f, &radius);
}

// Without an owner there is no sphere: nothing is ever inside.
bool entity_trigger::triggered(entity* e)
{
  return owner && dist_sq(e->get_abs_position(), owner->get_abs_position()) < radius * radius;
}

void entity_trigger::update_region()
{
  if (is_region_forced() || !owner || !trigger_manager::inst() || !trigger_manager::inst()->get_scratch())
    return;
  const vector3d p = owner->get_abs_position();
  // Folds the position into one number so that an owner standing still costs no new search; (1, 2,
  // 0) gives 1 + 5.4 = 6.4. The stored key starts at the largest float, which makes the first call
  // search.
  const float key = p.x + 2.7f * p.y + 5.92f * p.z;
  if (key == last_position_key)
    return;
  last_position_key = key;
  std::vector<region*>& scratch = *trigger_manager::inst()->get_scratch();
  scratch.clear();
  // A sphere no larger than the owner's own radius is covered by the regions the owner already
  // stands in, so no flood is needed.
  if (radius <= owner->get_radius())
  {
    for (region_node* n : owner->get_regions())
      if (region* r = region_of(n))
        scratch.push_back(r);
  }
  else if (region_node* node = owner->get_region())
  {
    ++region::visit_key;
    flood_fill(node, sphere(owner->terrain_position(), radius), scratch);
  }
  // If the owner had no region to start from, the list is empty here and the trigger is withdrawn
  // from all its regions.
  set_update();
}

vector3d entity_trigger::get_abs_position() const
{
  return owner ? owner->get_abs_position() : vector3d(0.0f, 0.0f, 0.0f);
}

void entity_trigger::forget_owner(entity* e)
{
  if (owner == e)
    owner = nullptr;
}

trigger_manager::trigger_manager() { instance = this; }

trigger_manager::~trigger_manager()
{
  purge();
  if (instance == this)
    instance = nullptr;
}

void trigger_manager::init()
{
  delete scratch;
  scratch = new std::vector<region*>;
}

// Deleting a trigger calls into its regions, so this must run while they still exist. Afterwards
// init is needed before regions can be computed again.
void trigger_manager::purge()
{
  while (head)
  {
    trigger* t = head;
    head = t->next;
    delete t;
  }
  delete scratch;
  scratch = nullptr;
}

trigger* trigger_manager::new_trigger(const stringx& name, const stringx& kind, chunk_file& file)
{
  trigger* t = nullptr;
  if (kind == "point")
    t = new point_trigger(name);
  else if (kind == "plane")
    t = new plane_trigger(name);
  else if (kind == "region")
    t = new region_trigger(name);
  else if (kind == "entity")
    t = new entity_trigger(name);
  else
  {
    error("Unknown trigger type \"%s\" on trigger \"%s\"", kind.c_str(), name.c_str());
    return nullptr;
  }
  t->read(file);
  // Loaded triggers keep joins_next_frame false, so they can be updated at once, unlike those made
  // by the functions below.
  add(t);
  return t;
}

// Keeps one word of lookahead in section.word, so on return the caller finds there the word that
// ended the section. After a trigger's own data come two optional parts in fixed order: "forcergn"
// with region names up to a chunk end, then "use_any_char".
section_end read_triggers(scene_section& section)
{
  chunk_file& file = section.file;
  stringx& word = section.word;
  trigger_manager* manager = trigger_manager::inst();
  word = next_word(file);
  while (!at_chunk_end(word) && !is_section_keyword(word))
  {
    const stringx name = word;
    const stringx kind = next_word(file);
    trigger* t = manager ? manager->new_trigger(name, kind, file) : nullptr;
    if (!t)
    {
      // The kind's layout is unknown: its record is skipped to its "chunkend".
      if (!manager)
        error(stringx("No trigger manager for trigger ") + name);
      if (!skip_record(file, word))
        break;
      word = next_word(file);
      continue;
    }
    word = next_word(file);
    if (word == "forcergn")
    {
      for (stringx r = next_word(file); !at_chunk_end(r); r = next_word(file))
        t->force_region(r);
      word = next_word(file);
    }
    if (word == "use_any_char")
    {
      t->use_any_char = true;
      word = next_word(file);
    }
  }
  // The section may end at the next section's keyword without its "chunkend".
  return word == "chunkend" ? section_end::closed : section_end::open;
}

trigger* trigger_manager::new_point_trigger(const vector3d& centre, float radius)
{
  trigger* t = new point_trigger(stringx("ANONYMOUS"), centre, radius);
  t->joins_next_frame = true;
  add(t);
  return t;
}

trigger* trigger_manager::new_plane_trigger(const vector3d& point, const vector3d& normal)
{
  trigger* t = new plane_trigger(stringx("ANONYMOUS"), point, normal);
  t->joins_next_frame = true;
  add(t);
  return t;
}

trigger* trigger_manager::new_entity_trigger(entity* owner, float radius)
{
  trigger* t = new entity_trigger(stringx("ANONYMOUS"), owner, radius);
  t->joins_next_frame = true;
  add(t);
  return t;
}

trigger* trigger_manager::new_box_trigger(entity* owner)
{
  // The component is checked again in triggered, since the owner can be forgotten later.
  if (!owner || !owner->box_trigger_ifc())
  {
    error("Box trigger on %s, which has no box-trigger component",
          owner ? owner->get_name().c_str() : "no entity");
    return nullptr;
  }
  trigger* t = new box_trigger(stringx("ANONYMOUS"), owner);
  t->joins_next_frame = true;
  add(t);
  return t;
}

void trigger_manager::begin_frame()
{
  for (trigger* t = head; t; t = t->next)
    t->joins_next_frame = false;
}

// Inserting at the head means find_instance returns the newest of several triggers sharing a name,
// as all the "ANONYMOUS" ones do.
void trigger_manager::add(trigger* t)
{
  t->next = head;
  head = t;
}

trigger* trigger_manager::find_instance(const stringx& name) const
{
  for (trigger* t = head; t; t = t->next)
    if (t->get_name() == name)
      return t;
  return nullptr;
}

void trigger_manager::forget(entity* e)
{
  for (trigger* t = head; t; t = t->next)
  {
    t->forget(e);
    // The owner pointers live in these two subclasses, beyond the reach of trigger::forget. A
    // trigger that loses its owner stays in the list but contains nothing from then on.
    if (auto* b = dynamic_cast<box_trigger*>(t))
      b->forget_owner(e);
    else if (auto* en = dynamic_cast<entity_trigger*>(t))
      en->forget_owner(e);
  }
}
