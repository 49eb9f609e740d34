/*
 * Drives entity_anim_tree directly, without slots or a world, and checks how it binds tracks to a
 * hierarchy, poses it, blends, tweens, hands on root motion and raises signals. Each test builds a
 * small hierarchy of probe entities, parses a track text into a fixed_anim, constructs a tree on
 * the root and advances it by hand. The bindings in get_anims follow the order of the nodes in the
 * text, which is why tests address them by index. A tree can be constructed again in place, and
 * several tests rely on that.
 */
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "support/anim_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An entity that notes every signal raised on it.
class probe : public entity
{
public:
  // Without a name the probe is anonymous. Tests that compare report texts pass one, because the
  // reports quote the entity's name.
  explicit probe(const char* name = nullptr) : entity(name ? entity_id(name) : ANONYMOUS, 0) {}
  void raise_signal(unsigned id) override { raised.push_back(id); }

  std::vector<unsigned> raised;
};

class anim_tree : public anim_test
{
protected:
  // A member of a hierarchy, linked under its parent.
  probe& member(const char* bone_name, entity& parent, bool conglom = true)
  {
    // Held by pointer so that the references handed out stay valid when the vector grows.
    members.push_back(std::make_unique<probe>());
    probe& m = *members.back();
    m.set_anim_id(anim_ids.anim_id(bone_name));
    // Tracks bind to members with this flag; one without it is passed over even when its animation
    // id matches.
    m.set_ext_flag(EXFLAG_CONGLOM_MEMBER, conglom);
    m.link_ifc()->set_parent(&parent);
    return m;
  }

  // Owned by the fixture, so members outlive the roots and trees that are locals of a test body.
  std::vector<std::unique_ptr<probe>> members;
};

void expect_near(const vector3d& a, const vector3d& b, float eps = 1e-4f)
{
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

std::string reports_of(const std::function<void()>& f)
{
  // Runs f with the error stream captured and returns what was written there, so a test can
  // compare whole reports.
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// The cosine and sine of 45 degrees. As w and y of a quaternion they make a turn of 90 degrees
// about y.
const float half = std::sqrt(0.5f);

// The root rises along y while the upper arm moves along x and the forearm turns 90 degrees about
// y. Separate axes show which node a value came from. Node names differ from the bone names given
// to member, and both lead to the same animation ids.
const char* const arm = R"(
duration 1
node FAKEROOT
  position 0 0 0 0
  position 1 0 2 0
  node R_UPPERARM
    position 0 1 0 0
    position 1 3 0 0
    node R_FOREARM
      rotation 0 1 0 0 0
      rotation 1 0.70710678 0 0.70710678 0
    end
  end
end
)";
}  // namespace

TEST_F(anim_tree, a_bound_tree_poses_a_small_hierarchy)
{
  probe root;
  probe& upper = member("RIGHT_UPPER_ARM", root);
  probe& fore = member("RIGHT_LOWER_ARM", upper);
  // The forearm track has no position keys, so this offset must survive the animation.
  fore.set_rel_po(po(vector3d(0, 0, 1), quaternion(1, 0, 0, 0), 1));
  fixed_anim a(arm);
  entity_anim_tree tree(&root);
  tree.construct("arm", a.tree(), 0, 0, 0, -1);
  ASSERT_EQ(tree.get_anims().size(), 3u);
  EXPECT_EQ(tree.get_anims()[0]->ent, &root);
  EXPECT_EQ(tree.get_anims()[1]->ent, &upper);
  EXPECT_EQ(tree.get_anims()[2]->ent, &fore);
  EXPECT_TRUE(tree.has(ANIM_ACTIVE));
  EXPECT_TRUE(tree.has(ANIM_ATTACHED));
  EXPECT_EQ(upper.get_attached_anim(), tree.get_anims()[1].get());

  // Halfway through, the root is at y 1 and the upper arm at x 2 relative to it, giving (2, 1, 0)
  // in the world.
  tree.frame_advance(0.5f, false);
  expect_near(root.get_abs_position(), {0, 1, 0});
  expect_near(upper.get_rel_po().get_position(), {2, 0, 0});
  expect_near(upper.get_abs_position(), {2, 1, 0});
  // The forearm keeps its rest position and turns by the slerp.
  expect_near(fore.get_rel_po().get_position(), {0, 0, 1});
  const quaternion q = fore.get_rel_po().get_quaternion();
  // Half of the 90 degree turn is 45 degrees, and a quaternion holds half the angle, hence pi / 8.
  EXPECT_NEAR(q.w, std::cos(3.14159265f / 8), 2e-4f);
  EXPECT_NEAR(q.y, std::sin(3.14159265f / 8), 2e-4f);
  EXPECT_TRUE(fore.get_ext_flag(EXFLAG_NEEDS_COMPUTE_SECTOR));

  tree.frame_advance(0.5f, false);
  expect_near(upper.get_abs_position(), {3, 2, 0});
  EXPECT_TRUE(tree.is_finished());
}

