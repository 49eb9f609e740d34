/*
 * Checks switches built by the entity maker from a small .ent file and its .enx keywords. Flicking
 * a switch changes its state between 0 and 1, remembers who did it, and raises the toggle signal
 * followed by on or off. The tests watch this through callbacks and through the raised marks,
 * which stay set until they are cleared. Making the same name again yields a copy that has the
 * settings but not the flick history.
 */
#include "entity/switch_obj.h"

#include "core/chunk_file.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "level/entity_maker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Kept outside the fixture because the callbacks capture nothing and need a place they can reach.
// It outlives a test, so it must be cleared before use.
std::vector<std::string> heard;

class switch_test : public level_fixture
{
protected:
  switch_test() : level_fixture("[.ENT]\n\\\n[.ENX]\n\\\n") {}

  // The switch the maker builds from lv\NAME.ent and its extension text.
  switch_obj* make(const char* name, const std::string& enx, const char* id)
  {
    disc.write(std::string("lv\\") + name + ".ent", std::string("NEWENT\nnode ") + name + "\nswitch\nchunkend\n");
    disc.write(std::string("lv\\") + name + ".enx", enx);
    entity* e = maker.create_entity_or_subclass(stringx((std::string("lv\\") + name).c_str()), entity_id(id),
                                                po_identity_matrix, stringx(), 0, nullptr);
    // A failed check doesn't stop the function, so the type is tested again before the cast, and
    // null goes back for the caller's ASSERT to catch.
    EXPECT_TRUE(e && e->is_a_switch());
    return e && e->is_a_switch() ? static_cast<switch_obj*>(e) : nullptr;
  }
};
} // namespace

TEST_F(switch_test, flicks_toggle_and_raise_toggle_then_on_or_off)
{
  // The empty extension text leaves the settings at their defaults, so the checks below describe a
  // plain switch.
  switch_obj* lever = make("lever", "", "LEVER");
  ASSERT_NE(lever, nullptr);
  EXPECT_EQ(lever->get_flavor(), SWITCH);
  EXPECT_TRUE(lever->get_ext_flag(EXFLAG_SPECIAL_TARGET));
  EXPECT_TRUE(lever->get_flag(EFLAG_MAY_MOVE));
  EXPECT_EQ(lever->get_state(), 0);
  EXPECT_TRUE(lever->can_be_flipped());
  EXPECT_EQ(lever->get_flicked_by(), nullptr) << "nobody flicked it yet";

  heard.clear();
  lever->signal_ptr(switch_obj::SWITCH_TOGGLE)
      ->add_callback([](signaller*, const char*) { heard.emplace_back("toggle"); }, nullptr, false);
  lever->signal_ptr(switch_obj::SWITCH_ON)->add_callback([](signaller*, const char*) { heard.emplace_back("on"); },
                                                         nullptr, false);
  auto hand = std::make_unique<entity>(entity_id("HAND"), 0);
  // Moves the state from 0 to 1, so on follows toggle; the recorded order shows that toggle is
  // raised first.
  lever->flick(hand.get());
  EXPECT_EQ(heard, (std::vector<std::string>{"toggle", "on"}));
  EXPECT_EQ(lever->get_state(), 1);
  EXPECT_TRUE(lever->signal_raised(switch_obj::SWITCH_TOGGLE));
  EXPECT_TRUE(lever->signal_raised(switch_obj::SWITCH_ON));
  EXPECT_FALSE(lever->signal_raised(switch_obj::SWITCH_OFF));
  EXPECT_EQ(lever->get_flicked_by(), hand.get());
  // Without this, the on mark left by the first flick would still be set when the second is
  // checked for off alone.
  for (unsigned id : {switch_obj::SWITCH_TOGGLE, switch_obj::SWITCH_ON, switch_obj::SWITCH_OFF})
    lever->clear_signal_raised(id);
  // A flick needs no flicker: null is accepted and the state still goes from 1 back to 0.
  lever->flick(nullptr);
  EXPECT_EQ(lever->get_state(), 0);
  EXPECT_TRUE(lever->signal_raised(switch_obj::SWITCH_OFF));
  EXPECT_FALSE(lever->signal_raised(switch_obj::SWITCH_ON));

  lever->flick(hand.get());
  hand.reset();
  EXPECT_EQ(lever->get_flicked_by(), nullptr) << "a flicker that is gone is forgotten";

  EXPECT_STREQ(lever->get_signal_name(switch_obj::SWITCH_TOGGLE), "switch_obj::SWITCH_TOGGLE");
  EXPECT_STREQ(lever->get_signal_name(switch_obj::SWITCH_OFF), "switch_obj::SWITCH_OFF");
  // Signals that belong to the entity base keep the names of its own table.
  EXPECT_STREQ(lever->get_signal_name(entity::DAMAGED), entity::entity_signal_names[entity::DAMAGED]);
  switch_obj::register_signals();
  // The id registered under the name must equal the enum's number, so that both lead to the same
  // signal.
  EXPECT_EQ(signal_manager::instance->get_id(stringx("switch_obj::SWITCH_ON")), switch_obj::SWITCH_ON);
}

TEST_F(switch_test, keywords_set_the_settings_and_copies_start_fresh)
{
  switch_obj* alarm = make("alarm", "single_flip\nalarm\nradius_mod 2.5\nno_web_target\nignore_hero\n", "ALARM");
  ASSERT_NE(alarm, nullptr);
  EXPECT_TRUE(alarm->is_alarm());
  EXPECT_FLOAT_EQ(alarm->get_radius_mod(), 2.5f);
  EXPECT_FALSE(alarm->can_web_target());
  EXPECT_TRUE(alarm->ignore_hero());
  alarm->flick(nullptr);
  EXPECT_FALSE(alarm->can_be_flipped()) << "single flip";
  // flick doesn't ask can_be_flipped, so a caller that wants to respect single_flip must ask
  // first. The state goes from 1 back to 0.
  alarm->flick(nullptr);
  EXPECT_EQ(alarm->get_state(), 0) << "a forced second flick still toggles";

  // Uses the maker directly, so the files are not written again and the switch comes from the
  // already loaded alarm. That one is back at state 0 too, so it is can_be_flipped that tells a
  // fresh copy from a used one.
  auto* copy = static_cast<switch_obj*>(maker.create_entity_or_subclass(stringx("lv\\alarm"), entity_id("ALARM2"),
                                                                        po_identity_matrix, stringx(), 0, nullptr));
  ASSERT_TRUE(copy && copy->is_a_switch());
  EXPECT_NE(copy, alarm);
  EXPECT_TRUE(copy->is_alarm());
  EXPECT_FLOAT_EQ(copy->get_radius_mod(), 2.5f);
  EXPECT_TRUE(copy->ignore_hero());
  EXPECT_TRUE(copy->can_be_flipped()) << "a copy of a flicked template was never flicked";
  EXPECT_EQ(copy->get_state(), 0);
  EXPECT_EQ(copy->get_flicked_by(), nullptr);

  // Keywords take effect in the order read: multi_flip comes after single_flip and wins, so one
  // flick leaves the switch usable.
  switch_obj* button = make("button", "single_flip\nmulti_flip\nweb_target\nnon_alarm\n", "BUTTON");
  ASSERT_NE(button, nullptr);
  button->flick(nullptr);
  EXPECT_TRUE(button->can_be_flipped());
  EXPECT_TRUE(button->can_web_target());
  EXPECT_FALSE(button->is_alarm());
}
