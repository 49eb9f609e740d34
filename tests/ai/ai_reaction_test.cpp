#include "voice_groups.h"
#include "brain_level.h"

#include "ai/death_ai_goal.h"
#include "ai/exploded_ai_goal.h"
#include "ai/falling_ai_goal.h"
#include "ai/knockdown_ai_goal.h"
#include "ai/prone_ai_goal.h"
#include "ai/wounded_ai_goal.h"
#include "entity/anim/entity_anim.h"
#include "entity/physical_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// Every reaction animation a character of these tests has, with its length in seconds.
const std::vector<std::pair<std::string, float>> reaction_anims = {
    {"WOUNDED", 0.3f},
    {"CROUCH_WOUNDED", 0.3f},
    {"EXPLOSIVE_WOUNDED_F", 0.3f},
    {"EXPLOSIVE_WOUNDED_B", 0.3f},
    {"PRONE_WOUNDED_FRONT", 0.3f},
    {"PRONE_WOUNDED_BACK", 0.3f},
    {"HIT_HEAD", 0.3f},
    {"HIT_FLOOR", 0.3f},
    {"HIT_KILL", 0.5f},
    {"EXPLODE_LAUNCH_FRONT", 0.2f},
    {"EXPLODE_LAUNCH_BACK", 0.2f},
    {"EXPLODE_FLY_FRONT", 0.2f},
    {"EXPLODE_FLY_BACK", 0.2f},
    {"EXPLODE_LAND_FRONT", 0.2f},
    {"EXPLODE_LAND_BACK", 0.2f},
    {"PRONE_FRONT", 0.2f},
    {"PRONE_BACK", 0.2f},
    {"GET_UP_FRONT", 0.3f},
    {"GET_UP_BACK", 0.3f},
    {"DEATH", 0.5f},
    {"FALL_TO_DEATH", 0.2f},
    {"LAND_TO_DEATH", 0.3f},
    {"FALLING", 0.2f},
    {"FALLING_LAND", 0.2f},
};

class ai_reactions : public brain_level
{
protected:
  // A character with hit points, the reaction animations and the reaction goals.
  entity* victim(const vector3d& at = {0, 0, 0}, int points = 100)
  {
    names.push_back("VICTIM_" + std::to_string(names.size()));
    entity* e = character(names.back().c_str(), at, good_1, 0);
    give_voice(disc, e);
    give_sounds(disc, e, {"PAIN", "DEATH"});
    give_damage(e, points);
    give_animations(e, reaction_anims,
                    {{"HIT_FLOOR", {"knock_down_front"}}, {"HIT_KILL", {"death_anim"}}});
    ai_interface* ai = e->ai_ifc();
    death = add<death_ai_goal>(ai);
    wounded = add<wounded_ai_goal>(ai);
    exploded = add<exploded_ai_goal>(ai);
    knockdown = add<knockdown_ai_goal>(ai);
    prone = add<prone_ai_goal>(ai);
    falling = add<falling_ai_goal>(ai);
    wounded->pain_sound_chance = 0.0f;
    return e;
  }
  template <class G>
  static G* add(ai_interface* ai)
  {
    return static_cast<G*>(ai->add_goal(std::make_unique<G>(ai)));
  }
  static std::string goal_of(const entity* e)
  {
    const ai_goal* g = e->ai_ifc()->get_current_goal();
    return g ? g->get_type().unpack_string() : "";
  }
  // The file the slot plays, without its extension; "" for none.
  static std::string playing(const entity* e, int slot)
  {
    const entity_anim_tree* t = e->get_anim_tree(slot);
    if (!t)
      return "";
    std::string name = t->get_name().c_str();
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
  }
  // Frames until the goal's type is no longer current (or the limit); their number.
  int until_not(const entity* e, const char* type, int limit = 300)
  {
    int n = 0;
    while (n < limit && goal_of(e) == type)
    {
      frames(1, frame);
      ++n;
    }
    return n;
  }

