// The five list types and their iterators, run by assembled scripts.
#include "library_fixture.h"

#include "entity/entity.h"
#include "script/list_lib.h"
#include "ui/widget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One list type as scripts use it: how its three test values A, B and C are pushed.
struct list_kind
{
  const char* name;
  const char* element;
  std::string values[3];
};

// A, B and C are the numbers 1, 2 and 3, vectors with those x values, named entities, or the texts
// "a", "b" and "c". which() recognises the results by the same values, so the two must change
// together.
const list_kind kinds[] = {
  {"num_list", "num", {"psh imm 1\n", "psh imm 2\n", "psh imm 3\n"}},
  {"vector3d_list",
   "vector3d",
   {"psh imm 1\npsh imm 0\npsh imm 0\n", "psh imm 2\npsh imm 0\npsh imm 0\n", "psh imm 3\npsh imm 0\npsh imm 0\n"}},
  {"entity_list", "entity", {"psh obj entity A\n", "psh obj entity B\n", "psh obj entity C\n"}},
  {"str_list", "str", {"psh str \"a\"\n", "psh str \"b\"\n", "psh str \"c\"\n"}},
  // Scripts get widgets only from functions: the fixture pushes their handles.
  {"widget_list", "widget", {}},
};

// Operand text for the static variable of object g at a byte offset, with the spaces and line end
// that the callers rely on when they join it to an instruction.
std::string at(int offset) { return " g " + std::to_string(offset) + "\n"; }

// Pushes the widget's handle as a raw 32-bit immediate. The handle is fixed when the text is
// built, so the widget must exist by then and stay alive for as long as the script is to find it.
std::string push_handle(widget& w)
{
  char line[32];
  std::snprintf(line, sizeof line, "psh imm 0x%08X\n", static_cast<unsigned>(w.script_handle()));
  return line;
}
} // namespace

// Statics: 0 and 4 hold lists, 8 on hold the results, 12 bytes apart so that a vector fits.
class list_functions : public library_fixture, public testing::WithParamInterface<list_kind>
{
protected:
  // Runs before the test body, so the entities exist under the names A, B and C before a script
  // that pushes them by name is loaded.
  list_functions()
  {
    for (const char* name : {"A", "B", "C"})
    {
      entities.push_back(add_entity(name, {0, 0, 0}));
      widgets.push_back(std::make_unique<widget>(name, nullptr, 0.0f, 0.0f));
    }
  }

  // The script lines that push test value i, where i is 0, 1 or 2. Widgets take theirs from the
  // live objects because their entry in `kinds` has empty strings.
  std::string value(int i) const
  {
    return std::string(GetParam().element) == "widget" ? push_handle(*widgets[static_cast<std::size_t>(i)])
                                                       : GetParam().values[i];
  }
  std::string type() const { return GetParam().name; }
  std::string iterator() const { return type() + "_iterator"; }
  std::string create(int offset) const { return "bsl \"create_" + type() + "()\"\npop static" + at(offset); }
  // Pushes the list and calls one of its methods. What the method returns is left on the stack, so
  // a caller either pops it into a static or uses it as the next call's argument.
  std::string call(int list, const std::string& signature) const
  {
    return "psh static" + at(list) + "bsl " + type() + " \"" + signature + "\"\n";
  }
  // The list goes on the stack first and the value above it, the order that the methods taking
  // arguments are called with throughout these tests.
  std::string add(int list, int i) const
  {
    return "psh static" + at(list) + value(i) + "bsl " + type() + " \"add(" + GetParam().element + ")\"\n";
  }
  std::string size(int list, int result) const { return call(list, "size()") + "pop static" + at(result); }
  // The element at an index, kept in its result slot.
  std::string get_index(int list, int index, int result) const
  {
    return "psh static" + at(list) + "psh imm " + std::to_string(index) + "\nbsl " + type() +
           " \"get_index(num)\"\n" + keep(result);
  }
  // A vector needs a 12-byte pop; the other element types fit in 4 bytes. A plain pop of a vector
  // would leave two of its components on the stack.
  std::string keep(int result) const
  {
    return std::string(GetParam().element) == "vector3d" ? "pop static size 12" + at(result) : "pop static" + at(result);
  }
  // Unlike call(), this pushes nothing: it works on the iterator that an earlier call left on top
  // of the stack.
  std::string iterator_call(const std::string& signature) const
  {
    return "bsl " + iterator() + " \"" + signature + "\"\n";
  }
  std::string getter() const
  {
    const std::string e = GetParam().element;
    return iterator_call("get_" + e + "()");
  }

