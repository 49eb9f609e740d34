#pragma once

#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class ai_interface;

// Where a carried character sits on its carrier, and the animations of both sides.
struct grapple_offset_info
{
  vector3d offset{0.0f, 1.0f, 0.0f};
  stringx node;
  stringx owner_pickup_anim{"GRAPPLE_PICKUP"};
  stringx owner_carry_anim{"GRAPPLE_LOOP"};
  stringx owner_putdown_anim{"GRAPPLE_PUTDOWN"};
  stringx owner_throw_anim{"GRAPPLE_THROW"};
  stringx slave_pickup_anim{"GRAPPLE_PICKUP"};
  stringx slave_carry_anim{"GRAPPLE_LOOP"};
  stringx slave_putdown_anim{"GRAPPLE_PUTDOWN"};
  stringx slave_throw_anim{"GRAPPLE_THROW"};
};

// Where a rider sits on its vehicle; defined once read from an AI file.
struct vehicle_offset_info
{
  vector3d offset{0.0f, 1.0f, 0.0f};
  stringx node;
  bool defined = false;
};

// A name-keyed table of offset records that copies of a brain share: an entry inserted
// through one copy is seen by all, and the table lives as long as its last holder.
template <class Info>
class shared_offset_table
{
public:
  // A copy of the named record; looking a name up leaves a default record under it.
  // Without a table, a default record.
  Info get(const stringx& name)
  {
    return table ? (*table)[name.c_str()] : Info{};
  }
  // Makes the table when missing, then stores the record under the name.
  void insert(const stringx& name, const Info& info)
  {
    if (!table)
      table = std::make_shared<std::map<std::string, Info>>();
    (*table)[name.c_str()] = info;
  }
  void share(const shared_offset_table& other) { table = other.table; }
  long holders() const { return table.use_count(); }

private:
  std::shared_ptr<std::map<std::string, Info>> table;
};

// What both links of a brain hold: a name and an offset table shared with copies.
template <class Info>
class brain_link
{
public:
  // The name and the shared table of a template brain's link.
  void copy(const brain_link& from)
  {
    name = from.name;
    offsets.share(from.offsets);
  }
  const shared_offset_table<Info>& get_offsets() const { return offsets; }

  stringx name;

protected:
  shared_offset_table<Info> offsets;
};

// A brain's carry link: the brain that carries it and the one it carries, each held through
// its entity's script handle so that a destroyed one reads as none, its grapple name and its
// offset table; the carrier keeps what the pick-up changed in the carried character.
class grapple_interface : public brain_link<grapple_offset_info>
{
public:
  uint32_t owner = 0;
  uint32_t slave = 0;
  bool slave_was_targetable = true;
  bool slave_was_invulnerable = false;
  bool slave_collisions_were_active = true;
  grapple_offset_info get_grapple_offset(const stringx& key) { return offsets.get(key); }
  void insert_grapple_offset(const stringx& key, const grapple_offset_info& info) { offsets.insert(key, info); }
};

// A brain's ride link: the brain riding it (its driver) and the one it rides, held the same
// way, its vehicle name and its offset table.
class vehicle_interface : public brain_link<vehicle_offset_info>
{
public:
  uint32_t driver = 0;
  uint32_t slave = 0;
  vehicle_offset_info get_vehicle_offset(const stringx& key) { return offsets.get(key); }
  void insert_vehicle_offset(const stringx& key, const vehicle_offset_info& info) { offsets.insert(key, info); }
};
