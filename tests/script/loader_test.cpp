/*
 * Loads, links and runs assembled scripts, and checks that damaged files and code are refused with
 * a report that says where. Most loader tests pass source through the fixture's load() and compare
 * the reports and the recorded values; others write their own bytes to disc or give a code image
 * straight to a vm_executable. The later tests walk the linked code word by word and compare its
 * operands and decoded branches with results worked out separately. Random input uses fixed seeds,
 * so a failing round can be repeated.
 */
#include "script_fixture.h"

#include "console/byte_order.h"
#include "core/chunk_file.h"
#include "core/script_handle.h"
#include "script/script_object.h"
#include "script/vm_executable.h"
#include "script/vm_opcodes.h"
#include "tools/script_assembler.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using loader_test = script_fixture;

// The texts of `strings` in the order `clear` frees their handles, seen as their slots come round
// again to new objects (freed slots are reused oldest first).
template <class Clear>
std::vector<std::string> freeing_order(const std::vector<script_string*>& strings, Clear clear)
{
  // Keyed by the slot part of the handle alone, because a new object in a reused slot gets a
  // different handle value.
  std::map<std::uint32_t, std::string> text_at;
  for (script_string* s : strings)
    text_at[s->script_handle() & script_handles::detail::index_mask] = s->text.c_str();
  clear();
  // The new strings are kept alive, so each one takes the next free slot instead of the one just
  // given back. Slots freed earlier come up first and are skipped because they are not in text_at.
  std::vector<std::unique_ptr<script_string>> fresh;
  std::vector<std::string> order;
  // Stops once every slot has been seen. The cap of 100000 ends the loop if some string was never
  // freed, and the order then comes back shorter than expected.
  while (order.size() < text_at.size() && fresh.size() < 100000)
  {
    fresh.push_back(std::make_unique<script_string>());
    const auto it = text_at.find(fresh.back()->script_handle() & script_handles::detail::index_mask);
    if (it != text_at.end())
      order.push_back(it->second);
  }
  return order;
}

// Table strings are interned once each, the same text to the same copy, and clearing frees
// their handles in the order a map of owned copies, interned in the same order, frees them.
TEST(script_manager_strings, table_strings_intern_once_and_free_their_handles_as_a_map_of_copies_does)
{
  // Fourteen entries but twelve different texts: "m" and "b" each appear twice. The empty text and
  // a byte above 0x7F are among them.
  const char* texts[] = {"m", "b", "x", "a", "m", "zz", "b", "", "c", "q", "a0", "y", "mm", "\xe9"};
  const unsigned count = std::size(texts);
  std::vector<stringx> table(std::begin(texts), std::end(texts));
  script_manager manager;
  manager.set_string_table(table);
  // A real std::map serves as the reference because the order in which it destroys its nodes
  // follows no rule of the standard, so a sorted list of the texts could not stand in for it.
  std::map<stringx, std::unique_ptr<script_string>> copies;
  std::vector<script_string*> interned, copied;
  for (unsigned k = 0; k < 2 * count; ++k)
  {
    // 5 and 14 share no factor, so the indexes 0, 5, 10, 1, 6 and so on reach each entry once in
    // 14 steps. The second half of the loop asks for every entry again and must get the same copy.
    const unsigned index = k * 5 % count;
    script_string* s = manager.intern_table_string(index);
    ASSERT_NE(s, nullptr);
    // Interning by index and interning by text must lead to one and the same object.
    EXPECT_EQ(s, manager.intern(table[index])) << index;
    EXPECT_EQ(s->text, table[index]);
    interned.push_back(s);
    auto& copy = copies[table[index]];
    if (!copy)
      copy = std::make_unique<script_string>(table[index]);
    copied.push_back(copy.get());
  }
  EXPECT_EQ(manager.intern_table_string(0), manager.intern_table_string(4));
  // The index equal to the count is the first one past the table and gives null.
  EXPECT_EQ(manager.intern_table_string(count), nullptr);
  // A new table of the same size is interned afresh.
  std::vector<stringx> other(count, stringx("other"));
  // The size is unchanged on purpose: copies remembered per index would still fit the new table,
  // and index 1 would wrongly give "b" if they were kept.
  manager.set_string_table(other);
  EXPECT_EQ(manager.intern_table_string(1)->text, stringx("other"));
  interned.push_back(manager.intern_table_string(1));
  copies[stringx("other")] = std::make_unique<script_string>(stringx("other"));
  copied.push_back(copies[stringx("other")].get());

  // The reference copies are still alive here and hold their own slots, so the two freeing orders
  // are measured without mixing.
  const auto by_manager = freeing_order(interned, [&] { manager.clear(); });
  const auto by_copies = freeing_order(copied, [&] { copies.clear(); });
  // The twelve texts of the first table and "other".
  EXPECT_EQ(by_manager.size(), 13u);
  EXPECT_EQ(by_manager, by_copies);
  // After clear() the manager must take a new table and intern from it as before.
  manager.set_string_table({stringx("b"), stringx("new")});
  EXPECT_EQ(manager.intern_table_string(1)->text, stringx("new"));
}

