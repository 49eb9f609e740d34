/*
 * Exercises the script library's base pieces directly, with no script run: the thread stack, the
 * ring of result strings, the type registry with its function signatures, and the handles of
 * script objects. A type registers itself when constructed, so one made with plain new is found
 * through `types` afterwards. The tests compare lookups with pointers they kept or with a std::map
 * filled alongside, and check that destroying a type changes what later lookups and argument
 * counts give.
 */
#include "script_fixture.h"

#include <map>
#include <random>
#include <string>
#include <string_view>

namespace
{
using library_test = script_fixture;

TEST_F(library_test, stack_pushes_and_pops_in_slots)
{
  vm_stack stack(16, nullptr);
  EXPECT_TRUE(stack.push_num(1.0f));
  EXPECT_TRUE(stack.push_num(2.0f));
  const float xyz[3] = {1, 2, 3};
  testing::internal::CaptureStderr();
  // Two numbers take 8 of the 16 bytes, so 12 more would end at 20. The push is refused whole: the
  // stack pointer stays at 8 and both numbers can still be popped.
  EXPECT_FALSE(stack.push(reinterpret_cast<const char*>(xyz), 12));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "stack overflow\n");
  EXPECT_EQ(stack.get_sp(), 8);
  EXPECT_EQ(stack.pop_num(), 2.0f);
  EXPECT_EQ(stack.pop_num(), 1.0f);
  testing::internal::CaptureStderr();
  // An empty stack gives 0 along with its report, and by then the stack is marked as faulted.
  EXPECT_EQ(stack.pop_num(), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "stack underflow\n");
  EXPECT_TRUE(stack.faulted());
}

TEST_F(library_test, string_ring_reuses_its_first_entry_after_32_results)
{
  vm_stack stack(vm_thread::stack_size, nullptr);
  // The counter is global, so it is set to 0 to make the first push take entry 0, the one read at
  // the end as script_strings[0].
  script_strings_cnt = 0;
  push_script_string(stack, stringx("first"));
  const std::uint32_t first = stack.pop_handle();
  // Starts at 1 because "first" already used an entry. The loop uses up the rest of the ring, and
  // none of these results may share the first one's handle.
  for (int i = 1; i < script_strings_count; ++i)
  {
    push_script_string(stack, stringx("other"));
    EXPECT_NE(stack.pop_handle(), first);
  }
  push_script_string(stack, stringx("thirty-third"));
  EXPECT_EQ(stack.pop_handle(), first);
  EXPECT_EQ(script_strings[0].text, "thirty-third");
}

TEST_F(library_test, type_registry_finds_by_name_and_links_parents)
{
  script_library_class* child = new script_library_class("child_t", 4, "parent_t");
  script_library_class* orphan = new script_library_class("orphan_t", 4, "nobody_t");
  script_library_class* parent = new script_library_class("parent_t", 4, nullptr);
  // A second type under a taken name: find() must keep giving the first, and its parent link must
  // stay as it was.
  new script_library_class("child_t", 8, nullptr);
  types.link_hierarchy();
  EXPECT_EQ(types.find("child_t"), child);
  EXPECT_EQ(child->get_parent(), parent);
  EXPECT_EQ(orphan->get_parent(), nullptr);
  EXPECT_TRUE(child->is_descendant_of(parent));
  // Destroying a parent must also clear the link in its children, or get_parent() would give a
  // type that is gone.
  types.destroy(stringx("parent_t"));
  EXPECT_EQ(types.find("parent_t"), nullptr);
  EXPECT_EQ(child->get_parent(), nullptr);
  EXPECT_NE(slc_global->find_function("record(num)"), nullptr);
}

TEST_F(library_test, argument_bytes_follow_the_types_registered_since_the_last_count)
{
  script_library_class* owner = new script_library_class("owner_t", 4, nullptr);
  auto* f = new script_library_class::function(owner, "move(owner_t,later_t,num)");
  // later_t is not registered yet, so the size of the parameters cannot be known.
  EXPECT_EQ(f->argument_bytes(), script_library_class::function::unknown_size);
  new script_library_class("later_t", 12, nullptr);
  // The owner's own 4 bytes, then owner_t 4, later_t 12 and num 4, 24 in all. The second call must
  // give the same sum, and destroying later_t must make it unknown again.
  EXPECT_EQ(f->argument_bytes(), 4 + 4 + 12 + 4);
  EXPECT_EQ(f->argument_bytes(), 4 + 4 + 12 + 4);
  types.destroy(stringx("later_t"));
  EXPECT_EQ(f->argument_bytes(), script_library_class::function::unknown_size);
}

