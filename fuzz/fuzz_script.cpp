// Feeds arbitrary bytes to the compiled-script loader and linker through a temporary disc,
// then runs what loaded for a few passes through the decoded dispatch and through the
// word-by-word one, and stops on the first difference.
// An odd first byte makes the rest a code image behind a fixed SX file whose one function
// spans the whole image, so the code checks and the linker see every word; an even first
// byte splits the rest into an SX file (length in the next two bytes) and a code image.
#include "fuzz/fuzz_disc.h"
#include "fuzz/fuzz_pipe.h"
#include "console/byte_order.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "core/signal.h"
#include "game/script_functions.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "script/vm_thread.h"
#include "level/level_services.h"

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

#include <unistd.h>

namespace
{
constexpr long instructions_per_run = 5000;
constexpr int passes = 3;

void set_up()
{
  fuzz_disc::set_up("[.SX]\n\\\n[.SXB]\n\\\n");
  new level_services;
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
// What a run leaves, word by word, with the object a word is the handle of, if any.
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

// Two loads give their objects different handles: words agree when their bits do, or when
// both are handles of objects that correspond.
bool alike(const trace& a, const trace& b)
{
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const trace_word& x, const trace_word& y) {
    return x.bits == y.bits || (!x.object.empty() && x.object == y.object);
  });
}

std::vector<std::uint32_t> bits_of(const trace& t)
{
  std::vector<std::uint32_t> bits;
  for (const trace_word& w : t)
    bits.push_back(w.bits);
  return bits;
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
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return result;
}
// A script that computes with a handle's bits gets other numbers from another load, so a
// difference is confirmed from one state: the word-by-word dispatch runs in a forked copy
// of the process and both compare bit for bit.
bool same_from_the_same_handles()
{
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0)
    std::abort();
  const pid_t child = fork();
  if (child < 0)
    std::abort();
  if (child == 0)
  {
    close(pipe_ends[0]);
    const std::vector<std::uint32_t> reference = bits_of(load_and_run(true));
    const std::size_t bytes = reference.size() * sizeof(std::uint32_t);
    const bool sent = fuzz_pipe::write_all(pipe_ends[1], reinterpret_cast<const char*>(&bytes), sizeof bytes) &&
                      fuzz_pipe::write_all(pipe_ends[1], reinterpret_cast<const char*>(reference.data()), bytes);
    _exit(sent ? 0 : 1);
  }
  close(pipe_ends[1]);
  const std::vector<std::uint32_t> decoded = bits_of(load_and_run(false));
  std::vector<std::uint32_t> reference;
  std::size_t bytes = 0;
  bool received = fuzz_pipe::read_all(pipe_ends[0], reinterpret_cast<char*>(&bytes), sizeof bytes);
  if (received)
  {
    reference.resize(bytes / sizeof(std::uint32_t));
    received = fuzz_pipe::read_all(pipe_ends[0], reinterpret_cast<char*>(reference.data()), bytes);
  }
  close(pipe_ends[0]);
  if (!fuzz_pipe::child_succeeded(child) || !received)
  {
    std::fprintf(stderr, "the word-by-word dispatch failed in its process\n");
    return false;
  }
  const auto parted = std::mismatch(reference.begin(), reference.end(), decoded.begin(), decoded.end());
  if (parted.first == reference.end() && parted.second == decoded.end())
    return true;
  std::fprintf(stderr, "the dispatches part at word %ld of the trace\n", static_cast<long>(parted.first - reference.begin()));
  return false;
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
  if (!alike(load_and_run(true), load_and_run(false)) && !same_from_the_same_handles())
    std::abort();
  return 0;
}