  std::vector<std::string> names;
  death_ai_goal* death = nullptr;
  wounded_ai_goal* wounded = nullptr;
  exploded_ai_goal* exploded = nullptr;
  knockdown_ai_goal* knockdown = nullptr;
  prone_ai_goal* prone = nullptr;
  falling_ai_goal* falling = nullptr;
};

// Open ground at height 0, with room to fall.
class ai_falls : public ai_reactions
{
protected:
  void SetUp() override { load(floor_terrain()); }
};
} // namespace

TEST_F(ai_reactions, the_wounded_reaction_follows_the_damage_type_the_hit_and_the_posture)
{
  struct wound_case
  {
    const char* what;
    eDamageType type;
    vector3d direction;
    const char* reaction;
    uint32_t posture;
    const char* plays;
  } cases[] = {
      {"a gun hit", DAMAGE_GUN, {0, 0, 1}, "", 0, "WOUNDED"},
      {"the hit's own reaction", DAMAGE_MELEE, {0, 0, 1}, "HIT_HEAD", 0, "HIT_HEAD"},
      {"a reaction without a variant", DAMAGE_MELEE, {0, 0, 1}, "NO_SUCH", 0, "WOUNDED"},
      {"crouched", DAMAGE_MELEE, {0, 0, 1}, "HIT_HEAD", ai_interface::flag_crouched, "CROUCH_WOUNDED"},
      {"a blast from in front", DAMAGE_BLAST, {0, 0, 1}, "", 0, "EXPLOSIVE_WOUNDED_F"},
      {"a blast from behind", DAMAGE_BLAST, {0, 0, -1}, "", 0, "EXPLOSIVE_WOUNDED_B"},
      {"lying on its front", DAMAGE_GUN, {0, 0, 1}, "HIT_HEAD", ai_interface::flag_prone_front, "PRONE_WOUNDED_FRONT"},
      {"lying on its back", DAMAGE_GUN, {0, 0, 1}, "", ai_interface::flag_prone_back, "PRONE_WOUNDED_BACK"},
      {"damage type 0 is not handled", static_cast<eDamageType>(0), {0, 0, 1}, "", 0, ""},
      {"a type outside 0 to 9 finds no entry", static_cast<eDamageType>(12), {0, 0, 1}, "", 0, ""},
      {"a negative type finds no entry", static_cast<eDamageType>(-3), {0, 0, 1}, "", 0, ""},
  };
  for (const wound_case& c : cases)
  {
    entity* e = victim();
    ai_interface* ai = e->ai_ifc();
    prone->priority_mod = 0.0f;
    ai->flags |= c.posture;
    hit(e, nullptr, 1, c.type, c.direction, c.reaction);
    frames(1, frame);
    EXPECT_EQ(goal_of(e), *c.plays ? "wounded" : "disable") << c.what;
    EXPECT_EQ(playing(e, 7), c.plays) << c.what;
    e->destroy_ai_ifc();
  }
}

TEST_F(ai_reactions, a_tilted_character_and_a_standing_only_goal_in_the_air_fall_back)
{
  entity* e = victim();
  e->set_rel_po(po({0, 0, 1}, {0, 0.8f, 0.6f}, {0, 0, 0}));
  hit(e, nullptr, 1, DAMAGE_MELEE, {0, 0, 1}, "HIT_HEAD");
  frames(1, frame);
  EXPECT_EQ(playing(e, 7), "WOUNDED") << "tilted: the default reaction";

  entity* flier = victim({2, 2, 0});
  give_physics(flier, true, false);
  wounded->standing_only = true;
  hit(flier, nullptr, 1, DAMAGE_GUN, {0, 0, 1});
  frames(1, frame);
  EXPECT_EQ(goal_of(flier), "disable") << "not standing: no reaction";
}

