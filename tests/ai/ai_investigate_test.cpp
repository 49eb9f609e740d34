/*
 * Tests the goal that goes to look at a disturbance: what wakes it, which point it heads for,
 * whether it searches there and how it ends. Most tests keep the character's brain out of the
 * world's frames and play its part, setting flags, cues and the arrival by hand and then calling
 * the goal in the order priority, service, frames. A second fixture covers what follows, when the
 * brain's own frame speaks the cue's line or plays its sound; it records the spoken events in a
 * static list.
 */
#include "voice_groups.h"
#include "behaviour_level.h"

#include "ai/ai_auto_aim.h"
#include "ai/anim_ai_action.h"
#include "ai/investigate_ai_goal.h"
#include "support/sound_fixture.h"
#include "platform/sound/sox_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The low bits carry the team id, here 3. A character with plain evil_1 has no team id, which
// matters for whose radio reports are believed.
constexpr uint32_t squad_3 = evil_1 | 3;

// The investigator's goal is run by the test, so the world's frames leave its brain out
// unless a test switches it on.
class ai_investigations : public behaviour_level
{
protected:
  investigate_ai_goal* investigator(const vector3d& at, uint32_t team = squad_3, const char* name = "LOOKER")
  {
    entity* e = walker(name, at, team, 0);
    give_voice(disc, e);
    // With the active flag off, the world's frames do not run this brain, so nothing but the test
    // moves the goal along. The test of a lost threat switches it on again.
    e->ai_ifc()->set_flag(ai_interface::flag_active, false);
    return give<investigate_ai_goal>(e);
  }
  // Sends a real message from one brain to the other, so the goal learns of it the way it would in
  // play. The subject decides whether a search follows: a report about its own sender leads to a
  // visit without one.
  static void report(entity* from, ai_goal* to, int kind, const vector3d& at, entity* about)
  {
    ai_radio_message m(from->ai_ifc(), static_cast<eRadioMessage>(kind), 1.0f);
    m.pos1 = at;
    m.set_subject(about);
    ASSERT_TRUE(from->ai_ifc()->send_message(to->get_owner(), m));
  }
  static void expect_point(const investigate_ai_goal* g, const vector3d& p, const char* what)
  {
    EXPECT_NEAR(g->get_investigate_point().x, p.x, 1e-3f) << what;
    EXPECT_NEAR(g->get_investigate_point().y, p.y, 1e-3f) << what;
    EXPECT_NEAR(g->get_investigate_point().z, p.z, 1e-3f) << what;
  }
};

// The level's disc holds a sound set too, so that a cue may name a sound file.
class ai_cue_announcements : public ai_investigations
{
protected:
  ai_cue_announcements()
  {
    console::dvd::set_root(disc.disc.path());
    sound.write_bank({tone_source("CREAK", 300.0f, 0.5f)}, disc.disc);
    // The lambda captures nothing, so the lines go to a static list. That list outlives a test,
    // and so does the hook, which is why the destructor takes the hook away and the test clears
    // the list before use.
    g_ai_service_hooks.event_line = [](const char* text) { said.emplace_back(text); };
  }
  ~ai_cue_announcements() override { g_ai_service_hooks.event_line = nullptr; }
  // After the room's load, which resets the sound library.
  void SetUp() override
  {
    ai_investigations::SetUp();
    sound.reset();
    // Loaded after the reset, which would otherwise drop it again; a cue can then play the tone by
    // name.
    soxLoadSource("CREAK");
  }

  sound_fixture sound;
  static inline std::vector<std::string> said;
};
} // namespace

