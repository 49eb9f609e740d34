#include "ai_fixture.h"
#include "brain_level.h"

#include "ai/ai_hooks.h"
#include "ai/ai_radio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> event_lines;

class ai_radio_test : public ai_fixture
{
protected:
  ai_radio_test() { g_ai_service_hooks.event_line = [](const char* text) { event_lines.push_back(text); }; }
  ~ai_radio_test() override
  {
    g_ai_service_hooks.event_line = nullptr;
    event_lines.clear();
  }

  ai_interface* brain(const char* name, uint32_t team, uint32_t enemies = 0)
  {
    ai_interface* ai = character(name)->ai_ifc();
    ai->team = team;
    ai->enemy_mask = enemies;
    return ai;
  }
};
} // namespace

TEST_F(ai_radio_test, a_pending_message_gives_way_only_to_one_that_matters_more)
{
  ai_interface* s = brain("S", 0);
  ai_interface* r = brain("R", 0);
  const struct
  {
    int pending_kind;
    float pending_priority;
    int kind;
    float priority;
    bool taken;
    float stored;
    const char* what;
  } cases[] = {
      {-1, 0.0f, 1, 5.0f, true, 5.0f, "an empty mailbox takes anything"},
      {1, 5.0f, 2, 5.0f, false, 5.0f, "equal priority, built-in kinds: the first stays"},
      {1, 5.0f, 2, 6.0f, true, 6.0f, "a greater priority"},
      {1, 5.0f, 3, -3.0f, true, 3.0f, "a negative priority forces delivery, stored positive"},
      {4, 5.0f, 12, 5.0f, true, 5.0f, "a script message of equal priority"},
      {4, 5.0f, 12, 1.0f, true, 1.0f, "a script message over a built-in kind below 11"},
      {11, 5.0f, 12, 1.0f, false, 5.0f, "but not over kind 11"},
      {12, 5.0f, 13, 1.0f, false, 5.0f, "nor over a script message of more priority"},
      {11, 5.0f, 12, 5.0f, true, 5.0f, "equal priority lets a script message through"},
  };
  for (const auto& c : cases)
  {
    r->get_radio().frame_advance(0.0f);
    if (c.pending_kind >= 0)
      ASSERT_TRUE(s->send_message(r, ai_radio_message(s, static_cast<eRadioMessage>(c.pending_kind), c.pending_priority)));
    ai_radio_message m(nullptr, static_cast<eRadioMessage>(c.kind), c.priority);
    m.param = 7;
    m.pos1 = {1, 2, 3};
    EXPECT_EQ(s->send_message(r, m), c.taken) << c.what;
    const ai_radio_message& box = r->get_radio().get_message();
    EXPECT_TRUE(box.pending) << c.what;
    EXPECT_EQ(box.kind, c.taken ? c.kind : c.pending_kind) << c.what;
    EXPECT_FLOAT_EQ(box.priority, c.stored) << c.what;
    EXPECT_EQ(box.get_sender(), s) << c.what << ": the sending radio's brain, whatever the message said";
    if (c.taken)
    {
      EXPECT_EQ(box.param, 7) << c.what;
      EXPECT_FLOAT_EQ(box.pos1.y, 2.0f) << c.what;
    }
  }
}

