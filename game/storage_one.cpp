/*
 * Stands between the game and the storage manager, keeping for each unit a card handle and the
 * last answer to each kind of query. Handles start null and are fetched by reload_storage_unit, so
 * that has to run before the queries can reach a card. Queries go through get_cache, which falls
 * to update_cache on a miss; saving, formatting or releasing a unit drops its answers. Remembering
 * is off until enable_cache turns it on.
 */
#include "game/storage_one.h"

#include "core/error_context.h"
#include "core/error.h"
#include "platform/storage/storage_unit.h"

#include <algorithm>
#include <cstring>

storage_one* storage_one::instance = nullptr;

namespace {

// Throws away what was remembered about a slot whose card came or went.
class card_change_callback : public storage_unit_changed_callback
{
public:
  void storage_unit_changed(unsigned int slot) override
  {
    // The listener is a file-level object and can exist while there is no storage_one, hence the
    // null test.
    if (storage_one::instance)
      storage_one::instance->invalidate_cache(static_cast<int>(slot));
  }
};

card_change_callback card_change_listener;

}  // namespace

storage_one::storage_one()
{
  instance = this;
}

storage_one::~storage_one()
{
  // If a newer object has taken over the pointer, destroying the older one must not clear it.
  if (instance == this)
    instance = nullptr;
}

storage_unit* storage_one::handle(int unit) const
{
  return valid_unit(unit) ? units[static_cast<std::size_t>(unit)].handle : nullptr;
}

// Marks the unit for a fresh fetch and drops its answers, but leaves the handle, so
// is_storage_unit_avail keeps its answer until the next reload.
void storage_one::invalidate_cache(int unit)
{
  if (!valid_unit(unit))
    return;
  unit_state& state = units[static_cast<std::size_t>(unit)];
  state.reloaded = 0;
  for (cache_entry& entry : state.cache)
    entry.valid = false;
}

void storage_one::enable_cache(bool on)
{
  for (int unit = 0; unit < unit_count; ++unit)
    invalidate_cache(unit);
  cache_enabled = on;
}

void storage_one::update()
{
  doCheckMUs();
}

// With the cache on, the handle is fetched once and then kept until invalidate_cache clears the
// mark. With it off the mark stays 0 and every call asks the manager.
void storage_one::reload(int unit)
{
  unit_state& state = units[static_cast<std::size_t>(unit)];
  if (state.reloaded == 1)
    return;
  state.reloaded = cache_enabled ? 1 : 0;
  storage_unit* fresh = storage_mgr::instance ? storage_mgr::instance->get_unit(static_cast<unsigned>(unit)) : nullptr;
  if (fresh != state.handle) {
    // The old handle is released before it is overwritten, as this is the only place it is
    // recorded.
    if (state.handle && storage_mgr::instance)
      storage_mgr::instance->release_unit(state.handle);
    state.handle = fresh;
  }
}

void storage_one::reload_storage_unit(int unit)
{
  // -2 is also below zero, so it goes on into the next branch. The difference from -1 is that
  // units already marked as reloaded are fetched again instead of skipped.
  if (unit == -2)
    for (int n = 0; n < unit_count; ++n)
      invalidate_cache(n);
  if (unit < 0) {
    for (int n = 0; n < unit_count; ++n)
      reload(n);
  } else if (valid_unit(unit)) {
    reload(unit);
  }
}

void storage_one::release_storage_units()
{
  for (int unit = 0; unit < unit_count; ++unit) {
    unit_state& state = units[static_cast<std::size_t>(unit)];
    if (state.handle && storage_mgr::instance)
      storage_mgr::instance->release_unit(state.handle);
    state.handle = nullptr;
    invalidate_cache(unit);
  }
}

int storage_one::get_last_error(int unit)
{
  storage_unit* card = handle(unit);
  return card ? card->get_last_error() : STORAGE_NO_CARD;
}

int storage_one::get_free_blocks(int unit)
{
  return static_cast<int>(get_cache(unit, CACHE_FREE_BLOCKS, 0, 0));
}

int storage_one::get_required_blocks(int unit, int size)
{
  return static_cast<int>(get_cache(unit, CACHE_REQUIRED_BLOCKS, size, 0));
}

// Ignores the kind: it tells whether the unit has been reloaded since it was last invalidated, and
// is true for any unit while the cache is off.
bool storage_one::is_one_cache_valid(int unit, int) const
{
  return !cache_enabled || (valid_unit(unit) && units[static_cast<std::size_t>(unit)].reloaded != 0);
}

