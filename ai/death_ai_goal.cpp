/*
 * Takes over a character that is no longer alive and carries it from its last hit to a faded or
 * lasting corpse, and back if it lives again. Entering service lets go of whatever the character
 * holds or rides, saves its colour and collision state, and starts either the death script or a
 * death animation. frame_advance then waits for the script, or for the landing and the animation,
 * before it raises FADED_OUT. Leaving service puts back the saved state, so it relies on
 * going_into_service having run first.
 */
#include "ai/death_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/anim_ai_action.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/anim/entity_anim.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"

#include <cmath>

namespace
{
constexpr int death_slot = 10;
constexpr unsigned int death_flags = 0x801;

struct death_names
{
  pstring fade{"FADE"};
  pstring non_collision{"NON_COLLISION"};
  pstring death_script{"DEATH_SCRIPT"};
  pstring resurrect_script{"RESURRECT_SCRIPT"};
};
const death_names& death_keys()
{
  static const death_names names;
  return names;
}

// Every slot but 13 that holds a tree, from 7 on only a tree that its own flag keeps.
void kill_death_pose_slots(entity& e, bool all_upper)
{
  for (int slot = 0; slot < entity::num_anim_slots; ++slot)
  {
    const entity_anim_tree* t = e.get_anim_tree(slot);
    // With all_upper false, a tree in slot 3 is killed whatever its flags, one in slot 8 only if
    // it has 0x4, and one in slot 13 stays.
    if (slot != 13 && t && (slot < 7 || all_upper || t->has(0x4)))
      e.kill_anim(slot);
  }
}
} // namespace

// Turns the body upright where it stands, keeping its heading. A facing within about 8 degrees of
// vertical (dot above 0.99) gives no usable heading beside the up vector, so the body's y facing
// is used instead, which is near horizontal for a body lying on its back or front.
void stand_body_upright(entity& e)
{
  const vector3d up{0.0f, 1.0f, 0.0f};
  vector3d axis = normalized(e.get_abs_po().get_facing());
  if (std::fabs(dot(axis, up)) > 0.99f)
    axis = e.get_abs_po().get_y_facing();
  entity_set_abs_po(&e, po(axis, up, e.get_abs_position()));
}

death_ai_goal::death_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("DEATH"); }

ai_goal* death_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new death_ai_goal(to);
  g->copy_data(*this);
  return g;
}

// Copies the settings only; the saved colour, collision state and fade timer belong to one run and
// are set on entering service.
void death_ai_goal::copy_data(const death_ai_goal& from)
{
  fade = from.fade;
  death_script = from.death_script;
  resurrect_script = from.resurrect_script;
  non_collision = from.non_collision;
}

// Drops back to 0 as soon as the entity is alive again, which ends this goal's claim on the
// character. A brain without an entity also gets 0.
float death_ai_goal::calculate_priority(float)
{
  const entity* e = get_my_entity();
  priority = e && !e->is_alive() ? 1000.0f : 0.0f;
  return priority;
}

void death_ai_goal::going_into_service()
{
  in_service = true;
  entity& e = *get_my_entity();
  ai_voice_box& voice = owner->get_voice_box();
  voice.say(VOICE_SILENCE, 1000.0f, 1.0f, -1.0f);
  voice.say(pstring("DEATH"), 1001.0f, 1.0f);
  if (ai_interface* slave = owner->get_grapple_slave())
  {
    // Signalled while the grapple link still stands; the release follows.
    if (entity* carried = slave->get_my_entity())
      carried->raise_signal(entity::PUT_DOWN);
    owner->release_grapple_slave(true, false);
  }
  if (owner->get_vehicle_slave())
    owner->dismount_vehicle();
  owner->stop_movement(true);
  // A copy, so the direction broadcast below is that of the hit held now, whatever the calls in
  // between do to the brain's hit info.
  const damage_info hit = owner->get_hit_info();
  ai_locomotion* loco = owner->get_locomotion();
  if (loco && loco->get_type() == ai_locomotion::CRAWL)
    static_cast<ai_locomotion_crawl*>(loco)->detach();
  physical_interface* phys = e.physical_ifc();
  if (phys)
  {
    // Nothing may hold the body up any longer, so that it can fall. going_out_of_service turns
    // gravity off again for a helicopter.
    phys->set_control_parent(nullptr);
    phys->set_gravity(true);
  }
  faded_out_raised = false;
  // A script name such as "on_die" is run as "on_die(entity)" with the dead entity as argument 0.
  // frame_advance takes the same branch and waits for this action to finish.
  if (death_script.length())
  {
    owner->play_animation(pstring("DEATH"), death_slot, death_flags, nullptr, true);
    script_ai_action* a = script_ai_action::acquire(this);
    a->function_name = death_script + "(entity)";
    a->arg_kind = 1;
    a->set_entity_arg(0, &e);
    add_action(a);
  }
  else
    play_chosen_death(e);
  // Cleared only now, because play_chosen_death asks is_prone() to choose the pose.
  owner->set_flag(ai_interface::flag_knocked_down | ai_interface::flag_prone_back | ai_interface::flag_prone_front |
                      ai_interface::flag_laid_while_prone,
                  false);
  owner->flags2 &= ~ai_interface::flags2_item_explosion;
  ai_radio_message m(owner, RADIO_DEATH, 1.0f);
  m.set_subject(&e);
  m.pos1 = e.get_abs_position();
  m.pos2 = hit.direction;
  owner->broadcast_message(AUDIENCE_ALLIES, m);
  owner->set_flag(ai_interface::flag_head_forced_off, true);
  const entity::render_settings* r = e.get_render_settings();
  saved_color = r ? r->color : color32{255, 255, 255, 255};
  // Both states must be read before the non_collision step switches them off, or leaving service
  // would restore the wrong values.
  saved_character_collisions = e.are_character_collisions_active();
  saved_terrain_collisions = e.are_terrain_collisions_active();
  if (non_collision)
  {
    e.set_character_collisions_active(false);
    e.set_terrain_collisions_active(false);
  }
  fade_timer = fade_time;
}

