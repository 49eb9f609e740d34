#include "console/root_path.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace console {

namespace fs = std::filesystem;

static bool same_ignoring_case(std::string_view a, std::string_view b)
{
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

static std::vector<std::string_view> split_components(std::string_view path)
{
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos)
      end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

static bool starts_at_root(std::string_view path)
{
  if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
    return true;
  return path.size() >= 2 && path[1] == ':';
}

// The entry of `dir` named `name`, ignoring case; the sorted first of several.
static std::optional<fs::path> find_entry(const fs::path& dir, std::string_view name)
{
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec)
    return std::nullopt;
  std::optional<std::string> best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (entry == name)
      return dir / entry;
    if (same_ignoring_case(entry, name) && (!best || entry < *best))
      best = entry;
  }
  if (ec || !best)
    return std::nullopt;
  return dir / *best;
}

static bool is_inside(const fs::path& root, const fs::path& path)
{
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return r == root.end();
}

std::optional<fs::path> resolve_in_root(const fs::path& root, std::string_view path, bool may_create)
{
  if (root.empty() || path.empty() || starts_at_root(path))
    return std::nullopt;
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec)
    return std::nullopt;

  std::vector<std::string_view> parts = split_components(path);
  fs::path at = base;
  bool past_existing = false;
  for (std::string_view part : parts) {
    if (part.empty() || part == ".")
      continue;
    if (part == "..")
      return std::nullopt;
    std::optional<fs::path> found = past_existing ? std::nullopt : find_entry(at, part);
    if (found)
      at = *found;
    else if (may_create && (past_existing || fs::is_directory(at, ec))) {
      at /= std::string(part);
      past_existing = true;
    } else
      return std::nullopt;
  }

  // Links are followed here, so a link out of the directory is caught.
  fs::path real = fs::weakly_canonical(at, ec);
  if (ec || real == base || !is_inside(base, real))
    return std::nullopt;
  return real;
}

}  // namespace console
