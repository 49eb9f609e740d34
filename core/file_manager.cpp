/*
 * Finds game files by packed name and hands them out as numbered handles or whole memory images,
 * from the level's archive or from the disc. A request packs its name, then tries first_setting
 * and, if that fails, second_setting. On the disc side each name has one record that remembers
 * where the file was found, whether it is in use, and its image or kept bytes. The search looks in
 * the record's own directory first and then along the directories listed for its extension.
 * init_level_context sets up the level's folder and archive; clear_level_context drops the
 * records, handles and archive together, so nothing acquired may be used after it.
 */
#include "core/file_manager.h"

#include "console/dvd.h"
#include "core/case_compare.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/filespec.h"
#include "core/memory.h"
#include "core/error.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

// Raised by a read that falls short or an archive that does not open. The code here never lowers
// it, so whoever checks it must reset it first.
bool g_error_loading_file = false;
// When set, init_level_context imports the auxiliary archive definitions before it opens the
// level's archive.
bool g_create_aux_stashes = false;

file_manager* file_manager::instance = nullptr;

namespace
{
// Before the options exist, archives come first.
bool run_from_stashes()
{
  return developer_flag(os_developer_options::RUN_FROM_STASHES, true);
}

// Copies text into a fixed field; false (field untouched) when it does not fit.
template <size_t N>
bool copy_field(char (&field)[N], const char* text)
{
  size_t length = std::strlen(text);
  // Equal length is refused too, because the terminator needs the last place: a field of 8 takes
  // at most 7 characters.
  if (length >= N)
    return false;
  std::memcpy(field, text, length + 1);
  return true;
}

bool archive_in_memory()
{
  // The archive counts as present whether it is open as a file or held in a stored buffer. The
  // archive setting is refused without either.
  return stash::stash_file_is_open || stash::stored_buf;
}

// A directory item of the path file is text: no control bytes and nothing above 0x7E.
bool is_directory_text(const char* item)
{
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(item); *c; ++c)
    if (*c < 0x20 || *c > 0x7E)
      return false;
  return true;
}

// An extension group's item: "[.EXT]" with an extension of letters and digits.
bool is_group_text(const char* item)
{
  const size_t length = std::strlen(item);
  // The shortest group is "[.X]", 4 characters; the length test comes first so that the indexing
  // after it stays inside the text. The caller has already seen the opening bracket.
  if (length < 4 || item[1] != '.' || item[length - 1] != ']')
    return false;
  for (size_t i = 2; i + 1 < length; ++i)
    if (!std::isalnum(static_cast<unsigned char>(item[i])))
      return false;
  return true;
}

// Reads the search-path file item by item: one item per line, upper-cased.
class path_scanner
{
public:
  enum kind
  {
    end = 0,
    group = 1,
    directory = 2,
    too_long = 3,
  };

  void new_line(const char* text)
  {
    // The scanner keeps only the pointer, so the text must stay allocated until the last item is
    // read.
    line = text;
    scan = 0;
  }

  kind get_token(const char** token)
  {
    while (line[scan] && is_space(line[scan]))
      ++scan;
    if (!line[scan])
      return end;
    size_t length = build_token(line + scan);
    // Moves past the whole line even when only part of it was kept, so the tail of an overlong
    // line is not read as another item.
    scan += length;
    *token = item;
    if (length > file_manager::max_path_item)
      return too_long;
    // Upper-casing is done by hand for a to z only, so it does not depend on the locale. An
    // overlong item has already returned and keeps its case.
    for (char* c = item; *c; ++c)
      if (*c >= 'a' && *c <= 'z')
        *c = static_cast<char>(*c - 'a' + 'A');
    // The token points at the scanner's own item buffer, which the next call overwrites; callers
    // copy what they want to keep.
    return item[0] == '[' ? group : directory;
  }

private:
  // Copies the rest of the line, as much as fits; returns its full length.
  size_t build_token(const char* from)
  {
    size_t length = 0;
    // An item runs to the end of its line, so spaces inside or after a directory name belong to
    // it.
    while (from[length] && from[length] != '\r' && from[length] != '\n')
      ++length;
    size_t kept = length < sizeof item ? length : sizeof item - 1;
    std::memcpy(item, from, kept);
    item[kept] = 0;
    return length;
  }

  const char* line = "";
  size_t scan = 0;
  char item[file_manager::max_path_item + 1] = {};
};

// A disc path put together in place, the root first and then the part below it, rebuilt for
// each try, so that searching along the search paths makes no pooled strings. It holds what a
// disc file's name can be; a longer path names no file.
class search_path
{
public:
  // The name is borrowed, not copied, and must outlive this object. The root is copied without a
  // length test, which relies on the text buffer being longer than the root field.
  search_path(const char* root, const char* file_name)
    : root_length(std::strlen(root)), name(file_name), name_length(std::strlen(file_name))
  {
    std::memcpy(text, root, root_length + 1);
  }

  // Puts head, then dir, then the name below the root; false when that does not fit.
  bool set_below(const char* head, const char* dir, size_t dir_length)
  {
    const size_t head_length = std::strlen(head);
    // The >= keeps one byte for the terminator. The check comes before any copying, so a refused
    // path leaves the previous text whole.
    if (root_length + head_length + dir_length + name_length >= sizeof text)
      return false;
    // Each try starts again right behind the root, so nothing of the previous directory is left in
    // the path.
    char* at = text + root_length;
    std::memcpy(at, head, head_length);
    std::memcpy(at + head_length, dir, dir_length);
    std::memcpy(at + head_length + dir_length, name, name_length + 1);
    return true;
  }
  const char* full() const { return text; }
  size_t below_start() const { return root_length; }

private:
  // Longer than the root field, a record's directory and name and a search directory together.
  char text[256];
  size_t root_length;
  const char* name;
  size_t name_length;
};

