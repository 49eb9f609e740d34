/*
 * Sets up a temporary disc, the developer options and a file manager in the order they depend on
 * each other, and takes them down in reverse.
 */
#include "support/disc_fixture.h"

#include "console/dvd.h"
#include "core/os_file.h"

disc_fixture::disc_fixture(bool run_from_stashes, const std::string& search_paths, const std::string& more_flags)
{
  console::dvd::set_root(disc.path());
  // Must be on the disc before the options are built, as they are read from it.
  write("GAME.INI", std::string("[flags]\nRUN_FROM_STASHES = ") + (run_from_stashes ? "1" : "0") + "\n" + more_flags);
  options = std::make_unique<os_developer_options>();
  os_developer_options::instance = options.get();
  files = std::make_unique<file_manager>();
  files->set_root_dir("");
  if (!search_paths.empty())
  {
    write("tk_paths.txt", search_paths);
    files->set_search_paths("tk_paths.txt");
  }
}

void disc_fixture::write(std::string relative, const std::string& bytes) const
{
  for (char& c : relative)
    if (c == '\\')
      c = '/';
  disc.write(relative, bytes);
}

disc_fixture::~disc_fixture()
{
  files.reset();
  // The global pointer is cleared before its object is freed, so it never dangles.
  os_developer_options::instance = nullptr;
  options.reset();
  os_file::system_locked = false;
  g_error_loading_file = false;
}
