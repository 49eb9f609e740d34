#pragma once

#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>
#include <vector>

class entity;

// A perceivable event: a point, optionally tied to an entity, with an intensity that fades,
// a lifetime, a name and flags that say which senses may perceive it. The level's cues live
// in the cue manager; each sense and each brain also keeps one by value as its memory of the
// most intense thing perceived. A cue dies at intensity 0 or past its lifetime.
class ai_cue
{
public:
  static constexpr uint8_t flag_builtin = 0x2;
  // Set by issuers whose cue is worth a search on arrival.
  static constexpr uint8_t flag_search_on_arrival = 0x4;
  static constexpr uint8_t flag_visible = 0x10;
  static constexpr uint8_t flag_audible = 0x20;
  // The name is a voice line (a sound group), not a sound file.
  static constexpr uint8_t flag_voice_line = 0x40;
  static constexpr uint8_t flag_dead = 0x80;

  // Takes the next id of the program-wide counter; dead, with the senses' defaults.
  ai_cue();
  virtual ~ai_cue() = default;
  ai_cue(const ai_cue&) = default;
  ai_cue& operator=(const ai_cue&) = default;

  bool is_dead() const { return (flags & flag_dead) != 0; }
  void kill()
  {
    flags |= flag_dead;
    intensity = 0.0f;
  }
  // Ages the cue and lets its intensity decay, never below 0; a negative lifetime never
  // runs out.
  virtual void frame_advance(float dt);

  // The entity the cue belongs to, held by script handle: one gone meanwhile reads as none.
  entity* get_source() const;
  void set_source(entity* e);
  uint32_t get_source_handle() const { return source; }

  // Pre-incremented: the first cue after a reset has id 1. The cue manager resets it when
  // it is made and when it goes.
  static inline uint32_t id_counter = 0;

  uint32_t id;
  uint8_t flags = 0xb6;
  vector3d position{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float intensity = 0.0f;
  float decay = 25.0f;
  float age = 0.0f;
  float lifetime = -1.0f;
  stringx name;

private:
  uint32_t source = 0;
};

// The level's cues, by value in creation order. A dead cue keeps its slot until a new one
// reuses it, so the list never shrinks while the manager lives. Made with the world's first
// scene and deleted with the world.
class ai_cue_manager
{
public:
  // Empty, room for 10 cues; resets the cue id counter.
  ai_cue_manager();
  virtual ~ai_cue_manager();
  ai_cue_manager(const ai_cue_manager&) = delete;
  ai_cue_manager& operator=(const ai_cue_manager&) = delete;

  // Ages every live cue.
  void frame_advance(float dt);
  // Issues a cue in the first dead slot, else at the end, with a new id and age 0; its id.
  // The flags replace the whole byte, so a dead bit among them makes a dead cue.
  uint32_t add_cue(const vector3d& position, entity* source, float intensity, float radius, float decay,
                   float lifetime, const stringx& name, uint8_t flags);
  // Kills the first cue of that id; an unknown id changes nothing.
  void kill_cue(uint32_t id);
  const std::vector<ai_cue>& get_cues() const { return cues; }
  int live_count() const;

  // The running level's manager, or null.
  static inline ai_cue_manager* instance = nullptr;
  // The world's calls: make the manager when there is none, delete it, advance it.
  static void create_for_world();
  static void destroy_for_world();
  static void advance_for_world(float dt);

private:
  std::vector<ai_cue> cues;
};
