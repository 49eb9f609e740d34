/*
 * Checks how heroes take items lying in the room: who gets them, what each usage type does, which
 * sounds and voice lines follow, and how refused or used-up items behave. A typical test writes
 * item files, loads the level with the items out of reach, then moves them to the hero with place
 * and runs frames, during which the world's pickup pass offers them. Sounds and voice lines depend
 * on time as well as on events, so the number and length of the frames between steps matter. A few
 * tests call give_to_entity or check_world_pickups directly to leave frames out of it.
 */
#include "item_level.h"

#include "ai/ai_interface.h"
#include "ai/ai_voice_box.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "game/world_summary.h"
#include "hero/tarnokx_ai_goal.h"
#include "entity/item.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// The hero stands at (-4, 1, 0) once the level is loaded.
const vector3d at_hero{-4.0f, 1.0f, 0.0f};
// About 8.9 metres from the hero, well beyond his reach and still inside the room.
const vector3d far_off{4.0f, 1.0f, 4.0f};

// Scene lines may name entities in lower case, while the tests look them up in capitals. The cast
// matters because toupper is defined only for unsigned char values and EOF, and a plain char can
// be negative.
std::string up(const char* s)
{
  std::string u(s);
  for (char& c : u)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

int count_of(const std::vector<std::string>& lines, const std::string& line)
{
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Compares pointers, so another item of the same name does not count.
bool kept_active(const entity* e)
{
  const std::vector<entity*>& list = g_world_ptr->get_guaranteed_active();
  return std::find(list.begin(), list.end(), e) != list.end();
}

class item_pickups : public item_level
{
protected:
  // The hero with the hero goal, a voice, and hit and armor points of his own.
  tarnokX_ai_goal* ready_hero(int hit = 1000, int armor = 0)
  {
    tarnokX_ai_goal* goal = give_hero_goal(hero());
    damage_interface* d = hero()->damage_ifc() ? hero()->damage_ifc() : hero()->create_damage_ifc();
    // The maxima go in before the current points, so the points are set against the limits the
    // tests rely on: 1000 hit points and 100 armor points.
    d->set_max_hit_points(1000);
    d->set_hit_points(hit);
    d->set_max_armor_points(100);
    d->set_armor_points(armor);
    return goal;
  }
  // The voice box may speak again at once, as if its line had ended.
  void hush()
  {
    ai_voice_box& voice = hero()->ai_ifc()->get_voice_box();
    voice.queued = false;
    voice.clear_speaking_records_and_such();
  }
  // The level's first frames, in which pickups are silent, pass with nothing near the hero,
  // longer than the shared sound clock waits: it may have sounded in the level before.
  void pass_silent_frames() { frames(item::silent_pickup_frames + 1, 0.05f); }
};
} // namespace

// One row for each usage type, with all items taken in the same frame. The starting values leave
// room for each kind that fills something: 990 of 1000 hit points, no armor and webbing at 50.
TEST_F(item_pickups, each_usage_type_is_handed_over_as_it_says)
{
  struct row
  {
    const char* name;
    item::usage_type_t usage;
    int count;
    bool picked_up;
    bool carried;
    int count_after;
  };
  const row rows[] = {
      {"instant", item::INSTANT, 1, true, false, 0},      {"inventory", item::INVENTORY, 2, true, true, 2},
      {"utility", item::UTILITY, 1, true, true, 1},       {"gun", item::GUN, 6, true, true, 6},
      {"thrown", item::THROWN, 3, true, true, 3},         {"melee", item::MELEE, 1, false, false, 1},
      {"ammo", item::AMMO, 30, true, false, 0},           {"health", item::HEALTH, 25, true, false, 0},
      {"armor", item::ARMOR, 40, true, false, 0},         {"energy", item::ENERGY, 1, true, false, 0},
      {"strength", item::STRENGTH, 1, true, false, 0},    {"permanent", item::PERMANENT, 1, true, false, 0},
  };
  // This local hides the fixture's lines of the same name, which hold the voice lines.
  std::string lines;
  for (const row& r : rows)
  {
    write_item(r.name, {item::usage_type_words[r.usage], r.count});
    lines += std::string("entity ") + r.name + " items\\" + r.name + " pos 4 1 4 chunkend\n";
  }
  ASSERT_EQ(load(lines), "");
  tarnokX_ai_goal* goal = ready_hero(990, 0);
  goal->webbing = 50.0f;
  for (const row& r : rows)
    place(named_item(up(r.name).c_str()), at_hero);
  frames(1);

  for (const row& r : rows)
  {
    const item* it = named_item(up(r.name).c_str());
    ASSERT_NE(it, nullptr) << r.name;
    EXPECT_EQ(it->is_picked_up(), r.picked_up) << r.name;
    // For a kind that is used up on the spot, the lookup must not lead to this item.
    EXPECT_EQ(hero()->find_item_by_name(it->name) == it, r.carried) << r.name;
    EXPECT_EQ(it->get_count(), r.count_after) << r.name;
    EXPECT_EQ(it->is_visible(), !r.picked_up) << r.name;
    if (r.carried)
      EXPECT_TRUE(kept_active(it)) << r.name << " is kept active while carried";
  }
  // The four kinds the hero carries are inventory, utility, gun and thrown.
  EXPECT_EQ(hero()->get_num_items(), 4);
  // 50 and the 30 of the ammo item.
  EXPECT_FLOAT_EQ(goal->webbing, 80.0f);
  // Only 10 of the 25 points fit, yet the pack is used up whole: its row expects a count of 0.
  EXPECT_EQ(hero()->damage_ifc()->get_hit_points().current, 1000) << "990 + 25, held at the maximum";
  EXPECT_EQ(hero()->damage_ifc()->get_armor_points().current, 40);
  // The timer starts at its full duration and may already have lost a frame.
  EXPECT_NEAR(goal->nuke_web_timer, goal->nuke_web_duration, 0.1f);
  EXPECT_NEAR(goal->strength_timer, goal->strength_duration, 0.1f);
}

TEST_F(item_pickups, kinds_that_do_not_apply_leave_the_item_as_it_was)
{
  // The usage word serves as the file and entity name too. It is already in capitals, so
  // named_item finds it without up.
  for (const char* usage : {"AMMO", "ENERGY", "STRENGTH", "HEALTH", "ARMOR", "MELEE"})
    write_item(usage, {usage, 5});
  std::string lines;
  for (const char* usage : {"AMMO", "ENERGY", "STRENGTH", "HEALTH", "ARMOR", "MELEE"})
    lines += std::string("entity ") + usage + " items\\" + usage + " pos 4 1 4 chunkend\n";
  ASSERT_EQ(load(lines), "");
  // The hero has neither a brain nor damage points: no kind of these applies to him.
  for (const char* usage : {"AMMO", "ENERGY", "STRENGTH", "HEALTH", "ARMOR", "MELEE"})
  {
    item* it = named_item(usage);
    // Calls the hand-over directly with no frame in between, so the refusal comes from the item's
    // kind and not from distance or timing.
    EXPECT_FALSE(it->give_to_entity(hero())) << usage;
    EXPECT_EQ(it->get_count(), 5) << usage;
    EXPECT_FALSE(it->is_picked_up()) << usage;
  }
  // Full points refuse health and armor.
  ready_hero(1000, 100);
  for (const char* usage : {"HEALTH", "ARMOR"})
  {
    EXPECT_FALSE(named_item(usage)->give_to_entity(hero())) << usage;
    EXPECT_EQ(named_item(usage)->get_count(), 5) << usage;
  }
  EXPECT_FALSE(named_item("AMMO")->give_to_entity(nullptr));
}

// The sum is taken wide: a huge count from a file fills the points rather than wrapping.
TEST_F(item_pickups, a_huge_pack_fills_the_points_to_their_maximum)
{
  write_item("huge", {"HEALTH", 2147483647});
  ASSERT_EQ(load("entity HUGE items\\huge pos 4 1 4 chunkend\n"), "");
  ready_hero(990);
  // False does not mean refused here. The pack is spent and counts as picked up, but the hero does
  // not carry it, so telling the cases apart takes is_picked_up and the count. As an int, 990 +
  // 2147483647 would overflow.
  EXPECT_FALSE(named_item("HUGE")->give_to_entity(hero()));
  EXPECT_EQ(hero()->damage_ifc()->get_hit_points().current, 1000);
  EXPECT_EQ(named_item("HUGE")->get_count(), 0);
  EXPECT_TRUE(named_item("HUGE")->is_picked_up());
}

TEST_F(item_pickups, inventory_items_stack_apart_and_guns_of_one_name_merge)
{
  write_item("key", {"INVENTORY"});
  write_item("blaster", {"GUN", 6});
  ASSERT_EQ(load("entity KEY_A items\\key pos 4 1 4 chunkend\nentity KEY_B items\\key pos 4 1 3 chunkend\n"
                 "entity GUN_A items\\blaster pos 4 1 2 chunkend\nentity GUN_B items\\blaster pos 4 1 1 chunkend\n"),
            "");
  // The first key and gun are taken before the second pair is moved in, which fixes the order of
  // the list and makes GUN_A the one that keeps the count.
  for (const char* n : {"KEY_A", "GUN_A"})
    place(named_item(n), at_hero);
  frames(1);
  for (const char* n : {"KEY_B", "GUN_B"})
    place(named_item(n), at_hero);
  frames(2);

  // Four items were taken but three are carried: GUN_B gave its 6 to GUN_A, which then holds 12,
  // while the second key has a place of its own.
  ASSERT_EQ(hero()->get_num_items(), 3);
  EXPECT_EQ(hero()->get_item(0), named_item("KEY_A"));
  EXPECT_EQ(hero()->get_item(1), named_item("GUN_A"));
  EXPECT_EQ(hero()->get_item(2), named_item("KEY_B"));
  const item* kept = named_item("GUN_A");
  const item* merged = named_item("GUN_B");
  EXPECT_EQ(kept->get_count(), 12);
  EXPECT_EQ(merged->get_count(), 0);
  EXPECT_TRUE(merged->is_picked_up());
  EXPECT_FALSE(merged->is_visible());
  // The gun that took the count stays carried: hidden and out of the level.
  EXPECT_TRUE(kept->is_picked_up());
  EXPECT_FALSE(kept->is_visible());
}

TEST_F(item_pickups, a_hero_takes_what_lies_within_a_reach_of_one_and_three_quarters)
{
  write_item("near", {"INVENTORY"});
  write_item("far", {"INVENTORY"});
  ASSERT_EQ(load("entity NEAR items\\near pos 4 1 4 chunkend\nentity FAR items\\far pos 4 1 3 chunkend\n"), "");
  // One centimetre inside the reach of 1.75, and the next item one centimetre outside it, along
  // another axis. Both lie at the hero's height, so the offset is the whole distance.
  place(named_item("NEAR"), at_hero + vector3d{1.74f, 0.0f, 0.0f});
  place(named_item("FAR"), at_hero + vector3d{0.0f, 0.0f, -1.76f});
  frames(3);
  EXPECT_TRUE(named_item("NEAR")->is_picked_up());
  EXPECT_FALSE(named_item("FAR")->is_picked_up());
  EXPECT_FALSE(named_item("FAR")->is_touching());
}

TEST_F(item_pickups, one_pickup_sound_plays_in_a_fifth_of_a_second_for_all_items)
{
  const char* names[] = {"first", "second", "third", "fourth"};
  std::string lines;
  for (const char* n : names)
  {
    write_item(n, {"INVENTORY"});
    lines += std::string("entity ") + n + " items\\" + n + " pos 4 1 4 chunkend\n";
  }
  ASSERT_EQ(load(lines), "");
  for (const char* n : names)
    give_groups(named_item(up(n).c_str()), {"PICK_UP"});
  pass_silent_frames();

  // Two taken in one frame, then one a frame later: one sound.
  place(named_item("FIRST"), at_hero);
  place(named_item("SECOND"), at_hero);
  frames(1);
  place(named_item("THIRD"), at_hero);
  frames(1);
  // The sum is checked because either of the two items taken in the same frame may be the one that
  // sounds. Only THIRD, taken a frame later, is known to be silent.
  const int heard = played(named_item("FIRST"), "PICK_UP") + played(named_item("SECOND"), "PICK_UP") +
                    played(named_item("THIRD"), "PICK_UP");
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(played(named_item("THIRD"), "PICK_UP"), 0);
  // A fifth of a second later the next one is heard.
  frames(12);
  place(named_item("FOURTH"), at_hero);
  frames(1);
  EXPECT_EQ(played(named_item("FOURTH"), "PICK_UP"), 1);
  // Holding back the sound must not hold back the pickup.
  for (const char* n : names)
    EXPECT_TRUE(named_item(up(n).c_str())->is_picked_up()) << n;
}

TEST_F(item_pickups, pickups_of_the_first_five_frames_are_silent)
{
  write_item("pack", {"HEALTH", 5});
  write_item("later", {"HEALTH", 5});
  // PACK lies at the hero's feet from the start, so it is taken during the silent frames, while
  // LATER waits out of reach.
  ASSERT_EQ(load("entity PACK items\\pack pos -4 1 0 chunkend\nentity LATER items\\later pos 4 1 4 chunkend\n"), "");
  ready_hero(500);
  give_groups(named_item("PACK"), {"PICK_UP"});
  give_groups(named_item("LATER"), {"PICK_UP"});
  frames(item::silent_pickup_frames);
  EXPECT_TRUE(named_item("PACK")->is_picked_up());
  EXPECT_EQ(played(named_item("PACK"), "PICK_UP"), 0);
  EXPECT_EQ(count_of(lines, "voice: HERO says healed"), 0);
  // Lets a fifth of a second go by, so the shared sound clock cannot be what silences the next
  // pickup.
  frames(12);
  place(named_item("LATER"), at_hero);
  frames(1);
  EXPECT_EQ(played(named_item("LATER"), "PICK_UP"), 1);
  EXPECT_EQ(count_of(lines, "voice: HERO says healed"), 1);
  // Both packs healed, 500 + 5 + 5: silence affects only what is heard.
  EXPECT_EQ(hero()->damage_ifc()->get_hit_points().current, 510);
}

TEST_F(item_pickups, a_refused_pack_speaks_once_then_waits_fifteen_seconds_away)
{
  write_item("pack", {"HEALTH", 5});
  write_item("web", {"AMMO", 5});
  write_item("blade", {"MELEE"});
  ASSERT_EQ(load("entity PACK items\\pack pos 4 1 4 chunkend\nentity WEB items\\web pos 4 1 -4 chunkend\n"
                 "entity BLADE items\\blade pos 0 1 -4 chunkend\n"),
            "");
  // Full hit points are what makes the hero refuse the pack.
  ready_hero(1000);
  pass_silent_frames();
  item* pack = named_item("PACK");
  const std::string deny = "voice: HERO says health_deny";

  place(pack, at_hero);
  frames(1);
  EXPECT_EQ(count_of(lines, deny), 1);
  EXPECT_FLOAT_EQ(pack->get_refusal_timer(), item::refusal_interval);
  // With the voice free again, the silence that follows must come from the refusal timer and not
  // from a line still playing.
  hush();
  frames(30);
  EXPECT_EQ(count_of(lines, deny), 1) << "standing on it says nothing more";
  place(pack, far_off);
  // One second away uses up only a fifteenth of the wait.
  frames(60);
  place(pack, at_hero);
  frames(1);
  EXPECT_EQ(count_of(lines, deny), 1) << "back within fifteen seconds";
  place(pack, far_off);
  // 31 frames of half a second are 15.5 seconds, just past the interval.
  frames(31, 0.5f);
  EXPECT_FLOAT_EQ(pack->get_refusal_timer(), 0.0f);
  place(pack, at_hero);
  frames(1);
  EXPECT_EQ(count_of(lines, deny), 2);
  EXPECT_FALSE(pack->is_picked_up());

  place(pack, far_off);
  hush();
  place(named_item("WEB"), at_hero);
  frames(1);
  EXPECT_EQ(count_of(lines, "voice: HERO says web_deny"), 1) << "web fluid is full";
  place(named_item("WEB"), far_off);
  hush();
  // The number of lines is compared and not one text, so a line of another wording would be
  // noticed as well.
  const std::size_t said = lines.size();
  place(named_item("BLADE"), at_hero);
  frames(1);
  EXPECT_EQ(lines.size(), said) << "other kinds say nothing";
  // The melee item is refused without a word, but its timer starts all the same.
  EXPECT_FLOAT_EQ(named_item("BLADE")->get_refusal_timer(), item::refusal_interval);
}

TEST_F(item_pickups, a_pickup_delay_holds_the_item_back_while_the_hero_stands_on_it)
{
  write_item("key", {"INVENTORY"});
  ASSERT_EQ(load("entity KEY items\\key pos -4 1 0 chunkend\n"), "");
  item* key = named_item("KEY");
  // Set before the first frame, because the key already lies at the hero's feet and would be taken
  // at once.
  key->set_pickup_delay(0.5f);
  // Half a second is 30 frames, so one frame of the delay is left after 29. The two frames below
  // go one past the end, which leaves room for rounding.
  frames(29);
  EXPECT_FALSE(key->is_picked_up());
  EXPECT_GT(key->get_pickup_delay(), 0.0f);
  // While the delay runs, the item is not even marked as touched by the hero standing on it.
  EXPECT_FALSE(key->is_touching());
  frames(2);
  EXPECT_TRUE(key->is_picked_up());
  EXPECT_EQ(hero()->get_item(0), key);
}

TEST_F(item_pickups, a_used_up_item_given_a_count_comes_back_and_can_be_taken_again)
{
  write_item("orb", {"INSTANT"});
  ASSERT_EQ(load("entity ORB items\\orb pos -4 1 0 chunkend\n"), "");
  item* orb = named_item("ORB");
  frames(1);
  ASSERT_TRUE(orb->is_picked_up());
  EXPECT_FALSE(orb->is_visible());
  // Moved away before it gets its count, so that it comes back out of the hero's reach and is not
  // taken again at once.
  place(orb, far_off);
  orb->set_count(3);
  EXPECT_FALSE(orb->is_picked_up());
  EXPECT_TRUE(orb->is_visible());
  EXPECT_TRUE(orb->is_in_active_region());
  frames(2);
  // The two frames leave the count alone; the next pickup then spends all three at once.
  EXPECT_EQ(orb->get_count(), 3);
  place(orb, at_hero);
  frames(1);
  EXPECT_TRUE(orb->is_picked_up());
  EXPECT_EQ(orb->get_count(), 0);
}

// Without the check the second hero would carry the item the first one took.
TEST_F(item_pickups, an_item_taken_whole_goes_to_the_first_hero_only)
{
  write_item("key", {"INVENTORY"});
  write_item("orb", {"INSTANT"});
  ASSERT_EQ(load("entity KEY items\\key pos 4 1 4 chunkend\nentity ORB items\\orb pos 4 1 3 chunkend\n"), "");
  // Half a metre from the first hero, so an item at either of them is within reach of both.
  entity* other = second_hero(at_hero + vector3d{0.5f, 0.0f, 0.0f});
  place(named_item("KEY"), at_hero);
  frames(1);
  EXPECT_EQ(hero()->get_num_items(), 1);
  EXPECT_EQ(other->get_num_items(), 0);
  // One that is used up is not offered further either.
  place(named_item("ORB"), other->get_abs_position());
  frames(1);
  EXPECT_EQ(named_item("ORB")->get_count(), 0);
  EXPECT_EQ(other->get_num_items(), 0);
}

TEST_F(item_pickups, linked_items_go_to_the_hero_with_their_item)
{
  write_item("key", {"INVENTORY"});
  write_item("map", {"UTILITY"});
  // The linked names have no folder, so the files must have been made known, which write_item does
  // for key and map.
  write_item("chest", {"INVENTORY"}, write_linked_items_section({"key", "map"}));
  ASSERT_EQ(load("entity CHEST items\\chest pos -4 1 0 chunkend\n"), "");
  const item* chest = named_item("CHEST");
  frames(1);
  // The chest comes first, followed by its linked items in the order of its file. The chest no
  // longer holds them afterwards.
  ASSERT_EQ(hero()->get_num_items(), 3);
  EXPECT_EQ(hero()->get_item(0), chest);
  EXPECT_EQ(hero()->get_item(1)->name, stringx("KEY"));
  EXPECT_EQ(hero()->get_item(2)->name, stringx("MAP"));
  EXPECT_EQ(chest->get_num_items(), 0);
}

TEST_F(item_pickups, the_world_offers_only_visible_items_that_are_no_brain_weapons)
{
  write_item("hidden", {"INVENTORY"});
  write_item("shown", {"INVENTORY"});
  ASSERT_EQ(load("entity HIDDEN items\\hidden pos -4 1 0 chunkend\nentity SHOWN items\\shown pos -4 1 0 chunkend\n"),
            "");
  named_item("HIDDEN")->set_visible(false);
  // Called directly, with no frame that could change what is visible or active in between.
  item::check_world_pickups();
  EXPECT_FALSE(named_item("HIDDEN")->is_picked_up());
  EXPECT_TRUE(named_item("SHOWN")->is_picked_up());

  // A brain weapon lying at the hero's feet is the brain's, not the hero's to take.
  auto weapon = std::make_unique<handheld_item>(entity_id("WEAPON"), ITEM, EFLAG_VISIBLE);
  weapon->usage_type = item::GUN;
  weapon->set_handheld_flag(handheld_item::BRAIN_WEAPON, true);
  // The world gets only a raw pointer and the test keeps ownership, so the weapon has to be
  // removed again before the unique_ptr deletes it.
  world->add_item(weapon.get());
  place(weapon.get(), at_hero);
  // Makes sure that an inactive region is not the reason the weapon is left alone.
  ASSERT_TRUE(weapon->is_in_active_region());
  item::check_world_pickups();
  EXPECT_FALSE(weapon->is_picked_up());
  // The one item carried is SHOWN.
  EXPECT_EQ(hero()->get_num_items(), 1);
  world->remove_item(weapon.get());
}

TEST_F(item_pickups, a_drawn_item_spins_half_a_turn_a_second)
{
  write_item("gem", {"INVENTORY"});
  write_item("big", {"INVENTORY", 1, 10, 2.0f});
  ASSERT_EQ(load("entity GEM items\\gem pos 2 1 2 chunkend\nentity BIG items\\big pos 2 1 -2 chunkend\n"), "");
  item* gem = named_item("GEM");
  item* big = named_item("BIG");
  // The first quarter of a second passes without the rendered flag. The test sets the flag itself
  // afterwards, and the same time then turns the items.
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(gem->get_abs_po().get_z_facing().z, 1.0f) << "not drawn: no turn";
  for (item* it : {gem, big})
    it->set_flag(EFLAG_RENDERED, true);
  frames(1, 0.25f);
  po eighth;
  // Half a turn a second for 0.25 seconds is an eighth of a turn, or pi / 4.
  eighth.set_rotate_y(std::numbers::pi_v<float> / 4.0f);
  const vector3d facing = gem->get_abs_po().get_z_facing();
  EXPECT_NEAR((facing - eighth.get_z_facing()).length(), 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(facing.x), std::sin(std::numbers::pi_v<float> / 4.0f), 1e-4f);
  EXPECT_NEAR(gem->get_abs_position().x, 2.0f, 1e-5f);
  // The item was written with a scale of 2, which shows as the length of its facing, so the turn
  // must not bring it back to length one.
  EXPECT_NEAR(big->get_abs_po().get_z_facing().length(), 2.0f, 1e-4f);
}

// What a headless run prints of pickups: one line per item taken, none for an item the hero
// only touches, none on the first look.
TEST_F(item_pickups, the_runs_hero_watch_names_each_item_taken_once)
{
  write_item("gem", {"INVENTORY"});
  write_item("fluid", {"AMMO", 20});
  ASSERT_EQ(load("entity GEM items\\gem pos -4 1 0 chunkend\nentity FLUID items\\fluid pos -4 1 0 chunkend\n"), "");
  give_hero_goal(hero());
  hero_event_watch watch;
  // The first poll only takes in the present state and names nothing.
  EXPECT_TRUE(watch.poll(*world).empty());
  frames(1);
  const std::vector<std::string> lines = watch.poll(*world);
  EXPECT_EQ(lines, std::vector<std::string>{"HERO picks up GEM (INVENTORY)"}) << "the fluid is refused at full";
  // The fluid still lies at the hero's feet during these frames, and touching it must not be
  // printed as a pickup.
  frames(3);
  EXPECT_TRUE(watch.poll(*world).empty());
}
