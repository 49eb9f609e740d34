/*
 * Builds a level or auxiliary archive on the development host from a text list of files.
 * create_stash sets the shared stash state, has read_list_file load and pad the listed files into
 * index_tree, and then computes the header from the accumulated sizes. The header comes first in
 * the file, so the members are all in memory before anything is written. write_tree then walks the
 * tree once per section, with the index after the data because the data passes assign its offsets.
 * create_aux_stashes repeats this for the auxiliary archives queued for export.
 */
#include "core/stash_builder.h"

#include "console/byte_order.h"
#include "core/file_manager.h"
#include "core/os_file.h"
#include "core/stash.h"
#include "core/error.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

bool g_stash_creator = false;
const char* g_stash_creator_scene = nullptr;
const char* g_stash_creator_stash = nullptr;
const char* g_stash_creator_hero = nullptr;


namespace {

// Has to equal the number of stash_t values, which index the arrays sized by it.
constexpr int target_count = 4;
constexpr uint8_t out = stash_member_type::unused_member;
// Keeps every archive readable through the disc layer's signed sizes.
constexpr uint64_t max_archive_bytes = 0x7FFF0000u;

// Big load buffer of each target.
constexpr uint32_t target_capacity[target_count] = {14270000, 67108864, 8506016, 17825792};

// type[t] is the member type for target t. For example .gcmesh gives mesh_member at index 2,
// target_this_console, and is left out for the other three.
struct extension_type
{
  const char* extension;
  uint8_t type[target_count];
};

constexpr extension_type extension_types[] = {
    {".ps2mesh", {mesh_p_member, out, out, out}},
    {".xbmesh", {out, out, out, mesh_x_member}},
    {".gcmesh", {out, out, mesh_member, out}},
    {".snd", {hack_member, hack_member, hack_member, hack_member}},
    {".wav", {hack_member, hack_member, out, hack_member}},
    {".anml", {anml_member, anml_member, anml_member, anml_member}},
    {".anmb", {raw_member, raw_member, raw_member, raw_member}},
    {".tm2", {tim2_member, tim2_member, tim2_member, tim2_member}},
    {".gct", {texture_member, texture_member, texture_member, texture_member}},
    {".snml", {snml_member, snml_member, snml_member, snml_member}},
    {".snmb", {raw_member, raw_member, raw_member, raw_member}},
    {".ifl", {ifl_member, ifl_member, ifl_member, ifl_member}},
    {".sxl", {sxl_member, sxl_member, sxl_member, sxl_member}},
    {".sxb", {sxb_member, sxb_member, sxb_member, sxb_member}},
    {".coll", {coll_member, coll_member, coll_member, coll_member}},
    {".colb", {colb_member, colb_member, colb_member, colb_member}},
    {".dds", {texture_x_member, texture_x_member, texture_x_member, texture_x_member}},
    {".tga", {out, raw_member, raw_member, raw_member}},
};

// Running state of one build.
bool write_failed = false;

// Reads stash::type, so create_stash must set the target before the header or index is converted.
bool little_endian_target()
{
  return stash::type != stash::target_this_console;
}

// The extension includes its dot and is compared in packed form. One that is not in the table
// becomes raw_member and so lands in the temporary part.
uint8_t member_type_for(const char* extension)
{
  const pstring packed(extension);
  for (const extension_type& e : extension_types)
    if (pstring(e.extension) == packed)
      return e.type[stash::type];
  return raw_member;
}

const char* root_directory()
{
  return file_manager::instance ? file_manager::instance->root_dir : "";
}

// A short write sets write_failed and writing goes on; create_stash looks at the flag once, after
// closing the file.
void write_bytes(int file, const void* bytes, uint32_t count)
{
  if (count != 0 && host_write(file, bytes, int(count)) != int(count))
    write_failed = true;
}

// Cuts the first line off text and swallows the whole run of line breaks behind it, so
// "a\r\n\r\nb" yields "a" and leaves "b". Non-empty text loses at least one character per call,
// which is what ends the callers' loops.
std::string_view next_line(std::string_view& text)
{
  const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
  const std::string_view line = text.substr(0, end);
  std::size_t next = end;
  while (next < text.size() && (text[next] == '\r' || text[next] == '\n'))
    ++next;
  text.remove_prefix(next);
  return line;
}

// Accepts a decimal number that fills the whole token: "12" passes, "12x" and an empty token fail.
bool parse_number(std::string_view token, long& value)
{
  // strtol needs a terminated string and a string_view has no terminator, hence the copy; tokens
  // of 24 characters or more are refused.
  char digits[24];
  if (token.empty() || token.size() >= sizeof digits)
    return false;
  std::memcpy(digits, token.data(), token.size());
  digits[token.size()] = '\0';
  char* end = nullptr;
  value = std::strtol(digits, &end, 10);
  return *end == '\0';
}

// Leading separators are skipped, so a run of spaces counts as one. The separator after the token
// stays in line until the next call, and an exhausted line gives an empty token.
std::string_view next_token(std::string_view& line, char separator)
{
  while (!line.empty() && line.front() == separator)
    line.remove_prefix(1);
  const std::size_t end = std::min(line.find(separator), line.size());
  const std::string_view token = line.substr(0, end);
  line.remove_prefix(end);
  return token;
}

// "$ auxtype KIND needs COUNT"
void read_header_line(std::string_view line)
{
  std::string_view token = next_token(line, ' ');
  if (token == "$")
    token = next_token(line, ' ');
  if (token != "auxtype")
    return;
  long kind = 0;
  long count = 0;
  // The && order consumes the words from left to right. "$ auxtype 1 needs 2" gives kind 1 and
  // count 2; the word between the numbers must be there but its text is not checked.
  const bool numbers = parse_number(next_token(line, ' '), kind) &&
                       !next_token(line, ' ').empty() && parse_number(next_token(line, ' '), count);
  if (!numbers || kind < 0 || kind >= stash::aux_kind_count || count < 0 || count > stash::max_slots_per_kind)
  {
    error("Stash list %s: bad aux type line '%.*s' is ignored", stash::list_filename, int(line.size()),
          line.data());
    return;
  }
  stash::max_aux_stash_runtime_buffers[kind] = unsigned(count);
}

// The sum is made in 64 bits because three 32-bit sizes could wrap and appear to fit.
bool fits_in_archive(uint32_t added)
{
  return uint64_t(stash::header.stored_size) + stash::header.temp_size + added <= max_archive_bytes;
}

// Adds a member to the archive being built; the entry is consumed.
void take_entry(stash_index_entry* entry, char aux_index)
{
  // Lines for other archives get this far too. In a level build aux_index is -1, so a member
  // tagged with an auxiliary table index is deleted here.
  if (!entry->included || entry->aux_index != aux_index)
  {
    delete entry;
    return;
  }
  if (!fits_in_archive(entry->padded_size))
  {
    error("Stash %s would grow too large; %s is left out", stash::stash_filename, entry->name.unpack_string());
    delete entry;
    return;
  }
  (entry->stored ? stash::header.stored_size : stash::header.temp_size) += entry->padded_size;
  // Set before add, since the tree may be ordered by list position and needs the final value to
  // place the entry.
  entry->insert_order = stash_index_entry::insert_counter++;
  stash::index_tree.add(entry);
}

// One file line of the list: "KIND,AUX NAME,PATH"; scene animations are counted for the
// resident member.
void read_file_line(std::string_view line, char aux_index, uint32_t& largest_snmb, bool& saw_snmb)
{
  // In "1,HERO,models\a.gcmesh" the commas are at 1 and 6, giving kind 1, name "HERO" and path
  // "models\a.gcmesh". Later commas stay part of the path.
  const std::size_t first = line.find(',');
  const std::size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
  long kind = 0;
  if (second == std::string_view::npos || !parse_number(line.substr(0, first), kind) || kind < 0 ||
      kind >= stash::aux_kind_count)
  {
    error("Stash list %s: line '%.*s' is not KIND,AUX NAME,PATH and is skipped", stash::list_filename,
          int(line.size()), line.data());
    return;
  }
  const std::string_view aux_name = line.substr(first + 1, second - first - 1);
  const std::string_view relative = line.substr(second + 1);

  char path[stash::filename_size];
  const int path_length = std::snprintf(path, sizeof path, "%s%.*s", root_directory(), int(relative.size()),
                                        relative.data());
  // snprintf returns the length it needed, so a value of at least the buffer size means the path
  // was cut.
  if (path_length < 0 || std::size_t(path_length) >= sizeof path)
  {
    error("Stash list %s: path '%.*s' is too long and is skipped", stash::list_filename, int(relative.size()),
          relative.data());
    return;
  }
  // Only a backslash separates directories here; without one the whole path is the file name.
  const char* file_name = std::strrchr(path, '\\');
  file_name = file_name ? file_name + 1 : path;
  const std::size_t name_length = std::strlen(file_name);
  if (name_length == 0 || name_length > 40)
  {
    error("Stash list %s: file name of '%s' is empty or longer than 40 characters and is skipped",
          stash::list_filename, path);
    return;
  }
  const char* dot = std::strrchr(file_name, '.');
  const char* extension = dot ? dot : "";

  auto* entry = new stash_index_entry;
  // A line of kind 0 belongs to the archive being built; a higher kind replaces this index with
  // that of the named auxiliary archive.
  entry->aux_index = static_cast<int8_t>(aux_index);
  if (kind > 0)
  {
    char aux_text[41];
    // A longer auxiliary name is cut to 40 characters, whereas a file name over that length is
    // rejected above.
    const int aux_length = int(std::min<std::size_t>(aux_name.size(), 40));
    std::snprintf(aux_text, sizeof aux_text, "%.*s", aux_length, aux_name.data());
    entry->aux_kind = uint8_t(kind);
    // Registers the name even when a level build drops the member later, which is how a level list
    // fills the auxiliary table.
    entry->aux_index = static_cast<int8_t>(stash::add_aux_stash_name(pstring(aux_text), stash::aux_stash_enum(kind)));
    // This check must stay: a failed registration returns -1, the level archive's own index, and
    // take_entry would put the member into the level.
    if (entry->aux_index == stash::none_assigned_index)
    {
      delete entry;
      return;
    }
  }
  entry->name = pstring(file_name);
  entry->type = member_type_for(extension);
  if (entry->type == unused_member)
  {
    if (stash::type == stash::target_console_p)
      vrxPrintf("File %s not included in the console P version of the stash.\n", path);
    else if (stash::type == stash::target_desktop)
      vrxPrintf("File %s not included in the pc version of the stash.\n", path);
    delete entry;
    return;
  }
  int file = host_fopen(path, HOST_READ);
  unsigned char* data = nullptr;
  // data stays null if the open fails and may hold a partial read otherwise, so the failure path
  // can delete it in both cases.
  unsigned int size = 0;
  if (file < 0 || !_read_file(file, data, size))
  {
    error("Could not read file '%s'; it is left out of the stash", path);
    delete[] data;
    delete entry;
    return;
  }
  const bool is_snmb = pstring(extension) == pstring(".snmb");
  // Measured before the duplicate and archive checks, so an animation that goes to an auxiliary
  // archive still counts towards the resident block's size.
  if (is_snmb)
  {
    entry->type = raw_member;
    saw_snmb = true;
    largest_snmb = std::max(largest_snmb, size);
  }
  // Looks for an entry that compares equal under the tree's current order; the one already there
  // is kept.
  if (stash::index_tree.find(entry))
  {
    vrxPrintf("warning, duplicate file %s skipped\n", path);
    delete[] data;
    delete entry;
    return;
  }
  // The entry owns the buffer from here on, so data must not be deleted after this call.
  entry->import_file(data, size);
  take_entry(entry, aux_index);
}

}  // namespace

