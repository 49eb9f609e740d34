/*
 * Carries an item through its life in a level: it is built from a file or copied from another
 * item, spins where it lies, and goes to a hero who comes near. check_world_pickups walks the
 * world's list and calls check_for_pickup, which hands the item over through give_to_entity and
 * then picks the pickup sound or the refusal line. count says how much is left and picked_up takes
 * the item out of play. The touching mark left by the pickup test tells frame_advance to hold the
 * refusal timer. The script system, the hero hooks, the terrain and the clock may be absent, so
 * they are tested before use.
 */
#include "entity/item.h"

#include "entity/brain_hooks.h"
#include "console/os.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/filespec.h"
#include "core/signal.h"
#include "entity/damage_interface.h"
#include "entity/sound_interface.h"
#include "entity/item_hooks.h"
#include "platform/master_clock.h"
#include "script/script.h"
#include "entity/entity_factory.h"
#include "geometry/terrain.h"
#include "entity/running_world.h"

#include <algorithm>
#include <cstdint>
#include <numbers>

item_hero_hooks g_item_hero_hooks;
item_game_hooks g_item_game_hooks;

// The order must follow item_signal, because an id is turned into an index by subtracting the
// entity's signals: id 40 less 38 is 2, "item::SCHWING".
const char* const item::item_signal_names[num_item_signals] = {
    "item::PICKUP", "item::USE", "item::SCHWING", "item::DETONATE", "item::ARMED",
};

// A word's position is its usage_type value, so "GUN" at index 3 reads as GUN; a new type has to
// be added at the same place in both lists.
const char* const item::usage_type_words[PERMANENT + 1] = {
    "INSTANT", "INVENTORY", "UTILITY", "GUN", "THROWN", "MELEE",
    "AMMO",    "HEALTH",    "ARMOR",   "ENERGY", "STRENGTH", "PERMANENT",
};

namespace
{
constexpr unsigned int linked_item_status = 0x81;

// The shared pickup-sound clock: set by the first pickup test ever, moved by each sound.
struct pickup_sound_clock
{
  bool started = false;
  std::uint64_t stamp = 0;
};
pickup_sound_clock sound_clock;

// Without a running clock the time stands at 0, so the sound interval never passes and pickups
// stay silent.
std::uint64_t pickup_clock_now()
{
  return g_master_clock_is_up && master_clock::instance ? master_clock::instance->get_time() : 0;
}

stringx item_upper(stringx s)
{
  s.to_upper();
  return s;
}

void say_pickup_line(entity& hero, const char* line, float priority)
{
  if (ai_interface* brain = hero.ai_ifc())
    g_brain_hooks.say(brain, line, priority);
}
} // namespace

item::item(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : entity(id, flavor, flags)
{
  set_defaults();
}

item::item(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags) : entity(f, id, flavor, flags)
{
  // Runs after the entity body has been read, so the radius and the active state set here replace
  // whatever that left.
  set_defaults();
  set_stationary(false);
}

item::item(const stringx& file_name, const entity_id& id, entity_flavor_t flavor, bool, bool, bool close_file)
    : entity(id, flavor, 0)
{
  set_active(true);
  set_stationary(false);
  // my_fs is shared, so whatever it still has open is closed before the new file is opened.
  my_fs.close();
  my_fs.open(file_name + ".ent", chunk_file::text_only | 1);
  if (my_fs.get_mode())
  {
    next_word(my_fs);
    next_word(my_fs);
    read_item_data(my_fs);
  }
  // The section's values go: an old-format item starts as the defaults say.
  const int32_t usage = usage_type;
  const stringx kept_name = name;
  set_defaults();
  usage_type = usage;
  name = kept_name;
  if (close_file)
    my_fs.close();
}

// Leaves usage_type and name alone. The count starts at 1 because an item with count 0 is neither
// drawn nor offered to heroes.
void item::set_defaults()
{
  preload_done = callbacks_done = linked = false;
  count = initial_count = 1;
  max_count = 10;
  picked_up = touching = false;
  pickup_delay = refusal_timer = 0.0f;
  icon_scale = 1.0f;
  interface_orientation = 225.0f;
  set_radius(0.25f);
  set_active(true);
}

void item::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short i = 0; i < num_item_signals; ++i)
    signal_manager::instance->insert(stringx(item_signal_names[i]), static_cast<unsigned short>(num_entity_signals + i));
}

void item::construct_signal_list() { make_signal_list(num_entity_signals + num_item_signals); }

