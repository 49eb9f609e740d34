/*
 * Builds small trees of bones and checks the world transform each one reports against sums or
 * products worked out by hand. A bone's absolute transform is recomputed when it is read, so the
 * tests change relative transforms or parent links, look at the dirty flag, then read and look
 * again. The rule behind most of them is that a clean bone has no dirty ancestor, which lets a
 * marking walk stop at a bone that is already dirty. Two randomised tests mix these operations and
 * compare the caches with values computed from scratch. The last two follow the change log and the
 * kept inverse.
 */
#include "entity/bone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
po translation(float x, float y, float z)
{
  po p;
  p.set_position({x, y, z});
  return p;
}

po rotation_y(float a, const vector3d& at)
{
  po p;
  p.set_rotate_y(a);
  p.set_position(at);
  return p;
}

// Compares element by element with an absolute tolerance, which suits the small coordinates used
// here. The message gives the row and column that differ.
void expect_po_near(const po& a, const po& b)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

bool dirty(const bone& b) { return b.get_bone_flag(bone::BONE_DIRTY); }

// Follows the first-child and next-sibling links, so comparing the result checks the order of the
// children as well as who they are.
std::vector<bone*> children(const bone& b)
{
  std::vector<bone*> out;
  for (bone* c = b.link_ifc()->get_first_child(); c; c = c->link_ifc()->get_next_sibling())
    out.push_back(c);
  return out;
}

// Walks every bone given and checks that none clean has a dirty ancestor.
void expect_dirty_invariant(const std::vector<bone*>& bones)
{
  // The climb goes up to the root rather than stopping at the parent, so a clean bone below a
  // clean parent is still caught when something higher up is dirty.
  for (const bone* b : bones)
  {
    if (dirty(*b))
      continue;
    for (bone* a = b->link_ifc()->get_parent(); a; a = a->link_ifc()->get_parent())
    {
      EXPECT_FALSE(dirty(*a)) << "a clean bone has a dirty ancestor";
    }
  }
}
} // namespace

TEST(bone, fresh_bone_uses_its_relative_transform_as_absolute)
{
  bone b;
  EXPECT_TRUE(dirty(b));
  EXPECT_TRUE(b.has_link_ifc());
  EXPECT_FALSE(b.has_parent());
  EXPECT_FALSE(b.has_separate_abs_po());
  // A bone that has never had a parent has no storage of its own for the absolute transform: the
  // getter hands back the relative one, hence the comparison of addresses. The read clears the
  // dirty flag all the same.
  b.set_rel_po(translation(1, 2, 3));
  EXPECT_EQ(&b.get_abs_po(), &b.get_rel_po());
  EXPECT_FALSE(dirty(b));
  bone other;
  EXPECT_FALSE(b.link_ifc()->is_a_parent(&other));
}

TEST(bone, child_order_and_detaching_the_middle_one)
{
  bone parent, a, b, c;
  a.link_ifc()->set_parent(&parent);
  b.link_ifc()->set_parent(&parent);
  c.link_ifc()->set_parent(&parent);
  EXPECT_EQ(children(parent), (std::vector<bone*>{&a, &b, &c}));
  // Taking out the middle child must join its neighbours and also reset its own sibling link, or a
  // walk starting from the detached bone would run on into the old family.
  b.link_ifc()->clear_parent();
  EXPECT_EQ(children(parent), (std::vector<bone*>{&a, &c}));
  EXPECT_EQ(b.link_ifc()->get_next_sibling(), nullptr);
  a.link_ifc()->set_parent(nullptr);
  EXPECT_EQ(children(parent), (std::vector<bone*>{&c}));
}

TEST(bone, setting_the_same_parent_touches_nothing)
{
  bone parent, a, b;
  a.link_ifc()->set_parent(&parent);
  b.link_ifc()->set_parent(&parent);
  // The three reads make the bones clean, so a flag set by the repeated link would show. The order
  // check catches an unlink and relink, which would move the first child behind the second.
  parent.get_abs_po();
  a.get_abs_po();
  b.get_abs_po();
  a.link_ifc()->set_parent(&parent);
  EXPECT_FALSE(dirty(a));
  EXPECT_EQ(children(parent), (std::vector<bone*>{&a, &b}));
}