  // Which of A, B and C the result slot holds: 0, 1 or 2, or -1 for none of them.
  int which(int result) const
  {
    const std::string e = GetParam().element;
    for (int i = 0; i < 3; ++i)
    {
      if (e == "num" && num(result) == static_cast<float>(i + 1))
        return i;
      if (e == "vector3d" && vec(result) == (vector3d{static_cast<float>(i + 1), 0, 0}))
        return i;
      if (e == "str" && str(result) == std::string(1, static_cast<char>('a' + i)))
        return i;
      // Handle 0 is ruled out first, so a null result counts as none of the three.
      if ((e == "entity" || e == "widget") && handle(result) != 0 &&
          handle(result) == (e == "entity" ? entities[static_cast<std::size_t>(i)]->script_handle()
                                           : widgets[static_cast<std::size_t>(i)]->script_handle()))
        return i;
    }
    return -1;
  }
  // The bits of the slot, copied unchanged. A cast from float to integer would convert the value
  // instead and lose the handle.
  std::uint32_t handle(int offset) const
  {
    const float f = num(offset);
    std::uint32_t h;
    std::memcpy(&h, &f, 4);
    return h;
  }
  // Loads the body and runs one pass. With no expected report the pass must print nothing;
  // otherwise the text only has to appear somewhere in the output, so further reports are allowed.
  void run(const std::string& body, const std::string& reports = "")
  {
    EXPECT_EQ(load_g(body, "", 256), "");
    const std::string got = pass();
    if (reports.empty())
      EXPECT_EQ(got, "");
    else
      EXPECT_NE(got.find(reports), std::string::npos) << got;
  }

  std::vector<entity*> entities;
  // Owned by the fixture, so the handles written into a script stay valid until the test ends.
  std::vector<std::unique_ptr<widget>> widgets;
};

// The list is [A, A, B, A, C]. Removing A must leave [B, C]: the two neighbouring As would show a
// loop that steps past the element moving into a removed one's place.
TEST_P(list_functions, remove_takes_every_equal_element_runs_included)
{
  run(create(0) + add(0, 0) + add(0, 0) + add(0, 1) + add(0, 0) + add(0, 2) + "psh static" + at(0) + value(0) +
      "bsl " + type() + " \"remove(" + GetParam().element + ")\"\n" + size(0, 8) + get_index(0, 0, 12) +
      get_index(0, 1, 24));
  EXPECT_EQ(num(8), 2.0f);
  EXPECT_EQ(which(12), 1);
  EXPECT_EQ(which(24), 2);
}

// Each removal pushes the list first and then calls begin() or rbegin(), whose iterator lands
// above it as the argument. The iterator returned stays on the stack and is compared with end() or
// read by the getter.
TEST_P(list_functions, remove_by_iterator_gives_the_next_element_or_end)
{
  // [A, B]: removing B through rbegin() gives end(); removing A through begin() gives an
  // iterator on B; another list's iterator removes nothing and gives end().
  run(create(0) + create(4) + add(0, 0) + add(0, 1) + add(4, 2) +
      // rbegin of [A, B], removed: the result equals end().
      "psh static" + at(0) + call(0, "rbegin()") + "bsl " + type() + " \"remove(" + iterator() + ")\"\n" +
      call(0, "end()") + iterator_call("operator==(" + iterator() + ")") + "pop static" + at(8) + size(0, 12) +
      // The other list's begin() against [A].
      "psh static" + at(0) + call(4, "begin()") + "bsl " + type() + " \"remove(" + iterator() + ")\"\n" +
      call(0, "end()") + iterator_call("operator==(" + iterator() + ")") + "pop static" + at(16) + size(0, 20) +
      // [A, B] again, A removed through begin(): the result is on B.
      add(0, 1) + "psh static" + at(0) + call(0, "begin()") + "bsl " + type() + " \"remove(" + iterator() + ")\"\n" +
      getter() + keep(24) + size(0, 36));
  EXPECT_EQ(num(8), 1.0f) << "removing the last element gives end()";
  EXPECT_EQ(num(12), 1.0f);
  EXPECT_EQ(num(16), 1.0f) << "another list's iterator gives end()";
  EXPECT_EQ(num(20), 1.0f) << "and removes nothing";
  // Here the list is [A, B] once more, so the iterator returned after removing A must read B, and
  // one element is left.
  EXPECT_EQ(which(24), 1);
  EXPECT_EQ(num(36), 1.0f);
}