const char* item::get_signal_name(unsigned short id) const
{
  if (id < num_entity_signals)
    return entity::get_signal_name(id);
  return id < num_entity_signals + num_item_signals ? item_signal_names[id - num_entity_signals] : "";
}

bool item::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label == "item:")
    read_item_data(f);
  else if (label == "linked_items:")
    read_linked_items(f);
  else
    return entity::handle_enx_chunk(f, label);
  return true;
}

void item::read_item_data(chunk_file& f)
{
  name = item_upper(f.get_filename());
  const stringx usage = next_word(f);
  const auto* found = std::find(std::begin(usage_type_words), std::end(usage_type_words), usage);
  // An unknown word is reported and the usage type stays as it was, but the keywords after it are
  // still read.
  if (found != std::end(usage_type_words))
    usage_type = static_cast<int32_t>(found - std::begin(usage_type_words));
  else
    error(f.get_name() + ": invalid usage type: " + usage);
  // A section without its usage type ends here rather than reading on into the next one.
  if (at_chunk_end(usage))
    return;
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "count")
    {
      serial_in(f, &initial_count);
      // Both counts follow the file: the current one is used up in play, while the initial one is
      // what copies of this item start with.
      count = initial_count;
    }
    else if (word == "max")
      serial_in(f, &max_count);
    else if (word == "icon_scale")
      serial_in(f, &icon_scale);
    else if (word == "interface_orientation")
      serial_in(f, &interface_orientation);
    else
      f.report_fault(stringx("unknown keyword '") + word + "' in item section");
  }
}

void item::read_linked_items(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    const filespec file(word);
    const stringx linked_name = item_upper(file.name);
    // The maker finds a file by its name's own folder; the name alone would be searched for.
    entity* made = g_entity_maker ? g_entity_maker->create_entity_or_subclass(
                                        file.path + linked_name, entity_id::make_unique_id(), po_identity_matrix,
                                        file.path, linked_item_status, nullptr)
                                  : nullptr;
    // A bad entry is reported and skipped, so the rest of the list is still made. Passing the
    // is_an_item test is what allows the static_cast below.
    if (!made || !made->is_an_item())
    {
      error(name + " linked item: entity " + linked_name + " is not an item");
      continue;
    }
    auto* it = static_cast<item*>(made);
    it->set_linked(true);
    add_item(it);
  }
}

bool item::parse_instance(const stringx& section, chunk_file& f)
{
  if (section != "item")
    return entity::parse_instance(section, f);
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
    if (word == "count")
      serial_in(f, &count);
  return true;
}

entity* item::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new item(new_id, ITEM, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

void item::copy_instance_data(const item& source)
{
  entity::copy_instance_data(source);
  usage_type = source.usage_type;
  // The source's current count is ignored, so copying a half-used item gives a full one. The
  // picked-up and script marks are not copied either, and the copy runs its own scripts.
  count = initial_count = source.initial_count;
  max_count = source.max_count;
  name = source.name;
  icon_scale = source.icon_scale;
  interface_orientation = source.interface_orientation;
  set_active(true);
  set_stationary(false);
  linked = source.linked;
}

void item::initialize() { spawn_item_script(); }

void item::run_named_script(const char* suffix, bool with_item)
{
  if (!script::gso)
    return;
  // The argument list in the suffix is part of the name looked up: an item KEY with
  // "_callbacks(item)" finds "key_callbacks(item)". The suffix and with_item therefore have to
  // agree.
  stringx signature = name + suffix;
  signature.to_lower();
  const int index = script::gso->find_func(signature);
  if (index < 0 || !script::new_thread(index))
    return;
  // The argument belongs to the thread just made, so it is pushed after new_thread and before
  // exec_thread.
  if (with_item)
    script::push_arg(this);
  script::exec_thread(true);
}

void item::spawn_item_script()
{
  if (callbacks_done)
    return;
  // Marked before the script runs, so a script that leads back here cannot start it again. A
  // missing function uses up the one try as well.
  callbacks_done = true;
  run_named_script("_callbacks(item)", true);
}

void item::preload()
{
  // The entity part runs on every call; only the script is held to once.
  entity::preload();
  if (preload_done)
    return;
  preload_done = true;
  run_named_script("_preload()", false);
}

void item::set_count(int n)
{
  count = n;
  // A carried item set to 0 stays hidden, and one still lying in the level needs no bringing back.
  if (!picked_up || n == 0)
    return;
  set_family_visible(true, false);
  if (terrain* t = running_world::get_the_terrain())
    compute_sector(*t, false);
  picked_up = false;
  refusal_timer = 0.0f;
}

void item::grow_count(int n)
{
  // Added in 64 bits and then limited: INT32_MAX plus 1 stays INT32_MAX instead of overflowing.
  count = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(count) + n, INT32_MIN, INT32_MAX));
}

