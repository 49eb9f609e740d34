#pragma once

#include "core/singleton.h"
#include "core/stringx.h"
#include "entity/entity_flavor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
  // One name's number, its text (empty once the name is given up while an entity still
  // holds the number) and its entity.
  struct record
  {
    std::string name;
    size_t name_hash = 0;
    uint32_t number = 0;
    bool named = false;
    entity* registered = nullptr;
  };

  // An open-addressed table from a hash to a record: linear probing over a power-of-two
  // number of slots, removal by moving later entries back, so no slot is ever a tombstone.
  // Nothing walks it, so no order of its shows.
  class record_table
  {
  public:
    // The record the predicate takes among those of the hash, or -1.
    template <class Same>
    int32_t find(size_t hash, Same same) const;
    void insert(size_t hash, int32_t rec);
    void erase(size_t hash, int32_t rec);
    void clear();

  private:
    struct slot
    {
      uint32_t rec_plus_one = 0; // 0: empty
      uint32_t hash = 0;
    };
    size_t home(size_t hash) const { return hash & (slots.size() - 1); }
    void grow();

    std::vector<slot> slots;
    size_t used = 0;
  };

  static size_t hash_of_name(const char* name);
  static size_t hash_of_number(uint32_t number);
  int32_t find_number(uint32_t number) const;
  // Makes a record; the caller fills it and enters it in the tables.
  int32_t new_record();
  void free_record(int32_t rec);

  std::vector<record> records;
  std::vector<int32_t> free_records;
  // Names compare case-sensitively, byte by byte.
  record_table by_name;
  record_table by_number;
  uint32_t next_number = 0;};