TEST_F(anim_tree, binding_follows_ids_members_and_the_visit_stamp)
{
  probe root("rig");
  root.set_anim_id(anim_ids.anim_id("WAIST"));
  probe& outsider = member("HEAD", root, false);
  probe& first = member("HEAD", root);
  probe& second = member("HEAD", root);
  // Three HEAD tracks meet two eligible members. A member already taken in this construction is
  // skipped, so the tracks go to first and second in order and the third finds nothing.
  fixed_anim a("node WAIST\n  node HEAD\n  end\n  node HEAD\n  end\n  node HEAD\n  end\nend\n");
  entity_anim_tree tree(&root);
  const std::string out = reports_of([&] { tree.construct("heads", a.tree(), 0, 0, 0, -1); });
  ASSERT_EQ(tree.get_anims().size(), 3u);
  EXPECT_EQ(tree.get_anims()[0]->ent, &root);
  EXPECT_EQ(tree.get_anims()[1]->ent, &first);
  EXPECT_EQ(tree.get_anims()[2]->ent, &second);
  EXPECT_EQ(outsider.get_attached_anim(), nullptr);
  EXPECT_EQ(out, "heads: no match found for track HEAD in entity rig\n");

  // A top node that matches nothing below the root is reported, the rest plays.
  fixed_anim b("node JAW\nend\nnode FAKEROOT\nend\n");
  // This constructs the same tree again with fewer nodes. JAW fails to match and takes no binding,
  // so index 0 now belongs to FAKEROOT.
  const std::string mismatch = reports_of([&] { tree.construct("jaw", b.tree(), 0, 0, 0, -1); });
  EXPECT_EQ(mismatch, "jaw: anim_id mismatch; could not construct animation for entity rig\n");
  EXPECT_TRUE(tree.get_anims()[0]->is_active());
  EXPECT_EQ(tree.get_anims()[0]->ent, &root);
  // Surplus bindings of the earlier construction stay, inactive and unattached.
  EXPECT_FALSE(tree.get_anims()[1]->is_active());
  EXPECT_FALSE(tree.get_anims()[2]->is_attached());
  EXPECT_EQ(first.get_attached_anim(), nullptr);
  // Only active bindings take the new priority; the surplus ones keep 0.
  tree.set_priority(7);
  EXPECT_EQ(tree.get_anims()[0]->priority, 7);
  EXPECT_EQ(tree.get_anims()[1]->priority, 0);
}

TEST_F(anim_tree, a_higher_priority_binding_keeps_its_entity)
{
  probe root;
  probe& head = member("HEAD", root);
  fixed_anim a("node FAKEROOT\n  node HEAD\n    position 0 1 0 0\n  end\nend\n");
  fixed_anim b("node FAKEROOT\n  node HEAD\n    position 0 2 0 0\n  end\nend\n");
  entity_anim_tree high(&root), low(&root), equal(&root);
  // The fifth argument is the priority: 5 here, 1 for the next tree.
  high.construct("high", a.tree(), 0, 0, 5, -1);
  low.construct("low", b.tree(), 0, 0, 1, -1);
  EXPECT_EQ(head.get_attached_anim(), high.get_anims()[1].get());
  EXPECT_FALSE(low.get_anims()[1]->is_attached());
  low.frame_advance(0.1f, false);
  high.frame_advance(0.1f, false);
  // The head stands at x 1, the key of the high tree. The low tree has a binding for the head but
  // may not write through it.
  expect_near(head.get_rel_po().get_position(), {1, 0, 0});
  // Equal priority: the newcomer wins and the old binding lets go.
  equal.construct("equal", b.tree(), 0, 0, 5, -1);
  EXPECT_EQ(head.get_attached_anim(), equal.get_anims()[1].get());
  EXPECT_FALSE(high.get_anims()[1]->is_attached());
}