// Kinds 1 and 4 count when sender and receiver share a team id; kind 12 counts regardless. The
// rows also cover the absence of an id on either side, since two characters without one are not
// teammates by that.
TEST_F(ai_investigations, radio_reports_count_by_kind_and_team_id_and_say_whether_to_search)
{
  entity* mate = character("MATE", {3, 0, 0}, squad_3, 0);
  entity* stranger = character("STRANGER", {-3, 0, 0}, evil_1 | 4, 0);
  entity* loner = character("LONER", {-3, 0, 3}, evil_1, 0);
  entity* hero = character("HERO", {0, 0, 4}, good_1, 0);
  const struct
  {
    entity* from;
    int kind;
    entity* about;
    float priority;
    int reason;
    bool search;
    const char* what;
  } cases[] = {
      {mate, 1, hero, 0.1f, 1, true, "a teammate's periodic report about a threat"},
      {mate, 1, mate, 0.1f, 1, false, "a teammate's report about itself: go, but no search"},
      {mate, 4, hero, 0.1f, 2, true, "a teammate's new threat"},
      {loner, 12, hero, 0.1f, 3, true, "a script's message, whatever the team"},
      {stranger, 4, hero, 0.0f, 0, false, "another team id"},
      {loner, 1, hero, 0.0f, 0, false, "a sender without a team id"},
  };
  const char* names[] = {"L0", "L1", "L2", "L3", "L4", "L5"};
  int i = 0;
  for (const auto& c : cases)
  {
    // The fourth looker alone has no team id, to show that a script's message needs none. Distinct
    // names and places keep the lookers apart, as they all stay in the level.
    investigate_ai_goal* g = investigator({0, 0, static_cast<float>(-4 + i)}, i == 3 ? evil_1 : squad_3, names[i]);
    ++i;
    report(c.from, g, c.kind, {1, 0.5f, 2}, c.about);
    EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), c.priority) << c.what;
    // A report that was not accepted leaves nothing to investigate, so the checks on entering
    // service do not apply.
    if (c.priority == 0.0f)
      continue;
    g->going_into_service();
    EXPECT_EQ(g->get_reason(), c.reason) << c.what;
    EXPECT_EQ(g->will_search(), c.search) << c.what;
    expect_point(g, {1, 1, 2}, "the report's point, one unit over the floor under it");
    EXPECT_FALSE(g->is_finished());
    EXPECT_TRUE(g->get_owner()->flags2 & ai_interface::flags2_investigating);
  }
}

// A cue both seen and heard is announced as seen. In the table -1 stands for no announcement, for
// which the voice box is expected to hold VOICE_SILENCE.
TEST_F(ai_investigations, a_new_cue_is_announced_by_its_first_sense_and_searched_when_it_asks_for_it)
{
  investigate_ai_goal* g = investigator({0, 0, 0});
  ai_interface* ai = g->get_owner();
  const struct
  {
    uint32_t kind;
    int line;
    bool search;
  } cases[] = {{ai_cue::flag_visible | ai_cue::flag_audible, VOICE_NEW_CUE_VIS, false},
               {ai_cue::flag_audible | ai_cue::flag_search_on_arrival, VOICE_NEW_CUE_AUD, true},
               {0, -1, false}};
  for (const auto& c : cases)
  {
    ai_voice_box& voice = ai->get_voice_box();
    // The same character serves all rows. A line left from the row before, or its cooldown, would
    // hide what this row queues.
    voice.clear_sound_data();
    voice.cooldown = 0.0f;
    ai_cue& cue = ai->get_current_cue();
    cue.flags = static_cast<uint8_t>(c.kind);
    cue.position = {2, 0.5f, 3};
    ai->set_flag(ai_interface::flag_new_cue, true);
    EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.1f);
    g->going_into_service();
    EXPECT_FALSE(ai->get_flag(ai_interface::flag_new_cue)) << "taken";
    EXPECT_EQ(g->get_reason(), investigate_ai_goal::NEW_CUE);
    EXPECT_EQ(g->will_search(), c.search);
    EXPECT_EQ(queued_line(voice), c.line < 0 ? VOICE_SILENCE : c.line);
    // Leaving service lets the next row enter afresh with its own cue.
    g->going_out_of_service();
  }
}

