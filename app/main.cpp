#include "console/audio.h"
#include "console/os.h"
#include "core/developer_options.h"
#include "core/stash_builder.h"
#include "game/stash_creation.h"
#include "platform/startup.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

void usage()
{
  std::fprintf(stderr, "usage: tarnok [--disc DIR] [--host DIR] [stashcreate SCENE STASH]\n");
}

std::optional<host_options> parse_options(int argc, char** argv)
{
  host_options options;
  options.disc = TARNOK_DEFAULT_DISC;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (!option.starts_with("--"))
      continue;  // the game's own arguments
    if (i + 1 >= argc) {
      std::fprintf(stderr, "tarnok: unknown option or missing value: %s\n", argv[i]);
      return std::nullopt;
    }
    std::string_view value = argv[++i];
    if (option == "--disc") {
      options.disc = value;
    } else if (option == "--host") {
      options.host = value;
    } else {
      std::fprintf(stderr, "tarnok: unknown option: %s\n", argv[i - 1]);
      return std::nullopt;
    }
  }
  return options;
}

}

int main(int argc, char** argv)
{
  std::optional<host_options> options = parse_options(argc, argv);
  if (!options || !read_game_arguments(argc, argv)) {
    usage();
    return 2;
  }
  std::error_code ignored;
  if (!std::filesystem::is_directory(options->disc, ignored)) {
    std::fprintf(stderr, "tarnok: no disc directory at %s\n", options->disc.c_str());
    return 1;
  }

  start_up(*options);
  std::printf("tarnok: disc %s\n", options->disc.c_str());
  std::printf("tarnok: arena of %zu MiB taken for the heap, auxiliary RAM of %lu KiB ready\n",
              console::os::default_arena_size >> 20, static_cast<unsigned long>(console::audio::ar_get_size() >> 10));
  std::printf("tarnok: developer options set from their defaults and GAME.INI (RUN_FROM_STASHES %s)\n",
              os_developer_options::instance->get_flag(os_developer_options::RUN_FROM_STASHES) ? "on" : "off");
  std::printf("tarnok: file manager ready with the search paths of tk_paths.txt\n");
  int result = 0;
  if (g_stash_creator) {
    result = run_stash_creation() ? 0 : 1;
    std::printf("tarnok: stashcreate %s %s: %s\n", g_stash_creator_scene, g_stash_creator_stash,
                result == 0 ? "scene recorded; its file list (and archive, with BUILD_STASHES) written through the development host"
                            : "scene not found");
  }
  std::printf("tarnok: no level can be loaded yet; stopping after start-up\n");
  shut_down();
  return result;
}
