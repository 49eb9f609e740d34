#pragma once

#include "core/transform.h"
#include "core/vector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Describes a small animation and writes it as an ".anmb" image, as the authoring tools did.
struct anim_desc
{
  struct position_key
  {
    float time;
    vector3d value;
  };
  struct rotation_key
  {
    float time;
    quaternion value;
  };
  struct scale_key
  {
    float time;
    float value;
  };
  struct signal_key
  {
    float time;
    std::uint32_t mask;
  };

  struct node
  {
    std::string name;
    // A transform track is written when any of these is set or root_motion is.
    bool root_motion = false;
    std::optional<std::vector<position_key>> positions;
    std::optional<std::vector<rotation_key>> rotations;
    std::optional<std::vector<scale_key>> scales;
    std::optional<std::vector<signal_key>> signals;
    std::vector<node> children;

    bool has_prs() const { return root_motion || positions || rotations || scales; }
  };

  std::uint32_t version = 0x100;
  float duration = 1;
  float floor_offset = 0;
  std::vector<node> roots;
};

std::vector<unsigned char> write_anim(const anim_desc& desc);

// The text form, one item a line, "#" starting a comment:
//   version 0x101 | duration 2 | floor 0.5
//   node NAME [root_motion]      ... end
//   position T X Y Z | rotation T W X Y Z | scale T S | signal T MASK
//   positions | rotations | scales | signals   (a track with no keys)
// Nodes nest; names may be "-" for an empty name. Bad text is reported and gives nothing.
std::optional<anim_desc> parse_anim_desc(const std::string& text);

// Image bytes with 4-byte alignment, as the file manager hands them out.
class anim_image_buffer
{
public:
  explicit anim_image_buffer(const std::vector<unsigned char>& bytes);
  unsigned char* data() { return reinterpret_cast<unsigned char*>(words.data()); }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(words.data()); }
  int size() const { return byte_size; }

private:
  std::vector<std::uint32_t> words;
  int byte_size;
};
