// The script interpreter against Lua 5.4 on the same loop, side by side in one process:
// per turn an add, a multiply, a comparison, a branch, a native call and a jump back.
//
//   taskset -c 3 build/bench/tarnok_script_vs_lua [TURNS]
//
// Pin it to one core that no build is using. It runs each side five times and prints the
// median turns per second of each and their ratio (above 1: the interpreter is faster).
#include "bench_disc.h"
#include "console/dvd.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "tools/script_assembler.h"

#ifdef TARNOK_HAVE_LUA
#include <lua.hpp>

#include "script_loop_lua.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Nine instructions per turn.
const char loop_source[] = "object bench global\n"
                           "function bench()\n"
                           "loop:\n"
                           "psh imm 1\nadd imm 2\nmul imm 0.5\npsh imm 3\nlt\nbf skip\nnop\n"
                           "skip:\n"
                           "bsl _global_slc \"tick()\"\n"
                           "bra loop\n"
                           "end\n";
constexpr int turns_per_pass = 1000;
constexpr int runs = 5;

// Yields the thread once every `turns_per_pass` calls, as a waiting function does.
class slf_tick_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack&, entry_t entry) override { return entry || ++calls % turns_per_pass != 0; }
  long calls = 0;
};

double seconds_of(const std::function<void()>& f)
{
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Median turns per second over the runs; prints each run.
double median_rate(const char* name, long turns, const std::function<void()>& run_once)
{
  std::vector<double> rates;
  std::printf("  %-8s", name);
  for (int i = 0; i < runs; ++i)
  {
    rates.push_back(static_cast<double>(turns) / seconds_of(run_once) / 1e6);
    std::printf(" %6.1f", rates.back());
  }
  std::sort(rates.begin(), rates.end());
  std::printf("  -> median %.1f M turns/s\n", rates[runs / 2]);
  return rates[runs / 2];
}

double engine_rate(long turns)
{
  const std::filesystem::path root = make_bench_disc();
  write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
  write_file(root / "tk_paths.txt", "[.SX]\n\\\n[.SXB]\n\\\n");
  const script_assembly code = assemble_script(loop_source);
  write_file(root / "bench.sx", code.sx);
  write_file(root / "bench.sxb", code.code);
  double rate = 0.0;
  {
    os_developer_options options;
    os_developer_options::instance = &options;
    file_manager files;
    files.set_search_paths("tk_paths.txt");
    slc_manager types;
    register_script_libs();
    auto* tick = new slf_tick_t("tick()", 0);
    script_manager scripts;
    scripts.load("bench.sx");
    scripts.link();
    const long passes = turns / turns_per_pass;
    rate = median_rate("engine", passes * turns_per_pass, [&] {
      for (long p = 0; p < passes; ++p)
        scripts.run(1.0f / 60.0f, false);
    });
    if (tick->calls < passes * turns_per_pass * runs)
      std::printf("  the engine loop did not run every turn (%ld calls)\n", tick->calls);
    scripts.clear();
    os_developer_options::instance = nullptr;
  }
  std::filesystem::remove_all(root);
  return rate;
}

#ifdef TARNOK_HAVE_LUA
double lua_rate(long turns)
{
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_loadstring(lua, script_loop_lua) != LUA_OK || lua_pcall(lua, 0, 1, 0) != LUA_OK)
  {
    std::printf("  lua5.4: %s\n", lua_tostring(lua, -1));
    lua_close(lua);
    return 0.0;
  }
  const int run = luaL_ref(lua, LUA_REGISTRYINDEX);
  const double rate = median_rate("lua5.4", turns, [&] {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, run);
    lua_pushinteger(lua, turns);
    if (lua_pcall(lua, 1, 1, 0) != LUA_OK)
      std::printf("  lua5.4: %s\n", lua_tostring(lua, -1));
    lua_pop(lua, 1);
  });
  lua_close(lua);
  return rate;
}
#endif
} // namespace

int main(int argc, char** argv)
{
  const long turns = argc > 1 ? std::max(1000L, std::atol(argv[1])) / turns_per_pass * turns_per_pass : 20'000'000;
  std::printf("script loop, %ld turns a run, M turns/s per run:\n", turns);
  const double engine = engine_rate(turns);
#ifdef TARNOK_HAVE_LUA
  const double lua = lua_rate(turns);
  if (lua > 0.0)
    std::printf("  engine / lua5.4 = %.2f\n", engine / lua);
#else
  (void)engine;
  std::printf("  lua5.4 not built in (no Lua 5.4 headers found)\n");
#endif
  return 0;
}