TEST_F(ai_radio_test, a_broadcast_reaches_its_audience_by_the_team_words_and_counts_them)
{
  constexpr uint32_t good_3 = 0x400;
  ai_interface* s = brain("S", good_2, all_evil);
  brain("A", good_1);
  brain("B", neut_1);
  brain("C", evil_1);
  ai_interface* d = brain("D", good_3);
  d->get_radio().on = false;
  brain("E", 0);
  const struct
  {
    int audience;
    const char* reached;
  } cases[] = {
      {AUDIENCE_EVERYONE, "ABCDE"}, {AUDIENCE_SQUAD, ""},    {AUDIENCE_ALLIES, "AD"}, {AUDIENCE_ENEMIES, "C"},
      {AUDIENCE_GOOD, "AD"},        {AUDIENCE_NEUT, "B"},     {AUDIENCE_EVIL, "C"},    {AUDIENCE_NOBODY, ""},
      {0, ""},                      {3, "AD"},                {48, "BC"},              {128, ""},
  };
  for (const auto& c : cases)
  {
    for (ai_interface* ai : ai_interface::get_all())
      ai->get_radio().frame_advance(0.0f);
    const int n = s->broadcast_message(c.audience, ai_radio_message(s, RADIO_SCRIPTED, 1.0f));
    EXPECT_EQ(n, static_cast<int>(std::string(c.reached).size())) << c.audience;
    std::string got;
    for (ai_interface* ai : ai_interface::get_all())
      if (ai->get_radio().get_message().pending)
        got += ai->get_my_entity()->get_name().c_str();
    const std::string want = std::string(c.reached).find('D') == std::string::npos
                                 ? c.reached
                                 : std::string(c.reached).erase(std::string(c.reached).find('D'), 1);
    EXPECT_EQ(got, want) << c.audience << ": a radio that is off is counted but hears nothing";
  }

  ai_interface* mate = brain("MATE", 5 | evil_2);
  s->team = 5 | good_2;
  EXPECT_EQ(s->broadcast_message(AUDIENCE_SQUAD, ai_radio_message(s, RADIO_SCRIPTED, 1.0f)), 1)
      << "a shared non-zero team id makes a squad";
  EXPECT_TRUE(mate->get_radio().get_message().pending);
  EXPECT_EQ(s->broadcast_message(AUDIENCE_ENEMIES, ai_radio_message(s, RADIO_SCRIPTED, 1.0f)), 1)
      << "the evil squad mate is no enemy: C alone";
}

TEST_F(ai_radio_test, a_mailbox_empties_after_its_frame_and_a_radio_that_is_off_neither_sends_nor_receives)
{
  ai_interface* s = brain("S", good_1);
  ai_interface* r = brain("R", good_1);
  ASSERT_TRUE(s->send_message(r, ai_radio_message(s, RADIO_THREAT_REPORT, 1.0f)));
  ASSERT_EQ(event_lines.size(), 1u);
  EXPECT_EQ(event_lines[0], "radio 1 from S to R");
  r->frame_advance(0.1f);
  EXPECT_FALSE(r->get_radio().get_message().pending) << "read in the receiver's frame, then emptied";

  r->get_radio().on = false;
  EXPECT_FALSE(s->send_message(r, ai_radio_message(s, RADIO_THREAT_REPORT, 1.0f)));
  r->get_radio().on = true;
  ASSERT_TRUE(s->send_message(r, ai_radio_message(s, RADIO_THREAT_REPORT, 1.0f)));
  r->get_radio().on = false;
  r->frame_advance(0.1f);
  EXPECT_TRUE(r->get_radio().get_message().pending) << "a radio that is off is not emptied";
  r->get_radio().on = true;
  r->get_radio().frame_advance(0.0f);

  s->get_radio().on = false;
  EXPECT_FALSE(s->send_message(r, ai_radio_message(s, RADIO_THREAT_REPORT, 1.0f)));
  EXPECT_EQ(s->broadcast_message(AUDIENCE_EVERYONE, ai_radio_message(s, RADIO_THREAT_REPORT, 1.0f)), 0);
  EXPECT_FALSE(r->get_radio().get_message().pending);
  EXPECT_EQ(event_lines.size(), 2u) << "one line for each delivery";
}

TEST_F(ai_radio_test, the_sender_and_the_subject_read_as_none_once_they_are_gone)
{
  ai_interface* s = brain("S", good_1);
  ai_interface* r = brain("R", good_1);
  entity* subject = character("SUBJECT");
  ai_radio_message m(s, RADIO_NEW_THREAT, 1.0f);
  m.set_subject(subject);
  ASSERT_TRUE(s->send_message(r, m));
  const ai_radio_message& box = r->get_radio().get_message();
  EXPECT_EQ(box.get_sender_entity(), characters[0].get());
  EXPECT_EQ(box.get_subject(), subject);
  characters[0].reset();
  characters[2].reset();
  EXPECT_EQ(box.get_sender(), nullptr);
  EXPECT_EQ(box.get_sender_entity(), nullptr);
  EXPECT_EQ(box.get_subject(), nullptr);
  r->frame_advance(0.1f);
  EXPECT_FALSE(box.pending) << "acting on a message from a brain that is gone touches nothing";
}