// A walker's point is dropped to the floor and raised by one unit: a cue at height 3 over a floor
// at 0 gives 1. A helicopter's point hangs 2.5 below the ceiling: with the ceiling at 4 that is
// 1.5.
TEST_F(ai_investigations, the_point_is_grounded_for_walkers_and_hovers_for_helicopters)
{
  investigate_ai_goal* walker_goal = investigator({0, 0, 0});
  ai_interface* ai = walker_goal->get_owner();
  ai->get_current_cue().position = {0, 3, 2};
  ai->set_flag(ai_interface::flag_new_cue, true);
  walker_goal->going_into_service();
  expect_point(walker_goal, {0, 1, 2}, "one unit above the floor under a point in mid-air");
  EXPECT_NEAR(ai->get_locomotion()->get_destination().y, 1.0f, 1e-3f);
  EXPECT_NEAR(ai->get_locomotion()->get_dest_radius(), 1.5f, 1e-6f);
  EXPECT_TRUE(ai->get_locomotion()->is_running());
  walker_goal->going_out_of_service();

  ai->get_current_cue().position = {0, 9, 2};
  ai->set_flag(ai_interface::flag_new_cue, true);
  walker_goal->going_into_service();
  // Nothing is hit from a start at height 9, so the far end of the look down becomes the point: 9
  // - 50 = -41, without the extra unit.
  expect_point(walker_goal, {0, -41, 2}, "outside the world both ways: the points exchanged, nothing found");

  entity* heli = character("HELI", {2, 1, 0}, squad_3, 0);
  // An ordinary locomotion marked as a helicopter is enough, since the goal chooses between floor
  // and ceiling by the type.
  heli->ai_ifc()->set_locomotion(std::make_unique<ai_locomotion>(heli->ai_ifc(), ai_locomotion::HELICOPTER));
  auto* hover = give<investigate_ai_goal>(heli);
  heli->ai_ifc()->get_current_cue().position = {2, 1, 3};
  heli->ai_ifc()->set_flag(ai_interface::flag_new_cue, true);
  hover->going_into_service();
  expect_point(hover, {2, 1.5f, 3}, "2.5 under the ceiling above it");
  heli->ai_ifc()->get_current_cue().position = {2, 9, 3};
  heli->ai_ifc()->set_flag(ai_interface::flag_new_cue, true);
  hover->going_into_service();
  // The look upward is 5 units long, so with nothing hit the point ends at 9 + 5 = 14.
  expect_point(hover, {2, 14, 3}, "outside the world both ways: the points exchanged, nothing more");
}

// Arrival is simulated with set_reached_dest, as no frame of the brain runs to set it. The length
// of the search is random, so the test checks a range, with a little slack for the 0.1 s steps.
TEST_F(ai_investigations, on_arrival_it_searches_four_to_eight_seconds_then_announces_and_gives_up)
{
  investigate_ai_goal* g = investigator({0, 0, 0});
  ai_interface* ai = g->get_owner();
  ai->get_current_cue().flags = ai_cue::flag_search_on_arrival;
  ai->get_current_cue().position = {0, 0.5f, 3};
  ai->set_flag(ai_interface::flag_new_cue, true);
  ai_auto_aim* head = ai->add_aimer(std::make_unique<ai_auto_aim>(ai, pstring("HEAD")));
  g->going_into_service();
  EXPECT_TRUE(head->is_active()) << "looking at the point";
  EXPECT_FALSE(head->is_cosmetic());
  EXPECT_NEAR(head->get_target().z, 3.0f, 1e-4f);
  ai->set_reached_dest(false);
  g->frame_advance(0.1f);
  EXPECT_FALSE(g->has_actions());
  ai->set_reached_dest(true);
  g->frame_advance(0.1f);
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_head_forced_on)) << "arrived: the look ends";
  ASSERT_TRUE(g->has_actions()) << "a search";
  EXPECT_FALSE(g->will_search());
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_announce_cue));
  // Starts at 0.1 because the frame that began the search has already passed. The cap of 20 s ends
  // the loop if the search never does.
  float searched = 0.1f;
  while (g->has_actions() && searched < 20.0f)
  {
    ai->set_reached_dest(true);
    g->frame_advance(0.1f);
    searched += 0.1f;
  }
  EXPECT_GE(searched, 4.0f - 0.15f);
  EXPECT_LE(searched, 8.0f + 0.15f);
  // The end of the search does not finish the goal by itself. One more frame at the destination,
  // now without a search left to do, raises the announce flag and finishes it.
  ai->set_reached_dest(true);
  g->frame_advance(0.1f);
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_announce_cue));
  EXPECT_TRUE(g->is_finished());
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f);
  g->going_out_of_service();
  EXPECT_FALSE(ai->flags2 & ai_interface::flags2_investigating);
}

