/*
 * Follows grenades from launch to removal: arming, fuse, contact, proximity, sticking, laser,
 * radio, chains and loss, and the damage and signals each ending gives. A test makes a weapon with
 * the flags under study, launches grenades from it, fakes collisions or sticking through the
 * physics flags, and then advances the frames of one grenade at a time. The outcome is read from
 * the causes the grenades noted, the signals counted, the hit points of targets and the lists of
 * live grenades. Weapon values must be set before the launch, which copies the timers into the
 * grenade. The style hooks write to variables at file scope, so the fixture resets them at the
 * start.
 */
#include "items/grenade.h"

#include "core/signal.h"
#include "entity/damage_interface.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "items/beam.h"
#include "entity/item_hooks.h"
#include "items/thrown_item.h"
#include "support/collision_level.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Remembers the cause of each detonation.
class noting_grenade : public grenade
{
public:
  using grenade::grenade;
  // A call on a grenade that has already gone off adds nothing to causes, which the chain test
  // depends on. The flag has to be read before the base call, since that call is what marks the
  // grenade as detonated.
  void detonate(eDetonateType type, entity* direct) override
  {
    if (!detonated)
      causes.push_back(type);
    grenade::detonate(type, direct);
  }
  std::vector<eDetonateType> causes;
};

// A weapon whose launches are only counted: the mirv item of the tests.
class counting_weapon : public thrown_item
{
public:
  counting_weapon() : thrown_item(entity_id::make_unique_id(), 0) {}
  // Puts nothing into the world, so released mirvs cannot blow up or hurt anyone while a test
  // counts them.
  void spawn_grenade(vector3d, float, bool, const vector3d&) override { ++launched; }
  int launched = 0;
};

struct style_record
{
  unsigned int move;
  int amount;
};
// These sit at file scope so that the hook lambdas below can reach them without a capture. They
// outlive a test and are reset by the fixture's constructor.
std::vector<style_record> style_moves;
bool villain = false;

// Grenades of a weapon in a room ([-5, 5] x [0, 4] x [-5, 5]) whose physics the tests drive
// by hand: collisions and sticking are set as the physics would set them.
class grenade_level : public collision_level
{
protected:
  explicit grenade_level(bool room = true)
  {
    if (room)
      load(box_room_terrain());
    thrower = add_body("THROWER", {-4, 0, 0}, 0.4f, 1.8f);
    style_moves.clear();
    villain = false;
    g_world_hooks.style_add_move = [](unsigned int m, int a) { style_moves.push_back({m, a}); };
    g_item_game_hooks.grimbo_mode = [] { return villain; };
  }
  ~grenade_level() override
  {
    // The hooks are global; left in place they would go on answering for fixtures that know
    // nothing of them.
    g_world_hooks.style_add_move = nullptr;
    g_item_game_hooks.grimbo_mode = nullptr;
  }

  // A weapon held by the thrower with exactly these flags.
  thrown_item* weapon(uint32_t flags, thrown_item* w = nullptr)
  {
    if (!w)
      w = new thrown_item(entity_id::make_unique_id(), 0);
    // Clearing every bit first drops whatever the constructor set, so the flags a test passes are
    // the whole set of rules in force.
    w->set_handheld_flag(0xFFFFFFFFu, false);
    w->set_handheld_flag(flags, true);
    w->set_owner(thrower);
    world->add_item(w);
    return w;
  }

  // A grenade of the weapon launched at the point as the launch leaves one: live, its fuse
  // and arm time set, its physics off so that only the tests move it.
  noting_grenade* launch(thrown_item* w, const vector3d& at, const vector3d& facing = {0, 0, 1})
  {
    auto* g = new noting_grenade(entity_id::make_unique_id(), 0x08020027);
    world->add_dynamic_instanced_entity(g);
    g->set_weapon(w);
    g->available = false;
    // The fuse and the arm time are taken here, so a test sets timer and arm_timer on the weapon
    // before it launches.
    g->fuse = w->timer;
    g->arm_time = w->arm_timer;
    g->set_visible(true);
    g->set_active(true);
    po where;
    where.set_facing(facing);
    // The whole placement goes in first for its facing and the position follows; the other way
    // round the point would be overwritten by a placement that carries none.
    g->set_rel_po(where);
    place(g, at);
    // A live grenade stands in two lists, its weapon's and the one shared by all weapons. The
    // tests expect an ending to take it out of both.
    w->live_grenades.push_back(g);
    thrown_item::all_grenades.push_back(g);
    return g;
  }