// Reads the whole file into a new[] buffer that the caller must delete, also after a false return.
// The file is closed and the handle set to -1 on success and failure alike.
bool _read_file(int& file, unsigned char*& data, unsigned int& size)
{
  data = nullptr;
  size = 0;
  const int length = host_get_size(file);
  bool complete = length >= 0 && host_fseek(file, 0, HOST_BEGIN) >= 0;
  if (complete)
  {
    size = unsigned(length);
    data = new unsigned char[size];
    // An empty file counts as complete without a read.
    if (size != 0)
      complete = host_read(file, data, length) == length;
  }
  host_fclose(file);
  file = -1;
  return complete;
}

// Sets the part and flags from type, so type must be assigned before the call. Types outside both
// ranges leave stored and included as they were.
bool stash_index_entry::import_file(unsigned char*& file_data, unsigned int& file_size)
{
  if (type == raw_member)
  {
    stored = 0;
    included = 1;
  }
  else if (type >= mesh_p_member && type <= last_member_type)
  {
    stored = 1;
    included = 1;
  }
  reserved_43 = 0;
  reserved_47 = 0;
  used = 0;
  reserved_60 = 0;
  size = file_size;
  // The unit depends on the part: 300 bytes become 4096 for a mesh_x_member, (300 / 128 + 1) * 128
  // = 384 for other stored members and (300 / 16 + 1) * 16 = 304 for raw ones. An exact multiple,
  // zero included, gets no padding.
  const unsigned unit = type == mesh_x_member ? 4096 : stored ? 128 : 16;
  if (file_size % unit != 0)
  {
    const unsigned padded = (file_size / unit + 1) * unit;
    // The trailing () zeroes the array, so the padding bytes are zero in the archive.
    auto* bigger = new unsigned char[padded]();
    std::memcpy(bigger, file_data, file_size);
    delete[] file_data;
    file_data = bigger;
    file_size = padded;
  }
  // Frees what the entry held before; file_data must therefore be a different buffer.
  delete[] data;
  data = file_data;
  padded_size = file_size;
  return true;
}

