/*
 * Interns entity names into numbers and finds the live entity behind a number. An id holds just
 * the number; the text and the entity pointer sit in a record of the manager, reached through one
 * hash table by name and another by number. Both tables store indices into the record vector, so
 * growing that vector does not disturb them. A name is interned first, an entity is then
 * registered under its id, and deregistering it frees the record for reuse.
 */
#include "entity/entity_id.h"

#include "entity/entity.h"
#include "core/error.h"

#include <charconv>
#include <functional>
#include <string_view>

int entity_id::unique_entity_id_idx = 0;
entity_id entity_id::unique_id;
entity_manager* entity_manager::instance = nullptr;

void entity_id::set_entity_id(const char* name)
{
  // Without a manager the id still gets a defined value, the one that compares equal to ANONYMOUS.
  if (!entity_manager::instance)
  {
    error("No entity registry to name '%s'; the entity stays anonymous.", name);
    val = anonymous_val;
    return;
  }
  val = entity_manager::instance->intern(name);
}

stringx entity_id::get_val() const
{
  return entity_manager::instance ? entity_manager::instance->name_of(val) : stringx("garbage");
}

entity_id& entity_id::make_unique_id()
{
  // Made in place: a load names hundreds of effects and shots this way.
  constexpr std::string_view prefix = "_ENTID_";
  // Sixteen bytes beyond the prefix hold the longest int, 11 characters with its sign, and the
  // closing zero, for which to_chars is denied the last byte.
  char name[prefix.size() + 16];
  prefix.copy(name, prefix.size());
  char* const end = std::to_chars(name + prefix.size(), name + sizeof name - 1, unique_entity_id_idx++).ptr;
  *end = 0;
  unique_id.set_entity_id(name);
  return unique_id;
}

entity_manager::entity_manager()
{
  // With "UNREG" entered under the reserved number, interning that text gives an id equal to
  // ANONYMOUS, and an anonymous id reads back as "UNREG".
  const int32_t rec = new_record();
  record& r = records[static_cast<size_t>(rec)];
  r.name = "UNREG";
  r.name_hash = hash_of_name("UNREG");
  r.number = entity_id::anonymous_val;
  r.named = true;
  by_name.insert(r.name_hash, rec);
  by_number.insert(hash_of_number(entity_id::anonymous_val), rec);
}

entity_manager::~entity_manager() { purge(); }

template <class Same>
int32_t entity_manager::record_table::find(size_t hash, Same same) const
{
  // A table without slots has no valid mask for home(), so it must be answered before probing.
  if (slots.empty())
    return -1;
  // The probe ends because insert keeps at least half of the slots empty.
  for (size_t at = home(hash);; at = home(at + 1))
  {
    const slot& s = slots[at];
    if (!s.rec_plus_one)
      return -1;
    // The stored 32 hash bits weed out most mismatches cheaply; the predicate settles real
    // collisions.
    if (s.hash == static_cast<uint32_t>(hash) && same(static_cast<int32_t>(s.rec_plus_one - 1)))
      return static_cast<int32_t>(s.rec_plus_one - 1);
  }
}

void entity_manager::record_table::insert(size_t hash, int32_t rec)
{
  // The table doubles before it would be more than half full: 64 slots take 32 entries, and the
  // 33rd makes it 128.
  if ((used + 1) * 2 > slots.size())
    grow();
  size_t at = home(hash);
  while (slots[at].rec_plus_one)
    at = home(at + 1);
  slots[at] = slot{static_cast<uint32_t>(rec) + 1, static_cast<uint32_t>(hash)};
  ++used;
}

// The pair must be in the table under this hash, since the search for it stops at nothing else.
void entity_manager::record_table::erase(size_t hash, int32_t rec)
{
  size_t at = home(hash);
  while (slots[at].rec_plus_one != static_cast<uint32_t>(rec) + 1)
    at = home(at + 1);
  // Later entries of the run move back over the hole unless they would pass their home.
  for (size_t next = home(at + 1); slots[next].rec_plus_one; next = home(next + 1))
  {
    const size_t wanted = home(slots[next].hash);
    // Distances are masked so that they hold across the table's end. With homes 5, 5 and 6 in
    // slots 5, 6 and 7, erasing slot 5 moves both later entries down one; an entry at its own home
    // has distance 0 and stays.
    if (home(next - wanted) >= home(next - at))
    {
      slots[at] = slots[next];
      at = next;
    }
  }
  slots[at] = slot{};
  --used;
}