  // A living target with a damage component of 100 hit points.
  collision_body* target(const char* name, const vector3d& at)
  {
    collision_body* e = add_body(name, at, 0.4f, 1.8f);
    damage_interface* d = e->create_damage_ifc();
    d->set_max_hit_points(100);
    d->set_hit_points(100);
    return e;
  }

  static int hp(const entity* e) { return e->damage_ifc()->get_hit_points().current; }

  // Advances one grenade and nothing else in the world. The small margin absorbs the rounding of
  // repeated additions, so 1.9 seconds at 0.1 is 19 frames and not 20. A time that is no multiple
  // of dt is rounded up: 0.25 gives three frames.
  static void steps(grenade* g, float seconds, float dt = 0.1f)
  {
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
      g->frame_advance(dt);
  }

  // The physics met the entity (null: the terrain) this frame.
  static void collide(grenade* g, entity* with)
  {
    // The flag stays up until something takes it down, so a single call can count as a collision
    // in several frames.
    g->physical_ifc()->set_flag(physical_interface::COLLIDED_THIS_FRAME, true);
    g->physical_ifc()->set_last_collided_entity(with);
  }

  static void stick(grenade* g) { g->physical_ifc()->set_flag(physical_interface::IS_STUCK, true); }

  // Counts the raises of one signal of an object.
  static void count_signal(signaller& s, unsigned id, int& count)
  {
    // A callback gets nothing but a char pointer, so the address of the counter travels as one and
    // is cast back inside. The counter must live as long as the signal may be raised.
    s.signal_ptr(id)->add_callback([](signaller*, const char* c) { ++*reinterpret_cast<int*>(const_cast<char*>(c)); },
                                   reinterpret_cast<char*>(&count), false);
  }

  collision_body* thrower = nullptr;
};

// The same with no terrain at all: casts find no surface.
class grenade_void : public grenade_level
{
protected:
  grenade_void() : grenade_level(false) {}
};
} // namespace

TEST_F(grenade_level, a_grenade_arms_after_its_arm_time_and_a_timed_one_goes_off_after_its_fuse)
{
  // With an arm time of 2 and a timer of 3 the grenade goes off 5 seconds after the launch: it
  // arms at 2.0, is still live at 4.9 and is gone at 5.0.
  thrown_item* w = weapon(thrown_item::TIMED | thrown_item::EXPLOSIVE);
  w->arm_timer = 2.0f;
  w->timer = 3.0f;
  int armed_signals = 0;
  count_signal(*w, item::ARMED, armed_signals);
  noting_grenade* g = launch(w, {2, 1, 0});
  steps(g, 1.9f);
  EXPECT_FALSE(g->armed);
  steps(g, 0.1f);
  EXPECT_TRUE(g->armed) << "armed at 2 seconds";
  EXPECT_EQ(armed_signals, 1);
  EXPECT_EQ(w->last_grenade_armed, g);
  steps(g, 2.9f);
  EXPECT_TRUE(g->is_live_grenade()) << "the fuse counts from the arming";
  steps(g, 0.1f);
  ASSERT_EQ(g->causes, std::vector<grenade::eDetonateType>{grenade::TIME});
  EXPECT_FALSE(g->is_live_grenade());
  // The launch cleared this flag, and the end of the flight sets it again, so the grenade object
  // can be taken for another throw.
  EXPECT_TRUE(g->available);
  EXPECT_EQ(w->last_grenade_detonated, g);
  EXPECT_TRUE(w->live_grenades.empty());
  EXPECT_TRUE(thrown_item::all_grenades.empty());

  thrown_item* untimed = weapon(thrown_item::EXPLOSIVE);
  noting_grenade* h = launch(untimed, {2, 1, 0});
  steps(h, 10.0f, 0.5f);
  EXPECT_TRUE(h->is_live_grenade()) << "without the timed flag no fuse runs";
}