// Returns false only when the list itself cannot be read. Bad lines and unreadable member files
// are skipped and the build carries on without them.
bool stash::read_list_file(char aux_index)
{
  int file = host_fopen(list_filename, HOST_READ);
  unsigned char* bytes = nullptr;
  unsigned int length = 0;
  if (file < 0 || !_read_file(file, bytes, length))
  {
    // A console without a development host builds nothing, and that is no fault.
    if (host_attached())
      error("Could not read the file list %s; its stash is not built", list_filename);
    delete[] bytes;
    return false;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes), length);
  // Header lines count only in an unbroken run at the very start; a '$' line further down is
  // parsed as a file line.
  while (!text.empty() && text.front() == '$')
    read_header_line(next_line(text));

  uint32_t largest_snmb = 0;
  bool saw_snmb = false;
  while (!text.empty())
  {
    const std::string_view line = next_line(text);
    // Breaks between lines are already swallowed, so an empty line can only come from a break at
    // the start of the text.
    if (!line.empty())
      read_file_line(line, aux_index, largest_snmb, saw_snmb);
  }
  // Reserves one zeroed stored member as large as the biggest .snmb in the list. Files of 5000 and
  // 9000 bytes give 9000, padded to 9088.
  if (saw_snmb)
  {
    auto* resident = new stash_index_entry(pstring("SNMBRESIDENT"));
    resident->type = snmb_member;
    resident->aux_index = static_cast<int8_t>(aux_index);
    unsigned char* data = new unsigned char[largest_snmb]();
    unsigned int size = largest_snmb;
    resident->import_file(data, size);
    take_entry(resident, aux_index);
  }
  delete[] bytes;
  return true;
}