TEST_F(anim_tree, blend_weights)
{
  probe root;
  entity_anim_tree tree(&root);
  const struct
  {
    // 3 and 1 give 0.75 and 0.25. A pair of zeros falls back to A alone, and so does 1 with -1,
    // whose plain sum of 0 could not be divided by.
    float a, b, weight_a, weight_b;
  } cases[] = {{3, 1, 0.75f, 0.25f}, {1, 0, 1, 0}, {0, 2, 0, 1}, {0, 0, 1, 0}, {1, -1, 1, 0}};
  for (const auto& c : cases)
  {
    tree.set_blend(c.a, c.b);
    EXPECT_FLOAT_EQ(tree.get_weight_a(), c.weight_a) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(tree.get_weight_b(), c.weight_b) << c.a << " " << c.b;
  }
}

TEST_F(anim_tree, two_trees_blend_positions_and_rotations)
{
  probe root;
  probe& head = member("HEAD", root);
  fixed_anim a("node FAKEROOT\n  node HEAD\n    position 0 2 0 0\n    rotation 0 1 0 0 0\n  end\nend\n");
  fixed_anim b("node FAKEROOT\n  node HEAD\n    position 0 0 4 0\n    rotation 0 0.70710678 0 0.70710678 0\n  end\nend\n");
  entity_anim_tree tree(&root);
  // Equal weights put the head midway between (2, 0, 0) and (0, 4, 0), which is (1, 2, 0), and
  // midway between no turn and 90 degrees.
  tree.construct("mix", a.tree(), b.tree(), 1, 1, 0, 0, 0, -1);
  ASSERT_TRUE(tree.is_blended());
  tree.frame_advance(0.1f, false);
  expect_near(head.get_rel_po().get_position(), {1, 2, 0});
  const quaternion q = head.get_rel_po().get_quaternion();
  EXPECT_NEAR(q.w, std::cos(3.14159265f / 8), 2e-4f);
  EXPECT_NEAR(q.y, std::sin(3.14159265f / 8), 2e-4f);

  // With weight B 0 the pair is not evaluated: A alone, exactly.
  tree.set_blend(1, 0);
  tree.frame_advance(0.1f, false);
  // A tolerance of 0: even a rounding difference from mixing in B would fail here.
  expect_near(head.get_rel_po().get_position(), {2, 0, 0}, 0);

  fixed_anim shorter("node FAKEROOT\nend\n");
  entity_anim_tree uneven(&root);
  const std::string out =
      reports_of([&] { uneven.construct("uneven", a.tree(), shorter.tree(), 1, 1, 0, 0, 0, -1); });
  EXPECT_EQ(out, "Blended animation 'uneven' does not contain the same number of nodes in each animation: 2 vs 1\n");
  // The A binding without a partner plays alone.
  uneven.frame_advance(0.1f, false);
  // A full x of 2 shows that the lone binding is not scaled down by its blend weight of a half.
  expect_near(head.get_rel_po().get_position(), {2, 0, 0});
}

