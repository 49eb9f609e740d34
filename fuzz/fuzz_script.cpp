// Feeds arbitrary bytes to the compiled-script loader and linker through a temporary disc,
// then runs what loaded for a few passes through the decoded dispatch and through the
// word-by-word one, and stops on the first difference between them.
// An odd first byte makes the rest a code image behind a fixed SX file whose one function
// spans the whole image, so the code checks and the linker see every word; an even first
// byte splits the rest into an SX file (length in the next two bytes) and a code image.
#include "fuzz/fuzz_disc.h"
#include "console/byte_order.h"
#include "console/debug_output.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "core/signal.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "script/vm_thread.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr long instructions_per_run = 5000;
constexpr int passes = 3;

void set_up()
{
  console::debug_output::set_enabled(false);
  fuzz_disc::set_up("[.SX]\n\\\n[.SXB]\n\\\n");
  signal_manager::instance = new signal_manager();
  signal_manager::instance->insert(stringx("A"), 0);
  new slc_manager();
  register_script_libs();
  new script_library_class::function("record(num)");
}

void word(std::string& out, std::uint32_t v)
{
  char b[4];
  put_be_u32(b, v);
  out.append(b, 4);
}

void keyword(std::string& out, const char* k)
{
  std::string padded = k;
  padded.resize(16, '\0');
  out += padded;
}

// One global object "g" whose function g() takes the code image whole.
std::string fixed_sx(std::size_t code_bytes)
{
  const char* strings[] = {"g", "_global_slc", "record(num)", "A", "num"};
  std::string out = "FBIN";
  keyword(out, "strngtbl");
  word(out, 5);
  for (const char* s : strings)
  {
    word(out, static_cast<std::uint32_t>(std::string(s).size()));
    out += s;
  }
  keyword(out, "scrobjs");
  keyword(out, "scrobj");
  word(out, 0);
  keyword(out, "global");
  keyword(out, "statsize");
  word(out, 16);
  keyword(out, "datasize");
  word(out, 16);
  keyword(out, "Nfuncs");
  word(out, 1);
  keyword(out, "xecutabl");
  word(out, 0);
  keyword(out, "parmsize");
  word(out, 0);
  keyword(out, "Nstrings");
  word(out, 5);
  for (std::uint32_t i = 0; i < 5; ++i)
    word(out, i);
  keyword(out, "codesiz");
  word(out, static_cast<std::uint32_t>(code_bytes));
  keyword(out, "code");
  word(out, 0);
  keyword(out, "chunkend");
  return out;
}
// What a run leaves, word by word. Handles differ between loads, and a number may happen
// to equal a live handle in one load only: two words agree when their bits do, or when both
// are handles of objects that correspond.
struct trace_word
{
  std::uint32_t bits;
  std::string object;
};
using trace = std::vector<trace_word>;

void add_word(trace& out, std::uint32_t w)
{
  script_referent* r = script_handles::find(w);
  std::string object;
  if (auto* s = dynamic_cast<script_string*>(r))
    object = std::string("s:") + s->text.c_str();
  else if (auto* inst = dynamic_cast<script_object::instance*>(r))
    object = std::string("i:") + inst->get_name().c_str();
  else if (r)
    object = "object";
  out.push_back(trace_word{w, object});
}

void add_bytes(trace& out, const char* bytes, int size)
{
  for (int i = 0; i + 4 <= size; i += 4)
  {
    std::uint32_t w;
    std::memcpy(&w, bytes + i, 4);
    add_word(out, w);
  }
}

// The first word where the runs part, or -1.
long first_difference(const trace& a, const trace& b)
{
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i].bits != b[i].bits && (a[i].object.empty() || a[i].object != b[i].object))
      return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

// Runs every thread pass by pass in the script manager's order and writes down what each
// run left behind.
trace run(script_manager& scripts, bool reference)
{
  trace out;
  for (int p = 0; p < passes; ++p)
    for (std::size_t o = 0; o < scripts.get_objects().size(); ++o)
    {
      script_object* object = scripts.get_objects()[o].get();
      for (std::size_t i = 0; !object->is_refused() && i < object->get_instances().size(); ++i)
      {
        script_object::instance* inst = object->get_instances()[i].get();
        std::set<std::uint32_t> done;
        for (;;)
        {
          vm_thread* t = nullptr;
          for (const auto& candidate : inst->get_threads())
            if (!candidate->has_ended() && !done.count(candidate->get_id()))
            {
              t = candidate.get();
              break;
            }
          if (!t)
            break;
          done.insert(t->get_id());
          const vm_thread::pass_end e =
            reference ? t->run_instructions_reference(instructions_per_run) : t->run_instructions(instructions_per_run);
          if (e != vm_thread::pass_end::waiting)
            t->end();
          for (int value : {static_cast<int>(e), t->get_pc(), t->get_call_depth(), t->get_stack().get_sp()})
            out.push_back(trace_word{static_cast<std::uint32_t>(value), ""});
          add_bytes(out, t->get_stack().bytes(), t->get_stack().get_size());
          so_data_block& statics = object->get_static_block();
          add_bytes(out, statics.at(0, 0), statics.get_size());
          add_bytes(out, inst->get_data().at(0, 0), inst->get_data().get_size());
        }
      }
    }
  return out;
}

trace load_and_run(bool reference)
{
  trace result;
  {
    script_manager scripts;
    scripts.load("fuzz.sx");
    scripts.link();
    result = run(scripts, reference);
  }
  file_manager::instance->release_all_memory_images();
  return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool ready = (set_up(), true);
  (void)ready;
  if (size < 3)
    return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string sx, code;
  if (data[0] & 1)
  {
    code = rest;
    sx = fixed_sx(code.size());
  }
  else
  {
    const std::size_t length = std::min<std::size_t>(be_u16(rest.data()), rest.size() - 2);
    sx = rest.substr(2, length);
    code = rest.substr(2 + length);
  }
  fuzz_disc::write_file("fuzz.sx", sx);
  fuzz_disc::write_file("fuzz.sxb", code);
  const trace reference = load_and_run(true);
  const trace decoded = load_and_run(false);
  if (const long at = first_difference(reference, decoded); at >= 0)
  {
    const auto bits = [at](const trace& t) {
      return static_cast<std::size_t>(at) < t.size() ? t[static_cast<std::size_t>(at)].bits : 0u;
    };
    std::fprintf(stderr, "the dispatches part at word %ld of the trace: %08x against %08x\n", at, bits(reference),
                 bits(decoded));
    std::abort();
  }
  return 0;
}
