/*
 * Puts a hero and a few entities into an open level and checks which of them calc_best_target
 * names for each action kind, and what calc_score gives. The fixture builds the hero, his brain
 * and his goal before each test, and its helpers add candidates at chosen places. A table of cases
 * then covers the kinds one by one, each case pairing a scene with the name it must yield. The
 * tests outside the table take what one scene cannot show: exact scores, stick steering, webbing,
 * the number of rays cast, ties and constant targeting.
 */
#include "ai/brain_level.h"
#include "ai/link_ai_goals.h"
#include "ai/ai_fixture.h"
#include "enemies/reactions/web_trap_ai_goal.h"
#include "entity/manip_obj.h"
#include "entity/switch_obj.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnok_target_choice.h"
#include "hero/tarnokx_ai_goal.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
using kind_t = tarnokX_ai_goal::eKivoraAction;
// The score of a candidate that is ruled out altogether. It is the negated largest finite float,
// since numeric_limits min is the smallest positive value and would rank above the negative scores
// of targets behind the hero.
constexpr float lowest = -std::numeric_limits<float>::max();

// The hero at height 1 above an open floor facing +z, with eyes that see all round to 50;
// enemies, props, switches and carried objects around him, all at his height unless placed.
class target_choice : public brain_level
{
protected:
  // The steps depend on each other: the hero goes into the loaded level, his brain comes from the
  // hero, and the goal is built on that brain.
  void SetUp() override
  {
    load(floor_terrain());
    hero = character("HERO", {0.0f, 1.0f, 0.0f}, hero_team, all_evil);
    brain = hero->ai_ifc();
    brain->get_eyes().min_dist = 0.0f;
    brain->get_eyes().max_dist = 50.0f;
    // Just over a full turn (2 pi is about 6.283), so that the eyes' arc leaves out no direction.
    brain->get_eyes().xz_arc = 6.3f;
    // The brain takes the goal over through the unique_ptr, and the pointer kept here is only
    // borrowed.
    goal = static_cast<tarnokX_ai_goal*>(brain->add_goal(std::make_unique<tarnokX_ai_goal>(brain, false, false, false)));
  }
  // The hooks are global, so clearing them keeps one test's hooks out of the next.
  void TearDown() override { g_hero_hooks = {}; }

  entity* enemy(const char* name, const vector3d& at) { return character(name, at, evil_1, hero_team); }
  // A breakable special target without a brain.
  entity* breakable(const char* name, const vector3d& at)
  {
    entity* e = add_prop(name, at, {0.2f, 0.2f, 0.2f});
    e->set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
    give_damage(e, 10);
    return e;
  }
  // A beamable wall across +z at the distance, half a unit to either side.
  void wall(float z)
  {
    add_prop("WALL", {0.0f, 1.0f, z}, {0.3f, 0.8f, 0.05f})->set_ext_flag(EXFLAG_BEAMABLE, true);
  }
  // Hands back the pointer in its own type, so that lever and box can go on to call members of the
  // derived class.
  template <class T>
  T* placed(T* e, const vector3d& at)
  {
    world->add_to_entities(e);
    place(e, at);
    return e;
  }
  switch_obj* lever(const char* name, const vector3d& at)
  {
    return placed(new switch_obj(entity_id(name), EFLAG_VISIBLE), at);
  }
  // Stackable is set by way of the object's own chunk reader, from a small text file written for
  // the purpose.
  manip_obj* box(const char* name, const vector3d& at, bool stackable)
  {
    manip_obj* m = placed(new manip_obj(entity_id(name), EFLAG_VISIBLE), at);
    m->set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
    if (stackable)
    {
      // The file starts after the label, because the label is handed to handle_enx_chunk
      // separately; chunkend closes the chunk.
      disc.write("manip.txt", "stackable\nchunkend\n");
      chunk_file f;
      f.open(stringx("manip.txt"), chunk_file::text_only | 1);
      stringx label("manip_obj:");
      m->handle_enx_chunk(f, label);
    }
    return m;
  }
  // A lock needs both the flag and the desired threat. The constant targeting test sets the threat
  // alone.
  void lock_on(entity* e)
  {
    brain->set_flag(ai_interface::flag_threat_locked, true);
    brain->set_desired_threat(e);
  }
  // Turns the hero upside down about his facing.
  void upside_down() { hero->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f})); }
  // Turns a null choice into the word none, so that tables can compare plain strings; no entity
  // may therefore bear that name.
  std::string best(kind_t kind, bool force = false)
  {
    const entity* e = goal->calc_best_target(kind, force);
    return e ? e->get_name().c_str() : "none";
  }

  entity* hero = nullptr;
  ai_interface* brain = nullptr;
  tarnokX_ai_goal* goal = nullptr;
};

