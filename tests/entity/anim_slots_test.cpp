/*
 * Plays animations in the numbered slots of one entity and checks what becomes of the trees: when
 * they are reused, released, faded or finished, and which one drives the entity. The fixture
 * writes small animation files to a test disc and loads them on the actor, since a play is refused
 * without a load. Tests then call play_anim or kill_anim, step the world with run, and inspect the
 * slot, the released list and the use counts in ett_manager. The tracks bind the same root entity,
 * so trees in different slots compete for it.
 */
#include "entity/anim/entity_anim.h"
#include "entity/anim/ett_manager.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/anim_writer.h"
#include "entity/entity_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// At this step run(30) is half a second, which is half of a one-second animation.
constexpr float frame = 1.0f / 60.0f;

// Animations whose one node binds the root entity whatever its animation id.
std::string anim_bytes(float duration, float floor_offset = 0.0f, bool root_motion = false)
{
  anim_desc d;
  d.duration = duration;
  d.floor_offset = floor_offset;
  anim_desc::node n;
  n.name.clear();
  n.root_motion = root_motion;
  n.positions = std::vector<anim_desc::position_key>{{0, {0, 0, 0}}, {duration, {0, 0, 1}}};
  d.roots.push_back(n);
  const std::vector<unsigned char> image = write_anim(d);
  return std::string(image.begin(), image.end());
}

class anim_slots : public level_fixture
{
protected:
  anim_slots() : level_fixture("[.ANMB]\n\\\n")
  {
    anim_ids.init();
    for (const char* name : {"walk", "run", "wave", "nod"})
      disc.write(std::string(name) + ".anmb", anim_bytes(1.0f));
    // The one file with root motion and a floor offset; the floor offset test depends on both
    // differing from the defaults.
    disc.write("crouch.anmb", anim_bytes(1.0f, 0.5f, true));
    actor = new entity(entity_id("ACTOR"), ENTITY, EFLAG_VISIBLE);
    world->add_to_entities(actor);
    // The name "jump" is left out here and on the disc, because the first test needs an animation
    // that was not loaded.
    for (const char* name : {"walk", "run", "wave", "nod", "crouch"})
      actor->load_anim(stringx(name));
  }

  void run(int frames)
  {
    for (int i = 0; i < frames; ++i)
      world->frame_advance(frame);
  }

  entity* actor = nullptr;
};
} // namespace

TEST_F(anim_slots, an_animation_must_be_loaded_before_it_plays)
{
  std::string out = reports_of([&] { EXPECT_EQ(actor->play_anim(3, stringx("jump"), 0, 0, -1), nullptr); });
  EXPECT_EQ(out, "ACTOR: play_anim('jump'): must load anim before playing\n");
  EXPECT_EQ(actor->get_anim_tree(3), nullptr);
  EXPECT_TRUE(actor->anim_finished(3));
  EXPECT_FALSE(actor->anim_fading(3));
  out = reports_of(
      [&] { EXPECT_EQ(actor->play_anim(1, stringx("walk"), stringx("jump"), 1.0f, 1.0f, 0, 0, -1), nullptr); });
  EXPECT_EQ(out, "ACTOR: play_anim('jump'): must load anim before playing\n");
  // Walk is loaded and jump is not, so the blend fails half way. A count above 0 would mean the
  // failed play still held walk.
  EXPECT_EQ(ett_manager::instance->find(stringx("walk"))->ref_count, 0) << "the loaded half goes back";
}

TEST_F(anim_slots, slots_outside_the_fifteen_are_refused)
{
  // -1 and 15 lie just outside the range on either side, and 1000 is far beyond it.
  for (int slot : {-1, 15, 1000})
  {
    const std::string out = reports_of([&] { EXPECT_EQ(actor->play_anim(slot, stringx("walk"), 0, 0, -1), nullptr); });
    EXPECT_EQ(out, "ACTOR: play_anim: animation slot " + std::to_string(slot) + " is not one of 0 to 14\n");
  }
  // The slot record is still null, so a refused play does not even create it.
  EXPECT_EQ(actor->get_anim_slots(), nullptr) << "nothing written";
  EXPECT_NE(reports_of([&] { actor->kill_anim(15); }), "");
  EXPECT_EQ(actor->get_anim_tree(15), nullptr);
}

