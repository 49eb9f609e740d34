#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Opens `relative` below the directory `directory` through no link; where the host has no
// openat2, a link is refused as the last component only.
int open_beneath(int directory, const char* relative, int flags);

// A host file as its device and inode name it; inode 0 for one not known.
struct file_identity
{
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const file_identity&) const = default;
  auto operator<=>(const file_identity&) const = default;
};

// A host descriptor, closed with its owner.
class descriptor
{
public:
  descriptor() = default;
  explicit descriptor(int fd) : fd(fd) {}
  descriptor(descriptor&& other) noexcept : fd(other.release()) {}
  descriptor& operator=(descriptor&& other) noexcept;
  ~descriptor();
  int get() const { return fd; }

private:
  int release();
  int fd = -1;
};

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
  // Whether some listed file, in any folder, bears `name` as the last part of its path,
  // ignoring case as find does; true as well for a name that is no single part (empty, "."
  // or "..", or holding a separator). When false, no path ending in `name` names a file.
  bool holds_file_named(std::string_view name) const;
  // Lists a file written below the directory since it was listed, keeping every entry
  // number; false when it lies outside, is listed already or is no regular file. Its size and
  // identity, listed or not, are unknown from then on: the host may still be writing it.
  bool add_written(const std::filesystem::path& file);
  std::int32_t size() const { return static_cast<std::int32_t>(files.size()); }
  // The host file of an entry below size().
  std::filesystem::path host_path(std::int32_t entry) const { return files[static_cast<size_t>(entry)].host; }
  // The bytes an entry below size() held when it was listed; -1 for a file written since.
  std::int64_t file_size(std::int32_t entry) const { return files[static_cast<size_t>(entry)].size; }
  // The host file an entry below size() was listed as; not known for a file written since.
  file_identity identity(std::int32_t entry) const { return files[static_cast<size_t>(entry)].identity; }
  // The directory listed, canonical; empty when nothing was listed.
  const std::filesystem::path& directory() const { return base; }
  // A descriptor of directory(), -1 when nothing was listed.
  int root_descriptor() const { return folders.empty() ? -1 : folders.front().get(); }
  // A descriptor of the folder holding an entry's host file, for the first folders listed;
  // -1 otherwise, and for files reached through a link or written since.
  int folder_descriptor(std::int32_t entry) const
  {
    const std::int32_t folder = files[static_cast<size_t>(entry)].folder;
    return folder < 0 ? -1 : folders[static_cast<size_t>(folder)].get();
  }
  // The host file's name in that folder.
  const char* host_name(std::int32_t entry) const
  {
    const listed_file& file = files[static_cast<size_t>(entry)];
    return file.host.c_str() + file.name_at;
  }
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
    file_identity identity;
    std::int32_t folder;   // in folders, -1 for none
    std::uint32_t name_at;  // where the name starts in host
  };

  struct node
  {
    std::int32_t parent;
    std::string name;
    std::int32_t entry; // -1 for a directory
    std::int32_t twin;  // the next node of the same folded path, -1 for none
  };

  // A folded path of the open-addressed table, and the first node it names.
  struct slot
  {
    std::uint32_t hash = 0;
    std::int32_t first = -1;  // -1 while the slot is free
    std::int32_t entry = -1;  // the first node's
    std::uint32_t key_at = 0;  // in keys
    std::uint32_t key_length = 0;
  };

  // Lists `dir`, canonical, open as `listing`, below node `at`; `walking` holds the
  // directories being listed. Its files are opened through `folder` (-1 for none).
  void walk(const std::string& dir, int listing, std::int32_t folder, std::int32_t at, const std::string& folded_dir,
            std::vector<std::string>& walking);
  std::string relative(const std::string& host) const;
  void add_file(std::int32_t parent, const std::string& name, std::string host, std::int64_t size,
                file_identity identity, std::int32_t folder, const std::string& folded);
  std::int32_t add(std::int32_t parent, const std::string& name, std::int32_t entry, const std::string& folded);
  std::int32_t find_by_components(const std::vector<std::string_view>& parts) const;
  // The entry of a path with no case twins on the disc, folded into `key`, which has room
  // for the path and 16 bytes more.
  std::int32_t find_folded(std::string_view path, char* key) const;

  // The slot of `table` holding a folded key, or the free slot where it would go.
  std::size_t slot_of(const std::vector<slot>& table, std::string_view folded, std::uint32_t hash) const;
  // The first node a folded path names, -1 for none.
  std::int32_t first_named(std::string_view folded) const;
  static void grow_slots(std::vector<slot>& table);
  // As holds_file_named for a name that is neither empty, "." nor "..", folded into `key`,
  // which has room for it and 16 bytes more.
  bool holds_folded_name(std::string_view name, char* key) const;
  // Notes the last part of a listed file's folded path, `folded_name`, in name_slots.
  void add_name(std::string_view folded_name, std::int32_t entry);

  // The node named exactly `name` below `parent`, -1 when none; `folded` is its folded path.
  std::int32_t child(std::int32_t parent, const std::string& name, const std::string& folded) const;

  std::filesystem::path base;  // the directory, canonical
  // Descriptors of the folders files are opened through, the directory first.
  std::vector<descriptor> folders;
  // Node 0 is the root.
  std::vector<node> nodes{node{-1, "", -1, -1}};
  std::vector<listed_file> files;
  // Case-folded paths below the root, components joined by '/', each to the nodes it names;
  // a power of two of slots, at most half of them taken.
  std::vector<slot> slots = std::vector<slot>(64);
  std::size_t taken_slots = 0;
  // The folded last parts of the files' paths, each to the first file bearing it, as `slots`.
  std::vector<slot> name_slots = std::vector<slot>(64);
  std::size_t taken_name_slots = 0;
  std::string keys;  // the folded paths and last parts, one after another
  // Whether any folded path names more than one node: then the spelling decides.
  bool case_twins = false;
};

}  // namespace console
