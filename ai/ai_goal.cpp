/*
 * Holds the shared machinery of goals and the two that keep a character standing by, idle and
 * disabled. When a goal wins the vote, the brain puts it into service, advances it each frame and
 * takes it out of service when another replaces it. The goal meanwhile owns a list of actions:
 * add_action starts one, and every way out of the list ends in retire. Settings arrive from a
 * chunk file or by name, and a derived goal hands on to the base whatever it does not recognise.
 */
#include "ai/ai_goal.h"

#include "ai/ai_action.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_words.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/random.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <typeinfo>

ai_goal::ai_goal(ai_interface* owner_in) : owner(owner_in), type_name("NONE"), render_text(" ") {}

// A brain destroyed mid-level gives its goals' actions back, so none stays bound to a dead goal.
ai_goal::~ai_goal() { dump_actions(); }

entity* ai_goal::get_my_entity() const { return owner ? owner->get_my_entity() : nullptr; }

void ai_service_line(const std::type_info& type, const entity* who, const char* change)
{
  if (!g_ai_service_hooks.event_line)
    return;
  int status = 0;
  // Type names come mangled from this ABI. The demangled text is allocated with malloc and so must
  // be freed; on failure the raw name is printed, and freeing a null pointer does nothing.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // Copied into a string so that the text outlives any temporary get_name may return.
  const std::string whose = who ? who->get_name().c_str() : "none";
  ai_event_line("%s %s for %s", status == 0 && name ? name : type.name(), change, whose.c_str());
  std::free(name);
}

namespace
{
void service_line(const ai_action& a, const char* change) { ai_service_line(typeid(a), a.get_my_entity(), change); }
} // namespace

// The caller must already have taken the action off the list, so that nothing called while it
// stops can find it there. The pointer must not be used after the release.
void ai_goal::retire(ai_action* a)
{
  if (a->is_in_service())
  {
    a->going_out_of_service();
    service_line(*a, "out of service");
  }
  a->release();
}

void ai_goal::stop_slot0_anim() const
{
  // Slot 0 is left alone while a scene drives the animation, since killing it would cut the
  // scene's own motion.
  if (entity* e = get_my_entity(); e && !e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN))
    e->kill_anim(0);
}

void ai_goal::play_combat_idle() const
{
  constexpr unsigned int combat_idle_flags = 0x805;
  if (!owner->play_animation("COMBAT_IDLE", 0, combat_idle_flags, nullptr, true))
    owner->play_animation("IDLE", 0, combat_idle_flags, nullptr, true);
}

float ai_goal::frame_advance(float dt)
{
  for (auto it = actions.begin(); it != actions.end();)
  {
    ai_action* a = *it;
    // A true result means the action has finished. It is erased before it is retired, and the loop
    // goes on from the iterator erase returned.
    if (a->frame_advance(dt))
    {
      it = actions.erase(it);
      retire(a);
    }
    else
      ++it;
  }
  return priority;
}

void ai_goal::dump_actions()
{
  // Takes from the front until the list is empty instead of iterating, so an action that changes
  // the list while retiring cannot invalidate the loop.
  while (!actions.empty())
  {
    ai_action* a = actions.front();
    actions.pop_front();
    retire(a);
  }
}

void ai_goal::dump_action(ai_action* a)
{
  // The pointer is only compared until it is found, so a null or an action already removed is
  // ignored without being read.
  auto it = std::find(actions.begin(), actions.end(), a);
  if (!a || it == actions.end())
    return;
  actions.erase(it);
  retire(a);
}

ai_action* ai_goal::find_action(uint32_t id) const
{
  // Returns the first match in the order of adding, so dumping by id retires one action even when
  // several share that id.
  auto it = std::find_if(actions.begin(), actions.end(), [id](const ai_action* a) { return a->get_id() == id; });
  return it != actions.end() ? *it : nullptr;
}

void ai_goal::dump_action(uint32_t id)
{
  if (ai_action* a = find_action(id))
    dump_action(a);
}

bool ai_goal::running_action(uint32_t id) const { return find_action(id) != nullptr; }

bool ai_goal::running_action(const ai_action* a) const
{
  return std::find(actions.begin(), actions.end(), a) != actions.end();
}