// The numbers agree with priority over distance, scaled by the facing: dead ahead at 4 gives 1 / 4
// = 0.25, and with both weights at 2 it gives 2 * 2 / 4 = 1.
TEST_F(target_choice, the_score_weighs_facing_distance_and_priority)
{
  entity* ahead = enemy("AHEAD", {0.0f, 1.0f, 4.0f});
  entity* behind = enemy("BEHIND", {0.0f, 1.0f, -4.0f});
  entity* far_behind = enemy("FAR_BEHIND", {0.0f, 1.0f, -8.0f});
  entity* crate = add_prop("CRATE", {2.0f, 1.0f, 0.0f}, {0.2f, 0.2f, 0.2f});
  // A prop has no brain, so its priority sits on the damage component. At distance 2 with priority
  // 2 and no facing weight it scores 2 / 2 = 1.
  give_damage(crate, 10)->set_target_priority(2.0f, false);
  EXPECT_FLOAT_EQ(goal->calc_score(ahead, 1.0f, 1.0f, false), 0.25f);
  // A negative facing is multiplied by the distance, -1 * 4 = -4. Dividing would bring far targets
  // closer to 0 and so rank them above near ones behind.
  EXPECT_FLOAT_EQ(goal->calc_score(behind, 1.0f, 1.0f, false), -4.0f);
  EXPECT_LT(goal->calc_score(far_behind, 1.0f, 1.0f, false), -4.0f) << "worse the farther behind";
  // A facing weight of 0 leaves the facing out of the score; it does not make the score 0.
  EXPECT_FLOAT_EQ(goal->calc_score(ahead, 0.0f, 1.0f, false), 0.25f);
  EXPECT_FLOAT_EQ(goal->calc_score(ahead, 2.0f, 2.0f, false), 1.0f);
  EXPECT_FLOAT_EQ(goal->calc_score(crate, 0.0f, 1.0f, false), 1.0f) << "the damage component's priority";
  EXPECT_EQ(goal->calc_score(ahead, 0.0f, 0.0f, false), lowest);
  EXPECT_EQ(goal->calc_score(hero, 1.0f, 1.0f, false), lowest);
  EXPECT_EQ(goal->calc_score(nullptr, 1.0f, 1.0f, false), lowest);
  // This has to follow the checks above, which count on the enemy's starting priority.
  ahead->ai_ifc()->set_target_priority(0.0f, false);
  EXPECT_EQ(goal->calc_score(ahead, 1.0f, 1.0f, false), lowest);
  EXPECT_EQ(best(tarnokX_ai_goal::action_lockon), "BEHIND") << "a priority of 0 is never chosen";
}

// The last argument of calc_score lets the stick replace the hero's facing as the direction that
// targets are measured against.
TEST_F(target_choice, the_stick_turns_the_scoring_direction_unless_crawling)
{
  entity* behind = enemy("BEHIND", {0.0f, 1.0f, -4.0f});
  entity* side = enemy("SIDE", {4.0f, 1.0f, 0.0f});
  brain->set_locomotion(std::make_unique<ai_locomotion_tarnok>(brain));
  auto* loco = static_cast<ai_locomotion_tarnok*>(brain->get_locomotion());
  loco->mode = ai_locomotion_tarnok::LOCO_MODE_STANDING_AND_RUNNING;
  const struct
  {
    float stick_angle;
    const entity* target;
    float score;
  } cases[] = {
      {0.0f, behind, -4.0f},        // ahead keeps the facing
      {3.1415927f, behind, 0.25f},  // back turns it round
      {3.1415927f / 2.0f, side, 0.25f},
      {-3.1415927f / 2.0f, side, -4.0f},
  };
  // The push stays the same for all cases and only the angle changes.
  loco->stick_forward = 1.0f;
  for (const auto& c : cases)
  {
    loco->stick_angle = c.stick_angle;
    const ai_locomotion_tarnok::eTarnokLocoDir dir = loco->get_motion_dir(1.2566371f);
    EXPECT_NEAR(goal->calc_score(const_cast<entity*>(c.target), 1.0f, 1.0f, true), c.score, 1e-4f)
        << c.stick_angle << " dir " << dir;
    // Without the stick the results stay put: the enemy behind keeps -4, and the one at the side
    // is at a right angle to the facing, which gives 0.
    EXPECT_NEAR(goal->calc_score(const_cast<entity*>(c.target), 1.0f, 1.0f, false),
                c.target == behind ? -4.0f : 0.0f, 1e-4f);
  }
  // The same angle gave 0.25 while standing, so the -4 below comes from the mode alone.
  loco->stick_angle = 3.1415927f;
  loco->mode = ai_locomotion_tarnok::LOCO_MODE_CROUCHED_AND_CRAWLING;
  EXPECT_NEAR(goal->calc_score(behind, 1.0f, 1.0f, true), -4.0f, 1e-4f);
  // The brain held the locomotion, so loco must not be used after this.
  brain->set_locomotion(nullptr);
}