// Walks left, node, right, so data and index records come out in tree order. Recursion depth is
// the height of the tree.
void stash::write_tree(int& file, TreeNode<stash_index_entry>* node, stash_section_t section, char aux_index)
{
  if (!node)
    return;
  write_tree(file, node->left, section, aux_index);
  stash_index_entry& entry = *node->data;
  if (entry.aux_index == aux_index)
  {
    const bool mesh_x = entry.type == mesh_x_member;
    // Each stored member matches one of the two stored sections, so running both passes writes
    // none twice.
    const bool stored_pass = (section == section_stored && !mesh_x) || (section == section_stored_mesh_x && mesh_x);
    if (entry.included && entry.stored && stored_pass)
    {
      write_bytes(file, entry.data, entry.padded_size);
      // The offset is relative to the start of the stored part, as create_stash zeroes the counter
      // before the passes.
      entry.offset = stored_buf_end;
      stored_buf_end += entry.padded_size;
    }
    else if (entry.included && !entry.stored && section == section_temp)
    {
      write_bytes(file, entry.data, entry.padded_size);
      entry.offset = temp_buf_end;
      temp_buf_end += entry.padded_size;
    }
    else if (section == section_index)
    {
      // Reached by every entry of this archive, so the number of records agrees with the
      // index_entries taken from the tree's count.
      unsigned char record[stash_index_entry::disc_size];
      entry.to_disc(record, little_endian_target());
      write_bytes(file, record, sizeof record);
    }
  }
  write_tree(file, node->right, section, aux_index);
}