void ai_goal::going_out_of_service()
{
  // Cleared before the actions go, so one that asks while stopping sees the goal as out of
  // service. Derived goals do their own cleanup first and call this last.
  in_service = false;
  dump_actions();
}

uint32_t ai_goal::add_action(ai_action* a)
{
  if (!a)
    return 0;
  // The action starts before it joins the list, so running_action does not report it during its
  // own start. From here on the goal must release it, which retire does. A null action yields the
  // id 0.
  a->going_into_service();
  service_line(*a, "into service");
  actions.push_back(a);
  return a->get_id();
}

void ai_goal::read_data(chunk_file& f)
{
  // A block cut short by the end of its file ends there, not in an endless read.
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    // Lowercasing here is why each handle_chunk compares with lower-case words only.
    lower_word(word);
    handle_chunk(f, word);
  }
}

void ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "priority_mod")
    serial_in(f, &priority_mod);
  else
  {
    const entity* e = get_my_entity();
    f.report_fault(stringx("Unknown chunk '") + keyword + "' in goal '" + type_name.unpack_string() + "' for entity " +
                   (e ? e->get_name() : stringx()));
  }
}

// A false result tells the caller that no goal in the chain knows the name.
bool ai_goal::set_num(const pstring& name, float value)
{
  static const pstring key("PRIORITY_MOD");
  if (!(name == key))
    return false;
  priority_mod = value;
  return true;
}

bool ai_goal::get_num(const pstring& name, float& value) const
{
  static const pstring key("PRIORITY_MOD");
  if (!(name == key))
    return false;
  value = priority_mod;
  return true;
}

idle_ai_goal::idle_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("idle");
  reset_fidget();
}

void idle_ai_goal::reset_fidget()
{
  // With a time of 10, a variation of 2 and a random value of 0.75, the countdown is 10 + 2 * 0.5
  // = 11. A time of zero or less turns fidgeting off and leaves the countdown as it was.
  if (fidget_time > 0.0f)
    fidget_countdown = fidget_time + fidget_time_var * (2.0f * tarnok::random() - 1.0f);
}

namespace
{
constexpr unsigned int idle_anim_flags = 0x10805;
constexpr unsigned int fidget_anim_flags = 0x8009;
constexpr unsigned int fidget_variant_no_tween = 0x10000000;
constexpr unsigned int fidget_tween_flag = 0x800;

// Hanging on a wall or upside down: the up axis leans 0.8 or more from the vertical.
bool hangs_on_wall(const entity& e) { return e.get_abs_po().get_y_facing().y <= 0.8f; }
} // namespace

// Plays the best idle the character has, falling back step by step. On a wall it tries IDLE_WALL
// first. A crouched character with a threat then goes through CROUCH_IDLE, COMBAT_IDLE and IDLE;
// without a threat, COMBAT_IDLE is left out.
void idle_ai_goal::reset_idle()
{
  const entity* e = get_my_entity();
  const bool crouched = owner->get_flag(ai_interface::flag_crouched);
  const bool threat = owner->get_current_threat().get_entity() != nullptr;
  const bool wall = e && hangs_on_wall(*e);
  auto attempt = [this](const char* name) { return owner->play_animation(name, 0, idle_anim_flags, nullptr, true); };
  const char* general = threat ? "COMBAT_IDLE" : "IDLE";
  const bool played = (wall && attempt("IDLE_WALL")) || attempt(crouched ? "CROUCH_IDLE" : general);
  if (!played && (crouched || threat) && !attempt(general) && threat)
    attempt("IDLE");
  // These three record the situation the idle was chosen for. frame_advance compares them with the
  // present one and picks again on any difference.
  idle_crouched = crouched;
  idle_on_wall = e && hangs_on_wall(*e);
  idle_had_threat = owner->get_current_threat().get_entity() != nullptr;
  fidgeting = false;
  reset_fidget();
}