// Declared ahead because the two types need each other: a case's setup takes the fixture, and the
// fixture is parameterised on the case.
class target_choice_kinds;

// One scene and its answer: setup fills the level around the hero, and want is the chosen entity's
// name, or none. The text in what appears when the case fails.
struct choice_case
{
  const char* what;
  kind_t kind;
  std::function<void(target_choice_kinds&)> setup;
  const char* want;
};

// Makes the protected helpers public, because the lambdas in the table are not members and could
// not call them otherwise.
class target_choice_kinds : public target_choice, public testing::WithParamInterface<choice_case>
{
public:
  using target_choice::box;
  using target_choice::character;
  using target_choice::give_damage;
  using target_choice::place;
  using target_choice::breakable;
  using target_choice::enemy;
  using target_choice::goal;
  using target_choice::hero;
  using target_choice::lever;
  using target_choice::lock_on;
  using target_choice::upside_down;
  using target_choice::wall;
};

using k = tarnokX_ai_goal;
using t = target_choice_kinds;

// Each case runs on a fresh level, so names may repeat and changed goal fields need no resetting.
// Many cases add a rival that would win but for the rule under test.
const choice_case choice_cases[] = {
    {"no kind chooses nothing", k::action_none, [](t& f) { f.enemy("A", {0, 1, 3}); }, "none"},
    {"the threat: the nearer ahead", k::action_threat,
     [](t& f) {
       // The farther one is added first, so that simply taking the first candidate would fail.
       f.enemy("FAR", {0, 1, 6});
       f.enemy("NEAR", {0, 1, 3});
     },
     "NEAR"},
    {"the threat: an object behind a wall is not", k::action_threat,
     [](t& f) {
       // The wall is centred on x = 0 and hides the object straight behind it. The line to OPEN
       // crosses z = 1 at x = 1.5 / 3.5, about 0.43, and passes beside it.
       f.wall(1.0f);
       f.breakable("HIDDEN", {0, 1, 2});
       f.breakable("OPEN", {1.5f, 1, 3.5f});
     },
     "OPEN"},
    {"the threat: nothing behind the hero beats 0", k::action_threat, [](t& f) { f.enemy("B", {0, 1, -3}); },
     "none"},
    {"impact web: an enemy behind is not taken", k::action_impact_web, [](t& f) { f.enemy("B", {0, 1, -3}); },
     "none"},
    {"impact web upside down: an enemy behind is", k::action_impact_web,
     [](t& f) {
       // The roll leaves the facing at +z, so this enemy is still behind; only the hero's up
       // direction differs from the case before.
       f.enemy("B", {0, 1, -3});
       f.upside_down();
     },
     "B"},
    {"impact web: a web-targetable switch without enemies", k::action_impact_web,
     [](t& f) { f.lever("LEVER", {0, 1, 2}); }, "LEVER"},
    {"impact web: a locked threat the ray reaches", k::action_impact_web,
     [](t& f) {
       // LOCKED is both farther away and behind, where an unlocked enemy is refused, so only the
       // lock can make it win.
       f.enemy("NEAR", {0, 1, 2});
       f.lock_on(f.enemy("LOCKED", {2, 1, -4}));
     },
     "LOCKED"},
    {"web shot: a prone enemy is passed over", k::action_web_shot,
     [](t& f) {
       f.enemy("PRONE", {0, 1, 2})->ai_ifc()->set_flag(ai_interface::flag_prone_front, true);
       f.enemy("UP", {0, 1, 4});
     },
     "UP"},
    {"web shot: a locked threat beyond the web's reach gives nothing", k::action_web_shot,
     [](t& f) {
       // LOCKED is about 4.03 away, beyond the 3 allowed. The enemy in reach is not used as a
       // substitute while a lock holds.
       f.goal->web_tieup_length = 3.0f;
       f.enemy("IN_REACH", {0, 1, 2});
       f.lock_on(f.enemy("LOCKED", {0.5f, 1, 4}));
     },
     "none"},
    {"web shot: a switch", k::action_web_shot, [](t& f) { f.lever("LEVER", {1, 1, 3}); }, "LEVER"},
    {"web shot: a single-flip switch already flicked is not", k::action_web_shot,
     [](t& f) {
       // The lever stands where the case before accepts it, so the refusal comes from its having
       // been flicked.
       switch_obj* s = f.lever("LEVER", {1, 1, 3});
       s->set_single_flip(true);
       s->flick(nullptr);
     },
     "none"},
    {"web laser: a breakable object, never a carried one", k::action_web_laser,
     [](t& f) {
       // The box is nearer and has the same flag and damage as the vase, which leaves its being a
       // manip_obj as the reason it loses.
       entity* m = f.box("BOX", {0, 1, 1}, false);
       m->set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
       f.give_damage(m, 10);
       f.breakable("VASE", {0, 1, 3});
     },
     "VASE"},
    {"web laser: a locked threat ahead", k::action_web_laser,
     [](t& f) {
       f.enemy("NEAR", {0, 1, 2});
       f.lock_on(f.enemy("LOCKED", {2, 1, 4}));
     },
     "LOCKED"},
    {"web yank: a locked threat beyond its reach gives nothing", k::action_web_yank,
     [](t& f) {
       f.goal->web_yank_length = 3.0f;
       f.enemy("IN_REACH", {0, 1, 2});
       f.lock_on(f.enemy("LOCKED", {0.5f, 1, 4}));
     },
     "none"},
    {"web yank: the best in reach", k::action_web_yank,
     [](t& f) {
       f.goal->web_yank_length = 3.0f;
       f.enemy("FAR", {0, 1, 4});
       f.enemy("NEAR", {0.5f, 1, 2});
     },
     "NEAR"},
    {"melee: an enemy close behind is still fought", k::action_melee,
     [](t& f) { f.enemy("BEHIND", {0, 1, -1.5f}); }, "BEHIND"},
    {"melee: close ahead beats farther ahead", k::action_melee,
     [](t& f) {
       f.enemy("FAR", {0, 1, 5});
       f.enemy("CLOSE", {0.5f, 1, 2});
     },
     "CLOSE"},
    {"melee: a breakable object when no enemy is near", k::action_melee,
     [](t& f) { f.breakable("VASE", {0, 1, 2}); }, "VASE"},
    {"lock-on: behind is fine", k::action_lockon, [](t& f) { f.enemy("BEHIND", {0, 1, -4}); }, "BEHIND"},
    {"switch: one in reach", k::action_switch, [](t& f) { f.lever("LEVER", {0, 1, 1.5f}); }, "LEVER"},
    {"switch: out of its radius", k::action_switch, [](t& f) { f.lever("LEVER", {0, 1, 3}); }, "none"},
    {"switch: an enemy right in front wins the bar", k::action_switch,
     [](t& f) {
       // An enemy is not a possible answer for this kind, yet its score at 0.6 is a bar that the
       // lever, about 1.58 away, fails to beat.
       f.enemy("CLOSE", {0, 1, 0.6f});
       f.lever("LEVER", {0.5f, 1, 1.5f});
     },
     "none"},
    {"pick-up: an object in reach", k::action_manip_pickup, [](t& f) { f.box("BOX", {0, 1, 1.5f}, false); },
     "BOX"},
    {"pick-up: too high above", k::action_manip_pickup, [](t& f) { f.box("BOX", {0, 3, 1}, false); }, "none"},
    {"pick-up: a stackable one on top of the choice wins whatever its score", k::action_manip_pickup,
     [](t& f) {
       // LOW is nearer, at 1 against about 1.47, so HIGH wins by lying 0.6 above it and not by
       // score.
       f.box("LOW", {0, 1, 1}, true);
       f.box("HIGH", {0.6f, 1.6f, 1.2f}, true);
     },
     "HIGH"},
    {"throw: in the air only near the facing", k::action_throw, [](t& f) { f.enemy("SIDE", {3, 1, 0.5f}); },
     "none"},
    {"throw: ahead", k::action_throw, [](t& f) { f.enemy("AHEAD", {0.5f, 1, 6}); }, "AHEAD"},
    {"civilian: a carriable friend marked special", k::action_civ_pickup,
     [](t& f) {
       // Being carriable takes the grapple interface and the grapple goal, and the flag marks him
       // as special. The next case drops only the flag. The foe is nearer but is not taken.
       entity* civ = f.character("CIV", {0, 1, 1.5f}, good_1, 0);
       civ->set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
       civ->ai_ifc()->create_grapple_ifc();
       civ->ai_ifc()->add_goal(std::make_unique<grapple_ai_goal>(civ->ai_ifc()));
       f.enemy("FOE", {0, 1, 1});
     },
     "CIV"},
    {"civilian: an unmarked one is not", k::action_civ_pickup,
     [](t& f) {
       entity* civ = f.character("CIV", {0, 1, 1.5f}, good_1, 0);
       civ->ai_ifc()->create_grapple_ifc();
       civ->ai_ifc()->add_goal(std::make_unique<grapple_ai_goal>(civ->ai_ifc()));
     },
     "none"},
    {"jump attack: only targets well below", k::action_jump_attack,
     [](t& f) {
       // With the hero raised to 2.5, LEVEL is only 0.5 below him and is refused though nearer,
       // while BELOW is 1.5 down.
       f.give_damage(f.enemy("LEVEL", {0, 2, 2}), 10);
       f.give_damage(f.enemy("BELOW", {0, 1, 6}), 10);
       f.place(f.hero, {0, 2.5f, 0});
     },
     "BELOW"},
    {"vehicle target: an object when no enemy", k::action_vehicle_target,
     [](t& f) { f.breakable("VASE", {0, 1, 3}); }, "VASE"},
    {"vehicle cone: straight ahead at 8", k::action_vehicle_cone, [](t& f) { f.enemy("AHEAD", {0, 1, 8}); },
     "AHEAD"},
    {"vehicle cone: 20 degrees off at 8 is outside", k::action_vehicle_cone,
     [](t& f) { f.enemy("OFF", {8 * std::sin(0.349f), 1, 8 * std::cos(0.349f)}); }, "none"},
    {"vehicle cone: one too close ahead clears the choice and raises the bar", k::action_vehicle_cone,
     [](t& f) {
       // AHEAD is chosen when alone, as two cases earlier. CLOSE is not taken itself, but its
       // higher score remains the one to beat.
       f.enemy("AHEAD", {0, 1, 8});
       f.enemy("CLOSE", {0, 1, 2});
     },
     "none"},
    {"villain target: ahead", k::action_villain_target, [](t& f) { f.enemy("AHEAD", {0, 1, 3}); }, "AHEAD"},
    {"villain release: behind is fine", k::action_villain_release, [](t& f) { f.enemy("BEHIND", {0, 1, -3}); },
     "BEHIND"},
};

