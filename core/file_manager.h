#pragma once

#include "core/avl_tree.h"
#include "core/os_file.h"
#include "core/pstring.h"
#include "core/singleton.h"
#include "core/stash.h"
#include "core/stringx.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class file_manager;
class filespec;

// Set when a file of the level could not be read completely, or the level archive
// could not be opened while running from archives; nothing clears it.
extern bool g_error_loading_file;
// True while the game builds archives.
extern bool g_create_aux_stashes;

// What a handle reads: an archive member or a disc file.
class file_wrapper
{
public:
  virtual ~file_wrapper() = default;
  virtual bool at_end() = 0;

  bool from_stash = false;
  bool active = false;
};

class os_file_wrapper : public file_wrapper
{
public:
  bool at_end() override { return file.at_eof(); }
  os_file file;
  // The path the file was opened with.
  stringx path;
  // The name of the file's record.
  pstring name;
};

class stash_file_wrapper : public file_wrapper
{
public:
  bool at_end() override { return file.at_end; }
  stash file;
};

// The record of one file name asked for in the current level.
class file_info_node
{
public:
  static constexpr int dir_size = 64;
  static constexpr int ext_size = 10;

  enum : unsigned char
  {
    opened = 1,
    image_loaded = 2,
    in_use = 4,
    used = 8,
    searched = 16,
    found = 32,
  };

  // The extension is the name's own; a null directory leaves it empty.
  file_info_node(const pstring& file_name, const char* directory);
  ~file_info_node();
  file_info_node(const file_info_node&) = delete;
  file_info_node& operator=(const file_info_node&) = delete;

  // Orders records by name, as the file lists are built.
  int compare(file_info_node* other) const;
  // Searches the record's directory, then (unless dir_only) its extension's search paths,
  // and opens the file found in `file`; with no file it only looks.
  bool find_that_file(file_manager& manager, os_file* file, bool dir_only);
  // Root, directory and name: where the record's file was last found.
  stringx found_path(const file_manager& manager) const;
  bool load_image(file_manager& manager);

  pstring name;
  // The name unpacked once, as the disc is searched for it.
  char name_text[pstring::max_chars + 1] = {};
  char dir[dir_size] = {};
  char ext[ext_size] = {};
  unsigned char* image = nullptr;
  unsigned int image_size = 0;
  int handle = -1;
  stash::aux_stash_t aux;
  unsigned char flags = 0;
  // A small file's bytes once read through a handle, the directory and root they were read
  // from (as the manager's root_changes counted then).
  std::shared_ptr<const file_bytes> kept;
  char kept_dir[dir_size] = {};
  int kept_root = 0;
  // The found path the kept bytes were read from; empty until bytes are kept, so that making
  // a record makes no string.
  std::optional<stringx> kept_path;
  // The disc entry the file was last found at in `dir`, under the root and the disc's listing
  // as they were counted then; -1 for none.
  std::int32_t found_entry = -1;
  int found_root = 0;
  std::uint32_t found_listing = 0;

private:
  // `full` is the root followed, from below_start on, by the path below it; `known` is its
  // disc entry when that is known.
  bool try_path(file_manager& manager, os_file* file, const char* full, size_t below_start, std::int32_t known);
  // The entry the record's file was found at when looking in `dir` again must find it there:
  // the same root and the same listing. -1 otherwise.
  std::int32_t entry_still_found(const file_manager& manager) const;
};

// The records of the names asked for in a level: found by name through a hashed index and
// kept in the order they were made, the order the level's file lists are built in.
class file_record_table
{
public:
  file_record_table() = default;
  ~file_record_table();
  file_record_table(const file_record_table&) = delete;
  file_record_table& operator=(const file_record_table&) = delete;

  file_info_node* find(const pstring& name) const;
  // Makes the record of a name that has none yet.
  file_info_node* add(const pstring& name, const char* dir);
  void clear();
  const std::vector<file_info_node*>& in_order() const { return records; }

private:
  static constexpr std::size_t block_size = 64;

  std::size_t first_slot(const pstring& name) const;
  void place(std::uint32_t number);
  void grow();

  // Room for block_size records each, made in order; the blocks stay for later levels.
  std::vector<file_info_node*> blocks;
  std::vector<file_info_node*> records;
  // Each slot holds a record's place in `records` plus one, 0 when empty; a power of two long.
  std::vector<std::uint32_t> slots;
};

// The search directories of one extension, in the order they are searched.
class path_info_node
{
public:
  explicit path_info_node(const pstring& extension) : name(extension) {}

  int compare(path_info_node* other) const;
  void add_path(const stringx& dir);
  void remove_path(const stringx& dir);

  std::vector<stringx> dirs;
  pstring name;
};

// The one place through which data files are found: the level archive first, then
// the disc along the search paths of each extension.
class file_manager : public singleton
{
public:
  enum stash_setting
  {
    nowhere = 0,
    level_stash = 1,
    disc = 2,
  };

  static constexpr int dir_size = 64;
  static constexpr int max_name_length = 40;
  static constexpr int max_path_item = 63;
  // Disc files up to keep_limit bytes read through a handle while a level's context is open
  // are kept in memory until it is cleared, kept_budget bytes in all: includes read them again.
  static constexpr int keep_limit = 64 * 1024;
  static constexpr long kept_budget = 4L * 1024 * 1024;