TEST_F(ai_reactions, pain_cries_come_by_chance_and_hits_restart_the_reaction)
{
  entity* e = victim();
  wounded->pain_sound_chance = 1.0f;
  hit(e, nullptr, 1, DAMAGE_GUN, {0, 0, 1});
  frames(1, frame);
  const ai_voice_box& voice = e->ai_ifc()->get_voice_box();
  ASSERT_TRUE(voice.queued);
  EXPECT_TRUE(pstring(voice.line_name) == pstring("PAIN"));
  EXPECT_EQ(voice.priority, 0.9f);
  frames(4, frame);
  const entity_anim_tree* before = e->get_anim_tree(7);
  ASSERT_NE(before, nullptr);
  const float t = before->get_control_a().time;
  hit(e, nullptr, 1, DAMAGE_GUN, {0, 0, 1});
  frames(1, frame);
  ASSERT_NE(e->get_anim_tree(7), nullptr);
  EXPECT_LT(e->get_anim_tree(7)->get_control_a().time, t) << "a second hit starts the reaction again";

  entity* quiet = victim({2, 0, 0});
  wounded->pain_sound_chance = 0.0f;
  hit(quiet, nullptr, 1, DAMAGE_GUN, {0, 0, 1});
  frames(1, frame);
  EXPECT_FALSE(quiet->ai_ifc()->get_voice_box().queued) << "a chance of 0 never cries";
}

TEST_F(ai_reactions, a_reaction_that_floors_the_character_hands_it_to_the_prone_goal)
{
  entity* e = victim();
  hit(e, nullptr, 1, DAMAGE_MELEE, {0, 0, 1}, "HIT_FLOOR");
  frames(1, frame);
  ASSERT_EQ(playing(e, 7), "HIT_FLOOR");
  until_not(e, "wounded");
  EXPECT_TRUE(e->ai_ifc()->get_flag(ai_interface::flag_prone_front)) << "knock_down_front: on its front";
  EXPECT_EQ(goal_of(e), "prone");
  EXPECT_EQ(playing(e, 9), "PRONE_FRONT");
}

TEST_F(ai_reactions, a_blast_launches_the_character_it_flies_lands_once_and_lies_prone)
{
  entity* e = victim({0, 0, -2});
  physical_interface* phys = give_physics(e, true, true);
  frames(10, frame);
  ASSERT_TRUE(phys->is_effectively_standing());
  hit(e, nullptr, 1, DAMAGE_BLAST, {0, 0, -1});
  frames(1, frame);
  ASSERT_EQ(goal_of(e), "exploded");
  EXPECT_EQ(playing(e, 9), "EXPLODE_LAUNCH_BACK") << "blown backwards";
  EXPECT_GT(phys->get_velocity().y, 0.0f) << "the upward push of an upright character";
  EXPECT_LT(phys->get_velocity().z, 0.0f);
  EXPECT_TRUE(e->ai_ifc()->flags2 & ai_interface::flags2_exploding);
  bool flew = false;
  bool landed = false;
  for (int i = 0; i < 200 && goal_of(e) == "exploded"; ++i)
  {
    frames(1, frame);
    flew |= playing(e, 9) == "EXPLODE_FLY_BACK";
    landed |= playing(e, 9) == "EXPLODE_LAND_BACK";
  }
  EXPECT_TRUE(flew);
  EXPECT_TRUE(landed);
  EXPECT_LT(e->get_abs_position().z, -2.0f);
  EXPECT_TRUE(e->ai_ifc()->get_flag(ai_interface::flag_prone_back));
  EXPECT_TRUE(e->ai_ifc()->get_flag(ai_interface::flag_knocked_down));
  EXPECT_EQ(goal_of(e), "prone");
  EXPECT_EQ(phys->get_gravity_multiplier(), 1.0f) << "gravity as it was";
}