TEST_P(target_choice_kinds, each_kind_chooses_by_its_own_rules)
{
  const choice_case& c = GetParam();
  c.setup(*this);
  EXPECT_EQ(best(c.kind), c.want) << c.what;
}

// Each case becomes a test of its own. ValuesIn copies the table during static initialisation, so
// the table must be defined above this line.
INSTANTIATE_TEST_SUITE_P(all_kinds, target_choice_kinds, testing::ValuesIn(choice_cases));

TEST_F(target_choice, a_web_trapped_enemy_weighs_less_the_tighter_it_is_tied)
{
  entity* trapped = enemy("TRAPPED", {0.0f, 1.0f, 2.0f});
  entity* other = enemy("FREE", {1.0f, 1.0f, 4.0f});
  EXPECT_EQ(best(tarnokX_ai_goal::action_web_shot), "TRAPPED");
  // Webs an enemy and lets its brain run one frame, so that the trap goal can become the current
  // one.
  const auto tie = [](entity* e) {
    ai_interface* ai = e->ai_ifc();
    auto* trap = static_cast<web_trap_ai_goal*>(ai->add_goal(std::make_unique<web_trap_ai_goal>(ai)));
    trap->add_webbing(0.1f, nullptr);
    ai->frame_advance(1.0f / 30.0f);
    // Confirms that the trap has taken over, without which the meters set below would prove
    // nothing. The lambda returns a value, so an ASSERT would not compile here.
    EXPECT_EQ(ai->get_current_goal(), trap);
    return trap;
  };
  web_trap_ai_goal* near_trap = tie(trapped);
  web_trap_ai_goal* far_trap = tie(other);
  EXPECT_EQ(best(tarnokX_ai_goal::action_web_shot), "TRAPPED") << "tied alike";
  // The meter against trap_time tells how tight the web is. At 0.9 the nearer enemy loses the
  // advantage of its distance.
  near_trap->trap_meter = 0.9f * near_trap->trap_time;
  EXPECT_EQ(best(tarnokX_ai_goal::action_web_shot), "FREE") << "the nearer one is tied tighter";
  // Now it is 1.0 against 0.9, and the nearer enemy comes first again.
  far_trap->trap_meter = far_trap->trap_time;
  EXPECT_EQ(best(tarnokX_ai_goal::action_web_shot), "TRAPPED") << "the farther one tied tighter still";
}

