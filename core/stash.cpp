/*
 * Loads packed archives of named members and hands out their bytes. open_stash puts a level
 * archive's stored part into the big buffer, its temp part into auxiliary RAM and its index into a
 * tree, then lays out slots for auxiliary archives behind the stored data. swap_in_aux_stash fills
 * one of those slots from a second file with the same header and index format. Lookups search the
 * level index first and the occupied slots after it. get_memory_image returns pointers to stored
 * members, while open, read and close copy temp members out of auxiliary RAM. The archive state is
 * static and shared by all read handles.
 */
#include "core/stash.h"

#include "core/aram_mgr.h"
#include "console/byte_order.h"
#include "core/developer_options.h"
#include "core/memory.h"
#include "core/os_file.h"
#include "core/error.h"
#include "core/filespec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

const pstring unused_type("unused???");
const pstring raw_type("raw");
const pstring mesh_p_type("ps2mesh");
const pstring anml_type("anml");
const pstring tim2_type("tim2");
const pstring snml_type("snml");
const pstring ifl_type("ifl");
const pstring mesh_x_type("xbmesh");
const pstring texture_x_type("dds");
const pstring sxl_type("sxl");
const pstring sxb_type("sxb");
const pstring mesh_type("gcmesh");
const pstring texture_type("gctex");
const pstring anmb_type("anmb");
const pstring snmb_type("snmb");
const pstring coll_type("coll");
const pstring colb_type("colb");
const pstring unknown_type("unknown???");

const pstring stash::none_assigned_pstr("n/a");

uint32_t stash_index_entry::insert_counter = 0;
// Lookups by name need this to be true, because it makes compare order entries by name.
bool stash_index_entry::alpha_sorted_mode = true;

char stash::stash_filename[filename_size];
char stash::list_filename[filename_size];
char stash::aux_stash_table_filename[filename_size];
stash_header stash::header;
AvlTree<stash_index_entry> stash::index_tree;
unsigned char* stash::big_ass_buffer = nullptr;
int stash::big_ass_buffer_max = 0;
// stored_buf and aux_stored_buf point into big_ass_buffer and are not freed on their own. temp_buf
// is an address in auxiliary RAM, with 0 for no block.
unsigned char* stash::stored_buf = nullptr;
uint32_t stash::stored_buf_end = 0;
unsigned char* stash::aux_stored_buf = nullptr;
uint32_t stash::aux_stored_buf_end = 0;
unsigned long stash::temp_buf = 0;
uint32_t stash::temp_buf_end = 0;
bool stash::stash_file_is_open = false;
stash::stash_t stash::type = stash::target_this_console;
unsigned stash::max_aux_stash_runtime_buffers[aux_kind_count];
unsigned stash::max_aux_stash_sizes[aux_kind_count];
stash::aux_stash_runtime_buffer_t stash::aux_stash_runtime_buffer[aux_kind_count][max_slots_per_kind];
std::vector<stash::aux_stash_table_t> stash::aux_stash_table;
std::vector<uint32_t> stash::aux_stashes_to_export;
bool stash::big_buffer_on_loan = false;

namespace {

constexpr uint32_t temp_staging_size = 8192;
// The aligned delete must be given the same alignment as the aligned new, so both use this
// constant.
constexpr std::size_t big_buffer_alignment = 128;

// Shifting the value apart makes the result independent of the host's byte order: 0x1234 is stored
// as 34 12.
void put_le_u16(void* p, uint16_t v)
{
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  std::memcpy(p, b, 2);
}

void put_le_u32(void* p, uint32_t v)
{
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::memcpy(p, b, 4);
}

void put_u64(unsigned char* p, uint64_t v, bool little_endian)
{
  // The order of the two halves has to follow the byte order as well: low word first for
  // little-endian, high word first for big-endian.
  if (little_endian)
  {
    put_le_u32(p, uint32_t(v));
    put_le_u32(p + 4, uint32_t(v >> 32));
  }
  else
  {
    put_be_u32(p, uint32_t(v >> 32));
    put_be_u32(p + 4, uint32_t(v));
  }
}

// Sizes of the parts of an archive as they were loaded.
struct loaded_parts
{
  // These are the limits member_fits tests against. A part that was not loaded counts as 0 bytes,
  // which drops every member of it that has a size.
  uint32_t stored;
  uint32_t temp;
};

// Every part the header names must lie inside the file.
bool part_fits(const char* path, const char* part, uint64_t offset, uint64_t length, int64_t file_size)
{
  // An empty part passes whatever its offset is. The sum cannot wrap: even the index length, a
  // product of two 32-bit values, leaves room in 64 bits for a 32-bit offset.
  if (length == 0 || offset + length <= uint64_t(file_size))
    return true;
  error("Stash file %s is refused: its %s (offset %llu, %llu bytes) does not fit in the file (%lld bytes)", path,
        part, static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length),
        static_cast<long long>(file_size));
  return false;
}

bool layout_fits(const stash_header& h, int64_t file_size, bool level_archive, const char* path)
{
  // Without this test the index length would come out as 0 and pass part_fits, however many
  // entries the header claims.
  if (h.index_entries != 0 && h.index_entry_size == 0)
  {
    error("Stash file %s is refused: its %u index entries have no size", path, h.index_entries);
    return false;
  }
  // The parts are tested in turn and the first misfit ends the check, so one error is reported per
  // file. The 12 bytes of the aux block hold the slot counts that open_stash reads, and a slot's
  // archive is not asked for them.
  return part_fits(path, "stored part", h.stored_offset, h.stored_size, file_size) &&
         part_fits(path, "temp part", h.temp_offset, h.temp_size, file_size) &&
         part_fits(path, "index", h.index_offset, uint64_t(h.index_entries) * h.index_entry_size, file_size) &&
         (!level_archive || part_fits(path, "aux block", h.aux_offset, 12, file_size));
}