// The goal enters meaning to search, but a threat it can see on arrival leaves nothing to look
// for: it finishes and announces straight away.
TEST_F(ai_investigations, a_threat_in_plain_sight_on_arrival_is_not_searched)
{
  investigate_ai_goal* g = investigator({0, 0, 0});
  ai_interface* ai = g->get_owner();
  entity* threat = character("THREAT", {0, 0, 2}, good_1, 0);
  ai->set_current_threat(threat);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f) << "a threat held is no stimulus by itself";
  // The change of threat is what counts as a stimulus, so the bid goes from 0 to 0.1 with the flag
  // alone. It is lowered before service starts, and the reason is THREAT all the same, from the
  // threat still held.
  ai->set_flag(ai_interface::flag_threat_changed, true);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.1f);
  ai->set_flag(ai_interface::flag_threat_changed, false);
  g->going_into_service();
  EXPECT_EQ(g->get_reason(), investigate_ai_goal::THREAT);
  EXPECT_TRUE(g->will_search());
  g->frame_advance(0.1f);
  ai->set_reached_dest(true);
  g->frame_advance(0.1f);
  EXPECT_FALSE(g->has_actions()) << "seen on arrival: no search";
  EXPECT_TRUE(g->is_finished());
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_announce_cue));
}

// The flag is raised twice. In the frame of entry it must not replace the cue just taken; later,
// with a search running, it must drop the search and start over at the threat.
TEST_F(ai_investigations, a_new_threat_during_the_search_restarts_it_but_not_in_the_first_frame)
{
  investigate_ai_goal* g = investigator({0, 0, 0});
  ai_interface* ai = g->get_owner();
  ai->get_current_cue().flags = ai_cue::flag_search_on_arrival;
  ai->get_current_cue().position = {0, 0.5f, 3};
  ai->set_flag(ai_interface::flag_new_cue, true);
  g->going_into_service();
  ai->set_flag(ai_interface::flag_new_threat, true);
  g->frame_advance(0.1f);
  EXPECT_EQ(g->get_reason(), investigate_ai_goal::NEW_CUE) << "not in the frame it entered";
  ai->set_reached_dest(true);
  // Lowered again so that this frame sees an arrival and nothing else, and the search can begin.
  ai->set_flag(ai_interface::flag_new_threat, false);
  g->frame_advance(0.1f);
  ASSERT_TRUE(g->has_actions());
  ai->set_current_threat(character("THREAT", {3, 0, 1}, good_1, 0));
  ai->set_flag(ai_interface::flag_new_threat, true);
  ai->set_reached_dest(false);
  g->frame_advance(0.1f);
  EXPECT_FALSE(g->has_actions()) << "the search is dropped";
  EXPECT_EQ(g->get_reason(), investigate_ai_goal::THREAT);
  expect_point(g, {3, 0, 1}, "a new investigation at the threat, at its feet on the floor");
  // A count of 0 shows that the dropped search action was given back, not merely detached from the
  // goal.
  EXPECT_EQ(search_ai_action::used_count(), 0u);
}

TEST_F(ai_investigations, without_any_stimulus_it_finishes_at_once_where_it_stands)
{
  investigate_ai_goal* g = investigator({2, 0, -1});
  ai_interface* ai = g->get_owner();
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f);
  g->going_into_service();
  EXPECT_TRUE(g->is_finished());
  expect_point(g, {2, 0, -1}, "its own position before any stimulus");
  EXPECT_NEAR(ai->get_locomotion()->get_destination().x, 2.0f, 1e-4f);
  // A new threat would normally raise the bid, so the zero that follows is due to the disabling
  // alone.
  ai->push_disable();
  ai->set_flag(ai_interface::flag_new_threat, true);
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f) << "disabled";
}

