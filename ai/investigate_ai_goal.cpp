/*
 * Turns a stimulus into a destination and takes the character through the run, the look and the
 * optional search. The vote only asks whether an investigation is unfinished or a stimulus waits;
 * choose_point picks the stimulus on entry, and ground_point then shifts the place for walkers and
 * helicopters. Each frame checks for a fresh stimulus, which restarts the goal by leaving and
 * re-entering it, and then for arrival. The finished flag links these parts: entry clears it, and
 * once it is set the vote can fall to 0.
 */
#include "ai/investigate_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "camera/camera_collision.h"
#include "core/random.h"
#include "entity/entity.h"
#include "world/intersection_queries.h"

namespace
{
constexpr float investigate_priority = 0.1f;
constexpr float investigate_arrival = 1.5f;
constexpr float investigate_stop_radius = 3.0f;
constexpr float investigate_probe_depth = 50.0f;
constexpr float investigate_hover_height = 5.0f;
constexpr float investigate_hover_clearance = 2.5f;
constexpr unsigned int investigate_ground_cast = QUERY_SKIP_CAPSULES | QUERY_TERRAIN | QUERY_ENTITY_COLLISION;
constexpr uint32_t investigate_stimulus_flags = ai_interface::flag_new_cue | ai_interface::flag_new_threat |
                                    ai_interface::flag_threat_changed | ai_interface::flag_lost_threat;
// Leaves out flag_threat_changed, which is enough to win the vote but does not restart an
// investigation already under way.
constexpr uint32_t investigate_restart_flags =
    ai_interface::flag_new_cue | ai_interface::flag_new_threat | ai_interface::flag_lost_threat;
} // namespace

investigate_ai_goal::investigate_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("investigate");
}

ai_goal* investigate_ai_goal::make_copy(ai_interface* to) const { return new investigate_ai_goal(to); }

bool investigate_ai_goal::from_teammate(const ai_radio_message& m) const
{
  // Only the low byte of the team is the id. Id 0 matches nobody, so two characters that both have
  // 0 are not teammates.
  const uint32_t id = owner->team & 0xFFu;
  return m.get_sender() && id != 0 && (m.get_sender()->team & 0xFFu) == id;
}

bool investigate_ai_goal::report_waiting(bool restarting) const
{
  const ai_radio_message& m = owner->get_radio().get_message();
  if (!m.pending)
    return false;
  if (m.kind == RADIO_SCRIPTED)
    return true;
  // A teammate's plain threat report can start an investigation but not interrupt one; a
  // new-threat report does both.
  return from_teammate(m) && (m.kind == RADIO_NEW_THREAT || (!restarting && m.kind == RADIO_THREAT_REPORT));
}

float investigate_ai_goal::calculate_priority(float)
{
  if (owner->get_disable_count() > 0)
    priority = 0.0f;
  else if (!finished || (owner->flags & investigate_stimulus_flags) != 0 || report_waiting(false))
    priority = investigate_priority;
  else
    priority = 0.0f;
  return priority;
}

bool investigate_ai_goal::choose_point()
{
  const ai_radio_message& m = owner->get_radio().get_message();
  ai_cue& cue = owner->get_current_cue();
  // The order of the branches is the ranking: a radio report beats a lost threat, then come a new
  // cue and the current threat.
  if (report_waiting(false))
  {
    investigate_point = m.pos1;
    // A threat report whose subject is its own sender is the one kind of report that leads to no
    // search.
    search_on_arrival = m.kind != RADIO_THREAT_REPORT || m.get_subject() != m.get_sender_entity();
    reason = m.kind == RADIO_SCRIPTED ? SCRIPT_REPORT : m.kind == RADIO_NEW_THREAT ? NEW_THREAT_REPORT : THREAT_REPORT;
  }
  else if (owner->get_flag(ai_interface::flag_lost_threat))
  {
    investigate_point = owner->get_last_threat_pos();
    search_on_arrival = true;
    reason = LOST_THREAT;
  }
  else if (owner->get_flag(ai_interface::flag_new_cue))
  {
    // Cleared as it is taken up, because the flag is also a restart flag and would otherwise set
    // off the same investigation again.
    owner->set_flag(ai_interface::flag_new_cue, false);
    if (cue.flags & ai_cue::flag_visible)
      owner->get_voice_box().say(VOICE_NEW_CUE_VIS, 1.0f, 1.0f, -1.0f);
    else if (cue.flags & ai_cue::flag_audible)
      owner->get_voice_box().say(VOICE_NEW_CUE_AUD, 1.0f, 1.0f, -1.0f);
    investigate_point = cue.position;
    search_on_arrival = (cue.flags & ai_cue::flag_search_on_arrival) != 0;
    reason = NEW_CUE;
  }
  else if (const entity* threat = owner->get_current_threat().get_entity())
  {
    investigate_point = threat->get_abs_position();
    search_on_arrival = true;
    reason = THREAT;
  }
  else
    return false;
  return true;
}