// A member must lie inside the part that holds it.
bool member_fits(const stash_index_entry& entry, const loaded_parts& loaded, const char* path)
{
  // Offsets count from the start of the member's own part, not from the start of the file. In a
  // part of 1000 bytes, offset 900 with size 100 fits and size 101 does not. The sum is made in 64
  // bits so that a huge offset cannot wrap round to a small one.
  const uint32_t part = entry.stored ? loaded.stored : loaded.temp;
  if (uint64_t(entry.offset) + entry.size <= part)
    return true;
  error("Stash file %s: member %s (offset %u, size %u) lies outside its %s part (%u bytes) and is left out", path,
        entry.name.unpack_string(), entry.offset, entry.size, entry.stored ? "stored" : "temp", part);
  return false;
}

bool valid_kind(long kind)
{
  // Takes a long so that a number parsed from text can be tested before it is cast to the enum or
  // used as an array index.
  return kind >= 0 && kind < stash::aux_kind_count;
}

// Everything a reader needs to know of one archive file while it is being read.
struct archive_file
{
  // Borrowed, not copied: the caller's string must outlive this object. open_stash passes a static
  // buffer, and the slot loader passes a local one declared before the object.
  const char* path;
  os_file file;
  int64_t file_size = 0;

  explicit archive_file(const char* name) : path(name), file(stringx(name), 1) {}
};

// Reads and checks the header: magic, revision and that every part lies inside the file.
bool read_header(archive_file& archive, stash_header& header, bool level_archive)
{
  // layout_fits needs this size as well, so it is taken before anything is read.
  archive.file_size = archive.file.get_size();
  alignas(32) unsigned char bytes[stash_header::disc_size];
  if (archive.file_size < stash_header::disc_size ||
      archive.file.read(bytes, stash_header::disc_size) != int(stash_header::disc_size))
  {
    error("Stash file %s is too short to hold its header", archive.path);
    return false;
  }
  // The caller's header is overwritten from here on even if the file is then refused, so its
  // fields count only after a true result.
  header.from_disc(bytes);
  if (header.magic != stash_header::valid_magic)
  {
    vrxPrintf("Error: not a valid stash file.\n");
    error("Stash file %s is refused", archive.path);
    return false;
  }
  if (header.revision != stash_header::current_revision)
  {
    vrxPrintf("error: stash file %s is of version %d, and the current version is %d\n", archive.path,
              int(header.revision), int(stash_header::current_revision));
    return false;
  }
  header.print_load_info(archive.path);
  return layout_fits(header, archive.file_size, level_archive, archive.path);
}

// Copies the temporary part into a new block of auxiliary RAM; `loaded` ends at 0 after a
// short read. False when the block cannot be had.
bool read_temp_part(archive_file& archive, const stash_header& header, unsigned long& block,
                    uint32_t& loaded)
{
  // Cleared first, so that each early return leaves the caller without a block. An archive with no
  // temp part succeeds with both at 0.
  block = 0;
  loaded = 0;
  if (header.temp_size == 0)
    return true;
  // File data passes through this main memory buffer in pieces: a part of 20000 bytes takes reads
  // of 8192, 8192 and 3616 bytes, each followed by a copy to auxiliary RAM.
  auto* staging = static_cast<unsigned char*>(arch_memalign(32, temp_staging_size));
  if (!staging)
    return false;
  block = aram_mgr::arch_malloc(header.temp_size);
  if (!block)
  {
    error("Stash file %s: the temp part (%u bytes) does not fit in auxiliary RAM", archive.path, header.temp_size);
    arch_free(staging);
    return false;
  }
  loaded = header.temp_size;
  archive.file.set_fp(int(header.temp_offset), os_file::FP_BEGIN);
  for (uint32_t done = 0; done < header.temp_size;)
  {
    int piece = int(std::min(temp_staging_size, header.temp_size - done));
    if (archive.file.read(staging, piece) != piece)
    {
      vrxPrintf("Error reading temp portion of buffer\n");
      // The function still returns true and the caller keeps the block and must free it. With
      // loaded at 0, read_index then leaves out the temp members that have a size, while stored
      // members stay usable.
      loaded = 0;
      break;
    }
    aram_mgr::mem2aram(block + done, reinterpret_cast<unsigned long>(staging), unsigned(piece));
    done += uint32_t(piece);
  }
  arch_free(staging);
  return true;
}

