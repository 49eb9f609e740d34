#pragma once

#include "core/pstring.h"
#include "core/stringx.h"
#include "core/vector.h"
#include "entity/generic_interface.h"

#include <cstdint>
#include <vector>

class chunk_file;

// While the god-mode cheat is on the hero takes no positive damage.
extern bool god_mode_cheat;

// The kinds of hit; the damage component treats 1, 6 and 7 specially.
enum eDamageType : int32_t {
  DAMAGE_PLAIN = 1,              // scripts' plain damage and kills, falls, grabs: no AI reaction
  DAMAGE_DIRECTED = 2,
  DAMAGE_MELEE = 3,
  DAMAGE_NONBLOCKING_MELEE = 4,
  DAMAGE_GUN = 5,
  DAMAGE_BLAST = 6,              // blasts and radius damage
  DAMAGE_EXPLOSIVE = 7,          // accepted with an amount of 0
  DAMAGE_KNOCKDOWN = 8,
};

// The record of one hit. Attacker and weapon are held by handle, so that an entity
// destroyed after the hit reads as null.
struct damage_info
{
  int32_t amount = 0;                  // after the damage modifier
  vector3d point{0.0f, 0.0f, 0.0f};    // where the damage came from
  vector3d direction{0.0f, 0.0f, 1.0f};
  vector3d second{0.0f, 0.0f, 1.0f};
  int32_t type = 0;
  int32_t tag = 0;
  pstring name;
  bool reacts = false;                 // the type is not 1
  bool valid = false;                  // a hit has been recorded

  entity* get_attacker() const;
  entity* get_weapon() const;
  void set_attacker(entity* e);
  void set_weapon(entity* e);

private:
  uint32_t attacker = 0;
  uint32_t weapon = 0;
};

// Points kept between a minimum and a maximum. Setting the maximum below the minimum
// swaps the limits; the current value is clamped after every change.
struct bounded_points
{
  int32_t current;
  int32_t minimum;
  int32_t maximum;

  void set_current(int32_t value);
  void set_maximum(int32_t value);
  // (current - minimum) / (maximum - minimum); 0 for limits that leave no room.
  float fraction() const;
};

// The component that makes an entity destructible: hit and armour points, the record of
// the latest hit, the target priority, and the destruction the entity file configures
// (an effect, a script function, hiding, collisions and activity off, a sound), carried
// out once each time the hit points fall to 0.
class damage_interface : public entity_interface
{
public:
  enum flag_t : uint16_t {
    EFFECT = 0x0002,
    SCRIPT = 0x0004,
    DESTROY_SOUND = 0x0008,
    SINGLE_BLOW = 0x0020,
    REMAIN_VISIBLE = 0x0040,
    REMAIN_ACTIVE = 0x0080,
    NO_COLLISION = 0x0400,
    REMAIN_COLLISION = 0x0800,
    HIT_LAST_FRAME = 0x1000,
    HIT_THIS_FRAME = 0x2000,
    NO_ARMOR = 0x4000,
    ARMOR_ONLY = 0x8000,
  };
  // find_damageable's filter bits.
  static constexpr unsigned int ALIVE_ONLY = 0x1;
  static constexpr unsigned int VISIBLE_ONLY = 0x2;

  explicit damage_interface(entity* owner);
  ~damage_interface() override;

  bool get_ifc_num(const pstring& name, float& value) override;
  bool set_ifc_num(const pstring& name, float value) override;

  // For one frame after a frame with hits, HIT_LAST_FRAME is set and the last frame's hit
  // holds the latest of them.
  virtual void frame_advance(float dt);

  // Takes over the other's limits, points, flags and destruction settings.
  void copy(const damage_interface* other);
  // Reads the "damage_interface:" section.
  void read_enx_data(chunk_file& f, stringx& label);

  // One hit; the amount taken, 0 when the hit was ignored or came to nothing.
  int apply_damage(entity* attacker, int amount, eDamageType type, const vector3d& point, const vector3d& direction,
                   int tag, const pstring& name, const vector3d& second);
  void apply_destruction_fx();

  // Fills the found list with the components whose owners lie within the radius (and
  // pass the filter bits; with region_flag, in a region the sphere reaches from the
  // centre's); their count.
  static int find_damageable(const vector3d& center, float radius, unsigned int filter, bool region_flag);
  static const std::vector<damage_interface*>& get_found_damageable();

  // With pass_on the owner's AI takes the value too.
  void set_target_priority(float priority, bool pass_on);
  float get_target_priority() const { return target_priority; }

  const bounded_points& get_hit_points() const { return hit_points; }
  const bounded_points& get_armor_points() const { return armor_points; }
  void set_hit_points(int32_t value) { hit_points.set_current(value); }
  void set_max_hit_points(int32_t value) { hit_points.set_maximum(value); }
  void set_armor_points(int32_t value) { armor_points.set_current(value); }
  void set_max_armor_points(int32_t value) { armor_points.set_maximum(value); }
  bool is_flagged(uint16_t f) const { return (flags & f) != 0; }
  uint16_t get_flags() const { return flags; }
  float get_damage_modifier() const { return damage_modifier; }
  const stringx& get_script_name() const { return script_name; }
  unsigned int get_destroy_sound_source() const { return destroy_sound_source; }
  unsigned int get_destroy_sound() const { return destroy_sound; }
  const damage_info& get_last_hit() const { return last_hit; }
  // The hit being applied; a DAMAGED callback may change its amount before it is taken.
  damage_info& edit_last_hit() { return last_hit; }
  const damage_info& get_last_frame_hit() const { return last_frame_hit; }

private:
  void set_flag(uint16_t f, bool on) { flags = on ? static_cast<uint16_t>(flags | f) : static_cast<uint16_t>(flags & ~f); }
  bool read_keyword(chunk_file& f, const stringx& keyword);
  // The amount after the modifier, saturated, never below 0.
  int32_t scaled_amount(int amount) const;
  void take(int32_t amount);
  void feedback(int32_t amount, eDamageType type);
  void hero_rumble(int32_t amount, eDamageType type) const;
  void taunt_and_slow_motion(eDamageType type) const;
  void switch_collisions_off() const;
  void start_destroy_script() const;
  void play_destroy_sound();
  // The entity's name and the file it was read from, for reports.
  stringx who() const;

  bounded_points hit_points{1000, 0, 1000};
  bounded_points armor_points{0, 0, 1000};
  uint16_t flags = 0;
  float effect_lifetime = 1.0f;
  unsigned int destroy_sound_source = 0;
  unsigned int destroy_sound = 0;
  stringx effect_name;
  stringx script_name;
  damage_info last_hit;
  damage_info last_frame_hit;
  float damage_modifier = 1.0f;
  float target_priority = 1.0f;
  stringx file_name;

  // Made with the first component and deleted with the last.
  static std::vector<damage_interface*>* all_damage_interfaces;
  static std::vector<damage_interface*>* found_damageable;
};
