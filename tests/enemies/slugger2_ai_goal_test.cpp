#include "enemies/thugs/slugger2_ai_goal.h"

#include "ai/block_ai_action.h"
#include "items/melee_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// A melee thug at the origin facing +z, read from its goal block, and the hero in front.
class slugger2_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    thug = fighter("THUG", {0.0f, 0.0f, 0.0f});
    reports = read_goals(thug, "slugger2:\nchunkend");
    goal = static_cast<slugger2_ai_goal*>(thug->ai_ifc()->get_goal(pstring("SLUGGER2")));
  }
  // The hero at the point, taken as the thug's threat.
  void hero_at(const vector3d& at)
  {
    the_hero = hero(at);
    thug->ai_ifc()->set_current_threat(the_hero);
  }
  ai_interface& brain() const { return *thug->ai_ifc(); }

  entity* thug = nullptr;
  entity* the_hero = nullptr;
  slugger2_ai_goal* goal = nullptr;
  std::string reports;
};

struct tuning_case
{
  const char* keyword;
  const char* script;
  float slugger2_ai_goal::* field;
  float fallback;
};

const tuning_case tunings[] = {
    {"reload_time", "RELOAD_TIME", &slugger2_ai_goal::reload_time, 2.0f},
    {"reload_time_var", "RELOAD_TIME_VAR", &slugger2_ai_goal::reload_time_var, 1.0f},
    {"move_time", "MOVE_TIME", &slugger2_ai_goal::move_time, 1.5f},
    {"move_time_var", "MOVE_TIME_VAR", &slugger2_ai_goal::move_time_var, 1.0f},
    {"melee_attack_speed", "MELEE_ATTACK_SPEED", &slugger2_ai_goal::melee_attack_speed, 1.0f},
    {"melee_damage_mod", "MELEE_DAMAGE_MOD", &slugger2_ai_goal::melee_damage_mod, 1.0f},
    {"base_block_chance", "BASE_BLOCK_CHANCE", &slugger2_ai_goal::base_block_chance, 0.0f},
    {"max_block_chance", "MAX_BLOCK_CHANCE", &slugger2_ai_goal::max_block_chance, 0.75f},
    {"block_time", "BLOCK_TIME", &slugger2_ai_goal::block_time, 2.0f},
    {"block_time_var", "BLOCK_TIME_VAR", &slugger2_ai_goal::block_time_var, 0.5f},
    {"block_damage_mod", "BLOCK_DAMAGE_MOD", &slugger2_ai_goal::block_damage_mod, 0.5f},
    {"block_reload_time", "BLOCK_RELOAD_TIME", &slugger2_ai_goal::block_reload_time, 1.5f},
    {"block_reload_time_var", "BLOCK_RELOAD_TIME_VAR", &slugger2_ai_goal::block_reload_time_var, 0.5f},
    {"movement_speed", "MOVEMENT_SPEED", &slugger2_ai_goal::movement_speed, 1.0f},
    {"priority_mod", "PRIORITY_MOD", &slugger2_ai_goal::priority_mod, 1.0f},
};
} // namespace

TEST_F(slugger2_goal, every_key_round_trips_by_keyword_and_by_script_name)
{
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(reports, "");
  slugger2_ai_goal fresh(thug->ai_ifc());
  std::string block = "slugger2:\n";
  float value = 10.0f;
  for (const tuning_case& c : tunings)
  {
    EXPECT_FLOAT_EQ(fresh.*c.field, c.fallback) << c.keyword;
    block += std::string(c.keyword) + " " + std::to_string(value) + "\n";
    value += 1.0f;
  }
  EXPECT_EQ(read_goals(thug, block + "chunkend"), "");
  value = 10.0f;
  for (const tuning_case& c : tunings)
  {
    float got = -1.0f;
    EXPECT_FLOAT_EQ(goal->*c.field, value) << c.keyword;
    EXPECT_TRUE(goal->get_num(pstring(c.script), got)) << c.script;
    EXPECT_FLOAT_EQ(got, value) << c.script;
    EXPECT_TRUE(goal->set_num(pstring(c.script), value + 100.0f)) << c.script;
    EXPECT_FLOAT_EQ(goal->*c.field, value + 100.0f) << c.script;
    value += 1.0f;
  }
  float got = 0.0f;
  EXPECT_FALSE(goal->set_num(pstring("NO_SUCH_VALUE"), 1.0f));
  EXPECT_FALSE(goal->get_num(pstring("NO_SUCH_VALUE"), got));
}

