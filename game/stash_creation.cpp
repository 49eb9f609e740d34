/*
 * Confirms that a stash creation run recorded its level, by looking for the scene's file name as a
 * whole entry in the list written beside the archive. Both texts are lowercased first, so case
 * does not matter. A list that cannot be opened or read counts as empty and ends in the same error
 * report and false result.
 */
#include "game/stash_creation.h"

#include "core/filespec.h"
#include "core/os_file.h"
#include "core/stash_builder.h"
#include "core/error.h"

#include <cctype>
#include <memory>
#include <string>

namespace {

std::string lowered(std::string text)
{
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The level's file list as leaving the level wrote it on the development host, or empty.
std::string level_list_text(const char* archive_path)
{
  const filespec archive{stringx(archive_path)};
  const stringx list = archive.path + archive.name + ".gcfmc";
  int file = host_fopen(list.c_str(), HOST_READ);
  if (file < 0)
    return {};
  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  const bool read = _read_file(file, bytes, size);
  // Takes the buffer before the result is looked at, so it is freed after a failed read too.
  const std::unique_ptr<unsigned char[]> owned(bytes);
  return read ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
}

}  // namespace

bool run_stash_creation()
{
  // The scene is named as levels are, without its extension.
  filespec scene{stringx(g_stash_creator_scene)};
  if (scene.ext.length() == 0)
    scene.ext = ".scn";
  const std::string scene_file = lowered((scene.name + scene.ext).c_str());
  const std::string list = lowered(level_list_text(g_stash_creator_stash));
  // A hit may be only part of a longer name, so the search resumes one character on. For "a1.scn",
  // the entry "ba1.scn" is passed over because 'b' is not a separator.
  for (std::size_t at = list.find(scene_file); at != std::string::npos; at = list.find(scene_file, at + 1)) {
    const std::size_t end = at + scene_file.size();
    const bool whole_name = (at == 0 || list[at - 1] == '\\' || list[at - 1] == ',') &&
                            (end == list.size() || list[end] == '\r' || list[end] == '\n');
    if (whole_name)
      return true;
  }
  error("stashcreate: the level's file list for %s does not name its scene %s: the level was not recorded",
        g_stash_creator_stash, g_stash_creator_scene);
  return false;
}