// Builds one archive; aux_index is -1 for a level or a table index for an auxiliary archive. The
// tree is emptied before and after, and type and header keep the values of this build.
bool stash::create_stash(stash_t target, const char* list_file, const char* stash_file, char aux_index)
{
  index_tree.dispose();
  const bool building_aux = aux_index != none_assigned_index;
  // The kind is kept, not the record: reading the list can add records and move the table.
  const aux_stash_table_t* aux_record = building_aux ? lookup_aux_stash_name_by_index(aux_index) : nullptr;
  const aux_stash_enum aux_kind = aux_record ? aux_record->kind : aux_stash_kind_0;
  // Checked before type is set, because type and target index arrays of target_count elements.
  if (int(target) < 0 || int(target) >= target_count || (building_aux && !aux_record) || !stash_file)
  {
    error("Stash %s cannot be built: unknown target %d or aux stash %d", stash_file ? stash_file : "(none)",
          int(target), int(aux_index));
    return false;
  }
  if (list_file && std::strlen(list_file) < filename_size)
    std::strcpy(list_filename, list_file);
  else if (list_file)
    return false;
  // An auxiliary build leaves stash_filename alone, so it goes on naming the level archive.
  if (!building_aux && std::strlen(stash_file) < filename_size)
    std::strcpy(stash_filename, stash_file);
  else if (!building_aux)
    return false;

  type = target;
  // take_entry adds to these two while the list is read, so they must start at zero for each
  // build.
  header.stored_size = 0;
  header.temp_size = 0;
  // Switched while the tree is still empty. Every return below sets it back to true, and a new one
  // must do so too.
  if (building_aux)
    stash_index_entry::alpha_sorted_mode = false;
  const bool listed = read_list_file(aux_index);
  if (!listed)
  {
    stash_index_entry::alpha_sorted_mode = true;
    index_tree.dispose();
    return false;
  }

  header.magic = stash_header::valid_magic;
  header.revision = stash_header::current_revision;
  // With 512 stored bytes, 304 temporary bytes and 3 entries, the stored part starts at 64, the
  // temporary part at 576, the index at 880 and the auxiliary block at 880 + 3 * 64 = 1072.
  header.stored_offset = stash_header::disc_size;
  header.temp_offset = stash_header::disc_size + header.stored_size;
  header.index_offset = header.temp_offset + header.temp_size;
  header.index_entries = uint32_t(index_tree.count);
  header.index_entry_size = stash_index_entry::disc_size;
  header.aux_offset = header.index_offset + stash_index_entry::disc_size * header.index_entries;
  header.aux_entries = aux_kind_count;
  header.flags = 0;

  int file = host_fopen(stash_file, HOST_WRITE);
  if (file < 0)
  {
    error("Could not create stash file %s", stash_file);
    stash_index_entry::alpha_sorted_mode = true;
    index_tree.dispose();
    return false;
  }
  // Left over from an earlier failed build otherwise, which would make this one fail as well.
  write_failed = false;
  unsigned char header_bytes[stash_header::disc_size];
  header.to_disc(header_bytes, little_endian_target());
  write_bytes(file, header_bytes, sizeof header_bytes);

  // The passes count in these shared fields, so the values from before are put aside.
  const uint32_t saved_stored_end = stored_buf_end;
  const uint32_t saved_temp_end = temp_buf_end;
  stored_buf_end = 0;
  temp_buf_end = 0;
  // Written first so that members padded to 4096 start at multiples of 4096 within the stored
  // part. Other targets need no such pass, as .xbmesh gives mesh_x_member for this target alone.
  if (target == target_console_x)
    write_tree(file, index_tree.root, section_stored_mesh_x, aux_index);
  write_tree(file, index_tree.root, section_stored, aux_index);
  write_tree(file, index_tree.root, section_temp, aux_index);
  write_tree(file, index_tree.root, section_index, aux_index);
  if (!building_aux)
  {
    // These counts are big-endian whatever the target, unlike the header and index records, whose
    // order is passed in.
    unsigned char aux_block[4 * aux_kind_count];
    for (int kind = 0; kind < aux_kind_count; ++kind)
      put_be_u32(aux_block + 4 * kind, max_aux_stash_runtime_buffers[kind]);
    write_bytes(file, aux_block, sizeof aux_block);
  }
  stored_buf_end = saved_stored_end;
  temp_buf_end = saved_temp_end;
  index_tree.dispose();
  host_fclose(file);
  stash_index_entry::alpha_sorted_mode = true;
  if (write_failed)
  {
    error("Could not write stash file %s", stash_file);
    return false;
  }

  // Room for all auxiliary slots at their largest: 2 slots of a kind whose biggest stored part is
  // 1000000 bytes add 2000000. The sum is 64-bit so that it cannot wrap before the comparison.
  uint64_t aux_total = 0;
  for (int kind = 0; kind < aux_kind_count; ++kind)
    aux_total += uint64_t(max_aux_stash_runtime_buffers[kind]) * max_aux_stash_sizes[kind];
  const uint64_t total = aux_total + header.stored_size;
  // Exceeding the capacity only warns; the archive is already written and the build still
  // succeeds.
  if (total > target_capacity[target])
    warning("Aux stored (%d) + regular stored (%d) is larger (%d) than the big ass buffer max (%d).\n",
            int(aux_total), int(header.stored_size), int(total), int(target_capacity[target]));

  vrxPrintf("\nStoring to stash file %s\n", stash_file);
  header.print_fields();
  vrxPrintf("Fin.\n");

  if (building_aux)
  {
    // Keeps the maximum over the archives of this kind, which later builds use for the total above
    // and for the definitions file.
    unsigned& largest = max_aux_stash_sizes[aux_kind];
    largest = std::max(largest, header.stored_size);
  }
  else if (g_create_aux_stashes)
  {
    char definitions[filename_size];
    std::snprintf(definitions, sizeof definitions, "%sheroes\\aux_gc.txt", root_directory());
    const int out_file = host_fopen(definitions, HOST_WRITE);
    if (out_file >= 0)
    {
      // The last number is the maximum of the record's kind, not its own size: archives of 900000
      // and 1200000 bytes of one kind are both listed with 1200000.
      for (const aux_stash_table_t& record : aux_stash_table)
        host_fprintf(out_file, "%s,%s,%d,%d,\r\n", record.name.unpack_string(), record.file_name, int(record.kind),
                     int(max_aux_stash_sizes[record.kind]));
      host_fclose(out_file);
    }
  }
  return true;
}