void entity_manager::record_table::grow()
{
  std::vector<slot> old = std::move(slots);
  slots.assign(old.empty() ? 64 : old.size() * 2, slot{});
  used = 0;
  // The stored 32 bits are enough to place an entry again, as home() uses just the low bits of a
  // hash.
  for (const slot& s : old)
    if (s.rec_plus_one)
      insert(s.hash, static_cast<int32_t>(s.rec_plus_one - 1));
}

void entity_manager::record_table::clear()
{
  slots.clear();
  used = 0;
}

size_t entity_manager::hash_of_name(const char* name) { return std::hash<std::string_view>()(name); }

// Numbers are counted up; the multiplier spreads them over the slots.
size_t entity_manager::hash_of_number(uint32_t number) { return number * size_t{0x9E3779B1u}; }

int32_t entity_manager::find_number(uint32_t number) const
{
  return by_number.find(hash_of_number(number),
                        [&](int32_t rec) { return records[static_cast<size_t>(rec)].number == number; });
}

int32_t entity_manager::new_record()
{
  if (free_records.empty())
  {
    records.emplace_back();
    return static_cast<int32_t>(records.size() - 1);
  }
  const int32_t rec = free_records.back();
  free_records.pop_back();
  return rec;
}

// The name must have left by_name beforehand, because the reset wipes the hash needed to find it
// there.
void entity_manager::free_record(int32_t rec)
{
  record& r = records[static_cast<size_t>(rec)];
  by_number.erase(hash_of_number(r.number), rec);
  r = record{};
  free_records.push_back(rec);
}

uint32_t entity_manager::intern(const char* name)
{
  const size_t hash = hash_of_name(name);
  const int32_t found = by_name.find(hash, [&](int32_t rec) {
    const record& r = records[static_cast<size_t>(rec)];
    return r.name == name;
  });
  if (found >= 0)
    return records[static_cast<size_t>(found)].number;
  // The reference is taken after new_record, which may reallocate the vector.
  const int32_t rec = new_record();
  record& r = records[static_cast<size_t>(rec)];
  r.name = name;
  r.name_hash = hash;
  r.number = next_number++;
  r.named = true;
  by_name.insert(hash, rec);
  by_number.insert(hash_of_number(r.number), rec);
  return r.number;
}

stringx entity_manager::name_of(uint32_t val) const
{
  const int32_t rec = find_number(val);
  return rec >= 0 && records[static_cast<size_t>(rec)].named ? stringx(records[static_cast<size_t>(rec)].name.c_str())
                                                              : stringx("garbage");
}

void entity_manager::register_entity(entity* e)
{
  const entity_id id = e->get_id();
  // Anonymous entities share one number, so they are not entered and cannot be found by id.
  if (id == ANONYMOUS)
    return;
  int32_t rec = find_number(id.val);
  if (rec < 0)
  {
    // A number whose name was given up is held all the same.
    rec = new_record();
    records[static_cast<size_t>(rec)].number = id.val;
    by_number.insert(hash_of_number(id.val), rec);
  }
  record& r = records[static_cast<size_t>(rec)];
  if (r.registered)
    error(stringx("Same entity name appears twice: ") + id.get_val());
  else
    r.registered = e;
}

void entity_manager::deregister_entity(entity* e)
{
  const entity_id id = e->get_id();
  if (id == ANONYMOUS)
    return;
  const int32_t rec = find_number(id.val);
  record* r = rec >= 0 ? &records[static_cast<size_t>(rec)] : nullptr;
  // A second entity of a taken name was never entered; the name and the record belong to
  // the first one, which stays findable.
  if (r && r->registered && r->registered != e)
    return;
  // A record without a name was never put into by_name, so that table is left alone, but the
  // record itself is still freed below.
  if (!r || !r->named)
    error("Tried to delete unrecognized entity_id: %u", id.val);
  else
  {
    by_name.erase(r->name_hash, rec);
    r->named = false;
    r->name.clear();
  }
  if (r)
    free_record(rec);
}

entity* entity_manager::find_entity(const entity_id& id, entity_flavor_t flavor, bool quiet) const
{
  const int32_t rec = find_number(id.val);
  entity* e = rec >= 0 ? records[static_cast<size_t>(rec)].registered : nullptr;
  if (!e)
  {
    if (!quiet)
      error(stringx("Unable to find entity ") + id.get_val());
    return nullptr;
  }
  // A wrong flavor is reported even when quiet is set, and the entity is returned all the same.
  if (flavor != IGNORE_FLAVOR && flavor != e->get_flavor())
    error(stringx("Entity ") + id.get_val() + " is not a " + flavor_name(flavor));
  return e;
}

void entity_manager::purge()
{
  // The free list and both tables hold indices into records, so all of them are emptied together.
  records.clear();
  free_records.clear();
  by_name.clear();
  by_number.clear();
  next_number = 0;
}