TEST_F(slugger2_goal, a_copy_takes_the_tuning_but_not_the_priority_modifier)
{
  read_goals(thug, "slugger2:\nreload_time 4\nbase_block_chance 0.3\npriority_mod 5\nchunkend");
  entity* other = fighter("OTHER", {3.0f, 0.0f, 0.0f});
  std::unique_ptr<ai_goal> copy(goal->make_copy(other->ai_ifc()));
  auto* c = static_cast<slugger2_ai_goal*>(copy.get());
  EXPECT_FLOAT_EQ(c->reload_time, 4.0f);
  EXPECT_FLOAT_EQ(c->base_block_chance, 0.3f);
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f);
  EXPECT_EQ(c->get_owner(), other->ai_ifc());
}

TEST_F(slugger2_goal, an_unknown_keyword_warns_and_reading_goes_on_and_a_repeated_block_retunes)
{
  const std::string out = read_goals(thug, "slugger2:\nswing_wildly 3\nreload_time 5\nchunkend");
  EXPECT_NE(out.find("Unknown chunk 'swing_wildly' in goal 'slugger2' for entity THUG"), std::string::npos) << out;
  EXPECT_FLOAT_EQ(goal->reload_time, 5.0f) << "the keyword after the unknown one was read";
  int goals_of_type = 0;
  for (const auto& g : brain().get_goals())
    goals_of_type += g->get_type() == pstring("SLUGGER2") ? 1 : 0;
  EXPECT_EQ(goals_of_type, 1) << "the repeated block retuned the goal it had built";
}

TEST_F(slugger2_goal, a_bad_value_is_reported_with_its_file)
{
  const std::string out = read_goals(thug, "slugger2:\nreload_time fast\nchunkend", "badthug.txt");
  EXPECT_NE(out.find("badthug.txt"), std::string::npos) << out;
}

TEST_F(slugger2_goal, votes_for_a_live_target_and_at_once_for_a_new_threat)
{
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "no target";
  hero_at({0.0f, 0.0f, 3.0f});
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.75f);
  brain().set_flag(ai_interface::flag_new_threat, true);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.0f);
  brain().set_flag(ai_interface::flag_new_threat, false);
  the_hero->damage_ifc()->apply_damage(thug, 1000, DAMAGE_MELEE, ZEROVEC, YVEC, 0, pstring(), ZEROVEC);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "a dead target";
}

TEST_F(slugger2_goal, closes_on_a_far_target_by_path_and_a_middle_one_by_jockeying)
{
  struct close_case
  {
    float z;
    bool jockeys;
    bool by_path;
    const char* what;
  };
  const close_case cases[] = {
      {9.0f, false, true, "beyond 7 m it walks there"},
      {6.0f, true, false, "between 5 and 7 m it jockeys straight at the target"},
  };
  for (const close_case& c : cases)
  {
    hero_at({0.0f, 0.0f, c.z});
    brain().stop_movement(true);
    brain().stop_jockey();
    goal->closing_in = false;
    goal->update_movement(frame, 0.0f, c.z);
    EXPECT_EQ(brain().is_jockeying(), c.jockeys) << c.what;
    EXPECT_EQ(goal->closing_in, c.jockeys) << c.what;
    if (c.by_path)
      EXPECT_NEAR(brain().get_locomotion()->get_destination().z, c.z, 1e-4f) << c.what;
    world->destroy_entity(the_hero);
  }
}

TEST_F(slugger2_goal, punches_within_reach_and_only_there)
{
  hero_at({0.0f, 0.0f, 1.8f});
  goal->do_attack(the_hero, frame, 0.0f, 1.8f, nullptr);
  EXPECT_FALSE(goal->has_actions()) << "1.8 m is past the punch's 1.75";
  EXPECT_TRUE(brain().is_jockeying()) << "it closes instead";

  place(the_hero, {0.0f, 0.0f, 1.5f});
  enemy_random::queue({32767});
  goal->do_attack(the_hero, frame, 0.0f, 1.5f, nullptr);
  ASSERT_TRUE(goal->has_actions());
  EXPECT_FLOAT_EQ(goal->attack_timer, 3.0f) << "reload_time + reload_time_var at u = 1";
  EXPECT_TRUE(goal->attack_started);
  EXPECT_EQ(brain().get_attack_target(), the_hero);
  EXPECT_FALSE(brain().is_jockeying());
  const ai_radio_message& warned = the_hero->ai_ifc()->get_radio().get_message();
  EXPECT_TRUE(warned.pending && warned.kind == RADIO_ATTACK_BEGIN) << "the victim is warned";
}

