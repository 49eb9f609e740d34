#pragma once

#include "core/stringx.h"

// The graphics library's texture table as far as preloading needs it: a texture is named
// by its lower-cased name and loaded once from the texture folder of its first request.
struct vrxTexture
{
  static constexpr int max_name_length = 32;

  stringx name;
  stringx path;
};

// The texture of that name, loaded on the first request and shared afterwards; null, loading
// nothing, for a name over 32 characters.
vrxTexture* vrxLoadTextureA(const char* name);
// The loaded texture of that name, or null.
vrxTexture* vrxFindTexture(const char* name);
