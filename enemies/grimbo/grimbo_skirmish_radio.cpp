// The skirmish goal's glider handling: the glider picks grimbo up, grimbo hails it and
// mounts, or gets off on request. The two goals meet over the AI radio.

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "enemies/grimbo/grimbo_melee_ai_actions.h"
#include "enemies/grimbo/grimbo_skirmish_ai_goal.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

namespace
{
// A hail runs as follows: grimbo broadcasts 19, a glider answers 6 with a meeting point, and the
// glider sends 19 back once it is ready to be mounted. Either side may send 7 to break off.
constexpr int32_t acknowledge_kind = 6;
constexpr int32_t refusal_kind = 7;
constexpr int32_t call_kind = 19;
constexpr float radio_priority = 1000.0f;
constexpr int radio_allies = 2;
constexpr float meeting_radius = 2.0f;
// Both limits are squared because they are compared with length2(): 9 means 3 units of distance
// and 0.0625 means a quarter of a unit.
constexpr float glider_reach2 = 9.0f;
constexpr float in_position2 = 0.0625f;
constexpr float passenger_wait = 5.0f;
constexpr float hail_limit = 3.0f;
constexpr int flip_mount_slot = 12;
constexpr unsigned int flip_mount_flags = 9;
const vector3d rendezvous_lift{0.0f, 1.0f, 0.0f};

constexpr float radio_notice_seconds = 4.5f;

// The message board shows nothing, so each notice also goes out as an event line.
void notice(const char* text)
{
  ai_event_line("%s", text);
  ai_post_message(radio_notice_seconds, "%s", text);
}

ai_radio_message radio_message(ai_interface* from, int32_t kind, const vector3d& at)
{
  ai_radio_message m(from, static_cast<eRadioMessage>(kind), radio_priority);
  m.pos1 = at;
  return m;
}

// The rider and the ridden entity both pass through here, and a null entity or one without AI or
// animation is skipped quietly.
void flip_mount(entity* e, const char* name)
{
  ai_interface* ai = e ? e->ai_ifc() : nullptr;
  if (!ai || !e->animation_ifc())
    return;
  if (ai->play_animation(name, flip_mount_slot, flip_mount_flags, nullptr, true))
    if (entity_anim_tree* tree = e->get_anim_tree(flip_mount_slot))
      tree->frame_advance(0.0f, false);
}
} // namespace

entity* grimbo_skirmish_ai_goal::partner() const { return script_handles::find_as<entity>(partner_handle); }

// Clearing valid goes with every change of target, so that data worked out for the former partner
// is not taken for the new one. Null drops the partner.
void grimbo_skirmish_ai_goal::set_partner(entity* e)
{
  partner_handle = script_handles::of(e);
  partner_info.target = e;
  partner_info.valid = 0;
}

void grimbo_skirmish_ai_goal::refuse(entity* to, bool at_self)
{
  ai_interface* their = to ? to->ai_ifc() : nullptr;
  if (!their)
    return;
  // The refusal carries either the sender's position or the origin. The goals here react to its
  // kind and sender and do not read the position.
  const vector3d at = at_self ? get_my_entity()->get_abs_position() : vector3d{0.0f, 0.0f, 0.0f};
  owner->send_message(their, radio_message(owner, refusal_kind, at));
}

void grimbo_skirmish_ai_goal::refuse_partner_out_of_service(const char* text)
{
  entity* p = partner();
  if (!p)
    return;
  notice(text);
  refuse(p, true);
  set_partner(nullptr);
}