// NEAR scores 1 / 1, and no vase at z = 4 can exceed 1 / 4. One ray is enough only if the enemy is
// scored before the vases.
TEST_F(target_choice, a_ray_is_cast_only_for_a_candidate_that_beats_the_best)
{
  enemy("NEAR", {0.0f, 1.0f, 1.0f});
  for (int i = 0; i < 5; ++i)
    breakable(("VASE" + std::to_string(i)).c_str(), {static_cast<float>(i) - 2.0f, 1.0f, 4.0f});
  // Only the difference counts, so rays cast earlier do not matter.
  const unsigned before = target_choice_rays_cast();
  EXPECT_EQ(best(tarnokX_ai_goal::action_threat), "NEAR");
  EXPECT_EQ(target_choice_rays_cast() - before, 1u) << "the vases all score below the enemy";
}

TEST_F(target_choice, equal_scores_keep_the_first)
{
  // Mirrored about the facing, both are equally far and equally far off it, so their scores tie.
  enemy("LEFT", {-1.0f, 1.0f, 3.0f});
  enemy("RIGHT", {1.0f, 1.0f, 3.0f});
  std::vector<ai_interface*> order;
  // The test asks for the order instead of assuming it: the first enemy listed must stay chosen,
  // which requires a later one to score strictly higher.
  brain->find_ais_by_team(&order, brain->get_enemy_team(), 8, 50.0f);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(best(tarnokX_ai_goal::action_lockon), order[0]->get_my_entity()->get_name().c_str());
}

