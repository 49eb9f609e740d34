#include "platform/gfx/vrx_texture.h"

#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_system.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace
{
std::map<std::string, std::unique_ptr<vrxTexture>>& textures()
{
  static std::map<std::string, std::unique_ptr<vrxTexture>> table;
  return table;
}

std::string key_of(const char* name)
{
  std::string key(name);
  for (char& c : key)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}
} // namespace

vrxTexture* vrxLoadTextureA(const char* name)
{
  if (std::strlen(name) > vrxTexture::max_name_length)
    return nullptr;
  const std::string key = key_of(name);
  std::unique_ptr<vrxTexture>& slot = textures()[key];
  if (!slot)
  {
    slot = std::make_unique<vrxTexture>();
    slot->name = key.c_str();
    slot->path = vrxGetTexturePath();
  }
  return slot.get();
}

vrxTexture* vrxFindTexture(const char* name)
{
  const auto it = textures().find(key_of(name));
  return it == textures().end() ? nullptr : it->second.get();
}

void vrxRelockAllTextures() {}

void vrxReleaseAllTextures() { textures().clear(); }
