/*
 * Turns a console path into a host path in stages: the text is split, each component is looked up
 * on disk from the canonical root down, and the result is canonicalised again and compared with
 * that root. Nothing is created on disk.
 */
#include "console/root_path.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace console {

namespace fs = std::filesystem;

static bool same_ignoring_case(std::string_view a, std::string_view b)
{
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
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
    // Listing order is unspecified, so keeping the least spelling makes the choice repeatable: of
    // "Data" and "DATA", "DATA" wins.
    if (same_ignoring_case(entry, name) && (!best || entry < *best))
      best = entry;
  }
  if (ec || !best)
    return std::nullopt;
  return dir / *best;
}

std::optional<std::vector<std::string_view>> console_path_components(std::string_view path)
{
  std::vector<std::string_view> parts;
  if (!for_each_console_path_component(path, [&](std::string_view part) { parts.push_back(part); }))
    return std::nullopt;
  // The views point into the caller's text, which must outlive them.
  return parts;
}

bool lies_below(const fs::path& base, const fs::path& path)
{
  // Compares whole components, so /a/bc does not lie below /a/b.
  auto [b, p] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  return b == base.end() && p != path.end();
}

std::optional<fs::path> resolve_in_root(const fs::path& root, std::string_view path, bool may_create)
{
  const std::optional<std::vector<std::string_view>> parts = console_path_components(path);
  if (root.empty() || !parts)
    return std::nullopt;
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec)
    return std::nullopt;

  fs::path at = base;
  bool past_existing = false;
  for (std::string_view part : *parts) {
    std::optional<fs::path> found = past_existing ? std::nullopt : find_entry(at, part);
    if (found)
      at = *found;
    else if (may_create && (past_existing || fs::is_directory(at, ec))) {
      // Nothing can exist below a missing component, so later ones are appended without a lookup.
      at /= std::string(part);
      past_existing = true;
    } else
      return std::nullopt;
  }

  // Links are followed here, so a link out of the directory is caught.
  fs::path real = fs::weakly_canonical(at, ec);
  // A path of "." has no components, so it leaves the base itself and gives nothing.
  if (ec || !lies_below(base, real))
    return std::nullopt;
  return real;
}

}  // namespace console
