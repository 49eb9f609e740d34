#pragma once

#include "entity/entity.h"

#include <cstdint>

// An item entity; so far what carrying entities, drops and pickups ask of it.
class item : public entity
{
public:
  static constexpr uint32_t ITEM_DRAWN = 0x1;
  // The item's own signals follow the entity's, from id 38.
  static constexpr unsigned num_item_signals = 5;
  static const char* const item_signal_names[num_item_signals];
  enum item_signal : unsigned short
  {
    PICKUP = 38,
    USE = 39,
    SCHWING = 40,
    DETONATE = 41,
    ARMED = 42
  };
  enum usage_type_t : int32_t
  {
    UNSET = -1,
    INSTANT = 0,
    INVENTORY = 1,
    UTILITY = 2,
    GUN = 3,
    THROWN = 4,
    MELEE = 5,
    AMMO = 6,
    HEALTH = 7,
    ARMOR = 8,
    ENERGY = 9,
    STRENGTH = 10,
    PERMANENT = 11
  };
  // A hero this near (squared distance) takes the item.
  static constexpr float pickup_reach_sq = 3.0625f;

  item(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : entity(id, flavor, flags) {}

  bool is_an_item() const override { return true; }
  static void register_signals();
  void construct_signal_list() override;
  const char* get_signal_name(unsigned short id) const override;
  // A copy of this item under a new id.
  entity* make_instance(const entity_id& id, unsigned int flags) const override;

  bool is_linked_item() const { return linked_item != 0; }

  int get_number() const { return count; }
  void set_count(int n) { count = n; }
  // Equal usage types; items without one, inventory, utility and permanent items never
  // stack, guns and thrown items only under one name.
  bool is_same_item(const item& other) const;
  virtual bool is_brain_weapon() const { return false; }
  // Raises USE on the item.
  virtual void apply_effects(entity* user);
  // Once per item: starts the level script's "<name>_callbacks(item)" (lower case) on it.
  void spawn_item_script();
  bool is_picked_up() const override { return picked_up; }
  void set_picked_up(bool on) { picked_up = on; }
  float get_pickup_delay() const { return pickup_delay; }
  void set_pickup_delay(float seconds) { pickup_delay = seconds; }
  // Counts the pickup delay down by the world's frame time; once it has run out, the
  // first living hero within reach gets the item. Whether one took it.
  bool check_for_pickup();

  uint32_t item_flags = 0;
  uint8_t linked_item = 0;
  int32_t usage_type = UNSET;
  // Upper-case base name of the item's file.
  stringx name;

private:
  int32_t count = 1;
  bool picked_up = false;
  float pickup_delay = 0.0f;
  bool callbacks_done = false;
};

// An item held in a hand: its owner, where its model sits when drawn or holstered, and the
// weapon hints the AI's weapon choice reads.
class handheld_item : public item
{
public:
  static constexpr uint32_t BRAIN_WEAPON = 0x2;
  static constexpr uint32_t COMMON_BRAIN_WEAPON = 0x4;
  static constexpr uint32_t FIRE_SOUND_OFF = 0x10;
  // Weapon hints: one class, one range band, and options.
  static constexpr uint32_t AI_RIFLE = 0x1;
  static constexpr uint32_t AI_SHOTGUN = 0x2;
  static constexpr uint32_t AI_PISTOL = 0x4;
  static constexpr uint32_t AI_LAUNCHER = 0x8;
  static constexpr uint32_t AI_HAND_GRENADE = 0x10;
  static constexpr uint32_t AI_AUTOMATIC = 0x20;
  static constexpr uint32_t AI_CLOSE_RANGE = 0x40;
  static constexpr uint32_t AI_MID_RANGE = 0x80;
  static constexpr uint32_t AI_FAR_RANGE = 0x100;
  static constexpr uint32_t AI_DUAL = 0x200;
  static constexpr uint32_t AI_PUMP_ACTION = 0x400;
  static constexpr uint32_t AI_FORCE_AIM = 0x800;
  static constexpr uint32_t AI_FORCE_NO_AIM = 0x1000;

  handheld_item(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : item(id, flavor, flags) {}

  bool is_a_handheld_item() const override { return true; }
  entity* make_instance(const entity_id& id, unsigned int flags) const override;

  bool is_brain_weapon() const override { return (handheld_flags & BRAIN_WEAPON) != 0; }
  bool is_common_brain_weapon() const { return (handheld_flags & COMMON_BRAIN_WEAPON) != 0; }
  virtual bool is_a_radio_detonator() const { return false; }
  bool fire_sound_enabled() const { return (handheld_flags & FIRE_SOUND_OFF) == 0; }
  void set_handheld_flag(uint32_t f, bool on) { handheld_flags = on ? (handheld_flags | f) : (handheld_flags & ~f); }
  entity* get_owner() const { return owner; }
  void set_owner(entity* e) { owner = e; }
  const stringx& get_item_id() const { return item_id; }
  void set_item_id(const stringx& s) { item_id = s; }

  void draw(bool) { item_flags |= ITEM_DRAWN; }
  void holster(bool) { item_flags &= ~ITEM_DRAWN; }
  bool is_drawn() const { return (item_flags & ITEM_DRAWN) != 0; }
  void hide() { set_visible(false); }

  // The "orientation:" section: the limbs and the placements of the model drawn and
  // holstered, rebuilt from the values read; an unknown word is reported with the file.
  void read_orientation_chunk(chunk_file& f);
  // The "ai_info:" section: the useful range and the weapon hints; an unknown word is
  // reported with the file.
  void read_ai_info_chunk(chunk_file& f);

  stringx drawn_limb{"BIP01 R HAND"};
  stringx holster_limb;
  po drawn_po;
  po holster_po;
  // The model in the hand, kept by the item's maker; null when it has none.
  entity* visual_item = nullptr;
  float min_range = 0.0f;
  float max_range = 30.0f;
  uint32_t ai_flags = AI_PISTOL | AI_MID_RANGE;

private:
  uint32_t handheld_flags = 0;
  entity* owner = nullptr;
  stringx item_id;
};