TEST_F(grenade_level, the_thrower_is_never_hit_until_the_grenade_is_clear_of_its_reach)
{
  thrown_item* w = weapon(thrown_item::CONTACT_DETONATE);
  // Half a metre along x from the thrower, who stands at -4.
  noting_grenade* g = launch(w, {-3.5f, 1, 0});
  steps(g, 0.1f);
  ASSERT_TRUE(g->armed);
  EXPECT_FALSE(g->clear_of_owner) << "within the thrower's radius of 1.8";
  collide(g, thrower);
  steps(g, 0.1f);
  EXPECT_TRUE(g->causes.empty()) << "a collision with the thrower is ignored";

  // Now 2.5 along x from the thrower, beyond his 1.8. The collision is taken down before the step;
  // otherwise the old contact would still stand in the frame in which the grenade becomes clear.
  place(g, {-1.5f, 1, 0});
  g->physical_ifc()->set_flag(physical_interface::COLLIDED_THIS_FRAME, false);
  steps(g, 0.1f);
  EXPECT_TRUE(g->clear_of_owner);
  EXPECT_TRUE(g->causes.empty());
}

// Plain, bouncy and sticky weapons against the terrain, a damageable target and a prop.
TEST_F(grenade_level, contact_rules_follow_the_weapons_bounce_and_contact_flags)
{
  collision_body* guard = target("GUARD", {3, 0, 3});
  entity* crate = add_prop("CRATE", {3, 0.5f, -3}, {0.5f, 0.5f, 0.5f});
  const uint32_t plain = 0, bouncy = thrown_item::BOUNCY, sticky = thrown_item::STICKY;
  const uint32_t contact = thrown_item::CONTACT_DETONATE;
  // The table in short: a plain grenade goes off on whatever it meets, with the contact flag or
  // without it. A bouncy one needs both the flag and a target that can be damaged, and passes over
  // terrain and crates. A sticky one with the flag goes off on the guard but stays live on
  // terrain.
  const struct
  {
    const char* what;
    uint32_t flags;
    int with;  // 0 the terrain, 1 the guard, 2 the crate
    bool goes_off;
    bool guard_hurt;
  } cases[] = {
      {"plain on the terrain without contact", plain, 0, true, false},
      {"plain on the terrain with contact", plain | contact, 0, true, false},
      {"plain on the guard", plain, 1, true, true},
      {"plain on a crate", plain, 2, true, false},
      {"bouncy on the terrain", bouncy | contact, 0, false, false},
      {"bouncy on the guard", bouncy | contact, 1, true, true},
      {"bouncy on the guard without contact", bouncy, 1, false, false},
      {"bouncy on a crate", bouncy | contact, 2, false, false},
      {"sticky on the guard", sticky | contact, 1, true, true},
      {"sticky on the terrain", sticky | contact, 0, false, false},
  };
  for (const auto& c : cases)
  {
    guard->damage_ifc()->set_hit_points(100);
    thrown_item* w = weapon(c.flags);
    // Without a radius there is no blast, so the guard can be hurt by a direct hit alone. He
    // stands about 4.2 away, and a blast of the usual radius of 5 would reach him in the terrain
    // cases too.
    w->radius = 0.0f;
    noting_grenade* g = launch(w, {0, 1, 0});
    // Set by hand because the test is not about the thrower. The step that follows lets the
    // grenade arm before it collides, as an unarmed one ignores contact.
    g->clear_of_owner = true;
    steps(g, 0.1f);
    entity* with = c.with == 0 ? nullptr : c.with == 1 ? static_cast<entity*>(guard) : crate;
    collide(g, with);
    steps(g, 0.1f);
    EXPECT_EQ(!g->causes.empty(), c.goes_off) << c.what;
    if (!g->causes.empty())
      EXPECT_EQ(g->causes[0], grenade::CONTACT) << c.what;
    EXPECT_EQ(hp(guard) < 100, c.guard_hurt) << c.what;
    // Bounced and stuck grenades are still live at this point and must be out of play before the
    // next case.
    g->clear(false);
  }

  // By the table above this weapon goes off on terrain, so the arm time of 1 second is the one
  // thing that holds it back for the half second stepped.
  thrown_item* w = weapon(contact);
  w->arm_timer = 1.0f;
  noting_grenade* g = launch(w, {0, 1, 0});
  g->clear_of_owner = true;
  collide(g, nullptr);
  steps(g, 0.5f);
  EXPECT_TRUE(g->causes.empty()) << "an unarmed grenade does not react to contact";
}