// With no elements begin() equals end() and rbegin() equals rend(), yet begin() and rend() differ:
// one is the position after the last element, the other the position before the first.
TEST_P(list_functions, the_four_ends_of_an_empty_list)
{
  run(create(0) + size(0, 8) + call(0, "begin()") + call(0, "end()") + iterator_call("operator==(" + iterator() + ")") +
      "pop static" + at(12) + call(0, "rbegin()") + call(0, "rend()") +
      iterator_call("operator==(" + iterator() + ")") + "pop static" + at(16) + call(0, "begin()") + call(0, "rend()") +
      iterator_call("operator!=(" + iterator() + ")") + "pop static" + at(20));
  EXPECT_EQ(num(8), 0.0f);
  EXPECT_EQ(num(12), 1.0f);
  EXPECT_EQ(num(16), 1.0f);
  EXPECT_EQ(num(20), 1.0f);
}

// The results are 12 bytes apart: B is kept at 8 and A at 20, so even vectors do not overlap, and
// the comparisons go to 32 and 36. From rbegin() on C, two steps of operator-- reach A.
TEST_P(list_functions, iterators_walk_forward_and_back_and_stop_at_the_ends)
{
  // Forward from begin() to end(), keeping the second element; back from rbegin(); once at
  // end(), moving on stays there.
  run(create(0) + add(0, 0) + add(0, 1) + add(0, 2) + call(0, "begin()") + iterator_call("operator++()") + getter() +
      keep(8) + call(0, "rbegin()") + iterator_call("operator--()") + iterator_call("operator--()") + getter() +
      keep(20) + call(0, "end()") + iterator_call("operator++()") + call(0, "end()") +
      iterator_call("operator==(" + iterator() + ")") + "pop static" + at(32) + call(0, "rend()") +
      iterator_call("operator++()") + call(0, "begin()") + iterator_call("operator==(" + iterator() + ")") +
      "pop static" + at(36));
  EXPECT_EQ(which(8), 1);
  EXPECT_EQ(which(20), 0);
  EXPECT_EQ(num(32), 1.0f);
  EXPECT_EQ(num(36), 1.0f) << "rend() moved on is begin()";
}

// Index 1 is just past the single element, -1 lies before it, and end() has no element either.
// Only the report for index 1 is compared, but all three results must be neutral.
TEST_P(list_functions, an_index_outside_the_elements_is_reported_and_gives_the_neutral_value)
{
  run(create(0) + add(0, 0) + get_index(0, 1, 8) + get_index(0, -1, 20) + call(0, "end()") + getter() + keep(32),
      type() + "::get_index(num): index 1 is outside the list's 1 elements");
  EXPECT_EQ(which(8), -1);
  EXPECT_EQ(which(20), -1);
  EXPECT_EQ(which(32), -1);
  // A string result is checked as empty text. For the other types the first 4 bytes must read as
  // 0, which covers the number, the vector's x and a null handle.
  if (std::string(GetParam().element) == "str")
    EXPECT_EQ(str(8), "");
  else
    EXPECT_EQ(num(8), 0.0f);
}

TEST_P(list_functions, the_iterator_at_end_is_reported_with_the_threads_context)
{
  load_g(create(0) + call(0, "end()") + getter() + keep(8), "", 256);
  const std::string reports = pass();
  EXPECT_NE(reports.find(iterator() + "::get_" + GetParam().element + "(): the iterator's position 0 is outside the list's 0 elements"), std::string::npos)
    << reports;
  // The report must also say which script function was running, here the constructor of g.
  EXPECT_NE(reports.find("g::g()"), std::string::npos) << "the thread's context: " << reports;
}

// The script keeps both handles in statics after the list is gone. The second destroy must be
// harmless, size() must give 0 with a report, and the saved iterator must read no element.
TEST_P(list_functions, a_destroyed_list_reads_as_null_and_a_second_destroy_does_nothing)
{
  // The list's iterator, kept from before, goes with it.
  run(create(0) + add(0, 0) + call(0, "begin()") + "pop static" + at(4) + "psh static" + at(0) + "bsl \"destroy_" +
        type() + "(" + type() + ")\"\n" + "psh static" + at(0) + "bsl \"destroy_" + type() + "(" + type() + ")\"\n" +
        size(0, 8) + "psh static" + at(4) + getter() + keep(12),
      type() + "::size(): the " + type() + " is null, unset or stale");
  EXPECT_EQ(num(8), 0.0f);
  EXPECT_EQ(which(12), -1);
}