bool item::is_same_item(const item& other) const
{
  if (usage_type != other.usage_type)
    return false;
  switch (usage_type)
  {
  // Not a usage type: nothing says such items stack.
  case UNSET:
  case INVENTORY:
  case UTILITY:
  case PERMANENT:
    return false;
  case GUN:
  case THROWN:
    return name == other.name;
  // The remaining kinds, such as ammo and health, stack by usage type alone, whatever their names.
  default:
    return true;
  }
}

void item::apply_effects(entity*) { raise_signal(USE); }

bool item::give_points(entity& receiver, bool armor)
{
  damage_interface* d = receiver.damage_ifc();
  if (!d)
    return false;
  const bounded_points& points = armor ? d->get_armor_points() : d->get_hit_points();
  // A receiver already at the maximum refuses, which leaves the pack in the level for later.
  if (points.current >= points.maximum)
    return false;
  // Counted wide: a count from a file may be any number.
  const int64_t sum = std::clamp<int64_t>(static_cast<int64_t>(points.current) + count, points.minimum, points.maximum);
  if (armor)
    d->set_armor_points(static_cast<int32_t>(sum));
  else
    d->set_hit_points(static_cast<int32_t>(sum));
  // The pack is used up whole, and any surplus is lost: 90 points of 100 with a count of 25 give
  // 100, not 115, and the count drops to 0.
  set_count(0);
  return true;
}

bool item::give_to_entity(entity* receiver)
{
  if (!receiver)
    return false;
  bool is_new = false;
  switch (usage_type)
  {
  case INSTANT:
    is_new = true;
    break;
  case INVENTORY:
  case UTILITY:
  case GUN:
  case THROWN:
  case PERMANENT:
    // Asked before add_item below, so that this item cannot be found as its own like.
    is_new = receiver->find_like_item(this) == nullptr;
    break;
  default:
    break;
  }
  // The callbacks script runs before the hand-over, so what it sets up is there when USE or PICKUP
  // is raised. Without a script system it is not tried, which saves the item's one try.
  if (is_new && script::gso)
    spawn_item_script();

  const int number_before = get_number();
  bool taken = false;
  switch (usage_type)
  {
  case INSTANT:
    apply_effects(receiver);
    set_count(0);
    // A used-up item is not reported as new. The zero count still marks it picked up below, and
    // check_for_pickup notices it by the changed number.
    is_new = false;
    break;
  case INVENTORY:
  case UTILITY:
  case GUN:
  case THROWN:
    if (receiver->add_item(this))
    {
      running_world::guarantee_active(this);
      taken = true;
    }
    break;
  case AMMO:
    // An unset hook counts as a refusal: the count stays and no PICKUP is raised. The energy and
    // strength cases work the same way.
    if (g_item_hero_hooks.add_web_fluid && g_item_hero_hooks.add_web_fluid(*receiver, static_cast<float>(count)))
      set_count(0);
    break;
  case HEALTH:
  case ARMOR:
    give_points(*receiver, usage_type == ARMOR);
    break;
  case ENERGY:
    if (g_item_hero_hooks.start_nuke_web && g_item_hero_hooks.start_nuke_web(*receiver))
      set_count(0);
    break;
  case STRENGTH:
    if (g_item_hero_hooks.start_strength && g_item_hero_hooks.start_strength(*receiver))
      set_count(0);
    break;
  case PERMANENT:
    taken = true;
    apply_effects(receiver);
    set_count(0);
    break;
  default:
    break;
  }
  if (taken || get_number() != number_before)
    raise_signal(PICKUP);
  if (is_new || count == 0)
    picked_up = true;
  if (receiver->is_hero())
    disgorge_items(receiver);
  return is_new;
}