TEST_F(anim_tree, a_tween_reaches_the_animated_rotation_when_it_ends)
{
  probe root;
  probe& head = member("HEAD", root);
  // The head starts turned by 90 degrees while the track holds it at no turn, so the tween has a
  // distance to cover.
  head.set_rel_po(po(vector3d(0, 0, 0), quaternion(half, 0, half, 0), 1));
  fixed_anim a("duration 2\nnode FAKEROOT\n  node HEAD\n    rotation 0 1 0 0 0\n  end\nend\n");
  entity_anim_tree tree(&root);
  tree.construct("turn", a.tree(), ANIM_TWEEN | ANIM_LOOPING, 0, 0, -1);
  const entity_anim& binding = *tree.get_anims()[1];
  EXPECT_FLOAT_EQ(binding.tween_duration, 0.3f);
  // 0.15 is half of the 0.3 second tween, so the head is at 45 degrees.
  tree.frame_advance(0.15f, false);
  const quaternion mid = head.get_rel_po().get_quaternion();
  EXPECT_NEAR(mid.w, std::cos(3.14159265f / 8), 2e-4f);
  tree.frame_advance(0.15f, false);
  const quaternion end = head.get_rel_po().get_quaternion();
  EXPECT_NEAR(end.w, 1.0f, 1e-5f);
  EXPECT_NEAR(end.y, 0.0f, 1e-5f);

  // Half a second from the end of a one-shot: a quarter of it.
  tree.construct("turn", a.tree(), ANIM_TWEEN, 1.5f, 0, -1);
  // The clock starts at 1.5 of 2, which leaves 0.5 seconds, and the tween is held to 0.25 instead
  // of 0.3.
  EXPECT_FLOAT_EQ(tree.get_anims()[1]->tween_duration, 0.25f);
  // Root-only frames finish the tween at once.
  tree.construct("turn", a.tree(), ANIM_TWEEN | ANIM_LOOPING, 0, 0, -1);
  // Only 0.01 seconds pass, yet the elapsed time jumps to the full 0.3.
  tree.frame_advance(0.01f, true);
  EXPECT_FLOAT_EQ(tree.get_anims()[1]->tween_elapsed, 0.3f);
}

TEST_F(anim_tree, root_motion_reaches_the_entity_as_its_frame_delta)
{
  probe walker;
  // With this interface the walker receives a frame delta; the prop further down has none.
  walker.create_physical_ifc();
  walker.set_rel_po(po(vector3d(5, 0, 0), quaternion(1, 0, 0, 0), 1));
  fixed_anim a("duration 1\nnode FAKEROOT root_motion\n  position 0 0 0 0\n  position 1 0 0 2\nend\n");
  entity_anim_tree tree(&walker);
  tree.construct("walk", a.tree(), ANIM_LOOPING, 0, 0, -1);
  EXPECT_TRUE(tree.has(ANIM_ROOT_MOTION));
  // Six quarter-second frames cover 1.5 cycles, so one of them wraps. Each must still give 0.25 *
  // 2 = 0.5 along z, with no jump back at the loop, and together they make 3.
  for (int frame = 0; frame < 6; ++frame)
  {
    // The world clears the record at the start of each entity's frame.
    walker.invalidate_frame_delta();
    tree.reset_root_position();
    tree.frame_advance(0.25f, false);
    ASSERT_TRUE(walker.is_frame_delta_valid());
    EXPECT_NEAR(walker.get_frame_delta().get_position().z, 0.5f, 1e-4f) << frame;
  }
  expect_near(walker.get_abs_position(), {5, 0, 3});
  // Filled with -1 so that an untouched result would show. The clock has wrapped from 1.5 to 0.5,
  // where the track is at z 1.
  vector3d relpos{-1, -1, -1};
  tree.get_current_root_relpos(&relpos);
  expect_near(relpos, {0, 0, 1});

  // Without AI, physics or collision geometry the pose moves but no delta is handed over.
  probe prop;
  entity_anim_tree prop_tree(&prop);
  prop_tree.construct("walk", a.tree(), ANIM_LOOPING, 0, 0, -1);
  prop_tree.frame_advance(0.25f, false);
  EXPECT_NEAR(prop.get_abs_position().z, 0.5f, 1e-4f);
  EXPECT_FALSE(prop.is_frame_delta_valid());

  // Asked for, the single tree takes no root motion.
  entity_anim_tree still(&walker);
  still.construct("walk", a.tree(), ANIM_NO_ROOT_MOTION, 0, 0, -1);
  EXPECT_FALSE(still.has(ANIM_ROOT_MOTION));
}

