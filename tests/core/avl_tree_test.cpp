/*
 * Checks AvlTree with records ordered by an int key: shape, lookup, duplicates, and who deletes
 * the records. The tree holds pointers and takes its order from the record's compare, so the tests
 * keep the records alive in vectors or unique_ptrs for as long as a tree refers to them.
 * check_tree walks the nodes itself and works out order, heights and count anew instead of relying
 * on what the tree has stored. release empties a tree and leaves its records alone, while dispose
 * deletes them.
 */
#include "core/avl_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct keyed
{
  keyed(int k, int t = 0) : key(k), tag(t) {}
  // The tag takes no part in the order, so two records can be equal to the tree and still be told
  // apart by a test.
  int compare(keyed* other) const { return key < other->key ? -1 : key > other->key ? 1 : 0; }
  int key;
  int tag;
};

// Counts destructions so ownership can be checked.
struct counted : keyed
{
  // keyed has no virtual destructor, so these records must be deleted as counted, never through a
  // keyed pointer.
  counted(int k, int* deaths) : keyed(k), deaths(deaths) {}
  ~counted() { ++*deaths; }
  int* deaths;
};

using tree = AvlTree<keyed>;
using node = TreeNode<keyed>;

// Checks order, stored heights and the AVL balance below n; returns the real height.
int check_subtree(const node* n, const keyed* low, const keyed* high, int& nodes)
{
  // An empty subtree has height -1, which makes a leaf max(-1, -1) + 1 = 0.
  if (!n)
    return -1;
  ++nodes;
  EXPECT_TRUE(n->data);
  // The bounds come from all the ancestors, not just the parent, so a key deep down on the wrong
  // side of the root is caught. They are strict, so equal keys fail too.
  if (low)
  {
    EXPECT_LT(low->key, n->data->key);
  }
  if (high)
  {
    EXPECT_GT(high->key, n->data->key);
  }
  int lh = check_subtree(n->left, low, n->data, nodes);
  int rh = check_subtree(n->right, n->data, high, nodes);
  EXPECT_LE(std::abs(lh - rh), 1) << "unbalanced at key " << n->data->key;
  int h = std::max(lh, rh) + 1;
  EXPECT_EQ(n->height, h) << "stale height at key " << n->data->key;
  return h;
}

void check_tree(const tree& t)
{
  int nodes = 0;
  check_subtree(t.root, nullptr, nullptr, nodes);
  EXPECT_EQ(nodes, t.count);
}

std::vector<int> shuffled_keys(int n)
{
  // The keys are multiples of 3, which leaves gaps for lookups that must fail. The fixed seed
  // gives the same order on every run.
  std::vector<int> keys(n);
  for (int i = 0; i < n; ++i)
    keys[i] = i * 3;
  uint32_t state = 12345;
  for (int i = n - 1; i > 0; --i)
  {
    state = state * 1103515245u + 12345u;
    // The shift drops the lowest bits, which repeat with short periods in a generator of this
    // kind.
    std::swap(keys[i], keys[(state >> 8) % static_cast<uint32_t>(i + 1)]);
  }
  return keys;
}

void collect_in_order(const node* n, std::vector<int>& out)
{
  if (!n)
    return;
  collect_in_order(n->left, out);
  out.push_back(n->data->key);
  collect_in_order(n->right, out);
}

}  // namespace

TEST(avl_tree, ascending_keys_stay_balanced)
{
  std::vector<keyed> records;
  for (int k = 1; k <= 7; ++k)
    records.emplace_back(k);
  // Adding starts once the vector is complete, because growing it would move the records and leave
  // the tree with dangling pointers.
  tree t;
  for (auto& r : records)
    t.add(&r);
  ASSERT_TRUE(t.root);
  // Seven keys fill three levels exactly, with 4 at the root. Without rotations, ascending keys
  // would make a chain of height 6 with 1 on top.
  EXPECT_EQ(t.root->data->key, 4);
  EXPECT_EQ(t.root->height, 2);
  check_tree(t);
}