TEST_F(grenade_level, a_proximity_grenade_goes_off_near_a_target_and_releases_its_mirvs)
{
  collision_body* guard = target("GUARD", {3, 0, 0});
  auto* mirv = static_cast<counting_weapon*>(weapon(0, new counting_weapon));
  thrown_item* w = weapon(thrown_item::CONTACT_DETONATE | thrown_item::TRIGGER_RADIUS | thrown_item::EXPLOSIVE);
  w->trigger_radius = 2.0f;
  w->mirv_item = mirv;
  w->num_mirvs = 4;
  noting_grenade* g = launch(w, {-1, 1, 0});
  g->clear_of_owner = true;
  steps(g, 0.2f);
  EXPECT_TRUE(g->causes.empty()) << "the guard stands 4 away";
  // 1.5 along x from the guard, inside the trigger radius of 2.
  place(g, {1.5f, 1, 0});
  steps(g, 0.1f);
  ASSERT_EQ(g->causes, std::vector<grenade::eDetonateType>{grenade::PROXIMITY});
  EXPECT_EQ(hp(guard), 50) << "a proximity blast names no direct victim";
  EXPECT_EQ(mirv->launched, 4);

  // Contact, chain and loss release no mirvs; fuse, laser and radio do.
  const struct
  {
    grenade::eDetonateType cause;
    int mirvs;
  } causes[] = {{grenade::CONTACT, 0}, {grenade::TIME, 4}, {grenade::LASER, 4},
                {grenade::RADIO, 4},   {grenade::CHAIN, 0}, {grenade::LOST, 0}};
  for (const auto& c : causes)
  {
    // One mirv weapon serves all the causes, so its count starts over for each.
    mirv->launched = 0;
    // Detonated directly, without arming or a frame, so that the cause alone decides. The point
    // lies about 5.8 from the guard, outside the blast.
    launch(w, {-2, 1, -3})->detonate(c.cause, nullptr);
    EXPECT_EQ(mirv->launched, c.mirvs) << c.cause;
  }
}

TEST_F(grenade_level, a_stuck_sticky_grenade_lives_its_sticky_lifetime_and_vanishes_without_sticky_detonate)
{
  // Both passes end the grenade at the same moment; the flag decides only whether the weapon
  // raises DETONATE for it.
  for (const bool detonates : {true, false})
  {
    thrown_item* w = weapon(thrown_item::STICKY | thrown_item::TIMED |
                            (detonates ? thrown_item::STICKY_DETONATE : 0u));
    w->timer = 3.0f;
    w->sticky_lifetime = 5.0f;
    int detonations = 0;
    count_signal(*w, item::DETONATE, detonations);
    noting_grenade* g = launch(w, {0, 1, 0});
    steps(g, 1.0f);
    stick(g);
    // The grenade stuck after 1 second, so its timer of 3 would have run out within these 4.9
    // seconds. The 0.2 that follow carry it past the sticky lifetime of 5.
    steps(g, 4.9f);
    EXPECT_TRUE(g->is_live_grenade()) << "the fuse no longer counts once stuck";
    steps(g, 0.2f);
    EXPECT_FALSE(g->is_live_grenade());
    EXPECT_EQ(detonations, detonates ? 1 : 0);
    EXPECT_FALSE(g->physical_ifc()->is_flagged(physical_interface::IS_STUCK)) << "clearing unsticks it";
  }
}

