/*
 * Reads typed values from a data file in either of two forms behind one set of serial_in
 * overloads. Opening for reading looks at the first four bytes: after the tag "FBIN" the rest is
 * loaded into memory and consumed through a cursor, otherwise the text reader takes over the same
 * handle. The mode field then steers each read. Running out of data sets a lasting past_end flag
 * and yields end markers or unchanged values, so callers can finish their loops and ask afterwards
 * whether the file was cut short.
 */
#include "core/chunk_file.h"

#include "console/byte_order.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/memory.h"
#include "core/error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
void report_missing(const stringx& name)
{
  error("Couldn't open '%s'.  Check the disk and make sure it's there, if not call an artist and check tk_paths.txt.",
        name.c_str());
}
}

chunk_file::~chunk_file()
{
  close();
}

void chunk_file::open(const stringx& name, int flags)
{
  // Any earlier file is released first, so one object can read several files in turn, each with a
  // fresh fault count.
  close();
  past_end = false;
  end_reported = false;
  faults_reported = 0;
  const int access = flags & access_mask;
  const bool binary_demanded = (flags & binary_only) != 0;
  stringx text_name = name;
  if (access == 1 && !(flags & text_only))
  {
    if (!file_manager::instance)
    {
      report_missing(name);
      return;
    }
    text_name = file_manager::instance->hack_off_root_dir(name);
    // The probe has already opened or reported the file unless it answers text; in that case the
    // text reader holds the handle and the code below only confirms it.
    if (probe_binary(name, text_name, binary_demanded) != probe::text)
      return;
  }
  else if (binary_demanded)
  {
    // Binary form can be found only by the probe, so demanding it together with text_only or
    // another access mode leaves the file closed.
    return;
  }
  else
    text.open(text_name, access);
  if (!text.is_open())
  {
    report_missing(name);
    return;
  }
  mode = 1;
  report_if_empty();
}

void chunk_file::report_if_empty()
{
  if (at_end())
    report_fault(mode == 2 ? "the file holds nothing after its FBIN tag" : "the file is empty");
}

bool chunk_file::ended_inside(const char* block)
{
  if (!past_end)
    return false;
  // A truncated binary item has already been reported, so the same cut is not announced twice.
  if (!end_reported && !truncation_reported)
    error("%s: the file ends inside its %s block (no chunkend)", get_name().c_str(), block);
  end_reported = true;
  return true;
}

void chunk_file::report_fault(const char* what)
{
  // Faults 1 to 8 are printed in full, the ninth prints the closing line, and later ones are only
  // counted.
  constexpr int shown_faults = 8;
  ++faults_reported;
  if (faults_reported <= shown_faults)
    error("%s: %s", get_name().c_str(), what);
  else if (faults_reported == shown_faults + 1)
    error("%s: more faults follow; they are not reported", get_name().c_str());
}

chunk_file::probe chunk_file::probe_binary(const stringx& name, const stringx& stripped, bool binary_demanded)
{
  file_manager& manager = *file_manager::instance;
  binary_handle = manager.acquire_file(stripped);
  if (binary_handle == -1)
  {
    report_missing(name);
    return probe::missing;
  }
  alignas(32) unsigned char tag[32];
  int got = manager.read_file(binary_handle, tag, 4);
  if (got == 4 && std::memcmp(tag, "FBIN", 4) == 0)
  {
    // The mode is set before loading because at_end and get_name depend on it, and because close
    // then releases the handle even when the load yields nothing.
    mode = 2;
    load_binary_image();
    report_if_empty();
    return probe::binary;
  }
  // A missing tag is reported, but the file is still handed to the text reader.
  if (binary_demanded)
    error("%s: binary chunk_file tag not found", name.c_str());
  // The text reader goes on from the bytes the probe read, through the same handle.
  text.adopt(binary_handle, tag, std::max(got, 0));
  // The text reader now holds the handle; forgetting it here leaves one owner.
  binary_handle = -1;
  return probe::text;
}

void chunk_file::load_binary_image()
{
  file_manager& manager = *file_manager::instance;
  // The four tag bytes are already consumed, so a file of 100 bytes leaves 96 to load.
  const int size = manager.get_file_size(binary_handle) - 4;
  cursor = 0;
  image_size = 0;
  truncation_reported = false;
  if (size <= 0)
    return;
  image = static_cast<unsigned char*>(mem_memalign(32, static_cast<unsigned long>(size)));
  if (!image)
    return;
  int got = manager.read_file(binary_handle, image, size);
  // The count really read sets the limit, so a short read ends the items early instead of exposing
  // unfilled memory.
  image_size = got > 0 ? static_cast<size_t>(got) : 0;
}

void chunk_file::close()
{
  // The mode tells who holds the handle, so it must be tested before it is reset below.
  if (mode == 2 && file_manager::instance)
    file_manager::instance->release_file(binary_handle);
  else if (mode == 1)
    text.close();
  binary_handle = -1;
  mem_free(image);
  image = nullptr;
  image_size = 0;
  cursor = 0;
  mode = 0;
}

