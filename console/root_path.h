#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace console {

// Finds a console path below a host directory. Components are split at '\' and '/'
// and each is matched against the directory listing ignoring case (an exact match
// wins). A path that starts at a root or a drive, a ".." component, or anything that
// resolves through links to outside the directory gives nothing.
// With may_create the trailing components need not exist yet; they keep the spelling given.
std::optional<std::filesystem::path> resolve_in_root(const std::filesystem::path& root,
                                                     std::string_view path, bool may_create);

}  // namespace console
