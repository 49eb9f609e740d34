#include "console/disc_index.h"

#include "console/root_path.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace console {

namespace fs = std::filesystem;

namespace {

// ASCII letters only, as the C locale the program runs in folds them.
void append_folded(std::string& out, std::string_view part)
{
  const std::size_t from = out.size();
  out.resize(from + part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    out[from + i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
}

// The folded key of a whole console path in one pass, its components as
// for_each_console_path_component gives them joined by '/'; false for a path it refuses or
// one without components.
bool fold_whole_path(std::string_view path, std::string& key)
{
  if (path.empty() || path.front() == '/' || path.front() == '\\' || (path.size() >= 2 && path[1] == ':'))
    return false;
  // Each component is followed by one '/', which the path's separators (or its end) pay for.
  key.resize(path.size() + 1);
  char* const out = key.data();
  std::size_t length = 0;
  std::size_t part = 0;  // where the component being read starts
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '/';
    if (c != '/' && c != '\\') {
      out[length++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      continue;
    }
    const std::size_t size = length - part;
    if (size == 2 && out[part] == '.' && out[part + 1] == '.')
      return false;
    if (size == 0 || (size == 1 && out[part] == '.')) {
      length = part;
      continue;
    }
    out[length++] = '/';
    part = length;
  }
  if (length == 0)
    return false;
  key.resize(length - 1);
  return true;
}

std::string folded_path(const std::string& folded_dir, std::string_view name)
{
  std::string out = folded_dir;
  if (!out.empty())
    out.push_back('/');
  append_folded(out, name);
  return out;
}

struct listed_name {
  std::string name;
  fs::file_type type;
  std::int64_t size;  // of a regular file
};

fs::file_type type_of_mode(mode_t mode)
{
  if (S_ISLNK(mode))
    return fs::file_type::symlink;
  if (S_ISDIR(mode))
    return fs::file_type::directory;
  return S_ISREG(mode) ? fs::file_type::regular : fs::file_type::unknown;
}

// A name as the listing gave it; a file is measured (the disc does not change while it is
// mounted, so opening it needs no look at it), and so is a name the host's listing gave no type.
listed_name listed(DIR* dir, const dirent& entry)
{
  listed_name out{entry.d_name, fs::file_type::unknown, 0};
  switch (entry.d_type) {
  case DT_LNK:
    out.type = fs::file_type::symlink;
    return out;
  case DT_DIR:
    out.type = fs::file_type::directory;
    return out;
  case DT_REG:
  case DT_UNKNOWN: {
    struct stat measured {};
    if (fstatat(dirfd(dir), entry.d_name, &measured, AT_SYMLINK_NOFOLLOW) != 0) {
      out.type = fs::file_type::not_found;
      return out;
    }
    out.type = type_of_mode(measured.st_mode);
    out.size = measured.st_size;
    return out;
  }
  default:
    return out;
  }
}

// The names of a directory but "." and "..", in byte order, so that entry numbers do not
// depend on the host's listing order; none when it cannot be read.
std::vector<listed_name> list_directory(const std::string& path)
{
  std::vector<listed_name> names;
  DIR* dir = opendir(path.c_str());
  if (!dir)
    return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(listed(dir, *entry));
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), [](const listed_name& a, const listed_name& b) { return a.name < b.name; });
  return names;
}

std::string joined(const std::string& dir, const std::string& name)
{
  return dir.back() == '/' ? dir + name : dir + '/' + name;
}

}  // namespace

disc_index::disc_index(const fs::path& root)
{
  std::error_code ec;
  if (root.empty())
    return;
  const fs::path listed = fs::canonical(root, ec);
  if (ec || !fs::is_directory(listed, ec))
    return;
  base = listed;
  std::vector<std::string> walking{base.native()};
  walk(base.native(), 0, "", walking);
}