void idle_ai_goal::fidget()
{
  // Restarted before the checks, so a fidget that cannot play waits a full interval instead of
  // being retried every frame.
  reset_fidget();
  entity* e = get_my_entity();
  if (owner->get_grapple_slave() || owner->get_grapple_owner() || !e || !e->animation_ifc())
    return;
  const char* name = owner->get_flag(ai_interface::flag_crouched) ? "CROUCH_FIDGET" : "FIDGET";
  int variant = 0;
  const stringx file =
      e->animation_ifc()->extract_random_anim_info_id_map_anim(pstring(name), nullptr, nullptr, nullptr, &variant);
  if (!file.length())
    return;
  // A variant with the no-tween bit plays with 0x8009, any other with 0x8809.
  const unsigned int flags = fidget_anim_flags | ((variant & fidget_variant_no_tween) ? 0u : fidget_tween_flag);
  e->play_anim(0, file, 0.0f, flags, -1);
  fidgeting = true;
}

void idle_ai_goal::kill_fidget()
{
  if (fidgeting)
    reset_idle();
}

void idle_ai_goal::going_into_service()
{
  in_service = true;
  owner->set_flag(ai_interface::flag_prone_front | ai_interface::flag_prone_back | ai_interface::flag_knocked_down,
                  false);
  owner->flags2 &= ~ai_interface::flags2_item_explosion;
  entity* e = get_my_entity();
  // Set on entry and cleared in going_out_of_service, so the entity is held in place only while it
  // idles.
  if (e && e->physical_ifc() && immobile_idle)
    e->physical_ifc()->set_flag(physical_interface::IMMOVABLE, true);
  reset_idle();
}

void idle_ai_goal::going_out_of_service()
{
  if (entity* e = get_my_entity())
  {
    if (e->physical_ifc() && immobile_idle)
      e->physical_ifc()->set_flag(physical_interface::IMMOVABLE, false);
    if (!e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN))
      e->kill_anim(0);
  }
  ai_goal::going_out_of_service();
}

float idle_ai_goal::frame_advance(float dt)
{
  const entity* e = get_my_entity();
  entity* threat = owner->get_current_threat().get_entity();
  if (owner->get_flag(ai_interface::flag_crouched) != idle_crouched || (e && hangs_on_wall(*e)) != idle_on_wall ||
      (threat != nullptr) != idle_had_threat)
    reset_idle();
  if (fidgeting && e && e->anim_finished(0))
    kill_fidget();
  // The countdown stands still during a fidget, so the pause is measured from its end.
  if (!fidgeting)
    fidget_countdown = std::max(fidget_countdown - dt, 0.0f);
  // The exact comparison works because max clamps the countdown to 0. Without the test on
  // fidget_time, a goal with fidgeting turned off would sit at 0 and fidget constantly.
  if (fidget_countdown == 0.0f && fidget_time > 0.0f && !fidgeting)
    fidget();
  // A threat keeps refilling this countdown, so the idle line comes only after a full quiet period
  // without one.
  if (threat)
    vo_countdown = fidget_vo_time;
  vo_countdown = std::max(vo_countdown - dt, 0.0f);
  ai_voice_box& voice = owner->get_voice_box();
  // While the character is still speaking the countdown waits at 0, and the line follows once the
  // voice is free.
  if (!voice.is_speaking() && vo_countdown == 0.0f && fidget_vo_time > 0.0f)
  {
    vo_countdown = fidget_vo_time;
    voice.say(VOICE_IDLE, 0.01f, 1.0f, -1.0f);
  }
  if (face_enemy && threat)
    owner->face_point(threat->get_abs_position(), 1.0f);
  return ai_goal::frame_advance(dt);
}

ai_goal* idle_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new idle_ai_goal(to);
  // Only settings are carried over. The new goal's countdowns and fidget state are its own, and
  // reset_idle draws a fresh countdown from the copied times when it enters service.
  g->copy_data(*this);
  return g;
}

void idle_ai_goal::copy_data(const idle_ai_goal& from)
{
  fidget_time = from.fidget_time;
  fidget_time_var = from.fidget_time_var;
  immobile_idle = from.immobile_idle;
  fidget_vo_time = from.fidget_vo_time;
  face_enemy = from.face_enemy;
}

float idle_ai_goal::calculate_priority(float)
{
  // Constant, so idling makes the same small claim whatever the situation.
  priority = 0.01f;
  return priority;
}

