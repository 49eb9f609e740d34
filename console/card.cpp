/*
 * Keeps each slot's card as an image in memory, which mount loads from the slot's host directory
 * and which the file calls then work on. A public call is first counted by card_call, which may
 * answer with an armed fault; then the slot's state is checked and the call reads the image or
 * changes it. File changes go through commit, which edits a copy, stores it and only then puts it
 * in the slot, so memory and host agree. Slots and faults are plain globals without a lock, so
 * calls must not overlap between threads.
 */
#include "console/card.h"

#include "console/byte_order.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace console::card {
namespace {

constexpr char image_name[] = "card.img";
constexpr char temporary_name[] = "card.img.tmp";
constexpr char magic[8] = {'T', 'K', 'C', 'A', 'R', 'D', '0', '1'};
// The terms follow the field order on the host: magic, device kind, size, sector size, encoding,
// formatted flag, one spare byte and file count, 28 bytes in all. An entry header likewise comes
// to 50. serialise and parse use fixed offsets that must change together with these sums.
constexpr std::size_t header_size = 8 + 4 + 4 + 4 + 2 + 1 + 1 + 4;
constexpr std::size_t entry_header_size = 1 + name_size + 4 + 1 + 4 + 2 + 2 + 4;
constexpr std::int32_t largest_card_mbits = 128;
// The largest image a card can need: its header, every directory entry and all its bytes.
constexpr std::uintmax_t largest_image_size =
    header_size + max_files * entry_header_size + std::uintmax_t{largest_card_mbits} * 1048576 / 8;

// A default entry is a free directory place, and deleting a file assigns one. The name stays
// shorter than name_size: create and rename refuse longer ones and parse cuts at 31 characters, so
// copying it into a 32-byte field leaves room for the terminator.
struct entry {
  bool used = false;
  std::string name;
  std::uint8_t banner_format = format_none;
  std::uint32_t icon_addr = no_icon;
  std::uint16_t icon_format = 0;
  std::uint16_t icon_speed = 0;
  std::uint32_t comment_addr = no_icon;
  std::vector<std::uint8_t> data;
};

struct image {
  image_layout layout;
  std::array<entry, max_files> files;
};

// mount answers broken for both missing and damaged.
enum class image_state { whole, missing, damaged };

// mounted and mount_result are separate because a broken card or one of another encoding still
// counts as mounted: format may repair it, while usable turns the other calls away with
// mount_result. The card member is meaningful only while mounted is true.
struct slot_state {
  std::filesystem::path root;
  bool mounted = false;
  std::int32_t mount_result = ready;
  detach_callback on_detach = nullptr;
  image card;
};

std::array<slot_state, slot_count> slots;

bool valid_slot(std::int32_t slot) { return slot >= 0 && slot < slot_count; }

// The call member is an absolute call number, not a distance from now; repeat matters for busy
// faults alone.
struct armed_fault {
  std::uint64_t call;
  fault kind;
  int repeat;
};

struct fault_state {
  std::uint64_t calls = 0;
  std::vector<armed_fault> armed;
};

fault_state faults;

void pull_out(std::int32_t slot);

// Every card call passes here first: it is counted, and a fault armed for it answers
// instead of the card (or takes the card out before the call runs).
std::optional<std::int32_t> card_call(std::int32_t slot)
{
  // Counting comes before any check of the slot, so a call with a bad slot number also uses up a
  // number.
  const std::uint64_t call = ++faults.calls;
  for (auto f = faults.armed.begin(); f != faults.armed.end(); ++f) {
    // A busy fault covers the calls from f->call up to but not including f->call + repeat; the
    // other kinds cover one call. Armed for call 12 with repeat 3, it answers calls 12, 13 and 14.
    // If two faults cover the same call, the one armed first answers.
    if (call < f->call || call >= f->call + static_cast<std::uint64_t>(f->kind == fault::busy ? f->repeat : 1))
      continue;
    // The kind is copied because the erase below invalidates f. A busy fault is erased on its last
    // call only: in the example above, at call 14, where 14 + 1 equals 12 + 3.
    const fault kind = f->kind;
    if (kind != fault::busy || call + 1 == f->call + static_cast<std::uint64_t>(f->repeat))
      faults.armed.erase(f);
    if (kind == fault::busy)
      return busy;
    if (kind == fault::io_error)
      return io_error;
    // The detach callback may run in here and make card calls of its own, which walk and change
    // the armed list. The fault is already erased, so it can't fire twice, and the loop is left
    // without touching f again.
    pull_out(slot);
    // No value means the call goes on; with its slot now empty, it finds no card by itself.
    return std::nullopt;
  }
  return std::nullopt;
}

// Numbers are big-endian. Free places are left out, and each file carries its directory number, so
// files keep their numbers across a reload even when there are gaps between them.
std::vector<std::uint8_t> serialise(const image& card)
{
  std::vector<std::uint8_t> out(header_size);
  std::memcpy(out.data(), magic, sizeof magic);
  put_be_u32(&out[8], card.layout.is_memory_card ? 0 : 1);
  put_be_u32(&out[12], static_cast<std::uint32_t>(card.layout.size_mbits));
  put_be_u32(&out[16], static_cast<std::uint32_t>(card.layout.sector_size));
  put_be_u16(&out[20], card.layout.encoding);
  out[22] = card.layout.formatted ? 1 : 0;
  std::uint32_t count = 0;
  for (const entry& file : card.files)
    count += file.used ? 1 : 0;
  put_be_u32(&out[24], count);
  for (std::size_t number = 0; number < card.files.size(); ++number) {
    const entry& file = card.files[number];
    if (!file.used)
      continue;
    // Zeroed first, so the bytes after the name are its terminator and padding.
    std::uint8_t head[entry_header_size] = {};
    head[0] = static_cast<std::uint8_t>(number);
    std::memcpy(&head[1], file.name.data(), file.name.size());
    put_be_u32(&head[33], static_cast<std::uint32_t>(file.data.size()));
    head[37] = file.banner_format;
    put_be_u32(&head[38], file.icon_addr);
    put_be_u16(&head[42], file.icon_format);
    put_be_u16(&head[44], file.icon_speed);
    put_be_u32(&head[46], file.comment_addr);
    out.insert(out.end(), std::begin(head), std::end(head));
    out.insert(out.end(), file.data.begin(), file.data.end());
  }
  return out;
}

// Needs only the first header_size bytes, which lets read_layout use it without the files. It
// fills card.layout even when it then refuses the values, so callers must drop the layout on
// false.
bool parse_header(const std::vector<std::uint8_t>& bytes, image& card)
{
  if (bytes.size() < header_size || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
    return false;
  card.layout.is_memory_card = be_u32(&bytes[8]) == 0;
  card.layout.size_mbits = be_s32(&bytes[12]);
  card.layout.sector_size = be_s32(&bytes[16]);
  card.layout.encoding = be_u16(&bytes[20]);
  card.layout.formatted = bytes[22] != 0;
  // No card is larger than 128 Mbit: a larger size, or sectors larger than the card, would
  // have files as large made in memory.
  return card.layout.size_mbits > 0 && card.layout.size_mbits <= largest_card_mbits && card.layout.sector_size > 0 &&
         std::int64_t{card.layout.sector_size} <= std::int64_t{card.layout.size_mbits} * 1048576 / 8;
}

// Expects a card with no used files, since a used place is taken as a duplicate number. On false
// the card may be half filled; load resets it.
bool parse(const std::vector<std::uint8_t>& bytes, image& card)
{
  if (!parse_header(bytes, card))
    return false;
  const std::uint32_t count = be_u32(&bytes[24]);
  std::size_t at = header_size;
  for (std::uint32_t n = 0; n < count; ++n) {
    // at never passes bytes.size(), because each step forward is checked against what is left.
    // That keeps this unsigned subtraction from wrapping, and comparing the remainder with length
    // avoids an overflowing sum.
    if (bytes.size() - at < entry_header_size)
      return false;
    const std::uint8_t* head = &bytes[at];
    if (head[0] >= max_files || card.files[head[0]].used)
      return false;
    entry& file = card.files[head[0]];
    const std::uint32_t length = be_u32(&head[33]);
    at += entry_header_size;
    if (bytes.size() - at < length)
      return false;
    file.used = true;
    // The search stops at 31 characters, so a name field without a terminator still gives a name
    // that fits.
    file.name.assign(reinterpret_cast<const char*>(&head[1]), strnlen(reinterpret_cast<const char*>(&head[1]), name_size - 1));
    file.banner_format = head[37];
    file.icon_addr = be_u32(&head[38]);
    file.icon_format = be_u16(&head[42]);
    file.icon_speed = be_u16(&head[44]);
    file.comment_addr = be_u32(&head[46]);
    file.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  // Bytes left over after the last entry make the image damaged too.
  return at == bytes.size();
}

// Leaves an empty, unformatted card of default geometry unless the result is whole; format relies
// on that geometry when it repairs a broken card.
image_state load(const std::filesystem::path& directory, image& card)
{
  card = image{};
  card.layout.formatted = false;
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(directory / image_name, failed);
  if (status.type() == std::filesystem::file_type::not_found)
    return image_state::missing;
  // Checked before opening, so that a directory or an oversized file is neither read nor given a
  // buffer.
  if (!image_fault(directory).empty())
    return image_state::damaged;
  std::ifstream in(directory / image_name, std::ios::binary | std::ios::ate);
  if (!in)
    return image_state::missing;
  // Read in one go: every probe of a slot reads the whole image.
  const std::streamoff size = in.tellg();
  std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // An empty file gets this far with no bytes and fails in parse, so it counts as damaged, not
  // missing.
  if (size < 0 || !in || !parse(bytes, card)) {
    card = image{};
    card.layout.formatted = false;
    return image_state::damaged;
  }
  return image_state::whole;
}

// The kind and geometry of a slot's card from the image's header alone; a card whose
// image is missing or damaged reads as an unformatted memory card of the usual geometry.
image_layout read_layout(const std::filesystem::path& directory)
{
  if (!image_fault(directory).empty())
    return image_layout{};
  std::ifstream in(directory / image_name, std::ios::binary);
  std::vector<std::uint8_t> head(header_size);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  image card;
  if (!in || !parse_header(head, card))
    return image_layout{};
  return card.layout;
}

// Whole or not at all: the old image stays until the new one is complete on the host.
bool store(const std::filesystem::path& directory, const image& card)
{
  const std::vector<std::uint8_t> bytes = serialise(card);
  // The temporary lies in the same directory, so the rename stays within one file system and can
  // replace the old image in a single step.
  const std::filesystem::path temporary = directory / temporary_name;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out)
      return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out write errors, such as a full disk, that buffering would
    // otherwise hide until after the check. The block then closes the stream before the rename,
    // which some hosts refuse for an open file.
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code failed;
  std::filesystem::rename(temporary, directory / image_name, failed);
  return !failed;
}

// For example, 4 Mbit is 524288 bytes, or 64 sectors of 8192. The sector size must not be zero;
// parse_header ensures this for loaded images.
std::int32_t total_sectors(const image_layout& layout)
{
  return static_cast<std::int32_t>(std::int64_t{layout.size_mbits} * 1048576 / 8 / layout.sector_size);
}

// The division is exact for files made by create, which accepts whole sectors only.
std::int32_t used_sectors(const image& card)
{
  std::int64_t sectors = 0;
  for (const entry& file : card.files)
    if (file.used)
      sectors += static_cast<std::int64_t>(file.data.size()) / card.layout.sector_size;
  return static_cast<std::int32_t>(sectors);
}

// A mounted card whose contents can be used; its slot state, or null with the reason.
slot_state* usable(std::int32_t slot, std::int32_t& why)
{
  if (!valid_slot(slot)) {
    why = fatal_error;
    return nullptr;
  }
  slot_state& state = slots[static_cast<std::size_t>(slot)];
  if (!state.mounted) {
    why = no_card;
    return nullptr;
  }
  if (state.mount_result != ready) {
    why = state.mount_result;
    return nullptr;
  }
  why = ready;
  return &state;
}

// A card call on a mounted, usable card: counted (answered by a fault armed for it), then
// the slot checked; its slot state, or null with the call's result in why.
slot_state* usable_call(std::int32_t slot, std::int32_t& why)
{
  if (const auto faulted = card_call(slot)) {
    why = *faulted;
    return nullptr;
  }
  return usable(slot, why);
}

// Null for a number out of range or a free place. The -1 that close leaves in a file_info ends
// here as well.
entry* file_of(slot_state& state, std::int32_t file_no)
{
  if (file_no < 0 || file_no >= max_files || !state.card.files[static_cast<std::size_t>(file_no)].used)
    return nullptr;
  return &state.card.files[static_cast<std::size_t>(file_no)];
}

// Names are compared exactly, case included; -1 means no such file.
std::int32_t find(const image& card, const char* name)
{
  for (std::size_t number = 0; number < card.files.size(); ++number)
    if (card.files[number].used && card.files[number].name == name)
      return static_cast<std::int32_t>(number);
  return -1;
}

// Applies a change to a copy of the card and keeps it only when it reached the host.
template <typename change_t>
std::int32_t commit(slot_state& state, change_t change)
{
  image changed = state.card;
  const std::int32_t outcome = change(changed);
  if (outcome != ready)
    return outcome;
  if (!store(state.root, changed))
    return io_error;
  state.card = std::move(changed);
  return ready;
}

// C8 takes one byte a pixel and RGB5A3 two; any other format takes no space.
std::uint32_t image_bytes(std::uint8_t format, std::uint32_t pixels)
{
  if (format == format_c8)
    return pixels;
  if (format == format_rgb5a3)
    return pixels * 2;
  return 0;
}

// Without an icon address the data follows the 64-byte comment, or starts at 0 when there is no
// comment either. Otherwise the banner and icons are added up from icon_addr, and the comment
// address plays no part. With icon_addr 0, a C8 banner and two C8 icons (icon_format 5, icon_speed
// 5): 3072 + 512 for the banner and its palette, 2 × 1024 for the icons and 512 for their palette
// give 6144.
std::uint32_t data_offset(const entry& file)
{
  if (file.icon_addr == no_icon)
    return file.comment_addr == no_icon ? 0 : file.comment_addr + 64;
  std::uint32_t offset = file.icon_addr + image_bytes(file.banner_format, 96 * 32);
  if (file.banner_format == format_c8)
    offset += 512;
  // C8 icons share one palette of 512 bytes, so it is added once after the loop, however many
  // there are.
  bool shared_palette = false;
  for (int icon = 0; icon < 8; ++icon) {
    if (((file.icon_speed >> (2 * icon)) & 3) == 0)
      break;
    const auto format = static_cast<std::uint8_t>((file.icon_format >> (2 * icon)) & 3);
    offset += image_bytes(format, 32 * 32);
    shared_palette = shared_palette || format == format_c8;
  }
  return offset + (shared_palette ? 512 : 0);
}

}  // namespace

// A missing file is no fault, as it stands for a card never formatted. Both load and read_layout
// ask here before opening the image.
std::string image_fault(const std::filesystem::path& directory)
{
  const std::filesystem::path path = directory / image_name;
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(path, failed);
  if (status.type() == std::filesystem::file_type::not_found)
    return {};
  if (status.type() != std::filesystem::file_type::regular)
    return path.string() + ": not a regular file";
  const std::uintmax_t size = std::filesystem::file_size(path, failed);
  if (failed)
    return path.string() + ": cannot be read";
  if (size > largest_image_size)
    return path.string() + ": " + std::to_string(size) + " bytes, more than the " +
           std::to_string(largest_image_size) + " of the largest card";
  return {};
}

void set_slot_root(std::int32_t slot, const std::filesystem::path& directory)
{
  if (!valid_slot(slot))
    return;
  slot_state& state = slots[static_cast<std::size_t>(slot)];
  // Setting the same directory again leaves a mounted card alone. When the directory differs,
  // mounted is cleared before the callback, so card calls made from it find the slot unmounted;
  // the new root is set only after it returns.
  if (state.mounted && directory != state.root) {
    state.mounted = false;
    if (state.on_detach)
      state.on_detach(slot, no_card);
  }
  state.root = directory;
}

// Replaces any image already in the directory. A slot mounted from there keeps its copy in memory,
// and its next change writes that copy over the new image.
bool make_image(const std::filesystem::path& directory, const image_layout& layout)
{
  std::error_code failed;
  std::filesystem::create_directories(directory, failed);
  image card;
  card.layout = layout;
  return !failed && store(directory, card);
}

namespace {

void pull_out(std::int32_t slot)
{
  if (valid_slot(slot))
    set_slot_root(slot, {});
}

// Does the probing without counting a call, so that mount can use it and still count once. A
// directory without an image passes as a 4 Mbit card with 8192-byte sectors; only mount finds it
// unformatted. The outputs are written on success alone and may be null.
std::int32_t probe_slot(std::int32_t slot, std::int32_t* size_mbits, std::int32_t* sector_size)
{
  if (!valid_slot(slot))
    return fatal_error;
  const slot_state& state = slots[static_cast<std::size_t>(slot)];
  std::error_code ignored;
  if (state.root.empty() || !std::filesystem::is_directory(state.root, ignored))
    return no_card;
  const image_layout layout = read_layout(state.root);
  if (!layout.is_memory_card)
    return wrong_device;
  if (size_mbits)
    *size_mbits = layout.size_mbits;
  if (sector_size)
    *sector_size = layout.sector_size;
  return ready;
}

// Resetting the entry frees its sectors and its number, which create may then give to another
// file.
std::int32_t delete_number(slot_state& state, std::int32_t file_no)
{
  if (!file_of(state, file_no))
    return no_file;
  return commit(state, [&](image& card) {
    card.files[static_cast<std::size_t>(file_no)] = entry{};
    return ready;
  });
}

}  // namespace

void inject_fault(std::uint64_t call, fault kind, int repeat)
{
  // The distance becomes an absolute number here: after 10 calls, inject_fault(2, ...) is stored
  // for call 12. A distance or repeat below 1 is taken as 1.
  faults.armed.push_back({faults.calls + std::max<std::uint64_t>(call, 1), kind, std::max(repeat, 1)});
}

void clear_faults()
{
  faults = fault_state{};
}

std::uint64_t get_call_count()
{
  return faults.calls;
}

std::int32_t probe_ex(std::int32_t slot, std::int32_t* size_mbits, std::int32_t* sector_size)
{
  if (const auto faulted = card_call(slot))
    return *faulted;
  return probe_slot(slot, size_mbits, sector_size);
}

std::int32_t mount(std::int32_t slot, void* work_area, detach_callback on_detach)
{
  if (const auto faulted = card_call(slot))
    return *faulted;
  const std::int32_t probed = probe_slot(slot, nullptr, nullptr);
  if (probed != ready)
    return probed;
  // The work area only has to be there; nothing is stored in it. The returns up to this point
  // leave an earlier mount of the slot as it was.
  if (!work_area)
    return fatal_error;
  slot_state& state = slots[static_cast<std::size_t>(slot)];
  const image_state loaded = load(state.root, state.card);
  // Set even when the result below is broken or encoding, because format needs a mounted slot and
  // the detach callback must still run for such a card.
  state.mounted = true;
  state.on_detach = on_detach;
  if (loaded != image_state::whole || !state.card.layout.formatted)
    state.mount_result = broken;
  else if (state.card.layout.encoding != console_encoding)
    state.mount_result = encoding;
  else
    state.mount_result = ready;
  return state.mount_result;
}

std::int32_t check(std::int32_t slot)
{
  std::int32_t why = ready;
  // The returned state isn't needed: why holds the result in every case, ready included.
  usable_call(slot, why);
  return why;
}

std::int32_t unmount(std::int32_t slot)
{
  if (const auto faulted = card_call(slot))
    return *faulted;
  if (!valid_slot(slot))
    return fatal_error;
  slot_state& state = slots[static_cast<std::size_t>(slot)];
  if (!state.mounted)
    return no_card;
  // The detach callback doesn't run, since it is for a card that leaves its slot. Changes are
  // already on the host, so dropping the image loses nothing.
  state.mounted = false;
  state.card = image{};
  return ready;
}

std::int32_t format(std::int32_t slot)
{
  if (const auto faulted = card_call(slot))
    return *faulted;
  // Only mounted is asked for, not usable, which would refuse the broken and wrongly encoded cards
  // that formatting is meant to bring back.
  if (!valid_slot(slot) || !slots[static_cast<std::size_t>(slot)].mounted)
    return valid_slot(slot) ? no_card : fatal_error;
  slot_state& state = slots[static_cast<std::size_t>(slot)];
  image blank;
  // The geometry is kept but no files are. A card that loaded as missing or damaged has the
  // default layout here.
  blank.layout = state.card.layout;
  blank.layout.formatted = true;
  blank.layout.encoding = console_encoding;
  if (!store(state.root, blank))
    return io_error;
  state.card = std::move(blank);
  state.mount_result = ready;
  return ready;
}

std::int32_t free_blocks(std::int32_t slot, std::int32_t* free_bytes, std::int32_t* free_files)
{
  std::int32_t why = ready;
  const slot_state* state = usable_call(slot, why);
  if (!state)
    return why;
  // An empty 4 Mbit card has 64 - 5 = 59 free sectors, reported as 483328 bytes. The count can
  // fall below zero on a very small or overfull card, hence the clamp below.
  const std::int32_t sectors = total_sectors(state->card.layout) - system_blocks - used_sectors(state->card);
  std::int32_t files = 0;
  for (const entry& file : state->card.files)
    files += file.used ? 0 : 1;
  if (free_bytes)
    *free_bytes = (sectors > 0 ? sectors : 0) * state->card.layout.sector_size;
  if (free_files)
    *free_files = files;
  return ready;
}

std::int32_t create(std::int32_t slot, const char* name, std::uint32_t length, file_info* info)
{
  std::int32_t why = ready;
  slot_state* state = usable_call(slot, why);
  if (!state)
    return why;
  if (!name || !info || std::strlen(name) >= name_size)
    return name ? name_too_long : fatal_error;
  const auto sector = static_cast<std::uint32_t>(state->card.layout.sector_size);
  if (length == 0 || length % sector != 0)
    return fatal_error;
  std::int32_t number = -1;
  // number is set inside the change but reaches info only after the card is stored, so a failed
  // create leaves info untouched.
  const std::int32_t outcome = commit(*state, [&](image& card) -> std::int32_t {
    if (find(card, name) >= 0)
      return exist;
    for (std::size_t n = 0; n < card.files.size() && number < 0; ++n)
      if (!card.files[n].used)
        number = static_cast<std::int32_t>(n);
    if (number < 0)
      return no_entry;
    // Signed and 64 bits wide, so that a negative room compares as less than any length and the
    // file is refused.
    const std::int64_t room = total_sectors(card.layout) - system_blocks - used_sectors(card);
    if (length / sector > room)
      return insufficient_space;
    entry& file = card.files[static_cast<std::size_t>(number)];
    file = entry{};
    file.used = true;
    file.name = name;
    file.data.assign(length, 0);
    return ready;
  });
  if (outcome == ready)
    *info = file_info{slot, number};
  return outcome;
}

std::int32_t open(std::int32_t slot, const char* name, file_info* info)
{
  std::int32_t why = ready;
  const slot_state* state = usable_call(slot, why);
  if (!state)
    return why;
  if (!name || !info)
    return fatal_error;
  // The file_info receives just the slot and this number. It refers to whatever file holds the
  // number at the time of a later call, so it survives a rename but not a delete.
  const std::int32_t number = find(state->card, name);
  if (number < 0)
    return no_file;
  *info = file_info{slot, number};
  return ready;
}

std::int32_t fast_open(std::int32_t slot, std::int32_t file_no, file_info* info)
{
  std::int32_t why = ready;
  slot_state* state = usable_call(slot, why);
  if (!state)
    return why;
  if (!info)
    return fatal_error;
  if (!file_of(*state, file_no))
    return no_file;
  *info = file_info{slot, file_no};
  return ready;
}

std::int32_t close(file_info* info)
{
  // A null info is passed on as slot -1, which counts the call and can meet a fault; pull_out
  // ignores such a slot.
  if (const auto faulted = card_call(info ? info->slot : -1))
    return *faulted;
  if (!info || !valid_slot(info->slot))
    return fatal_error;
  // Nothing is left to write, as each write has already reached the host. The -1 makes later reads
  // and writes through this info answer no_file.
  info->file_no = -1;
  return ready;
}

namespace {

// The open file behind info when the byte range lies inside it; otherwise null, with the
// card's result in why.
const entry* file_range(file_info* info, const void* bytes, std::int32_t length, std::int32_t offset,
                        slot_state*& state, std::int32_t& why)
{
  why = ready;
  // usable, not usable_call: read and write have already counted their call.
  state = info ? usable(info->slot, why) : nullptr;
  if (!state) {
    why = info ? why : fatal_error;
    return nullptr;
  }
  const entry* file = file_of(*state, info->file_no);
  if (!file) {
    why = no_file;
    return nullptr;
  }
  // The signs are tested first, so the casts keep their values and the sum can't wrap. In a file
  // of 8192 bytes, offset 8000 with length 192 passes and 193 gives fatal_error; a length of 0 is
  // allowed even at the very end.
  if (!bytes || length < 0 || offset < 0 ||
      static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > file->data.size()) {
    why = fatal_error;
    return nullptr;
  }
  return file;
}

}

std::int32_t read(file_info* info, void* buffer, std::int32_t length, std::int32_t offset)
{
  if (const auto faulted = card_call(info ? info->slot : -1))
    return *faulted;
  slot_state* state = nullptr;
  std::int32_t why = ready;
  const entry* file = file_range(info, buffer, length, offset, state, why);
  if (!file)
    return why;
  std::memcpy(buffer, file->data.data() + offset, static_cast<std::size_t>(length));
  return ready;
}

std::int32_t write(file_info* info, const void* data, std::int32_t length, std::int32_t offset)
{
  if (const auto faulted = card_call(info ? info->slot : -1))
    return *faulted;
  slot_state* state = nullptr;
  std::int32_t why = ready;
  if (!file_range(info, data, length, offset, state, why))
    return why;
  // The entry file_range found belongs to the live card, so only its number is taken into the
  // change, which looks the file up again in the copy.
  const std::int32_t number = info->file_no;
  return commit(*state, [&](image& card) {
    std::memcpy(card.files[static_cast<std::size_t>(number)].data.data() + offset, data, static_cast<std::size_t>(length));
    return ready;
  });
}

std::int32_t get_status(std::int32_t slot, std::int32_t file_no, stat* status)
{
  std::int32_t why = ready;
  slot_state* state = usable_call(slot, why);
  if (!state)
    return why;
  // A number outside the directory is a fatal_error, while a free place within it is no_file.
  if (!status || file_no < 0 || file_no >= max_files)
    return fatal_error;
  const entry* file = file_of(*state, file_no);
  if (!file)
    return no_file;
  *status = stat{};
  // The reset above zeroed the field, and a name has at most 31 characters, so the copy stays
  // terminated.
  std::memcpy(status->file_name, file->name.data(), file->name.size());
  status->length = static_cast<std::uint32_t>(file->data.size());
  status->banner_format = file->banner_format;
  status->icon_addr = file->icon_addr;
  status->icon_format = file->icon_format;
  status->icon_speed = file->icon_speed;
  status->comment_addr = file->comment_addr;
  status->offset_data = data_offset(*file);
  return ready;
}

std::int32_t set_status(std::int32_t slot, std::int32_t file_no, const stat* status)
{
  std::int32_t why = ready;
  slot_state* state = usable_call(slot, why);
  if (!state)
    return why;
  if (!status)
    return fatal_error;
  if (!file_of(*state, file_no))
    return no_file;
  // Only the fields that describe banner, icons and comment are taken; the name, length and
  // offset_data in status are ignored.
  return commit(*state, [&](image& card) {
    entry& file = card.files[static_cast<std::size_t>(file_no)];
    file.banner_format = status->banner_format;
    file.icon_addr = status->icon_addr;
    file.icon_format = status->icon_format;
    file.icon_speed = status->icon_speed;
    file.comment_addr = status->comment_addr;
    return ready;
  });
}

std::int32_t fast_delete(std::int32_t slot, std::int32_t file_no)
{
  std::int32_t why = ready;
  slot_state* state = usable_call(slot, why);
  if (!state)
    return why;
  return delete_number(*state, file_no);
}

std::int32_t delete_file(std::int32_t slot, const char* name)
{
  std::int32_t why = ready;
  slot_state* state = usable_call(slot, why);
  if (!state)
    return why;
  // A null name is treated like an unknown one and gives no_file.
  const std::int32_t number = name ? find(state->card, name) : -1;
  return number < 0 ? no_file : delete_number(*state, number);
}

std::int32_t rename(std::int32_t slot, const char* old_name, const char* new_name)
{
  std::int32_t why = ready;
  slot_state* state = usable_call(slot, why);
  if (!state)
    return why;
  if (!old_name || !new_name)
    return fatal_error;
  if (std::strlen(new_name) >= name_size)
    return name_too_long;
  return commit(*state, [&](image& card) -> std::int32_t {
    const std::int32_t number = find(card, old_name);
    if (number < 0)
      return no_file;
    // This also finds the file itself, so renaming a file to its present name answers exist.
    if (find(card, new_name) >= 0)
      return exist;
    card.files[static_cast<std::size_t>(number)].name = new_name;
    return ready;
  });
}

}  // namespace console::card