// Builds the index entries of an archive into `tree`; a member that does not lie inside the
// part it names is reported and left out. False when the index cannot be read.
bool read_index(archive_file& archive, const stash_header& header, const loaded_parts& loaded,
                AvlTree<stash_index_entry>& tree, const signed char* slot_aux_index)
{
  const uint64_t bytes = uint64_t(header.index_entries) * header.index_entry_size;
  if (header.index_entries == 0)
    return true;
  auto* buffer = static_cast<unsigned char*>(arch_memalign(64, bytes));
  if (!buffer)
  {
    vrxPrintf("Error allocating memory for index buffer (size %d)\n", int(bytes));
    return false;
  }
  archive.file.set_fp(int(header.index_offset), os_file::FP_BEGIN);
  // The header flag has the same effect as a failed read, and the read is not even tried when it
  // is set.
  if ((header.flags & stash_header::index_unreadable) || archive.file.read(buffer, int(bytes)) != int(bytes))
  {
    vrxPrintf("Error reading index block, perhaps the file is bad?\n");
    arch_free(buffer);
    return false;
  }
  for (uint32_t i = 0; i < header.index_entries; ++i)
  {
    auto* entry = new stash_index_entry;
    entry->from_disc(buffer + uint64_t(i) * header.index_entry_size, header.index_entry_size);
    // Members of a slot get the table index of the archive they came from, replacing the value on
    // disc, because slot_of later uses it to find the slot. The level archive passes null and
    // keeps the value from disc.
    if (slot_aux_index)
      entry->aux_index = *slot_aux_index;
    if (!member_fits(*entry, loaded, archive.path))
    {
      delete entry;
      continue;
    }
    // An unchanged count shows that the tree did not take the entry. It still belongs to this
    // function then and must be deleted, or it would leak.
    const int before = tree.count;
    tree.add(entry);
    if (tree.count == before)
      delete entry;
  }
  arch_free(buffer);
  return true;
}

// Where a slot member's archive currently lives, or null.
stash::aux_stash_runtime_buffer_t* slot_of(const stash_index_entry& entry)
{
  // Goes from the entry's aux_index to the table record, and from the record's kind and
  // runtime_slot to the slot. A runtime_slot of -1 means that the archive is not swapped in. The
  // kind is tested as well, since both values index the slot array.
  stash::aux_stash_table_t* record = stash::lookup_aux_stash_name_by_index(char(entry.aux_index));
  if (!record || record->runtime_slot < 0 || record->runtime_slot >= stash::max_slots_per_kind ||
      !valid_kind(record->kind))
    return nullptr;
  return &stash::aux_stash_runtime_buffer[record->kind][record->runtime_slot];
}

// Finds a member in the level index, then in the occupied slots.
stash_index_entry* find_member(const pstring& name, bool& in_slot)
{
  // The search compares entries with entries, so the name is wrapped in a temporary one. On equal
  // names the level index wins, then the lowest kind, then the lowest slot.
  stash_index_entry key(name);
  in_slot = false;
  if (TreeNode<stash_index_entry>* node = stash::index_tree.find(&key))
    return node->data;
  for (int kind = 0; kind < stash::aux_kind_count; ++kind)
  {
    const unsigned slots = std::min<unsigned>(stash::max_aux_stash_runtime_buffers[kind], stash::max_slots_per_kind);
    for (unsigned s = 0; s < slots; ++s)
    {
      stash::aux_stash_runtime_buffer_t& slot = stash::aux_stash_runtime_buffer[kind][s];
      // An empty slot carries this index, so its tree need not be searched.
      if (slot.aux_index == stash::none_assigned_index)
        continue;
      if (TreeNode<stash_index_entry>* node = slot.index_tree.find(&key))
      {
        in_slot = true;
        return node->data;
      }
    }
  }
  return nullptr;
}

// A member of a slot counts only while its archive sits in a slot.
bool slot_member_present(const stash_index_entry& entry)
{
  return entry.aux_index != stash::none_assigned_index && slot_of(entry) != nullptr;
}

bool copy_path(char (&field)[stash::filename_size], const char* text, const char* what)
{
  // A path that is too long is refused rather than cut, and the field keeps its earlier content.
  // Null counts as length 0. The copy takes length + 1 bytes to include the terminator, which is
  // why length must stay below filename_size.
  const std::size_t length = text ? std::strlen(text) : 0;
  if (length >= stash::filename_size)
  {
    error("The %s path is longer than %u characters and is refused", what, stash::filename_size - 1);
    return false;
  }
  std::memcpy(field, text ? text : "", length + 1);
  return true;
}

// Parses a whole token as a decimal number.
// A whole number that fits a long; one beyond it is no number.
bool token_number(const char* token, long& value)
{
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  value = std::strtol(token, &end, 10);
  // The three tests reject a token without digits, one with trailing characters such as 12k, and a
  // value that strtol had to clamp.
  return end != token && *end == '\0' && errno != ERANGE;
}

// Only the temp block is given back here. The stored data lies in the big buffer, which stays
// allocated for the next level, so its pointers are merely cleared.
void release_level_data()
{
  stash::index_tree.dispose();
  if (stash::temp_buf)
    aram_mgr::arch_free(stash::temp_buf);
  stash::temp_buf = 0;
  stash::temp_buf_end = 0;
  stash::stored_buf = nullptr;
  stash::stored_buf_end = 0;
  stash::aux_stored_buf = nullptr;
  stash::aux_stored_buf_end = 0;
  stash::stash_file_is_open = false;
}

void release_slots()
{
  for (int kind = 0; kind < stash::aux_kind_count; ++kind)
  {
    // With the counts at 0, find_member searches no slot and swap_in_aux_stash refuses each slot
    // number. The inner loop still visits the whole array rather than the counted slots, so that
    // no auxiliary RAM block is left behind.
    stash::max_aux_stash_sizes[kind] = 0;
    stash::max_aux_stash_runtime_buffers[kind] = 0;
    for (stash::aux_stash_runtime_buffer_t& slot : stash::aux_stash_runtime_buffer[kind])
    {
      slot.empty_slot();
      slot.stored_base = nullptr;
      slot.stored_capacity = 0;
      slot.kind = stash::aux_stash_enum(kind);
    }
  }
}