// The paired keywords carry no value: the word itself switches the setting on, and its non_ form
// switches it off.
void idle_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "fidget_time")
    serial_in(f, &fidget_time);
  else if (keyword == "fidget_time_var")
    serial_in(f, &fidget_time_var);
  else if (keyword == "fidget_vo_time")
    serial_in(f, &fidget_vo_time);
  else if (keyword == "immobile_idle" || keyword == "non_immobile_idle")
    immobile_idle = keyword == "immobile_idle";
  else if (keyword == "face_enemy" || keyword == "non_face_enemy")
    face_enemy = keyword == "face_enemy";
  else
    ai_goal::handle_chunk(f, keyword);
}

namespace
{
struct idle_names
{
  pstring fidget_time{"FIDGET_TIME"};
  pstring fidget_time_var{"FIDGET_TIME_VAR"};
  pstring fidget_vo_time{"FIDGET_VO_TIME"};
  pstring immobile_idle{"IMMOBILE_IDLE"};
  pstring face_enemy{"FACE_ENEMY"};
};
const idle_names& idle_keys()
{
  // Built once on first use, so the names are not hashed or constructed again on every lookup.
  static const idle_names names;
  return names;
}
} // namespace

// Switches are cut to an integer first, so 0.5 turns one off while 1 or -1 turns it on.
bool idle_ai_goal::set_num(const pstring& name, float value)
{
  const idle_names& k = idle_keys();
  if (name == k.fidget_time)
    fidget_time = value;
  else if (name == k.fidget_time_var)
    fidget_time_var = value;
  else if (name == k.fidget_vo_time)
    fidget_vo_time = value;
  else if (name == k.immobile_idle)
    immobile_idle = static_cast<int>(value) != 0;
  else if (name == k.face_enemy)
    face_enemy = static_cast<int>(value) != 0;
  else
    return ai_goal::set_num(name, value);
  return true;
}

// An unknown name returns false and leaves value untouched.
bool idle_ai_goal::get_num(const pstring& name, float& value) const
{
  const idle_names& k = idle_keys();
  if (name == k.fidget_time)
    value = fidget_time;
  else if (name == k.fidget_time_var)
    value = fidget_time_var;
  else if (name == k.fidget_vo_time)
    value = fidget_vo_time;
  else if (name == k.immobile_idle)
    value = immobile_idle ? 1.0f : 0.0f;
  else if (name == k.face_enemy)
    value = face_enemy ? 1.0f : 0.0f;
  else
    return ai_goal::get_num(name, value);
  return true;
}

disable_ai_goal::disable_ai_goal(ai_interface* owner_in) : idle_ai_goal(owner_in) { type_name = pstring("disable"); }

// Needs its own version, because the inherited one would create a plain idle goal.
ai_goal* disable_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new disable_ai_goal(to);
  g->copy_data(*this);
  return g;
}

float disable_ai_goal::calculate_priority(float)
{
  // For floats, min is the smallest positive normal value and not a negative one, so an enabled
  // brain still gives this goal a priority just above 0 and below idle's 0.01.
  priority = owner->get_disable_count() > 0 ? 999.0f : std::numeric_limits<float>::min();
  // Reset on every vote, so a modifier loaded or set by name cannot weaken the disable goal.
  priority_mod = 1.0f;
  return priority;
}

// Does not go through idle's version, so the prone and knocked-down flags and the IMMOVABLE state
// stay as they were.
void disable_ai_goal::going_into_service()
{
  in_service = true;
  owner->stop_movement(true);
  constexpr unsigned int idle_flags = 0x805;
  const bool crouched = owner->get_flag(ai_interface::flag_crouched);
  // The crouched idle is tried only when crouched; if it will not play, the standing one does.
  if (!crouched || !owner->play_animation(pstring("CROUCH_IDLE"), 0, idle_flags, nullptr, true))
    owner->play_animation(pstring("IDLE"), 0, idle_flags, nullptr, true);
}

void disable_ai_goal::going_out_of_service()
{
  if (entity* e = get_my_entity())
    e->kill_anim(0);
  // Goes straight to the base, because idle's version would clear an IMMOVABLE flag this goal
  // never set.
  ai_goal::going_out_of_service();
}