std::intptr_t storage_one::get_cache(int unit, int kind, std::intptr_t a, std::intptr_t b)
{
  if (!valid_unit(unit) || kind < 0 || kind > CACHE_FILE_EXISTS)
    return 0;
  const cache_entry& entry = units[static_cast<std::size_t>(unit)].cache[static_cast<std::size_t>(kind)];
  // One answer is kept per kind, and both arguments must match. Asking for the required blocks of
  // 100, 200 and 100 bytes reaches the card three times.
  if (entry.valid && entry.a == a && entry.b == b)
    return entry.result;
  return update_cache(unit, kind, a, b);
}

std::intptr_t storage_one::update_cache(int unit, int kind, std::intptr_t a, std::intptr_t b)
{
  if (!valid_unit(unit) || kind < 0 || kind > CACHE_FILE_EXISTS)
    return 0;
  unit_state& state = units[static_cast<std::size_t>(unit)];
  cache_entry& entry = state.cache[static_cast<std::size_t>(kind)];
  entry.a = a;
  entry.b = b;
  // With the cache off the entry stays invalid, so the next get_cache comes back here.
  entry.valid = cache_enabled;
  storage_unit* card = state.handle;
  switch (kind) {
    case CACHE_FREE_BLOCKS:
      entry.result = card ? card->get_free_blocks() : 0;
      break;
    case CACHE_REQUIRED_BLOCKS:
      entry.result = card ? card->get_required_blocks(static_cast<int>(a)) : 0;
      break;
    // This kind gives two answers: result is the address of the unit's buffer, and second is the
    // byte count or failure that load_file reads.
    case CACHE_FILE:
      entry.result = reinterpret_cast<std::intptr_t>(state.contents.data());
      entry.second = card ? card->load_file(reinterpret_cast<const char*>(a), state.contents.data(),
                                            static_cast<unsigned>(b), nullptr, true, true)
                          : 0;
      break;
    case CACHE_FILE_EXISTS:
      debug_print("File Exists in CACHE_FILE_EXISTS was called");
      entry.result = card && card->file_exists(reinterpret_cast<const char*>(a)) ? 1 : 0;
      break;
  }
  return entry.result;
}

int storage_one::load_file(int unit, void* dest, const char* name, int size)
{
  // The read lands in the unit's fixed buffer before it is copied to dest, so a larger size has to
  // be refused here.
  if (!valid_unit(unit) || size < 0 || size > save_game_file::size) {
    error("storage: a read of %d bytes of '%s' does not fit the file buffer", size, name);
    return 0;
  }
  get_cache(unit, CACHE_FILE, reinterpret_cast<std::intptr_t>(name), size);
  const unit_state& state = units[static_cast<std::size_t>(unit)];
  const int count = state.cache[CACHE_FILE].second;
  // A count of 0 or less leaves dest untouched and is returned as it is. The smaller of count and
  // size keeps the copy within what the caller asked for.
  if (count > 0)
    std::memcpy(dest, state.contents.data(), static_cast<std::size_t>(std::min(count, size)));
  return count;
}

bool storage_one::save_file(int unit, const void* data, const char* name, int size)
{
  storage_unit* card = handle(unit);
  if (!card)
    return false;
  const bool saved = card->save_file(name, data, static_cast<unsigned>(size), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, true, true);
  // Done after a failed save as well, since the answers remembered from before the write may no
  // longer hold.
  invalidate_cache(unit);
  return saved;
}

bool storage_one::file_exists(int unit, const char* name)
{
  if (!handle(unit))
    return false;
  return get_cache(unit, CACHE_FILE_EXISTS, reinterpret_cast<std::intptr_t>(name), 0) != 0;
}

bool storage_one::erase_file(int unit, const char* name)
{
  storage_unit* card = handle(unit);
  return card && card->erase_file(name);
}

// Fetches its own handle from the manager and releases it whether or not formatting worked, so it
// needs no earlier reload and leaves the remembered handle alone.
bool storage_one::format(int unit)
{
  invalidate_cache(unit);
  if (!valid_unit(unit) || !storage_mgr::instance)
    return false;
  storage_unit* fresh = storage_mgr::instance->get_unit(static_cast<unsigned>(unit));
  if (!fresh)
    return false;
  const bool formatted = fresh->format();
  storage_mgr::instance->release_unit(fresh);
  return formatted;
}