TEST_F(ai_reactions, a_flight_into_a_wall_bounces_once)
{
  entity* e = victim({2.4f, 0, 0});
  physical_interface* phys = give_physics(e, true, true);
  frames(10, frame);
  hit(e, nullptr, 1, DAMAGE_BLAST, {1, 0, 0}, "", {8, 9, 0});
  for (int i = 0; i < 200 && goal_of(e) != "prone"; ++i)
    frames(1, frame);
  EXPECT_EQ(exploded->get_bounces(), 2) << "one wall bounce, then the landing";
  EXPECT_LT(e->get_abs_position().x, 4.7f);
  EXPECT_TRUE(phys->is_effectively_standing());
}

TEST_F(ai_reactions, without_physics_or_while_carried_or_not_allowed_nothing_explodes)
{
  entity* e = victim();
  hit(e, nullptr, 1, DAMAGE_BLAST, {0, 0, 1});
  frames(1, frame);
  EXPECT_NE(goal_of(e), "exploded") << "no physics";
  entity* f = victim({2, 0, 0});
  give_physics(f, true, true);
  f->ai_ifc()->set_flag(ai_interface::flag_knockdowns, false);
  hit(f, nullptr, 1, DAMAGE_BLAST, {0, 0, 1});
  frames(1, frame);
  EXPECT_NE(goal_of(f), "exploded") << "reactions not allowed";
  f->ai_ifc()->set_flag(ai_interface::flag_knockdowns, true);
  f->ai_ifc()->flags2 |= ai_interface::flags2_dodging;
  entity* gun = character("GUN", {3, 0, 3}, 0, 0);
  hit(f, nullptr, 1, DAMAGE_BLAST, {0, 0, 1});
  f->ai_ifc()->get_last_damage().set_weapon(gun);
  exploded->calculate_priority(frame);
  EXPECT_EQ(exploded->priority, 0.0f) << "dodging an item's blast";
  EXPECT_FALSE(f->ai_ifc()->flags2 & ai_interface::flags2_dodging) << "the vote's last step still clears the dodge";
}

TEST_F(ai_reactions, a_knockdown_turns_the_character_along_the_blow_and_lays_it_down)
{
  entity* e = victim();
  hit(e, nullptr, 1, DAMAGE_KNOCKDOWN, {1, 0.5f, 0});
  frames(1, frame);
  ASSERT_EQ(goal_of(e), "knockdown");
  EXPECT_EQ(playing(e, 9), "EXPLODE_LAUNCH_BACK") << "the blow is across its facing";
  const vector3d facing = e->get_abs_po().get_facing();
  EXPECT_NEAR(facing.x, -1.0f, 1e-4f) << "it turns to face against the blow";
  const vector3d at = e->get_abs_position();
  until_not(e, "knockdown");
  EXPECT_TRUE(e->ai_ifc()->get_flag(ai_interface::flag_prone_back));
  EXPECT_EQ(goal_of(e), "prone");
  EXPECT_EQ(e->get_abs_position().x, at.x) << "no impulse moves it";

  hit(e, nullptr, 1, DAMAGE_KNOCKDOWN, {1, 0, 0});
  knockdown->calculate_priority(frame);
  EXPECT_EQ(knockdown->priority, 0.0f) << "a knockdown of a prone character is ignored";
}

TEST_F(ai_reactions, the_prone_time_lies_between_its_bounds_and_a_hit_gets_the_character_up_early)
{
  for (int run = 0; run < 3; ++run)
  {
    entity* e = victim();
    e->ai_ifc()->lay_prone(true);
    wounded->priority_mod = 0.0f;
    frames(1, frame);
    ASSERT_EQ(goal_of(e), "prone");
    EXPECT_EQ(playing(e, 9), "PRONE_FRONT");
    // Its draw between the bounds, less the frame it has lain.
    EXPECT_GE(prone->get_prone_timer(), 1.0f - frame);
    EXPECT_LE(prone->get_prone_timer(), 1.5f);
    frames(3, frame);
    EXPECT_TRUE(e->ai_ifc()->is_prone());
    hit(e, nullptr, 1, DAMAGE_GUN, {0, 0, 1});
    frames(1, frame);
    EXPECT_FALSE(e->ai_ifc()->is_prone()) << "the hit cuts the wait short";
    EXPECT_EQ(playing(e, 9), "GET_UP_FRONT");
    EXPECT_EQ(until_not(e, "prone") <= 12, true) << "up once the get-up has played";
    EXPECT_EQ(goal_of(e), "disable");
    e->destroy_ai_ifc();
  }
}

