#include "world/slot_list.h"

#include <gtest/gtest.h>

namespace
{
int a, b, c, d;

TEST(slot_list, fills_the_first_hole_and_keeps_the_others)
{
  slot_list<int> list;
  for (int* p : {&a, &b, &c, &d})
    list.put(p);
  EXPECT_TRUE(list.remove(&c));
  EXPECT_TRUE(list.remove(&a));
  EXPECT_FALSE(list.remove(&a));
  EXPECT_EQ(list.items(), (std::vector<int*>{nullptr, &b, nullptr, &d}));
  // The lowest hole first, whatever the order of the removals.
  list.put(&c);
  EXPECT_EQ(list.items(), (std::vector<int*>{&c, &b, nullptr, &d}));
  list.put(&a);
  list.put(&a);
  EXPECT_EQ(list.items(), (std::vector<int*>{&c, &b, &a, &d, &a}));
  EXPECT_TRUE(list.contains(&a));
  // An entry listed twice leaves both slots.
  EXPECT_TRUE(list.remove(&a));
  EXPECT_FALSE(list.contains(&a));
  EXPECT_EQ(list.items(), (std::vector<int*>{&c, &b, nullptr, &d, nullptr}));
}

TEST(slot_list, appending_never_fills_a_hole_and_null_entries_are_holes)
{
  slot_list<int> list;
  list.append(&a);
  list.append(nullptr);
  list.append(&b);
  list.remove(&a);
  list.append(&c);
  EXPECT_EQ(list.items(), (std::vector<int*>{nullptr, nullptr, &b, &c}));
  EXPECT_FALSE(list.remove(nullptr));
  list.put(nullptr);
  list.put(&d);
  list.put(&a);
  EXPECT_EQ(list.items(), (std::vector<int*>{&d, &a, &b, &c}));
  // One slot of an entry listed twice; slots past the end and holes change nothing.
  list.put(&a);
  list.clear_slot(1);
  list.clear_slot(7);
  list.clear_slot(1);
  EXPECT_EQ(list.items(), (std::vector<int*>{&d, nullptr, &b, &c, &a}));
  EXPECT_TRUE(list.contains(&a));
  list.put(&c);
  EXPECT_EQ(list.items(), (std::vector<int*>{&d, &c, &b, &c, &a}));
  list.clear();
  list.put(&a);
  EXPECT_EQ(list.items(), (std::vector<int*>{&a}));
}
// Enough entries that the index grows several times and the holes span many bit words.
TEST(slot_list, many_entries_keep_their_slots_and_holes_fill_lowest_first)
{
  std::vector<int> values(10000);
  slot_list<int> list;
  for (int& v : values)
    list.put(&v);
  const auto removed = [](std::size_t i) { return i % 3 == 0 || i > 9000; };
  for (std::size_t i = values.size(); i-- > 0;)
    EXPECT_EQ(removed(i) && list.remove(&values[i]), removed(i)) << i;
  for (std::size_t i = 0; i < values.size(); ++i)
  {
    const bool kept = !removed(i);
    ASSERT_EQ(list.contains(&values[i]), kept) << i;
    ASSERT_EQ(list.at(i), kept ? &values[i] : nullptr) << i;
  }
  // Removed from the top down, refilled from the bottom up; the last ones are appended.
  std::vector<int> more(4100);
  for (int& v : more)
    list.put(&v);
  std::size_t next = 0;
  for (std::size_t i = 0; i < values.size() && next < more.size(); ++i)
  {
    if (removed(i))
    {
      ASSERT_EQ(list.at(i), &more[next++]) << i;
    }
  }
  EXPECT_EQ(list.size(), values.size() + (more.size() - next));
  EXPECT_EQ(list.at(values.size()), &more[next]);
  EXPECT_FALSE(list.contains(&values[0]));
}
} // namespace