TEST_F(grenade_level, with_no_radius_a_grenade_runs_out_silently_but_still_hurts_what_it_hits)
{
  collision_body* guard = target("GUARD", {3, 0, 0});
  thrown_item* w = weapon(thrown_item::TIMED | thrown_item::CONTACT_DETONATE);
  w->radius = 0.0f;
  w->timer = 1.0f;
  int detonations = 0;
  count_signal(*w, item::DETONATE, detonations);
  noting_grenade* g = launch(w, {0, 1, 0});
  // Passes the timer of 1 second. With nothing to blow up, the grenade is cleared and the signal
  // stays silent.
  steps(g, 1.2f);
  EXPECT_FALSE(g->is_live_grenade());
  EXPECT_EQ(detonations, 0);

  // This one lives for two frames, far short of its fuse, so the signal and the damage can come
  // from the hit alone.
  noting_grenade* h = launch(w, {0, 1, 0});
  h->clear_of_owner = true;
  steps(h, 0.1f);
  collide(h, guard);
  steps(h, 0.1f);
  EXPECT_EQ(detonations, 1);
  EXPECT_EQ(hp(guard), 50);
}

TEST_F(grenade_level, a_blast_hurts_the_direct_victim_by_the_modifier_and_the_rest_by_the_damage)
{
  // From the blast at the origin these stand 1, 2 and about 6.4 away, against a radius of 5.
  collision_body* hit = target("HIT", {1, 0, 0});
  collision_body* near = target("NEAR", {0, 0, 2});
  collision_body* far = target("FAR", {4.5f, 0, -4.5f});
  // The damage is 50. The direct victim takes it times the modifier, cut down to a whole number:
  // 50 x 1.5 = 75, and 50 x 0.99 = 49.5 gives 49. Others take the plain 50. The explosive flag
  // chooses the damage type.
  const struct
  {
    uint32_t flags;
    float modifier;
    int direct, other, type;
  } cases[] = {{thrown_item::EXPLOSIVE, 1.5f, 75, 50, DAMAGE_BLAST},
               {thrown_item::EXPLOSIVE, 0.99f, 49, 50, DAMAGE_BLAST},
               {0, 1.0f, 50, 50, DAMAGE_DIRECTED}};
  for (const auto& c : cases)
  {
    // Hit points are filled up again so that the losses of one case do not add to the next.
    for (entity* e : {static_cast<entity*>(hit), static_cast<entity*>(near), static_cast<entity*>(far)})
      e->damage_ifc()->set_hit_points(100);
    thrown_item* w = weapon(c.flags);
    w->direct_hit_modifier = c.modifier;
    launch(w, {0, 1, 0})->detonate(grenade::CONTACT, hit);
    EXPECT_EQ(hp(hit), 100 - c.direct) << c.modifier;
    EXPECT_EQ(hp(near), 100 - c.other) << c.modifier;
    EXPECT_EQ(hp(far), 100) << "out of the radius of 5";
    EXPECT_EQ(near->damage_ifc()->get_last_hit().type, c.type);
    EXPECT_EQ(near->damage_ifc()->get_last_hit().get_weapon(), w) << "the weapon is the attacker";
  }
  EXPECT_TRUE(style_moves.empty()) << "the thrower is no hero";

  // A hero's blast is a style move, a villain's another.
  world->set_hero(0, thrower);
  // The thrower became a hero in the line before, which is why the check for no style moves had to
  // come first.
  thrown_item* w = weapon(thrown_item::EXPLOSIVE);
  launch(w, {0, 1, 0})->detonate(grenade::CONTACT, hit);
  villain = true;
  launch(w, {0, 1, 0})->detonate(grenade::CONTACT, hit);
  // A blast may record more than one move, so only the first and the last are compared: the first
  // belongs to the hero's blast, the last to the villain's.
  ASSERT_GE(style_moves.size(), 2u);
  EXPECT_EQ(style_moves.front().move, 41u);
  EXPECT_EQ(style_moves.back().move, 42u);
}