void item::taken_by(entity& hero)
{
  if (global_frame_counter <= silent_pickup_frames)
    return;
  refusal_timer = 0.0f;
  const std::uint64_t t = pickup_clock_now();
  // The interval is turned into clock ticks. Returning here drops the healed line as well as the
  // sound, so two health packs taken within 0.2 seconds are heard as one.
  if (t - sound_clock.stamp <= static_cast<std::uint64_t>(pickup_sound_interval * console::os::timer_clock))
    return;
  sound_clock.stamp = t;
  if (sound_interface* s = sound_ifc())
    s->play_3d_sound_grp(pstring("PICK_UP"), 1.0f, 1.0f);
  if (usage_type == HEALTH)
    say_pickup_line(hero, "HEALED", 0.1f);
}

void item::refused_by(entity& hero, bool touched_before)
{
  // Only the frame in which the touch begins may speak; a hero who stays on the item hears nothing
  // more. Coming back is silent too until the timer has run out.
  if (touched_before || refusal_timer > 0.0f)
    return;
  refusal_timer = refusal_interval;
  if (usage_type == HEALTH)
    say_pickup_line(hero, "HEALTH_DENY", 0.09f);
  else if (usage_type == AMMO)
    say_pickup_line(hero, "WEB_DENY", 0.09f);
}

bool item::check_for_pickup()
{
  if (!sound_clock.started)
  {
    sound_clock.started = true;
    // Starting at the present time means that the first sound can come no sooner than one interval
    // after the first test.
    sound_clock.stamp = pickup_clock_now();
  }
  // Before the first frame the world's frame time is not a time.
  const float dt = running_world::exists() ? std::max(running_world::get_frame_time(), 0.0f) : 0.0f;
  pickup_delay = std::max(pickup_delay - dt, 0.0f);
  if (count == 0 || pickup_delay != 0.0f || !running_world::exists())
  {
    touching = false;
    return false;
  }
  // Last frame's mark is kept before it is cleared, since refused_by needs it to tell a new touch
  // from a lasting one.
  const bool touched_before = touching;
  touching = false;
  bool given = false;
  // An item taken whole stops here: a second hero would carry it too.
  for (int i = 0; i < running_world::get_num_heroes() && count != 0 && !picked_up; ++i)
  {
    entity* hero = running_world::get_hero(i);
    // Squares are compared to spare the root: 3.0625 is 1.75 squared, so the reach is 1.75 units.
    if (!hero || !hero->is_alive() || (hero->get_abs_position() - get_abs_position()).length2() > pickup_reach_sq)
      continue;
    const int number_before = get_number();
    given = give_to_entity(hero);
    // The returned value alone is not enough: instant items and refills return false even when
    // taken, and only their changed number shows it.
    if (given || get_number() != number_before)
      taken_by(*hero);
    else
      refused_by(*hero, touched_before);
    touching = true;
    if (given)
      remove_from_terrain();
    if (picked_up)
    {
      refusal_timer = 0.0f;
      set_family_visible(false, false);
    }
  }
  return given;
}

void item::check_world_pickups()
{
  if (!running_world::exists())
    return;
  // Read by index: a pickup takes items off the list.
  const std::vector<entity*>& items = running_world::get_items();
  for (std::size_t i = 0; i < items.size(); ++i)
  {
    entity* e = items[i];
    if (!e || !e->is_an_item())
      continue;
    auto* it = static_cast<item*>(e);
    if (it->is_visible() && it->is_in_active_region() && !it->is_brain_weapon())
      it->check_for_pickup();
  }
}

void item::spin(float t)
{
  po p = get_rel_po();
  po turn;
  // Pi radians a second is half a turn, so a frame of 0.5 seconds adds a quarter turn to the
  // present pose.
  turn.set_rotate_y(std::numbers::pi_v<float> * t);
  p.add_increment(&turn);
  p.fixup();
  if (icon_scale != 1.0f)
    p.scale3x3(icon_scale);
  set_rel_po(p);
  dirty_family(false);
  po_changed();
}

void item::frame_advance(float t)
{
  if (picked_up)
  {
    refusal_timer = 0.0f;
    if (is_visible())
      set_family_visible(false, false);
    // Leaves before the entity's own frame, so a picked-up item does not run that either.
    return;
  }
  if (!is_visible())
    set_visible(true);
  // The refusal time stands still during a touch: the 15 seconds count only while no hero is near.
  if (!touching)
    refusal_timer = std::max(refusal_timer - t, 0.0f);
  if (get_flag(EFLAG_RENDERED))
    spin(t);
  entity::frame_advance(t);
}

void item::render(float detail, unsigned int passes, float alpha)
{
  if (count > 0)
    entity::render(detail, passes, alpha);
}
