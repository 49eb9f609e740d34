#pragma once

#include "core/stringx.h"
#include "core/text_file.h"
#include "core/transform.h"
#include "core/vector.h"

#include <cstring>
#include <span>
#include <string_view>

// A flag's keyword in data files and its bit.
struct named_flag
{
  const char* name;
  unsigned int value;
};

// The bits of every flag whose name occurs anywhere in `text`.
unsigned int flags_named_in(const char* text, std::span<const named_flag> flags);

// A level is kilometres across at most: a point or placement number farther off, or one that
// is no number, is damage, not a place.
constexpr float level_reach = 1.0e6f;
bool within_level_reach(float v, float reach = level_reach);
bool within_level_reach(const vector3d& p, float reach = level_reach);

// The keyword that opens a chunk: at most 15 characters and a terminator in 16 bytes, every
// byte after the characters 0, so that two compare as 16 bytes.
struct chunk_flavor
{
  static constexpr int max_length = 15;

  constexpr chunk_flavor() = default;
  constexpr explicit chunk_flavor(const char* keyword)
  {
    for (int i = 0; i < max_length && keyword[i]; ++i)
      text[i] = keyword[i];
  }

  const char* c_str() const { return text; }
  stringx to_stringx() const { return stringx(text, -1); }
  bool operator==(const chunk_flavor& other) const { return std::memcmp(text, other.text, sizeof text) == 0; }
  bool operator!=(const chunk_flavor& other) const { return !(*this == other); }

  char text[16] = {};
};

static_assert(sizeof(chunk_flavor) == 16);

inline constexpr chunk_flavor CHUNK_END{"chunkend"};
inline constexpr chunk_flavor CHUNK_EOF{"eof"};
inline constexpr chunk_flavor CHUNK_SPF{"spf"};
inline constexpr chunk_flavor CHUNK_SCALE{"scale"};
inline constexpr chunk_flavor CHUNK_NO_WARNINGS{"nowarn"};
inline constexpr chunk_flavor CHUNK_NAME{"name"};
inline constexpr chunk_flavor CHUNK_FLAGS{"flags"};
inline constexpr chunk_flavor CHUNK_COLOR{"color"};
inline constexpr chunk_flavor CHUNK_VM_EXECUTABLE{"xecutabl"};
inline constexpr chunk_flavor CHUNK_PARAMETERS{"Nparms"};
inline constexpr chunk_flavor CHUNK_PARMS_STACKSIZE{"parmsize"};
inline constexpr chunk_flavor CHUNK_NUM_STRINGS{"Nstrings"};
inline constexpr chunk_flavor CHUNK_CODESIZE{"codesiz"};
inline constexpr chunk_flavor CHUNK_CODE{"code"};
inline constexpr chunk_flavor CHUNK_NUM_SCRIPT_OBJECTS{"Nscrobjs"};
inline constexpr chunk_flavor CHUNK_SCRIPT_OBJECT{"scrobj"};
inline constexpr chunk_flavor CHUNK_STATIC_SYMBOLS{"Nstatic"};
inline constexpr chunk_flavor CHUNK_STATIC_BLOCKSIZE{"statsize"};
inline constexpr chunk_flavor CHUNK_DATA_SYMBOLS{"Ndata"};
inline constexpr chunk_flavor CHUNK_DATA_BLOCKSIZE{"datasize"};
inline constexpr chunk_flavor CHUNK_FUNCS{"Nfuncs"};
inline constexpr chunk_flavor CHUNK_GLOBAL{"global"};
inline constexpr chunk_flavor CHUNK_STANDARD{"standard"};
inline constexpr chunk_flavor CHUNK_TEXTURE_COORD{"txtcoord"};
inline constexpr chunk_flavor CHUNK_VERT{"vert"};
inline constexpr chunk_flavor CHUNK_NUM_VERTS{"noverts"};
inline constexpr chunk_flavor CHUNK_PIVOT{"pivot"};
inline constexpr chunk_flavor CHUNK_SKIN{"skin"};
inline constexpr chunk_flavor CHUNK_FACE{"face"};
inline constexpr chunk_flavor CHUNK_FACE_WITH_FLAGS{"face_fl"};
inline constexpr chunk_flavor CHUNK_PROGRESSIVE_FACE{"face_p"};
inline constexpr chunk_flavor CHUNK_NUM_FACES{"nofaces"};
inline constexpr chunk_flavor CHUNK_MESH{"mesh"};
inline constexpr chunk_flavor CHUNK_LOD{"lod"};
inline constexpr chunk_flavor CHUNK_VERT_REF{"vertref"};
inline constexpr chunk_flavor CHUNK_WEDGE_REF{"wedgeref"};
inline constexpr chunk_flavor CHUNK_TMESH{"tmesh"};
inline constexpr chunk_flavor CHUNK_MESH_FLAGS{"meshflag"};
inline constexpr chunk_flavor CHUNK_WEDGE{"wedge"};
inline constexpr chunk_flavor CHUNK_NUM_WEDGES{"nowedges"};
inline constexpr chunk_flavor CHUNK_NORMAL{"normal"};
inline constexpr chunk_flavor CHUNK_VSPLIT{"vsplit"};
inline constexpr chunk_flavor CHUNK_REGIONS{"regions"};
inline constexpr chunk_flavor CHUNK_REGION{"region"};
inline constexpr chunk_flavor CHUNK_PORTALS{"portals"};
inline constexpr chunk_flavor CHUNK_PORTAL{"portal"};
inline constexpr chunk_flavor CHUNK_BSP_TREE{"bsp_tree"};
inline constexpr chunk_flavor CHUNK_BSP_NODES{"bsp_node"};
inline constexpr chunk_flavor CHUNK_BSP_SECTORS{"bsp_sect"};
inline constexpr chunk_flavor CHUNK_LEFT{"left"};
inline constexpr chunk_flavor CHUNK_RIGHT{"right"};
inline constexpr chunk_flavor CHUNK_NULL{"null"};
inline constexpr chunk_flavor CHUNK_SECTOR{"sector"};
inline constexpr chunk_flavor CHUNK_FACEREFS{"facerefs"};
inline constexpr chunk_flavor CHUNK_MATERIAL{"material"};
inline constexpr chunk_flavor CHUNK_TEXTURE{"texture"};
inline constexpr chunk_flavor CHUNK_TEXFLAGS{"texflags"};
inline constexpr chunk_flavor CHUNK_TEXINFO{"texinfo"};
inline constexpr chunk_flavor CHUNK_DETINFO{"detinfo"};
inline constexpr chunk_flavor CHUNK_ENVIRONMENT{"enviro"};
inline constexpr chunk_flavor CHUNK_DIFFUSE_COLOR{"diffuse"};
inline constexpr chunk_flavor CHUNK_UVANIM{"uvanim"};
inline constexpr chunk_flavor CHUNK_TEXALPHA{"texalpha"};
inline constexpr chunk_flavor CHUNK_SPECULAR{"specular"};