TEST_F(grenade_level, target_rules_bar_the_owner_heroes_and_friends)
{
  collision_body* hero = target("HERO", {2, 0, 0});
  world->set_hero(0, hero);
  collision_body* thing = target("THING", {2, 0, 2});
  // Calls the rule directly, without a blast. HIT_AI_ONLY bars the thrower and the thing but lets
  // the hero through; adding DONT_HIT_HERO then leaves none of the three.
  const struct
  {
    uint32_t flags;
    bool owner, hero, thing;
  } cases[] = {
      {0, true, true, true},
      {thrown_item::DONT_HIT_OWNER, false, true, true},
      {thrown_item::DONT_HIT_HERO, true, false, true},
      {thrown_item::HIT_AI_ONLY, false, true, false},
      {thrown_item::HIT_AI_ONLY | thrown_item::DONT_HIT_HERO, false, false, false},
  };
  for (const auto& c : cases)
  {
    thrown_item* w = weapon(c.flags);
    EXPECT_EQ(grenade_target_rule(*w, *thrower), c.owner) << c.flags;
    EXPECT_EQ(grenade_target_rule(*w, *hero), c.hero) << c.flags;
    EXPECT_EQ(grenade_target_rule(*w, *thing), c.thing) << c.flags;
  }
  thrown_item* special = weapon(thrown_item::HIT_AI_ONLY | thrown_item::HIT_SPECIAL_TARGET);
  // The thing was barred under HIT_AI_ONLY above. It passes now because the weapon allows special
  // targets and the thing is marked as one; this weapon asks for both.
  thing->set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
  EXPECT_TRUE(grenade_target_rule(*special, *thing));
}

TEST_F(grenade_level, volatile_grenades_in_a_blast_go_off_in_a_chain_and_others_do_not)
{
  thrown_item* w = weapon(thrown_item::EXPLOSIVE | thrown_item::VOLATILE);
  thrown_item* inert = weapon(thrown_item::EXPLOSIVE);
  // The second and the steady grenade both lie 1 away from the first, so their weapons' VOLATILE
  // flag is the only difference that counts.
  noting_grenade* first = launch(w, {0, 1, 0});
  noting_grenade* second = launch(w, {1, 1, 0});
  noting_grenade* steady = launch(inert, {0, 1, 1});
  first->detonate(grenade::TIME, nullptr);
  EXPECT_EQ(second->causes, std::vector<grenade::eDetonateType>{grenade::CHAIN});
  EXPECT_TRUE(steady->is_live_grenade());
  // The second goes off inside the first's detonation and its blast reaches back over the first. A
  // grenade already detonated must ignore that, or the two would set each other off without end.
  EXPECT_EQ(first->causes.size(), 1u) << "one explosion each";
  first->detonate(grenade::TIME, nullptr);
  EXPECT_EQ(first->causes.size(), 1u) << "a second detonation does nothing";
}

TEST_F(grenade_level, radio_detonation_sets_off_every_wired_grenade_and_unwires_each_during_the_raise)
{
  // Carried by the thrower, which disposes of it.
  auto* detonator = new thrown_item(entity_id::make_unique_id(), 0);
  detonator->set_handheld_flag(handheld_item::RADIO_DETONATOR, true);
  detonator->name = "DET";
  // One count for each of the three grenades wired below, so that the raise brings it to exactly
  // 0.
  detonator->set_count(3);
  thrower->add_item(detonator);
  thrown_item* w = weapon(thrown_item::RADIO_DETONATED | thrown_item::CONTACT_DETONATE | thrown_item::TIMED);
  // Has to match the detonator's name for the charges to be spent from it.
  w->radio_detonator_name = "DET";
  w->timer = 0.1f;
  class signal* radio = detonator->signal_ptr(grenade::RADIO_DETONATE);
  std::vector<noting_grenade*> wired;
  for (float z : {-2.0f, 0.0f, 2.0f})
  {
    noting_grenade* g = launch(w, {2, 1, z});
    // The grenade is given both the signal and the callback made on it, which is what lets it take
    // itself off when it goes off. The callback gets the grenade back from the char pointer.
    g->set_radio_signal(radio, radio->add_callback(radio_detonate_callback, reinterpret_cast<char*>(g), true));
    wired.push_back(g);
  }
  // Ten times the timer of 0.1, so a running fuse would have ended all three.
  for (noting_grenade* g : wired)
    steps(g, 1.0f);
  for (noting_grenade* g : wired)
    EXPECT_TRUE(g->is_live_grenade()) << "a radio-detonated grenade has no fuse";
  collide(wired[0], nullptr);
  steps(wired[0], 0.1f);
  EXPECT_TRUE(wired[0]->is_live_grenade()) << "nor contact";

  // The callbacks remove themselves while the signal is still going through its list, so the walk
  // must survive entries that vanish under it. All three grenades have to be reached.
  radio->raise();
  for (noting_grenade* g : wired)
    EXPECT_EQ(g->causes, std::vector<grenade::eDetonateType>{grenade::RADIO});
  EXPECT_TRUE(radio->callbacks.empty()) << "each grenade took its callback off the signal it heard";
  EXPECT_EQ(detonator->get_count(), 0) << "each charge spent its count";
  // Raising with an empty list must do nothing; a callback left behind would run on a grenade that
  // is out of play.
  radio->raise();
}