bool stash::create_aux_stashes()
{
  // A creator run with hero "none" builds nothing and leaves the export list as it is.
  if (g_stash_creator && g_stash_creator_hero && std::strcmp(g_stash_creator_hero, "none") == 0)
    return true;
  for (const uint32_t index : aux_stashes_to_export)
  {
    // The lookup takes a char, so indexes above 127 are refused before the cast; a -1 held as
    // unsigned falls under this too.
    const aux_stash_table_t* record = index > 127 ? nullptr : lookup_aux_stash_name_by_index(char(index));
    if (!record)
    {
      error("Aux stash %d to export is not in the aux stash table", int(index));
      continue;
    }
    char list[filename_size];
    char archive[filename_size];
    // Both paths are copied out before create_stash runs, since reading a list can grow the table
    // and leave record dangling.
    std::snprintf(list, sizeof list, "heroes\\%s.gcfmc", record->file_name);
    std::snprintf(archive, sizeof archive, "heroes\\%s.gcs", record->file_name);
    vrxPrintf("Generating aux stash %s\n", archive);
    // The result is not used, so one archive that fails does not stop the others.
    create_stash(target_this_console, list, archive, char(index));
    vrxPrintf("Done generating aux stash %s\n", archive);
  }
  aux_stashes_to_export.clear();
  return true;
}
