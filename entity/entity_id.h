#pragma once

#include "core/singleton.h"
#include "core/stringx.h"
#include "entity/entity_flavor.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

class entity;

// An interned entity name. -1 is reserved: ANONYMOUS, the number of "UNREG".
class entity_id
{
public:
  static constexpr uint32_t anonymous_val = 0xFFFFFFFF;

  constexpr entity_id() = default;
  entity_id(const char* name) { set_entity_id(name); }
  entity_id(const stringx& name) { set_entity_id(name.c_str()); }

  void set_entity_id(const char* name);
  // The interned name, "garbage" when the number has none.
  stringx get_val() const;
  uint32_t get_numerical_val() const { return val; }

  // "_ENTID_<n>" interned into one shared id, which the next call overwrites.
  static entity_id& make_unique_id();

  bool operator==(const entity_id& o) const { return val == o.val; }
  bool operator!=(const entity_id& o) const { return val != o.val; }
  bool operator<(const entity_id& o) const { return val < o.val; }

private:
  friend class entity_manager;
  constexpr explicit entity_id(uint32_t v) : val(v) {}

  uint32_t val = anonymous_val;

  static int unique_entity_id_idx;
  static entity_id unique_id;
};

inline constexpr entity_id ANONYMOUS{};

// Interns names into numbers and maps numbers to the live entities.
class entity_manager : public singleton
{
public:
  static entity_manager* instance;

  entity_manager();
  ~entity_manager() override;

  void register_entity(entity* e);
  void deregister_entity(entity* e);
  entity* find_entity(const entity_id& id, entity_flavor_t flavor, bool quiet) const;
  void purge();

  uint32_t intern(const char* name);
  stringx name_of(uint32_t val) const;

private:
  using name_map = std::map<std::string, uint32_t>;

  std::map<entity_id, entity*> entities;
  // Names compare case-sensitively, byte by byte.
  name_map names;
  // Each number's entry in names, so that finding a name by number is one look-up.
  std::unordered_map<uint32_t, name_map::iterator> by_number;
  uint32_t next_number = 0;
};