// Steps run 0 acknowledge, 1 fly over, 2 jockey, 3 wait for the passenger, and 4 gives up. Mail is
// read before the switch, so a refusal aborts in the same frame.
void grimbo_skirmish_ai_goal::frame_advance_pickup(float dt)
{
  entity* me = get_my_entity();
  if (brain.has(MOD_ENTERED))
  {
    // pickup_message must hold the hailer's call before this state is entered, since the partner
    // is taken from its sender.
    brain.clear_state_modifier(MOD_ENTERED);
    pickup_step = 0;
    set_partner(pickup_message.get_sender_entity());
  }
  partner_info.target = partner();
  const ai_radio_message& mail = owner->get_radio().get_message();
  if (mail.pending)
  {
    notice("Got NAK'ed by grimbo");
    if (mail.kind == refusal_kind)
      pickup_step = 4;
  }
  entity* p = partner();
  switch (pickup_step)
  {
  case 0:
    if (!p)
    {
      pickup_step = 4;
      break;
    }
    // The hailer gets its own position as the meeting point while the glider aims one unit higher:
    // for a grimbo at (4, 0, 2) the glider heads to (4, 1, 2).
    if (ai_interface* their = p->ai_ifc())
      owner->send_message(their, radio_message(owner, acknowledge_kind, p->get_abs_position()));
    notice("Pickup acknowledged, enroute");
    rendezvous = p->get_abs_position() + rendezvous_lift;
    owner->goto_position(rendezvous, meeting_radius, true, true, false);
    pickup_step = 1;
    break;
  case 1:
    // A partner already in reach makes jockeying needless, so step 2 is skipped: at 2.5 units the
    // squared distance is 6.25, below 9.
    if (p && (p->get_abs_position() - me->get_abs_position()).length2() < glider_reach2)
    {
      owner->stop_movement(true);
      pickup_wait = passenger_wait;
      pickup_step = 3;
    }
    else if (owner->reached_dest())
    {
      notice("Jockey into pickup position");
      owner->jockey_to(rendezvous);
      pickup_step = 2;
    }
    break;
  case 2:
    // The end of jockeying counts as arrival too, otherwise a glider that stopped short of the
    // point would stay in this step.
    if ((rendezvous - me->get_abs_position()).length2() < in_position2 || !owner->is_jockeying())
    {
      notice("In position, awaiting passenger");
      owner->stop_movement(true);
      pickup_wait = passenger_wait;
      pickup_step = 3;
    }
    break;
  case 3:
    notice("Glider pickup finish");
    // The ready call goes out on each frame of the wait, so a grimbo that reaches its own waiting
    // step late still receives one.
    if (ai_interface* caller = pickup_message.get_sender())
      owner->send_message(caller, radio_message(owner, call_kind, me->get_abs_position()));
    owner->stop_movement(true);
    count_down(pickup_wait, dt);
    if (pickup_wait <= 0.0f)
      pickup_step = 4;
    break;
  default:
    notice("Pickup aborted");
    owner->stop_movement(true);
    set_partner(nullptr);
    brain.set_state(BRAIN_HOVER, hover_priority);
    break;
  }
}

// A single wave held until the mount, from the blast radius.
void grimbo_skirmish_ai_goal::start_hail_wave()
{
  auto* gz = grimbo_ground_zero_ai_action::acquire(this);
  gz->center = get_my_entity()->get_abs_position();
  gz->radius = 15.0f;
  gz->wave_time_base = 1.0f;
  gz->wave_time_spread = 0.0f;
  gz->wave_time = enemy_random::spread(gz->wave_time_base, gz->wave_time_spread);
  gz->damage = 30.0f;
  gz->blasts_left = 1;
  gz->hold_timer = true;
  gz->end_now = true;
  // Only the id is kept, not the pointer, because the action can end before the hail does. Zero
  // stands for no wave.
  hail_action = add_action(gz);
}

void grimbo_skirmish_ai_goal::stop_hail_wave()
{
  for (ai_action* a : actions)
    if (a->get_id() == hail_action)
      if (auto* gz = dynamic_cast<grimbo_ground_zero_ai_action*>(a))
        gz->end_now = true;
  hail_action = 0;
}

// Runs ahead of the step switch, so setting step 6 here leads to the abort in the same frame.
// Refusals, surplus gliders, cancelling and the timeout are handled here for every step.
void grimbo_skirmish_ai_goal::hail_pre_step(float dt)
{
  const ai_radio_message& mail = owner->get_radio().get_message();
  entity* p = partner();
  if (mail.pending && p)
  {
    entity* from = mail.get_sender_entity();
    // The first glider to answer becomes the partner and later ones are turned away. With no
    // partner yet, the acknowledgement is left for hail_step_rendezvous().
    if (mail.kind == acknowledge_kind && from != p)
    {
      notice("NAK'ing extra glider ack (This shouldn't happen...)");
      refuse(from, false);
    }
    else if (mail.kind == refusal_kind && from == p)
    {
      notice("Got NAK'ed by glider");
      hail_step = 6;
    }
  }
  // Time counts only while calling for a glider. Any other step refills the 3 second limit, so a
  // long walk to the meeting point cannot time out.
  if (hail_step == 1)
    count_down(hail_timer, dt);
  else
    hail_timer = hail_limit;
  // hail_requested must already be set when the state is entered, or the first frame cancels the
  // hail.
  const bool cancelled = !hail_requested;
  const bool timed_out = hail_step == 1 && hail_timer <= 0.0f;
  if (!cancelled && !timed_out)
    return;
  notice(cancelled ? "Cancel hail, due to cancel" : "Cancel hail, due to timeout");
  if (entity* q = partner())
  {
    notice("NAK'ing glider because of cancel / out of time");
    refuse(q, false);
    set_partner(nullptr);
  }
  hail_step = 6;
  hail_requested = false;
}