// Signatures of every shape a registry could write: the parameter list is what lies between
// the first "(" and the last ")", split at commas, an empty name before a comma counting as a
// type of no name and one before the ")" as nothing.
TEST_F(library_test, argument_bytes_read_the_parameter_list_of_any_signature)
{
  auto* owner = new script_library_class("shape_t", 2, nullptr);
  new script_library_class("s8", 8, nullptr);
  // The owner adds 2 bytes to each valid sum: "f(s8,num)" is 2 + 8 + 4 = 14. In "f(num),(s8" the
  // last ")" comes before the comma, so only num counts and the result is 6.
  const struct
  {
    const char* signature;
    int bytes;
  } cases[] = {
    {"f()", 2},           {"f(s8)", 10},        {"f(s8,num)", 14},    {"f(s8,)", 10},
    {"f(,s8)", -1},       {"f(s8,,num)", -1},   {"f(s8)x)", -1},      {"f(s8),(num)", -1},
    {"f(num(s8)", -1},    {"f)s8(", -1},        {"f(s8", -1},         {"nothing", -1},
    {"", -1},             {"()", 2},            {"f(num,s8,str)", 18}, {"f(s8,num))", -1},
    {"f(s8),x", 10},      {"f(num),(s8", 6},
  };
  for (const auto& c : cases)
  {
    auto* f = new script_library_class::function(owner, c.signature);
    EXPECT_EQ(f->argument_bytes(), c.bytes) << c.signature;
  }
}

// A view of a name finds what the name finds, among names whose order turns on signed bytes and
// on one being a prefix of another.
TEST_F(library_test, a_type_is_found_by_a_view_of_its_name_as_by_the_name)
{
  // As a signed char \xe9 is negative and sorts before \x7f, while as an unsigned byte it sorts
  // after.
  const char* const names[] = {"pa_t", "pa_tt", "p\xe9_t", "p\x7f_t", "pA_t", "pa"};
  for (const char* name : names)
    new script_library_class(name, 4, nullptr);
  for (const char* name : names)
  {
    ASSERT_NE(types.find(stringx(name)), nullptr) << name;
    EXPECT_EQ(types.find(std::string_view(name)), types.find(stringx(name))) << name;
  }
  for (const char* missing : {"pa_", "pa_ttt", "p\xe9", "p\x80_t", ""})
    EXPECT_EQ(types.find(std::string_view(missing)), nullptr) << missing;
}

// Types registered and destroyed in a random order, names colliding: every lookup finds what
// an ordered map of the first live type of each name finds, and every function lookup finds
// what the type's ordered signature map holds.
TEST_F(library_test, hashed_lookups_find_what_the_ordered_maps_hold)
{
  const char* const names[] = {"ha_t", "ha_tt", "h\xe9_t", "h\x7f_t", "hA_t", "h", "ha_u", "ha_t "};
  const char* const signatures[] = {"go(num)", "go(num,num)", "go()", "Go(num)", "go(num", "go(ha_t)", ""};
  std::map<std::string, script_library_class*, std::less<>> reference;
  std::mt19937 random(45);
  for (int round = 0; round < 300; ++round)
  {
    const std::string name = names[random() % std::size(names)];
    if (random() % 3 == 0)
    {
      types.destroy(stringx(name.c_str()));
      // One destroy empties the name even if several types were registered under it: after two "h"
      // types and one destroy, both sides must find nothing until "h" is registered again.
      reference.erase(name);
    }
    else
    {
      auto* type = new script_library_class(name.c_str(), 4, nullptr);
      // emplace leaves an existing entry alone, so the map keeps the first type of a name, as the
      // registry must.
      reference.emplace(name, type);
      for (int i = 0; i < 3; ++i)
        new script_library_class::function(type, signatures[random() % std::size(signatures)]);
    }
    for (const char* look : names)
    {
      const auto it = reference.find(std::string_view(look));
      script_library_class* expected = it == reference.end() ? nullptr : it->second;
      ASSERT_EQ(types.find(std::string_view(look)), expected) << round << " " << look;
      ASSERT_EQ(types.find(stringx(look)), expected) << round << " " << look;
      ASSERT_EQ(types.find(look), expected) << round << " " << look;
      if (!expected)
        continue;
      for (const char* sig : signatures)
      {
        const auto f = expected->get_functions().find(std::string_view(sig));
        ASSERT_EQ(expected->find_function(sig), f == expected->get_functions().end() ? nullptr : f->second)
          << round << " " << look << " " << sig;
      }
    }
  }
}

TEST_F(library_test, stale_handles_read_as_null_with_a_report)
{
  auto s = std::make_unique<script_string>(stringx("x"));
  const std::uint32_t h = s->script_handle();
  EXPECT_EQ(script_handles::get<script_string>(h), s.get());
  EXPECT_EQ(script_handles::get<script_string>(0), nullptr);
  // The unset pattern reads as null like handle 0 does.
  EXPECT_EQ(script_handles::get<script_string>(script_unset_pattern), nullptr);
  s.reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(script_handles::get<script_string>(h), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("refers to no live object"), std::string::npos);
  // A new object never takes the stale handle's value.
  script_string again(stringx("y"));
  EXPECT_NE(again.script_handle(), h);
}
} // namespace
