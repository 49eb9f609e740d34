#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace console {

// Calls `each` with the components of a relative console path in order, split at '\' and
// '/', without empty and "." ones; false, at the first "..", for a path that is empty,
// starts at a root or a drive, or holds "..".
template <class Each>
bool for_each_console_path_component(std::string_view path, Each each)
{
  if (path.empty() || path.front() == '/' || path.front() == '\\' || (path.size() >= 2 && path[1] == ':'))
    return false;
  std::size_t start = 0;
  for (std::size_t end = 0; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/' && path[end] != '\\')
      continue;
    const std::string_view part = path.substr(start, end - start);
    if (part == "..")
      return false;
    if (!part.empty() && part != ".")
      each(part);
    start = end + 1;
  }
  return true;
}

// The components for_each_console_path_component gives; nothing for a refused path.
std::optional<std::vector<std::string_view>> console_path_components(std::string_view path);

// Whether `path` lies below `base`, both canonical; `base` itself does not.
bool lies_below(const std::filesystem::path& base, const std::filesystem::path& path);

// Finds a console path below a host directory. Each component is matched against the
// directory listing ignoring case (an exact match wins). A path that
// console_path_components refuses, or anything that resolves through links to outside the
// directory, gives nothing.
// With may_create the trailing components need not exist yet; they keep the spelling given.
std::optional<std::filesystem::path> resolve_in_root(const std::filesystem::path& root,
                                                     std::string_view path, bool may_create);

}  // namespace console
