/*
 * Queues spoken commands on characters' voice boxes and checks which are refused, delayed, changed
 * into an answer or said. A call to say only puts a command forward; advancing that box's frame
 * starts it, so the order of the step calls decides who speaks first. Lines that get said arrive
 * as text through the global event_line hook and collect in one shared vector. Chances and
 * cooldowns are pinned when a speaker is made, so the outcomes follow from priorities, teams and
 * time.
 */
#include "ai/ai_hooks.h"
#include "ai/ai_voice_box.h"
#include "ai_fixture.h"
#include "core/random.h"
#include "entity/damage_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// At namespace scope, so the hook's lambda reaches it without a capture; the constructor empties
// it for the next test.
std::vector<std::string> said;

class voice_boxes : public ai_fixture
{
protected:
  voice_boxes()
  {
    said.clear();
    g_ai_service_hooks.event_line = [](const char* text) { said.emplace_back(text); };
    tarnok::srand(1);
  }
  // The hook is global and outlives the fixture, so it is cleared here.
  ~voice_boxes() override { g_ai_service_hooks.event_line = nullptr; }

  // A speaker of that team whose chances never leave a line to luck.
  ai_voice_box& speaker(const char* name, uint32_t team = 0x01000000u,
                        const std::vector<const char*>& groups = {})
  {
    entity* e = character(name);
    // An empty list gives the character a full voice; otherwise it has just the named groups,
    // which is how the tests provoke a missing line.
    if (groups.empty())
      give_voice(disc, e);
    else
      give_sounds(disc, e, groups);
    ai_voice_box& v = e->ai_ifc()->get_voice_box();
    e->ai_ifc()->team = team;
    v.cooldown = 0.0f;
    v.response_chance = 1.0f;
    v.special_voice_chance = 0.0f;
    return v;
  }
  // Boxes left out of the list do not advance, so a line begun by one speaker keeps playing while
  // another is stepped.
  static void step(std::initializer_list<ai_voice_box*> boxes, float dt = 0.1f)
  {
    for (ai_voice_box* b : boxes)
      b->frame_advance(dt);
  }
};
} // namespace

TEST_F(voice_boxes, the_gates_refuse_repeats_low_priorities_in_the_cooldown_and_the_dead)
{
  ai_voice_box& v = speaker("A");
  EXPECT_TRUE(v.say(VOICE_INVESTIGATE, 1.0f, 1.0f, 0.0f));
  EXPECT_EQ(v.cooldown, 0.75f);
  // Priority 2 would pass the cooldown, which lets 1.5 through below, so this refusal comes from
  // the repeat alone.
  EXPECT_FALSE(v.say(VOICE_INVESTIGATE, 2.0f, 1.0f, 0.0f)) << "what is pending is not said again";
  EXPECT_FALSE(v.say(VOICE_RUN, 1.0f, 1.0f, 0.0f)) << "cooldown: priority 1 refused";
  EXPECT_TRUE(v.say(VOICE_RUN, 1.5f, 1.0f, 0.0f)) << "cooldown: priority 1.5 taken";
  EXPECT_TRUE(v.say(VOICE_SILENCE, 0.0f, 0.5f, 0.0f)) << "silence always passes the gates";
  EXPECT_FALSE(v.say(static_cast<eVoiceCommand>(40), 5.0f, 1.0f, 0.0f)) << "no such command";
  entity* e = v.get_owner()->get_my_entity();
  e->create_damage_ifc()->set_hit_points(0);
  // With the cooldown cleared, the refusal of 999 can only come from having no hit points.
  v.cooldown = 0.0f;
  EXPECT_FALSE(v.say(VOICE_COWER, 999.0f, 1.0f, 0.0f));
  EXPECT_TRUE(v.say(VOICE_COWER, 1000.0f, 1.0f, 0.0f)) << "a death scream";
  ai_voice_box& mute = speaker("MUTE", 0x01000000u, {"PAIN"});
  EXPECT_FALSE(mute.say(VOICE_COWER, 5.0f, 1.0f, 0.0f)) << "no group of that name";
  EXPECT_FALSE(mute.is_speaking());
}

TEST_F(voice_boxes, a_threat_call_falls_back_to_the_groups_there_are)
{
  ai_voice_box& v = speaker("A", 0x01000000u, {"NEW_THREAT_MED"});
  EXPECT_FALSE(v.say(VOICE_NEW_THREAT_HIGH, 2.0f, 1.0f, 0.0f)) << "asked for by the plain call's name";
  ai_voice_box& w = speaker("B", 0x00010000u, {"NEW_THREAT"});
  // The box accepts HIGH because the plain NEW_THREAT group exists; the level actually spoken is
  // chosen when the box is stepped.
  ASSERT_TRUE(w.say(VOICE_NEW_THREAT_HIGH, 2.0f, 1.0f, 0.0f));
  step({&w});
  EXPECT_EQ(w.last_command, VOICE_NEW_THREAT) << "HIGH, then MED, then the plain call";
  EXPECT_FALSE(w.queued);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "voice: B says new_threat");
}

