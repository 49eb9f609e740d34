// Interpreter speed: a script loop of arithmetic, a comparison, a branch and a native call,
// reported as script instructions per second.
#include "console/dvd.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "tools/script_assembler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// Nine instructions per turn of the loop.
const char loop_source[] = "object bench global\n"
                           "function bench()\n"
                           "loop:\n"
                           "psh imm 1\nadd imm 2\nmul imm 0.5\npsh imm 3\nlt\nbf skip\nnop\n"
                           "skip:\n"
                           "bsl _global_slc \"tick()\"\n"
                           "bra loop\n"
                           "end\n";
// All nine run each turn: (1 + 2) * 0.5 = 1.5 is below 3, so bf falls through and nop is executed
// too.
constexpr int instructions_per_turn = 9;
constexpr int turns_per_pass = 1000;

// Yields the thread once every `turns_per_pass` calls, as a waiting function does.
class slf_tick_t : public script_library_class::function
{
public:
  using function::function;
  // A nonzero entry returns true before the count is touched, so a call resumed after its yield
  // counts once. Calls 1 to 999 return true and call 1000 returns false.
  bool operator()(vm_stack&, entry_t entry) override { return entry || ++calls % turns_per_pass != 0; }
  long calls = 0;
};

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The script loops for ever, so each benchmark iteration resumes it and lasts until tick() yields
// again.
void script_loop(benchmark::State& state)
{
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnok-bench-XXXXXX").string();
  // mkdtemp writes the created directory's name over the X's, so pattern must be a writable string
  // and is read only afterwards.
  if (!mkdtemp(pattern.data()))
    std::abort();
  const std::filesystem::path root = pattern;
  console::dvd::set_root(root);
  write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
  write_file(root / "tk_paths.txt", "[.SX]\n\\\n[.SXB]\n\\\n");
  const script_assembly code = assemble_script(loop_source);
  write_file(root / "bench.sx", code.sx);
  write_file(root / "bench.sxb", code.code);
  {
    // The engine objects live in this inner scope so that they are destroyed before their
    // directory is removed.
    os_developer_options options;
    os_developer_options::instance = &options;
    file_manager files;
    files.set_search_paths("tk_paths.txt");
    slc_manager types;
    register_script_libs();
    // The signature has to match the operand of bsl in loop_source.
    new slf_tick_t("tick()");
    script_manager scripts;
    scripts.load("bench.sx");
    scripts.link();
    for (auto _ : state)
      scripts.run(1.0f / 60.0f, false);
    // One iteration is 1000 turns of 9 instructions, so it adds 9000 items.
    state.SetItemsProcessed(state.iterations() * instructions_per_turn * turns_per_pass);
    scripts.clear();
    // The global points at a local, so it is reset before that local goes away.
    os_developer_options::instance = nullptr;
  }
  std::filesystem::remove_all(root);
}
} // namespace

BENCHMARK(script_loop);
