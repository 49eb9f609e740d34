#pragma once

#include "tools/anim_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Describes a scene animation: one animation per named entity, "CAMERA" for the scripted
// camera, written as a ".snmb" file with each animation as an ".anmb" image.
struct scene_anim_desc
{
  struct entry
  {
    std::string name;
    anim_desc anim;
    // Extra bytes after the image, counted in its size (to place the next one unaligned).
    int padding = 0;
  };
  std::uint32_t tag = 0x584D4E53;
  std::uint32_t version = 0x20000;
  std::vector<entry> entries;
};

std::vector<unsigned char> write_scene_anim(const scene_anim_desc& desc);

// The text form: "entity NAME" starts an entry whose animation text (as parse_anim_desc
// reads it) runs to "endentity"; "pad N" inside an entry adds N bytes after its image.
// Bad text is reported and gives nothing.
std::optional<scene_anim_desc> parse_scene_anim_desc(const std::string& text);