TEST(bone, world_transform_composes_through_two_levels_lazily)
{
  bone root, mid, leaf, sibling;
  mid.link_ifc()->set_parent(&root);
  leaf.link_ifc()->set_parent(&mid);
  sibling.link_ifc()->set_parent(&mid);
  mid.set_rel_po(translation(0, 1, 0));
  leaf.set_rel_po(translation(0, 0, 2));
  root.set_rel_po(rotation_y(1.5707964f, {10, 0, 0}));

  const vector3d p = leaf.get_abs_position();
  // Vectors are rows here, so the product runs from the leaf outwards and the translation sits in
  // row 3. The leaf's (0, 0, 2) becomes (0, 1, 2) through mid; the root then turns it about y,
  // which leaves the height at 1.
  const po expected = leaf.get_rel_po() * mid.get_rel_po() * root.get_rel_po();
  EXPECT_NEAR(p.x, expected.m[3][0], 1e-5f);
  EXPECT_NEAR(p.y, expected.m[3][1], 1e-5f);
  EXPECT_NEAR(p.z, expected.m[3][2], 1e-5f);
  EXPECT_NEAR(p.y, 1.0f, 1e-5f);
  EXPECT_FALSE(dirty(leaf));
  EXPECT_FALSE(dirty(mid));
  EXPECT_TRUE(dirty(sibling)) << "only the chain read is recomputed";
  expect_dirty_invariant({&root, &mid, &leaf, &sibling});

  // Moving the root has to mark the clean bones two levels down again. With the root back at the
  // origin the leaf is simply (0, 1, 0) + (0, 0, 2) = (0, 1, 2).
  root.set_rel_po(translation(0, 0, 0));
  EXPECT_TRUE(dirty(leaf));
  EXPECT_TRUE(dirty(mid));
  expect_dirty_invariant({&root, &mid, &leaf, &sibling});
  expect_po_near(leaf.get_abs_po(), translation(0, 1, 2));
}

TEST(bone, top_down_update_cleans_the_whole_subtree)
{
  bone root, a, b, c, d;
  a.link_ifc()->set_parent(&root);
  b.link_ifc()->set_parent(&root);
  c.link_ifc()->set_parent(&a);
  d.link_ifc()->set_parent(&c);
  root.set_rel_po(translation(1, 0, 0));
  a.set_rel_po(translation(0, 1, 0));
  c.set_rel_po(translation(0, 0, 1));
  d.set_rel_po(translation(1, 1, 1));
  // One call on the root must reach each branch without any bone being read. For d the offsets
  // along the chain add up: (1, 0, 0) + (0, 1, 0) + (0, 0, 1) + (1, 1, 1) = (2, 2, 2). The bone b
  // was given no placement, so it sits on the root.
  root.update_abs_po(false);
  for (bone* x : {&root, &a, &b, &c, &d})
    EXPECT_FALSE(dirty(*x));
  expect_po_near(d.get_abs_po(), translation(2, 2, 2));
  expect_po_near(b.get_abs_po(), translation(1, 0, 0));
}

TEST(bone, dirty_family_force_reenters_a_dirty_child)
{
  for (const bool force : {false, true})
  {
    bone root, child, grandchild;
    child.link_ifc()->set_parent(&root);
    grandchild.link_ifc()->set_parent(&child);
    root.update_abs_po(false);
    // Break the invariant on purpose to see which walk reaches the grandchild.
    child.set_bone_flag(bone::BONE_DIRTY, true);
    // The child's flag was set alone, so its own child is still clean. Without force the walk
    // takes a dirty child as proof that everything below is dirty and stops there; with force it
    // goes on and marks the grandchild.
    root.dirty_family(force);
    EXPECT_EQ(dirty(grandchild), force);
  }
}

TEST(bone, clearing_the_parent_keeps_separate_storage_and_relative_placement)
{
  bone parent, child;
  parent.set_rel_po(translation(5, 0, 0));
  child.set_rel_po(translation(1, 0, 0));
  child.link_ifc()->set_parent(&parent);
  // Gaining a parent gives the bone separate storage, because relative (1, 0, 0) and absolute (6,
  // 0, 0) now differ. The storage stays after detaching, so a later change of the relative
  // transform must still mark the bone dirty, or the old copy would be returned.
  EXPECT_TRUE(child.has_separate_abs_po());
  expect_po_near(child.get_abs_po(), translation(6, 0, 0));
  child.link_ifc()->clear_parent();
  EXPECT_TRUE(child.has_separate_abs_po());
  EXPECT_TRUE(dirty(child));
  expect_po_near(child.get_abs_po(), translation(1, 0, 0));
  EXPECT_NE(&child.get_abs_po(), &child.get_rel_po());
  child.set_rel_po(translation(2, 0, 0));
  EXPECT_TRUE(dirty(child));
  expect_po_near(child.get_abs_po(), translation(2, 0, 0));
}

TEST(bone, reparenting_moves_the_subtree_and_keeps_it_consistent)
{
  bone p1, p2, child, grandchild;
  p1.set_rel_po(translation(10, 0, 0));
  p2.set_rel_po(translation(0, 10, 0));
  child.set_rel_po(translation(1, 0, 0));
  grandchild.set_rel_po(translation(0, 0, 1));
  child.link_ifc()->set_parent(&p1);
  grandchild.link_ifc()->set_parent(&child);
  // This read caches 10 + 1 in x through p1. After the move to p2 the grandchild, whose own link
  // was not touched, must be dirty too and come out at (1, 10, 1).
  expect_po_near(grandchild.get_abs_po(), translation(11, 0, 1));
  child.link_ifc()->set_parent(&p2);
  EXPECT_TRUE(dirty(grandchild));
  EXPECT_TRUE(children(p1).empty());
  EXPECT_EQ(children(p2), (std::vector<bone*>{&child}));
  expect_po_near(grandchild.get_abs_po(), translation(1, 10, 1));
}

