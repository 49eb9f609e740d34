/*
 * Defines the disc layout and shared state of a level archive and the auxiliary archives that go
 * with it. A stash_header gives the offsets of the parts, and stash_index_entry records, held in
 * an AVL tree, say where a member lies within its part. The stash class keeps its state in static
 * members, so there is one current archive at a time and a build replaces the header, type and
 * index tree. Instances of stash carry the position and status of a read on one member.
 */
#pragma once

#include "core/avl_tree.h"
#include "core/pstring.h"

#include <cstdint>
#include <vector>

// Header of a level or auxiliary archive, 64 bytes at the start of the file.
class stash_header
{
public:
  static constexpr unsigned disc_size = 64;
  static constexpr uint16_t valid_magic = 0x5AFE;
  static constexpr uint16_t current_revision = 5;
  static constexpr uint32_t index_unreadable = 1;
  static constexpr uint32_t stored_unreadable = 2;

  // Offsets count from the start of the file. The builder lays the parts out as header, stored,
  // temporary, index, so this one equals temp_offset + temp_size.
  uint32_t index_offset = 0;
  uint16_t magic = 0;
  uint16_t revision = 0;
  uint32_t index_entries = 0;
  uint32_t index_entry_size = 0;
  uint32_t stored_offset = 0;
  uint32_t stored_size = 0;
  uint32_t aux_offset = 0;
  // Number of auxiliary kinds, not of auxiliary archives; the builder writes aux_kind_count here.
  uint32_t aux_entries = 0;
  uint32_t temp_offset = 0;
  uint32_t temp_size = 0;
  uint32_t flags = 0;

  // Disc bytes are big-endian; little-endian targets get the fields up to offset 40 swapped.
  void from_disc(const unsigned char* bytes);
  // The byte order follows the target being built, not the machine running the build.
  void to_disc(unsigned char* bytes, bool little_endian) const;
  void print_load_info(const char* path) const;
  void print_fields() const;
};

// One member of an archive, ordered by packed name (or by list position while building
// an auxiliary archive).
class stash_index_entry
{
public:
  static constexpr unsigned disc_size = 64;

  stash_index_entry();
  explicit stash_index_entry(const pstring& key);
  ~stash_index_entry();
  stash_index_entry(const stash_index_entry&) = delete;
  stash_index_entry& operator=(const stash_index_entry&) = delete;

  int compare(stash_index_entry* other) const;

  // Overlays the first `record_size` bytes (at most 64) of a disc record on this entry;
  // `data` is never taken from the disc.
  void from_disc(const unsigned char* record, uint32_t record_size);
  void to_disc(unsigned char* bytes, bool little_endian) const;

  // Takes over file_data, which must come from new[]. If padding is needed, both arguments are
  // changed to the padded buffer and its length.
  bool import_file(unsigned char*& file_data, unsigned int& file_size);

  pstring name;
  // Counted from the start of the member's part, so a file position also needs the header's
  // stored_offset or temp_offset.
  uint32_t offset = 0;
  // Length before padding; padded_size is the space taken in the archive.
  uint32_t size = 0;
  uint8_t type = 0;
  uint8_t aux_kind = 0;
  // -1 stands for the level archive itself; other values identify a record in the auxiliary table.
  int8_t aux_index = -1;
  uint8_t reserved_43 = 0;
  // 1 puts the member in the stored part, 0 in the temporary part.
  uint8_t stored = 0;
  // The builder drops an entry that has 0 here instead of adding it to the tree.
  uint8_t included = 0;
  uint8_t used = 0;
  uint8_t reserved_47 = 0;
  // Array from new[]; import_file frees the previous one before taking another.
  unsigned char* data = nullptr;
  uint32_t padded_size = 0;
  // The builder renews it from insert_counter just before the entry goes into the tree.
  uint32_t insert_order;
  uint32_t reserved_60 = 0;

  static uint32_t insert_counter;
  // Selects the ordering of the tree. Change it only around an empty tree, because entries placed
  // under one order cannot be found reliably under the other.
  static bool alpha_sorted_mode;
};