// Random texts sharing prefixes, with bytes above 0x7F and the empty text among them, interned
// in a random order with repeats: each text has one copy, and clearing frees the copies'
// handles in the order a map of owned copies frees them.
TEST(script_manager_strings, random_texts_intern_once_and_free_their_handles_as_a_map_of_copies_does)
{
  std::mt19937 rng(4546);
  // No zero byte is included, since the texts pass through c_str() and would be cut short there.
  const char alphabet[] = {'a', 'b', 'z', '0', '\x01', '\x7f', '\x80', '\xe9', '\xff'};
  script_manager manager;
  for (int round = 0; round < 20; ++round)
  {
    std::vector<std::string> texts(1, std::string());
    while (texts.size() < 120)
    {
      // About half the texts begin as a copy of an earlier one and get up to 11 more bytes. With 0
      // added bytes the text is an exact repeat, so there can be fewer than 120 different ones.
      std::string text = rng() % 2 ? texts[rng() % texts.size()] : std::string();
      for (unsigned n = rng() % 12; n > 0; --n)
        text += alphabet[rng() % std::size(alphabet)];
      texts.push_back(text);
    }
    std::map<stringx, std::unique_ptr<script_string>> copies;
    std::map<std::string, script_string*> first_copy;
    std::vector<script_string*> interned, copied;
    for (int k = 0; k < 300; ++k)
    {
      const std::string& text = texts[rng() % texts.size()];
      const stringx key(text.c_str());
      script_string* s = manager.intern(key);
      ASSERT_EQ(s->text, key);
      // emplace does not replace an entry, so known->second is the copy from the first time this
      // text was interned, and later calls must return it.
      const auto [known, fresh] = first_copy.emplace(text, s);
      EXPECT_EQ(known->second, s) << round << " " << text;
      // Each copy goes into the list once, in the order of first use, which is also the order in
      // which the reference map gets its nodes.
      if (fresh)
        interned.push_back(s);
      auto& copy = copies[key];
      if (!copy)
      {
        copy = std::make_unique<script_string>(key);
        copied.push_back(copy.get());
      }
    }
    const auto by_manager = freeing_order(interned, [&] { manager.clear(); });
    const auto by_copies = freeing_order(copied, [&] { copies.clear(); });
    EXPECT_EQ(by_manager.size(), first_copy.size());
    EXPECT_EQ(by_manager, by_copies) << round;
  }
}

TEST_F(loader_test, global_objects_run_first_in_reverse_load_order)
{
  // The load order is a, c, b. The globals come first with the last loaded in front, giving b, a,
  // c, so the recorded numbers are 2 and then 1.
  load("object a global\nfunction a()\npsh imm 1\nbsl _global_slc \"record(num)\"\nret\nend\n"
       "object c\nfunction c()\nret\nend\n"
       "object b global\nfunction b()\npsh imm 2\nbsl _global_slc \"record(num)\"\nret\nend\n");
  const auto& objects = scripts.get_objects();
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]->get_name(), "b");
  EXPECT_EQ(objects[1]->get_name(), "a");
  EXPECT_EQ(objects[2]->get_name(), "c");
  // Only global objects get their automatic instance at load.
  EXPECT_EQ(objects[2]->find_instance(stringx("__auto")), nullptr);
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(recorded, (std::vector<float>{2, 1}));
  // A loaded object's name is also registered as a type.
  EXPECT_NE(types.find("c"), nullptr);
}