stringx chunk_file::get_name() const
{
  if (mode == 2)
    return file_manager::instance->get_file_name(binary_handle);
  if (mode == 1)
    return text.get_name();
  return stringx("File not open", -1);
}

stringx chunk_file::get_dir() const
{
  stringx name = get_name();
  int slash = name.rfind('\\');
  // The backslash stays on the directory: "levels\one.ent" has it at index 6 and gives the first 7
  // characters. A name without one gives an empty string.
  return slash < 0 ? stringx() : name.substr(0, slash + 1);
}

stringx chunk_file::get_filename() const
{
  return filespec(get_name()).name;
}

void chunk_file::report_truncated(const char* what)
{
  if (!truncation_reported)
    error("%s: %s runs past the end of the file", get_name().c_str(), what);
  truncation_reported = true;
  // Moving the cursor to the end makes every later binary read find nothing, so no reader goes on
  // from the middle of a broken item.
  cursor = image_size;
}

// Copies an item whole or not at all; on failure dst is untouched. The cursor never passes
// image_size, which keeps the subtraction in bytes_left from wrapping.
bool chunk_file::take(void* dst, size_t bytes)
{
  if (bytes_left() < bytes)
  {
    past_end = true;
    report_truncated("binary item");
    return false;
  }
  std::memcpy(dst, image + cursor, bytes);
  cursor += bytes;
  return true;
}

bool chunk_file::take_word(unsigned int* word)
{
  // The bytes are copied out first because a string of any length may precede the number and leave
  // the cursor unaligned.
  unsigned char bytes[4];
  if (!take(bytes, sizeof bytes))
    return false;
  *word = be_u32(bytes);
  return true;
}

bool chunk_file::take_float(float* value)
{
  unsigned char bytes[4];
  if (!take(bytes, sizeof bytes))
    return false;
  *value = be_f32(bytes);
  return true;
}

void chunk_file::check_text_end()
{
  // White space must go first, or blanks after the last word would pass for remaining data.
  text.eat_whitespace();
  if (text.at_eof())
    past_end = true;
}

// One whole-number item of either form: 4 bytes in binary, one token in text.
bool chunk_file::read_whole(int* value)
{
  if (mode == 1)
  {
    // The text reader's answer is merged with |= so that a later successful read cannot clear the
    // flag.
    past_end |= text.read_next(value);
    return true;
  }
  unsigned int word;
  if (mode != 2 || !take_word(&word))
    return false;
  *value = static_cast<int>(word);
  return true;
}

// A closed or exhausted file delivers "chunkend", so that reader loops end.
bool chunk_file::at_end()
{
  if (mode == 1)
  {
    text.eat_whitespace();
    return text.at_eof();
  }
  return mode != 2 || binary_at_end();
}

void serial_in(chunk_file& file, chunk_flavor* value)
{
  if (file.mode == 1)
  {
    const char* start = nullptr;
    int length = 0;
    bool ended = false;
    const bool taken = file.text.take_next_word(start, length, ended, chunk_flavor::max_length);
    file.past_end |= ended;
    if (taken)
    {
      *value = chunk_flavor();
      // The value was cleared just before, so the bytes after the word are zero, as the 16-byte
      // comparison of keywords requires.
      std::memcpy(value->text, start, static_cast<std::size_t>(length));
      return;
    }
    if (ended)
    {
      *value = CHUNK_END;
      return;
    }
    char token[chunk_flavor::max_length + 1];
    file.text.read(token, chunk_flavor::max_length);
    *value = chunk_flavor(token);
    return;
  }
  if (file.mode != 2 || file.binary_at_end())
  {
    // Only a binary file that ran out is marked; a closed file gives "chunkend" without counting
    // as cut short.
    file.past_end = file.past_end || file.mode == 2;
    *value = CHUNK_END;
    return;
  }
  chunk_flavor read;
  if (!file.take(read.text, sizeof read.text))
  {
    *value = CHUNK_END;
    return;
  }
  // A keyword filling all 16 bytes keeps 15 characters, as in text form; whatever follows
  // its terminator is cleared.
  read.text[chunk_flavor::max_length] = 0;
  const std::size_t length = strnlen(read.text, sizeof read.text);
  std::memset(read.text + length, 0, sizeof read.text - length);
  *value = read;
}

void serial_in(chunk_file& file, int* value)
{
  file.read_whole(value);
}

void serial_in(chunk_file& file, unsigned short* value)
{
  int whole;
  // Only the low 16 bits are kept: 70000 becomes 4464 and -1 becomes 65535.
  if (file.read_whole(&whole))
    *value = static_cast<unsigned short>(static_cast<unsigned int>(whole) & 0xffffu);
}