// Lays the slots out after the level's stored part; false when they do not fit the buffer.
bool lay_out_slots()
{
  // Slot counts and sizes per kind must be set before this runs. With 1000 bytes of stored data
  // and two slots of 300 bytes, the bases lie at 1000 and 1300 and the area ends at 1600.
  stash::aux_stored_buf = stash::big_ass_buffer + stash::stored_buf_end;
  uint64_t end = stash::stored_buf_end;
  for (int kind = 0; kind < stash::aux_kind_count; ++kind)
    for (unsigned s = 0; s < stash::max_aux_stash_runtime_buffers[kind]; ++s)
    {
      stash::aux_stash_runtime_buffer_t& slot = stash::aux_stash_runtime_buffer[kind][s];
      slot.kind = stash::aux_stash_enum(kind);
      slot.aux_index = stash::none_assigned_index;
      slot.stored_capacity = stash::max_aux_stash_sizes[kind];
      slot.temp_address = 0;
      slot.temp_size = 0;
      // A slot that would pass the end of the buffer gets no base, but the loop goes on adding so
      // that the error below can report the full size needed.
      slot.stored_base = end + slot.stored_capacity <= uint64_t(stash::big_ass_buffer_max)
                             ? stash::big_ass_buffer + end
                             : nullptr;
      end += slot.stored_capacity;
    }
  if (end > uint64_t(stash::big_ass_buffer_max))
  {
    error("Aux stored (%d) + regular stored (%d) is larger (%d) than the big ass buffer max (%d).\n",
          int(end - stash::stored_buf_end), int(stash::stored_buf_end), int(end), stash::big_ass_buffer_max);
    return false;
  }
  stash::aux_stored_buf_end = uint32_t(end);
  return true;
}

}  // namespace

// ---- header ---------------------------------------------------------------------------

void stash_header::from_disc(const unsigned char* bytes)
{
  // Fields are picked out by byte offset, so neither struct padding nor the host's byte order
  // affects the result. magic and revision are the only 16-bit fields and share the word at offset
  // 4.
  index_offset = be_u32(bytes + 0);
  magic = be_u16(bytes + 4);
  revision = be_u16(bytes + 6);
  index_entries = be_u32(bytes + 8);
  index_entry_size = be_u32(bytes + 12);
  stored_offset = be_u32(bytes + 16);
  stored_size = be_u32(bytes + 20);
  aux_offset = be_u32(bytes + 24);
  aux_entries = be_u32(bytes + 28);
  temp_offset = be_u32(bytes + 32);
  temp_size = be_u32(bytes + 36);
  flags = be_u32(bytes + 40);
}

void stash_header::to_disc(unsigned char* bytes, bool little_endian) const
{
  // Clears the bytes that no field covers, so the output does not depend on what the buffer held
  // before.
  std::memset(bytes, 0, disc_size);
  // Each conditional yields a function pointer, so the little-endian and big-endian writers must
  // keep identical signatures.
  const auto u32 = little_endian ? put_le_u32 : put_be_u32;
  const auto u16 = little_endian ? put_le_u16 : put_be_u16;
  u32(bytes + 0, index_offset);
  u16(bytes + 4, magic);
  u16(bytes + 6, revision);
  u32(bytes + 8, index_entries);
  u32(bytes + 12, index_entry_size);
  u32(bytes + 16, stored_offset);
  u32(bytes + 20, stored_size);
  u32(bytes + 24, aux_offset);
  u32(bytes + 28, aux_entries);
  u32(bytes + 32, temp_offset);
  u32(bytes + 36, temp_size);
  // The flags are written big-endian in both modes.
  put_be_u32(bytes + 40, flags);
}

void stash_header::print_load_info(const char* path) const
{
  vrxPrintf("\nLoading from stash file %s\n", path);
  print_fields();
}

void stash_header::print_fields() const
{
  vrxPrintf("\tmagic #    %11x\t\trevision  %12u\n", unsigned(magic), unsigned(revision));
  vrxPrintf("\theader size    %7u\t\tindex entries %8u\n", disc_size, index_entries);
  vrxPrintf("\tindex entry size    %u\t\tindex offset %9u\n", index_entry_size, index_offset);
  vrxPrintf("\tstored offset %8u\t\tstored size %10u\n", stored_offset, stored_size);
  vrxPrintf("\ttemp offset %10u\t\ttemp size %12u\n", temp_offset, temp_size);
  vrxPrintf("\taux offset %11u\t\taux entries %10u\n", aux_offset, aux_entries);
}

// ---- index entries --------------------------------------------------------------------

stash_index_entry::stash_index_entry() : insert_order(insert_counter)
{
  name.clear();
}

stash_index_entry::stash_index_entry(const pstring& key) : stash_index_entry()
{
  name = key;
}

stash_index_entry::~stash_index_entry()
{
  // The entry owns data, so it must be null or come from new[].
  delete[] data;
}

int stash_index_entry::compare(stash_index_entry* other) const
{
  // A lookup key carries only a name and the current insert_counter, so outside alphabetical mode
  // it is matched by order and not by its name. Changing the mode while a tree holds entries would
  // break that tree's ordering.
  if (alpha_sorted_mode)
    return name.compare(other->name);
  if (insert_order == other->insert_order)
    return 0;
  return insert_order < other->insert_order ? -1 : 1;
}

