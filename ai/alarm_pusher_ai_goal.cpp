/*
 * Sends a brain in trouble to an alarm switch that is off and has it flick the switch.
 * calculate_priority() bids while there is trouble and a free slot, going_into_service() takes the
 * slot and starts the walk, frame_advance() flicks the switch on arrival, and
 * going_out_of_service() gives the slot back. All goals of this kind share the list of alarm
 * switches and two pusher slots, so one goal's bid depends on what the others hold.
 */
#include "ai/alarm_pusher_ai_goal.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/switch_obj.h"
#include "world/world_dynamics_system.h"

#include <limits>

namespace
{
// The first slot bids 1.7 and the second 0.16, so the second pusher gives way to far more of the
// brain's other goals.
constexpr float alarm_primary_priority = 1.7f;
constexpr float alarm_secondary_priority = 0.16f;
constexpr float alarm_switch_arrival = 1.0f;
constexpr float alarm_flick_reach = 2.5f;
constexpr int alarm_switch_search = 0x20;
constexpr uint32_t alarm_trouble_flags =
    ai_interface::flag_announce_cue | ai_interface::flag_new_threat | ai_interface::flag_lost_threat;

// No switch at all reads as not off, so a true result also proves the pointer is not null.
bool alarm_is_off(const switch_obj* s) { return s && s->get_state() == 0; }
} // namespace

alarm_pusher_ai_goal::alarm_pusher_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("alarm_pusher");
  ++ref_count;
}

alarm_pusher_ai_goal::~alarm_pusher_ai_goal()
{
  // The slots hold raw pointers, so this goal must leave them before it is gone. The last goal
  // also drops the switch list, and a later one scans afresh.
  release_slot();
  if (--ref_count > 0)
    return;
  all_alarms.reset();
  pushers = {};
}

ai_goal* alarm_pusher_ai_goal::make_copy(ai_interface* to) const { return new alarm_pusher_ai_goal(to); }

void alarm_pusher_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword != "switch")
  {
    ai_goal::handle_chunk(f, keyword);
    return;
  }
  stringx name;
  serial_in(f, &name);
  stringx upper = name;
  upper.to_upper();
  // The lookup uses the upper-case name, while the error shows the name as it was written.
  entity* e = g_world_ptr ? g_world_ptr->get_entity(upper) : nullptr;
  if (!e || e->get_flavor() != SWITCH)
  {
    error("'%s' is not a valid switch object", name.c_str());
    return;
  }
  button = script_handles::of(e);
  // A named switch is kept from now on, where an automatic choice is made anew.
  auto_pick = false;
}

switch_obj* alarm_pusher_ai_goal::get_button() const { return script_handles::find_as<switch_obj>(button); }

bool alarm_pusher_ai_goal::find_a_button()
{
  entity* me = get_my_entity();
  if (!all_alarms && me)
  {
    // Created before the scan, so even a world without alarms is searched only once for all goals.
    all_alarms.emplace();
    me->find_entities(alarm_switch_search);
    for (entity* e : *entity::found_entities)
      if (e && e->get_flavor() == SWITCH && static_cast<const switch_obj*>(e)->is_alarm())
        all_alarms->push_back(script_handles::of(e));
  }
  // Picks the alarm with the smallest path distance, whether on or off. A named switch is replaced
  // only once its handle finds nothing.
  if ((!get_button() || auto_pick) && all_alarms)
  {
    float best = std::numeric_limits<float>::max();
    for (uint32_t h : *all_alarms)
      if (const switch_obj* s = script_handles::find_as<switch_obj>(h))
        if (const float d2 = owner->path_distance2(s->get_abs_position()); d2 < best)
        {
          best = d2;
          button = h;
        }
  }
  return get_button() != nullptr;
}

// A goal that already holds a slot gets its own back, so its bid stays steady while it works.
int alarm_pusher_ai_goal::open_slot() const
{
  for (int i = 0; i < 2; ++i)
    if (!pushers[static_cast<std::size_t>(i)] || pushers[static_cast<std::size_t>(i)] == this)
      return i;
  return -1;
}

void alarm_pusher_ai_goal::take_slot()
{
  if (pushers[0] == this || pushers[1] == this)
    return;
  for (alarm_pusher_ai_goal*& slot : pushers)
    if (!slot)
    {
      slot = this;
      return;
    }
}

void alarm_pusher_ai_goal::release_slot()
{
  if (pushers[0] == this)
  {
    // The second pusher moves up, so its next bid rises from 0.16 to 1.7. This also keeps slot 1
    // empty whenever slot 0 is.
    pushers[0] = pushers[1];
    pushers[1] = nullptr;
  }
  else if (pushers[1] == this)
    pushers[1] = nullptr;
}

bool alarm_pusher_ai_goal::off_switch_available()
{
  if (get_button())
    return alarm_is_off(get_button());
  return find_a_button() && alarm_is_off(get_button());
}

float alarm_pusher_ai_goal::calculate_priority(float)
{
  const entity* me = get_my_entity();
  float result = 0.0f;
  if (owner->get_disable_count() <= 0 && priority_mod > 0.0f && me && me->is_alive())
  {
    const bool trouble = (owner->flags & alarm_trouble_flags) != 0 || owner->get_current_threat().get_entity();
    // Once under way, the goal keeps bidding even if the trouble has passed.
    if (raising_alarm || (trouble && off_switch_available()))
    {
      const int slot = open_slot();
      const float value = slot == 0 ? alarm_primary_priority : slot == 1 ? alarm_secondary_priority : 0.0f;
      result = raising_alarm || off_switch_available() ? value : 0.0f;
    }
  }
  if (result <= 0.0f)
  {
    // A lost bid ends the attempt and forgets an automatic choice, so the next trouble picks the
    // nearest switch from where the brain then stands.
    raising_alarm = false;
    if (auto_pick)
      button = 0;
  }
  priority = result;
  return priority;
}

void alarm_pusher_ai_goal::going_into_service()
{
  in_service = true;
  raising_alarm = true;
  if (auto_pick)
    find_a_button();
  take_slot();
  const switch_obj* s = get_button();
  if (alarm_is_off(s))
  {
    owner->goto_position(s->get_abs_position(), alarm_switch_arrival, true, true, false);
    owner->force_lookat_point(s->get_abs_position(), true);
  }
  else
  {
    owner->stop_movement(true);
    raising_alarm = false;
  }
}

float alarm_pusher_ai_goal::frame_advance(float dt)
{
  switch_obj* s = get_button();
  entity* me = get_my_entity();
  // Ends the attempt when the switch is gone or somebody else has turned it on. Past this test,
  // both s and me can be used without a null check.
  if (raising_alarm && (!alarm_is_off(s) || !me))
  {
    owner->stop_movement(true);
    raising_alarm = false;
  }
  else if (raising_alarm && owner->reached_dest())
  {
    if ((s->get_abs_position() - me->get_abs_position()).length() < alarm_flick_reach)
    {
      if (s->can_be_flipped())
        s->flick(me);
      raising_alarm = false;
    }
    else
    {
      // The walk ended out of reach, so it is started again. Releasing the slot first lets a
      // second pusher move up: slots A, B become B, A.
      going_out_of_service();
      going_into_service();
    }
  }
  return ai_goal::frame_advance(dt);
}

void alarm_pusher_ai_goal::going_out_of_service()
{
  in_service = false;
  dump_actions();
  // An automatic choice that is no longer off is dropped, so the next search starts clean; a named
  // switch stays.
  if (auto_pick && get_button() && !alarm_is_off(get_button()))
    button = 0;
  release_slot();
  owner->stop_movement(true);
  owner->end_forced_look();
}
