// The script interpreter against Lua 5.4 side by side in one process, on five workloads
// written both ways (`script_workloads.lua` holds Lua's): a loop, script function calls,
// recursion, string building and list indexing. Every turn of every workload ends with a
// native call, which yields the engine's thread now and then as a waiting function does.
//
//   taskset -c 3 build-release/bench/tarnok_script_vs_lua [--json] [SCALE]
//
// Pin it to one core that nothing else is using. Each side of each workload runs five times,
// the two taking turns, timed in the thread's CPU time; it prints the median turns per second of each side, their
// ratio (above 1: the interpreter is faster) and the geometric mean of the ratios. SCALE
// multiplies every workload's turns (default 1). With --json it prints the same figures as
// one JSON object instead.
#include "bench_disc.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "game/script_functions.h"
#include "script/list_lib.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "tools/script_assembler.h"

#ifdef TARNOK_HAVE_LUA
#include <lua.hpp>

#include "script_workloads_lua.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
struct workload
{
  const char* name;
  const char* what;
  const char* source; // one global object "bench" whose function bench() loops for ever
  long turns;         // a run's turns at scale 1
  long turns_per_pass; // the engine's thread yields once every this many turns
};

// Nine instructions per turn.
const char loop_source[] = "object bench global\n"
                           "function bench()\n"
                           "loop:\n"
                           "psh imm 1\nadd imm 2\nmul imm 0.5\npsh imm 3\nlt\nbf skip\nnop\n"
                           "skip:\n"
                           "bsl _global_slc \"tick()\"\n"
                           "bra loop\n"
                           "end\n";

// x = add2(add2(x, 1), 2): the result goes into the first argument's slot. Statics start
// unset, so each workload sets its own first.
const char calls_source[] = "object bench global\n"
                            "static 4\n"
                            "function bench()\n"
                            "psh imm 0\npop static bench 0\n"
                            "loop:\n"
                            "psh static bench 0\npsh imm 1\nbst bench add2\npop\n"
                            "psh imm 2\nbst bench add2\npop\n"
                            "pop static bench 0\n"
                            "bsl _global_slc \"tick()\"\n"
                            "bra loop\n"
                            "end\n"
                            "function add2(num,num)\n"
                            "psh local -8\npsh local -8\nadd\npop local -12\nret\n"
                            "end\n";

// fib(12) by plain recursion, the result in place of the argument.
const char fib_source[] = "object bench global\n"
                          "static 4\n"
                          "function bench()\n"
                          "loop:\n"
                          "psh imm 12\nbst bench fib\npop static bench 0\n"
                          "bsl _global_slc \"tick()\"\n"
                          "bra loop\n"
                          "end\n"
                          "function fib(num)\n"
                          "psh local -4\nlt imm 2\nbf recurse\nret\n"
                          "recurse:\n"
                          "psh local -4\nsub imm 1\nbst bench fib\n"
                          "psh local -8\nsub imm 2\nbst bench fib\n"
                          "add\npop local -8\nret\n"
                          "end\n";

// line = str_append(line, to_str(x), 1), starting again every eight numbers.
// Statics: x, line, count.
const char strings_source[] = "object bench global\n"
                              "static 12\n"
                              "function bench()\n"
                              "psh imm 0\npop static bench 0\npsh str \"\"\npop static bench 4\n"
                              "psh imm 0\npop static bench 8\n"
                              "loop:\n"
                              "psh static bench 4\npsh static bench 0\nbsl \"to_str(num)\"\n"
                              "psh imm 1\nbsl \"str_append(str,str,num)\"\npop static bench 4\n"
                              "psh static bench 0\nadd imm 0.25\npop static bench 0\n"
                              "psh static bench 8\nadd imm 1\ndup static bench 8\nlt imm 8\nbf restart\n"
                              "bsl _global_slc \"tick()\"\n"
                              "bra loop\n"
                              "restart:\n"
                              "psh str \"\"\npop static bench 4\npsh imm 0\npop static bench 8\n"
                              "bsl _global_slc \"tick()\"\n"
                              "bra loop\n"
                              "end\n";

// A "num_list" of 0 to 15; per turn list[k] = list[k] + 1 and k = (k + 1) % 16.
// Statics: the list, k, the filling count.
const char lists_source[] = "object bench global\n"
                            "static 12\n"
                            "function bench()\n"
                            "bsl \"create_num_list()\"\npop static bench 0\n"
                            "psh imm 0\npop static bench 4\npsh imm 0\npop static bench 8\n"
                            "fill:\n"
                            "psh static bench 0\npsh static bench 8\nbsl num_list \"add(num)\"\n"
                            "psh static bench 8\nadd imm 1\ndup static bench 8\nlt imm 16\nbf loop\n"
                            "bra fill\n"
                            "loop:\n"
                            "psh static bench 0\npsh static bench 4\n"
                            "psh static bench 0\npsh static bench 4\nbsl num_list \"get_index(num)\"\n"
                            "add imm 1\nbsl num_list \"set_index(num,num)\"\n"
                            "psh static bench 4\nadd imm 1\nmod imm 16\npop static bench 4\n"
                            "bsl _global_slc \"tick()\"\n"
                            "bra loop\n"
                            "end\n";

