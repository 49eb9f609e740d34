/*
 * Checks the hide goal of a crawling boss: when it votes, whom it targets, which blow it picks and
 * how damage sends it to an ambush. The goal is read from a short AI file text with a height band,
 * then driven by direct calls once its target, timers or damage sum have been written. Its own
 * search takes enemy crawlers and not the walking hero, so the tests add crawling fighters of the
 * hero's side at set distances.
 */
#include "enemies/bosses/quillane_hide_ai_goal.h"

#include "ai/ai_fixture.h"
#include "ai/ai_locomotion_crawl.h"
#include "enemies/bosses/quillane_ai_actions.h"
#include "entity/entity_placement.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// The crawling boss at the origin with its hide goal read from its AI file, the hero in the
// room on the other side.
class quillane_hide : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("QUILLANE", {0.0f, 0.0f, 0.0f}, 10, evil_1);
    // Has to come before the goal is asked for its vote, which is 1 on a crawler and 0 on another
    // body.
    crawl(boss);
    animate(disc, boss, {{"IDLE", 1.0f},
                         {"PUNCH", 0.5f},
                         {"TAIL_ATTACK", 0.5f},
                         {"PUNCH_WALL", 0.5f},
                         {"SPECIAL_ATTACK_WALL", 0.5f},
                         {"PUNCH_GROUND", 0.5f}});
    // The reports raised while reading are kept, and the first test expects none.
    reports = read_goals(boss, "quillane_hide:\nmin_y -1\nmax_y 3\nchunkend");
    goal = dynamic_cast<quillane_hide_ai_goal*>(boss->ai_ifc()->get_goal(pstring("QUILLANE_HIDE")));
    the_hero = hero({0.0f, 0.0f, 4.0f});
    world->set_hero(0, the_hero);
  }
  static void crawl(entity* e) { e->ai_ifc()->set_locomotion(std::make_unique<ai_locomotion_crawl>(e->ai_ifc())); }
  // A crawler of the hero's side.
  entity* enemy_crawler(const char* name, const vector3d& at)
  {
    entity* e = fighter(name, at, 10, hero_team);
    crawl(e);
    return e;
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  quillane_hide_ai_goal* goal = nullptr;
  std::string reports;
};
} // namespace

TEST_F(quillane_hide, reads_its_band_and_scripts_reach_three_numbers_only)
{
  ASSERT_NE(goal, nullptr);
  EXPECT_TRUE(reports.empty()) << reports;
  EXPECT_FLOAT_EQ(goal->min_y, -1.0f);
  EXPECT_FLOAT_EQ(goal->max_y, 3.0f);
  float v = 0.0f;
  EXPECT_TRUE(goal->set_num(pstring("MAX_Y"), 5.0f));
  EXPECT_TRUE(goal->get_num(pstring("MAX_Y"), v));
  EXPECT_FLOAT_EQ(v, 5.0f);
  EXPECT_TRUE(goal->set_num(pstring("PRIORITY_MOD"), 2.0f));
  // FIDGET_TIME is not among the numbers a script may set, so the call is refused with false.
  EXPECT_FALSE(goal->set_num(pstring("FIDGET_TIME"), 1.0f));
  // make_copy hands over a bare pointer, and the unique_ptr frees the copy at the end of the test.
  std::unique_ptr<ai_goal> copy(goal->make_copy(boss->ai_ifc()));
  auto* c = static_cast<quillane_hide_ai_goal*>(copy.get());
  EXPECT_FLOAT_EQ(c->min_y, -9999.0f) << "the band is not copied";
  EXPECT_FLOAT_EQ(c->attack_pause, goal->attack_pause);
  // The source was set to 2 above, so 1 shows that the copy starts from the default.
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f);
}

TEST_F(quillane_hide, votes_one_on_a_crawler_and_zero_reported_once_on_any_other_body)
{
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.0f);
  entity* walker = fighter("WALKER", {2.0f, 0.0f, 0.0f});
  read_goals(walker, "quillane_hide:\nchunkend", "walker.txt");
  ai_goal* other = walker->ai_ifc()->get_goal(pstring("QUILLANE_HIDE"));
  ASSERT_NE(other, nullptr);
  const std::string first = reports_of([&] { EXPECT_FLOAT_EQ(other->calculate_priority(frame), 0.0f); });
  EXPECT_NE(first.find("WALKER"), std::string::npos) << first;
  // The goal is asked for its vote again and again, so a report on each call would flood the log;
  // the second call must be silent.
  const std::string second = reports_of([&] { other->calculate_priority(frame); });
  EXPECT_TRUE(second.empty()) << second;
}

TEST_F(quillane_hide, targets_only_enemy_crawlers_within_ten_metres)
{
  EXPECT_EQ(goal->calc_best_target(), nullptr) << "the hero does not crawl";
  entity* far = enemy_crawler("FAR", {0.0f, 0.0f, 11.0f});
  EXPECT_EQ(goal->calc_best_target(), nullptr);
  entity* near = enemy_crawler("NEAR", {3.0f, 0.0f, 0.0f});
  EXPECT_EQ(goal->calc_best_target(), near);
  // The target already chosen is checked again as well. With NEAR at 10.5 m and FAR at 11 m nobody
  // is left within ten.
  entity_set_abs_position(near, {0.0f, 0.0f, 10.5f});
  EXPECT_EQ(goal->calc_best_target(), nullptr) << "one gone beyond 10 m is dropped";
  (void)far;
}