TEST_F(anim_tree, signal_keys_are_raised_once_per_crossing_on_the_owner_of_bones)
{
  probe root;
  probe& hand = member("RIGHT_HAND", root);
  // The bone index makes the hand a bone of the root, which therefore receives the hand's signals.
  hand.set_bone_idx(3);
  // The second number of a signal key is a mask, and raise_signal gets the index of its bit: 2
  // arrives as 1 and 16 as 4.
  fixed_anim a("duration 1\nnode FAKEROOT\n  signal 0.5 2\n  node R_HAND\n    signal 0.9 16\n  end\nend\n");
  entity_anim_tree tree(&root);
  tree.construct("wave", a.tree(), ANIM_LOOPING, 0, 0, -1);
  EXPECT_EQ(tree.get_signal_anims().size(), 2u);
  for (int frame = 0; frame < 12; ++frame)
    tree.frame_advance(0.25f, false);
  // Three cycles: each key once per cycle, the bone's on its owner.
  EXPECT_EQ(root.raised, (std::vector<unsigned>{1, 4, 1, 4, 1, 4}));
  EXPECT_TRUE(hand.raised.empty());

  // Skipping passed signals silences the next frame only.
  root.raised.clear();
  tree.set_time(0.4f);
  tree.skip_passed_signals();
  // This frame goes from 0.4 to 0.6 and crosses the key at 0.5, which stays silent. The next one
  // runs to 1 and raises the key at 0.9.
  tree.frame_advance(0.2f, false);
  EXPECT_TRUE(root.raised.empty());
  tree.frame_advance(0.4f, false);
  EXPECT_EQ(root.raised, (std::vector<unsigned>{4}));
}

TEST_F(anim_tree, root_only_frames_pose_the_root_and_still_raise_signals)
{
  probe root;
  probe& head = member("HEAD", root);
  fixed_anim a("duration 1\nnode FAKEROOT\n  position 0 0 0 0\n  position 1 0 1 0\n"
               "  node HEAD\n    position 0 0 0 0\n    position 1 1 0 0\n    signal 0.6 1\n  end\nend\n");
  entity_anim_tree tree(&root);
  tree.construct("nod", a.tree(), ANIM_LOOPING, 0, 0, -1);
  tree.frame_advance(0.25f, true);
  // After two root-only frames the clock is at 0.5. The root has moved but the head, whose track
  // would put it at x 0.5, stays at rest.
  tree.frame_advance(0.25f, true);
  expect_near(root.get_abs_position(), {0, 0.5f, 0});
  expect_near(head.get_rel_po().get_position(), {0, 0, 0});
  EXPECT_TRUE(head.raised.empty());
  // From 0.5 to 0.75 the clock crosses the key at 0.6. The head has no bone index, so the signal
  // comes to the head itself, as bit 0 of mask 1.
  tree.frame_advance(0.25f, true);
  EXPECT_EQ(head.raised, (std::vector<unsigned>{0}));
  // The first full frame poses the head from the current clock, 0.8, and not from where root-only
  // frames left it.
  tree.frame_advance(0.05f, false);
  expect_near(head.get_rel_po().get_position(), {0.8f, 0, 0});
}

TEST_F(anim_tree, deconstruction_lets_every_entity_go)
{
  probe root;
  probe& head = member("HEAD", root);
  fixed_anim a("node FAKEROOT\n  node HEAD\n  end\nend\n");
  {
    // The inner scope tests both ways out: deconstruct called by hand, then the destructor of a
    // tree that is still constructed.
    entity_anim_tree tree(&root);
    tree.construct("x", a.tree(), 0, 0, 0, -1);
    EXPECT_NE(head.get_attached_anim(), nullptr);
    tree.deconstruct();
    EXPECT_EQ(head.get_attached_anim(), nullptr);
    EXPECT_FALSE(tree.has(ANIM_ACTIVE));
    // With this flag the root gets no attachment, while the nodes below it are bound as before.
    tree.construct("x", a.tree(), ANIM_SKIP_ROOT, 0, 0, -1);
    EXPECT_EQ(root.get_attached_anim(), nullptr);
    EXPECT_NE(head.get_attached_anim(), nullptr);
  }
  EXPECT_EQ(head.get_attached_anim(), nullptr);
}

TEST_F(anim_tree, an_entity_going_back_to_its_pool_lets_its_animation_go)
{
  probe root;
  probe& upper = member("RIGHT_UPPER_ARM", root);
  fixed_anim a(arm);
  entity_anim_tree tree(&root);
  tree.construct("arm", a.tree(), 0, 0, 0, -1);
  ASSERT_EQ(upper.get_attached_anim(), tree.get_anims()[1].get());
  // The tree is still alive here. Both sides of the link must be cleared, or the tree would go on
  // posing an entity that is back in its pool.
  upper.release();
  EXPECT_EQ(upper.get_attached_anim(), nullptr);
  EXPECT_FALSE(tree.get_anims()[1]->is_attached());
  EXPECT_TRUE(upper.get_regions().empty());
}
