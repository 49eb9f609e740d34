#pragma once

#include "entity/entity.h"

#include <cstdint>

// An item entity; so far only what carrying entities ask of it.
class item : public entity
{
public:
  static constexpr uint32_t ITEM_DRAWN = 0x1;
  // The item's own signals follow the entity's, from id 38.
  static constexpr unsigned num_item_signals = 5;
  static const char* const item_signal_names[num_item_signals];

  item(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : entity(id, flavor, flags) {}

  bool is_an_item() const override { return true; }
  static void register_signals();
  void construct_signal_list() override;
  const char* get_signal_name(unsigned short id) const override;
  // A copy of this item under a new id.
  entity* make_instance(const entity_id& id, unsigned int flags) const override;

  bool is_linked_item() const { return linked_item != 0; }

  uint32_t item_flags = 0;
  uint8_t linked_item = 0;
};

// An item held in a hand.
class handheld_item : public item
{
public:
  static constexpr uint32_t BRAIN_WEAPON = 0x2;
  static constexpr uint32_t COMMON_BRAIN_WEAPON = 0x4;

  handheld_item(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : item(id, flavor, flags) {}

  bool is_a_handheld_item() const override { return true; }
  entity* make_instance(const entity_id& id, unsigned int flags) const override;

  bool is_brain_weapon() const { return (handheld_flags & BRAIN_WEAPON) != 0; }
  bool is_common_brain_weapon() const { return (handheld_flags & COMMON_BRAIN_WEAPON) != 0; }
  void set_handheld_flag(uint32_t f, bool on) { handheld_flags = on ? (handheld_flags | f) : (handheld_flags & ~f); }
  entity* get_owner() const { return owner; }
  void set_owner(entity* e) { owner = e; }

  void draw(bool) { item_flags |= ITEM_DRAWN; }
  void holster(bool) { item_flags &= ~ITEM_DRAWN; }
  void hide() { set_visible(false); }

private:
  uint32_t handheld_flags = 0;
  entity* owner = nullptr;
};