TEST_F(voice_boxes, one_voice_at_a_time_then_allies_answer_and_a_gone_partner_is_forgotten)
{
  ai_voice_box& a = speaker("A");
  ai_voice_box& b = speaker("B");
  ai_voice_box& c = speaker("C", 0x00010000u);
  ASSERT_TRUE(a.say(VOICE_NEW_THREAT, 1.5f, 1.0f, 0.0f));
  step({&a});
  ASSERT_EQ(a.last_command, VOICE_NEW_THREAT);
  ASSERT_TRUE(a.is_last_id_playing());
  ASSERT_TRUE(c.say(VOICE_COWER, 1.5f, 1.0f, 0.0f));
  step({&c});
  EXPECT_TRUE(c.queued) << "waits while another character speaks";
  ASSERT_TRUE(b.say(VOICE_NEW_THREAT, 1.5f, 1.0f, 0.0f));
  // This step only turns the queued call into an answer to A; the next one shows it waiting.
  step({&b});
  EXPECT_EQ(b.command, VOICE_NEW_THREAT_RESP) << "an ally who heard the call answers it";
  EXPECT_EQ(b.get_respond_to(), a.get_owner());
  EXPECT_TRUE(a.answered);
  step({&b});
  EXPECT_TRUE(b.queued) << "the answer waits for the call to end";
  // Ends the lines by hand, as no sound runs to its end here.
  a.clear_speaking_records_and_such();
  c.clear_speaking_records_and_such();
  b.cooldown = 0.0f;
  step({&b});
  EXPECT_FALSE(b.queued);
  EXPECT_EQ(b.last_command, VOICE_NEW_THREAT_RESP);
  EXPECT_FALSE(a.answered);
  EXPECT_EQ(said.back(), "voice: B says new_threat_resp");

  // The answered brain leaves the world: the waiting answer is dropped, not followed.
  b.clear_speaking_records_and_such();
  b.cooldown = 0.0f;
  a.command = VOICE_SILENCE;
  ASSERT_TRUE(a.say(VOICE_LOST_THREAT, 1.5f, 1.0f, 0.0f));
  // Sets the records by hand so that A counts as having just called, without stepping it. B's own
  // call then becomes the answer.
  a.last_command = VOICE_LOST_THREAT;
  b.last_command = VOICE_SILENCE;
  ASSERT_TRUE(b.say(VOICE_LOST_THREAT, 1.6f, 1.0f, 0.0f));
  step({&b});
  ASSERT_EQ(b.get_respond_to(), a.get_owner());
  // A was made first, so it is the first entry; the reference to it must not be used from here on.
  characters.erase(characters.begin());
  EXPECT_EQ(b.get_respond_to(), nullptr);
  const std::size_t lines = said.size();
  step({&b});
  EXPECT_FALSE(b.queued);
  EXPECT_EQ(said.size(), lines) << "nothing is said to a brain that is gone";
}

TEST_F(voice_boxes, a_taunt_draws_the_threats_reply_and_named_lines_hold_the_box_for_max_wait)
{
  ai_voice_box& a = speaker("A");
  ai_voice_box& b = speaker("B", 0x00000100u);
  a.get_owner()->set_current_threat(b.get_owner()->get_my_entity());
  ASSERT_TRUE(a.say(VOICE_TAUNT, 1.5f, 1.0f, 0.0f));
  // Stepping A alone queues the reply in B, its current threat, though B was never asked to say
  // anything.
  step({&a});
  EXPECT_EQ(a.last_command, VOICE_TAUNT);
  EXPECT_TRUE(b.queued);
  EXPECT_EQ(b.command, VOICE_TAUNT_RESP);
  EXPECT_EQ(b.get_respond_to(), a.get_owner());
  EXPECT_EQ(b.get_respond_entity(), a.get_owner()->get_my_entity());

  ai_voice_box& n = speaker("N", 0x00010000u, {"GRUNT"});
  ASSERT_TRUE(n.say(pstring("GRUNT"), 1.0f, 1.0f));
  EXPECT_TRUE(n.is_speaking());
  n.clear_speaking_records_and_such();
  EXPECT_FALSE(n.say(pstring("GRUNT"), 1.0f, 1.0f)) << "a finished line still holding the box";
  // Fifteen frames of 0.5 s make 7.5 s and the box is still held; the sixteenth makes 8.0 s and
  // frees it.
  for (int i = 0; i < 15; ++i)
    step({&n}, 0.5f);
  EXPECT_TRUE(n.is_speaking());
  step({&n}, 0.5f);
  EXPECT_FALSE(n.is_speaking()) << "free once max_wait has passed";
  EXPECT_TRUE(n.say(pstring("GRUNT"), 1.0f, 1.0f));
}