void stash_index_entry::from_disc(const unsigned char* record, uint32_t record_size)
{
  // The image is first filled with this entry's present values and then overlaid with the record.
  // A short record therefore leaves the later fields as they were: one of 48 bytes does not touch
  // padded_size or insert_order. Bytes beyond disc_size are ignored.
  unsigned char image[disc_size];
  // Big-endian, to match the way the fields are read back below.
  to_disc(image, false);
  std::memcpy(image, record, std::min(record_size, disc_size));
  name = pstring::load_be(image);
  offset = be_u32(image + 32);
  size = be_u32(image + 36);
  type = image[40];
  aux_kind = image[41];
  aux_index = static_cast<int8_t>(image[42]);
  reserved_43 = image[43];
  stored = image[44];
  included = image[45];
  used = image[46];
  reserved_47 = image[47];
  padded_size = be_u32(image + 52);
  insert_order = be_u32(image + 56);
  reserved_60 = be_u32(image + 60);
}

void stash_index_entry::to_disc(unsigned char* bytes, bool little_endian) const
{
  const auto u32 = little_endian ? put_le_u32 : put_be_u32;
  // The name fills the bytes before offset 32, one 64-bit word at a time.
  for (int w = 0; w < pstring::word_count; ++w)
    put_u64(bytes + 8 * w, name.word(w), little_endian);
  u32(bytes + 32, offset);
  u32(bytes + 36, size);
  bytes[40] = type;
  bytes[41] = aux_kind;
  bytes[42] = static_cast<unsigned char>(aux_index);
  bytes[43] = reserved_43;
  bytes[44] = stored;
  bytes[45] = included;
  bytes[46] = used;
  bytes[47] = reserved_47;
  // These four bytes are written as 0, and from_disc does not read them.
  put_be_u32(bytes + 48, 0);
  u32(bytes + 52, padded_size);
  // insert_order and reserved_60 stay big-endian in both modes, unlike offset, size and
  // padded_size.
  put_be_u32(bytes + 56, insert_order);
  put_be_u32(bytes + 60, reserved_60);
}

// ---- big load buffer ------------------------------------------------------------------

void stash::acquire_stash_bufferspace(int size)
{
  // The old buffer goes first, so the old and new ones never exist together. Stored data and slot
  // bases point into it, so call free_stored before replacing it.
  release_stash_bufferspace();
  if (size <= 0)
    return;
  big_ass_buffer = static_cast<unsigned char*>(
      ::operator new(std::size_t(size), std::align_val_t(big_buffer_alignment), std::nothrow));
  // The nothrow form gives null on failure, and the recorded size must then be 0, as a size of 0
  // or less also leaves it.
  big_ass_buffer_max = big_ass_buffer ? size : 0;
}

void stash::release_stash_bufferspace()
{
  if (big_ass_buffer)
    ::operator delete(big_ass_buffer, std::align_val_t(big_buffer_alignment));
  big_ass_buffer = nullptr;
  big_ass_buffer_max = 0;
}

unsigned char* stash::pimp_out_the_big_ass_buffer(unsigned int)
{
  if (!big_ass_buffer)
    return nullptr;
  // Both ends are tested because a level without a stored part can still have slots laid out in
  // the buffer.
  if (stored_buf_end != 0 || aux_stored_buf_end != 0)
  {
    error("The big ass buffer holds the level's stored data and cannot be lent");
    return nullptr;
  }
  // While this is set, open_stash refuses to load, since reading the stored part would overwrite
  // the borrower's data.
  big_buffer_on_loan = true;
  return big_ass_buffer;
}

void stash::return_the_big_ass_buffer()
{
  big_buffer_on_loan = false;
}

// ---- the level archive ----------------------------------------------------------------

bool stash::open_stash(const char* archive_path, const char* aux_definitions_path)
{
  // The previous level is dropped before anything is checked, so a failed open leaves no archive
  // loaded rather than the old one.
  free_stored();
  if (!copy_path(stash_filename, archive_path, "stash file"))
    return false;
  archive_file archive(stash_filename);
  if (!archive.file.is_file_open())
    return false;
  if (big_buffer_on_loan)
  {
    error("Stash file %s cannot be loaded while the big ass buffer is lent out", stash_filename);
    return false;
  }
  if (!read_header(archive, header, true))
    return false;

  alignas(32) unsigned char aux_block[32];
  archive.file.set_fp(int(header.aux_offset), os_file::FP_BEGIN);
  if (archive.file.read(aux_block, 12) != 12)
  {
    error("Stash file %s: the aux block cannot be read", stash_filename);
    return false;
  }
  // Counts are kept in a local array until the parts and index are loaded. A failure before that
  // leaves the shared counts at the 0 that free_stored gave them.
  unsigned slot_counts[aux_kind_count];
  for (int kind = 0; kind < aux_kind_count; ++kind)
  {
    slot_counts[kind] = be_u32(aux_block + 4 * kind);
    // The counts come straight from the file and later bound loops over an array of
    // max_slots_per_kind slots.
    if (slot_counts[kind] > unsigned(max_slots_per_kind))
    {
      error("Stash file %s asks for %u slots of aux kind %d; at most %d are possible", stash_filename,
            slot_counts[kind], kind, max_slots_per_kind);
      return false;
    }
  }

  if (header.stored_size != 0)
  {
    if (!big_ass_buffer)
    {
      vrxPrintf("Error allocating memory for stored buffer (size %d)\n", int(header.stored_size));
      return false;
    }
    if (header.stored_size > uint32_t(big_ass_buffer_max))
    {
      error("Stored buffer is larger (%d) than the big ass buffer max (%d).\n", int(header.stored_size),
            big_ass_buffer_max);
      return false;
    }
    archive.file.set_fp(int(header.stored_offset), os_file::FP_BEGIN);
    // stored_buf and stored_buf_end are set only after a full read, so a failure here has nothing
    // to undo.
    if ((header.flags & stash_header::stored_unreadable) ||
        archive.file.read(big_ass_buffer, int(header.stored_size)) != int(header.stored_size))
    {
      vrxPrintf("Error reading stored portion of the buffer\n");
      return false;
    }
    stored_buf = big_ass_buffer;
    stored_buf_end = header.stored_size;
  }

  // The order matters: the index is checked against the sizes really loaded, so temp_buf_end must
  // be final before read_index gets it. If the index fails, release_level_data frees the temp
  // block.
  if (!read_temp_part(archive, header, temp_buf, temp_buf_end) ||
      !read_index(archive, header, {stored_buf_end, temp_buf_end}, index_tree, nullptr))
  {
    release_level_data();
    return false;
  }
  for (int kind = 0; kind < aux_kind_count; ++kind)
    max_aux_stash_runtime_buffers[kind] = slot_counts[kind];
  stash_file_is_open = true;
  archive.file.close();

  // The definitions give the slot sizes, so they must be read before lay_out_slots. A missing
  // definitions file does not fail the open: the sizes stay 0 and the slots get no capacity.
  if (copy_path(aux_stash_table_filename, aux_definitions_path, "aux stash definitions"))
    import_aux_stash_definitions(aux_stash_table_filename);
  if (!lay_out_slots())
  {
    // The level counts as open by now, so everything is released again, the open flag included.
    free_stored();
    return false;
  }
  return true;
}

