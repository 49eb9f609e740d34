#pragma once

#include "ai/ai_locomotion.h"
#include "ai/ai_voice_box.h"
#include "entity/damage_interface.h"
#include "entity/generic_interface.h"

#include <cstdint>
#include <memory>
#include <vector>

class chunk_file;
class path_graph;

// The AI brain of an entity; so far only what entities, their components and the world's
// collision pass ask of it. A brain with nothing set has every flag clear and no locomotion.
class capsule_alter_sys;

class ai_interface : public entity_interface
{
public:
  // Flag word bits. The brain runs only while active and with an entity.
  static constexpr uint32_t flag_active = 0x1;
  static constexpr uint32_t flag_reached_dest = 0x40;
  // Makes a moving brain's terrain casts test entities too.
  static constexpr uint32_t flag_casts_hit_entities = 0x04000000;
  // Bits of the second state word that give the brain the hero's treatment in the
  // terrain collision pass.
  static constexpr uint32_t state_treated_as_hero = 0x20 | 0x80 | 0x8000;
  // Second state word: the character keeps its simple shadow; a hero casts no projected one.
  static constexpr uint32_t state_force_simple_shadow = 0x2000;

  explicit ai_interface(entity* owner);
  ~ai_interface() override;

  bool get_flag(uint32_t f) const { return (flags & f) != 0; }
  void set_flag(uint32_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
  bool reached_dest() const { return get_flag(flag_reached_dest); }
  bool is_active() const { return get_flag(flag_active) && my_entity; }

  // Every live brain, in creation order.
  static const std::vector<ai_interface*>& get_all() { return all_ai_interfaces; }

  void push_disable() { ++disable_count; }
  void pop_disable()
  {
    if (disable_count > 0)
      --disable_count;
  }
  int32_t get_disable_count() const { return disable_count; }
  // The same for every brain of the world's entities. With false the cosmetic brains that
  // are not the hero's would be spared; no brain is cosmetic yet.
  static void push_disable_all(bool include_cosmetic);
  static void pop_disable_all(bool include_cosmetic);
  // Whether a disable of every brain is in force (a count of pushes not yet popped).
  static bool is_all_disabled() { return disable_all_count > 0; }
  static void reset_disable_all() { disable_all_count = 0; }

  // No vehicles exist yet: nobody jockeys or drives.
  bool is_jockeying() const { return false; }
  bool is_driving() const { return false; }

  ai_locomotion* get_locomotion() const { return locomotion.get(); }
  void set_locomotion(std::unique_ptr<ai_locomotion> l) { locomotion = std::move(l); }

  // Reads the "ai:" section; of its contents only "capsule_alter:" is read yet, the rest
  // belongs to the brain.
  void read_data(chunk_file& f);
  // Takes over a template brain's data, its capsule alteration mapped onto this owner.
  void copy(const ai_interface* from);

  // Made for the entity on the first "capsule_alter:" section; the brain owns it.
  capsule_alter_sys* create_capsule_alter();
  capsule_alter_sys* get_capsule_alter() const { return capsule_alter.get(); }

  // The graph the brain's searches and patrols use; the world owns it.
  void set_current_path_graph(path_graph* g) { current_path_graph = g; }
  path_graph* get_current_path_graph() const { return current_path_graph; }

  // Team word: bits 0-7 the team id (0 none), above them the side bits, one per team.
  // The other brain is an enemy unless both share a non-zero id, when its side bits
  // meet this brain's enemy mask.
  bool is_enemy(const ai_interface* other) const;

  ai_voice_box& get_voice_box() { return voice_box; }

  // A hit the brain reacts to: its record, and the flag that one came.
  void receive_hit(const damage_info& hit)
  {
    hit_info = hit;
    hit_received = true;
  }
  const damage_info& get_hit_info() const { return hit_info; }
  bool was_hit_received() const { return hit_received; }

  // With pass_on the owner's damage component takes the value too.
  void set_target_priority(float priority, bool pass_on);
  float get_target_priority() const { return target_priority; }

  uint32_t flags = 0;
  uint32_t team = 0;
  uint32_t enemy_mask = 0;
  uint32_t state_flags = 0;
  // Non-zero makes the terrain collision pass test entities too.
  uint8_t state = 0;

private:
  static inline int32_t disable_all_count = 0;
  static inline std::vector<ai_interface*> all_ai_interfaces;
  int32_t disable_count = 0;
  std::unique_ptr<ai_locomotion> locomotion;
  std::unique_ptr<capsule_alter_sys> capsule_alter;
  path_graph* current_path_graph = nullptr;
  ai_voice_box voice_box;
  damage_info hit_info;
  bool hit_received = false;
  float target_priority = 1.0f;
};
