#pragma once

#include "core/transform.h"
#include "entity/entity.h"

#include <cstdint>

class chunk_file;
class visual_item;

// An entity that can be picked up, carried and used: packs and refills and power-ups that
// act at once, keys and other objects that are carried, and the base of the weapons that
// characters hold. Lying in a level it spins while it is drawn and is offered to the heroes
// every frame; it runs two level-script functions named after it at most once each, raises
// the five item signals and hands over the items linked to it.
class item : public entity
{
public:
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
  // The words of the usage types in the item section, in value order.
  static const char* const usage_type_words[PERMANENT + 1];
  // A hero this near (squared distance) touches the item.
  static constexpr float pickup_reach_sq = 3.0625f;
  // One pickup sound at most in this many seconds, for all items together.
  static constexpr float pickup_sound_interval = 0.2f;
  // Seconds before a refused item may say its refusal line again.
  static constexpr float refusal_interval = 15.0f;
  // Pickups of a level's first frames make no sound and leave the refusal time alone.
  static constexpr unsigned int silent_pickup_frames = 5;

  item(const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // The entity body from the open file; the item section comes with the extension file.
  item(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // An old-format file: name + ".ent" opened in the shared file, its item section read after
  // its first two words; of it only the usage type and the name stay. The file is left open
  // for a derived reader unless close_file. The two flags are not used.
  item(const stringx& name, const entity_id& id, entity_flavor_t flavor, bool active, bool stationary,
       bool close_file);

  static void register_signals();
  void construct_signal_list() override;
  const char* get_signal_name(unsigned short id) const override;

  // "item:" and "linked_items:"; the rest is the entity's.
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  // The scene's "item" block sets the count; the rest is the entity's.
  bool parse_instance(const stringx& section, chunk_file& f) override;
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // Runs the callbacks script.
  void initialize() override;
  // Once per item: starts the level script's "<name>_preload()" (lower case).
  void preload() override;
  // A picked-up item stays hidden and does nothing more; one lying in the level is shown,
  // lets its refusal time run out while no hero touches it and spins while it is drawn.
  void frame_advance(float t) override;
  // Only while the count is above 0.
  void render(float detail, unsigned int passes, float alpha) override;
  bool is_picked_up() const override { return picked_up; }
  bool is_an_item() const override { return true; }
  bool possibly_active() const override { return !picked_up; }

  // The entity part, then the usage type, the counts from the source's initial count, the
  // maximum, the name, the icon scale, the interface orientation and the linked mark; the
  // copy is active and may move.
  virtual void copy_instance_data(const item& source);
  virtual int get_count() const { return count; }
  virtual void inc_count() { ++count; }
  virtual void dec_count() { --count; }
  // A picked-up item given a count above 0 comes back into the level, shown and pickable.
  virtual void set_count(int n);
  // Adds to the count and nothing more: a carried item taking a like item's count stays carried.
  void grow_count(int n);
  virtual bool is_usable() const { return count > 0; }
  virtual int get_number() const { return count; }
  // Hands the item over as its usage type says; true when it is new to the receiver.
  virtual bool give_to_entity(entity* receiver);
  // Raises USE on the item.
  virtual void apply_effects(entity* user);
  virtual bool is_ammo() const { return usage_type == AMMO; }
  virtual bool is_health() const { return usage_type == HEALTH; }
  virtual bool is_armor() const { return usage_type == ARMOR; }
  virtual bool is_brain_weapon() const { return false; }
  // Held items move their model between hand and holster and show or hide it.
  virtual void holster(bool) {}
  virtual void draw(bool) {}
  virtual void hide() {}
  virtual void show() {}

  // Equal usage types; inventory, utility and permanent items and items without a usage
  // type never stack, guns and thrown items only under one name.
  bool is_same_item(const item& other) const;
  // The frame's pickup test: counts the pickup delay down, then offers the item to each
  // living hero within reach while it lasts, with the pickup sound or the refusal line.
  // The result of the last hand-over (false when no hero touched it).
  bool check_for_pickup();
  // The world's pickup pass: every listed item that is visible, lies in an active region
  // and is no brain weapon.
  static void check_world_pickups();
  // Once per item: starts the level script's "<name>_callbacks(item)" (lower case) on it.
  void spawn_item_script();

  // The item section: the usage type word, then its keywords; the name comes from the file.
  void read_item_data(chunk_file& f);
  // Makes each listed entity file and carries it as a linked item.
  void read_linked_items(chunk_file& f);

  bool is_linked_item() const { return linked; }
  void set_linked(bool on) { linked = on; }
  int get_initial_count() const { return initial_count; }
  int get_max_count() const { return max_count; }
  void set_picked_up(bool on) { picked_up = on; }
  float get_pickup_delay() const { return pickup_delay; }
  void set_pickup_delay(float seconds) { pickup_delay = seconds; }
  float get_icon_scale() const { return icon_scale; }
  float get_interface_orientation() const { return interface_orientation; }
  bool is_touching() const { return touching; }
  float get_refusal_timer() const { return refusal_timer; }

  int32_t usage_type = UNSET;
  // Upper-case base name of the item's file.
  stringx name;

private:
  void set_defaults();
  // Runs the level script's function of that signature at once, with this item as its
  // argument when asked; nothing when the script or the function is missing.
  void run_named_script(const char* suffix, bool with_item);
  // The hand-over of the kinds that change the receiver's values; whether it took.
  bool give_points(entity& receiver, bool armor);
  void spin(float t);
  // The pickup sound and the healed line of a taken item, the refusal line of a refused one.
  void taken_by(entity& hero);
  void refused_by(entity& hero, bool touched_before);

  bool preload_done = false;
  bool callbacks_done = false;
  bool linked = false;
  int32_t count = 1;
  int32_t initial_count = 1;
  bool picked_up = false;
  float pickup_delay = 0.0f;
  float icon_scale = 1.0f;
  float interface_orientation = 225.0f;
  bool touching = false;
  float refusal_timer = 0.0f;
  int32_t max_count = 10;
};

// An item held in a hand: its owner, the model shown on the owner at the drawn or the
// holster limb, and the weapon hints the AI's weapon choice reads. The owner and the model
// are held by script handle, so one that leaves the world is forgotten.
class handheld_item : public item
{
public:
  // Weapon flags; higher bits belong to guns and thrown items.
  static constexpr uint32_t DRAWN = 0x1;
  static constexpr uint32_t BRAIN_WEAPON = 0x2;
  static constexpr uint32_t COMMON_BRAIN_WEAPON = 0x4;
  static constexpr uint32_t RADIO_DETONATOR = 0x8;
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
  // The flags the item maker gives the model.
  static constexpr unsigned int visual_item_flags = 0x8000000;

  handheld_item(const entity_id& id, unsigned int flags);
  handheld_item(const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  handheld_item(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);

  bool is_a_handheld_item() const override { return true; }
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // The item's frame, then the model follows its owner: its region, its visibility and
  // the owner's alpha.
  void frame_advance(float t) override;
  bool is_brain_weapon() const override { return (weapon_flags & BRAIN_WEAPON) != 0; }
  // The model to the holster limb (hidden without one); with show it is made visible on a
  // character and hidden on any other owner.
  void holster(bool show) override;
  // The model to the drawn limb; with show as for holster.
  void draw(bool show) override;
  void hide() override;
  void show() override;

  // No model, no owner, the id from the name, the flags cleared, the default limbs and
  // placements, not shown; the weapon hints stay.
  virtual void init_defaults();
  using item::copy_instance_data;
  // The item part, then the weapon flags, limbs, placements, ranges, hints and id.
  virtual void copy_instance_data(const handheld_item& source);
  virtual bool is_common_brain_weapon() const { return (weapon_flags & COMMON_BRAIN_WEAPON) != 0; }
  virtual bool is_a_radio_detonator() const { return (weapon_flags & RADIO_DETONATOR) != 0; }
  virtual bool fire_sound_enabled() const { return (weapon_flags & FIRE_SOUND_OFF) == 0; }
  virtual visual_item* get_visual_item() const;
  virtual entity* get_owner() const;
  virtual void set_owner(entity* e);
  // The model of this item on its owner, registered with the world; nothing without an
  // owner or a world, or when there is one already.
  virtual void create_visual_item();
  // The model is visible when v and shown.
  virtual void set_visibility(bool v);
  // The model is unparented and hidden.
  virtual void detach();

  // The facing of the model, else of the owner, else of the item itself.
  vector3d get_vis_facing() const;
  bool is_drawn() const { return (weapon_flags & DRAWN) != 0; }
  bool is_shown() const { return shown; }
  void set_handheld_flag(uint32_t f, bool on) { weapon_flags = on ? (weapon_flags | f) : (weapon_flags & ~f); }
  uint32_t get_weapon_flags() const { return weapon_flags; }
  const stringx& get_item_id() const { return item_id; }
  void set_item_id(const stringx& s) { item_id = s; }

  // The "orientation:" section: the limbs and the placements of the model drawn and
  // holstered, rebuilt from the values read; an unknown word is reported with the file.
  void read_orientation_chunk(chunk_file& f);
  // The "ai_info:" section: the useful range and the weapon hints, words lower-cased; an
  // unknown word is reported with the file.
  void read_ai_info_chunk(chunk_file& f);

  stringx drawn_limb{"BIP01 R HAND"};
  stringx holster_limb;
  po drawn_po;
  po holster_po;
  float min_range = 0.0f;
  float max_range = 30.0f;
  uint32_t ai_flags = AI_PISTOL | AI_MID_RANGE;

private:
  void set_hint_defaults();
  // The model to the limb at the offset; visible with show on a character, hidden with show
  // on any other owner.
  void place_model(const stringx& limb, const po& offset, bool show);
  void set_model_shown(bool on);

  uint32_t visual = 0;
  uint32_t owner = 0;
  stringx item_id;
  uint32_t weapon_flags = 0;
  bool shown = false;
};