TEST_F(anim_slots, the_same_animation_replayed_restarts_in_place)
{
  entity_anim_tree* t = actor->play_anim(2, stringx("walk"), 0, 0, -1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(actor->get_anim_tree(2), t);
  EXPECT_EQ(t->priority, 2) << "a tree's priority is its slot";
  run(30);
  EXPECT_NEAR(t->get_control_a().time, 0.5f, 1e-4f);
  // Same slot and same name: the tree pointer stays the same and the clock goes to the given start
  // of 0.25.
  EXPECT_EQ(actor->play_anim(2, stringx("walk"), 0.25f, 0, -1), t);
  EXPECT_FLOAT_EQ(t->get_control_a().time, 0.25f);
  EXPECT_EQ(ett_manager::instance->find(stringx("walk"))->ref_count, 1) << "a replay keeps no second use";
}

TEST_F(anim_slots, a_reversed_replay_turns_round_where_it_stands)
{
  entity_anim_tree* t = actor->play_anim(0, stringx("walk"), 0, 0, -1);
  run(30);
  const float time = t->get_control_a().time;
  // With a start of 0 the replay only changes direction. The clock keeps its 0.5 instead of
  // jumping to the end at 1.
  EXPECT_EQ(actor->play_anim(0, stringx("walk"), 0, ANIM_REVERSE, -1), t);
  EXPECT_TRUE(t->get_control_a().has(ANIM_REVERSE));
  EXPECT_FLOAT_EQ(t->get_control_a().time, time);
  // Six frames are 0.1 seconds, now taken off the clock.
  run(6);
  EXPECT_NEAR(t->get_control_a().time, time - 0.1f, 1e-4f) << "and plays back from there";
  // A start other than 0 does move the clock, to 1 - 0.25 = 0.75.
  EXPECT_EQ(actor->play_anim(0, stringx("walk"), 0.25f, ANIM_REVERSE, -1), t);
  EXPECT_FLOAT_EQ(t->get_control_a().time, 0.75f) << "a backward restart counts from the end";
}

TEST_F(anim_slots, a_different_animation_reuses_the_stopped_trees_storage)
{
  entity_anim_tree* t = actor->play_anim(0, stringx("walk"), 0, 0, -1);
  // The pointer is unchanged but name, track tree and use count are new, so a caller that kept the
  // pointer from the first play now holds the run animation.
  EXPECT_EQ(actor->play_anim(0, stringx("run"), 0, 0, -1), t);
  EXPECT_EQ(t->get_name(), "run");
  EXPECT_EQ(t->get_tree_a(), ett_manager::instance->find(stringx("run"))->tree);
  EXPECT_EQ(ett_manager::instance->find(stringx("walk"))->ref_count, 0) << "the stopped tree let go of walk";
  EXPECT_TRUE(actor->get_anim_slots()->released.empty());

  // A tree killed in one slot is taken by the next play in any slot.
  actor->kill_anim(0);
  EXPECT_EQ(actor->get_anim_tree(0), nullptr);
  EXPECT_EQ(actor->get_anim_slots()->released.size(), 1u);
  // The tree leaves the released list as it is taken, otherwise a later play could take it a
  // second time.
  EXPECT_EQ(actor->play_anim(5, stringx("wave"), 0, 0, -1), t);
  EXPECT_TRUE(actor->get_anim_slots()->released.empty());
}

TEST_F(anim_slots, killing_a_slot_hands_its_channels_back_to_the_lower_slots)
{
  entity_anim_tree* primary = actor->play_anim(0, stringx("walk"), 0, 0, -1);
  entity_anim_tree* middle = actor->play_anim(2, stringx("run"), 0, 0, -1);
  entity_anim_tree* top = actor->play_anim(4, stringx("wave"), 0, 0, -1);
  // The three trees want the same entity, and a tree's priority is its slot, so slot 4 wins over 2
  // and 0.
  EXPECT_EQ(actor->get_attached_anim(), top->get_anims().front().get()) << "the highest slot drives the entity";
  actor->kill_anim(4);
  // Slot 2 takes over without being played again. Slot 0 keeps its attached flag as a tree,
  // although the entity's attached binding belongs to slot 2.
  EXPECT_EQ(actor->get_attached_anim(), middle->get_anims().front().get());
  EXPECT_TRUE(primary->has(ANIM_ATTACHED));
  EXPECT_TRUE(middle->has(ANIM_ATTACHED));
  EXPECT_FALSE(top->has(ANIM_ATTACHED));
  EXPECT_TRUE(actor->anim_finished(4));
}

TEST_F(anim_slots, a_blend_is_named_after_both_animations)
{
  // The weights are normalised by their sum: 3 / (3 + 1) = 0.75 for walk.
  entity_anim_tree* t = actor->play_anim(1, stringx("walk"), stringx("run"), 3.0f, 1.0f, 0, 0, -1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->get_name(), "(walk+run)");
  EXPECT_FLOAT_EQ(t->get_weight_a(), 0.75f);
  EXPECT_EQ(actor->play_anim(1, stringx("walk"), stringx("run"), 1.0f, 1.0f, 0, 0, -1), t);
  EXPECT_EQ(actor->play_anim(1, stringx("walk"), 0, 0, -1), t) << "a single one rebuilds it";
  EXPECT_FALSE(t->is_blended());
}

TEST_F(anim_slots, looping_trees_never_finish_and_others_fade_and_finish)
{
  entity_anim_tree* loop = actor->play_loop_anim(stringx("walk"), ANIM_LOOPING, -1);
  ASSERT_EQ(actor->get_anim_tree(0), loop);
  // play_loop_anim uses slot 0 and starts the clock a quarter of a second before the first key.
  EXPECT_FLOAT_EQ(loop->get_control_a().time, -0.25f);
  entity_anim_tree* once = actor->play_anim(3, stringx("nod"), 0, 0, -1);
  // Twenty frames leave 0.67 of the one second, too much to count as fading. Fifteen more leave
  // 0.42, below the half second, and the last thirty carry the clock past the end.
  run(20);
  EXPECT_FALSE(actor->anim_fading(3));
  run(15);
  EXPECT_TRUE(actor->anim_fading(3)) << "within half a second of its end";
  EXPECT_FALSE(actor->anim_finished(3));
  run(30);
  EXPECT_TRUE(actor->anim_finished(3));
  EXPECT_EQ(actor->get_anim_tree(3), once) << "finished, but no autokill: still in its slot";
  run(300);
  EXPECT_FALSE(actor->anim_finished(0));
}

TEST_F(anim_slots, an_autokill_tree_goes_to_the_released_list_when_it_ends)
{
  entity_anim_tree* t = actor->play_anim(6, stringx("nod"), 0, ANIM_AUTOKILL, -1);
  // Seventy frames are 1.17 seconds, enough to pass the end of the one-second animation.
  run(70);
  EXPECT_EQ(actor->get_anim_tree(6), nullptr);
  ASSERT_EQ(actor->get_anim_slots()->released.size(), 1u);
  EXPECT_EQ(actor->get_anim_slots()->released.front(), t);
}

TEST_F(anim_slots, the_attached_single_animation_obeys_priority)
{
  entity other(ANONYMOUS, 0);
  entity_anim five, four, another_five;
  five.priority = 5;
  four.priority = 4;
  another_five.priority = 5;
  EXPECT_TRUE(actor->attach_anim(&five));
  EXPECT_FALSE(actor->attach_anim(&four));
  EXPECT_EQ(actor->get_attached_anim(), &five);
  EXPECT_TRUE(actor->attach_anim(&another_five)) << "equal priority replaces";
  EXPECT_EQ(actor->get_attached_anim(), &another_five);
  // The bindings are locals and the actor outlives them, so it must not be left pointing at one.
  actor->detach_anim();
  EXPECT_EQ(actor->get_attached_anim(), nullptr);
}

TEST_F(anim_slots, no_tree_outlives_its_entity_or_plays_for_a_pooled_one)
{
  actor->play_anim(0, stringx("walk"), 0, ANIM_LOOPING, -1);
  actor->play_anim(7, stringx("wave"), 0, ANIM_LOOPING, -1);
  world->destroy_entity(actor);
  // No expectation follows. The two frames would reach the dead entity if its looping trees were
  // still being advanced.
  run(2);

  entity_pool pool;
  auto* pooled = new entity(entity_id("POOLED"), ENTITY, EFLAG_VISIBLE);
  world->add_to_entities(pooled);
  pool.add(pooled);
  pooled->load_anim(stringx("walk"));
  pooled->play_anim(2, stringx("walk"), 0, ANIM_LOOPING, -1);
  // Going back to the pool empties the slot but keeps the tree's storage on the released list of
  // the entity, ready for its next use.
  pool.release(pooled);
  EXPECT_EQ(pooled->get_anim_tree(2), nullptr);
  EXPECT_EQ(pooled->get_anim_slots()->released.size(), 1u);
  run(2);
  pool.destroy_entities();
}

TEST_F(anim_slots, a_root_motion_tree_gives_the_floor_offset)
{
  physical_interface* p = actor->create_physical_ifc();
  EXPECT_FLOAT_EQ(p->get_floor_offset(), 0.0f);
  actor->play_anim(1, stringx("crouch"), 0, 0, -1);
  EXPECT_FLOAT_EQ(p->get_floor_offset(), 0.5f);
  actor->kill_anim(1);
  // Killing the tree does not restore the earlier 0; the offset stays until something else sets
  // it.
  EXPECT_FLOAT_EQ(p->get_floor_offset(), 0.5f) << "the last value stands";
}