TEST_F(ai_falls, falls_hurt_by_the_height_dropped_and_the_kill_height_must_be_above_zero)
{
  // (drop / 20) x 1001 / 1, the drop counted from where the goal took over (after 0.35 s);
  // no damage for a drop of 3 or less.
  struct fall_case
  {
    float height;
    int least;
    int most;
    bool takes_over;
  } cases[] = {{0.5f, 0, 0, false}, {2.5f, 0, 0, true}, {5.0f, 200, 251, true}, {10.5f, 480, 526, true}};
  float x = -4.0f;
  for (const fall_case& c : cases)
  {
    entity* e = victim({x += 2.0f, c.height, 0}, 1000);
    give_physics(e, true, true);
    bool took_over = false;
    for (int i = 0; i < 120; ++i)
    {
      frames(1, frame);
      took_over |= goal_of(e) == "falling";
    }
    const int taken = 1000 - e->damage_ifc()->get_hit_points().current;
    EXPECT_GE(taken, c.least) << c.height;
    EXPECT_LE(taken, c.most) << c.height;
    EXPECT_EQ(took_over, c.takes_over) << c.height << ": a short hop never brings the goal in";
    EXPECT_EQ(goal_of(e), "disable");
    e->destroy_ai_ifc();
  }
  entity* tiny = victim({-4, 6, 0}, 1000);
  give_physics(tiny, true, true);
  ASSERT_TRUE(tiny->set_ifc_num(pstring("DAMAGE_MOD"), 1e-30f));
  frames(90, frame);
  // The amount saturates instead of overflowing; the component's own multiplier leaves 1.
  EXPECT_EQ(tiny->damage_ifc()->get_hit_points().current, 999);

  entity* e = victim();
  disc.write("falling.txt", "kill_height 0 max_fall_time 0.5 chunkend\n");
  chunk_file f;
  f.open(stringx("falling.txt"), chunk_file::text_only | 1);
  std::string out = reports_of([&] { falling->read_data(f); });
  EXPECT_NE(out.find(e->get_name().c_str()), std::string::npos) << out;
  EXPECT_EQ(falling->get_kill_height(), 20.0f);
  EXPECT_EQ(falling->max_fall_time, 0.5f) << "the rest of the block is read";
  out = reports_of([&] { EXPECT_TRUE(e->ai_ifc()->set_goal_num(pstring("FALLING"), pstring("KILL_HEIGHT"), -2.0f)); });
  EXPECT_NE(out.find(e->get_name().c_str()), std::string::npos) << out;
  EXPECT_EQ(falling->get_kill_height(), 20.0f) << "the old height stays";
}

