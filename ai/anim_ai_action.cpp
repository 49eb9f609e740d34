/*
 * Runs a character's timed work as actions: each starts its work or counts down its time, and its
 * frame_advance returns true when it is done. The plain animation action picks a variant and lasts
 * as long as the animation in its slot; the attack action builds on it, taking its damage from the
 * variant and its victim from the brain's attack target. The script action waits for a thread it
 * started, and the search action sends the character from point to point. Animation and script
 * settings must be in place before service begins, because they are read there.
 */
#include "ai/anim_ai_action.h"

#include "ai/ai_goal.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/animation_interface.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/generic_interface.h"
#include "entity/sound_interface.h"
#include "world/intersection_queries.h"

#include <cmath>

namespace
{
// Entity signals the attack raises and reads.
constexpr unsigned attack_begin_signal = 6;
constexpr unsigned attack_end_signal = 7;
constexpr unsigned attack_signal = 8;
constexpr float attack_message_priority = 256.0f;
constexpr float in_world_radius = 0.25f;
// Beyond a right angle from the attacker's facing a target is behind it.
constexpr float behind_angle = 1.570795f;

// An entity without a primary region counts as outside.
bool inside_world(entity& e)
{
  region_node* r = e.get_primary_region();
  vector3d contact;
  return r && in_world(e.get_abs_position(), in_world_radius, vector3d{0.0f, 0.0f, 0.0f}, r, contact, false);
}

void play_sound_group(entity* e, const char* group)
{
  if (e && e->sound_ifc())
    e->sound_ifc()->play_3d_sound_grp(pstring(group), 1.0f, 1.0f);
}

// The angle between two directions; 0 when either has no length.
float angle_between(const vector3d& a, const vector3d& b)
{
  const float la = a.length();
  const float lb = b.length();
  // A zero length would divide by zero below; the 0 returned makes strike treat the target as
  // straight ahead.
  if (la == 0.0f || lb == 0.0f)
    return 0.0f;
  // Rounding can push the cosine just past 1 or -1, where acos gives NaN, so it is clamped first.
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot(a, b) / (la * lb))));
}

// Tells the target's brain, if it has one, that an attack on it begins or is over.
void tell_target(ai_interface& ai, eRadioMessage kind)
{
  entity* target = ai.get_attack_target();
  ai_interface* victim = target ? target->ai_ifc() : nullptr;
  if (!victim)
    return;
  ai_radio_message m(&ai, kind, attack_message_priority);
  m.param = 1;
  ai.send_message(victim, m);
}
} // namespace

// The order of the tests matters: with both tween bits set, 0x800 is added and then removed, so
// 0x4009 comes back as 0x4009.
unsigned int variant_play_flags(unsigned int f, uint32_t bits)
{
  if (bits & 0x04000000u)
    f |= 0x2u;
  if (bits & 0x08000000u)
    f |= 0x800u;
  if (bits & 0x10000000u)
    f &= ~0x800u;
  return f;
}

void anim_ai_action::setup(const stringx& name, int slot, const stringx& sound, bool loop, bool reverse,
                           bool option3_in, bool option4_in, bool option5_in, float scale)
{
  anim_name = name;
  anim_slot = slot;
  sound_name = sound;
  option1 = loop;
  option2 = reverse;
  option3 = option3_in;
  option4 = option4_in;
  option5 = option5_in;
  time_scale = scale;
  // These are reset here, so a caller that wants direct play or the stay-in-world step must set
  // them after setup, not before.
  play_direct = false;
  stay_in_world = false;
  variant_value = 0;
  variant_a = 0.0f;
  variant_b = 0.0f;
  variant_bits = 0;
}

unsigned int anim_ai_action::play_flags() const
{
  // Looping picks 0x4 and a single play 0x8, so exactly one of the two is set here. With option3
  // alone the result is 0x4001 + 0x8 + 0x200 = 0x4209.
  unsigned int f = 0x4001u | (option1 ? 0x4u : 0x8u);
  if (option2)
    f |= 0x2u;
  if (option3)
    f |= 0x200u;
  if (option4)
    f |= 0x800u;
  if (option5)
    f |= 0x20u;
  return f;
}

