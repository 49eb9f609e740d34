#include "core/filespec.h"

#include "core/vector.h"

#include <cstring>

filespec::filespec(const stringx& path_text)
{
  _extract(path_text);
}

void filespec::_extract(const stringx& path_text)
{
  const int name_start = path_text.rfind('\\') + 1;
  path = path_text.substr(0, name_start);
  // A dot inside the directory part is no extension separator.
  const int dot = path_text.rfind('.');
  if (dot >= name_start)
  {
    name = path_text.slice(name_start, dot);
    ext = path_text.substr(dot, -1);
  }
  else
  {
    name = path_text.substr(name_start, -1);
    ext = stringx();
  }
}

stringx filespec::name_and_ext() const
{
  return name + ext;
}

stringx filespec::fullname() const
{
  return path + name + ext;
}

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