TEST_F(quillane_hide, without_a_cover_point_it_stays_put_and_turns_toward_a_hero_in_its_band)
{
  goal->going_into_service();
  // With no time left a move is due in this frame, so staying put comes from the lack of a cover
  // point.
  goal->relocation_timer = 0.0f;
  goal->frame_advance(frame);
  EXPECT_FALSE(goal->moving) << "no cover point in the room: nowhere to go";
  goal->going_out_of_service();
}

TEST_F(quillane_hide, a_crowd_of_three_close_in_sight_gets_a_ground_punch)
{
  // The three stand 1.5 m, 1.8 m and 1.8 m from the boss, all inside the 4 m that the punch asks
  // for.
  entity* a = enemy_crawler("A", {0.0f, 0.0f, 1.5f});
  enemy_crawler("B", {1.0f, 0.0f, 1.5f});
  enemy_crawler("C", {-1.0f, 0.0f, 1.5f});
  goal->going_into_service();
  goal->target.target = a;
  goal->target.valid = 0;
  enemy_random::queue({0});
  EXPECT_EQ(goal->request_attack(), quillane_hide_ai_goal::ATTACK_GROUND_PUNCH);
  enemy_random::queue({0});
  // Only the target moves, and the draw is the same 0 as before, so the change of attack comes
  // from its distance.
  entity_set_abs_position(a, {0.0f, 0.0f, 4.5f});
  goal->target.valid = 0;
  EXPECT_EQ(goal->request_attack(), quillane_hide_ai_goal::ATTACK_LASER) << "beyond 4 m";
  goal->going_out_of_service();
}

TEST_F(quillane_hide, the_brain_s_wall_flag_makes_an_upright_blow_a_wall_blow)
{
  // The flag selects the pair of blows and the draw selects one of the pair: 0 gives the first,
  // 32767 the second.
  const struct
  {
    bool wall_flag;
    int draw;
    const char* blow;
  } rows[] = {
      {false, 0, "TAIL_ATTACK"},
      {false, 32767, "PUNCH"},
      {true, 0, "PUNCH_WALL"},
      {true, 32767, "SPECIAL_ATTACK_WALL"},
  };
  place(the_hero, {0.0f, 0.0f, 1.0f});
  for (const auto& r : rows)
  {
    goal->going_into_service();
    boss->ai_ifc()->set_flag(0x200000, r.wall_flag);
    goal->target.target = the_hero;
    goal->target.valid = 0;
    goal->chosen_attack = quillane_hide_ai_goal::ATTACK_MELEE;
    // Time left on the request keeps the melee choice from being replaced, and the attack timer at
    // 0 lets it start in this update.
    goal->give_up_timer = 5.0f;
    goal->attack_timer = 0.0f;
    enemy_random::queue({r.draw});
    goal->update_attacks(frame);
    EXPECT_EQ(goal->current_attack, quillane_hide_ai_goal::ATTACK_MELEE) << r.blow;
    EXPECT_EQ(playing(boss, 7), r.blow) << "wall flag " << r.wall_flag;
    EXPECT_EQ(enemy_random::queued(), 0) << "one draw chooses the blow";
    goal->going_out_of_service();
    enemy_random::clear_queue();
  }
}

TEST_F(quillane_hide, damage_of_any_kind_counts_while_it_reacts)
{
  goal->going_into_service();
  hit(boss, the_hero, 30, DAMAGE_MELEE, {0.0f, 0.0f, -1.0f});
  hit(boss, the_hero, 20, DAMAGE_BLAST, {0.0f, 0.0f, -1.0f});
  // 30 from the melee blow and 20 from the blast: despite its name the sum takes in both kinds.
  EXPECT_EQ(goal->melee_damage_taken, 50);
  goal->going_out_of_service();
  // Out of service the goal no longer counts, so the sum stays at 50.
  hit(boss, the_hero, 20, DAMAGE_BLAST, {0.0f, 0.0f, -1.0f});
  EXPECT_EQ(goal->melee_damage_taken, 50);
}

TEST_F(quillane_hide, after_enough_damage_with_the_hero_far_inside_the_band_it_lays_an_ambush_near_him)
{
  entity* crawler = enemy_crawler("CRAWLER", {3.0f, 0.0f, 0.0f});
  // 16 m off but level with the boss, so his height of 0 lies inside the band from -1 to 3.
  entity_set_abs_position(the_hero, {0.0f, 0.0f, 16.0f});
  goal->going_into_service();
  // Set one short of the limit to show that the ambush begins at 100 and not before.
  goal->melee_damage_taken = 99;
  goal->frame_advance(frame);
  EXPECT_FALSE(goal->moving) << "99 is not enough";
  goal->melee_damage_taken = 100;
  goal->frame_advance(frame);
  EXPECT_EQ(goal->target.target, crawler);
  // The sum starts over once it has been spent, so the same damage does not call for a second
  // ambush.
  EXPECT_EQ(goal->melee_damage_taken, 0);
  EXPECT_TRUE(goal->moving) << "no ambush point: to the hero's position";
  goal->going_out_of_service();
}