void anim_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* e = get_my_entity();
  if (!e)
    return;
  unsigned int f = play_flags();
  if (play_direct)
    e->play_anim(anim_slot, anim_name, 0.0f, f, -1);
  else if (animation_interface* table = e->animation_ifc())
  {
    int bits = 0;
    // The variant's values are kept in the action because an attack's strike reads its damage and
    // flag word later in the run.
    const stringx file =
        table->extract_random_anim_info_id_map_anim(pstring(anim_name), &variant_value, &variant_a, &variant_b, &bits);
    variant_bits = static_cast<uint32_t>(bits);
    // A name the table has no file for clears the slot, so an earlier animation there does not
    // keep the action running.
    if (!file.length())
      e->kill_anim(anim_slot);
    else
      e->play_anim(anim_slot, file, 0.0f, variant_play_flags(f, variant_bits), -1);
  }
  // The tree is touched only while the slot is playing, since it is dereferenced without a null
  // check.
  if (!e->anim_finished(anim_slot))
    e->get_anim_tree(anim_slot)->set_timescale_factor(time_scale);
  if (sound_name.length())
    play_sound_group(e, sound_name.c_str());
  // A run that starts outside the world has no good position to return to, so the option is
  // dropped for the whole run.
  if (stay_in_world && inside_world(*e))
    last_in_world_position = e->get_abs_position();
  else
    stay_in_world = false;
}

void anim_ai_action::keep_in_world(entity& e)
{
  if (!stay_in_world)
    return;
  // The check comes after the movement, so the character is put back at the last position that
  // passed, not at the nearest one inside.
  if (inside_world(e))
    last_in_world_position = e.get_abs_position();
  else
    entity_set_abs_position(&e, last_in_world_position);
}

bool anim_ai_action::anim_done() const
{
  const entity* e = get_my_entity();
  // Without an entity the action counts as done, so it cannot hold up its goal.
  return !e || e->anim_finished(anim_slot);
}

bool anim_ai_action::frame_advance(float)
{
  if (entity* e = get_my_entity())
    keep_in_world(*e);
  return anim_done();
}

void anim_ai_action::going_out_of_service()
{
  if (entity* e = get_my_entity())
    e->kill_anim(anim_slot);
  time_scale = 1.0f;
  ai_action::going_out_of_service();
}

void attack_ai_action::going_into_service()
{
  // The base goes first because it picks the variant whose damage the blows use.
  anim_ai_action::going_into_service();
  entity* e = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (!e || !ai)
    return;
  e->raise_signal(attack_begin_signal);
  // A raise left over from before this attack would otherwise land a blow on the first frame.
  e->clear_signal_raised(attack_signal);
  ai->set_flag(ai_interface::flag_attacking, true);
  tell_target(*ai, RADIO_ATTACK_BEGIN);
}

bool attack_ai_action::frame_advance(float)
{
  entity* e = get_my_entity();
  if (!e)
    return true;
  if (e->signal_raised(attack_signal))
  {
    // Cleared before striking, so one raise gives one blow; it is used up even when there is no
    // target.
    e->clear_signal_raised(attack_signal);
    const ai_interface* ai = get_ai_interface();
    if (entity* target = ai ? ai->get_attack_target() : nullptr)
      strike(*e, *target);
  }
  keep_in_world(*e);
  return anim_done();
}

