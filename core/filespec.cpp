/*
 * Cuts a backslash path into directory, name and extension, joins the parts again, and formats
 * floats and vectors as text. The constructor and _extract both cut at the two positions
 * split_path finds.
 */
#include "core/filespec.h"

#include "core/vector.h"

#include <cstring>

namespace
{
stringx name_part(const stringx& path_text, const path_split& at)
{
  return at.ext_start < path_text.length() ? path_text.slice(at.name_start, at.ext_start)
                                           : path_text.substr(at.name_start, -1);
}

stringx extension_part(const stringx& path_text, const path_split& at)
{
  return at.ext_start < path_text.length() ? path_text.substr(at.ext_start, -1) : stringx();
}
} // namespace

// The parts are made in place, as _extract would assign them.
filespec::filespec(const stringx& path_text, path_split at)
  : path(path_text.substr(0, at.name_start)), name(name_part(path_text, at)), ext(extension_part(path_text, at))
{
}

path_split split_path(const stringx& path_text)
{
  // With no backslash the name starts at 0. In "v1.2\readme" it starts at 5, so the dot at 2 is
  // passed over and ext stays empty.
  const int name_start = path_text.rfind('\\') + 1;
  // A dot inside the directory part is no extension separator.
  const int dot = path_text.rfind('.');
  return {name_start, dot >= name_start ? dot : path_text.length()};
}

void filespec::_extract(const stringx& path_text)
{
  // path_text must not be this object's own path or name, which are overwritten before ext is cut.
  const path_split at = split_path(path_text);
  path = path_text.substr(0, at.name_start);
  name = name_part(path_text, at);
  ext = extension_part(path_text, at);
}

stringx filespec::name_and_ext() const
{
  return name + ext;
}

stringx filespec::fullname() const
{
  return path + name + ext;
}

// The result points into path, or to a literal, so it must not be freed or outlive path.
const char* extension_of(const char* path)
{
  const char* slash = std::strrchr(path, '\\');
  const char* dot = std::strrchr(slash ? slash + 1 : path, '.');
  return dot ? dot : "";
}

stringx ftos(float value)
{
  return stringx(value);
}

stringx v3tos(const vector3d& v)
{
  return "<" + ftos(v.x) + "," + ftos(v.y) + "," + ftos(v.z) + ">";
}
