#pragma once

#include "core/stringx.h"

struct vector3d;

// Where filespec splits a path: the directory ends at name_start (after its last backslash),
// the name at ext_start (the extension's dot, or the end of the text).
struct path_split
{
  int name_start;
  int ext_start;
};
path_split split_path(const stringx& path_text);

// A path split into directory (with its last backslash), name and extension (with its dot).
class filespec
{
public:
  stringx path;
  stringx name;
  stringx ext;

  filespec(const stringx& path_text) : filespec(path_text, split_path(path_text)) {}

  void _extract(const stringx& path_text);
  stringx name_and_ext() const;
  stringx fullname() const;

private:
  filespec(const stringx& path_text, path_split at);
};

// The extension of a path's file name with its dot, as filespec splits it; "" for none.
const char* extension_of(const char* path);

stringx ftos(float value);
stringx v3tos(const vector3d& v);