TEST_F(target_choice, constant_targeting_answers_the_desired_threat_for_its_kinds)
{
  // Placed behind and far off, so that it would lose to NEAR in any ordinary search.
  entity* desired = enemy("DESIRED", {0.0f, 1.0f, -6.0f});
  enemy("NEAR", {0.0f, 1.0f, 2.0f});
  lever("LEVER", {0.0f, 1.0f, 1.5f});
  box("BOX", {0.5f, 1.0f, 1.0f}, false);
  brain->set_desired_threat(desired);
  goal->constant_targetting = true;
  // These kinds return the desired threat without weighing it, even impact web, which refuses an
  // enemy behind in the table above.
  for (kind_t kind : {k::action_threat, k::action_impact_web, k::action_web_shot, k::action_web_laser, k::action_web_yank,
                      k::action_melee, k::action_lockon, k::action_throw, k::action_jump_attack})
    EXPECT_EQ(best(kind), "DESIRED") << kind;
  // These kinds give nothing, although a lever and a box stand in reach.
  for (kind_t kind : {k::action_none, k::action_switch, k::action_manip_pickup, k::action_civ_pickup,
                      k::action_vehicle_target, k::action_vehicle_cone, k::action_villain_target,
                      k::action_villain_release})
    EXPECT_EQ(best(kind), "none") << kind;
  EXPECT_EQ(best(k::action_switch, true), "LEVER") << "force looks anyway";
  EXPECT_EQ(best(k::action_lockon, true), "NEAR");
}
} // namespace
