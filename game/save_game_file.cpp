/*
 * Reads and writes the save file as a fixed image of bytes, with numbers stored big-endian at set
 * offsets. game_data is one record, reached through its own accessors or through a table of named
 * keys that exchanges every value as a float. save_game_file wraps a checksum, a version text, the
 * slots of records, the last slot used and a date. Its setters leave the checksum alone, so
 * store_checksum has to follow the last change; validate judges a freshly read image and then
 * drops slots that cannot be used.
 */
#include "game/save_game_file.h"

#include "console/byte_order.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/pstring.h"

#include <cstring>

namespace {

constexpr int training_count = 30;
constexpr int combo_count = 24;
constexpr int move_count = 14;

// The position of a name decides its byte in the record, here combo_at + i. Reordering this or the
// other name tables would make existing saves read back under the wrong names.
constexpr const char* combo_names[combo_count] = {
    "COMBO_PPP", "COMBO_PPK", "COMBO_PPJ", "COMBO_PPW", "COMBO_PKK", "COMBO_PKP", "COMBO_PKJ", "COMBO_PKW",
    "COMBO_PJJ", "COMBO_PJP", "COMBO_PJK", "COMBO_PJW", "COMBO_KKK", "COMBO_KKP", "COMBO_KKJ", "COMBO_KKW",
    "COMBO_KPP", "COMBO_KPK", "COMBO_KPJ", "COMBO_KPW", "COMBO_KJJ", "COMBO_KJK", "COMBO_KJP", "COMBO_KJW",
};

constexpr const char* move_names[move_count] = {
    "ENABLE_WEB_SHOT",      "ENABLE_WEB_DOME",        "ENABLE_ADV_WEB_DOME",     "ENABLE_WEB_GLOVES",
    "ENABLE_ADV_WEB_GLOVES", "ENABLE_IMPACT_WEB",     "ENABLE_ADV_IMPACT_WEB",   "ENABLE_WEB_COWBOY",
    "ENABLE_WEB_YANK",      "ENABLE_YANK_MANIP",      "ENABLE_ZIP_WEB_ATTACK",   "ENABLE_SWING_CANNONBALL",
    "ENABLE_DIRECTIONAL_ATTACK", "ENABLE_DIRECTIONAL_DODGE",
};
// Runs parallel to move_names. The three moves that start disabled are ENABLE_ADV_WEB_DOME,
// ENABLE_ADV_WEB_GLOVES and ENABLE_ADV_IMPACT_WEB.
constexpr std::uint8_t move_defaults[move_count] = {1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1};

constexpr const char* training_names[training_count] = {
    "BASIC_AIR_TIME1", "BASIC_AIR_TIME2", "BASIC_AIR_TIME3", "BASIC_SWING_TIME1", "BASIC_SWING_TIME2",
    "BASIC_SWING_TIME3", "INT_SWING_TIME1", "INT_SWING_TIME2", "INT_SWING_TIME3", "ADV_SWING_TIME1",
    "ADV_SWING_TIME2", "ADV_SWING_TIME3", "BASIC_ZIP_TIME1", "BASIC_ZIP_TIME2", "BASIC_ZIP_TIME3",
    "INT_ZIP_TIME1", "INT_ZIP_TIME2", "INT_ZIP_TIME3", "ADV_ZIP_TIME1", "ADV_ZIP_TIME2",
    "ADV_ZIP_TIME3", "RINGS_TIME1", "RINGS_TIME2", "RINGS_TIME3", "PLATFORMS_TIME1",
    "PLATFORMS_TIME2", "PLATFORMS_TIME3", "VUNK1_TIME1", "VUNK1_TIME2", "VUNK1_TIME3",
};
// Runs parallel to training_names, so BASIC_AIR_TIME1 starts at 90 and VUNK1_TIME3 at 150.
constexpr float training_defaults[training_count] = {
    90, 120, 165, 105, 135, 180, 120, 160, 200, 90,  120, 165, 105, 150, 180,
    120, 165, 225, 75,  120, 165, 150, 180, 210, 150, 195, 240, 60,  100, 150,
};

// The extra M4B and M4C bonuses stand at the end, away from their COMPLETE entries. Moving them up
// would shift the offset of every bonus in between.
constexpr const char* bonus_names[game_data::bonus_count] = {
    "M1A_COMPLETE_BONUS", "M1A_BONUS1", "M1A_BONUS2", "M1A_BONUS3", "M1A_BONUSS", "M1B_COMPLETE_BONUS",
    "M1B_BONUS1", "M1B_BONUS2", "M1B_BONUSS", "M1C_COMPLETE_BONUS", "M1C_BONUS1", "M1C_BONUS2",
    "M1C_BONUSS", "M9Q_COMPLETE_BONUS", "M9Q_BONUS1", "M9Q_BONUS2", "M9Q_BONUSS", "M2A_COMPLETE_BONUS",
    "M2A_BONUS1", "M2A_BONUS2", "M2A_BONUSS", "M2AX_COMPLETE_BONUS", "M2AX_BONUS1", "M2AX_BONUS2",
    "M2AX_BONUS3", "M2AX_BONUSS", "M2D_COMPLETE_BONUS", "M2D_BONUS1", "M2D_BONUS2", "M2D_BONUS3",
    "M2D_BONUS4", "M3A_COMPLETE_BONUS", "M3A_BONUS1", "M3A_BONUS2", "M3A_BONUSS", "M3B_COMPLETE_BONUS",
    "M3B_BONUS1", "M3B_BONUS2", "M3B_BONUS3", "M3B_BONUSS", "M3C_COMPLETE_BONUS", "M3C_BONUS1",
    "M3C_BONUS2", "M3C_BONUSS", "M4B_COMPLETE_BONUS", "M4C_COMPLETE_BONUS", "M9B_COMPLETE_BONUS", "M9B_BONUS1",
    "M9B_BONUS2", "M9B_BONUSS", "M9D_COMPLETE_BONUS", "M9D_BONUS1", "M9D_BONUS2", "M9D_BONUSS",
    "M9E_COMPLETE_BONUS", "M9E_BONUS1", "M9E_BONUS2", "M9E_BONUSS", "M7B_COMPLETE_BONUS", "M7B_BONUS1",
    "M7B_BONUSS", "M7C_COMPLETE_BONUS", "M7C_BONUS1", "M7C_BONUS2", "M7C_BONUSS", "M9R_COMPLETE_BONUS",
    "M9R_BONUS1", "M9R_BONUS2", "M9R_BONUS3", "M9R_BONUSS", "M6B_COMPLETE_BONUS", "M6B_BONUS1",
    "M6B_BONUS2", "M6B_BONUS3", "M6B_BONUS4", "M6B_BONUSS", "M5E_COMPLETE_BONUS", "M5E_BONUS1",
    "M5E_BONUS2", "M5E_BONUSS", "M6E_COMPLETE_BONUS", "M6E_BONUS1", "M6E_BONUS2", "M6E_BONUSS",
    "M6BX_COMPLETE_BONUS", "M6BX_BONUS1", "M6BX_BONUS2", "M6BX_BONUSS", "M8A_COMPLETE_BONUS", "M8A_BONUS1",
    "M8A_BONUSS", "M8C_COMPLETE_BONUS", "M8C_BONUS1", "M8C_BONUSS", "M4B_BONUSS", "M4C_BONUSS",
    "M4B_BONUS1", "M4B_BONUS2", "M4B_BONUS3", "M4B_BONUS4", "M4C_BONUS1", "M4C_BONUS2",
    "M4C_BONUS3", "M4C_BONUS4",
};

// Field offsets of a record.
// An index outside its table is reported; the caller then reads nothing and writes nothing.
bool in_range(int index, int count, const char* what)
{
  if (index >= 0 && index < count)
    return true;
  error("save file: %s %d is not one of 0 to %d", what, index, count - 1);
  return false;
}

constexpr int level_at = 0;
constexpr int highest_at = 8;
constexpr int options_at = 68;
// The tables are packed against each other: 124 plus 24 combo bytes is 148, where the moves start,
// and their 14 bytes end at 162, the offset of BASIC_TRAINING_DONE. A longer table would run into
// the next field.
constexpr int combo_at = 124;
constexpr int move_at = 148;
constexpr int training_at = 168;
constexpr int bonus_at = 290;
constexpr int hero_name_at = 560;

struct byte_range {
  int begin;
  int end;
};
// Bytes between fields, end exclusive: {6, 8} covers bytes 6 and 7. The ranges must stay in
// ascending order without overlap, because the record assignment copies what lies between them.
constexpr byte_range record_padding[] = {{6, 8}, {163, 164}, {499, 500}, {506, 508},
                                         {537, 538}, {543, 544}, {556, 560}};

// Before the options exist their built-in defaults hold.
bool flag_option(os_developer_options::flags_t flag)
{
  return os_developer_options::instance ? os_developer_options::instance->get_flag(flag)
                                        : os_developer_options::flag_defaults[flag] != 0;
}

int int_option(os_developer_options::ints_t index)
{
  return os_developer_options::instance ? os_developer_options::instance->get_int(index)
                                        : os_developer_options::int_defaults[index];
}

const char* string_option(os_developer_options::strings_t index)
{
  return os_developer_options::instance ? os_developer_options::instance->get_string(index).c_str()
                                        : os_developer_options::string_defaults[index];
}

// Float to integer toward zero, held to the range of the type (and 0 for not-a-number).
std::int64_t truncate(float value)
{
  // Only not-a-number differs from itself.
  if (!(value == value))
    return 0;
  // Casting a float beyond the 64-bit range is undefined in C++, so such values are caught first.
  // The limit sits just under 2 to the 63rd, about 9.22e18.
  if (value >= 9.2e18f)
    return INT64_MAX;
  if (value <= -9.2e18f)
    return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

std::int32_t saturate32(float value)
{
  // Goes through 64 bits so that the comparison with the 32-bit limits is exact: 3e9 becomes
  // 2147483647.
  const std::int64_t whole = truncate(value);
  return static_cast<std::int32_t>(whole > INT32_MAX ? INT32_MAX : whole < INT32_MIN ? INT32_MIN : whole);
}

// Builds the name table from the same offsets that set_defaults writes to, so a field that moves
// must be changed in both. The level, the highest levels, the options and the hero name have no
// key here.
std::array<game_data_key, game_data::key_count> build_keys()
{
  std::array<game_data_key, game_data::key_count> table{};
  int n = 0;
  // Adds at the running index without a bounds check, so the number of calls must equal key_count.
  // More would write past the table, and fewer would leave blank keys at its end.
  const auto add = [&](const char* name, game_data_type type, int offset) { table[static_cast<std::size_t>(n++)] = {name, type, offset}; };
  using t = game_data_type;
  for (int i = 0; i < combo_count; ++i)
    add(combo_names[i], t::flag, combo_at + i);
  for (int i = 0; i < move_count; ++i)
    add(move_names[i], t::flag, move_at + i);
  add("BASIC_TRAINING_DONE", t::flag, 162);
  add("BASIC_COMBAT_KILLS", t::int16, 164);
  add("TARGET_SWITCHING_HITS", t::int16, 166);
  // Training times are 4-byte floats, so entry 1 lies at 168 + 4 = 172 and the 30 of them end at
  // 288, where BOWLING_BEST begins.
  for (int i = 0; i < training_count; ++i)
    add(training_names[i], t::real, training_at + 4 * i);
  add("BOWLING_BEST", t::int16, 288);
  for (int i = 0; i < game_data::bonus_count; ++i)
    add(bonus_names[i], t::int16, bonus_at + 2 * i);
  add("PLAYING_THROUGH_START", t::flag, 498);
  add("EMULATE_PLAYTHROUGH", t::int32, 500);
  add("DIFFICULTY", t::int16, 504);
  add("RUN_SENSITIVITY", t::real, 508);
  add("CHAR_REL_MOVEMENT", t::flag, 512);
  add("CRAWL_CHAR_REL_MOVEMENT", t::flag, 513);
  add("COSTUME_ID", t::int16, 514);
  add("CHECKPOINT", t::int32, 516);
  add("MENU_CHECKPOINT", t::int32, 520);
  add("CAMERA_AUTO_CORRECT", t::flag, 524);
  add("CAMERA_INVERT_LOOKAROUND", t::flag, 525);
  add("SHOW_STYLE_SCORE", t::flag, 526);
  add("COMBOS_ENABLED", t::flag, 527);
  add("HERO_HEALTH", t::real, 528);
  add("HERO_WEB", t::real, 532);
  add("CLASSIC_CONTROLS", t::flag, 536);
  add("CONTROL_CONFIG", t::int16, 538);
  add("SWAP_SWING_ZIP", t::flag, 540);
  add("SWAP_L1_L2", t::flag, 541);
  add("SWAP_DPAD_ANALOG", t::flag, 542);
  add("INVERT_CAMERA_LOOK", t::int32, 544);
  add("VIBRATION", t::int32, 548);
  add("INVERT_GLIDER_CONTROLS", t::int32, 552);
  return table;
}

}  // namespace

game_data::game_data()
{
  set_defaults();
}

// Copies the fields and skips the padding, so the target keeps its own padding bytes. set_slot
// relies on this.
game_data& game_data::operator=(const game_data& other)
{
  int from = 0;
  for (const byte_range& gap : record_padding) {
    std::memcpy(&bytes[static_cast<std::size_t>(from)], &other.bytes[static_cast<std::size_t>(from)],
                static_cast<std::size_t>(gap.begin - from));
    // Continues after the gap: the first round copies bytes 0 to 5, the next starts at 8. What
    // follows the last gap is copied after the loop.
    from = gap.end;
  }
  std::memcpy(&bytes[static_cast<std::size_t>(from)], &other.bytes[static_cast<std::size_t>(from)],
              static_cast<std::size_t>(size - from));
  return *this;
}

void game_data::set_move_and_training_defaults()
{
  for (int i = 0; i < move_count; ++i)
    bytes[static_cast<std::size_t>(move_at + i)] = move_defaults[i];
  for (int i = 0; i < training_count; ++i)
    put_be_f32(&bytes[static_cast<std::size_t>(training_at + 4 * i)], training_defaults[i]);
}

// Leaves the level, the used byte at 4, the options and the padding as they were. Several values
// come from the developer options, so the defaults depend on how those are set at the time of the
// call.
void game_data::set_defaults()
{
  using options = os_developer_options;
  for (int d = 0; d < difficulty_count; ++d)
    set_highest_level(d, 1);
  for (int i = 0; i < combo_count; ++i)
    bytes[static_cast<std::size_t>(combo_at + i)] = 0;
  set_move_and_training_defaults();
  bytes[162] = 0;
  put_be_u16(&bytes[164], 0);
  put_be_u16(&bytes[166], 0);
  put_be_u16(&bytes[288], 0);
  for (int i = 0; i < bonus_count; ++i)
    put_be_u16(&bytes[static_cast<std::size_t>(bonus_at + 2 * i)], 0);
  bytes[498] = 0;
  put_be_u32(&bytes[500], static_cast<std::uint32_t>(int_option(options::EMULATE_PLAYTHROUGH)));
  // Keeps only the low 16 bits of the option, as the field is two bytes wide.
  put_be_u16(&bytes[504], static_cast<std::uint16_t>(int_option(options::DIFFICULTY)));
  put_be_f32(&bytes[508], 0.9f);
  bytes[512] = 0;
  bytes[513] = 0;
  put_be_u16(&bytes[514], 0);
  put_be_u32(&bytes[516], 0);
  put_be_u32(&bytes[520], 0);
  bytes[524] = flag_option(options::CAMERA_AUTO_CORRECT);
  bytes[525] = flag_option(options::CAMERA_INVERT_LOOKAROUND);
  bytes[526] = flag_option(options::SHOW_STYLE_POINTS);
  bytes[527] = flag_option(options::COMBOS_ENABLED);
  put_be_f32(&bytes[528], 200.0f);
  put_be_f32(&bytes[532], 100.0f);
  bytes[536] = flag_option(options::CLASSIC_CONTROLS);
  put_be_u16(&bytes[538], 0);
  bytes[540] = flag_option(options::SWAP_SWING_ZIP);
  bytes[541] = flag_option(options::SWAP_L1_L2);
  bytes[542] = flag_option(options::SWAP_DPAD_ANALOG);
  put_be_u32(&bytes[544], 0);
  put_be_u32(&bytes[548], 1);
  // This flag is stored as a 4-byte number, unlike the one-byte flags above, and its key reads it
  // as int32.
  put_be_u32(&bytes[552], flag_option(options::INVERT_GLIDER_CONTROLS) ? 1 : 0);
  set_hero_name(string_option(options::HERO_NAME));
}

std::int32_t game_data::get_level() const { return be_s32(&bytes[level_at]); }
void game_data::set_level(std::int32_t level) { put_be_u32(&bytes[level_at], static_cast<std::uint32_t>(level)); }

std::int32_t game_data::get_highest_level(int difficulty) const
{
  // An index out of range is reported and reads as 0, the same value a stored 0 gives.
  if (!in_range(difficulty, difficulty_count, "difficulty"))
    return 0;
  return be_s32(&bytes[static_cast<std::size_t>(highest_at + 4 * difficulty)]);
}

void game_data::set_highest_level(int difficulty, std::int32_t level)
{
  if (in_range(difficulty, difficulty_count, "difficulty"))
    put_be_u32(&bytes[static_cast<std::size_t>(highest_at + 4 * difficulty)], static_cast<std::uint32_t>(level));
}

float game_data::get_option(int index) const
{
  if (!in_range(index, option_count, "option"))
    return 0.0f;
  return be_f32(&bytes[static_cast<std::size_t>(options_at + 4 * index)]);
}

void game_data::set_option(int index, float value)
{
  if (in_range(index, option_count, "option"))
    put_be_f32(&bytes[static_cast<std::size_t>(options_at + 4 * index)], value);
}

void game_data::get_hero_name(char (&name)[hero_name_size + 1]) const
{
  std::memcpy(name, &bytes[hero_name_at], hero_name_size);
  // The buffer is one byte longer than the field, so the text ends even if all the stored bytes
  // are in use.
  name[hero_name_size] = '\0';
}

void game_data::set_hero_name(const char* name)
{
  // Clearing first removes the tail of a longer old name. At most hero_name_size - 1 bytes are
  // then copied, so the last one stays zero, and a null name leaves the field empty.
  std::memset(&bytes[hero_name_at], 0, hero_name_size);
  if (name)
    std::memcpy(&bytes[hero_name_at], name, strnlen(name, hero_name_size - 1));
}

std::int32_t game_data::get_total_bonus_points() const
{
  std::int32_t total = 0;
  // The stored points are signed, so a negative entry lowers the total.
  for (int i = 0; i < bonus_count; ++i)
    total += be_s16(&bytes[static_cast<std::size_t>(bonus_at + 2 * i)]);
  return total;
}

// Every type is returned as a float. An int32 above 16777216 may come back rounded, as a float has
// only 24 bits of precision.
float game_data::get_value(const game_data_key& key) const
{
  const std::uint8_t* at = &bytes[static_cast<std::size_t>(key.offset)];
  switch (key.type) {
    case game_data_type::flag:
      // Any nonzero byte reads as 1, even if it was not written by set_value.
      return *at ? 1.0f : 0.0f;
    case game_data_type::int16:
      return be_s16(at);
    case game_data_type::int32:
      return static_cast<float>(be_s32(at));
    case game_data_type::real:
      return be_f32(at);
  }
  return 0.0f;
}

void game_data::set_value(const game_data_key& key, float value)
{
  std::uint8_t* at = &bytes[static_cast<std::size_t>(key.offset)];
  switch (key.type) {
    case game_data_type::flag:
      *at = value != 0.0f ? 1 : 0;
      break;
    case game_data_type::int16:
      // Keeps the low 16 bits instead of clamping: 70000 is stored as 4464, and 40000 reads back
      // as -25536. The fraction is dropped toward zero first.
      put_be_u16(at, static_cast<std::uint16_t>(static_cast<std::uint64_t>(truncate(value)) & 0xFFFF));
      break;
    case game_data_type::int32:
      // Unlike the 16-bit case, a value that is too large stops at the limit of the type.
      put_be_u32(at, static_cast<std::uint32_t>(saturate32(value)));
      break;
    case game_data_type::real:
      put_be_f32(at, value);
      break;
  }
}

const std::array<game_data_key, game_data::key_count>& game_data::keys()
{
  // Built once on the first call, so pointers to its entries stay valid.
  static const std::array<game_data_key, key_count> table = build_keys();
  return table;
}

const game_data_key* game_data::find_key(const pstring& name)
{
  // The names are packed once and kept at the same index as their keys, so a lookup compares
  // pstrings without building them again.
  static const std::array<pstring, key_count> packed = [] {
    std::array<pstring, key_count> names;
    for (int i = 0; i < key_count; ++i)
      names[static_cast<std::size_t>(i)] = pstring(keys()[static_cast<std::size_t>(i)].name);
    return names;
  }();
  // A linear search in which the first match wins; an unknown name gives null.
  for (int i = 0; i < key_count; ++i)
    if (packed[static_cast<std::size_t>(i)] == name)
      return &keys()[static_cast<std::size_t>(i)];
  return nullptr;
}

// Copies the checksum and version text, then each slot through set_slot so that this file's slot
// padding is kept, and last the 4 bytes of the last slot with the 14 bytes that seven 16-bit date
// values take.
save_game_file& save_game_file::operator=(const save_game_file& other)
{
  std::memcpy(bytes.data(), other.bytes.data(), 2 + version_size);
  for (int slot = 0; slot < slot_count; ++slot)
    set_slot(slot, other.get_slot(slot));
  std::memcpy(&bytes[last_slot_at], &other.bytes[last_slot_at], 4 + 14);
  return *this;
}

void save_game_file::make_new()
{
  // The zero fill also marks every slot unused, since the used byte is 0. The checksum stays 0
  // until store_checksum is called.
  bytes.fill(0);
  // Copies at most version_size - 1 characters, so the last byte of the field remains the
  // terminator.
  std::strncpy(reinterpret_cast<char*>(&bytes[2]), version_text, version_size - 1);
  set_last_slot(-1);
}

std::uint16_t save_game_file::get_checksum() const { return be_u16(&bytes[0]); }

std::uint16_t save_game_file::compute_checksum() const
{
  unsigned sum = 0;
  // Starts at 2 to leave out the checksum itself. Only the low 16 bits of the sum are returned, so
  // 65537 gives 1. Padding and unused slots count too.
  for (int at = 2; at < size; ++at)
    sum += bytes[static_cast<std::size_t>(at)];
  return static_cast<std::uint16_t>(sum);
}

void save_game_file::store_checksum() { put_be_u16(&bytes[0], compute_checksum()); }

bool save_game_file::version_matches() const
{
  return std::strncmp(reinterpret_cast<const char*>(&bytes[2]), version_text, version_size) == 0;
}

std::int32_t save_game_file::get_storage_id() const
{
  std::uint32_t sum = 0;
  // Unlike compute_checksum this includes the two checksum bytes and keeps 32 bits of the sum. The
  // order of the bytes has no influence, so different files can share an id.
  for (const std::uint8_t byte : bytes)
    sum += byte;
  return static_cast<std::int32_t>(sum);
}

game_data save_game_file::get_slot(int slot) const
{
  game_data record;
  if (!in_range(slot, slot_count, "slot"))
  {
    // A bad index gives a cleared record, not the defaults that the constructor has just filled
    // in.
    record.clear();
    return record;
  }
  // A plain copy, so the padding of the slot comes along with the fields.
  std::memcpy(record.data(), &bytes[static_cast<std::size_t>(slots_at + game_data::size * slot)], game_data::size);
  return record;
}

void save_game_file::set_slot(int slot, const game_data& record)
{
  if (!in_range(slot, slot_count, "slot"))
    return;
  // Reads the slot, assigns over it and writes it back. The assignment skips the padding, so the
  // bytes already in the file's gaps survive; copying the record straight in would replace them.
  game_data here = get_slot(slot);
  here = record;
  std::memcpy(&bytes[static_cast<std::size_t>(slots_at + game_data::size * slot)], here.data(), game_data::size);
}

bool save_game_file::is_slot_used(int slot) const
{
  // The byte at offset 4 of a record says whether the slot is in use; any nonzero value counts.
  return in_range(slot, slot_count, "slot") && bytes[static_cast<std::size_t>(slots_at + game_data::size * slot + 4)] != 0;
}

std::int32_t save_game_file::get_slot_level(int slot) const
{
  if (!in_range(slot, slot_count, "slot"))
    return 0;
  return be_s32(&bytes[static_cast<std::size_t>(slots_at + game_data::size * slot)]);
}

void save_game_file::mark_slot_unused(int slot)
{
  // Clears just the used byte. The rest of the record stays in place, so get_slot_level still
  // returns the old level.
  if (in_range(slot, slot_count, "slot"))
    bytes[static_cast<std::size_t>(slots_at + game_data::size * slot + 4)] = 0;
}

std::int32_t save_game_file::get_last_slot() const { return be_s32(&bytes[last_slot_at]); }
void save_game_file::set_last_slot(std::int32_t slot) { put_be_u32(&bytes[last_slot_at], static_cast<std::uint32_t>(slot)); }

sys_time_stuct save_game_file::get_date() const
{
  const std::uint8_t* at = &bytes[date_at];
  return {be_s16(at), be_s16(at + 2), be_s16(at + 4), be_s16(at + 6), be_s16(at + 8), be_s16(at + 10), be_s16(at + 12)};
}

void save_game_file::set_date(const sys_time_stuct& date)
{
  // This order must match the one get_date reads in: the year at date_at, then every two bytes the
  // next value, with the day of the week before the day.
  const std::int16_t values[7] = {date.year, date.month, date.day_of_week, date.day, date.hour, date.minute, date.second};
  for (int i = 0; i < 7; ++i)
    put_be_u16(&bytes[static_cast<std::size_t>(date_at + 2 * i)], static_cast<std::uint16_t>(values[i]));
}

// Judges an image that has just been read: returns the read result, or -3 for a bad checksum, and
// sets valid. Slots are dropped in memory only, and the stored checksum is not renewed.
std::int32_t save_game_file::validate(std::int32_t read_result, std::int32_t num_levels, bool& valid)
{
  // Computed before the loop, because clearing a used byte changes the sum.
  const bool sum_ok = get_checksum() == compute_checksum();
  // Results of 0 or below pass through unchanged, so a read failure is not turned into a checksum
  // failure.
  const std::int32_t result = read_result > 0 && !sum_ok ? -3 : read_result;
  // Needs a complete read as well as a good checksum and version. A wrong version alone makes the
  // file invalid, yet the result stays the byte count.
  valid = read_result == size && sum_ok && version_matches();
  for (int slot = 0; slot < slot_count; ++slot) {
    const std::int32_t level = get_slot_level(slot);
    // An invalid file loses all its slots. In a valid one a used slot must have a level from 1 to
    // num_levels - 1: with 10 levels, 9 is kept, while 0 and 10 are dropped.
    if (!valid || (is_slot_used(slot) && (level <= 0 || level >= num_levels)))
      mark_slot_unused(slot);
  }
  return result;
}