void stash::close_stash()
{
  // This frees nothing. get_memory_image and file_exists stop finding members, while the loaded
  // data stays in place until free_stored.
  stash_file_is_open = false;
}

void stash::free_stored()
{
  // Index entries, their trees and the auxiliary RAM blocks go away here, so image pointers,
  // entries and read handles obtained earlier must not be used afterwards.
  clear_aux_stash_table();
  release_slots();
  release_level_data();
}

bool stash::get_memory_image(const pstring& name, unsigned char*& data, int& size, stash_index_entry*& entry)
{
  if (!stash_file_is_open)
    return false;
  if (chatty_load())
    vrxPrintf("trying to find image %s in the stash\n", name.unpack_string());
  bool in_slot = false;
  stash_index_entry* found = find_member(name, in_slot);
  // A temporary member lives in auxiliary RAM: there is no image of it in main memory.
  if (!found || !found->stored)
    return false;
  unsigned char* base = stored_buf;
  // A member's offset is relative to its own archive's stored part, so a slot member needs its
  // slot's base instead of the level's.
  if (in_slot)
  {
    aux_stash_runtime_buffer_t* slot = slot_of(*found);
    if (!slot)
      return false;
    base = slot->stored_base;
  }
  if (!base)
    return false;
  // The output arguments are written only from here on, so a false result leaves them untouched.
  found->used = 1;
  data = base + found->offset;
  size = int(found->size);
  entry = found;
  return true;
}

bool stash::file_exists(const pstring& name)
{
  if (!stash_file_is_open)
    return false;
  bool in_slot = false;
  stash_index_entry* found = find_member(name, in_slot);
  if (!found)
    return false;
  // Unlike get_memory_image, this also accepts temp members, because it does not look at the
  // stored flag.
  return !in_slot || slot_member_present(*found);
}

// ---- auxiliary archives ---------------------------------------------------------------

void stash::aux_stash_table_t::set_name(const pstring& new_name)
{
  name = new_name;
  // The file name is first derived from the name itself. The definitions reader then replaces it
  // with the file given in the record.
  set_file_name(name.unpack_string());
}

void stash::aux_stash_table_t::set_file_name(const char* path)
{
  // Keeps the directory, drops the extension and cuts the base name to 8 characters:
  // dir\longfilename.ext becomes dir\longfile. The dot is searched for after the last backslash,
  // so one in a directory name does not count.
  const char* slash = std::strrchr(path, '\\');
  const std::size_t dir_length = slash ? std::size_t(slash - path + 1) : 0;
  const char* base = path + dir_length;
  const char* dot = std::strrchr(base, '.');
  const std::size_t base_length = std::min<std::size_t>(dot ? std::size_t(dot - base) : std::strlen(base), 8);
  // The directory gets the space first and the base name what remains, with one byte always kept
  // for the terminator.
  const std::size_t keep_dir = std::min(dir_length, std::size_t(file_name_size - 1));
  const std::size_t keep_base = std::min(base_length, file_name_size - 1 - keep_dir);
  std::memcpy(file_name, path, keep_dir);
  std::memcpy(file_name + keep_dir, base, keep_base);
  file_name[keep_dir + keep_base] = '\0';
}

