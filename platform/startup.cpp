#include "platform/startup.h"

#include "console/dvd.h"
#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/memory.h"
#include "core/stash.h"
#include "core/stash_builder.h"
#include "platform/error.h"

#include <strings.h>

namespace {

bool run_from_stashes()
{
  return os_developer_options::instance->get_flag(os_developer_options::RUN_FROM_STASHES);
}

}

bool read_game_arguments(int argc, char** argv)
{
  for (int i = 1; i < argc;) {
    if (strcasecmp(argv[i], "stashcreate") != 0) {
      ++i;
      continue;
    }
    if (i + 2 >= argc) {
      error("stashcreate needs a scene path and an archive path");
      return false;
    }
    g_stash_creator = true;
    g_stash_creator_scene = argv[i + 1];
    g_stash_creator_stash = argv[i + 2];
    i += 3;
  }
  return true;
}

void start_up(const host_options& options)
{
  console::dvd::set_root(options.disc);
  console::host::set_root(options.host);
  aram_mgr::init();
  membudget_t::instance = new membudget_t;
  os_developer_options::instance = new os_developer_options;
  if (run_from_stashes())
    stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  error_context::instance = new error_context;
  new file_manager();
  file_manager::instance->set_root_dir("");
  file_manager::instance->set_search_paths("tk_paths.txt");
}

void shut_down()
{
  delete file_manager::instance;
  delete error_context::instance;
  error_context::instance = nullptr;
  stash::release_stash_bufferspace();
  delete os_developer_options::instance;
  delete membudget_t::instance;
  membudget_t::instance = nullptr;
  alloc_initialized = 0;
}