// A search directory as the folder it lies below (the level's, or none for the root) and
// its text below that; its first character says which.
struct search_dir
{
  search_dir(const file_manager& manager, const stringx& dir)
  {
    const char* entry = dir.c_str();
    // With level folder "LEVELS\L1\", the entry "-ITEMS\" gives "LEVELS\L1\ITEMS\", while
    // "\ITEMS\" gives "ITEMS\" below the root. mangle_path writes these marks for directories
    // added at run time.
    head = entry[0] == '-' ? manager.get_level_dir() : "";
    // An entry with no characters has no mark to skip; stepping over its terminator would read
    // past the text.
    below = entry[0] ? entry + 1 : entry;
  }
  const char* head;
  const char* below;
};

// Whether the text of root, head and dir together is empty or ends in a separator, so that a
// name put after it is its path's last part.
bool ends_apart(const char* root, const char* head, const char* dir)
{
  // The parts are checked from the last to the first, since the last one with any text decides
  // what stands directly before the name.
  for (const char* part : {dir, head, root})
    if (part[0])
    {
      const char last = part[std::strlen(part) - 1];
      return last == '\\' || last == '/';
    }
  return true;
}

// Whether a search along the group's directories might find `name`: false only when every
// path it tries ends in the name and no file of the disc bears it. A locked file system warns
// at each try, so it is always searched.
bool may_lie_along(const file_manager& manager, const path_info_node& group, const char* name)
{
  if (os_file::system_locked)
    return true;
  for (const stringx& dir : group.dirs)
  {
    const search_dir parts(manager, dir);
    // Without a separator, directory "ITEMS" and name "A.SCN" make "ITEMSA.SCN", a file name the
    // disc-wide check would not be asking about, so the search has to run.
    if (!ends_apart(manager.root_dir, parts.head, parts.below))
      return true;
  }
  return console::dvd::any_file_named(name);
}

std::uint64_t mixed_name(const pstring& name)
{
  std::uint64_t h = name.word(0);
  // Folds every word of the packed name into the hash. The shifts bring high bits down, which
  // matters because first_slot uses only the low bits.
  for (int w = 1; w < pstring::word_count; ++w)
    h = (h ^ (h >> 29)) * 0x9E3779B97F4A7C15ull + name.word(w);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}
}

// ---------------------------------------------------------------- records

file_info_node::file_info_node(const pstring& file_name, const char* directory) : name(file_name)
{
  copy_field(name_text, name.unpack_string());
  // The field is zeroed: what fits is copied, the rest stays its terminator.
  const char* extension = extension_of(name_text);
  std::memcpy(ext, extension, strnlen(extension, ext_size - 1));
  if (directory)
    copy_field(dir, directory);
  aux.kind = static_cast<stash::aux_stash_enum>(0);
  aux.index = stash::none_assigned_index;
}

file_info_node::~file_info_node()
{
  // The record owns its image, so destroying the record invalidates each pointer that
  // acquire_memory_image gave out for it.
  mem_free(image);
}

int file_info_node::compare(file_info_node* other) const
{
  return name.compare(other->name);
}

// Opens the full path; on success the directory it was found in becomes the record's.
bool file_info_node::try_path(file_manager& manager, os_file* file, const char* full, size_t below_start,
                              std::int32_t known)
{
  // With no file this only looks the path up; with one it also opens it. `known` is a disc entry
  // from an earlier find, or -1 when there is none, and a negative result means a miss.
  const std::int32_t entry = !file                                     ? os_file::find_entry(full, known)
                             : file->open(full, 1, known)          ? file->entry()
                                                                       : -1;
  if (entry < 0)
    return false;
  const char* path = full + below_start;
  const char* last_slash = std::strrchr(path, '\\');
  // The directory keeps its trailing backslash: "ITEMS\A.SCN" below the root has its last one at
  // index 6, so 7 characters are stored. A file directly in the root stores none.
  const size_t dir_length = last_slash ? static_cast<size_t>(last_slash - path) + 1 : 0;
  if (dir_length >= dir_size)
  {
    error("Directory '%.*s' of '%s' is longer than %d characters", static_cast<int>(dir_length), path, name_text,
          dir_size - 1);
    // The file was opened above, so it must be closed before the try is reported as failed; the
    // caller may go on to open another path with it.
    if (file)
      file->close();
    return false;
  }
  std::memcpy(dir, path, dir_length);
  dir[dir_length] = 0;
  flags |= found;
  // The entry number is stored with the two change counters of this moment, which
  // entry_still_found compares before it trusts the number again.
  found_entry = entry;
  found_root = manager.root_changes;
  found_listing = console::dvd::listing_changes();
  return true;
}

std::int32_t file_info_node::entry_still_found(const file_manager& manager) const
{
  // The number is good only while neither the root nor the disc listing has changed since the
  // find. Otherwise -1 makes the next try look the path up afresh.
  const bool same = (flags & found) && found_root == manager.root_changes &&
                    found_listing == console::dvd::listing_changes();
  return same ? found_entry : -1;
}

// Searches the record's own directory, then each directory of its extension's group, and stops at
// the first hit. With a file the hit is left open; without one only the record is updated.
// dir_only limits the search to the record's own directory.
bool file_info_node::find_that_file(file_manager& manager, os_file* file, bool dir_only)
{
  flags |= searched;
  search_path path(manager.root_dir, name_text);
  const auto attempt = [&](std::int32_t known) {
    return try_path(manager, file, path.full(), path.below_start(), known);
  };
  // Where the file was found is looked in first: a disc that is listed as it was still has it there.
  const char* own_dir = std::strcmp(dir, "\\") == 0 ? "" : dir;
  if (dir[0] && path.set_below(own_dir, "", 0) && attempt(entry_still_found(manager)))
    return true;
  if (!dir_only)
  {
    path_info_node* group = manager.find_path_group(pstring(ext));
    // Only looking: a name no folder of the disc holds is found along no search path.
    if (!file && group && !may_lie_along(manager, *group, name_text))
      group = nullptr;
    // The order of the group's directories decides: when the same name lies in two of them, the
    // earlier one wins.
    for (size_t i = 0; group && i < group->dirs.size(); ++i)
    {
      const search_dir parts(manager, group->dirs[i]);
      if (path.set_below(parts.head, parts.below, std::strlen(parts.below)) && attempt(-1))
        return true;
    }
  }
  // A miss clears the result of any earlier hit, so a file that has gone is not still answered as
  // found.
  flags &= static_cast<unsigned char>(~found);
  // A miss in one directory says nothing of the search paths: a later full search must look.
  if (dir_only)
    flags &= static_cast<unsigned char>(~searched);
  return false;
}

