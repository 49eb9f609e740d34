#pragma once

#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>

// A perceived event a brain may attend to: who made it, where, how strong, and how fast its
// intensity decays. A cue dies at intensity 0 or past its lifetime.
struct ai_cue
{
  static constexpr uint32_t kind_search_on_arrival = 0x4;
  static constexpr uint32_t kind_seen = 0x10;
  static constexpr uint32_t kind_heard = 0x20;
  static constexpr uint32_t kind_voice_line = 0x40;
  static constexpr uint32_t kind_dead = 0x80;

  // Takes the next id of the program-wide counter.
  ai_cue();

  bool is_dead() const { return (kind & kind_dead) != 0; }
  void kill()
  {
    kind |= kind_dead;
    intensity = 0.0f;
  }
  // Ages the cue and lets its intensity decay; a negative lifetime never runs out.
  void frame_advance(float dt);

  uint32_t id;
  uint32_t kind = 0xb6;
  // Script handle of the entity that made it, 0 for none.
  uint32_t source = 0;
  vector3d position{0.0f, 0.0f, 0.0f};
  float range = 0.0f;
  float intensity = 0.0f;
  float decay = 25.0f;
  float age = 0.0f;
  float lifetime = -1.0f;
  stringx name;
};
