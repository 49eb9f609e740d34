#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace console {

// Every file of a host directory that stands for a read-only disc, listed once, so that a
// console path is found by one look-up instead of listing each directory on it. Paths are
// matched as the console does: components split at '\' and '/', each ignoring case, an
// exact spelling winning over others, the sorted first of several otherwise. Links are
// followed while they stay inside the directory; links out of it, and links back into a
// directory being walked, are left out, so nothing outside can be named.
class disc_index
{
public:
  disc_index() = default;
  // Lists `root`; empty when it is empty or no directory.
  explicit disc_index(const std::filesystem::path& root);

  // The entry number of a file, or -1 when the path names none (see console_path_components
  // for the paths refused).
  std::int32_t find(std::string_view path) const;
  // Lists a file written below the directory since it was listed, keeping every entry
  // number; false when it lies outside, is listed already or is no regular file. Its size,
  // listed or not, is unknown from then on: the host may still be writing it.
  bool add_written(const std::filesystem::path& file);
  std::int32_t size() const { return static_cast<std::int32_t>(files.size()); }
  // The host file of an entry below size().
  std::filesystem::path host_path(std::int32_t entry) const { return files[static_cast<size_t>(entry)].host; }
  // The bytes an entry below size() held when it was listed; -1 for a file written since.
  std::int64_t file_size(std::int32_t entry) const { return files[static_cast<size_t>(entry)].size; }
  // The directory listed, canonical; empty when nothing was listed.
  const std::filesystem::path& directory() const { return base; }
  // The host file of an entry below size() relative to directory(); it passes through no link.
  const char* relative_host_path(std::int32_t entry) const
  {
    const std::string& root = base.native();
    return files[static_cast<size_t>(entry)].host.c_str() + root.size() + (root.back() == '/' ? 0 : 1);
  }

private:
  struct listed_file
  {
    std::string host;  // canonical
    std::int64_t size;
  };

  struct node
  {
    std::int32_t parent;
    std::string name;
    std::int32_t entry; // -1 for a directory
  };

  // Lists `dir`, canonical, below node `at`; `walking` holds the directories being listed.
  void walk(const std::string& dir, std::int32_t at, const std::string& folded_dir, std::vector<std::string>& walking);
  std::int32_t add(std::int32_t parent, const std::string& name, std::int32_t entry, const std::string& folded);
  std::int32_t find_by_components(const std::vector<std::string_view>& parts) const;

  // The node named exactly `name` below `parent`, -1 when none; `folded` is its folded path.
  std::int32_t child(std::int32_t parent, const std::string& name, const std::string& folded) const;

  std::filesystem::path base;  // the directory, canonical
  // Node 0 is the root.
  std::vector<node> nodes{node{-1, "", -1}};
  std::vector<listed_file> files;
  // Case-folded path below the root, components joined by '/', to every node it names.
  std::unordered_map<std::string, std::vector<std::int32_t>> by_folded_path;
  // Whether any folded path names more than one node: then the spelling decides.
  bool case_twins = false;
};

}  // namespace console