void disc_index::walk(const std::string& dir, std::int32_t at, const std::string& folded_dir,
                      std::vector<std::string>& walking)
{
  for (const listed_name& entry : list_directory(dir)) {
    std::string real = joined(dir, entry.name);
    fs::file_type type = entry.type;
    std::int64_t size = entry.size;
    // Links are looked through.
    if (type == fs::file_type::symlink) {
      std::error_code ec;
      const fs::path resolved = fs::canonical(real, ec);
      struct stat measured {};
      if (ec || !lies_below(base, resolved) || ::stat(resolved.c_str(), &measured) != 0)
        continue;
      type = type_of_mode(measured.st_mode);
      size = measured.st_size;
      real = resolved.native();
    }
    const std::string folded = folded_path(folded_dir, entry.name);
    if (type == fs::file_type::directory) {
      if (std::find(walking.begin(), walking.end(), real) != walking.end())
        continue;
      const std::int32_t sub = add(at, entry.name, -1, folded);
      walking.push_back(real);
      walk(real, sub, folded, walking);
      walking.pop_back();
    } else if (type == fs::file_type::regular) {
      add(at, entry.name, static_cast<std::int32_t>(files.size()), folded);
      files.push_back(listed_file{std::move(real), size});
    }
  }
}

std::int32_t disc_index::add(std::int32_t parent, const std::string& name, std::int32_t entry,
                             const std::string& folded)
{
  const auto id = static_cast<std::int32_t>(nodes.size());
  nodes.push_back(node{parent, name, entry});
  std::vector<std::int32_t>& named = by_folded_path[folded];
  named.push_back(id);
  case_twins = case_twins || named.size() > 1;
  return id;
}

bool disc_index::add_written(const fs::path& file)
{
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  if (ec || base.empty() || !lies_below(base, real) || !fs::is_regular_file(real, ec))
    return false;
  std::int32_t at = 0;
  std::string folded;
  const fs::path relative = real.lexically_relative(base);
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    const std::string name = part->string();
    folded = folded_path(folded, name);
    const bool last = std::next(part) == relative.end();
    const std::int32_t found = child(at, name, folded);
    if (found >= 0 && last) {
      const std::int32_t entry = nodes[static_cast<size_t>(found)].entry;
      if (entry >= 0)
        files[static_cast<size_t>(entry)].size = -1;
      return false;
    }
    if (found >= 0) {
      at = found;
    } else if (last) {
      add(at, name, static_cast<std::int32_t>(files.size()), folded);
      files.push_back(listed_file{real.native(), -1});
    } else {
      at = add(at, name, -1, folded);
    }
  }
  return true;
}

std::int32_t disc_index::child(std::int32_t parent, const std::string& name, const std::string& folded) const
{
  const auto found = by_folded_path.find(folded);
  if (found == by_folded_path.end())
    return -1;
  for (std::int32_t id : found->second)
    if (nodes[static_cast<size_t>(id)].parent == parent && nodes[static_cast<size_t>(id)].name == name)
      return id;
  return -1;
}

std::int32_t disc_index::find(std::string_view path) const
{
  if (case_twins) {
    const std::optional<std::vector<std::string_view>> parts = console_path_components(path);
    return parts && !parts->empty() ? find_by_components(*parts) : -1;
  }
  // Built in place, for the look-up that every file open makes.
  thread_local std::string key;
  if (!fold_whole_path(path, key))
    return -1;
  const auto found = by_folded_path.find(key);
  return found == by_folded_path.end() ? -1 : nodes[static_cast<size_t>(found->second.front())].entry;
}

// Directory by directory, as a listing would be searched.
std::int32_t disc_index::find_by_components(const std::vector<std::string_view>& parts) const
{
  std::int32_t at = 0;
  std::string key;
  for (std::string_view part : parts) {
    key = folded_path(key, part);
    const auto found = by_folded_path.find(key);
    if (found == by_folded_path.end())
      return -1;
    std::int32_t best = -1;
    for (std::int32_t id : found->second) {
      const node& n = nodes[static_cast<size_t>(id)];
      if (n.parent != at)
        continue;
      if (n.name == part) {
        best = id;
        break;
      }
      if (best < 0 || n.name < nodes[static_cast<size_t>(best)].name)
        best = id;
    }
    if (best < 0)
      return -1;
    at = best;
  }
  return nodes[static_cast<size_t>(at)].entry;
}

}  // namespace console