bool stash::import_aux_stash_definitions(const char* path)
{
  // Cleared before the file is opened, so an unreadable file leaves an empty table rather than the
  // previous one.
  clear_aux_stash_table();
  os_file file(stringx(path), 1);
  if (!file.is_file_open())
    return false;
  const int length = file.get_size();
  if (length <= 0)
    return false;
  auto* text = static_cast<char*>(arch_memalign(32, std::size_t(length) + 32));
  if (!text)
    return false;
  const int got = file.read(text, length);
  // The extra bytes in the allocation leave room for this terminator even after a full read. A
  // failed read becomes an empty text, which gives no records and still returns true.
  text[got > 0 ? got : 0] = '\0';
  file.close();

  // Commas and line ends count alike, so a record is simply the next four tokens, wherever the
  // lines break: name, file, kind and stored size.
  const char* separators = ", \t\n\r";
  char* save = nullptr;
  for (char* token = strtok_r(text, separators, &save); token; token = strtok_r(nullptr, separators, &save))
  {
    const char* fields[4] = {token, nullptr, nullptr, nullptr};
    // Stops at the first missing token, leaving the rest null, so testing the last field is enough
    // to see that a record is complete.
    for (int i = 1; i < 4 && fields[i - 1]; ++i)
      fields[i] = strtok_r(nullptr, separators, &save);
    if (!fields[3])
    {
      error("Aux stash definitions %s end with an incomplete record (%s)", path, fields[0]);
      break;
    }
    long kind = 0;
    long stored_size = 0;
    // The kind must pass before it is used below to index the size array. A record refused here is
    // skipped and reading goes on with the next four tokens.
    if (!token_number(fields[2], kind) || !valid_kind(kind) || !token_number(fields[3], stored_size) ||
        stored_size < 0 || stored_size > 0x7FFFFFFFL)
    {
      error("Aux stash definitions %s: record %s has a bad kind (%s) or size (%s) and is refused", path,
            fields[0], fields[2], fields[3]);
      continue;
    }
    // Positions in this table are kept in signed 8-bit fields. With at most 127 records the
    // highest index is 126, which fits.
    if (aux_stash_table.size() >= 127)
    {
      error("Aux stash definitions %s hold more records than the table can index; %s is refused", path,
            fields[0]);
      continue;
    }
    aux_stash_table_t record;
    record.set_name(pstring(fields[0]));
    record.set_file_name(fields[1]);
    record.kind = aux_stash_enum(kind);
    record.runtime_slot = -1;
    // The size belongs to the kind and not to the record: lay_out_slots uses it as the capacity
    // for the kind's slots.
    max_aux_stash_sizes[kind] = unsigned(stored_size);
    aux_stash_table.push_back(record);
  }
  arch_free(text);
  return true;
}

void stash::clear_aux_stash_table()
{
  // Entries refer to table records by position, so indices handed out earlier mean nothing after
  // this.
  aux_stash_table.clear();
  stash_index_entry::insert_counter = 0;
}

char stash::lookup_aux_stash_index_by_name(const pstring& name, aux_stash_enum kind)
{
  // Name and kind must both match, so the same name may appear once under each kind.
  for (std::size_t i = 0; i < aux_stash_table.size(); ++i)
    if (aux_stash_table[i].kind == kind && aux_stash_table[i].name == name)
      return char(i);
  return none_assigned_index;
}

char stash::add_aux_stash_name(const pstring& name, aux_stash_enum kind)
{
  // Adding a known archive returns its existing index. New records go only at the end, so earlier
  // indices stay valid until the table is cleared.
  const char found = lookup_aux_stash_index_by_name(name, kind);
  if (found != none_assigned_index)
    return found;
  if (!valid_kind(kind) || aux_stash_table.size() >= 127)
  {
    error("Aux stash %s (kind %d) cannot be added to the aux stash table", name.unpack_string(), int(kind));
    return none_assigned_index;
  }
  aux_stash_table_t record;
  record.set_name(name);
  record.kind = kind;
  record.runtime_slot = -1;
  aux_stash_table.push_back(record);
  return char(aux_stash_table.size() - 1);
}

stash::aux_stash_table_t* stash::lookup_aux_stash_name_by_index(char index)
{
  // The table holds at most 127 records, so a negative index is rejected whether char is signed or
  // not: as an unsigned value it would be 128 or more. The returned pointer lasts only until the
  // table grows or is cleared.
  if (index < 0 || std::size_t(index) >= aux_stash_table.size())
    return nullptr;
  return &aux_stash_table[std::size_t(index)];
}

void stash::swap_in_aux_stash(aux_stash_enum kind, const pstring& name, int slot)
{
  if (!valid_kind(kind) || slot < 0 || unsigned(slot) >= max_aux_stash_runtime_buffers[kind])
  {
    error("Aux stash %s cannot go into slot %d of kind %d: no such slot", name.unpack_string(), slot, int(kind));
    return;
  }
  const char index = lookup_aux_stash_index_by_name(name, kind);
  if (index == none_assigned_index)
  {
    error("Aux stash %s of kind %d is not in the aux stash table", name.unpack_string(), int(kind));
    return;
  }
  aux_stash_runtime_buffer_t& target = aux_stash_runtime_buffer[kind][slot];
  // The outgoing archive's record must be detached before empty_slot, which erases the index that
  // leads to it. Otherwise slot_of would still point its members at this slot.
  if (aux_stash_table_t* previous = lookup_aux_stash_name_by_index(target.aux_index))
    previous->runtime_slot = -1;
  target.empty_slot();
  if (!target.swap_in_data_from_disk(index))
  {
    // A failed load can leave an index, a temp block or some entries behind, so the slot is
    // emptied once more.
    target.empty_slot();
    return;
  }
  // Set only after a complete load, because slot_of takes a valid runtime_slot to mean that the
  // data is there.
  aux_stash_table[std::size_t(index)].runtime_slot = static_cast<signed char>(slot);
}

void stash::swap_out_aux_stash_temp(aux_stash_enum, int) {}

void stash::set_aux_stash_runtime_buffer_max(aux_stash_enum kind, unsigned int count)
{
  // The count bounds indexing into the slot array, so it may not exceed that array's size.
  if (!valid_kind(kind) || count > unsigned(max_slots_per_kind))
  {
    error("Aux kind %d cannot have %u runtime slots", int(kind), count);
    return;
  }
  max_aux_stash_runtime_buffers[kind] = count;
}