TEST_P(list_functions, lists_end_with_their_world)
{
  run(create(0) + add(0, 0) + create(4));
  // Read before the unload, since afterwards only this copy can show that the handle no longer
  // finds a list.
  const std::uint32_t list = handle(0);
  ASSERT_NE(script_handles::find(list), nullptr);
  the_game->unload_current_level();
  // The fixture's pointer is set again because the world it pointed to went with the level.
  world = the_game->get_world();
  EXPECT_EQ(script_handles::find(list), nullptr);
  EXPECT_TRUE(script_lists<float>().empty());
  EXPECT_TRUE(script_lists<widget_element>().empty());
}

// A thread adding to a list, or making lists, without waiting is ended at the lists' byte
// limit with one report naming it, long before the heap is gone; the bytes go back with
// the lists.
class list_limit : public list_functions
{
protected:
  // Runs a body that never waits, so the pass can only come back if the byte limit ends the
  // thread. Afterwards the total must be within the limit but above half of it, 524288 bytes, and
  // destroying the lists must bring it to 0.
  void run_to_the_limit(const std::string& body)
  {
    EXPECT_EQ(load_g(body, "", 256), "");
    const std::string reports = pass();
    const std::string limit =
      "__auto: g::g():\nthe scripts' lists would hold more than 1048576 bytes; the thread is ended";
    EXPECT_NE(reports.find(limit), std::string::npos) << reports.substr(0, 300);
    // The first and the last place of the text are the same, so the report was printed once.
    EXPECT_EQ(reports.find(limit), reports.rfind(limit));
    EXPECT_LE(script_list_bytes(), script_list_bytes_limit);
    EXPECT_GT(script_list_bytes(), script_list_bytes_limit / 2);
    destroy_script_lists();
    EXPECT_EQ(script_list_bytes(), 0u);
  }
};

TEST_P(list_limit, adding_without_end)
{
  run_to_the_limit(create(0) + "loop:\n" + add(0, 0) + "bra loop\n");
}

TEST_P(list_limit, making_lists_without_end)
{
  // Each turn overwrites the only static holding a handle, yet the earlier lists still exist and
  // their bytes still count. No elements are added, so the lists themselves must be counted.
  run_to_the_limit("loop:\n" + create(0) + "bra loop\n");
}

INSTANTIATE_TEST_SUITE_P(each_type, list_limit, testing::ValuesIn(kinds),
                         [](const testing::TestParamInfo<list_kind>& info) { return std::string(info.param.name); });

// The tests of a base fixture do not run for a derived one, so list_functions and list_limit are
// each instantiated. The list's name becomes the last part of the test's name.
INSTANTIATE_TEST_SUITE_P(each_type, list_functions, testing::ValuesIn(kinds),
                         [](const testing::TestParamInfo<list_kind>& info) { return std::string(info.param.name); });

class one_list_type : public library_fixture
{
};

// Index 0 is inside the list and becomes 9. Index 3 is outside its one element, so the 8 is
// dropped with a report and the size stays 1 instead of growing.
TEST_F(one_list_type, a_number_lists_elements_are_replaced_by_index_within_the_list_only)
{
  load_g("bsl \"create_num_list()\"\npop static g 0\npsh static g 0\npsh imm 1\nbsl num_list \"add(num)\"\n"
         "psh static g 0\npsh imm 0\npsh imm 9\nbsl num_list \"set_index(num,num)\"\n"
         "psh static g 0\npsh imm 3\npsh imm 8\nbsl num_list \"set_index(num,num)\"\n"
         "psh static g 0\npsh imm 0\nbsl num_list \"get_index(num)\"\npop static g 4\n"
         "psh static g 0\nbsl num_list \"size()\"\npop static g 8");
  const std::string reports = pass();
  EXPECT_NE(reports.find("num_list::set_index(num,num): index 3 is outside the list's 1 elements; nothing is written"),
            std::string::npos)
    << reports;
  EXPECT_EQ(num(4), 9.0f);
  EXPECT_EQ(num(8), 1.0f);
}