const workload workloads[] = {
  {"loop", "add, multiply, compare, branch, native call", loop_source, 20'000'000, 1000},
  {"calls", "two calls of a script function of two numbers", calls_source, 10'000'000, 1000},
  {"fib", "fib(12) by recursion, 465 calls", fib_source, 100'000, 100},
  {"strings", "a number as text appended to a line", strings_source, 2'000'000, 1000},
  {"lists", "a list element read by index and written back", lists_source, 10'000'000, 1000},
};
constexpr int runs = 5;

// Yields the thread once every `period` calls.
class slf_tick_t : public script_library_class::function
{
public:
  slf_tick_t(const char* signature, long period_in) : function(signature, 0), period(period_in) {}
  bool operator()(vm_stack&, entry_t entry) override { return entry || ++calls % period != 0; }
  long period;
  long calls = 0;
};

double thread_seconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One side of a workload, made ready to run; run() gives false when it failed.
class side
{
public:
  virtual ~side() = default;
  virtual bool run() = 0;
};

// The engine's side: the workload's script loaded on a disc of its own, with the libraries.
class engine_side : public side
{
public:
  engine_side(const workload& w, long turns) : passes(turns / w.turns_per_pass), name(w.name)
  {
    const script_assembly code = assemble_script(w.source);
    if (!code.error.empty())
    {
      std::fprintf(stderr, "%s: %s\n", w.name, code.error.c_str());
      return;
    }
    root = make_bench_disc();
    write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
    write_file(root / "tk_paths.txt", "[.SX]\n\\\n[.SXB]\n\\\n");
    write_file(root / "bench.sx", code.sx);
    write_file(root / "bench.sxb", code.code);
    options.emplace();
    os_developer_options::instance = &*options;
    files.emplace();
    files->set_search_paths("tk_paths.txt");
    types.emplace();
    register_script_libs();
    tick = new slf_tick_t("tick()", w.turns_per_pass);
    types->link_hierarchy();
    scripts.emplace();
    scripts->load("bench.sx");
    scripts->link();
    expected = passes * w.turns_per_pass;
  }
  ~engine_side() override
  {
    if (scripts)
      scripts->clear();
    destroy_script_lists();
    scripts.reset();
    types.reset();
    files.reset();
    os_developer_options::instance = nullptr;
    options.reset();
    if (!root.empty())
      std::filesystem::remove_all(root);
  }
  engine_side(const engine_side&) = delete;
  engine_side& operator=(const engine_side&) = delete;

  bool run() override
  {
    if (!scripts)
      return false;
    const long before = tick->calls;
    for (long p = 0; p < passes; ++p)
      scripts->run(1.0f / 60.0f, false);
    if (tick->calls - before >= expected)
      return true;
    std::fprintf(stderr, "%s: the engine did not run every turn (%ld calls)\n", name, tick->calls - before);
    return false;
  }

private:
  long passes;
  const char* name;
  long expected = 0;
  std::filesystem::path root;
  std::optional<os_developer_options> options;
  std::optional<file_manager> files;
  std::optional<slc_manager> types;
  std::optional<script_manager> scripts;
  slf_tick_t* tick = nullptr;
};

#ifdef TARNOK_HAVE_LUA
// Lua's side: the workload of the same name from script_workloads.lua.
class lua_side : public side
{
public:
  lua_side(const workload& w, long turns_in) : lua(luaL_newstate()), turns(turns_in), name(w.name)
  {
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, script_workloads_lua) != LUA_OK || lua_pcall(lua, 0, 1, 0) != LUA_OK ||
        lua_getfield(lua, -1, w.name) != LUA_TFUNCTION)
    {
      std::fprintf(stderr, "lua5.4 %s: %s\n", w.name, lua_isstring(lua, -1) ? lua_tostring(lua, -1) : "no such workload");
      return;
    }
    function = luaL_ref(lua, LUA_REGISTRYINDEX);
  }
  ~lua_side() override { lua_close(lua); }
  lua_side(const lua_side&) = delete;
  lua_side& operator=(const lua_side&) = delete;

  bool run() override
  {
    if (function == LUA_NOREF)
      return false;
    lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
    lua_pushinteger(lua, turns);
    const bool ran = lua_pcall(lua, 1, 1, 0) == LUA_OK;
    if (!ran)
      std::fprintf(stderr, "lua5.4 %s: %s\n", name, lua_tostring(lua, -1));
    lua_pop(lua, 1);
    return ran;
  }

private:
  lua_State* lua;
  long turns;
  const char* name;
  int function = LUA_NOREF;
};
#endif

