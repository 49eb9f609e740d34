// Script-heavy loops through the libraries. The string loop, per turn: a number made text
// ("to_str(num)"), joined to another ("str_append(str,str,num)"), compared ("strcmp(str,str)"),
// a random draw ("random(num)") and the frame time added up ("time_inc()"). The vector loop,
// per turn: a vector built, added to, scaled and measured, and added to a "vector3d_list";
// every eight turns the list is walked by iterator, adding up the x of each element, and
// emptied by removing through the iterator at its beginning. The same loops in Lua 5.4 run
// beside them in the same run when Lua's headers were found (vectors as tables of three,
// the list a table); all report turns per second.
#include "bench_disc.h"
#include "console/dvd.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "game/script_functions.h"
#include "script/list_lib.h"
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

const char vector_source[] = "object vbench global\n"
                             "static 32\n"
                             "function vbench()\n"
                             "bsl \"create_vector3d_list()\"\n"
                             "pop static vbench 0\n"
                             "loop:\n"
                             "psh static vbench 4\n"
                             "psh imm 1\n"
                             "psh imm 2\n"
                             "bsl vector3d \"vector3d(num,num,num)\"\n"
                             "psh imm 0.5\n"
                             "psh imm 0.5\n"
                             "psh imm 0.5\n"
                             "bsl vector3d \"operator+(vector3d)\"\n"
                             "psh imm 2\n"
                             "bsl vector3d \"operator*(num)\"\n"
                             "pop static size 12 vbench 8\n"
                             "psh static vbench 20\n"
                             "psh static size 12 vbench 8\n"
                             "bsl vector3d \"length()\"\n"
                             "add\n"
                             "pop static vbench 20\n"
                             "psh static vbench 0\n"
                             "psh static size 12 vbench 8\n"
                             "bsl vector3d_list \"add(vector3d)\"\n"
                             "psh static vbench 4\n"
                             "psh imm 1\n"
                             "add\n"
                             "pop static vbench 4\n"
                             "bsl _global_slc \"library_tick()\"\n"
                             "psh static vbench 0\n"
                             "bsl vector3d_list \"size()\"\n"
                             "psh imm 8\n"
                             "lt\n"
                             "bf drain\n"
                             "bra loop\n"
                             "drain:\n"
                             "psh static vbench 0\n"
                             "bsl vector3d_list \"begin()\"\n"
                             "pop static vbench 24\n"
                             "walk:\n"
                             "psh static vbench 24\n"
                             "psh static vbench 0\n"
                             "bsl vector3d_list \"end()\"\n"
                             "bsl vector3d_list_iterator \"operator!=(vector3d_list_iterator)\"\n"
                             "bf empty\n"
                             "psh static vbench 28\n"
                             "psh static vbench 24\n"
                             "bsl vector3d_list_iterator \"get_vector3d()\"\n"
                             "bsl vector3d \"x()\"\n"
                             "add\n"
                             "pop static vbench 28\n"
                             "psh static vbench 24\n"
                             "bsl vector3d_list_iterator \"operator++()\"\n"
                             "pop static vbench 24\n"
                             "bra walk\n"
                             "empty:\n"
                             "psh static vbench 0\n"
                             "bsl vector3d_list \"size()\"\n"
                             "bf loop\n"
                             "psh static vbench 0\n"
                             "psh static vbench 0\n"
                             "bsl vector3d_list \"begin()\"\n"
                             "bsl vector3d_list \"remove(vector3d_list_iterator)\"\n"
                             "pop static vbench 24\n"
                             "bra empty\n"
                             "end\n";

// Yields the thread once every `turns_per_pass` calls, as a waiting function does.
class slf_library_tick_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack&, entry_t entry) override { return entry || ++calls % turns_per_pass != 0; }
  long calls = 0;
};

// Runs a script of one global object "NAME" in a level of its own, one pass a benchmark turn.
void run_script(benchmark::State& state, const char* source, const char* name)
{
  const std::filesystem::path root = make_bench_disc();
  write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
  write_file(root / "tk_paths.txt", "[.SX]\n\\\n[.SXB]\n\\\n");
  const script_assembly code = assemble_script(source);
  if (!code.error.empty())
    std::abort();
  const std::string file = std::string(name) + ".sx";
  write_file(root / file, code.sx);
  write_file(root / (file + "b"), code.code);
  {
    os_developer_options options;
    os_developer_options::instance = &options;
    file_manager files;
    files.set_search_paths("tk_paths.txt");
    slc_manager types;
    register_script_libs();
    new slf_library_tick_t("library_tick()");
    types.link_hierarchy();
    script_manager scripts;
    scripts.load(file.c_str());
    scripts.link();
    for (auto _ : state)
      scripts.run(1.0f / 60.0f, false);
    state.counters["turns"] = benchmark::Counter(static_cast<double>(state.iterations()) * turns_per_pass,
                                                 benchmark::Counter::kIsRate);
    scripts.clear();
    destroy_script_lists();
    os_developer_options::instance = nullptr;
  }
  std::filesystem::remove_all(root);
}

void library_loop_interpreter(benchmark::State& state) { run_script(state, loop_source, "bench"); }
BENCHMARK(library_loop_interpreter);

void vector_list_loop_interpreter(benchmark::State& state) { run_script(state, vector_source, "vbench"); }
BENCHMARK(vector_list_loop_interpreter);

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

// The vector turn in Lua: vectors are tables of three, built anew by each operation as the
// interpreter's are values; the list is a table, walked by index and emptied from the front.
const char lua_vector_loop[] = R"lua(
local turns = ...
local sqrt, remove = math.sqrt, table.remove
local function vec(x, y, z) return {x, y, z} end
local function plus(a, b) return {a[1] + b[1], a[2] + b[2], a[3] + b[3]} end
local function times(a, k) return {a[1] * k, a[2] * k, a[3] * k} end
local function length(a)
  local s = a[1] * a[1] + a[2] * a[2] + a[3] * a[3]
  return s > 0 and sqrt(s) or 0
end
local list, t, total, xs = list_kept or {}, t_kept or 0, 0, 0
for _ = 1, turns do
  local v = times(plus(vec(t, 1, 2), vec(0.5, 0.5, 0.5)), 2)
  total = total + length(v)
  list[#list + 1] = v
  t = t + 1
  if #list >= 8 then
    for i = 1, #list do xs = xs + list[i][1] end
    while #list > 0 do remove(list, 1) end
  end
end
list_kept, t_kept = list, t
return total + xs
)lua";

void vector_list_loop_lua(benchmark::State& state)
{
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_loadstring(lua, lua_vector_loop) != LUA_OK)
    std::abort();
  const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
  for (auto _ : state)
  {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
    lua_pushinteger(lua, turns_per_pass);
    if (lua_pcall(lua, 1, 1, 0) != LUA_OK)
      std::abort();
    lua_pop(lua, 1);
  }
  state.counters["turns"] = benchmark::Counter(static_cast<double>(state.iterations()) * turns_per_pass,
                                               benchmark::Counter::kIsRate);
  lua_close(lua);
}
BENCHMARK(vector_list_loop_lua);
#endif
} // namespace