TEST_F(grenade_level, a_laser_mine_arms_once_stuck_and_goes_off_when_its_beam_is_broken)
{
  thrown_item* w = weapon(thrown_item::STICKY | thrown_item::STICKY_ORIENT | thrown_item::LASER_DETONATED |
                          thrown_item::TIMED | thrown_item::EXPLOSIVE);
  w->timer = 0.5f;
  noting_grenade* mine = launch(w, {0, 1, 0}, {1, 0, 0});
  EXPECT_FALSE(mine->laser_ready);
  // Twice the timer of 0.5, yet nothing happens: an unstuck mine does not arm, and the fuse counts
  // from the arming.
  steps(mine, 1.0f);
  EXPECT_FALSE(mine->armed) << "not ready before it sticks";
  stick(mine);
  steps(mine, 0.1f);
  ASSERT_TRUE(mine->armed) << (mine->causes.empty() ? -1 : mine->causes[0]);
  // The pointer is kept so that the same beam can be looked at after the mine has gone off.
  beam* laser = mine->get_laser_beam();
  ASSERT_NE(laser, nullptr);
  EXPECT_TRUE(laser->is_visible());
  EXPECT_NEAR(mine->laser_length, 5.0f, 0.01f) << "to the wall at x = 5";
  steps(mine, 2.0f);
  EXPECT_TRUE(mine->causes.empty()) << "a steady beam and no fuse";

  // Centred on the beam's line at x = 3, so the cast that reached the wall at 5 now ends short of
  // it. The flag marks the prop as something a beam can meet.
  add_prop("STEP", {3, 1, 0}, {0.3f, 0.3f, 0.3f})->set_ext_flag(EXFLAG_BEAMABLE, true);
  steps(mine, 0.3f);
  EXPECT_EQ(mine->causes, std::vector<grenade::eDetonateType>{grenade::LASER});
  EXPECT_FALSE(laser->is_visible()) << "the beam is kept, hidden";
  EXPECT_FALSE(mine->laser_ready) << "cleared for the next launch";
}

TEST_F(grenade_level, a_ready_laser_mine_that_sticks_in_its_flight_casts_its_beam_in_that_frame)
{
  // A panel between the thrower and the mine's first position: the first frame's cast from the
  // thrower sticks the mine to it, facing back toward the room's west wall.
  add_prop("PANEL", {-3, 1, 0}, {0.1f, 1.0f, 4.0f})->set_ext_flag(EXFLAG_BEAMABLE, true);
  // Moved to z = 3 to keep him out of the beam. The line from him to the mine meets the panel near
  // z = 1.65, and the beam runs west from there, well clear of him.
  place(thrower, {-4, 0, 3});
  thrown_item* w = weapon(thrown_item::STICKY | thrown_item::STICKY_ORIENT | thrown_item::LASER_DETONATED);
  noting_grenade* mine = launch(w, {-2, 1, 0}, {1, 0, 0});
  // The launch helper leaves the physics without the weapon's sticky flags, so they are set here;
  // the flight itself has to do the sticking this time.
  mine->physical_ifc()->set_flag(physical_interface::STICKY | physical_interface::STICKY_ORIENT, true);
  mine->laser_ready = true;
  // A single frame has to cover the flight, the sticking, the arming and the cast, so steps() is
  // not used.
  mine->frame_advance(0.1f);
  ASSERT_TRUE(mine->physical_ifc()->is_flagged(physical_interface::IS_STUCK));
  ASSERT_TRUE(mine->armed);
  // The panel's west face is at -3.1 and the wall at -5, which leaves 1.9.
  EXPECT_NEAR(mine->laser_length, 1.9f, 0.1f) << "cast in the frame it stuck, to the west wall";
  EXPECT_TRUE(mine->causes.empty());
}