void serial_in(chunk_file& file, unsigned int* value)
{
  int whole;
  if (file.read_whole(&whole))
    *value = static_cast<unsigned int>(whole);
}

void serial_in(chunk_file& file, bool* value)
{
  int whole;
  if (file.read_whole(&whole))
    *value = whole != 0;
}

void serial_in(chunk_file& file, float* value)
{
  if (file.mode == 1)
    file.past_end |= file.text.read_next(value);
  else if (file.mode == 2)
    file.take_float(value);
}

void serial_in(chunk_file& file, stringx* value)
{
  file.string_held_zero = false;
  if (file.mode == 1)
  {
    file.past_end |= file.text.read_next(value);
    return;
  }
  unsigned int word;
  if (file.mode != 2 || !file.take_word(&word))
    return;
  // Read as signed, a length with its top bit set is negative and is treated as empty.
  const int length = static_cast<int>(word);
  if (length <= 0)
  {
    *value = stringx();
    return;
  }
  // The length is checked against the bytes left before anything is read from the image.
  if (static_cast<size_t>(length) > file.bytes_left())
  {
    file.past_end = true;
    file.report_truncated("binary string");
    return;
  }
  int kept = length;
  if (length > chunk_file::max_binary_string)
  {
    error("%s: binary string of %d bytes cut to %d characters", file.get_name().c_str(), length,
          chunk_file::max_binary_string);
    kept = chunk_file::max_binary_string;
  }
  // A zero byte inside the string ends its text.
  const char* text = reinterpret_cast<const char*>(file.image + file.cursor);
  file.string_held_zero = std::memchr(text, 0, static_cast<size_t>(length)) != nullptr;
  value->copy_measured(text, static_cast<int>(strnlen(text, static_cast<size_t>(kept))));
  // The cursor passes the full stored length even when the text was cut: of 300 bytes 255 may be
  // kept, yet the next item starts 300 bytes on.
  file.cursor += static_cast<size_t>(length);
}

void serial_in(chunk_file& file, vector3d* value)
{
  serial_in(file, &value->x);
  serial_in(file, &value->y);
  serial_in(file, &value->z);
}

// A NaN fails this comparison, as does an infinity, so both count as out of reach.
bool within_level_reach(float v, float reach) { return std::fabs(v) <= reach; }

bool within_level_reach(const vector3d& p, float reach)
{
  return within_level_reach(p.x, reach) && within_level_reach(p.y, reach) && within_level_reach(p.z, reach);
}

bool number_taken(chunk_file& file, const char* owner, const char* keyword, float value)
{
  if (within_level_reach(value))
    return true;
  char what[160];
  std::snprintf(what, sizeof what, "the %s %s %g is beyond any level's reach; it is not taken", owner, keyword,
                static_cast<double>(value));
  file.report_fault(what);
  return false;
}

bool point_taken(chunk_file& file, const stringx& what, const vector3d& p)
{
  if (within_level_reach(p))
    return true;
  file.report_fault(what + " lies beyond any level's reach; it is not used");
  return false;
}

// Twelve floats, column by column: the three axis columns with their fourth-row entries.
void serial_in(chunk_file& file, po* value)
{
  if (file.mode == 0)
    return;
  bool placed = true;
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 4; ++row)
    {
      // All twelve numbers are read even after a bad one, so the file stands at the next item
      // whatever the outcome.
      serial_in(file, &value->m[row][column]);
      placed = placed && within_level_reach(value->m[row][column]);
    }
  value->m[0][3] = 0.0f;
  value->m[1][3] = 0.0f;
  value->m[2][3] = 0.0f;
  value->m[3][3] = 1.0f;
  if (placed)
    return;
  file.report_fault("a placement holds a number beyond any level's reach; it is taken as none");
  *value = po_identity_matrix;
}

unsigned int flags_named_in(const char* text, std::span<const named_flag> flags)
{
  // Names match as substrings, so the text "nofog" would set both a flag named "nofog" and one
  // named "fog".
  unsigned int bits = 0;
  for (const named_flag& f : flags)
    if (std::strstr(text, f.name))
      bits |= f.value;
  return bits;
}

bool next_word_in_place(chunk_file& file, std::string_view* word)
{
  if (file.mode != 1)
    return false;
  const char* start = nullptr;
  int length = 0;
  bool ended = false;
  const bool taken = file.text.take_next_word(start, length, ended);
  // The end is noted even when no word was taken, so a caller that falls back to next_word loses
  // nothing.
  file.past_end |= ended;
  if (!taken)
    return false;
  *word = std::string_view(start, static_cast<std::size_t>(length));
  return true;
}

stringx next_word(chunk_file& file)
{
  // A text word is made straight from what is read, with no empty string first.
  if (file.mode == 1)
  {
    // The word returned carries no end mark of its own, so the end is noted before reading.
    file.check_text_end();
    return file.text.read_word();
  }
  stringx w;
  serial_in(file, &w);
  return w;
}