void attack_ai_action::strike(entity& me, entity& target)
{
  const vector3d d = target.get_abs_position() - me.get_abs_position();
  const float dist = d.length();
  const vector3d forward = me.get_abs_po().get_facing();
  // When the two positions coincide the direction has no length, so the blow goes along the
  // attacker's facing.
  const vector3d dir = dist < 0.000001f ? forward : d / dist;
  // The two radii are added to the reach: with reach 1 and radii of 0.5 each, a target at 1.9 can
  // be hit and one at exactly 2 is missed.
  if (!(dist < reach + me.get_radius() + target.get_radius()))
  {
    play_sound_group(&target, "MELEE_MISS");
    return;
  }
  // A target behind ends the blow without damage or a miss sound.
  if (angle_between(dir, forward) > behind_angle)
    return;
  damage_interface* d_ifc = target.damage_ifc();
  // A fixed damage, 0 included, is dealt as it is, without the modifier. Otherwise the half rounds
  // to nearest: 10 with a modifier of 1.25 gives 12.5 + 0.5 = 13.
  const int amount =
      fixed_damage >= 0 ? fixed_damage : num_to_int(static_cast<float>(variant_value) * damage_mod + 0.5f);
  const bool applied =
      d_ifc && d_ifc->apply_damage(&me, amount, static_cast<eDamageType>(damage_type), me.get_abs_position(), dir, 0,
                                   pstring(""), vector3d{0.0f, 0.0f, 0.0f});
  if (!applied)
  {
    play_sound_group(&target, "MELEE_MISS");
    return;
  }
  play_sound_group(&target, "IMPACT");
  if (ai_goal* g = get_owner(); g && g->need_hit_info())
    g->set_hit_info(&target, amount, damage_type, variant_bits);
}

void attack_ai_action::going_out_of_service()
{
  entity* e = get_my_entity();
  // Raised before the base class stops the animation.
  if (e)
    e->raise_signal(attack_end_signal);
  anim_ai_action::going_out_of_service();
  // The modifiers last for one run, so the goal must set them again before the next attack.
  damage_mod = 1.0f;
  fixed_damage = -1;
  ai_interface* ai = get_ai_interface();
  if (!ai)
    return;
  ai->set_flag(ai_interface::flag_attacking, false);
  // Sent before the target is cleared, because tell_target looks the target up in the brain.
  tell_target(*ai, RADIO_ATTACK_OVER);
  ai->set_attack_target(nullptr);
}

void script_ai_action::set_entity_arg(int index, entity* e)
{
  // An index outside 0 to 2 is ignored.
  if (index >= 0 && index < 3)
    entity_args[index] = script_handles::of(e);
}

entity* script_ai_action::get_entity_arg(int index) const
{
  return index >= 0 && index < 3 ? script_handles::find_as<entity>(entity_args[index]) : nullptr;
}

namespace
{
// The pushes of each argument kind: e entity (by number), f the float, v vector (by number).
constexpr const char* script_arg_kinds[12] = {"",    "e0",   "f",        "v0",         "e0e1",  "e0e1e2",
                                              "e0f", "e0e1f", "e0v0", "e0v0v1", "e0e1v0v1", "e0v0f"};
} // namespace

void script_ai_action::going_into_service()
{
  std::vector<script_call_arg> args;
  // The pattern is read left to right and gives the argument order. Kind 8, "e0v0", pushes
  // entity_args[0] and then vector_args[0]; an unknown kind gives an empty list.
  const char* pushes = arg_kind >= 0 && arg_kind < 12 ? script_arg_kinds[arg_kind] : "";
  for (const char* p = pushes; *p; ++p)
  {
    script_call_arg a;
    if (*p == 'f')
    {
      a.kind = script_call_arg::NUM;
      a.num = float_arg;
    }
    else if (*p == 'e')
    {
      a.kind = script_call_arg::ENTITY;
      // The increment steps onto the digit after the letter, and the loop's own increment then
      // moves past it.
      a.entity = entity_args[*++p - '0'];
    }
    else
    {
      a.kind = script_call_arg::VECTOR;
      a.vec = vector_args[*++p - '0'];
    }
    args.push_back(a);
  }
  thread_id = g_ai_service_hooks.start_script_function ? g_ai_service_hooks.start_script_function(function_name, args)
                                                       : 0;
  ai_action::going_into_service();
}