// Picks one of three deaths: a prone body keeps its pose, a body in the air falls first and leaves
// the landing to choose_landing, and the rest play an animation on the spot.
void death_ai_goal::play_chosen_death(entity& e)
{
  physical_interface* phys = e.physical_ifc();
  if (phys)
  {
    phys->set_adv_standing(false);
    stand_body_upright(e);
    phys->manage_standing(false);
  }
  if (owner->is_prone())
  {
    kill_death_pose_slots(e, false);
    return;
  }
  const ai_locomotion* loco = owner->get_locomotion();
  // Winged and helicopter movers are off the ground by nature, so for them not standing does not
  // mean falling.
  const bool flies = loco && (loco->get_type() == ai_locomotion::WINGED || loco->get_type() == ai_locomotion::HELICOPTER);
  if (phys && !phys->is_effectively_standing() && !flies)
  {
    if (!owner->play_animation(pstring("FALL_TO_DEATH"), death_slot, death_flags, nullptr, true))
      owner->play_animation(pstring("FALLING"), death_slot, death_flags, nullptr, true);
    landing_pending = true;
    // An immovable body could not fall; choose_landing pins it again once it is down.
    phys->set_flag(physical_interface::IMMOVABLE, false);
    return;
  }
  landing_pending = false;
  const damage_info& hit = owner->get_hit_info();
  stringx file;
  int bits = 0;
  if (owner->was_hit_received() && !(hit.name == pstring()) && e.animation_ifc())
    file = e.animation_ifc()->extract_random_anim_info_id_map_anim(hit.name, nullptr, nullptr, nullptr, &bits);
  const auto variant = static_cast<uint32_t>(bits);
  // The animation mapped to the hit is used only if it is marked as a death animation and names a
  // file; otherwise the general DEATH animation plays.
  if ((variant & animation_interface::DEATH_ANIM) && file.length())
  {
    // Starting from 0x801, REVERSE gives 0x803, and FORCE_NO_TWEEN as well gives 0x003.
    // FORCE_NO_TWEEN is tested last, so it wins over FORCE_TWEEN.
    unsigned int f = death_flags;
    if (variant & animation_interface::REVERSE)
      f |= 0x2u;
    if (variant & animation_interface::FORCE_TWEEN)
      f |= 0x800u;
    if (variant & animation_interface::FORCE_NO_TWEEN)
      f &= ~0x800u;
    e.play_anim(death_slot, file, 0.0f, f, -1);
  }
  else
    owner->play_animation(pstring("DEATH"), death_slot, death_flags, nullptr, true);
  if (phys)
    phys->set_flag(physical_interface::IMMOVABLE, true);
}

// Clears landing_pending first, so one fall lands once and frame_advance can go on to the fade.
// Each animation is tried only if the one before did not play; the last resort is an even draw
// between back and front.
void death_ai_goal::choose_landing()
{
  landing_pending = false;
  const unsigned int f = death_flags;
  if (!owner->play_animation(pstring("LAND_TO_DEATH"), death_slot, f, nullptr, true) &&
      !owner->play_animation(pstring("FALLING_LAND_DEAD"), death_slot, f, nullptr, true))
    owner->play_animation(pstring(tarnok::random() <= 0.5f ? "EXPLODE_LAND_BACK" : "EXPLODE_LAND_FRONT"), death_slot,
                          f, nullptr, true);
  if (physical_interface* phys = get_my_entity()->physical_ifc())
    phys->set_flag(physical_interface::IMMOVABLE, true);
}