// Rebuilds the full path from the directory that try_path stored, so it is meaningful only after a
// successful find. It comes back empty when the parts do not fit.
stringx file_info_node::found_path(const file_manager& manager) const
{
  search_path path(manager.root_dir, name_text);
  const bool at_root = std::strcmp(dir, "\\") == 0;
  if (!path.set_below(at_root ? "" : dir, "", 0))
    return stringx();
  return stringx(path.full());
}

bool file_info_node::load_image(file_manager& manager)
{
  os_file file;
  if (!find_that_file(manager, &file, false))
    return false;
  int size = file.get_size();
  // An empty file still gets one byte, so its image is not null and callers can tell it from a
  // failed load.
  unsigned char* data = static_cast<unsigned char*>(mem_memalign(128, static_cast<unsigned long>(size > 0 ? size : 1)));
  if (!data)
  {
    file.close();
    return false;
  }
  int got = size > 0 ? file.read(data, size) : 0;
  // A short read still hands out the image; only g_error_loading_file tells that its contents are
  // incomplete.
  if (got != size)
    g_error_loading_file = true;
  file.close();
  // The old image is freed only after the new one has been allocated, so a failed allocation
  // leaves the record as it was.
  mem_free(image);
  image = data;
  image_size = static_cast<unsigned int>(size);
  // in_use makes later disc opens of this name fail, while image requests for it get this same
  // pointer again.
  flags |= image_loaded | in_use | used;
  return true;
}

std::size_t file_record_table::first_slot(const pstring& name) const
{
  // Masking with size - 1 works as a remainder only because the slot count is a power of two: grow
  // starts at 256 and doubles.
  return static_cast<std::size_t>(mixed_name(name)) & (slots.size() - 1);
}

file_info_node* file_record_table::find(const pstring& name) const
{
  if (slots.empty())
    return nullptr;
  // Linear probing: a taken slot sends the search to the next one, wrapping at the end. An empty
  // slot proves the name absent, since records are never removed singly.
  for (std::size_t slot = first_slot(name);; slot = (slot + 1) & (slots.size() - 1))
  {
    // Slots hold the record's index plus one, so that zero can mean empty: number 1 is records[0].
    const std::uint32_t number = slots[slot];
    if (number == 0)
      return nullptr;
    file_info_node* record = records[number - 1];
    if (record->name == name)
      return record;
  }
}

// Does not check for an existing record; the caller must have looked first, or the name would get
// a second record that find never reaches.
file_info_node* file_record_table::add(const pstring& name, const char* dir)
{
  const std::size_t made = records.size();
  // Records are built inside fixed blocks that never move, so pointers to them stay good while the
  // table grows. After clear the old blocks are filled again before another is allocated.
  if (made / block_size == blocks.size())
    blocks.push_back(std::allocator<file_info_node>().allocate(block_size));
  records.push_back(std::construct_at(blocks[made / block_size] + made % block_size, name, dir));
  // At most half the slots are taken, so a look-up always ends at an empty one.
  if (records.size() * 2 > slots.size())
    grow();
  else
    place(static_cast<std::uint32_t>(records.size()));
  return records.back();
}

void file_record_table::place(std::uint32_t number)
{
  std::size_t slot = first_slot(records[number - 1]->name);
  while (slots[slot] != 0)
    slot = (slot + 1) & (slots.size() - 1);
  slots[slot] = number;
}

void file_record_table::grow()
{
  // A name's slot depends on the slot count, so all slots are emptied and every record is placed
  // again, including the one just added.
  slots.assign(std::max<std::size_t>(256, slots.size() * 2), 0);
  for (std::size_t i = 0; i < records.size(); ++i)
    place(static_cast<std::uint32_t>(i + 1));
}

file_record_table::~file_record_table()
{
  // The blocks are raw memory, so the records in them must be destroyed before the blocks are
  // given back.
  clear();
  for (file_info_node* block : blocks)
    std::allocator<file_info_node>().deallocate(block, block_size);
}

void file_record_table::clear()
{
  for (file_info_node* record : records)
    std::destroy_at(record);
  records.clear();
  std::fill(slots.begin(), slots.end(), 0);
}

int path_info_node::compare(path_info_node* other) const
{
  return name.compare(other->name);
}

void path_info_node::add_path(const stringx& dir)
{
  dirs.push_back(dir);
}