// Millions of turns per second of one run; nothing when the side failed.
std::optional<double> timed_rate(side& s, long turns)
{
  const double start = thread_seconds();
  if (!s.run())
    return std::nullopt;
  return static_cast<double>(turns) / (thread_seconds() - start) / 1e6;
}

struct result
{
  const workload* w;
  long turns;
  std::vector<double> engine, lua;
  std::optional<double> ratio() const
  {
    if (engine.empty() || lua.empty())
      return std::nullopt;
    return median(engine) / median(lua);
  }
};

std::optional<double> geometric_mean(const std::vector<result>& results)
{
  double log_sum = 0.0;
  for (const result& r : results)
  {
    if (!r.ratio())
      return std::nullopt;
    log_sum += std::log(*r.ratio());
  }
  return std::exp(log_sum / static_cast<double>(results.size()));
}

std::string runs_text(const std::vector<double>& rates)
{
  std::string text;
  char number[32];
  for (double r : rates)
  {
    std::snprintf(number, sizeof number, " %7.2f", r);
    text += number;
  }
  return text;
}

void print_text(const std::vector<result>& results)
{
  std::printf("script workloads, engine against lua5.4, M turns per second of thread CPU time "
              "(%d runs each, median last):\n", runs);
  for (const result& r : results)
  {
    std::printf("%-8s %ld turns: %s\n", r.w->name, r.turns, r.w->what);
    std::printf("  engine %s  -> %7.2f\n", runs_text(r.engine).c_str(), r.engine.empty() ? 0.0 : median(r.engine));
    if (!r.lua.empty())
      std::printf("  lua5.4 %s  -> %7.2f\n", runs_text(r.lua).c_str(), median(r.lua));
    if (r.ratio())
      std::printf("  engine / lua5.4 = %.2f\n", *r.ratio());
  }
  if (const std::optional<double> mean = geometric_mean(results))
    std::printf("geometric mean of engine / lua5.4 = %.2f\n", *mean);
  else
    std::printf("no ratio for every workload (lua5.4 not built in, or a side failed)\n");
}

std::string json_number(std::optional<double> v)
{
  if (!v)
    return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", *v);
  return text;
}

void print_json(const std::vector<result>& results)
{
  std::printf("{\"runs\": %d, \"unit\": \"M turns per second of thread CPU time\", \"workloads\": [", runs);
  for (std::size_t i = 0; i < results.size(); ++i)
  {
    const result& r = results[i];
    const auto med = [](const std::vector<double>& v) { return v.empty() ? std::nullopt : std::optional(median(v)); };
    std::printf("%s\n  {\"name\": \"%s\", \"turns\": %ld, \"engine\": %s, \"lua\": %s, \"ratio\": %s}", i ? "," : "",
                r.w->name, r.turns, json_number(med(r.engine)).c_str(), json_number(med(r.lua)).c_str(),
                json_number(r.ratio()).c_str());
  }
  std::printf("\n], \"geometric_mean\": %s}\n", json_number(geometric_mean(results)).c_str());
}
} // namespace

int main(int argc, char** argv)
{
  bool json = false;
  double scale = 1.0;
  for (int i = 1; i < argc; ++i)
  {
    char* end = nullptr;
    const double value = std::strtod(argv[i], &end);
    if (std::strcmp(argv[i], "--json") == 0)
      json = true;
    else if (end != argv[i] && *end == '\0' && value > 0.0 && value <= 1000.0)
      scale = value;
    else
    {
      std::fprintf(stderr, "usage: %s [--json] [SCALE]  (SCALE above 0, at most 1000, multiplies the turns)\n",
                   argv[0]);
      return 2;
    }
  }
  std::vector<result> results;
  for (const workload& w : workloads)
  {
    const long turns = std::max(w.turns_per_pass, static_cast<long>(static_cast<double>(w.turns) * scale) /
                                                      w.turns_per_pass * w.turns_per_pass);
    result r{&w, turns, {}, {}};
    engine_side engine(w, turns);
#ifdef TARNOK_HAVE_LUA
    lua_side lua(w, turns);
#endif
    // The sides take turns, so that both see the machine as it is at the time.
    bool engine_ok = true, lua_ok = true;
    for (int i = 0; i < runs; ++i)
    {
      const std::optional<double> e = engine_ok ? timed_rate(engine, turns) : std::nullopt;
      engine_ok = e.has_value();
      if (e)
        r.engine.push_back(*e);
#ifdef TARNOK_HAVE_LUA
      const std::optional<double> l = lua_ok ? timed_rate(lua, turns) : std::nullopt;
      lua_ok = l.has_value();
      if (l)
        r.lua.push_back(*l);
#endif
    }
    if (!engine_ok)
      r.engine.clear();
    if (!lua_ok)
      r.lua.clear();
    results.push_back(std::move(r));
  }
  if (json)
    print_json(results);
  else
    print_text(results);
  for (const result& r : results)
    if (r.engine.empty())
      return 1;
  return 0;
}