TEST_F(loader_test, text_and_binary_forms_read_alike)
{
  // Three functions, so that indexes can be checked: the constructor g() is 0, go(num,str) is 1
  // and f() is 2. The parameters of go take 4 + 4 = 8 bytes.
  const std::string source = "object g global\nstatic 8\n"
                             "function g()\npsh str \"two words\"\nbsl _global_slc \"record_str(str)\"\nret\nend\n"
                             "function go(num,str)\nret\nend\n"
                             "function f()\nret\nend\n";
  for (bool binary : {true, false})
  {
    recorded_strings.clear();
    EXPECT_EQ(load(source, binary), "");
    script_object* g = scripts.find_object(stringx("g"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->get_static_block().get_size(), 8);
    EXPECT_EQ(g->find_func(stringx("go(num,str)")), 1);
    EXPECT_EQ(g->find_func(stringx("f()")), 2);
    EXPECT_EQ(g->get_functions()[1]->get_parameter_bytes(), 8);
    EXPECT_EQ(pass(), "");
    EXPECT_EQ(recorded_strings, (std::vector<std::string>{"two words"}));
    // Without this, the object of the binary round would still be there when the text round looks
    // up "g".
    scripts.clear();
  }
}

TEST_F(loader_test, link_strings_are_interned_and_linking_twice_changes_nothing)
{
  load("object g global\n"
       "function g()\npsh str \"abc\"\nbsl _global_slc \"record_str(str)\"\nbst g h\nret\nend\n"
       "function h()\npsh str \"abc\"\nbsl _global_slc \"record_str(str)\"\nret\nend\n");
  script_object* g = scripts.find_object(stringx("g"));
  // Two functions using the same text must share one string object, so the pointers are compared
  // and not the texts.
  EXPECT_EQ(g->get_functions()[0]->get_link_strings()[0], g->get_functions()[1]->get_link_strings()[0]);
  // Linking replaces operands in the code, so a second link must not treat the replaced values as
  // string indexes again. The run afterwards shows that the calls still work.
  scripts.link();
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(recorded_strings, (std::vector<std::string>{"abc", "abc"}));
}

TEST_F(loader_test, unknown_types_and_functions_are_reported_and_other_scripts_run)
{
  const std::string report =
    load("object bad global\nfunction bad()\npsh imm 1\nbsl _global_slc \"absent(num)\"\nret\nend\n"
         "function go(gizmo,num)\nret\nend\n"
         "object good global\nfunction good()\npsh imm 3\nbsl _global_slc \"record(num)\"\nret\nend\n");
  EXPECT_NE(report.find("library class gizmo not found."), std::string::npos) << report;
  EXPECT_NE(report.find("library function _global_slc::absent(num) not found"), std::string::npos) << report;
  // The unknown type becomes an empty name in the signature while num keeps its place, so the
  // function can only be found as go(,num).
  EXPECT_EQ(scripts.find_object(stringx("bad"))->find_func(stringx("go(,num)")), 1);
  // A missing library function does not stop the object from loading. Its thread reports the call
  // when it is reached, while the other object runs and records 3.
  const std::string run = pass();
  EXPECT_NE(run.find("__auto: bad::bad():\ncall of a library function that was not found at link time"),
            std::string::npos)
    << run;
  EXPECT_EQ(recorded, (std::vector<float>{3}));
}

struct corrupt_case
{
  const char* function;
  const char* report;
};

// Code that no compiler writes: refused at load or link with the object and function named.
const corrupt_case corrupt_cases[] = {
  {"function g()\nbra 100\nend\n", "branch target is not an instruction of the function at word 0"},
  {"function g()\npsh imm 1\nbra -6\nend\n", "branch target is not an instruction of the function at word 3"},
  {"function g()\nbra 1\nret\nend\n", "branch target is not an instruction of the function"},
  {"function g()\nret\nword 0x1D01\n\nend\n", "instruction runs past the end of the code at word 1"},
  {"function g()\nword 0xFA00\nret\nend\n", "unknown opcode 250 at word 0 of the code image"},
  {"function g()\npsh imm 1\nword 0x2F00\nret\nend\n", "unknown opcode 47 at word 3 of the code image"},
  {"function g()\nword 0x1D03\nword 9\nword 0\nend\n", "link string index out of range at word 0"},
  {"function g()\nbsl imm 0\nend\n", "library call without a library function operand"},
  {"function g()\nbst imm 0\nend\n", "script call without a function operand"},
  {"function g()\nbra str \"x\"\nend\n", "offset operand in a linked addressing mode"},
  {"function g()\npsh local -4 size 1000\nend\n", "size larger than a thread's stack"},
  {"function g() codeoffset 100000\nret\nend\n", "lies outside the code image"},
  {"function g() codesize -2\nret\nend\n", "lies outside the code image"},
  {"function g() params 999\nret\nend\n", "bad parameter size 999"},
  {"function g()\nbst g 7\nend\n", "function index 7 of g out of range"},
  {"function g()\npsh static g 2\nend\n", "static variable at 2 (4 bytes) lies outside the static block of g"},
};

TEST_F(loader_test, corrupt_code_is_refused_and_its_object_never_runs)
{
  for (const corrupt_case& c : corrupt_cases)
  {
    recorded.clear();
    // Each bad function is followed by a sound object, which shows whether a refusal spoils the
    // reading of what comes after it.
    const std::string report =
      load("object g global\nstatic 4\n" + std::string(c.function) +
           "object ok global\nfunction ok()\npsh imm 5\nbsl _global_slc \"record(num)\"\nret\nend\n");
    EXPECT_NE(report.find(".sx (code levels\\test"), std::string::npos) << "both files named: " << report;
    EXPECT_NE(report.find(".sxb): script object g, function g(): "), std::string::npos) << c.function << report;
    EXPECT_NE(report.find(c.report), std::string::npos) << c.function << report;
    // A refused object stays findable by name but has no threads, so nothing of it can run.
    script_object* g = scripts.find_object(stringx("g"));
    ASSERT_NE(g, nullptr) << c.function;
    EXPECT_TRUE(g->is_refused());
    EXPECT_FALSE(g->has_threads()) << c.function;
    EXPECT_EQ(pass(), "") << c.function;
    // A refusal that leaves the file position known lets later objects load and run.
    if (scripts.find_object(stringx("ok")))
    {
      EXPECT_EQ(recorded, (std::vector<float>{5})) << c.function;
    }
    scripts.clear();
  }
}

TEST_F(loader_test, missing_code_image_loads_nothing)
{
  const script_assembly a = assemble_script(global_body("psh imm 1\nbsl _global_slc \"record(num)\""));
  // Only the .sx half is written. Loading must stop there and leave no object behind, not even one
  // without code.
  disc.write("levels\\lonely.sx", a.sx);
  testing::internal::CaptureStderr();
  scripts.load("levels\\lonely.sx");
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("levels\\lonely.sxb: executable code file is missing; this is now required with the sx file"),
            std::string::npos)
    << report;
  EXPECT_TRUE(scripts.get_objects().empty());
  EXPECT_EQ(pass(), "");
  EXPECT_TRUE(recorded.empty());
}