void path_info_node::remove_path(const stringx& dir)
{
  // Searches from the back, so the latest addition goes first: removing A from A, B, A leaves A,
  // B. The comparison is exact, case included, and a directory that is not listed changes nothing.
  for (size_t i = dirs.size(); i-- > 0;)
  {
    if (std::strcmp(dirs[i].c_str(), dir.c_str()) == 0)
    {
      dirs.erase(dirs.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// ---------------------------------------------------------------- manager

file_manager::file_manager()
{
  handles.reserve(8192);
  level_name.clear();
  stash_name.clear();
  // When archives are in use there is no second place to look; otherwise a file missing from the
  // first place is tried on the disc. This is decided once, at construction.
  second_setting = run_from_stashes() ? nowhere : disc;
  aux_context.kind = static_cast<stash::aux_stash_enum>(0);
  aux_context.index = stash::none_assigned_index;
  // Copied here for clear_level_context, whereas clear_aux_stash_context reads the option afresh.
  build_stashes = developer_flag(os_developer_options::BUILD_STASHES);
  instance = this;
}

file_manager::~file_manager()
{
  path_groups.dispose();
  // Clearing the level may still build archives and write the level cache, so it is done only when
  // a level was set up.
  if (!(level_name == pstring("")))
    clear_level_context();
  if (instance == this)
    instance = nullptr;
}

void file_manager::set_root_dir(const char* dir)
{
  if (!copy_field(root_dir, dir ? dir : ""))
    error("Root directory '%s' is longer than %d characters", dir, dir_size - 1);
  // Raised even when the text was refused. It makes remembered disc entries and kept bytes count
  // as out of date.
  ++root_changes;
}

void file_manager::set_search_paths(const char* path_file)
{
  os_file file;
  if (!file.open(stringx(path_file), 1))
  {
    error("Error.  Could not open path file %s", path_file);
    return;
  }
  const int size = file.get_size() > 0 ? file.get_size() : 0;
  char* text = static_cast<char*>(mem_memalign(32, static_cast<unsigned long>(size) + 1));
  if (!text)
    return;
  const int got = size > 0 ? file.read(text, size) : 0;
  // The buffer has one byte more than the file, so the terminator fits after a full read. A failed
  // read ends the text at once.
  text[got > 0 ? got : 0] = 0;
  file.close();
  if (got != size)
    error("Path file %s could not be read whole (%d of %d bytes)", path_file, std::max(got, 0), size);

  path_scanner scanner;
  scanner.new_line(text);
  int directories = 0;
  path_info_node* current = nullptr;
  // Owns a repeated group while its directories are read, so that it is freed on the next repeat,
  // on a refused group or on return.
  std::unique_ptr<path_info_node> unkept;
  const char* token = nullptr;
  // After a group item that is refused, its directories are not reported one by one.
  bool skipping_group = false;
  for (auto kind = scanner.get_token(&token); kind != path_scanner::end; kind = scanner.get_token(&token))
  {
    if (kind == path_scanner::too_long)
    {
      error("Path file %s: line '%s...' is longer than %d characters and is ignored", path_file, token,
            max_path_item);
    }
    else if (kind == path_scanner::group && !is_group_text(token))
    {
      error("Path file %s: '%s' is not an extension group such as [.SCN]; its directories are not searched", path_file,
            token);
      current = nullptr;
      unkept.reset();
      skipping_group = true;
    }
    else if (kind == path_scanner::group)
    {
      skipping_group = false;
      size_t length = std::strlen(token);
      // Drops both brackets: "[.SCN]" has 6 characters, so 4 are taken from index 1, giving ".SCN"
      // with its dot.
      stringx ext(token + 1, length >= 2 ? static_cast<int>(length - 2) : 0);
      auto group = std::make_unique<path_info_node>(pstring(ext));
      if (path_groups.findData(group.get()))
      {
        // A second group of the same extension is read but never searched.
        unkept = std::move(group);
        current = unkept.get();
      }
      else
      {
        // From here the list owns the group; the raw pointer only serves to add the directories
        // that follow.
        current = group.release();
        path_groups.add(current);
      }
    }
    else if (!current)
    {
      if (!skipping_group)
        error("Error reading path file %s: '%s' comes before any extension group", path_file, token);
    }
    else if (!is_directory_text(token))
    {
      error("Path file %s: '%s' is not a directory name; it is not searched", path_file, token);
    }
    else
    {
      // The item is stored as written, so its first character must already be the "-" or "\" mark
      // that search_dir reads.
      current->dirs.push_back(stringx(token));
      ++directories;
    }
  }
  // A file without a final line break is still used in full; the report only warns that its last
  // line could be incomplete.
  if (directories == 0)
    error("Path file %s names no search directory; files are found only where their names say", path_file);
  else if (got > 0 && text[got - 1] != '\n' && text[got - 1] != '\r')
    error("Path file %s ends inside its last line; the file may be cut", path_file);
  mem_free(text);
}

bool file_manager::pack_spec(const filespec& fspec, pstring& packed) const
{
  return pack_parts(fspec.name.c_str(), fspec.ext.c_str(), packed);
}

// Only an overlong name makes this fail. An extension that does not fit behind the name is
// reported, and the request goes on with what was packed.
bool file_manager::pack_parts(const char* name, const char* ext, pstring& packed) const
{
  const size_t name_length = std::strlen(name);
  const size_t length = name_length + std::strlen(ext);
  if (name_length > max_name_length)
  {
    error("Filename '%s' is longer than %d characters", name, max_name_length);
    return false;
  }
  packed = pstring(name);
  if (!packed.concatinate(ext))
    error("Filename '%s%s' is > 40 chars long (%d) aka Art Bug", name, ext, static_cast<int>(length));
  return true;
}

bool file_manager::pack_name(const char* name, pstring& packed) const
{
  const size_t length = std::strlen(name);
  if (length > max_name_length)
  {
    error("Filename '%s' is > 40 chars long (%d) aka Art Bug", name, static_cast<int>(length));
    return false;
  }
  packed = pstring(name);
  return true;
}

bool file_manager::dir_fits(const char* dir) const
{
  // A null directory means none was given and passes. The limit leaves room for the terminator in
  // the record's field.
  if (!dir || std::strlen(dir) < file_info_node::dir_size)
    return true;
  error("Directory '%s' is longer than %d characters", dir, file_info_node::dir_size - 1);
  return false;
}

namespace
{
const char* spec_dir(const filespec& fspec)
{
  return fspec.path.c_str()[0] ? fspec.path.c_str() : nullptr;
}

// A whole path split as filespec splits it: its directory as its own text, its name and
// extension where they lie together at its end. `fits` is false for a part longer than the
// fields, which a disc path never has.
class split_parts
{
public:
  // Keeps a pointer into the path's text, so the path must outlive this object. For
  // "HEROES\BODY.TXT" the name starts at 7 and dir becomes "HEROES\".
  explicit split_parts(const stringx& path)
    : at(split_path(path)), whole(path.c_str()), length(static_cast<size_t>(path.length()))
  {
    const auto dir_length = static_cast<size_t>(at.name_start);
    fits = dir_length < sizeof dir && name_length() < part_limit && length - ext_start() < part_limit;
    // dir stays unset in this case, so dir_or_null may be called only once fits is known to be
    // true.
    if (!fits)
      return;
    std::memcpy(dir, whole, dir_length);
    dir[dir_length] = 0;
  }
  const char* dir_or_null() const { return dir[0] ? dir : nullptr; }
  const char* name_and_ext() const { return whole + at.name_start; }
  size_t name_length() const { return ext_start() - static_cast<size_t>(at.name_start); }
  size_t name_and_ext_length() const { return length - static_cast<size_t>(at.name_start); }

  static constexpr size_t part_limit = 256;
  bool fits = false;

private:
  size_t ext_start() const { return static_cast<size_t>(at.ext_start); }

  path_split at;
  const char* whole;
  size_t length;
  char dir[part_limit];
};

bool packs(char c)
{
  // The cast to unsigned matters: a negative char would otherwise turn into a huge index. Bytes
  // beyond the table count as not packing.
  const auto byte = static_cast<unsigned char>(c);
  return byte < pstring::ascii_to_pc.size() && pstring::ascii_to_pc[byte] > 0;
}
}

bool file_manager::pack_split(const char* name_and_ext, size_t name_length, size_t length, pstring& packed) const
{
  // Packed whole it packs as the name with its extension added, when nothing is reported.
  if (length <= static_cast<size_t>(max_name_length) && std::all_of(name_and_ext, name_and_ext + length, packs))
  {
    packed = pstring(name_and_ext);
    return true;
  }
  // The copies need no length test because split_parts::fits limits both parts to less than
  // part_limit, which leaves room for the terminators.
  char name[split_parts::part_limit];
  char ext[split_parts::part_limit];
  std::memcpy(name, name_and_ext, name_length);
  name[name_length] = 0;
  std::memcpy(ext, name_and_ext + name_length, length - name_length);
  ext[length - name_length] = 0;
  return pack_parts(name, ext, packed);
}

int file_manager::acquire_file(const filespec& fspec)
{
  pstring name;
  if (!pack_spec(fspec, name))
    return -1;
  return acquire_file(name, spec_dir(fspec));
}

int file_manager::acquire_file(const stringx& path)
{
  const split_parts parts(path);
  // A part too long for the fixed buffers goes through filespec instead, which ends in the same
  // pack and directory checks.
  if (!parts.fits)
    return acquire_file(filespec(path));
  pstring name;
  if (!pack_split(parts.name_and_ext(), parts.name_length(), parts.name_and_ext_length(), name))
    return -1;
  return acquire_file(name, parts.dir_or_null());
}

int file_manager::acquire_file(const pstring& name, const char* dir)
{
  if (!dir_fits(dir))
    return -1;
  // The second place is tried only after the first fails. A result of -1 means that neither had
  // the file or that it was already in use.
  int handle = acquire_file_internal(name, dir, first_setting);
  if (handle == -1)
    handle = acquire_file_internal(name, dir, second_setting);
  return handle;
}

int file_manager::acquire_file(const char* name, const char* dir)
{
  pstring packed;
  if (!pack_name(name, packed))
    return -1;
  return acquire_file(packed, dir);
}

unsigned char* file_manager::acquire_memory_image(const filespec& fspec, int* size)
{
  pstring name;
  if (!pack_spec(fspec, name))
    return nullptr;
  return acquire_memory_image(name, spec_dir(fspec), size);
}

unsigned char* file_manager::acquire_memory_image(const char* name, const char* dir, int* size)
{
  pstring packed;
  if (!pack_name(name, packed))
    return nullptr;
  return acquire_memory_image(packed, dir, size);
}

unsigned char* file_manager::acquire_memory_image(const pstring& name, const char* dir, int* size)
{
  if (!dir_fits(dir))
    return nullptr;
  // This font is read from the disc whatever the settings say, so it can be had without any
  // archive loaded.
  const bool system_font = name.holds("font8x12");
  unsigned char* image = acquire_memory_image_internal(name, dir, size, first_setting, system_font);
  if (!image)
    image = acquire_memory_image_internal(name, dir, size, second_setting, system_font);
  return image;
}

bool file_manager::file_exists(const filespec& fspec, bool dir_only)
{
  pstring name;
  if (!pack_spec(fspec, name))
    return false;
  return file_exists(name, spec_dir(fspec), dir_only);
}

bool file_manager::file_exists(const stringx& path, bool dir_only)
{
  const split_parts parts(path);
  if (!parts.fits)
    return file_exists(filespec(path), dir_only);
  pstring name;
  if (!pack_split(parts.name_and_ext(), parts.name_length(), parts.name_and_ext_length(), name))
    return false;
  return file_exists(name, parts.dir_or_null(), dir_only);
}

bool file_manager::file_exists(const pstring& name, const char* dir, bool dir_only)
{
  if (!dir_fits(dir))
    return false;
  // The disc is not searched, and no record is made, when the first place already has the file.
  return file_exists_internal(name, dir, first_setting, dir_only) ||
         file_exists_internal(name, dir, second_setting, dir_only);
}

bool file_manager::file_exists(const char* name, const char* dir, bool dir_only)
{
  pstring packed;
  if (!pack_name(name, packed))
    return false;
  return file_exists(packed, dir, dir_only);
}

file_info_node* file_manager::find_record(const pstring& name) const
{
  return file_records.find(name);
}

path_info_node* file_manager::find_path_group(const pstring& ext) const
{
  // The key exists only to be compared by name. The extension has to include its dot, as the
  // groups read from the path file do.
  path_info_node key(ext);
  return path_groups.findData(&key);
}

path_info_node* file_manager::find_or_add_group(const pstring& ext)
{
  path_info_node* group = find_path_group(ext);
  if (!group)
  {
    group = new path_info_node(ext);
    path_groups.add(group);
  }
  return group;
}

// Finds or makes the record of a name; a record first made in an auxiliary context
// follows the latest context it is used in, one made by the level stays the level's.
file_info_node* file_manager::record_bookkeeping(const pstring& name, const char* dir, bool exists_query)
{
  // For a name already recorded the given directory is ignored on an acquire; the record's own
  // directory and the search paths decide where it is looked for.
  file_info_node* record = file_records.find(name);
  if (!record)
  {
    record = file_records.add(name, dir);
    record->aux = aux_context;
    return record;
  }
  if (record->aux.kind != 0)
    record->aux = aux_context;
  // A directory given with an existence query replaces the stored one only until a search has
  // settled. The old entry number belongs to the old directory, so it is dropped too.
  if (exists_query && dir && !(record->flags & file_info_node::searched))
  {
    copy_field(record->dir, dir);
    record->found_entry = -1;
  }
  return record;
}

int file_manager::add_handle(std::unique_ptr<file_wrapper> wrapper)
{
  wrapper->active = true;
  handles.push_back(std::move(wrapper));
  // The handle is the index in the list. Slots are not reused after release, so numbers only go up
  // until clear_level_context empties the list.
  return static_cast<int>(handles.size() - 1);
}

int file_manager::acquire_file_internal(const pstring& name, const char* dir, stash_setting setting)
{
  if (setting == nowhere || (setting == level_stash && !archive_in_memory()))
    return -1;
  file_info_node* record = nullptr;
  // The record stays null only for an archive request while running from archives. The disc branch
  // below uses it without a check because the disc setting gets one here.
  if (!run_from_stashes() || setting == disc)
    record = record_bookkeeping(name, dir, false);
  int handle = -1;
  if (setting == level_stash)
  {
    auto wrapper = std::make_unique<stash_file_wrapper>();
    if (wrapper->file.open(name))
    {
      wrapper->from_stash = true;
      handle = add_handle(std::move(wrapper));
      if (record)
        record->flags |= file_info_node::in_use | file_info_node::used;
    }
  }
  else if (!(record->flags & file_info_node::in_use))
  {
    // A file is not opened twice from the disc, nor while its image is out.
    auto wrapper = std::make_unique<os_file_wrapper>();
    // On failure the wrapper is simply dropped: no handle number is spent and the in_use flag
    // stays off, so a later call may try again.
    if (open_for_handle(*record, *wrapper))
    {
      wrapper->name = name;
      handle = add_handle(std::move(wrapper));
      record->handle = handle;
      record->flags |= file_info_node::opened | file_info_node::in_use | file_info_node::used;
    }
  }
  if (chatty_load())
  {
    if (handle != -1)
      debug_print("Acquired file: %s in %s", name.unpack_string(), record ? record->dir : "the stash");
    else
      debug_print("Didn't acquire %s in %s", name.unpack_string(), dir ? dir : "");
  }
  return handle;
}

bool file_manager::open_for_handle(file_info_node& record, os_file_wrapper& wrapper)
{
  // The disc does not change while the level runs, but its search paths may.
  if (record.kept && record.kept_root == root_changes && record.find_that_file(*this, nullptr, false) &&
      std::strcmp(record.dir, record.kept_dir) == 0)
  {
    // The same root text, directory and name as when the bytes were kept.
    wrapper.path = *record.kept_path;
    wrapper.file.open_bytes(record.kept, wrapper.path.c_str());
    return true;
  }
  if (record.kept)
  {
    // The size has to be subtracted before the bytes are let go, since it is read from them;
    // otherwise the budget would shrink for good.
    kept_total -= record.kept->size;
    record.kept.reset();
    record.kept_path.reset();
  }
  if (!record.find_that_file(*this, &wrapper.file, false))
    return false;
  // The path must be filled in before keep_bytes, which passes it on and stores it with the kept
  // bytes.
  wrapper.path = record.found_path(*this);
  keep_bytes(record, wrapper);
  return true;
}

void file_manager::keep_bytes(file_info_node& record, os_file_wrapper& wrapper)
{
  const int size = wrapper.file.get_size();
  // Bytes are kept only during a level, for files up to keep_limit and while the total stays
  // within kept_budget. Other files are read from the disc as usual.
  if (!has_level_context() || size < 0 || size > keep_limit || kept_total + size > kept_budget)
    return;
  std::shared_ptr<const file_bytes> whole = wrapper.file.read_whole();
  if (!whole)
  {
    // Read from the disc as it is asked for, which reports what fails.
    wrapper.file.set_fp(0, os_file::FP_BEGIN);
    return;
  }
  wrapper.file.open_bytes(whole, wrapper.path.c_str());
  // Directory, root counter and path are stored together with the bytes, because open_for_handle
  // needs them to decide on reuse.
  std::memcpy(record.kept_dir, record.dir, sizeof record.dir);
  record.kept_root = root_changes;
  record.kept_path = wrapper.path;
  record.kept = std::move(whole);
  kept_total += size;
}

void file_manager::forget_records()
{
  file_records.clear();
  // The kept bytes are released with their records, so the total has to restart at zero.
  kept_total = 0;
}

unsigned char* file_manager::acquire_memory_image_internal(const pstring& name, const char* dir, int* size,
                                                           stash_setting setting, bool system_font)
{
  if (system_font)
    setting = disc;
  if (setting == nowhere || (setting == level_stash && !archive_in_memory()))
    return nullptr;
  file_info_node* record = nullptr;
  if (!run_from_stashes() || system_font || setting == disc)
    record = record_bookkeeping(name, dir, false);
  unsigned char* result = nullptr;
  if (setting == level_stash)
  {
    unsigned char* data = nullptr;
    int member_size = 0;
    stash_index_entry* entry = nullptr;
    // The pointer refers to the archive's data, not to memory owned by a record, and
    // clear_level_context closes the archive.
    if (stash::get_memory_image(name, data, member_size, entry))
    {
      result = data;
      if (size)
        *size = member_size;
      if (record)
        record->flags |= file_info_node::in_use | file_info_node::used;
    }
  }
  else
  {
    if (!(record->flags & file_info_node::in_use))
      record->load_image(*this);
    // Both flags are needed: a file that is in use through an open handle has no image to give,
    // and the result stays null.
    const unsigned char both = file_info_node::image_loaded | file_info_node::in_use;
    if ((record->flags & both) == both)
    {
      result = record->image;
      if (size)
        *size = static_cast<int>(record->image_size);
    }
  }
  if (chatty_load())
  {
    if (result)
      debug_print("Acquired memory image %s in %s", name.unpack_string(), dir ? dir : "");
    else
      debug_print("Didn't acquire image  %s in %s", name.unpack_string(), dir ? dir : "");
  }
  return result;
}

bool file_manager::file_exists_internal(const pstring& name, const char* dir, stash_setting setting, bool dir_only)
{
  // An archive query creates no record and ignores the directory, as members are looked up by name
  // alone.
  if (setting == level_stash)
    return archive_in_memory() && stash::file_exists(name);
  if (setting != disc)
    return false;
  file_info_node* record = record_bookkeeping(name, dir, true);
  if (record->flags & file_info_node::in_use)
    return true;
  // A finished search is not repeated; its latest outcome, a miss included, is the answer until
  // the records are forgotten.
  if (record->flags & file_info_node::searched)
    return (record->flags & file_info_node::found) != 0;
  // Nothing is marked as searched while the lock is on, so the same query makes a real search
  // after unlocking.
  if (file_system_locked)
    return false;
  return record->find_that_file(*this, nullptr, dir_only);
}

file_wrapper* file_manager::get_wrapper(int handle) const
{
  if (handle < 0 || static_cast<size_t>(handle) >= handles.size())
    return nullptr;
  return handles[static_cast<size_t>(handle)].get();
}

// A short read counts as a load error only when the file had more to give.
int file_manager::read_file(int handle, void* buffer, int count)
{
  file_wrapper* wrapper = get_wrapper(handle);
  if (!wrapper || !wrapper->active)
  {
    error("read_file: handle %d is not open", handle);
    return 0;
  }
  int got = 0;
  if (wrapper->from_stash)
    got = static_cast<stash_file_wrapper*>(wrapper)->file.read(buffer, count);
  else
    got = static_cast<os_file_wrapper*>(wrapper)->file.read(buffer, count);
  // Asking for 100 bytes with 40 left returns 40 and is no load error. The same count before the
  // end, or a negative result, is one.
  if (got != count && !(got >= 0 && wrapper->at_end()))
    g_error_loading_file = true;
  // Callers get 0 for a failed read, so they cannot tell it from the end of the file by the count
  // alone; g_error_loading_file makes the difference.
  return got < 0 ? 0 : got;
}

stringx file_manager::get_file_name(int handle) const
{
  file_wrapper* wrapper = get_wrapper(handle);
  // Only the handle number is tested, not whether it is still active, so a released disc handle
  // still gives its path until the level is cleared.
  if (!wrapper)
    return stringx();
  if (wrapper->from_stash)
  {
    const stash& member = static_cast<stash_file_wrapper*>(wrapper)->file;
    return member.get_name() ? stringx(member.get_name()->name.unpack_string()) : stringx();
  }
  return static_cast<os_file_wrapper*>(wrapper)->path;
}

int file_manager::get_file_size(int handle) const
{
  file_wrapper* wrapper = get_wrapper(handle);
  if (!wrapper)
    return -1;
  if (wrapper->from_stash)
    return static_cast<int>(static_cast<stash_file_wrapper*>(wrapper)->file.get_size());
  return static_cast<os_file_wrapper*>(wrapper)->file.get_size();
}

void file_manager::release_file(int handle)
{
  file_wrapper* wrapper = get_wrapper(handle);
  if (!wrapper || !wrapper->active)
  {
    error("release_file: handle %d is not open", handle);
    return;
  }
  // Marked inactive before anything else, so a second release of the same handle is reported and
  // does not clear the in_use flag for a newer handle.
  wrapper->active = false;
  if (wrapper->from_stash)
  {
    static_cast<stash_file_wrapper*>(wrapper)->file.close();
    return;
  }
  auto* disc_file = static_cast<os_file_wrapper*>(wrapper);
  disc_file->file.close();
  file_info_node* record = find_record(disc_file->name);
  if (!record)
  {
    error("release_file: no record of '%s'", disc_file->name.unpack_string());
    return;
  }
  // Only in_use is cleared. The found directory and entry stay, so the next open of this name
  // looks there first.
  record->flags &= static_cast<unsigned char>(~file_info_node::in_use);
  if (chatty_load())
    debug_print("Releasing file %s", disc_file->path.c_str());
}

void file_manager::init_level_context(const char* scene_path, const char* archive_path)
{
  filespec scene{stringx(scene_path)};
  filespec archive{stringx(archive_path)};
  level_name = pstring(scene.name.c_str());
  stash_name = pstring(archive.name.c_str());
  // The scene's path is appended to what level_dir holds, so the previous level must have been
  // cleared, or the folders would pile up.
  stringx dir = stringx(level_dir) + scene.path;
  if (!copy_field(level_dir, dir.c_str()))
    error("Level directory '%s' is longer than %d characters", dir.c_str(), dir_size - 1);
  stash::clear_aux_stash_table();
  // With root "data\", archive path "levels\" and name "l1" this gives "data\levels\l1.gcs"; the
  // given extension is replaced.
  stash_path = stringx(root_dir) + archive.path + archive.name + ".gcs";
  if (g_create_aux_stashes)
    stash::import_aux_stash_definitions("heroes\\aux_gc.txt");
  if (run_from_stashes())
  {
    debug_print("init_level_context thread started");
    debug_print("Attempting to open stash file %s", stash_path.c_str());
    if (!stash::open_stash(stash_path.c_str(), "heroes\\aux_gc.txt"))
    {
      // A missing archive is reported but does not stop the setup: level names and folders stay
      // set, and the caller learns of it only through the flag.
      g_error_loading_file = true;
      error("Could not open stash file %s and RUN_FROM_STASHES is set", stash_path.c_str());
    }
    debug_print("init_level_context thread finished");
  }
}

// The cache and the archives are written first, while the records and names still exist. Records,
// archive and handles go next, and the names last, since the building step reads them.
void file_manager::clear_level_context()
{
  if (!run_from_stashes())
    write_level_cache();
  if (build_stashes)
  {
    const filespec archive(stash_path);
    const stringx level_list = archive.path + stash_name.unpack_string() + ".gcfmc";
    stash::create_aux_stashes();
    vrxPrintf("Generating stash for %s (%s)\n", level_name.unpack_string(), stash_path.c_str());
    stash::create_stash(stash::target_this_console, level_list.c_str(), stash_path.c_str(),
                        stash::none_assigned_index);
    vrxPrintf("Done generating stash file %s\n", stash_path.c_str());
  }
  forget_records();
  stash::close_stash();
  stash::free_stored();
  // Destroys all wrappers, open or not, and restarts numbering at 0, so an old handle number may
  // come to mean a different file.
  handles.clear();
  if (membudget_t::instance)
    membudget_t::instance->reset_usages();
  level_name.clear();
  stash_name.clear();
  level_dir[0] = 0;
}

void file_manager::set_aux_stash_context(stash::aux_stash_enum kind, const pstring& name, int slot)
{
  aux_context.kind = kind;
  // From now on new records are marked with this context, as are known ones that already belong to
  // an auxiliary context.
  aux_context.index = stash::add_aux_stash_name(name, kind);
  if (run_from_stashes())
    stash::swap_in_aux_stash(kind, name, slot);
}

void file_manager::clear_aux_stash_context(stash::aux_stash_enum kind, int slot)
{
  // The export needs the context that is ending, so it must come before the reset below.
  if (developer_flag(os_developer_options::BUILD_STASHES))
    stash::add_aux_stash_to_export(aux_context);
  aux_context.kind = static_cast<stash::aux_stash_enum>(0);
  aux_context.index = stash::none_assigned_index;
  if (run_from_stashes())
    stash::swap_out_aux_stash_temp(kind, slot);
}

void file_manager::add_path(const pstring& ext, const stringx& dir)
{
  if (run_from_stashes())
    return;
  path_info_node* group = find_or_add_group(ext);
  // The same directory may be added twice; it is then listed twice and needs two removals.
  group->add_path(mangle_path(dir));
  if (chatty_load())
    debug_print("ADDING PATH %s %s %d", ext.unpack_string(), dir.c_str(), static_cast<int>(group->dirs.size()));
}

void file_manager::remove_path(const pstring& ext, const stringx& dir)
{
  if (run_from_stashes())
    return;
  path_info_node* group = find_path_group(ext);
  if (!group)
    return;
  // The mark depends on the current level folder, so a path added during a level has to be removed
  // before that level is cleared; later it would be mangled differently and not match.
  group->remove_path(mangle_path(dir));
  if (chatty_load())
    debug_print("REMOVING PATH %s %s %d", ext.unpack_string(), dir.c_str(), static_cast<int>(group->dirs.size()));
}

// A directory inside the level's own folder is kept relative to it ("-"), any other
// relative to the root ("\").
stringx file_manager::mangle_path(const stringx& dir) const
{
  // With level folder "levels\l1\", "levels\l1\items\" becomes "-items\" and "shared\" becomes
  // "\shared\". When no level folder is set, every directory is taken from the root.
  int match = level_dir[0] ? dir.find(level_dir) : -1;
  if (match != -1)
    return stringx("-") + dir.substr(match + static_cast<int>(std::strlen(level_dir)), -1);
  return stringx("\\") + dir;
}

// Gives the directory of a file that is in use. For any other file it returns just the name and
// extension, and when running from archives an empty text.
stringx file_manager::get_found_path(stringx& file)
{
  if (run_from_stashes())
    return stringx();
  filespec fspec(file);
  pstring name;
  if (pack_spec(fspec, name))
  {
    file_info_node* record = find_record(name);
    if (record && (record->flags & file_info_node::in_use))
      return stringx(record->dir);
  }
  return fspec.name_and_ext();
}

stringx file_manager::hack_off_root_dir(const stringx& path) const
{
  const size_t length = std::strlen(root_dir);
  // Matches only at the start and with the same case: root "data\" turns "data\a\b.scn" into
  // "a\b.scn". A path outside the root comes back whole.
  if (length && std::strncmp(path.c_str(), root_dir, length) == 0)
    return path.substr(static_cast<int>(length), -1);
  return path;
}

void file_manager::lock_file_system()
{
  // Both flags must change together: the manager's own stops existence searches, while the one in
  // os_file governs the disc accesses.
  file_system_locked = true;
  os_file::system_locked = true;
}

void file_manager::unlock_file_system()
{
  file_system_locked = false;
  os_file::system_locked = false;
}

void file_manager::release_all_memory_images()
{
  // Frees the images by dropping every record, not just those with an image. Disc handles should
  // be released first, since release_file looks their records up by name.
  forget_records();
}