unsigned stash::get_aux_stash_runtime_buffer_max(aux_stash_enum kind)
{
  return valid_kind(kind) ? max_aux_stash_runtime_buffers[kind] : 0;
}

void stash::add_aux_stash_to_export(const aux_stash_t& context)
{
  // The step through a signed 32-bit value extends the sign, so an index of -1 is queued as
  // 0xFFFFFFFF.
  aux_stashes_to_export.push_back(uint32_t(int32_t(context.index)));
}

stash::aux_stash_runtime_buffer_t::~aux_stash_runtime_buffer_t()
{
  empty_slot();
}

void stash::aux_stash_runtime_buffer_t::clear_index_tree()
{
  if (index_tree.count)
    index_tree.dispose();
}

void stash::aux_stash_runtime_buffer_t::empty_slot()
{
  // The stored base and capacity are kept, as they belong to the layout and the next archive needs
  // them. Since the address is cleared after the free, emptying a slot twice does no harm.
  if (temp_address)
    aram_mgr::arch_free(temp_address);
  temp_address = 0;
  temp_size = 0;
  aux_index = none_assigned_index;
  clear_index_tree();
}

bool stash::aux_stash_runtime_buffer_t::swap_in_data_from_disk(char new_aux_index)
{
  // Set before loading because read_index copies it into each entry. On a false return the caller
  // has to empty the slot.
  aux_index = static_cast<signed char>(new_aux_index);
  const aux_stash_table_t* record = lookup_aux_stash_name_by_index(new_aux_index);
  if (!record)
    return false;
  char path[filename_size];
  const int length =
      std::snprintf(path, sizeof path, "heroes\\%s%s", record->file_name, extension_of(stash_filename));
  // snprintf returns the length it wanted to write, so this also catches a path that was cut
  // short.
  if (length < 0 || std::size_t(length) >= sizeof path)
    return false;
  archive_file archive(path);
  if (!archive.file.is_file_open())
    return false;
  // A local header, so that the level archive's header in stash::header stays as it is.
  stash_header archive_header;
  if (!read_header(archive, archive_header, false))
    return false;
  // Slots lie one behind the other in the big buffer, so a larger part would run into the next
  // slot.
  if (archive_header.stored_size > stored_capacity)
  {
    error("Aux stored buffer (%d) is bigger than the reserved aux runtime stored space (%d).\n",
          int(archive_header.stored_size), int(stored_capacity));
    return false;
  }
  if (archive_header.stored_size != 0)
  {
    archive.file.set_fp(int(archive_header.stored_offset), os_file::FP_BEGIN);
    const int wanted = int(archive_header.stored_size);
    if ((archive_header.flags & stash_header::stored_unreadable) ||
        archive.file.read(stored_base, wanted) != wanted)
    {
      vrxPrintf("Error reading stored portion of the system buffer\n");
      return false;
    }
  }
  if (!read_temp_part(archive, archive_header, temp_address, temp_size))
    return false;
  // After a short read the block exists but holds nothing usable, so it is freed at once.
  if (temp_size == 0 && temp_address)
  {
    aram_mgr::arch_free(temp_address);
    temp_address = 0;
  }
  return read_index(archive, archive_header, {archive_header.stored_size, temp_size}, index_tree,
                    &aux_index);
}

// ---- read handle ----------------------------------------------------------------------

bool stash::open(const pstring& member_name)
{
  // Opening the same member again while the handle is open reuses its entry and skips the search.
  // Both values must be fetched before close, which clears them.
  stash_index_entry* found = entry;
  bool in_slot = in_aux;
  if (!found || !(found->name == member_name))
    found = find_member(member_name, in_slot);
  close();
  // Only temp members can be opened this way; stored ones are reached through get_memory_image. A
  // failed open leaves the handle closed, even if it was open before.
  if (!found || found->stored || (in_slot && !slot_member_present(*found)))
    return false;
  if (in_slot)
    address = slot_of(*found)->temp_address + found->offset;
  else
    address = temp_buf + found->offset;
  in_aux = in_slot;
  entry = found;
  position = 0;
  size = found->size;
  is_open = true;
  at_end = false;
  return true;
}

bool stash::open(const char* member_name)
{
  return open(pstring(member_name));
}

void stash::close()
{
  // The handle owns neither the entry nor the memory, so closing only resets its fields.
  entry = nullptr;
  is_open = false;
  at_end = false;
  in_aux = false;
  position = 0;
  size = 0;
  address = 0;
}

int stash::read(void* buffer, int count)
{
  if (!is_open || !entry || count < 0)
    return 0;
  entry->used = 1;
  if (position >= size)
  {
    at_end = true;
    return 0;
  }
  // Reaching the end exactly also sets at_end. With size 100 and position 90, asking for 10 or for
  // 20 bytes both return 10 and set it. The sum is made in 64 bits so that it cannot wrap.
  if (uint64_t(position) + uint64_t(count) >= size)
  {
    at_end = true;
    count = int(size - position);
  }
  aram_mgr::aram2mem(reinterpret_cast<unsigned long>(buffer), address + position, unsigned(count));
  position += uint32_t(count);
  return count;
}

unsigned long stash::get_ptr_temp_file()
{
  if (!is_open || !entry)
    return 0;
  entry->used = 1;
  // This is the auxiliary RAM address of the member's first byte, whatever the read position. It
  // is not a main memory pointer, so the data must be copied out, as read does with aram2mem.
  return address;
}