// Member types; the type decides the part a member goes to and its padding.
enum stash_member_type : uint8_t
{
  unused_member = 0,
  // The one type that import_file sends to the temporary part; types from mesh_p_member to
  // last_member_type are stored.
  raw_member = 1,
  mesh_p_member = 2,
  anml_member = 3,
  tim2_member = 4,
  snml_member = 5,
  ifl_member = 6,
  mesh_x_member = 7,
  texture_x_member = 8,
  sxl_member = 9,
  sxb_member = 10,
  mesh_member = 11,
  texture_member = 12,
  anmb_member = 13,
  // Given by the builder to the SNMBRESIDENT block; the .snmb files themselves go in as
  // raw_member.
  snmb_member = 14,
  hack_member = 15,
  coll_member = 16,
  colb_member = 17,
  // Upper bound of the stored range in import_file, so a type added after colb_member must move
  // this too.
  last_member_type = 17
};

extern const pstring unused_type;
extern const pstring raw_type;
extern const pstring mesh_p_type;
extern const pstring anml_type;
extern const pstring tim2_type;
extern const pstring snml_type;
extern const pstring ifl_type;
extern const pstring mesh_x_type;
extern const pstring texture_x_type;
extern const pstring sxl_type;
extern const pstring sxb_type;
extern const pstring mesh_type;
extern const pstring texture_type;
extern const pstring anmb_type;
extern const pstring snmb_type;
extern const pstring coll_type;
extern const pstring colb_type;
extern const pstring unknown_type;

// The level archive (all static) and, as an instance, a read handle on one member of
// its temporary part.
class stash
{
public:
  // The values index the per-target columns and capacities in the builder, so their order must
  // match those tables.
  enum stash_t
  {
    target_console_p = 0,
    target_desktop = 1,
    target_this_console = 2,
    target_console_x = 3
  };

  // Passes over the index tree during a build. Index records carry offsets that the data passes
  // assign, so section_index has to come last.
  enum stash_section_t
  {
    section_stored = 0,
    section_stored_mesh_x = 1,
    section_temp = 2,
    section_index = 3
  };

  enum aux_stash_enum : uint8_t
  {
    aux_stash_kind_0 = 0,
    aux_stash_hero = 1,
    aux_stash_kind_2 = 2
  };
  // Also the number of counts that end a level archive, one big-endian 32-bit value per kind.
  static constexpr int aux_kind_count = 3;
  static constexpr int max_slots_per_kind = 4;

  struct aux_stash_t
  {
    aux_stash_enum kind = aux_stash_kind_0;
    signed char index = -1;
  };

  struct aux_stash_table_t
  {
    static constexpr unsigned file_name_size = 32;

    pstring name;
    char file_name[file_name_size] = {};
    aux_stash_enum kind = aux_stash_kind_0;
    signed char runtime_slot = -1;

    void set_name(const pstring& new_name);
    void set_file_name(const char* path);
  };

  struct aux_stash_runtime_buffer_t
  {
    aux_stash_runtime_buffer_t() = default;
    ~aux_stash_runtime_buffer_t();
    aux_stash_runtime_buffer_t(const aux_stash_runtime_buffer_t&) = delete;
    aux_stash_runtime_buffer_t& operator=(const aux_stash_runtime_buffer_t&) = delete;

    bool swap_in_data_from_disk(char aux_index);
    void clear_index_tree();
    // Releases the archive in the slot (auxiliary RAM and entries); the layout stays.
    void empty_slot();

    aux_stash_enum kind = aux_stash_kind_0;
    signed char aux_index = -1;
    unsigned char* stored_base = nullptr;
    uint32_t stored_capacity = 0;
    unsigned long temp_address = 0;
    uint32_t temp_size = 0;
    AvlTree<stash_index_entry> index_tree;
  };

  // Same figure as the builder's capacity for target_this_console.
  static constexpr int BIG_ASS_BUFFER_SIZE = 8506016;
  static constexpr unsigned filename_size = 1025;
  static constexpr signed char none_assigned_index = -1;
  static const pstring none_assigned_pstr;