TEST(avl_tree, many_shuffled_keys_stay_ordered_and_balanced)
{
  const std::vector<int> keys = shuffled_keys(10000);
  std::vector<std::unique_ptr<keyed>> records;
  tree t;
  for (int k : keys)
  {
    records.push_back(std::make_unique<keyed>(k));
    t.add(records.back().get());
  }
  EXPECT_EQ(t.count, 10000);
  check_tree(t);
  // A perfectly random tree would be far deeper; AVL bounds it by about 1.44 log2(n).
  EXPECT_LE(t.root->height, 18);

  std::vector<int> walked;
  collect_in_order(t.root, walked);
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));

  for (int k : {0, 3, 14997, 29997, 15000})
  {
    keyed key(k);
    keyed* found = t.findData(&key);
    ASSERT_TRUE(found) << k;
    EXPECT_EQ(found->key, k);
  }
  // One key below the smallest, two in gaps between stored keys and one above the largest, 29997.
  for (int k : {-3, 1, 14998, 30000})
  {
    keyed key(k);
    EXPECT_EQ(t.findData(&key), nullptr) << k;
    EXPECT_EQ(t.find(&key), nullptr) << k;
  }
}

TEST(avl_tree, released_records_refill_another_tree)
{
  const std::vector<int> keys = shuffled_keys(10000);
  std::vector<std::unique_ptr<keyed>> records;
  tree first;
  for (int k : keys)
  {
    records.push_back(std::make_unique<keyed>(k));
    first.add(records.back().get());
  }
  first.release();
  EXPECT_EQ(first.count, 0);
  EXPECT_EQ(first.root, nullptr);

  // Every other record goes into the second tree; the rest must not be found.
  tree second;
  // Takes even positions in the shuffled order, not even keys, so the smallest key expected below
  // is searched for over the same positions.
  for (std::size_t i = 0; i < records.size(); i += 2)
    second.add(records[i].get());
  EXPECT_EQ(second.count, 5000);
  check_tree(second);
  for (std::size_t i = 0; i < records.size(); ++i)
  {
    keyed key(records[i]->key);
    // Compares addresses, so the tree must return the stored record and not merely an equal one.
    EXPECT_EQ(second.findData(&key), i % 2 == 0 ? records[i].get() : nullptr);
  }
  const node* smallest = second.root;
  while (smallest->left)
    smallest = smallest->left;
  int expected_min = keys[0];
  for (std::size_t i = 0; i < keys.size(); i += 2)
    expected_min = std::min(expected_min, keys[i]);
  EXPECT_EQ(smallest->data->key, expected_min);
}

TEST(avl_tree, duplicate_keeps_first_record)
{
  keyed first(5, 1), again(5, 2), other(6);
  tree t;
  t.add(&first);
  t.add(&other);
  // The equal key is dropped and so is the null after it, which leaves a count of 2.
  t.add(&again);
  t.add(nullptr);
  EXPECT_EQ(t.count, 2);
  keyed key(5);
  EXPECT_EQ(t.findData(&key), &first);
  check_tree(t);
}

TEST(avl_tree, empty_tree)
{
  tree t;
  keyed key(1);
  EXPECT_EQ(t.find(&key), nullptr);
  // On an empty tree both calls must simply do nothing.
  t.dispose();
  t.release();
  EXPECT_EQ(t.count, 0);
}

TEST(avl_tree, ownership_decides_what_is_deleted)
{
  int deaths = 0;
  {
    // The flag makes the tree delete its records when it is destroyed; borrowing, built without
    // it, must leave them alone.
    AvlTree<counted> owning(true);
    for (int k = 0; k < 50; ++k)
      owning.add(new counted(k, &deaths));
  }
  EXPECT_EQ(deaths, 50);

  deaths = 0;
  std::vector<std::unique_ptr<counted>> kept;
  {
    AvlTree<counted> borrowing;
    for (int k = 0; k < 50; ++k)
    {
      kept.push_back(std::make_unique<counted>(k, &deaths));
      borrowing.add(kept.back().get());
    }
  }
  EXPECT_EQ(deaths, 0);

  AvlTree<counted> disposed;
  // unique_ptr::release gives up the records, so kept holds nulls and dispose is the one place
  // that deletes them. It does so although this tree was built without the ownership flag.
  for (auto& r : kept)
    disposed.add(r.release());
  disposed.dispose();
  EXPECT_EQ(deaths, 50);
  EXPECT_EQ(disposed.count, 0);
}