float death_ai_goal::frame_advance(float dt)
{
  entity& e = *get_my_entity();
  if (death_script.length())
  {
    // The script is over when no actions are left; faded_out_raised keeps the signal to a single
    // time.
    if (!has_actions() && !faded_out_raised)
    {
      faded_out_raised = true;
      e.raise_signal(entity::FADED_OUT);
    }
    return ai_goal::frame_advance(dt);
  }
  // A body without physics cannot report that it stands, so it counts as landed at once.
  if (landing_pending && (!e.physical_ifc() || e.physical_ifc()->is_effectively_standing()))
    choose_landing();
  if (!landing_pending && e.anim_finished(death_slot) && e.anim_finished(12))
  {
    e.set_character_collisions_active(false);
    // Once the timer reaches 0 this branch is no longer entered, so the signal and the hiding
    // happen once.
    if (fade && fade_timer > 0.0f)
    {
      fade_timer -= dt;
      color32 c = saved_color;
      if (fade_timer <= 0.0f)
      {
        c.a = 0;
        e.set_render_color(c);
        e.raise_signal(entity::FADED_OUT);
        e.set_visible(false);
      }
      else
      {
        // Scales the saved alpha rather than 255, so a body that was already translucent does not
        // jump: alpha 200 with half the time left gives 100.
        c.a = static_cast<uint8_t>(static_cast<int>(fade_timer / fade_time * static_cast<float>(saved_color.a)));
        e.set_render_color(c);
      }
    }
    else if (!fade && !faded_out_raised)
    {
      e.raise_signal(entity::FADED_OUT);
      faded_out_raised = true;
    }
  }
  return ai_goal::frame_advance(dt);
}

void death_ai_goal::going_out_of_service()
{
  entity& e = *get_my_entity();
  // Undoes both the non_collision setting and the switching off that frame_advance does after the
  // animation.
  e.set_character_collisions_active(saved_character_collisions);
  e.set_terrain_collisions_active(saved_terrain_collisions);
  e.set_render_color(saved_color);
  e.set_visible(true);
  if (resurrect_script.length())
    e.start_script_thread(resurrect_script + "(entity)", true);
  if (physical_interface* phys = e.physical_ifc())
  {
    const ai_locomotion* loco = owner->get_locomotion();
    if (loco && loco->get_type() == ai_locomotion::HELICOPTER)
      phys->set_gravity(false);
    phys->set_flag(physical_interface::IMMOVABLE, false);
    phys->manage_standing(true);
    // Clears leftover motion, so that a revived character does not carry on with the speed of its
    // fall.
    const vector3d zero{0.0f, 0.0f, 0.0f};
    phys->set_velocity(zero);
    phys->set_acceleration_factor(zero);
    phys->set_acceleration_correction_factor(zero, 0);
    phys->set_last_acceleration_correction_factor(zero);
    phys->set_flag(physical_interface::FROM_ENTITY_FILE, true);
    phys->set_flag(physical_interface::KEEP_HORIZONTAL_VELOCITY, false);
  }
  owner->set_flag(ai_interface::flag_laid_while_prone, false);
  // Here the trees from slot 7 up go too, whatever their flag, so no death pose outlasts the goal.
  kill_death_pose_slots(e, true);
  e.kill_anim(death_slot);
  owner->set_flag(ai_interface::flag_head_forced_off, false);
  owner->stop_movement(true);
  ai_goal::going_out_of_service();
}

void death_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // Each setting has two keywords, and the word itself is the value: "no_fade" matches here and
  // stores false.
  if (keyword == "fade" || keyword == "no_fade")
    fade = keyword == "fade";
  else if (keyword == "non_collision" || keyword == "collision")
    non_collision = keyword == "non_collision";
  else if (keyword == "death_script")
    death_script = next_word(f);
  else if (keyword == "resurrect_script")
    resurrect_script = next_word(f);
  else
    ai_goal::handle_chunk(f, keyword);
}

bool death_ai_goal::set_num(const pstring& name, float value)
{
  // fade is tested as a float, so 0.25 turns it on, while non_collision is first converted by
  // num_to_int.
  const death_names& k = death_keys();
  if (name == k.fade)
    fade = value != 0.0f;
  else if (name == k.non_collision)
    non_collision = num_to_int(value) != 0;
  else
    return ai_goal::set_num(name, value);
  return true;
}

bool death_ai_goal::get_num(const pstring& name, float& value) const
{
  const death_names& k = death_keys();
  if (name == k.fade)
    value = flag_to_num(fade);
  else if (name == k.non_collision)
    value = flag_to_num(non_collision);
  else
    return ai_goal::get_num(name, value);
  return true;
}

// Handles the two script names; any other name returns false and changes nothing. A death_script
// of length zero selects the animated death.
bool death_ai_goal::set_str(const pstring& name, const stringx& value)
{
  const death_names& k = death_keys();
  if (name == k.death_script)
    death_script = value;
  else if (name == k.resurrect_script)
    resurrect_script = value;
  else
    return false;
  return true;
}

bool death_ai_goal::get_str(const pstring& name, stringx& value) const
{
  const death_names& k = death_keys();
  if (name == k.death_script)
    value = death_script;
  else if (name == k.resurrect_script)
    value = resurrect_script;
  else
    return false;
  return true;
}
