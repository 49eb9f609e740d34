/*
 * Tests the action with which a character works a switch, from taking it out of its pool to
 * flicking the switch and giving back what it held. The fixture makes a lever from a written
 * entity file, and character() builds a worker with its knockdown and wound flags set. Each test
 * takes an action through goal_driver, starts it and steps it; a true from step() means it has
 * finished. The hero is whoever is set in world slot 0, and only the hero is expected to give up
 * the flags while working.
 */
#include "ai/activate_switch_ai_action.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "entity/switch_obj.h"
#include "support/brain_files.h"
#include "support/goal_fixture.h"
#include "support/level_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr uint32_t both_flags =
    activate_switch_ai_action::knockdown_flag | activate_switch_ai_action::wound_reaction_flag;

class activate_switch_test : public level_fixture
{
protected:
  activate_switch_test() : level_fixture("[.ENT]\n\\\n[.ENX]\n\\\n")
  {
    write_brain_files(disc);
    disc.write("lv\\lever.ent", "NEWENT\nnode lever\nswitch\nchunkend\n");
    entity* e = maker.create_entity_or_subclass(stringx("lv\\lever"), entity_id("LEVER"), po_identity_matrix,
                                                stringx(), 0, nullptr);
    // A failed creation or another kind of entity leaves null here, which each test asserts
    // against before it uses the lever.
    lever = e && e->is_a_switch() ? static_cast<switch_obj*>(e) : nullptr;
  }

  // A character with a brain whose knockdown and wound flags are set.
  static std::unique_ptr<entity> character(const char* name)
  {
    auto e = std::make_unique<entity>(entity_id(name), EFLAG_VISIBLE);
    e->create_ai_ifc()->set_flag(both_flags, true);
    return e;
  }

  static bool keeps_both(const entity& e)
  {
    return e.ai_ifc()->get_flag(activate_switch_ai_action::knockdown_flag) &&
           e.ai_ifc()->get_flag(activate_switch_ai_action::wound_reaction_flag);
  }

  // A switch action of the goal, set up as the hero's: slot 7, option 4.
  static activate_switch_ai_action* take(goal_driver& g, switch_obj* s)
  {
    activate_switch_ai_action* a = g.take<activate_switch_ai_action>();
    a->setup(stringx("SWITCH_PUSH"), 7, stringx(), false, false, false, true, false, 1.0f);
    a->set_switch(s);
    return a;
  }

  switch_obj* lever = nullptr;
};

// The hero's locomotion as far as the switch action sees it: whether the action buttons are
// held.
class held_controls : public ai_locomotion
{
public:
  explicit held_controls(ai_interface* owner) : ai_locomotion(owner, HERO) {}
  void set_action_holds_controls(bool on) override { held = on; }
  bool held = false;
};
} // namespace

TEST_F(activate_switch_test, the_heros_controls_are_held_while_the_switch_is_worked)
{
  ASSERT_NE(lever, nullptr);
  auto hero = character("HERO");
  world->set_hero(0, hero.get());
  ai_interface* ai = hero->ai_ifc();
  auto loco = std::make_unique<held_controls>(ai);
  // Taken before std::move empties loco; the AI interface owns the object from then on, and the
  // test only looks at it.
  held_controls* controls = loco.get();
  ai->set_locomotion(std::move(loco));
  goal_driver g(hero.get());
  activate_switch_ai_action* a = take(g, lever);
  g.start(a);
  EXPECT_TRUE(controls->held) << "no action buttons while the switch is worked";
  EXPECT_TRUE(g.step(0.1f));
  EXPECT_FALSE(controls->held) << "given back at the end";

  // A run stopped early gives them back as well.
  g.start(take(g, lever));
  EXPECT_TRUE(controls->held);
  // The run is ended without a step, so the release seen next cannot come from the action
  // finishing normally.
  g.goal->dump_actions();
  EXPECT_FALSE(controls->held);
  // The world was given a plain pointer, and hero is destroyed at the end of the test, so slot 0
  // is cleared first.
  world->set_hero(0, nullptr);
}

// Without the animation in the level's cache the action finishes on its first step, which
// is then the step that flicks; a raised ANIM_ACTION is taken either way.
TEST_F(activate_switch_test, the_switch_is_flicked_once_by_the_worker)
{
  ASSERT_NE(lever, nullptr);
  auto hero = character("HERO");
  world->set_hero(0, hero.get());
  hero->raise_signal(5);
  goal_driver g(hero.get());
  // Counted before the take, so that the equal count after the run shows the action came back.
  const std::size_t pooled = activate_switch_ai_action::free_count();
  EXPECT_GE(pooled, 2u) << "the first brain reserved switch actions";
  activate_switch_ai_action* action = take(g, lever);
  g.start(action);
  EXPECT_FALSE(hero->ai_ifc()->get_flag(both_flags)) << "the hero is not knocked down or wounded meanwhile";
  EXPECT_TRUE(g.step(0.1f)) << "without its animation it finishes on its first step";
  EXPECT_EQ(lever->get_state(), 1);
  EXPECT_EQ(lever->get_flicked_by(), hero.get());
  EXPECT_FALSE(hero->signal_raised(5)) << "the action moment is taken";
  EXPECT_TRUE(keeps_both(*hero)) << "restored";
  EXPECT_EQ(activate_switch_ai_action::free_count(), pooled) << "back in its pool";

  activate_switch_ai_action* again = take(g, lever);
  EXPECT_EQ(again, action) << "the one released last";
  g.start(again);
  g.step(0.1f);
  // The flick toggles: the first run left 1 and this one brings it back to 0, with no signal
  // raised beforehand this time.
  EXPECT_EQ(lever->get_state(), 0) << "a new run flicks again";
  world->set_hero(0, nullptr);
}

TEST_F(activate_switch_test, others_keep_their_flags_and_no_switch_works_nothing)
{
  ASSERT_NE(lever, nullptr);
  auto guard = character("GUARD");
  goal_driver g(guard.get());
  activate_switch_ai_action* a = take(g, nullptr);
  g.start(a);
  EXPECT_TRUE(keeps_both(*guard));
  EXPECT_TRUE(g.step(0.1f));
  EXPECT_FALSE(a->has_flicked());

  g.start(take(g, lever));
  EXPECT_TRUE(keeps_both(*guard)) << "only the hero gives them up";
  g.step(0.1f);
  EXPECT_EQ(lever->get_flicked_by(), guard.get());

  guard.reset();
  // who_pressed_me() passes this pointer on to scripts, so it must not outlast the guard.
  EXPECT_EQ(lever->get_flicked_by(), nullptr) << "a worker that is gone is forgotten";
}