// Builds the 24-byte start of a binary file: the mark "FBIN", the keyword padded with zeros to 16
// bytes, and a big-endian 32-bit count.
std::string fbin_header(const char* keyword, std::uint32_t count)
{
  std::string out = "FBIN";
  std::string k = keyword;
  k.resize(16, '\0');
  out += k;
  char b[4];
  put_be_u32(b, count);
  out.append(b, 4);
  return out;
}

// `text` with its first `from` made `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  // The text to replace must be present: if find() fails, replace() throws std::out_of_range, so a
  // case that no longer fits the assembler's output does not pass unnoticed.
  return text.replace(text.find(from), from.size(), to);
}

TEST_F(loader_test, malformed_sx_files_are_reported_without_harm)
{
  const script_assembly a = assemble_script(global_body("psh imm 1\nbsl _global_slc \"record(num)\""));
  struct bad_file
  {
    std::string bytes;
    const char* report;
  };
  // The replaced texts keep their length, so the stored lengths still hold and only one byte is
  // wrong. "record(num)" has 11 characters, as its two variants do; the one with a zero byte needs
  // the explicit 11, or the string would end after "rec".
  const bad_file files[] = {
    {"not a script at all", "bad SX file; Please recompile this SX with the latest script compiler"},
    {fbin_header("strngtbl", 0xFFFFFFFFu), "bad string count 4294967295"},
    {fbin_header("strngtbl", 0) + std::string(16, 'x'), "bad format; file must be updated"},
    {a.sx.substr(0, a.sx.size() - 40), "the file ends inside the function"},
    {replaced(a.sx, "record(num)", "rec\x7frd(num)"), "string 2 of its table holds a control byte"},
    {replaced(a.sx, "record(num)", std::string("rec\0rd(num)", 11)), "string 2 of its table holds a control byte"},
    {replaced(assemble_script("object plain global\nfunction plain()\nret\nend\n").sx, std::string("\0\0\0\5plain", 9),
              std::string("\0\0\0\5pl\x80in", 9)),
     "script object pl\\x80in, function : its name holds a byte that no name holds"},
  };
  int n = 0;
  for (const bad_file& f : files)
  {
    const std::string name = "levels\\bad" + std::to_string(++n) + ".sx";
    disc.write(name, f.bytes);
    // The code image comes from the sound script, so a missing .sxb is not what gets reported.
    disc.write(name + "b", a.code);
    testing::internal::CaptureStderr();
    scripts.load(name.c_str());
    // Linking after a failed load must also do no harm, as must the pass that follows.
    scripts.link();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find(f.report), std::string::npos) << n << ": " << report;
    pass();
    EXPECT_TRUE(recorded.empty()) << n;
    scripts.clear();
  }
}

// A parameter list of n types, for n of at least 1: three give "num,num,num".
std::string many_numbers(int n)
{
  std::string out = "num";
  for (int i = 1; i < n; ++i)
    out += ",num";
  return out;
}

