/*
 * Keeps the running game's progress, options and unlockables in `current` and `unlockable_states`,
 * and moves them to and from a save file on a storage unit. Everything read from or written to a
 * unit passes through the one buffer `image`, which load_file fills, so its contents belong to
 * whichever unit was read last. A load copies a slot of `image` into `current` and pushes it out
 * to the game, sound, display and rumble; a save collects the live values first and then writes
 * the whole image. last_slot, last_unit and last_storage_id remember where the game was loaded or
 * saved, so that a later save can tell whether the same card is still there.
 */
#include "game/game_settings.h"

#include "console/debug_output.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/pstring.h"
#include "game/game.h"
#include "game/storage_one.h"
#include "game/unlockables.h"
#include "core/localize_manager.h"
#include "core/error.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"
#include "platform/sound/soxx_wrapper.h"
#include "platform/storage/storage_unit.h"

#include <algorithm>
#include <cmath>

int g_num_levels = 24;
// Both status points start at -1; take_pending_status overwrites them with the record's health and
// web values after a load.
int g_status_health_point = -1;
int g_status_webbing_point = -1;
bool g_inside_widescreen = false;

namespace {

constexpr int save_size = save_game_file::size;
// The costume rows that can be bought with points; the others come only by cheat code.
constexpr int last_bonus_costume_row = 6;

bool is_bonus_row(int row)
{
  return (row >= 0 && row <= last_bonus_costume_row) || row == 16;
}

// The option functions reach the settings through the running game, not through a parameter.
// Without a game this is null, and they then read 0 or do nothing for the costume and unlockable
// rows.
game_settings* settings_of_game()
{
  return g_game_ptr ? g_game_ptr->get_gamefile() : nullptr;
}

void set_volume(float value, _soxSourceTypeEnum type)
{
  soxxSetVolume(type, std::clamp(value, 0.0f, 1.0f));
}

// Option rows 8 to 12 carry the unlockable rows 0, 1, 2 and 16.
int unlockable_row_of_option(int index)
{
  switch (index) {
    case 8:
      return 0;
    case 9:
      return 1;
    case 10:
      return 2;
    case 12:
      return 16;
    // Options without a row, such as 11, give -1: set_options ignores them and get_options reads
    // them as 0.
    default:
      return -1;
  }
}

int to_int(float value)
{
  // Casting a NaN, an infinity or a float beyond the int range is undefined behaviour, so those
  // cases are handled before the cast.
  if (!std::isfinite(value))
    return 0;
  // 2147483520 is the largest float below 2^31. The int maximum 2147483647 would round up to
  // 2147483648 as a float and overflow the cast.
  return static_cast<int>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

storage_one* cards()
{
  return storage_one::instance;
}

}  // namespace

void set_options(int index, float value)
{
  switch (index) {
    // Options 0 and 2 both drive the effects and ambient volumes together, so when apply_options
    // runs through them in order, the value of option 2 is the one that stays.
    case 0:
    case 2:
      set_volume(value, SOX_SFX);
      set_volume(value, SOX_AMBIENT);
      break;
    case 1:
      set_volume(value, SOX_MUSIC);
      break;
    case 3:
      set_volume(value, SOX_VOICE);
      break;
    case 4:
      set_volume(value, SOX_MOVIE);
      break;
    case 5:
      // The flag is set first because the aspect ratio is chosen from it, and get_options(5) reads
      // it back as 1 or 0.
      g_inside_widescreen = value != 0.0f;
      vrxSetAspectRatio(g_inside_widescreen ? 1.7777778f : 1.3333334f);
      vrxResetDisplay();
      break;
    case 6:
      // A value other than 0, 1 or 2 leaves the speaker mode as it is.
      if (value == 0.0f)
        soxSetSpeakerMode(SOX_SPEAKER_MONO);
      else if (value == 1.0f)
        soxSetSpeakerMode(SOX_SPEAKER_STEREO);
      else if (value == 2.0f)
        soxSetSpeakerMode(SOX_SPEAKER_SURROUND);
      break;
    case 7:
      if (game_settings* settings = settings_of_game()) {
        const int row = to_int(value);
        // -1 is the normal value for no costume and passes without a warning. Another number
        // outside the costume rows is reported and then treated as -1.
        if (row != -1 && (row < first_costume_row || row > last_costume_row))
          warning("Option 7: %d is not a costume row; the costume is cleared", row);
        settings->set_costume(row >= first_costume_row && row <= last_costume_row ? row : -1);
      }
      break;
    default:
      if (game_settings* settings = settings_of_game(); settings && unlockable_row_of_option(index) >= 0)
        settings->bonus_set_state(unlockable_row_of_option(index), value != 0.0f);
      break;
  }
}

float get_options(int index)
{
  switch (index) {
    case 0:
      return soxxGetVolume(SOX_AMBIENT);
    case 1:
      return soxxGetVolume(SOX_MUSIC);
    case 2:
      return soxxGetVolume(SOX_SFX);
    case 3:
      return soxxGetVolume(SOX_VOICE);
    case 4:
      return soxxGetVolume(SOX_MOVIE);
    case 5:
      return g_inside_widescreen ? 1.0f : 0.0f;
    case 6:
      // A mode that is neither mono nor stereo reads as 2, the value set_options takes for
      // surround.
      return soxGetSpeakerMode() == SOX_SPEAKER_MONO ? 0.0f : soxGetSpeakerMode() == SOX_SPEAKER_STEREO ? 1.0f : 2.0f;
    case 7:
      return settings_of_game() ? static_cast<float>(settings_of_game()->get_costume()) : 0.0f;
    default: {
      const game_settings* settings = settings_of_game();
      const int row = unlockable_row_of_option(index);
      return settings && row >= 0 && settings->bonus_get_state(row) ? 1.0f : 0.0f;
    }
  }
}

game_settings::game_settings()
{
  init_data();
}

game_settings::~game_settings()
{
  release_storage_units();
}

// Leaves the unlockable states, the file image and last_storage_id alone. Setting last_slot and
// last_unit to -1 is enough to make save_settings_to_last refuse until the next load or save.
void game_settings::init_data()
{
  current.clear();
  current.set_defaults();
  last_slot = -1;
  last_unit = -1;
  next_saved_game_name = stringx("");
  invalid_marks.fill(0);
  disk_space_check = 0;
}

// A new game keeps the rest of the record: only the keys chosen by name below and the move and
// training defaults are reset. With `full`, the bonus keys, the level progress and the rows that
// can be bought are reset as well.
void game_settings::prepare_new_game(bool full)
{
  for (const game_data_key& key : game_data::keys()) {
    const std::string name = key.name;
    // rfind with position 0 can only match at the start, so this is a prefix test: a key that has
    // COMBO_ further in is not reset by it.
    const bool reset_always = name.rfind("COMBO_", 0) == 0 || name == "BASIC_TRAINING_DONE" ||
                              name == "BASIC_COMBAT_KILLS" || name == "TARGET_SWITCHING_HITS" ||
                              name == "BOWLING_BEST";
    const bool bonus = name.find("_BONUS") != std::string::npos;
    if (reset_always || (full && bonus))
      current.set_value(key, 0.0f);
  }
  current.set_move_and_training_defaults();
  if (full) {
    // Level 1 becomes the highest level reached on each difficulty, so nothing earned in earlier
    // games stays open.
    for (int d = 0; d < game_data::difficulty_count; ++d)
      current.set_highest_level(d, 1);
    // Only rows that pass is_bonus_row are switched off; rows given by a cheat code alone keep
    // their state.
    for (int row = 0; row < unlockable_count; ++row)
      if (is_bonus_row(row))
        bonus_set_state(row, false);
  }
  if (g_game_ptr)
    g_game_ptr->set_advance_to_next_level(false);
}

// An unknown key is printed and leaves `value` untouched, which is why callers in this class set
// it to 0 before the call.
bool game_settings::get_num(const pstring& key, float& value) const
{
  const game_data_key* field = game_data::find_key(key);
  if (!field) {
    debug_print("invalid game setting: %s", key.unpack_string());
    return false;
  }
  value = current.get_value(*field);
  return true;
}

// The setting is stored as a float and cut to a whole number here. The range check protects the
// per-difficulty table that both level functions index with the result.
int game_settings::current_difficulty() const
{
  float value = 0.0f;
  get_num(pstring("DIFFICULTY"), value);
  const int d = static_cast<int>(value);
  if (d < 0 || d >= game_data::difficulty_count) {
    error("difficulty %d has no max level unlocked", d);
    return -1;
  }
  return d;
}

int game_settings::get_max_level_unlocked() const
{
  const int d = current_difficulty();
  return d < 0 ? 0 : current.get_highest_level(d);
}

void game_settings::set_max_level_unlocked(int level)
{
  const int d = current_difficulty();
  if (d >= 0)
    current.set_highest_level(d, level);
}

bool game_settings::set_num(const pstring& key, float value)
{
  const game_data_key* field = game_data::find_key(key);
  if (!field) {
    debug_print("invalid game setting: %s", key.unpack_string());
    return false;
  }
  current.set_value(*field, value);
  return true;
}

// HERO_NAME is the only text setting; for another key `value` is left as it was.
bool game_settings::get_str(const pstring& key, stringx& value) const
{
  if (!(key == pstring("HERO_NAME")))
    return false;
  // One byte more than the stored name size leaves room for a terminator.
  char name[game_data::hero_name_size + 1];
  current.get_hero_name(name);
  value = stringx(name);
  return true;
}

bool game_settings::set_str(const pstring& key, const stringx& value)
{
  if (!(key == pstring("HERO_NAME")))
    return false;
  // The limit counts the terminator, so a name of exactly hero_name_size characters already loses
  // its last one.
  if (value.length() >= game_data::hero_name_size)
    warning("hero name '%s' is cut to %d characters", value.c_str(), game_data::hero_name_size - 1);
  current.set_hero_name(value.c_str());
  return true;
}

// Pulls the live state into `current` just before a save. Option 7 is stored as -1 when no bought
// costume is on, and set_options turns that back into no costume on load.
void game_settings::collect_game_settings()
{
  current.set_level(g_game_ptr ? g_game_ptr->get_level_num() : 0);
  current.set_used(true);
  current.set_at_last_level(g_game_ptr && g_game_ptr->is_final_level());
  for (int n = 0; n < game_data::option_count; ++n)
    current.set_option(n, get_options(n));
}

bool game_settings::unit_present(int unit) const
{
  return valid_unit(unit) && cards() && cards()->is_storage_unit_avail(unit);
}

// A true result also proves that the unit number is valid and that the storage object exists, so
// callers may use cards() without a further check.
bool game_settings::unit_has_file(int unit) const
{
  return unit_present(unit) && cards()->file_exists(unit, save_game_file::file_name);
}

void game_settings::reload_storage_unit(int unit)
{
  if (cards())
    cards()->reload_storage_unit(unit);
}

void game_settings::release_storage_units()
{
  if (cards())
    cards()->release_storage_units();
}

bool game_settings::format_storage_unit(int unit)
{
  return cards() && cards()->format(unit);
}

int game_settings::get_storage_free_blocks(int unit)
{
  return cards() ? cards()->get_free_blocks(unit) : 0;
}

int game_settings::get_total_save_game_blocks(int unit)
{
  return cards() ? cards()->get_required_blocks(unit, save_size) : 0;
}

bool game_settings::is_storage_harddrive(int unit)
{
  return cards() && cards()->is_storage_hard_drive(unit);
}

// 0 means the unit can be used, -2 that it is absent, -3 that it lacks room for a new file, and -4
// to -8 repeat the unit's last error. An error is reported before a lack of space.
int game_settings::get_storage_info(int unit)
{
  if (!unit_present(unit))
    return -2;
  switch (cards()->get_last_error(unit)) {
    case STORAGE_IO_ERROR:
      return -4;
    case STORAGE_BROKEN:
      return -5;
    case STORAGE_SECTOR_SIZE:
      return -6;
    case STORAGE_WRONG_DEVICE:
      return -7;
    case STORAGE_ENCODING:
      return -8;
    default:
      break;
  }
  // Lack of space counts only while the unit has no save file; one that already has the file is
  // reported as usable even when it is full.
  if (get_storage_free_blocks(unit) < get_total_save_game_blocks(unit) && !unit_has_file(unit))
    return -3;
  return 0;
}

int game_settings::get_storage_unit_status(int unit)
{
  if (!valid_unit(unit))
    return 0;
  // A mark describes the file that was last read, so it is cleared once that file is gone;
  // otherwise a removed or swapped card would still be reported as damaged.
  if (!unit_has_file(unit))
    invalid_marks[static_cast<std::size_t>(unit)] = 0;
  return invalid_marks[static_cast<std::size_t>(unit)];
}

bool game_settings::does_storage_out_of_space(int unit)
{
  return unit_present(unit) && !unit_has_file(unit) &&
         get_storage_free_blocks(unit) < get_total_save_game_blocks(unit);
}

bool game_settings::does_save_game_exist()
{
  for (int unit = 0; unit < unit_count; ++unit)
    if (unit_has_file(unit))
      return true;
  return false;
}

// Returns -1 when no unit is usable, 1 when some unit has a free slot or room for a new file, 2
// when files exist but none offers a place, and 0 otherwise. For example, one file with its slots
// all used and a second card without room gives 2. It reads files into `image`, so an earlier load
// is overwritten.
int game_settings::check_for_storage_space()
{
  bool any_ready = false;
  // The call stands to the left of `||` so that it runs for every unit, even after a usable one
  // has been found.
  for (int unit = 0; unit < unit_count; ++unit)
    any_ready = get_storage_info(unit) == 0 || any_ready;
  if (!any_ready)
    return -1;
  bool some_file = false;
  std::array<bool, unit_count> without_file{};
  for (int unit = 0; unit < unit_count; ++unit) {
    if (!unit_present(unit))
      continue;
    if (!unit_has_file(unit)) {
      without_file[static_cast<std::size_t>(unit)] = true;
      continue;
    }
    some_file = true;
    load_file(unit);
    // A file marked invalid offers no free slot, because its slot flags cannot be relied on, but
    // it still counts as an existing file.
    if (invalid_marks[static_cast<std::size_t>(unit)] == 0)
      for (int slot = 0; slot < save_game_file::slot_count; ++slot)
        if (!image.is_slot_used(slot))
          return 1;
  }
  for (int unit = 0; unit < unit_count; ++unit)
    if (without_file[static_cast<std::size_t>(unit)] &&
        get_storage_free_blocks(unit) >= get_total_save_game_blocks(unit))
      return 1;
  return some_file ? 2 : 0;
}

// Reads the unit's file into the shared `image` and records in invalid_marks whether it can be
// used. Callers must check that mark as well as the result, of which -3 means a wrong checksum.
// For an absent unit neither the image nor the mark changes, so the previous contents remain.
int game_settings::load_file(int unit)
{
  // An empty slot holds nothing to read, which is not a fault of the file.
  if (!unit_present(unit))
    return 0;
  const int read = cards() ? cards()->load_file(unit, image.data(), save_game_file::file_name, save_size) : 0;
  bool valid = false;
  const int result = image.validate(read, g_num_levels, valid);
  invalid_marks[static_cast<std::size_t>(unit)] = valid ? 0 : 1;
  // A card without the file is a new card, not a damaged file: the card answers that no file
  // was read (0) as it answers that none is there.
  if (!valid && read != STORAGE_NO_FILE && read != 0)
    warning("%s on unit %d: %s", save_game_file::file_name, unit,
            result == -3 ? "the checksum does not match" : read == save_size ? "written by another version" : "could not be read whole");
  return result;
}

// 0 stands for no usable card, and -1 as the unit asks for the id of the image already in memory.
// This is more than a query: it replaces the contents of `image` or marks its slots unused.
int game_settings::get_storage_id(int unit)
{
  if (unit == -1)
    return image.get_storage_id();
  if (!unit_present(unit))
    return 0;
  if (!unit_has_file(unit)) {
    // The unit is read afresh and its presence tested again, since the reload may show that the
    // card is gone.
    reload_storage_unit(unit);
    if (!unit_present(unit))
      return 0;
    // The image may still hold another card's games; marking its slots unused keeps get_game_level
    // from listing them for this card.
    for (int slot = 0; slot < save_game_file::slot_count; ++slot)
      image.mark_slot_unused(slot);
    // A card without a save file has no stored id, so it gets 1, which keeps it apart from the 0
    // of an unusable one.
    return 1;
  }
  load_file(unit);
  return invalid_marks[static_cast<std::size_t>(unit)] ? 0 : image.get_storage_id();
}

// Tells whether the card changed since the last call: -2 absent, -1 unusable, 0 the same, 1 a new
// one. Both failures forget the remembered id, so putting the same card back is reported as 1
// again.
int game_settings::update_storage_id_selection(int unit)
{
  if (!unit_present(unit)) {
    remembered_storage_id = 0;
    return -2;
  }
  const int id = get_storage_id(unit);
  if (id == 0) {
    remembered_storage_id = 0;
    return -1;
  }
  if (id == remembered_storage_id)
    return 0;
  remembered_storage_id = id;
  return 1;
}

// Leaves the unit's file in `image`, which is what get_game_level then reads slot by slot. A
// missing, damaged or unusable file counts as no games.
int game_settings::get_num_saved_games(int unit)
{
  if (!unit_present(unit))
    return 0;
  if (!unit_has_file(unit)) {
    debug_print("Game_Settings - Save Game File DNE on storage device %d", unit);
    return 0;
  }
  if (load_file(unit) == -3) {
    console::debug_output::print("[do_memory_card_check:put get_num_saved_games]\n");
    return 0;
  }
  if (invalid_marks[static_cast<std::size_t>(unit)])
    return 0;
  int used = 0;
  for (int slot = 0; slot < save_game_file::slot_count; ++slot)
    used += image.is_slot_used(slot) ? 1 : 0;
  return used;
}

// Has no unit parameter: it answers for the file read last, so the wanted unit must be loaded
// first. An invalid or unused slot gives -1.
int game_settings::get_game_level(int slot) const
{
  return valid_slot(slot) && image.is_slot_used(slot) ? image.get_slot_level(slot) : -1;
}

// The advance and unsaved flags belong to the game that was just replaced. Left set, the next save
// would move the loaded game on by one level.
void game_settings::adopt_current()
{
  if (!g_game_ptr)
    return;
  g_game_ptr->set_level_num(current.get_level());
  g_game_ptr->set_final_level(current.is_at_last_level());
  g_game_ptr->set_advance_to_next_level(false);
  g_game_ptr->set_unsaved_progress(false);
}

void game_settings::take_pending_status()
{
  float health = 0.0f;
  float web = 0.0f;
  get_num(pstring("HERO_HEALTH"), health);
  get_num(pstring("HERO_WEB"), web);
  g_status_health_point = to_int(health);
  g_status_webbing_point = to_int(web);
}

void game_settings::apply_options()
{
  // With startup sound mode 0 the record's speaker option is overwritten with mono before it is
  // applied, so the saved choice does not take effect.
  if (g_game_ptr && g_game_ptr->get_startup_sound_mode() == 0)
    current.set_option(6, 0.0f);
  for (int n = 0; n < game_data::option_count; ++n)
    set_options(n, current.get_option(n));
}

void game_settings::apply_vibration()
{
  rumble_manager* rumble = input_mgr::instance ? input_mgr::instance->get_rumble_manager() : nullptr;
  if (!rumble)
    return;
  float vibration = 0.0f;
  get_num(pstring("VIBRATION"), vibration);
  if (vibration != 0.0f)
    rumble->enable_vibration();
  else
    rumble->disable_vibration();
}

bool game_settings::load_game_settings(int unit, int slot)
{
  if (!valid_slot(slot) || !unit_has_file(unit))
    return false;
  load_file(unit);
  // A file that cannot be used is a failure to load, whatever the reason.
  if (cards()->get_last_error(unit) == STORAGE_IO_ERROR || invalid_marks[static_cast<std::size_t>(unit)])
    return false;
  // `current` must be replaced before the calls below, since all four push its values out to the
  // game and the devices.
  current = image.get_slot(slot);
  last_slot = slot;
  last_unit = unit;
  last_storage_id = image.get_storage_id();
  adopt_current();
  take_pending_status();
  apply_options();
  apply_vibration();
  return true;
}

// Returns 1 when written, -2 on an I/O error of a unit that is still there, and 0 for other
// failures, including a bad slot or an absent unit.
int game_settings::save_settings(int unit, int slot)
{
  if (!valid_slot(slot) || !unit_present(unit))
    return 0;
  // The whole file is written back, so it is read first to keep the games in the other slots. When
  // it cannot be used, a new image takes its place and those games are lost.
  load_file(unit);
  if (invalid_marks[static_cast<std::size_t>(unit)]) {
    warning("Old version save file being replaced.  Data lost.");
    image.make_new();
  }
  // The last slot and the date are what load_most_recent_game later uses to choose the card and
  // the slot.
  image.set_last_slot(slot);
  image.set_date(g_game_ptr ? g_game_ptr->get_system_date() : sys_time_stuct{});
  collect_game_settings();
  // A pending advance is carried out here, so the file holds the next level: a game on level 5 is
  // saved as level 6.
  if (g_game_ptr && g_game_ptr->get_advance_to_next_level()) {
    const int from = current.get_level();
    current.set_level(from + 1);
    g_game_ptr->set_unsaved_progress(true);
    const bool bonus_levels = os_developer_options::instance &&
                              os_developer_options::instance->get_flag(os_developer_options::BONUS_LEVELS_AVAILABLE);
    // Without bonus levels an advance from 16 skips 17.
    if (!bonus_levels && from == 16)
      current.set_level(18);
    // The game takes the new level and the request is cleared, so saving again after a failed
    // write does not advance twice.
    g_game_ptr->set_level_num(current.get_level());
    g_game_ptr->set_advance_to_next_level(false);
  }
  image.set_slot(slot, current);
  // The checksum must come after the last change to the image, or the next load would reject the
  // file with -3.
  image.store_checksum();
  int result = cards()->save_file(unit, image.data(), save_game_file::file_name, save_size) ? 1 : 0;
  if (result == 0 && cards()->is_storage_unit_avail(unit) && cards()->get_last_error(unit) == STORAGE_IO_ERROR)
    result = -2;
  if (result == 1) {
    last_slot = slot;
    last_unit = unit;
    last_storage_id = image.get_storage_id();
    // Only a successful write clears the flag; after a failed one an advanced level still counts
    // as unsaved progress.
    if (g_game_ptr)
      g_game_ptr->set_unsaved_progress(false);
  }
  return result;
}

// Returns the level of the newest save over all units, -1 when there is none to use, or -3 as soon
// as one file has a wrong checksum. That damaged file stops the search even if another unit holds
// a good save.
int game_settings::load_most_recent_game()
{
  int best = -1;
  sys_time_stuct best_date;
  for (int unit = 0; unit < unit_count; ++unit) {
    reload_storage_unit(unit);
    if (!unit_has_file(unit))
      continue;
    if (load_file(unit) == -3) {
      console::debug_output::print("[do_memory_card_check:put load_most_recent_game]\n");
      if (g_game_ptr)
        g_game_ptr->do_memory_card_check(2, false, 0);
      return -3;
    }
    if (invalid_marks[static_cast<std::size_t>(unit)])
      continue;
    // best_date has a meaning only once `best` is set, so that test comes first. Equal dates give
    // 2, which keeps the lower unit number.
    if (best < 0 || get_older_system_time(best_date, image.get_date()) == 1) {
      best = unit;
      best_date = image.get_date();
    }
  }
  if (best < 0)
    return -1;
  // The loop leaves the last file it read in `image`, so the chosen unit has to be read again.
  load_file(best);
  if (invalid_marks[static_cast<std::size_t>(best)])
    return -1;
  const int slot = image.get_last_slot();
  // The slot number and level come from the file. An unused slot or a level outside 0 to 30 is
  // refused before `current` is touched.
  if (!valid_slot(slot) || !image.is_slot_used(slot) || image.get_slot_level(slot) < 0 || image.get_slot_level(slot) > 30)
    return -1;
  current = image.get_slot(slot);
  last_slot = slot;
  last_unit = best;
  last_storage_id = image.get_storage_id();
  adopt_current();
  apply_options();
  apply_vibration();
  take_pending_status();
  return current.get_level();
}

// Returns 0 when saved, -1 when there is no earlier place to save to, -2 when the unit now holds
// another card or none, and -3 when the write fails. Comparing the ids first keeps the game from
// overwriting a different card.
int game_settings::save_settings_to_last()
{
  if (last_slot == -1 || last_unit == -1 || last_storage_id == 0)
    return -1;
  if (get_storage_id(last_unit) != last_storage_id)
    return -2;
  return save_settings(last_unit, last_slot) == 1 ? 0 : -3;
}

// Tells what a save to this place would mean: -1 the unit is absent, 1 another unit or slot than
// last time, 2 no earlier save is known, 3 the same place but a different card, 0 the same card
// and slot.
int game_settings::check_to_save(int unit, int slot)
{
  // Asked before the presence test because get_storage_id may reload the unit and so change
  // whether it is present.
  const int id = get_storage_id(unit);
  if (!unit_present(unit))
    return -1;
  if (unit != last_unit || slot != last_slot)
    return 1;
  if (last_slot == -1 || last_unit == -1 || last_storage_id == 0)
    return 2;
  return id != last_storage_id ? 3 : 0;
}

// Returns 1 when `a` is older and 2 otherwise, equal times included. The fields run from year to
// second and the first difference decides: with equal year and month, day 9 against day 10 gives 1
// whatever the hours are.
int game_settings::get_older_system_time(const sys_time_stuct& a, const sys_time_stuct& b)
{
  const std::int16_t first[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
  const std::int16_t second[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
  for (std::size_t n = 0; n < std::size(first); ++n)
    if (first[n] != second[n])
      return first[n] < second[n] ? 1 : 2;
  return 2;
}

namespace {

// Row numbers come from scripts and the save file: one outside the table is refused.
bool known_row(int row, const char* what)
{
  if (is_unlockable_row(row))
    return true;
  warning("%s: unlockable row %d is outside 0 to %d; refused", what, row, g_max_bc - 1);
  return false;
}

bool is_costume_row(int row) { return row >= first_costume_row && row <= last_costume_row; }

}  // namespace

void game_settings::switch_costumes_off()
{
  for (int other = first_costume_row; other <= last_costume_row; ++other)
    unlockable_states[static_cast<std::size_t>(other)] = 0;
}

bool game_settings::bonus_get_state(int row) const
{
  return known_row(row, "bonus_get_state") && unlockable_states[static_cast<std::size_t>(row)] != 0;
}

// Costumes exclude one another, so the others are cleared before this row is set; in the opposite
// order the row would clear itself. Switching a row off affects no other row.
void game_settings::bonus_set_state(int row, bool on)
{
  if (!known_row(row, "bonus_set_state"))
    return;
  if (on && is_costume_row(row))
    switch_costumes_off();
  unlockable_states[static_cast<std::size_t>(row)] = on ? 1 : 0;
}

void game_settings::set_costume(int row)
{
  if (row != -1 && !is_costume_row(row)) {
    warning("set_costume: %d is not a costume row (%d to %d); refused", row, first_costume_row, last_costume_row);
    return;
  }
  switch_costumes_off();
  // A costume row outside the bonus rows is accepted but not set, so the hero ends up with none.
  if (row != -1 && is_bonus_row(row))
    unlockable_states[static_cast<std::size_t>(row)] = 1;
}

// Looks only at the rows that can be bought, so a costume switched on by a cheat code reads as -1
// and is stored that way in option 7.
int game_settings::get_costume() const
{
  for (int row = first_costume_row; row <= last_bonus_costume_row; ++row)
    if (unlockable_states[static_cast<std::size_t>(row)])
      return row;
  return -1;
}

void game_settings::cheat_set_state(int row, bool on)
{
  if (!known_row(row, "cheat_set_state"))
    return;
  if (on && is_costume_row(row))
  {
    switch_costumes_off();
    // Unlike bonus_set_state this also changes the hero name in the record. Switching the row off
    // later does not restore the old name.
    current.set_hero_name(g_bc[row].internal_name.c_str());
  }
  unlockable_states[static_cast<std::size_t>(row)] = on ? 1 : 0;
}

namespace {

// The first row after `row` whose flags have the bit, or -1.
int next_row_with(int row, std::int32_t bit)
{
  // -1 starts the search at row 0, and max keeps a lower number from indexing in front of the
  // table.
  for (int next = std::max(row + 1, 0); next < g_max_bc; ++next)
    if (g_bc[next].flags & bit)
      return next;
  return -1;
}

stringx localized(const char* key)
{
  // The text starts as the key itself, so without a localize manager the caller gets the key back.
  stringx text(key);
  if (localize_manager::instance)
    localize_manager::instance->get_variable_value(stringx(key), text);
  return text;
}

}  // namespace

int game_settings::bonus_get_next(int row) const { return next_row_with(row, bc::bought_with_points); }

int game_settings::cheat_get_next(int row) const { return next_row_with(row, bc::has_code); }

int game_settings::bonus_count() const
{
  int count = 0;
  for (int row = bonus_get_next(-1); row != -1; row = bonus_get_next(row))
    ++count;
  return count;
}

int game_settings::bonus_get_required_point(int row) const
{
  return known_row(row, "bonus_get_required_point") ? g_bc[row].points : 0;
}

int game_settings::bonus_get_group(int row) const { return known_row(row, "bonus_get_group") ? g_bc[row].group : 0; }

stringx game_settings::bonus_get_name(int row) const
{
  return known_row(row, "bonus_get_name") ? g_bc[row].name : stringx();
}

stringx game_settings::bonus_get_description(int row) const
{
  return known_row(row, "bonus_get_description") ? g_bc[row].description : stringx();
}

stringx game_settings::bonus_get_desc(int row) const
{
  return known_row(row, "bonus_get_desc") ? g_bc[row].internal_name : stringx();
}

stringx game_settings::cheat_get_desc(int row) const
{
  return known_row(row, "cheat_get_desc") ? g_bc[row].internal_name : stringx();
}

stringx game_settings::cheat_get_code(int row) const
{
  return known_row(row, "cheat_get_code") ? g_bc[row].code : stringx();
}

// The costume rows 3 to 6 open by finishing the game on the difficulties from `lowest` up;
// the other rows by the bonus points.
bool game_settings::bonus_is_active(int row) const
{
  int lowest = 0;
  if (row == 3 || row == 4)
    lowest = 1;
  else if (row == 5)
    lowest = 2;
  else if (row == 6)
    lowest = 3;
  // The row check comes first because `points` is read from the table with this index.
  if (lowest == 0)
    return known_row(row, "bonus_is_active") && bonus_get_total() >= g_bc[row].points;
  for (int difficulty = lowest; difficulty <= 4; ++difficulty)
    if (current.get_highest_level(difficulty) == g_num_levels - 1)
      return true;
  return false;
}

// The rows named here must match those in bonus_is_active, or the hint would give a condition that
// does not open the row.
stringx game_settings::bonus_get_passive_desc(int row) const
{
  if (row == 3 || row == 4)
    return localized("$Beat On Easy");
  if (row == 5)
    return localized("$Beat On Normal");
  if (row == 6)
    return localized("$Beat On Hard");
  return stringx(bonus_get_required_point(row)) + " " + localized("$pts to open next secret");
}