// The list keeps a copy sharing the text; what get_index gives is the list's own string.
TEST_F(one_list_type, string_elements_are_the_lists_own_strings)
{
  load_g("psh imm 7\nbsl \"to_int_str(num)\"\npop static g 4\n"
         "bsl \"create_str_list()\"\npop static g 0\npsh static g 0\npsh static g 4\nbsl str_list \"add(str)\"\n"
         "psh static g 0\npsh imm 0\nbsl str_list \"get_index(num)\"\npop static g 8\n"
         "psh static g 8\nbsl \"clear_string(str)\"\n"
         "psh static g 0\npsh imm 0\nbsl str_list \"get_index(num)\"\npop static g 12\n"
         "psh static g 0\nbsl str_list \"begin()\"\nbsl str_list_iterator \"get_str()\"\npop static g 16");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(str(4), "7") << "the string that was added keeps its text";
  EXPECT_EQ(str(12), "") << "the list's element was emptied";
  // Both slots hold handles, so comparing them as numbers compares which string object was given,
  // not its text.
  EXPECT_EQ(num(8), num(12)) << "get_index gives the same string each time";
  EXPECT_EQ(num(16), num(12)) << "and so does the iterator";
}

TEST_F(one_list_type, clearing_a_widget_list_keeps_its_storage_for_the_next_elements)
{
  widget a("A", nullptr, 0.0f, 0.0f);
  widget b("B", nullptr, 0.0f, 0.0f);
  // Two elements, a frame's wait, then clear() and one element again.
  load_g("bsl \"create_widget_list()\"\npop static g 0\n"
         "psh static g 0\n" + push_handle(a) + "bsl widget_list \"add(widget)\"\n"
         "psh static g 0\n" + push_handle(b) + "bsl widget_list \"add(widget)\"\n"
         "bsl \"wait_frame()\"\n"
         "psh static g 0\nbsl widget_list \"clear()\"\npsh static g 0\nbsl widget_list \"size()\"\npop static g 4\n"
         "psh static g 0\n" + push_handle(b) + "bsl widget_list \"add(widget)\"\n"
         "psh static g 0\nbsl widget_list \"size()\"\npop static g 8");
  // The first pass runs up to wait_frame(), which leaves the list with two elements for the test
  // to look at before the script goes on.
  EXPECT_EQ(pass(), "");
  ASSERT_EQ(script_lists<widget_element>().size(), 1u);
  const widget_list& list = *script_lists<widget_element>()[0];
  // Taken between the passes. The second pass clears the list and adds one element, which fits the
  // old capacity, so the address must not change.
  const widget_element* storage = list.elements.data();
  const std::size_t capacity = list.elements.capacity();
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_EQ(num(8), 1.0f);
  EXPECT_EQ(list.elements.data(), storage) << "the storage is reused";
  EXPECT_EQ(list.elements.capacity(), capacity);
  EXPECT_EQ(list.elements[0].handle, b.script_handle());
}

// Lists hold handles: an entity or widget destroyed since reads as null.
TEST_F(one_list_type, a_destroyed_entity_or_widget_reads_as_null)
{
  entity* e = add_entity("GONE", {0, 0, 0});
  auto w = std::make_unique<widget>("GONE", nullptr, 0.0f, 0.0f);
  load_g("bsl \"create_entity_list()\"\npop static g 0\npsh static g 0\npsh obj entity GONE\n"
         "bsl entity_list \"add(entity)\"\n"
         "bsl \"create_widget_list()\"\npop static g 4\npsh static g 4\n" + push_handle(*w) +
         "bsl widget_list \"add(widget)\"\n"
         "bsl \"wait_frame()\"\n"
         "psh static g 0\npsh imm 0\nbsl entity_list \"get_index(num)\"\npop static g 8\n"
         "psh static g 4\nbsl widget_list \"begin()\"\nbsl widget_list_iterator \"get_widget()\"\npop static g 12\n"
         "psh static g 0\nbsl entity_list \"size()\"\npop static g 16");
  EXPECT_EQ(pass(), "");
  // The lists were filled in the first pass and are read in the second. Destroying the objects in
  // between leaves the lists with old handles, which must read as null without a report.
  world->destroy_entity(e);
  w.reset();
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(8), 0.0f);
  EXPECT_EQ(num(12), 0.0f);
  EXPECT_EQ(num(16), 1.0f) << "the element stays, reading as null";
}