TEST_F(slugger2_goal, a_melee_item_lengthens_the_reach_and_a_target_2_m_up_is_never_attacked)
{
  melee_item bat(entity_id("BAT"), ITEM, 0u);
  bat.ext_range = 1.0f;
  hero_at({0.0f, 0.0f, 1.8f});
  goal->do_attack(the_hero, frame, 0.0f, 1.8f, &bat);
  EXPECT_TRUE(goal->has_actions()) << "reach 1.75 + 0.75 x 1.0 = 2.5: the swing starts at once";
  goal->dump_actions();
  goal->attack_started = false;

  place(the_hero, {0.0f, 2.1f, 0.5f});
  const float dist = (the_hero->get_abs_position() - thug->get_abs_position()).length();
  goal->do_attack(the_hero, frame, 0.0f, dist, &bat);
  EXPECT_FALSE(goal->has_actions()) << "within reach but 2.1 m above";
  EXPECT_FALSE(goal->attack_started);
}

TEST_F(slugger2_goal, the_attack_pause_holds_while_an_action_runs)
{
  hero_at({0.0f, 0.0f, 1.5f});
  goal->going_into_service();
  goal->attack_timer = 1.0f;
  goal->critical_processing(0.25f);
  EXPECT_FLOAT_EQ(goal->attack_timer, 0.75f) << "no action: the pause runs down";
  enemy_random::queue({16384});
  goal->attack_timer = 0.0f;
  goal->do_attack(the_hero, frame, 0.0f, 1.5f, nullptr);
  ASSERT_TRUE(goal->has_actions());
  const float paused = goal->attack_timer;
  goal->critical_processing(0.25f);
  EXPECT_FLOAT_EQ(goal->attack_timer, paused) << "frozen while the punch runs";
}

TEST_F(slugger2_goal, steps_back_after_a_punch_and_side_steps_when_its_move_timer_runs_out)
{
  hero_at({0.0f, 0.0f, 3.0f});
  goal->attack_started = true;
  goal->move_timer = 10.0f;
  goal->update_movement(frame, 0.0f, 3.0f);
  EXPECT_FALSE(goal->attack_started);
  ASSERT_TRUE(brain().is_jockeying());
  EXPECT_NEAR(brain().get_locomotion()->get_jockey_dir().z, -1.0f, 1e-4f) << "straight back";

  struct side_case
  {
    int parity_draw;
    float x_sign;
  };
  for (const side_case& c : {side_case{2, 1.0f}, side_case{3, -1.0f}})
  {
    brain().stop_jockey();
    brain().set_reached_dest(true);
    goal->closing_in = false;
    goal->move_timer = 0.0f;
    // u = 0.75 gives a = 0.5, b = 1.5; then the side; then the next move time at u = 0.
    enemy_random::queue({24575, c.parity_draw, 0});
    goal->update_movement(frame, 0.0f, 3.0f);
    ASSERT_TRUE(brain().is_jockeying());
    const vector3d dir = brain().get_locomotion()->get_jockey_dir();
    const vector3d x = thug->get_abs_po().get_x_facing();
    const float expect_side = c.x_sign * 0.5f / std::sqrt(0.5f * 0.5f + 1.5f * 1.5f);
    EXPECT_NEAR(dir.x * x.x + dir.z * x.z, expect_side, 1e-3f) << c.parity_draw;
    EXPECT_LT(dir.z, 0.0f) << "and backwards";
    EXPECT_FLOAT_EQ(goal->move_timer, 0.5f) << "move_time - move_time_var at u = 0";
    EXPECT_EQ(enemy_random::queued(), 0);
  }
}

TEST_F(slugger2_goal, blocks_only_attacks_its_target_warns_it_of_and_caps_the_chance)
{
  hero_at({0.0f, 0.0f, 1.5f});
  entity* bystander = hero({2.0f, 0.0f, 2.0f}, "BYSTANDER");
  struct block_case
  {
    float base;
    entity* sender;
    int combo_number;
    int draw;
    bool blocks;
    const char* what;
  };
  const block_case cases[] = {
      {0.0f, the_hero, 1, 0, false, "the default chance 0 never blocks"},
      {0.5f, nullptr, 1, 0, false, "no warning, no block"},
      {0.5f, bystander, 1, 0, false, "a warning from another than the target"},
      {0.3f, the_hero, 3, 24600, false, "0.9 capped to 0.75: above it does not"},
      {0.3f, the_hero, 3, 24575, true, "0.9 capped to 0.75: u = 0.75 still blocks"},
      {0.5f, the_hero, 1, 16383, true, "u just under the chance"},
  };
  for (const block_case& c : cases)
  {
    goal->base_block_chance = c.base;
    goal->block_requested = false;
    goal->block_reload_timer = 0.0f;
    brain().flags2 &= ~ai_interface::flags2_no_wound;
    brain().get_radio().frame_advance(0.0f);
    if (c.sender)
    {
      ai_radio_message m(c.sender->ai_ifc(), RADIO_ATTACK_BEGIN, -1.0f);
      m.param = c.combo_number;
      c.sender->ai_ifc()->send_message(&brain(), m);
    }
    enemy_random::clear_queue();
    enemy_random::queue({c.draw});
    goal->critical_processing(frame);
    EXPECT_EQ(goal->block_requested, c.blocks) << c.what;
    EXPECT_EQ((brain().flags2 & ai_interface::flags2_no_wound) != 0, c.blocks) << c.what;
  }
  enemy_random::clear_queue();
  enemy_random::queue({0, 0});
  goal->frame_advance(frame);
  EXPECT_FALSE(goal->block_requested);
  ASSERT_TRUE(goal->has_actions()) << "the block is raised";
  EXPECT_TRUE(goal->running_action(goal->block_action));
  EXPECT_FLOAT_EQ(goal->block_reload_timer, 1.0f) << "block_reload_time - var at u = 0";
  EXPECT_FALSE(goal->allow_block()) << "the reload holds off the next block";
}

