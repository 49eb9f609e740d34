// A script-heavy loop through the global library: per turn a number made text
// ("to_str(num)"), joined to another ("str_append(str,str,num)"), compared ("strcmp(str,str)"),
// a random draw ("random(num)") and the frame time added up ("time_inc()"). The same loop in
// Lua 5.4 runs beside it in the same run when Lua's headers were found; both report turns
// per second.
#include "console/dvd.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "tools/script_assembler.h"

#include <benchmark/benchmark.h>

#ifdef TARNOK_HAVE_LUA
#include <lua.hpp>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
constexpr int turns_per_pass = 1000;

const char loop_source[] = "object bench global\n"
                           "static 12\n"
                           "function bench()\n"
                           "loop:\n"
                           "psh str \"turn\"\n"
                           "psh static bench 0\n"
                           "bsl \"to_str(num)\"\n"
                           "psh imm 1\n"
                           "bsl \"str_append(str,str,num)\"\n"
                           "psh str \"turn 5.000\"\n"
                           "bsl \"strcmp(str,str)\"\n"
                           "pop static bench 4\n"
                           "psh imm 100\n"
                           "bsl \"random(num)\"\n"
                           "pop static bench 8\n"
                           "psh static bench 0\n"
                           "bsl \"time_inc()\"\n"
                           "add\n"
                           "pop static bench 0\n"
                           "bsl _global_slc \"library_tick()\"\n"
                           "bra loop\n"
                           "end\n";

// Yields the thread once every `turns_per_pass` calls, as a waiting function does.
class slf_library_tick_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack&, entry_t entry) override { return entry || ++calls % turns_per_pass != 0; }
  long calls = 0;
};

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void library_loop_interpreter(benchmark::State& state)
{
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnok-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    std::abort();
  const std::filesystem::path root = pattern;
  console::dvd::set_root(root);
  write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
  write_file(root / "tk_paths.txt", "[.SX]\n\\\n[.SXB]\n\\\n");
  const script_assembly code = assemble_script(loop_source);
  if (!code.error.empty())
    std::abort();
  write_file(root / "bench.sx", code.sx);
  write_file(root / "bench.sxb", code.code);
  {
    os_developer_options options;
    os_developer_options::instance = &options;
    file_manager files;
    files.set_search_paths("tk_paths.txt");
    slc_manager types;
    register_script_libs();
    new slf_library_tick_t("library_tick()");
    script_manager scripts;
    scripts.load("bench.sx");
    scripts.link();
    for (auto _ : state)
      scripts.run(1.0f / 60.0f, false);
    state.counters["turns"] = benchmark::Counter(static_cast<double>(state.iterations()) * turns_per_pass,
                                                 benchmark::Counter::kIsRate);
    scripts.clear();
    os_developer_options::instance = nullptr;
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(library_loop_interpreter);

#ifdef TARNOK_HAVE_LUA
// The same turn in Lua: the number as "%0.3f" text, one blank between the texts, the sign
// of the comparison, a draw of the program's generator, the frame time added up.
const char lua_loop[] = R"lua(
local turns, frame_time = ...
local format, state, x, order, draw = string.format, 1, x_total or 0, 0, 0
local function time_inc() return frame_time end
for _ = 1, turns do
  local s = "turn" .. string.rep(" ", 1) .. format("%0.3f", x)
  if s < "turn 5.000" then order = -1 elseif s == "turn 5.000" then order = 0 else order = 1 end
  state = (state * 1103515245 + 12345) % 4294967296
  draw = ((state >> 16) & 0x7fff) % 100
  x = x + time_inc()
end
x_total = x
return order + draw
)lua";

void library_loop_lua(benchmark::State& state)
{
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_loadstring(lua, lua_loop) != LUA_OK)
    std::abort();
  const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
  for (auto _ : state)
  {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
    lua_pushinteger(lua, turns_per_pass);
    lua_pushnumber(lua, 1.0 / 60.0);
    if (lua_pcall(lua, 2, 1, 0) != LUA_OK)
      std::abort();
    lua_pop(lua, 1);
  }
  state.counters["turns"] = benchmark::Counter(static_cast<double>(state.iterations()) * turns_per_pass,
                                               benchmark::Counter::kIsRate);
  lua_close(lua);
}
BENCHMARK(library_loop_lua);
#endif
} // namespace