bool script_ai_action::frame_advance(float) { return !entity::script_thread_running(thread_id); }

namespace
{
constexpr float search_cast_length = 7.0f;
constexpr float search_too_near = 2.0f;
constexpr float search_wall_margin = 1.5f;
constexpr float search_open_distance = 4.0f;
constexpr float search_turn = 0.2617994f;
constexpr float search_hover_range = 5.0f;
constexpr float search_hover_clearance = 2.5f;
constexpr float search_arrival = 1.5f;
constexpr unsigned search_cast_flags = 3;

// A draw of 0 gives -1 and a draw of 0.5 gives 0.
float signed_draw() { return tarnok::random() * 2.0f - 1.0f; }

// Keeps the height and the length; a positive angle turns +z towards +x.
vector3d turned_about_vertical(const vector3d& d, float angle)
{
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  return vector3d{d.x * c + d.z * s, d.y, d.z * c - d.x * s};
}

// The segment cast with the entity's own collisions off, so that it does not block itself.
bool cast_from(entity& e, const vector3d& to, vector3d& hit, vector3d& normal)
{
  // The earlier state is saved and put back, so an entity whose collisions were already off stays
  // that way.
  const bool collisions = e.are_collisions_active();
  e.set_collisions_active(false, false);
  const bool blocked =
      find_intersection(e.get_abs_position(), to, e.get_primary_region(), search_cast_flags, &hit, &normal, nullptr,
                        nullptr);
  e.set_collisions_active(collisions, false);
  return blocked;
}
} // namespace

void search_ai_action::go_to_next_point(ai_interface& ai, entity& e) const
{
  const po& abs = e.get_abs_po();
  // The four directions are tried in random order, each at most once, until one has room. If none
  // has, the offset stays zero and the goal point is the character's own position.
  const vector3d axes[4] = {abs.get_facing(), -abs.get_facing(), abs.get_x_facing(), -abs.get_x_facing()};
  const vector3d from = e.get_abs_position();
  bool tried[4] = {false, false, false, false};
  vector3d offset{0.0f, 0.0f, 0.0f};
  for (int attempt = 0; attempt < 4; ++attempt)
  {
    int which = tarnok::rand() % 4;
    // This ends because fewer than four directions are marked when an attempt begins.
    while (tried[which])
      which = tarnok::rand() % 4;
    tried[which] = true;
    const vector3d dir = turned_about_vertical(axes[which], search_turn * signed_draw());
    vector3d hit;
    vector3d normal;
    float distance = 0.0f;
    if (cast_from(e, from + dir * search_cast_length, hit, normal))
    {
      const float to_hit = (hit - from).length();
      // A wall at 2 or nearer rules the direction out. One at 5 gives a walk of 5 - 1.5 = 3.5.
      if (to_hit <= search_too_near)
        continue;
      distance = to_hit - search_wall_margin;
    }
    else
      distance = search_open_distance + signed_draw();
    offset = dir * distance;
    break;
  }
  vector3d point = from + offset;
  const ai_locomotion* loco = ai.get_locomotion();
  if (loco && loco->get_type() == ai_locomotion::HELICOPTER)
  {
    point.y += search_hover_range * signed_draw();
    vector3d hit;
    vector3d normal;
    // The height change leaves the line checked above, so the path is cast again and a blocked
    // point is moved 2.5 out from the surface.
    if (cast_from(e, point, hit, normal))
      point = hit + normal * search_hover_clearance;
  }
  ai.goto_position(point, search_arrival, true, true, false);
}

bool search_ai_action::frame_advance(float dt)
{
  // Time runs down whether or not a point has been reached, so the search can end in the middle of
  // a walk.
  search_time -= dt;
  ai_interface* ai = get_ai_interface();
  entity* e = get_my_entity();
  if (ai && e && ai->reached_dest())
    go_to_next_point(*ai, *e);
  return search_time <= 0.0f;
}