TEST_F(loader_test, named_instances_read_constructor_arguments_from_the_file)
{
  // The arguments lie below the frame with the last one nearest: the string is at -4 and the
  // number at -8. For big, 66 numbers take 264 bytes, and the 4 bytes that come before a
  // constructor's arguments make it 268, over the limit.
  load(std::string("object o\n") +
       "function o(num,str)\npsh local -8\nbsl _global_slc \"record(num)\"\n"
       "psh local -4\nbsl _global_slc \"record_str(str)\"\nret\nend\n"
       "object big\nfunction big(" + many_numbers(66) + ")\nret\nend\n"
       "object none\nfunction other()\nret\nend\n");
  disc.write("levels\\scene.txt", "2.5 \"from file\"\n");
  chunk_file file;
  file.open(stringx("levels\\scene.txt"), 0x101);
  script_object* o = scripts.find_object(stringx("o"));
  script_object::instance* inst = o->add_instance(stringx("first"), &file, nullptr, 0, nullptr);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->get_threads().size(), 1u);
  // The new thread's stack already holds 12 bytes before its first pass: 4 for the number, 4 for
  // the string and 4 for the instance.
  EXPECT_EQ(inst->get_threads()[0]->get_stack().get_sp(), 12);
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(recorded, (std::vector<float>{2.5f}));
  EXPECT_EQ(recorded_strings, (std::vector<std::string>{"from file"}));

  testing::internal::CaptureStderr();
  // When the constructor cannot be started, an instance is still returned, only without a thread.
  script_object::instance* too_big =
    scripts.find_object(stringx("big"))->add_instance(stringx("b"), &file, nullptr, 0, nullptr);
  script_object::instance* no_ctor =
    scripts.find_object(stringx("none"))->add_instance(stringx("n"), &file, nullptr, 0, nullptr);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("constructor big() takes 268 bytes of arguments; at most 264 fit"), std::string::npos)
    << report;
  EXPECT_NE(report.find("script object none has no constructor; cannot create instance"), std::string::npos);
  EXPECT_TRUE(too_big->get_threads().empty());
  EXPECT_TRUE(no_ctor->get_threads().empty());
  // Without a file no constructor runs.
  EXPECT_TRUE(o->add_instance(stringx("bare"), nullptr, nullptr, 0, nullptr)->get_threads().empty());
  file.close();
}
// Random instructions of every opcode and mode with small operands, some raw words among
// them, sometimes cut short, so that some code passes the check and some is refused at each
// of its steps.
std::vector<std::uint8_t> random_code_image(std::mt19937& rng)
{
  std::vector<std::uint16_t> words;
  const int instructions = static_cast<int>(rng() % 12);
  for (int i = 0; i < instructions; ++i)
  {
    // About one word in eight is wholly random, which brings in opcodes and modes that the
    // generator below would not form.
    if (rng() % 8 == 0)
    {
      words.push_back(static_cast<std::uint16_t>(rng()));
      continue;
    }
    const std::uint16_t word =
      vm_opcode_word(static_cast<int>(rng() % OP_COUNT), static_cast<int>(rng() % 18), rng() % 5 == 0);
    words.push_back(word);
    // The size word is usually 0, 4, 8 or 12 and now and then random, so oversized and uneven
    // sizes occur too.
    if (word & vm_size_flag)
      words.push_back(static_cast<std::uint16_t>(rng() % 8 ? 4 * (rng() % 4) : rng()));
    // Small operands make it likely that string indexes and branch targets are sometimes valid and
    // sometimes just outside.
    for (int k = vm_operand_words(word & vm_mode_mask); k > 0; --k)
      words.push_back(static_cast<std::uint16_t>(rng() % 4));
  }
  // Dropping the last word leaves an instruction without its full operands, unless the last one
  // was a single word.
  if (!words.empty() && rng() % 8 == 0)
    words.pop_back();
  std::vector<std::uint8_t> image;
  for (std::uint16_t word : words)
  {
    // High byte first, the order in which a code image stores its words.
    image.push_back(static_cast<std::uint8_t>(word >> 8));
    image.push_back(static_cast<std::uint8_t>(word));
  }
  return image;
}

