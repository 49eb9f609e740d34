/*
 * Checks how AI cues get their ids, age, die and give up their slots. One fixture owns a manager
 * and ticks it by hand; the other builds a level and lets whole frames advance the manager
 * published through ai_cue_manager::instance. Characters draw from the same id counter as cues, so
 * the order of add and character calls decides the expected ids.
 */
#include "ai_fixture.h"
#include "brain_level.h"

#include "ai/ai_cue.h"

#include <gtest/gtest.h>

namespace
{
class ai_cues : public ai_fixture
{
protected:
  // Returns the cue's id, the value kill_cue takes. at() takes a slot index instead: id 1 sits in
  // slot 0, and a reused slot changes its id.
  uint32_t add(float intensity, float decay, float lifetime, uint8_t flags = ai_cue::flag_audible)
  {
    return cues.add_cue({1, 2, 3}, nullptr, intensity, 1.0f, decay, lifetime, stringx("NAME"), flags);
  }
  const ai_cue& at(std::size_t i) const { return cues.get_cues()[i]; }

  ai_cue_manager cues;
};

class ai_cues_in_a_level : public brain_level
{
};
} // namespace

TEST_F(ai_cues, ids_come_from_the_counter_the_brains_and_senses_share_and_dead_slots_are_reused)
{
  EXPECT_EQ(add(10, 0, -1), 1u) << "the first cue after the manager's reset";
  EXPECT_EQ(add(10, 0, -1), 2u);
  character("A");
  EXPECT_EQ(add(10, 0, -1), 6u) << "the eyes, the ears and the brain took 3, 4 and 5";
  ASSERT_EQ(cues.get_cues().size(), 3u);
  cues.kill_cue(1);
  EXPECT_TRUE(at(0).is_dead());
  EXPECT_FLOAT_EQ(at(0).intensity, 0.0f);
  EXPECT_EQ(cues.live_count(), 2);
  const uint32_t reused = add(20, 0, -1, ai_cue::flag_visible);
  EXPECT_EQ(reused, 7u) << "a new id in the old slot";
  ASSERT_EQ(cues.get_cues().size(), 3u) << "the list does not grow";
  EXPECT_EQ(at(0).id, 7u);
  EXPECT_EQ(at(0).flags, ai_cue::flag_visible);
  EXPECT_FLOAT_EQ(at(0).age, 0.0f);
  cues.kill_cue(1);
  EXPECT_FALSE(at(0).is_dead()) << "the old id names nothing now";
  cues.kill_cue(99);
  EXPECT_EQ(cues.live_count(), 3);
  // The three slots are all live here, so this cue takes a fourth, and it uses up id 8 although it
  // is born dead.
  EXPECT_EQ(add(5, 0, -1, ai_cue::flag_dead | ai_cue::flag_audible), 8u);
  EXPECT_TRUE(at(3).is_dead()) << "a dead bit among the flags makes a dead cue";
}

TEST_F(ai_cues, cues_age_and_die_by_their_intensity_and_their_lifetime)
{
  const struct
  {
    float intensity;
    float decay;
    float lifetime;
    int dies_at;  // the tick of 1 s it dies in; 0 lives through all five
    const char* what;
  } cases[] = {
      {10, 0, -1, 0, "no decay and no lifetime: until it is killed"},
      {10, 0, 0, 1, "a lifetime of 0 ends at the first tick"},
      {10, 5, -1, 2, "decays to exactly 0 and dies in that tick"},
      {10, 4, -1, 3, "never below 0"},
      {10, 0, 2.5f, 3, "past its lifetime"},
      {-1, 0, -1, 1, "a negative intensity dies at once"},
  };
  for (const auto& c : cases)
  {
    // A fresh manager per row keeps the cue in slot 0. With intensity 10 and decay 4 the ticks
    // leave 6, 2 and then 0 instead of -2, so that row expects 3.
    ai_cue_manager m;
    m.add_cue({0, 0, 0}, nullptr, c.intensity, 0.0f, c.decay, c.lifetime, stringx(), ai_cue::flag_audible);
    int died = 0;
    for (int tick = 1; tick <= 5 && !died; ++tick)
    {
      m.frame_advance(1.0f);
      if (m.get_cues()[0].is_dead())
        died = tick;
    }
    EXPECT_EQ(died, c.dies_at) << c.what;
    EXPECT_GE(m.get_cues()[0].intensity, 0.0f) << c.what;
    if (died)
      EXPECT_FLOAT_EQ(m.get_cues()[0].intensity, 0.0f) << c.what;
  }
}

TEST_F(ai_cues, a_cue_holds_its_source_by_handle)
{
  entity* e = character("SOURCE");
  cues.add_cue({0, 0, 0}, e, 10, 0, 0, -1, stringx(), ai_cue::flag_audible);
  EXPECT_EQ(at(0).get_source(), e);
  characters.clear();
  EXPECT_EQ(at(0).get_source(), nullptr) << "a source that is gone reads as none";
}

TEST_F(ai_cues_in_a_level, the_world_makes_the_manager_with_its_scene_advances_it_and_deletes_it_with_itself)
{
  ASSERT_NE(ai_cue_manager::instance, nullptr);
  ai_cue_manager* m = ai_cue_manager::instance;
  m->add_cue({0, 1, 0}, nullptr, 10, 0, 10, -1, stringx(), ai_cue::flag_audible);
  // Three frames of 0.25 s at a decay of 10 per second take 7.5 from 10. A manager advanced twice
  // a frame would already stand at 0.
  frames(3, 0.25f);
  EXPECT_FLOAT_EQ(m->get_cues()[0].intensity, 2.5f) << "aged once a frame";
  make_world();
  EXPECT_EQ(ai_cue_manager::instance, nullptr) << "gone with its world";
}