void investigate_ai_goal::ground_point()
{
  const ai_locomotion* loco = owner->get_locomotion();
  const int kind = loco ? loco->get_type() : ai_locomotion::BASE;
  if (kind != ai_locomotion::WALK && kind != ai_locomotion::HELICOPTER)
    return;
  const bool hover = kind == ai_locomotion::HELICOPTER;
  // A helicopter probes 5 units up for an obstacle overhead, a walker 50 units down for the
  // ground.
  vector3d end = investigate_point + vector3d{0.0f, hover ? investigate_hover_height : -investigate_probe_depth, 0.0f};
  region_node* node = get_region_node(investigate_point, end);
  if (!node)
    return;
  vector3d hit;
  vector3d normal;
  // The point is pushed off the surface along its normal. For a walker, a stimulus at height 10
  // over a flat floor at 0 gives a point at height 1; a helicopter keeps 2.5 from what it hit, or
  // takes the full 5 units of height when nothing is there.
  if (find_intersection(investigate_point, end, node, investigate_ground_cast, &hit, &normal, nullptr, nullptr))
    investigate_point = hit + normal * (hover ? investigate_hover_clearance : 1.0f);
  else if (hover)
    investigate_point = end;
}

void investigate_ai_goal::going_into_service()
{
  in_service = true;
  finished = false;
  entry_frame = true;
  reason = NOTHING;
  if (choose_point())
    had_stimulus = true;
  else
  {
    finished = true;
    // With no stimulus now but an earlier one, the previous point is kept and the run goes there
    // again.
    if (const entity* me = get_my_entity(); me && !had_stimulus)
      investigate_point = me->get_abs_position();
  }
  ground_point();
  owner->goto_position(investigate_point, investigate_arrival, true, true, false);
  owner->force_lookat_point(investigate_point, false);
  owner->flags2 |= ai_interface::flags2_investigating;
}

float investigate_ai_goal::frame_advance(float dt)
{
  // The frame after entry skips this test, so flags still raised by the stimulus just chosen do
  // not restart the goal at once.
  if (!entry_frame && ((owner->flags & investigate_restart_flags) != 0 || report_waiting(true)))
  {
    going_out_of_service();
    going_into_service();
  }
  entry_frame = false;
  if (owner->reached_dest())
  {
    owner->end_forced_look();
    const entity* threat = owner->get_current_threat().get_entity();
    // A threat that is in sight on arrival needs no search.
    if (reason == THREAT && threat && owner->get_eyes().check_ent(threat, 0.0f))
      search_on_arrival = false;
    if (search_on_arrival)
    {
      // Cleared before the action is added, so later frames at the destination do not start a
      // second search.
      search_on_arrival = false;
      search_ai_action* search = search_ai_action::acquire(this);
      // The time varies around 6: a random fraction of 0 gives 4, 0.5 gives 6 and 1 gives 8.
      search->search_time = 6.0f + 2.0f * (2.0f * tarnok::rand_fraction() - 1.0f);
      add_action(search);
    }
    // A search just added holds this back until it has run out.
    if (!has_actions())
    {
      owner->set_flag(ai_interface::flag_announce_cue, true);
      finished = true;
    }
  }
  return ai_goal::frame_advance(dt);
}

void investigate_ai_goal::going_out_of_service()
{
  finished = true;
  entry_frame = false;
  owner->end_forced_look();
  // A move to its own position replaces whatever is left of the run.
  if (const entity* me = get_my_entity())
    owner->goto_position(me->get_abs_position(), investigate_stop_radius, true, true, false);
  owner->flags2 &= ~ai_interface::flags2_investigating;
  ai_goal::going_out_of_service();
}