// The code check's counts stand in for walks of the code when linking sizes its tables and
// decoding lays out its instructions and aims its branches: all must give what a walk of the
// code gives.
TEST_F(loader_test, the_code_check_counts_what_a_walk_of_the_code_finds)
{
  std::mt19937 rng(45);
  int accepted = 0;
  int branches = 0;
  for (int round = 0; round < 3000; ++round)
  {
    script_object owner(&scripts);
    owner.set_name(stringx("random"));
    vm_executable* exe = owner.add_function();
    // Three link strings, so that operands from 0 to 3 include both valid indexes and one past the
    // end.
    for (const char* text : {"nobody", "x", "Nowhere"})
      exe->add_link_string(scripts.intern(stringx(text)));
    const std::vector<std::uint8_t> image = random_code_image(rng);
    const bool good = exe->set_code(image.data(), image.size(), 0, static_cast<int>(image.size()));
    std::vector<int> starts;
    // This walk is the reference: it notes the word at which each instruction starts. Refused code
    // has no words left, so the walk finds nothing and the instruction count must be 0 as well.
    for (int at = 0; at < exe->get_code_words(); at += vm_instruction_words(exe->get_code()[at]))
      starts.push_back(at);
    EXPECT_EQ(exe->get_instruction_count(), static_cast<int>(starts.size())) << round;
    if (!good)
    {
      EXPECT_EQ(exe->get_code_words(), 0) << round;
      continue;
    }
    ++accepted;
    exe->_link(scripts);
    const vm_code& code = exe->decoded();
    // The decoded form has one entry more than there are instructions. That last entry stands at
    // the word just past the code.
    ASSERT_EQ(code.size(), static_cast<int>(starts.size()) + 1) << round;
    for (std::size_t i = 0; i < starts.size(); ++i)
      EXPECT_EQ(code.word_of(static_cast<int>(i)), starts[i]) << round;
    EXPECT_EQ(code.word_of(code.size() - 1), exe->get_code_words()) << round;
    for (int w = 0; w < exe->get_code_words(); ++w)
    {
      const auto found = std::find(starts.begin(), starts.end(), w);
      // A word in the middle of an instruction belongs to no start and must map to the closing
      // entry, not to the instruction around it.
      const int expected = found == starts.end() ? code.size() - 1 : static_cast<int>(found - starts.begin());
      EXPECT_EQ(code.index_at_word(w), expected) << round << " word " << w;
    }
    // A branch goes the instructions from itself to the one its target word starts.
    for (std::size_t i = 0; i < starts.size(); ++i)
    {
      const std::uint16_t word = exe->get_code()[starts[i]];
      const int op = word >> 8;
      if ((op != OP_BF && op != OP_BRA) || !vm_operand_words(word & vm_mode_mask))
        continue;
      ++branches;
      // The operand follows the opcode word, or the size word if the size flag is set.
      const int operand = starts[i] + 1 + ((word & vm_size_flag) ? 1 : 0);
      // The operand is a signed byte offset from the next instruction, halved to get words. A
      // two-word branch at word 4 with operand -12 goes to 4 + 2 - 6 = 0.
      const int target = starts[i] + vm_instruction_words(word) + static_cast<std::int16_t>(exe->get_code()[operand]) / 2;
      const int to = static_cast<int>(std::find(starts.begin(), starts.end(), target) - starts.begin());
      EXPECT_EQ(code.first()[i].offset, to - static_cast<int>(i)) << round << " instruction " << i;
    }
  }
  // Makes sure that the loop tested something: if nearly all random code were refused, the checks
  // above would pass without having run.
  EXPECT_GT(branches, 0);
  EXPECT_GT(accepted, 300);
}

// Every walk of the code steps by the length table: it must give what the size flag and the
// mode's operand words give, for every opcode word.
TEST(vm_opcodes, the_length_table_gives_each_opcode_word_its_counted_length)
{
  // The counter is an int because a 16-bit one would wrap to 0 after 0xFFFF and the loop would
  // never end.
  for (int word = 0; word <= 0xFFFF; ++word)
    ASSERT_EQ(vm_instruction_words(static_cast<std::uint16_t>(word)),
              vm_counted_instruction_words(static_cast<std::uint16_t>(word)))
      << "word " << word;
}

// Code whose branches go back, to themselves and forward, past instructions of every length:
// each branch must go the instructions from itself to the one its target word starts.
TEST_F(loader_test, branches_go_to_the_instruction_their_target_word_starts)
{
  std::mt19937 rng(11);
  // Fillers of different lengths, with and without operands and a size word, so that distances in
  // words and in instructions differ.
  const std::uint16_t fillers[] = {vm_opcode_word(OP_ADD, MODE_STACK, false), vm_opcode_word(OP_PSH, MODE_LOCAL, false),
                                   vm_opcode_word(OP_PSH, MODE_IMMEDIATE, false),
                                   vm_opcode_word(OP_PSH, MODE_IMMEDIATE, true)};
  // Both branch opcodes, in two modes, one of them with a size word between the opcode and its
  // offset.
  const std::uint16_t branch_words[] = {vm_opcode_word(OP_BRA, MODE_OFFSET, false),
                                        vm_opcode_word(OP_BF, MODE_IMMEDIATE, false),
                                        vm_opcode_word(OP_BF, MODE_OFFSET, true)};
  for (int round = 0; round < 300; ++round)
  {
    const int count = 1 + static_cast<int>(rng() % 24);
    std::vector<std::uint16_t> heads;
    std::vector<int> targets, starts;
    int words = 0;
    // The first pass only fixes the opcode words and where each instruction starts. A branch may
    // go forward, so its offset can be worked out only when all the starts are known.
    for (int i = 0; i < count; ++i)
    {
      const bool branch = rng() % 3 == 0;
      heads.push_back(branch ? branch_words[rng() % 3] : fillers[rng() % 4]);
      targets.push_back(branch ? static_cast<int>(rng() % count) : -1);
      starts.push_back(words);
      words += vm_instruction_words(heads.back());
    }
    std::vector<std::uint16_t> code;
    for (int i = 0; i < count; ++i)
    {
      const std::uint16_t head = heads[static_cast<std::size_t>(i)];
      code.push_back(head);
      if (head & vm_size_flag)
        code.push_back(4);
      const int next = starts[static_cast<std::size_t>(i)] + vm_instruction_words(head);
      const int target = targets[static_cast<std::size_t>(i)];
      // Bytes from the end of the branch to the start of its target. A two-word branch at word 6
      // that goes to word 0 gets 2 * (0 - 8) = -16. Fillers have target -1 and simply get operand
      // 1.
      const int off = target < 0 ? 1 : 2 * (starts[static_cast<std::size_t>(target)] - next);
      for (int k = vm_operand_words(head & vm_mode_mask); k > 0; --k)
        code.push_back(static_cast<std::uint16_t>(off));
    }
    std::vector<std::uint8_t> image;
    for (std::uint16_t word : code)
    {
      image.push_back(static_cast<std::uint8_t>(word >> 8));
      image.push_back(static_cast<std::uint8_t>(word));
    }
    script_object owner(&scripts);
    owner.set_name(stringx("branchy"));
    vm_executable* exe = owner.add_function();
    ASSERT_TRUE(exe->set_code(image.data(), image.size(), 0, static_cast<int>(image.size()))) << round;
    exe->_link(scripts);
    const vm_code& decoded = exe->decoded();
    ASSERT_EQ(decoded.size(), count + 1) << round;
    // Decoded offsets count instructions from the branch itself: instruction 5 going to 2 holds
    // -3, and a branch to itself holds 0.
    for (int i = 0; i < count; ++i)
      if (targets[static_cast<std::size_t>(i)] >= 0)
        EXPECT_EQ(decoded.first()[i].offset, targets[static_cast<std::size_t>(i)] - i) << round << " instruction " << i;
  }
}