TEST_F(ai_reactions, a_dead_character_plays_its_death_fades_and_raises_faded_out)
{
  entity* e = victim();
  physical_interface* phys = give_physics(e, true, true);
  death->fade_time = 1.0f;
  death->non_collision = true;
  signal_count faded(e, entity::FADED_OUT);
  hit(e, nullptr, 100, DAMAGE_GUN, {0, 0, 1});
  frames(1, 0.25f);
  ASSERT_EQ(goal_of(e), "death");
  EXPECT_EQ(playing(e, 10), "DEATH");
  EXPECT_TRUE(group_played(e, "DEATH"));
  int frames_to_end = 0;
  while (!e->anim_finished(10) && frames_to_end < 20)
  {
    frames(1, 0.25f);
    ++frames_to_end;
  }
  const int alphas[] = {191, 127, 63};
  for (int alpha : alphas)
  {
    ASSERT_NE(e->get_render_settings(), nullptr);
    EXPECT_EQ(e->get_render_settings()->color.a, alpha);
    EXPECT_EQ(faded.count, 0);
    frames(1, 0.25f);
  }
  EXPECT_EQ(faded.count, 1);
  EXPECT_FALSE(e->is_visible());
  EXPECT_FALSE(e->are_character_collisions_active());
  EXPECT_FALSE(e->are_terrain_collisions_active()) << "non_collision";
  EXPECT_TRUE(phys->is_flagged(physical_interface::IMMOVABLE)) << "the body settled";
  frames(3, 0.25f);
  EXPECT_EQ(faded.count, 1) << "raised once";

  e->damage_ifc()->set_hit_points(100);
  frames(1, 0.25f);
  EXPECT_NE(goal_of(e), "death");
  EXPECT_TRUE(e->is_visible()) << "resurrected";
  EXPECT_EQ(e->get_render_settings()->color.a, 255);
  EXPECT_TRUE(e->are_character_collisions_active());
  EXPECT_TRUE(e->are_terrain_collisions_active());
  EXPECT_FALSE(phys->is_flagged(physical_interface::IMMOVABLE));
  EXPECT_EQ(phys->get_velocity().length2(), 0.0f);
}

TEST_F(ai_reactions, the_death_animation_follows_the_way_the_character_died)
{
  struct death_case
  {
    const char* what;
    const char* reaction;
    uint32_t posture;
    float height;
    const char* plays;
    const char* lands;
  } cases[] = {
      {"a plain death", "", 0, 0.0f, "DEATH", nullptr},
      {"the hit's death reaction", "HIT_KILL", 0, 0.0f, "HIT_KILL", nullptr},
      {"a hit reaction that is no death", "HIT_HEAD", 0, 0.0f, "DEATH", nullptr},
      {"lying prone", "", ai_interface::flag_prone_back, 0.0f, "", nullptr},
      {"in the air", "", 0, 2.0f, "FALL_TO_DEATH", "LAND_TO_DEATH"},
  };
  float x = -4.0f;
  for (const death_case& c : cases)
  {
    entity* e = victim({x += 1.5f, c.height, 0});
    if (c.height > 0.0f)
      give_physics(e, true, true);
    e->ai_ifc()->flags |= c.posture;
    hit(e, nullptr, 100, DAMAGE_MELEE, {0, 0, 1}, c.reaction);
    frames(1, frame);
    ASSERT_EQ(goal_of(e), "death") << c.what;
    EXPECT_EQ(playing(e, 10), c.plays) << c.what;
    if (c.lands)
    {
      for (int i = 0; i < 60 && playing(e, 10) != c.lands; ++i)
        frames(1, frame);
      EXPECT_EQ(playing(e, 10), c.lands) << c.what;
      EXPECT_TRUE(e->physical_ifc()->is_effectively_standing());
    }
  }
}

TEST_F(ai_reactions, without_fade_or_with_a_missing_death_script_faded_out_comes_once_and_the_body_stays)
{
  entity* e = victim();
  death->fade = false;
  signal_count faded(e, entity::FADED_OUT);
  hit(e, nullptr, 100, DAMAGE_GUN, {0, 0, 1});
  for (int i = 0; i < 30; ++i)
    frames(1, frame);
  EXPECT_EQ(faded.count, 1);
  EXPECT_TRUE(e->is_visible());

  entity* s = victim({2, 0, 0});
  death->death_script = "no_such_death";
  signal_count scripted(s, entity::FADED_OUT);
  hit(s, nullptr, 100, DAMAGE_GUN, {0, 0, 1});
  frames(1, frame);
  EXPECT_EQ(scripted.count, 0) << "the script action finishes on its first frame";
  frames(1, frame);
  EXPECT_EQ(scripted.count, 1) << "and FADED_OUT follows on the next";
  EXPECT_EQ(playing(s, 10), "DEATH");
  frames(20, frame);
  EXPECT_EQ(scripted.count, 1);
}