// The brain runs by itself here, and needs an enemy mask because the helper makes its walkers
// without enemies.
TEST_F(ai_investigations, a_lost_threat_is_looked_for_where_it_was_last_seen)
{
  investigate_ai_goal* g = investigator({0, 0, -3}, squad_3);
  ai_interface* ai = g->get_owner();
  ai->enemy_mask = all_good;
  ai->set_flag(ai_interface::flag_active, true);
  entity* threat = character("THREAT", {1, 0, 2}, good_1, 0);
  ASSERT_TRUE(frames_until([&] { return ai->get_current_goal() == g; }, 10));
  EXPECT_EQ(g->get_reason(), investigate_ai_goal::THREAT);
  // Moved and seen there for one frame before it vanishes, so the last place seen differs from the
  // first. A goal that kept its first point would stay at {1, 0, 2} and fail.
  place(threat, {2, 0, 3});
  frames(1);
  threat->set_visible(false);
  ASSERT_TRUE(frames_until([&] { return g->get_reason() == investigate_ai_goal::LOST_THREAT; }, 10));
  expect_point(g, {2, 0, 3}, "the last place it was seen");
  EXPECT_TRUE(g->will_search());
}

// The cue's name is tried first, as a voice group if the cue is flagged as a voice line and
// otherwise as a sound file. Only a cue without a name falls back to the investigate line, and
// then only if it was seen or heard.
TEST_F(ai_cue_announcements, a_finished_investigation_says_the_cues_line_plays_its_file_or_says_investigate)
{
  const struct
  {
    const char* name;
    uint8_t kind;
    const char* heard;
    eVoiceCommand queued;
    const char* what;
  } cases[] = {
      {"GRUNT", ai_cue::flag_voice_line, "voice: A0 says grunt", VOICE_SILENCE, "a voice line name is said as its group"},
      {"CREAK", 0, "voice: A1 says creak", VOICE_SILENCE, "any other name is a sound file"},
      {"GRUNT", ai_cue::flag_visible, nullptr, VOICE_SILENCE, "a group's name taken as a file plays nothing"},
      {"", ai_cue::flag_visible, nullptr, VOICE_INVESTIGATE, "a nameless cue that was seen"},
      {"", ai_cue::flag_audible, nullptr, VOICE_INVESTIGATE, "a nameless cue that was heard"},
      {"", ai_cue::flag_search_on_arrival, nullptr, VOICE_SILENCE, "a nameless cue of neither sense"},
  };
  int i = 0;
  for (const auto& c : cases)
  {
    const std::string name = "A" + std::to_string(i);
    entity* e = walker(name.c_str(), {-4.0f + 1.5f * static_cast<float>(i++), 0, -4}, squad_3, 0);
    // CREAK is left out of the groups, so the second row can be heard only through the sound file
    // in the bank.
    give_sounds(disc, e, {"GRUNT", "INVESTIGATE"});
    ai_interface* ai = e->ai_ifc();
    ai->get_voice_box().cooldown = 0.0f;
    ai->get_voice_box().line_silence = 0.0f;
    // Cooldown, pause between lines and chance of silence are all set to 0; any of them could keep
    // a line back and make a row fail by chance.
    ai->get_voice_box().silence_chance = 0.0f;
    ai_cue& cue = ai->get_current_cue();
    cue.flags = c.kind;
    cue.name = stringx(c.name);
    // Any value above 0 will do: the check after the frame shows that announcing uses the cue up.
    cue.intensity = 50.0f;
    ai->set_flag(ai_interface::flag_announce_cue, true);
    said.clear();
    ai->frame_advance(0.1f);
    EXPECT_FLOAT_EQ(cue.intensity, 0.0f) << c.what;
    EXPECT_FALSE(ai->get_flag(ai_interface::flag_announce_cue)) << c.what;
    if (c.heard)
      EXPECT_EQ(said, std::vector<std::string>{c.heard}) << c.what;
    else
      EXPECT_TRUE(said.empty()) << c.what << ": " << (said.empty() ? "" : said.front());
    EXPECT_EQ(queued_line(ai->get_voice_box()), c.queued) << c.what;
    // One voice at a time among the brains: this one stops for the next.
    ai->get_voice_box().shut_up(true);
  }
}