  static file_manager* instance;

  file_manager();
  ~file_manager() override;
  file_manager(const file_manager&) = delete;
  file_manager& operator=(const file_manager&) = delete;

  // Refuses, with a report, a directory that does not fit root_dir.
  void set_root_dir(const char* dir);
  const char* get_root_dir() const { return root_dir; }
  const char* get_level_dir() const { return level_dir; }
  void set_search_paths(const char* path_file);

  int acquire_file(const filespec& fspec);
  // As for the filespec of the path, without making one.
  int acquire_file(const stringx& path);
  int acquire_file(const pstring& name, const char* dir);
  int acquire_file(const char* name, const char* dir);
  unsigned char* acquire_memory_image(const filespec& fspec, int* size);
  unsigned char* acquire_memory_image(const char* name, const char* dir, int* size);
  unsigned char* acquire_memory_image(const pstring& name, const char* dir, int* size);
  bool file_exists(const filespec& fspec, bool dir_only);
  // As for the filespec of the path, without making one.
  bool file_exists(const stringx& path, bool dir_only);
  bool file_exists(const pstring& name, const char* dir, bool dir_only);
  bool file_exists(const char* name, const char* dir, bool dir_only);

  int read_file(int handle, void* buffer, int count);
  stringx get_file_name(int handle) const;
  int get_file_size(int handle) const;
  void release_file(int handle);
  // The wrapper behind a handle, or null for a handle that was never handed out.
  file_wrapper* get_wrapper(int handle) const;

  void init_level_context(const char* scene_path, const char* stash_path);
  bool level_context_ready(bool) const { return true; }
  void clear_level_context();
  // Writes the file lists of the level and of its auxiliary archives; false when one
  // could not be created.
  bool write_level_cache();
  void write_level_cache_tree(int& file, TreeNode<file_info_node>* node, int aux_index);
  void set_aux_stash_context(stash::aux_stash_enum kind, const pstring& name, int slot);
  void clear_aux_stash_context(stash::aux_stash_enum kind, int slot);

  void add_path(const pstring& ext, const stringx& dir);
  void remove_path(const pstring& ext, const stringx& dir);
  stringx mangle_path(const stringx& dir) const;
  stringx get_found_path(stringx& file);
  stringx hack_off_root_dir(const stringx& path) const;

  void lock_file_system();
  void unlock_file_system();
  bool is_file_system_locked() const { return file_system_locked; }
  bool is_error_loading_file() const { return g_error_loading_file; }
  void release_all_memory_images();

  // Log files are never opened.
  int acquire_log(const char*) { return -1; }
  bool release_log(int) { return true; }
  void write_log(int, const char*, ...) {}

  // Looked up without changing anything; null when the level never asked for the file.
  file_info_node* find_record(const pstring& name) const;
  path_info_node* find_path_group(const pstring& ext) const;
  const stringx& get_stash_path() const { return stash_path; }
  // The name of the level whose file context is open; empty when none is.
  stringx get_context_name() const { return stringx(level_name.unpack_string()); }
  // Whether a level's file context is open: level data is then read through the manager. The
  // name is packed from text or cleared, so it is empty exactly when it packs no character.
  bool has_level_context() const { return !(level_name == pstring()); }
  const stash::aux_stash_t& get_aux_context() const { return aux_context; }

  // Prefixed to every disc path the manager builds.
  char root_dir[dir_size] = {};

private:
  friend class file_info_node;

  bool pack_spec(const filespec& fspec, pstring& packed) const;
  bool pack_parts(const char* name, const char* ext, pstring& packed) const;
  // As pack_parts on the name (its first name_length characters) and the extension that lie
  // together, `length` characters in all, without splitting them when they pack whole.
  bool pack_split(const char* name_and_ext, size_t name_length, size_t length, pstring& packed) const;
  bool pack_name(const char* name, pstring& packed) const;
  bool dir_fits(const char* dir) const;
  file_info_node* record_bookkeeping(const pstring& name, const char* dir, bool exists_query);
  int acquire_file_internal(const pstring& name, const char* dir, stash_setting setting);
  // The system font is read from the disc whatever the setting.
  unsigned char* acquire_memory_image_internal(const pstring& name, const char* dir, int* size,
                                               stash_setting setting, bool system_font);
  bool file_exists_internal(const pstring& name, const char* dir, stash_setting setting, bool dir_only);
  int add_handle(std::unique_ptr<file_wrapper> wrapper);
  // Opens the record's file for a handle: from its kept bytes while the search still finds
  // the file they came from, else from the disc, keeping a small file's bytes.
  bool open_for_handle(file_info_node& record, os_file_wrapper& wrapper);
  void keep_bytes(file_info_node& record, os_file_wrapper& wrapper);
  void forget_records();
  path_info_node* find_or_add_group(const pstring& ext);

  std::vector<std::unique_ptr<file_wrapper>> handles;
  file_record_table file_records;
  AvlTree<path_info_node> path_groups{true};
  char level_dir[dir_size] = {};
  pstring level_name;
  pstring stash_name;
  stringx stash_path;
  stash_setting first_setting = level_stash;
  stash_setting second_setting = nowhere;
  stash::aux_stash_t aux_context;
  bool build_stashes = false;
  bool file_system_locked = false;
  // What the records keep, in bytes.
  long kept_total = 0;
  int root_changes = 0;
};