  // Archive state.
  static char stash_filename[filename_size];
  // create_stash keeps the current name when it is given a null list_file.
  static char list_filename[filename_size];
  static char aux_stash_table_filename[filename_size];
  // While a list is read, stored_size and temp_size serve as running totals; the offsets are
  // worked out from them afterwards.
  static stash_header header;
  static AvlTree<stash_index_entry> index_tree;
  static unsigned char* big_ass_buffer;
  static int big_ass_buffer_max;
  static unsigned char* stored_buf;
  // write_tree borrows this and temp_buf_end as running offsets; create_stash saves and restores
  // both.
  static uint32_t stored_buf_end;
  static unsigned char* aux_stored_buf;
  static uint32_t aux_stored_buf_end;
  static unsigned long temp_buf;
  static uint32_t temp_buf_end;
  static bool stash_file_is_open;
  // Decides which member type an extension maps to and the byte order of the header and index
  // written.
  static stash_t type;
  static unsigned max_aux_stash_runtime_buffers[aux_kind_count];
  // Largest stored part per kind; times the kind's slot count it gives the room needed in the load
  // buffer.
  static unsigned max_aux_stash_sizes[aux_kind_count];
  static aux_stash_runtime_buffer_t aux_stash_runtime_buffer[aux_kind_count][max_slots_per_kind];
  static std::vector<aux_stash_table_t> aux_stash_table;
  // Table indexes waiting to be built; create_aux_stashes empties the list when it has gone
  // through it.
  static std::vector<uint32_t> aux_stashes_to_export;

  // Big load buffer.
  static void acquire_stash_bufferspace(int size);
  static void release_stash_bufferspace();
  static unsigned char* pimp_out_the_big_ass_buffer(unsigned int size);
  static void return_the_big_ass_buffer();

  // The level archive.
  static bool open_stash(const char* archive_path, const char* aux_definitions_path);
  static void close_stash();
  static void free_stored();
  static bool get_memory_image(const pstring& name, unsigned char*& data, int& size,
                               stash_index_entry*& entry);
  static bool file_exists(const pstring& name);

  // Auxiliary archives.
  static bool import_aux_stash_definitions(const char* path);
  static void clear_aux_stash_table();
  static char lookup_aux_stash_index_by_name(const pstring& name, aux_stash_enum kind);
  // The builder takes none_assigned_index as failure and leaves the member out.
  static char add_aux_stash_name(const pstring& name, aux_stash_enum kind);
  static aux_stash_table_t* lookup_aux_stash_name_by_index(char index);
  static void swap_in_aux_stash(aux_stash_enum kind, const pstring& name, int slot);
  static void swap_out_aux_stash_temp(aux_stash_enum kind, int slot);
  static void set_aux_stash_runtime_buffer_max(aux_stash_enum kind, unsigned int count);
  static unsigned get_aux_stash_runtime_buffer_max(aux_stash_enum kind);
  static void add_aux_stash_to_export(const aux_stash_t& context);

  // Building (development host only).
  static bool create_stash(stash_t target, const char* list_file, const char* stash_file,
                           char aux_index);
  static bool create_aux_stashes();
  static bool read_list_file(char aux_index);
  static void write_tree(int& file, TreeNode<stash_index_entry>* node, stash_section_t section,
                         char aux_index);

  // Read handle on a member of the temporary part.
  stash() = default;
  stash(const stash&) = delete;
  stash& operator=(const stash&) = delete;

  bool open(const pstring& member_name);
  bool open(const char* member_name);
  void close();
  int read(void* buffer, int count);
  stash_index_entry* get_name() const { return entry; }
  uint32_t get_size() const { return size; }
  unsigned long get_ptr_temp_file();

  stash_index_entry* entry = nullptr;
  bool is_open = false;
  bool at_end = false;
  bool in_aux = false;
  uint32_t position = 0;
  uint32_t size = 0;
  unsigned long address = 0;

private:
  static bool big_buffer_on_loan;
};