TEST(bone, a_link_that_makes_a_bone_its_own_ancestor_is_refused)
{
  bone a, b, c;
  b.link_ifc()->set_parent(&a);
  c.link_ifc()->set_parent(&b);
  testing::internal::CaptureStderr();
  // Both links would close a loop: a is already an ancestor of c, and no bone may be its own
  // parent. A loop would make each walk up the parents endless. The refused call must leave the
  // links as they were and report on stderr, which is captured so the text can be checked.
  a.link_ifc()->set_parent(&c);
  a.link_ifc()->set_parent(&a);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("parent link is refused"), std::string::npos);
  EXPECT_FALSE(a.has_parent());
  EXPECT_EQ(children(c).size(), 0u);
  EXPECT_TRUE(c.link_ifc()->is_a_parent(&a));
  EXPECT_FALSE(a.link_ifc()->is_a_parent(&c));
}

TEST(bone, ancestor_test_at_depth)
{
  std::vector<std::unique_ptr<bone>> chain;
  for (int i = 0; i < 12; ++i)
  {
    chain.push_back(std::make_unique<bone>());
    if (i > 0)
      chain[i]->link_ifc()->set_parent(chain[i - 1].get());
  }
  bone stranger;
  EXPECT_TRUE(chain[11]->link_ifc()->is_a_parent(chain[0].get()));
  EXPECT_TRUE(chain[11]->link_ifc()->is_a_parent(chain[10].get()));
  EXPECT_FALSE(chain[5]->link_ifc()->is_a_parent(chain[6].get()));
  EXPECT_FALSE(chain[5]->link_ifc()->is_a_parent(&stranger));
  // Children go first so that each leaves a live parent.
  while (!chain.empty())
    chain.pop_back();
}

TEST(bone, destroying_a_parent_leaves_children_as_dirty_roots)
{
  bone a, b;
  a.set_rel_po(translation(1, 0, 0));
  b.set_rel_po(translation(2, 0, 0));
  {
    bone parent;
    parent.set_rel_po(translation(100, 0, 0));
    a.link_ifc()->set_parent(&parent);
    b.link_ifc()->set_parent(&parent);
    // Reading makes this child clean while the parent lives, so the dirty flag seen further down
    // must come from the parent's destruction.
    a.get_abs_po();
    {
      // Destroyed while its parent is still alive, this bone has to take itself out of the list of
      // children, leaving a and b in order.
      bone doomed;
      doomed.link_ifc()->set_parent(&parent);
    }
    EXPECT_EQ(children(parent), (std::vector<bone*>{&a, &b}));
  }
  EXPECT_FALSE(a.has_parent());
  EXPECT_FALSE(b.has_parent());
  EXPECT_TRUE(dirty(a));
  expect_po_near(a.get_abs_po(), translation(1, 0, 0));
  expect_po_near(b.get_abs_po(), translation(2, 0, 0));
}

namespace
{
// Multiplies the relative transforms up to the root without touching a cached absolute one, which
// makes it an independent reference for the getter.
po brute_force_world(const bone* b)
{
  po w = b->get_rel_po();
  for (const bone* p = b->link_ifc()->get_parent(); p; p = p->link_ifc()->get_parent())
    w = w * p->get_rel_po();
  return w;
}
} // namespace