TEST_F(grenade_void, a_laser_mine_whose_cast_finds_no_surface_lays_its_beam_at_full_reach)
{
  thrown_item* w = weapon(thrown_item::STICKY | thrown_item::STICKY_ORIENT | thrown_item::LASER_DETONATED);
  noting_grenade* mine = launch(w, {0, 1, 0}, {0, 0, 1});
  stick(mine);
  steps(mine, 0.6f);
  ASSERT_TRUE(mine->armed);
  // Later casts find nothing either, so full reach has to count as an unchanged beam and not as a
  // broken one.
  EXPECT_NEAR(mine->laser_length, grenade::laser_reach, 0.01f);
  EXPECT_TRUE(mine->causes.empty()) << "and it stays unbroken";
}

TEST_F(grenade_level, a_grenade_stuck_to_something_carried_out_of_the_world_is_lost)
{
  entity* cart = add_prop("CART", {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
  // With a radius the loss is a detonation and leaves one cause; without one the grenade goes with
  // none noted.
  for (const float radius : {5.0f, 0.0f})
  {
    thrown_item* w = weapon(thrown_item::STICKY | thrown_item::EXPLOSIVE);
    w->radius = radius;
    noting_grenade* g = launch(w, {0, 1.1f, 0});
    stick(g);
    g->link_ifc()->set_parent(cart);
    steps(g, 0.1f);
    EXPECT_TRUE(g->is_live_grenade());
    // The room ends at z = 5. The grenade is placed out there along with its cart, and a single
    // frame has to notice the loss.
    place(cart, {0, 0.5f, 40});
    place(g, {0, 1.1f, 40});
    steps(g, 0.1f);
    EXPECT_FALSE(g->is_live_grenade());
    EXPECT_EQ(g->causes.size(), radius > 0.0f ? 1u : 0u);
    // Back to the middle, or the second pass would begin with the cart already outside.
    place(cart, {0, 0.5f, 0});
  }
}

TEST_F(grenade_level, grenades_leave_play_when_their_weapon_goes_intercepted_or_cleared_by_script)
{
  thrown_item* w = weapon(0);
  noting_grenade* orphan = launch(w, {0, 1, 0});
  // The grenade outlives its weapon here and finds out in its next frame, leaving play without a
  // detonation.
  world->destroy_entity(w);
  steps(orphan, 0.1f);
  EXPECT_FALSE(orphan->is_live_grenade());
  EXPECT_TRUE(orphan->causes.empty());
  EXPECT_TRUE(thrown_item::all_grenades.empty());

  thrown_item* v = weapon(thrown_item::EXPLOSIVE);
  noting_grenade* caught = launch(v, {0, 1, 0});
  int webbed = 0, faded = 0, detonations = 0;
  count_signal(*caught, grenade::BEING_WEBBED, webbed);
  count_signal(*caught, entity::FADED_OUT, faded);
  count_signal(*v, item::DETONATE, detonations);
  // Raises the webbed and the faded-out signal of the grenade once each and the weapon's DETONATE
  // not at all.
  caught->intercept();
  EXPECT_EQ(webbed, 1);
  EXPECT_EQ(faded, 1);
  EXPECT_EQ(detonations, 0);
  EXPECT_FALSE(caught->is_live_grenade());

  launch(v, {0, 1, 0});
  launch(v, {1, 1, 0});
  // Empties the shared list and the weapon's own without a detonation; the counter was never
  // reset, so it vouches for the interception as well.
  thrown_item::clear_all();
  EXPECT_TRUE(thrown_item::all_grenades.empty());
  EXPECT_TRUE(v->live_grenades.empty());
  EXPECT_EQ(detonations, 0);
}
