// Loading the sample level of the built disc against reading the files that load opens
// plainly, with the C library and nothing else, in one run:
//
//   taskset -c 3 build-release/bench/tarnok_level_load
//
// Pin it to one core that nothing else is using. Two first loads, untimed, find the files and
// bring them into the host's cache; then loads and plain reads take turns, five of each,
// timed in the thread's CPU time. The plain read reads each file a load like the timed ones
// opens, once, whole, and nothing else: not the options and search-path files that start-up
// reads before the load, and not the meshes and textures of the first load, which stay in the
// engine's banks, so the later loads never open them. It prints each run, the medians and
// their ratio, and the time mounting the disc takes (listing its files), which happens once at
// start-up.
#include "sample_level.h"

#include "console/debug_output.h"
#include "console/dvd.h"
#include "core/error.h"
#include "core/file_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int runs = 5;

double thread_ms()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double timed(const std::function<void()>& f)
{
  const double start = thread_ms();
  f();
  return thread_ms() - start;
}

// Reads every file whole, ending at the first short read as the end of the file; the bytes read.
long read_plainly(const std::vector<std::filesystem::path>& files, std::vector<char>& buffer)
{
  long total = 0;
  for (const std::filesystem::path& path : files)
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
      continue;
    std::size_t got = buffer.size();
    while (got == buffer.size() && (got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
      total += static_cast<long>(got);
    std::fclose(f);
  }
  return total;
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void print_runs(const char* name, const std::vector<double>& ms)
{
  std::printf("  %-6s", name);
  for (double m : ms)
    std::printf(" %7.2f", m);
  std::printf("  -> %7.2f\n", median(ms));
}

// Loads the level once in a fresh start-up state, in its file context as the game opens it:
// the load alone is timed. With `opened`, the files the load opens go there: the disc is
// mounted again before it, forgetting what start-up opened.
double load_once(std::vector<std::filesystem::path>* opened = nullptr)
{
  sample_level level;
  if (opened)
    console::dvd::rescan();
  const int errors = reported_errors(), warnings = reported_warnings();
  const double ms = timed([&] {
    file_manager::instance->init_level_context(sample_level::level_path, sample_level::level_path);
    level.load();
  });
  // A load that reports is not the game's load: its figures would mislead.
  if (reported_errors() != errors || reported_warnings() != warnings)
  {
    std::fprintf(stderr, "tarnok_level_load: the sample level's load reported %d errors and %d warnings\n",
                 reported_errors() - errors, reported_warnings() - warnings);
    std::exit(1);
  }
  if (opened)
    *opened = console::dvd::opened_files();
  // Closing the context writes the level's file lists, which the bench's disc cannot hold.
  console::debug_output::set_enabled(false);
  file_manager::instance->clear_level_context();
  console::debug_output::set_enabled(true);
  return ms;
}
} // namespace

int main()
{
  std::vector<std::filesystem::path> files;
  load_once();
  load_once(&files);
  std::vector<char> buffer(1 << 16);
  long bytes = 0;
  std::vector<double> loads, reads, mounts;
  for (int i = 0; i < runs; ++i)
  {
    loads.push_back(load_once());
    reads.push_back(timed([&] { bytes = read_plainly(files, buffer); }));
    mounts.push_back(timed([] { console::dvd::set_root(TARNOK_SAMPLE_DISC); }));
  }
  std::printf("sample level load against a plain read of the %zu files it opens (%ld bytes), "
              "ms of thread CPU time, %d runs each, median last:\n",
              files.size(), bytes, runs);
  print_runs("load", loads);
  print_runs("read", reads);
  std::printf("  load / read = %.2f\n", median(loads) / median(reads));
  print_runs("mount", mounts);
  return 0;
}