TEST(bone, random_edits_keep_world_transforms_and_the_dirty_invariant)
{
  constexpr int count = 9;
  std::vector<std::unique_ptr<bone>> owned;
  std::vector<bone*> bones;
  for (int i = 0; i < count; ++i)
  {
    owned.push_back(std::make_unique<bone>());
    bones.push_back(owned.back().get());
  }
  // The fixed seed makes each run repeat the same steps, so a failure can be reproduced. The
  // higher bits are used because the low bits of such a generator repeat after short periods.
  unsigned state = 12345;
  auto next = [&state](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  testing::internal::CaptureStderr();
  for (int step = 0; step < 3000; ++step)
  {
    bone* b = bones[next(count)];
    switch (next(5))
    {
    case 0:
      b->set_rel_po(rotation_y(static_cast<float>(next(628)) / 100.0f,
                               {static_cast<float>(next(7)), static_cast<float>(next(5)), 1.0f}));
      break;
    case 1:
    {
      // The draw runs from 0 to 9 for 9 bones: 9 means detach, the rest name a parent. The pick
      // may be the bone itself or one of its descendants, so refused links are part of the mix and
      // their reports are captured.
      const unsigned pick = next(count + 1);
      b->link_ifc()->set_parent(pick == count ? nullptr : bones[pick]);
      break;
    }
    case 2:
      b->update_abs_po(false);
      break;
    case 3:
      b->dirty_family(false);
      break;
    default:
      expect_po_near(b->get_abs_po(), brute_force_world(b));
      break;
    }
    // Checked after each step, so the loop stops at the first operation that breaks the rule
    // instead of some later one.
    expect_dirty_invariant(bones);
    if (HasFailure())
      break;
  }
  testing::internal::GetCapturedStderr();
  for (bone* b : bones)
    expect_po_near(b->get_abs_po(), brute_force_world(b));
}

// A cache of positions follows the change log: a move names the bone and the descendants it
// makes dirty; setting the placement a bone already has changes and names nothing.
TEST(bone, moves_are_logged_and_an_unchanged_placement_is_no_move)
{
  bone parent, child, grandchild;
  child.link_ifc()->set_parent(&parent);
  grandchild.link_ifc()->set_parent(&child);
  parent.set_rel_po(translation(1, 0, 0));
  child.set_rel_po(translation(0, 1, 0));
  // Cleans the whole chain first, since the log names the descendants that a move turns from clean
  // to dirty.
  grandchild.get_abs_po();
  std::vector<const bone*> log;
  bone::change_log = &log;
  parent.set_rel_po(translation(2, 0, 0));
  EXPECT_EQ(log, (std::vector<const bone*>{&parent, &child, &grandchild}));
  expect_po_near(grandchild.get_abs_po(), translation(2, 1, 0));
  log.clear();
  // Setting an equal placement must neither log nor mark anything, so the grandchild stays clean
  // from the read above.
  child.set_rel_po(child.get_rel_po());
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(dirty(grandchild));
  child.set_rel_po(translation(0, 1, 0.5f));
  EXPECT_EQ(log, (std::vector<const bone*>{&child, &grandchild}));
  // The log is a local vector reached through a static pointer, so the pointer has to be cleared
  // before the vector goes away.
  bone::change_log = nullptr;
  expect_po_near(grandchild.get_abs_po(), translation(2, 1, 0.5f));
}

// The kept inverse follows every way a transform may change: a move of the bone or of an
// ancestor (read or not in between), a top-down update, a new parent, and writes straight
// into storage a caller owns.
TEST(bone, the_kept_inverse_is_always_the_inverse_of_the_present_transform)
{
  constexpr int count = 7;
  std::vector<std::unique_ptr<bone>> owned;
  std::vector<bone*> bones;
  for (int i = 0; i < count; ++i)
  {
    owned.push_back(std::make_unique<bone>());
    bones.push_back(owned.back().get());
  }
  po storage = translation(0, 0, 0);
  // The last bone keeps its absolute transform in a local variable of this test, so it is told
  // that it does not own that storage.
  bones[count - 1]->link_ifc()->owns_abs_po = 0;
  bones[count - 1]->set_abs_po_storage(&storage);
  unsigned state = 777;
  auto next = [&state](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  const auto placement = [&] {
    return rotation_y(static_cast<float>(next(628)) / 100.0f,
                      {static_cast<float>(next(7)), static_cast<float>(next(5)), 1.0f});
  };
  testing::internal::CaptureStderr();
  int kept = 0;
  for (int step = 0; step < 4000; ++step)
  {
    bone* b = bones[next(count)];
    switch (next(6))
    {
    case 0:
      b->set_rel_po(placement());
      break;
    case 1:
    {
      const unsigned pick = next(count + 1);
      b->link_ifc()->set_parent(pick == count ? nullptr : bones[pick]);
      break;
    }
    case 2:
      b->update_abs_po(false);
      break;
    case 3:
      // Writes the storage behind the bone's back, with no call that could mark the inverse as
      // stale. A later read must notice the change by itself.
      storage = placement();
      break;
    default:
    {
      const std::uint64_t stamp = b->get_placement_stamp();
      const po inverse = b->get_abs_po_inverse();
      const po expected = b->get_abs_po().inverse();
      // The comparison is bit for bit, without a tolerance: a kept inverse has to be exactly what
      // inverting the present transform gives.
      EXPECT_EQ(std::memcmp(&inverse, &expected, sizeof inverse), 0) << "step " << step;
      kept += stamp == b->get_placement_stamp();
      break;
    }
    }
    if (HasFailure())
      break;
  }
  testing::internal::GetCapturedStderr();
  // Counts the reads that left the placement stamp unchanged. Roughly a third of the 4000 steps
  // are reads, so a count this low would mean that reading the inverse nearly always advances the
  // stamp.
  EXPECT_GT(kept, 100);
}