// Reader of every data file: text with comments and quoted strings, or binary
// items after the tag "FBIN". Values come through the serial_in overloads.
class chunk_file
{
public:
  static constexpr int access_mask = 0xff;
  static constexpr int text_only = 0x100;
  static constexpr int binary_only = 0x200;
  static constexpr int max_binary_string = 255;

  chunk_file() = default;
  ~chunk_file();
  chunk_file(const chunk_file&) = delete;
  chunk_file& operator=(const chunk_file&) = delete;

  void open(const stringx& name, int flags = 1);
  void close();
  // 0 closed, 1 text, 2 binary.
  int get_mode() const { return mode; }
  // True once nothing is left to read, or the file is closed.
  bool at_end();
  // True once a read found nothing left: the file ended before its reader did.
  bool read_past_end() const { return past_end; }
  // After a block that must end with its "chunkend": true when the file ended first, which is
  // reported once a file, naming it and the block.
  bool ended_inside(const char* block);
  // Reports a fault of the file's data, naming the file; counted as an error. After a few,
  // a damaged file's further faults are summed up in one line.
  void report_fault(const char* what);
  void report_fault(const stringx& what) { report_fault(what.c_str()); }
  // Whether the last binary string read held a zero byte, which ended its text early.
  bool last_string_held_zero() const { return string_held_zero; }
  stringx get_name() const;
  stringx get_dir() const;
  stringx get_filename() const;

  friend void serial_in(chunk_file& file, chunk_flavor* value);
  friend void serial_in(chunk_file& file, int* value);
  friend void serial_in(chunk_file& file, unsigned short* value);
  friend void serial_in(chunk_file& file, unsigned int* value);
  friend void serial_in(chunk_file& file, bool* value);
  friend void serial_in(chunk_file& file, float* value);
  friend void serial_in(chunk_file& file, stringx* value);
  friend void serial_in(chunk_file& file, vector3d* value);
  friend void serial_in(chunk_file& file, po* value);
  friend stringx next_word(chunk_file& file);
  friend bool next_word_in_place(chunk_file& file, std::string_view* word);

private:
  enum class probe { binary, missing, text };
  probe probe_binary(const stringx& name, const stringx& stripped, bool binary_demanded);
  void load_binary_image();
  bool binary_at_end() const { return cursor >= image_size; }
  size_t bytes_left() const { return image_size - cursor; }
  bool take(void* dst, size_t bytes);
  bool take_word(unsigned int* word);
  bool take_float(float* value);
  void report_truncated(const char* what);
  // An opened file with nothing to read is damaged: no reader's data is empty.
  void report_if_empty();
  bool read_whole(int* value);
  // Notes a text read that finds nothing left; binary reads note it where they run out.
  void check_text_end();

  int mode = 0;
  text_file text;
  int binary_handle = -1;
  // The items after the tag, read whole when the file opens into a buffer the disc
  // can transfer to.
  unsigned char* image = nullptr;
  size_t image_size = 0;
  size_t cursor = 0;
  bool truncation_reported = false;
  bool past_end = false;
  bool string_held_zero = false;
  bool end_reported = false;
  int faults_reported = 0;
};

// The file's next word; empty at its end.
stringx next_word(chunk_file& file);
// As next_word, seen where it lies in a text file's buffer until the next read; false, reading
// nothing, where next_word must make the word.
bool next_word_in_place(chunk_file& file, std::string_view* word);
// The file's next value of that type (a vector is three numbers); zero when none is left.
template <class T>
T read_value(chunk_file& file)
{
  T value{};
  serial_in(file, &value);
  return value;
}
// Whether a word or tag read ends its chunk: "chunkend", or nothing left to read.
inline bool at_chunk_end(const stringx& word) { return !word.length() || word == "chunkend"; }
inline bool at_chunk_end(const chunk_flavor& tag) { return tag == CHUNK_END || !tag.c_str()[0]; }
// Whether a number read from the file lies within any level's reach. One beyond it is damage:
// reported with the file as "the OWNER KEYWORD VALUE" (owner "aimer's", say), and not taken.
bool number_taken(chunk_file& file, const char* owner, const char* keyword, float value);
// The same for a point: one beyond reach is reported with the file as "WHAT lies beyond any
// level's reach" (what "entity BOB's pos", say), and not taken.
bool point_taken(chunk_file& file, const stringx& what, const vector3d& p);