TEST_F(slugger2_goal, hit_effects_go_where_the_blow_lands_heavy_ones_apart)
{
  hero_at({0.0f, 0.0f, 1.5f});
  struct fx_case
  {
    int type;
    unsigned flags;
    bool heavy;
  };
  const fx_case cases[] = {
      {DAMAGE_MELEE, 0u, false},       {6, 0u, true},           {DAMAGE_MELEE, 0x2000u, true},
      {DAMAGE_MELEE, 0x10u, true},     {6, 0x800u, false},      {DAMAGE_MELEE, 0x2000u | 0x1000u, false},
  };
  for (const fx_case& c : cases)
  {
    const int large = goal->large_hit_fx.spawn_count;
    const int small = goal->small_hit_fx.spawn_count;
    enemy_random::queue({32767});
    goal->set_hit_info(the_hero, 10, c.type, c.flags);
    enemy_random::clear_queue();
    EXPECT_EQ(goal->large_hit_fx.spawn_count - large, c.heavy ? 1 : 0) << c.type << " " << c.flags;
    EXPECT_EQ(goal->small_hit_fx.spawn_count - small, c.heavy ? 0 : 1) << c.type << " " << c.flags;
  }
  const int before = goal->small_hit_fx.spawn_count;
  goal->set_hit_info(nullptr, 10, DAMAGE_MELEE, 0u);
  EXPECT_EQ(goal->small_hit_fx.spawn_count, before) << "no victim, no effect";

  const cached_special_effect::fx_cache* cache = goal->small_hit_fx.get_cache();
  ASSERT_TRUE(cache && !cache->entries.empty()) << "the shared effect's entities are ready";
  const std::size_t slot = cache->next;
  goal->set_hit_info(the_hero, 10, DAMAGE_MELEE, 0u);
  const entity* fx = script_handles::find_as<entity>(cache->entries[slot].entity);
  ASSERT_NE(fx, nullptr);
  const vector3d at = fx->get_abs_position();
  EXPECT_GT(at.z, 0.5f) << "on the victim's near side, not at the thug";
  EXPECT_LT(at.z, 1.5f);
}

TEST_F(slugger2_goal, in_a_real_fight_the_thug_closes_and_punches_the_hero_down_by_its_blows)
{
  static std::vector<std::string> lines;
  lines.clear();
  g_ai_service_hooks.event_line = [](const char* text) { lines.emplace_back(text); };
  read_goals(thug, "slugger2:\nmelee_damage_mod 1.5\nchunkend");
  hero_at({0.0f, 0.0f, 4.0f});
  run(240, frame);
  g_ai_service_hooks.event_line = nullptr;
  const auto shown = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(shown("slugger2 wins for THUG"));
  EXPECT_TRUE(shown("slugger2 state 3 for THUG")) << "attacking";
  EXPECT_TRUE(shown("attack_ai_action into service for THUG"));
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_NE(lines[i], lines[i - 1]) << "a state is shown when it changes, not every frame";
  EXPECT_EQ(brain().get_current_goal(), goal);
  EXPECT_TRUE(brain().get_flag(ai_interface::flag_combat_goal));
  const int left = static_cast<int>(the_hero->get_hit_points());
  EXPECT_LT(left, 100) << "punches landed";
  EXPECT_EQ((100 - left) % 15, 0) << "in whole punches of 10 x melee_damage_mod";
  brain().push_disable();
  run(2, frame);
  EXPECT_FALSE(brain().get_flag(ai_interface::flag_combat_goal)) << "cleared out of service";
}