// Calls again on each frame until an acknowledgement is pending. That message supplies both the
// partner and the meeting point, and moving to step 2 ends the broadcasts.
void grimbo_skirmish_ai_goal::hail_step_rendezvous()
{
  const ai_radio_message& mail = owner->get_radio().get_message();
  if (mail.pending && mail.kind == acknowledge_kind)
  {
    pickup_message = mail;
    set_partner(mail.get_sender_entity());
    rendezvous = mail.pos1;
    notice("Acknowledge recieved, enroute to rendevous");
    owner->goto_position(rendezvous, meeting_radius, true, true, false);
    hail_step = 2;
    return;
  }
  ai_radio_message call = radio_message(owner, call_kind, get_my_entity()->get_abs_position());
  call.set_subject(get_my_entity());
  owner->broadcast_message(radio_allies, call);
  notice("Broadcast pickup request");
}

void grimbo_skirmish_ai_goal::mount_partner()
{
  entity* p = partner();
  ai_interface* glider_brain = p ? p->ai_ifc() : nullptr;
  if (glider_brain)
    owner->mount_vehicle(glider_brain);
  hail_requested = false;
  owner->stop_movement(true);
  // Mounting comes before the animations because ridden_entity() is asked for the glider
  // afterwards. If the partner has gone, nothing is mounted but the state still changes to hover.
  flip_mount(get_my_entity(), "GLIDER_FLIP_MOUNT");
  flip_mount(ridden_entity(), "GRIMBO_FLIP_MOUNT");
  brain.set_state(BRAIN_HOVER, hover_priority);
}

void grimbo_skirmish_ai_goal::frame_advance_hailing(float dt)
{
  entity* me = get_my_entity();
  if (brain.has(MOD_ENTERED))
  {
    brain.clear_state_modifier(MOD_ENTERED);
    hail_step = 0;
    set_partner(nullptr);
    hail_timer = hail_limit;
    start_hail_wave();
    notice("Awaiting stand state");
  }
  partner_info.target = partner();
  hail_pre_step(dt);
  switch (hail_step)
  {
  case 0:
  {
    const physical_interface* body = me->physical_ifc();
    // An entity without a physical interface counts as standing, so it cannot get stuck in step 0.
    if (!body || body->is_effectively_standing())
    {
      notice("Awaiting standing state");
      hail_step = 1;
    }
    break;
  }
  case 1:
    hail_step_rendezvous();
    break;
  case 2:
    if (owner->reached_dest())
    {
      notice("Jockey into pickup position");
      owner->jockey_to(rendezvous);
      hail_step = 3;
    }
    break;
  case 3:
    if ((rendezvous - me->get_abs_position()).length2() < in_position2 || !owner->is_jockeying())
    {
      notice("In position, awaiting glider");
      owner->stop_movement(true);
      hail_step = 4;
    }
    break;
  case 4:
    // Grimbo holds still until the glider's ready call comes. The timeout does not run here, so
    // otherwise a refusal or a cancelled request ends the wait.
    owner->stop_movement(true);
    if (owner->get_radio().get_message().kind == call_kind)
      hail_step = 5;
    break;
  case 5:
    notice("Mounting glider");
    // The mount takes more than one frame: the wave is first told to end, which zeroes
    // hail_action, and later frames wait until no action is left before mounting.
    if (hail_action != 0 && running_action(hail_action))
      stop_hail_wave();
    else if (!has_actions())
      mount_partner();
    break;
  // Reached through step 6. The wave is stopped before its id is dropped, because stop_hail_wave()
  // finds the action by that id.
  default:
    notice("Hail aborted");
    if (hail_action != 0 && running_action(hail_action))
      stop_hail_wave();
    hail_action = 0;
    set_partner(nullptr);
    owner->stop_movement(true);
    brain.set_state(BRAIN_HOVER, hover_priority);
    break;
  }
}

void grimbo_skirmish_ai_goal::frame_advance_dismounting(float)
{
  if (brain.has(MOD_ENTERED))
  {
    brain.clear_state_modifier(MOD_ENTERED);
    dismount_step = 0;
    notice("Dismounting glider");
  }
  // A finished dismount also comes through here: step 1 clears the request, so the next frame
  // selects step 2, which returns the brain to hover. A request withdrawn early takes the same way
  // out.
  if (!dismount_requested)
    dismount_step = 2;
  switch (dismount_step)
  {
  case 0:
    dismount_step = 1;
    break;
  case 1:
    notice("Dismount finished");
    owner->dismount_vehicle();
    dismount_requested = false;
    break;
  default:
    notice("Dismount aborted");
    owner->stop_movement(true);
    brain.set_state(BRAIN_HOVER, hover_priority);
    break;
  }
}