// Count of the places `what` appears in `text`.
int occurrences(const std::string& text, const std::string& what)
{
  // The search goes on one character after each find, so overlapping places count too: "aa" is in
  // "aaa" twice.
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// A function's library calls are looked up once per type and signature; each call still links
// to what looking it up alone finds, a signature in another type included, and each missing
// one is still reported.
TEST_F(loader_test, library_calls_link_to_what_a_look_up_of_each_call_finds)
{
  auto* twin_a = new script_library_class("twin_a", 4, nullptr);
  auto* twin_b = new script_library_class("twin_b", 4, nullptr);
  new script_library_class::function(twin_a, "same(num)");
  new script_library_class::function(twin_b, "same(num)");
  new script_library_class::function(twin_a, "only_a(num)");
  // The two twin types share one signature, so a look-up remembered by signature alone would link
  // one to the other's function. The rest are a function in only one of them, a missing type and a
  // function that exists.
  const std::pair<const char*, const char*> calls[] = {
    {"twin_a", "same(num)"},   {"twin_b", "same(num)"},   {"twin_a", "only_a(num)"},
    {"twin_b", "only_a(num)"}, {"nobody_t", "same(num)"}, {"_global_slc", "record(num)"},
  };
  std::mt19937 rng(7);
  std::string body;
  std::vector<script_library_class::function*> expected;
  int missing_types = 0, missing_functions = 0;
  for (int i = 0; i < 60; ++i)
  {
    const auto& [type_name, signature] = calls[rng() % std::size(calls)];
    body += std::string("psh imm 1\nbsl ") + type_name + " \"" + signature + "\"\n";
    script_library_class* type = types.find(type_name);
    expected.push_back(type ? type->find_function(signature) : nullptr);
    // A call counts as a missing function only if its type exists, since a missing type is
    // reported on its own. A repeated bad call is counted each time.
    missing_types += !type;
    missing_functions += type && !expected.back();
  }
  // The object is not global, so it is linked but gets no automatic instance, and the made-up
  // functions are never called.
  const std::string report = load("object g\nfunction g()\n" + body + "ret\nend\n");
  EXPECT_EQ(occurrences(report, "library class nobody_t not found"), missing_types);
  EXPECT_EQ(occurrences(report, "library function twin_b::only_a(num) not found"), missing_functions);
  const vm_executable& exe = *scripts.find_object(stringx("g"))->get_functions()[0];
  ASSERT_TRUE(exe.is_linked());
  const std::uint16_t* code = exe.get_code();
  std::size_t call = 0;
  for (int at = 0; at < exe.get_code_words(); at += vm_instruction_words(code[at]))
    if ((code[at] >> 8) == OP_BSL)
    {
      ASSERT_LT(call, expected.size());
      // After linking, the operand is still two words with the high one first. It leads to the
      // function, or to null for a call that was not found.
      const std::uint32_t operand = (std::uint32_t{code[at + 1]} << 16) | code[at + 2];
      EXPECT_EQ(exe.linked_library_function(operand), expected[call]) << call;
      ++call;
    }
  // Fails if the walk met fewer calls than the body contains, which the check inside the loop
  // would not notice.
  EXPECT_EQ(call, expected.size());
}

// Linking a call's target from inside its caller's link must leave the caller's look-ups as
// they were, and the target's own look-ups must be its own: g links first and links a, which
// links b, each naming the objects in another order.
TEST_F(loader_test, a_callee_linked_from_inside_its_callers_link_looks_up_its_own_names)
{
  struct body
  {
    const char* object;
    std::vector<const char*> statics; // the object each static names, in code order
    const char* calls;
  };
  const body bodies[] = {
    {"g", {"a", "b", "a", "zz", "b", "g"}, "bst a 0\n"},
    {"a", {"b", "g", "a", "zz"}, "bst b 0\n"},
    {"b", {"g", "zz", "a", "b"}, ""},
  };
  std::string source;
  for (const body& f : bodies)
  {
    source += std::string("object ") + f.object + "\nstatic 4\nfunction " + f.object + "()\n";
    // The call is placed before the second static. Its caller has then looked up one name already
    // and looks up the others after the target has been linked, so any look-ups the two shared
    // would show.
    for (std::size_t i = 0; i < f.statics.size(); ++i)
      source += std::string(i == 1 ? f.calls : "") + "psh static " + f.statics[i] + " 0\n";
    source += "ret\nend\n";
  }
  load(source);
  for (const body& f : bodies)
  {
    const vm_executable& exe = *scripts.find_object(stringx(f.object))->get_functions()[0];
    ASSERT_TRUE(exe.is_linked()) << f.object;
    const std::uint16_t* code = exe.get_code();
    std::size_t use = 0;
    for (int at = 0; at < exe.get_code_words(); at += vm_instruction_words(code[at]))
    {
      // Only statics are checked here; the walk passes over the call and the return without
      // counting them.
      if ((code[at] & vm_mode_mask) != MODE_STATIC)
        continue;
      ASSERT_LT(use, f.statics.size()) << f.object;
      const int operand = at + 1 + ((code[at] & vm_size_flag) ? 1 : 0);
      const vm_executable::static_ref* linked = exe.linked_static((std::uint32_t{code[operand]} << 16) | code[operand + 1]);
      const script_object* object = scripts.find_object(stringx(f.statics[use]));
      // No object is called zz, so both sides must be null for it. For the other names the linked
      // static must point at the very object that the name finds now.
      EXPECT_EQ(linked ? linked->object : nullptr, object) << f.object << " static " << use;
      ++use;
    }
    EXPECT_EQ(use, f.statics.size()) << f.object;
  }
}

// A function's statics and calls of other objects link to what looking up each one's object
// alone finds, a missing object included.
TEST_F(loader_test, statics_and_calls_link_to_what_a_look_up_of_each_object_finds)
{
  const char* names[] = {"a", "b", "zz", "g"};
  std::mt19937 rng(11);
  std::string body;
  // Written in the order of the code, so the walk below can pair each operand with the name that
  // it was assembled from.
  std::vector<std::pair<bool, const char*>> uses; // a call or a static, and its object
  for (int i = 0; i < 40; ++i)
  {
    const char* name = names[rng() % std::size(names)];
    const bool call = rng() % 2;
    body += call ? std::string("bst ") + name + " 0\n" : std::string("psh static ") + name + " 0\n";
    uses.push_back({call, name});
  }
  // a and b get static blocks of 4 and 8 bytes and one function each, so static 0 and function 0
  // are valid for both. g may also name itself.
  load("object a\nstatic 4\nfunction a()\nret\nend\nobject b\nstatic 8\nfunction b()\nret\nend\n"
       "object g\nstatic 4\nfunction g()\n" + body + "ret\nend\n");
  const vm_executable& exe = *scripts.find_object(stringx("g"))->get_functions()[0];
  ASSERT_TRUE(exe.is_linked());
  const std::uint16_t* code = exe.get_code();
  std::size_t use = 0;
  for (int at = 0; at < exe.get_code_words(); at += vm_instruction_words(code[at]))
  {
    const int mode = code[at] & vm_mode_mask;
    // The closing return has neither mode and must not use up an entry of `uses`.
    if (mode != MODE_STATIC && mode != MODE_FUNCTION)
      continue;
    ASSERT_LT(use, uses.size());
    const script_object* object = scripts.find_object(stringx(uses[use].second));
    const int operand = at + 1 + ((code[at] & vm_size_flag) ? 1 : 0);
    const std::uint32_t linked = (std::uint32_t{code[operand]} << 16) | code[operand + 1];
    // The mode must agree with the kind of use noted while the body was built, which also shows
    // that the walk and the list are still in step.
    EXPECT_EQ(mode == MODE_FUNCTION, uses[use].first) << use;
    // Missing objects give null for calls and statics alike; the static of an existing object is
    // compared through the object it refers to.
    if (mode == MODE_FUNCTION)
      EXPECT_EQ(exe.linked_function(linked), object ? object->get_functions()[0].get() : nullptr) << use;
    else if (object)
      EXPECT_EQ(exe.linked_static(linked)->object, object) << use;
    else
      EXPECT_EQ(exe.linked_static(linked), nullptr) << use;
    ++use;
  }
  EXPECT_EQ(use, uses.size());
}

} // namespace
