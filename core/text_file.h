#pragma once

#include "core/case_compare.h"
#include "core/stringx.h"

// Reports, naming the file, a whole number of more than 32 bits in a text file: damage, not a
// value to wrap. Returns the value read instead, the end of the range the sign points to.
int whole_number_overflow(const char* file_name, bool negative);

// Buffered reader of text data files, through a file manager handle: tokens,
// quoted strings, comments, numbers, characters with one push-back, and lines.
class text_file
{
public:
  static constexpr int buffer_size = 2048;

  text_file();
  ~text_file();
  text_file(const text_file&) = delete;
  text_file& operator=(const text_file&) = delete;

  void open(const stringx& name, int mode);
  // Reads through a file manager handle already open, which it then owns, whose first
  // `count` bytes (at most buffer_size) have been read into `first`.
  void adopt(int open_handle, const unsigned char* first, int count);
  void close();
  bool is_open() const;
  stringx get_name() const;
  bool at_eof() const { return pushback == -1 && pos >= count && past_last_byte(); }

  // Characters come back as 0..255; -1 means there is none left.
  int peek_char() const
  {
    if (pushback != -1)
      return pushback;
    return pos < count ? buffer[pos] : -1;
  }
  int read_char()
  {
    if (pushback != -1)
    {
      const int c = pushback;
      pushback = -1;
      return c;
    }
    if (pos >= count)
      return -1;
    const int c = buffer[pos++];
    if (pos >= count)
      refill_buf();
    return c;
  }
  int nextchar();
  void keypushback(int c);
  void refill_buf();

  // Skips white space and comments.
  void eat_whitespace()
  {
    // Most values stand at their first character or after a short run of spaces that ends
    // inside the buffer; a comment, a pushed-back character or the buffer's end go the long way.
    if (pushback == -1)
    {
      int at = pos;
      while (at < count && is_space(buffer[at]))
        ++at;
      if (at < count && buffer[at] != '/')
      {
        pos = at;
        return;
      }
    }
    eat_spaces_and_comments();
  }
  void read(int* value);
  void read(float* value);
  // As read(value), telling first whether the text had already ended (at_eof) once the spaces
  // and comments before the value were skipped.
  bool read_next(int* value);
  bool read_next(float* value);
  bool read_next(stringx* value);
  // Reads one token of at most max characters; buf holds max + 1 bytes.
  void read(char* buf, int max);
  void read(stringx* value);
  // As read(stringx*), into a string of its own.
  stringx read_word();
  // The next bare word where it lies in the buffer, as read_word would read it, without making
  // a string; false, reading nothing, where read_word must make it.
  bool take_word(const char*& start, int& length);
  // As take_word, telling in `ended` whether the text had already ended once spaces and
  // comments were skipped; a word longer than `max` is left for the general read.
  bool take_next_word(const char*& start, int& length, bool& ended, int max = stringx::max_length);
  int readln(char* buf, unsigned int max, char term, bool* found);

private:
  bool past_last_byte() const;
  void eat_spaces_and_comments();
  int read_sign();
  // The general reads of a number at the read position, where the fast takes refuse.
  void parse(int* value);
  void parse(float* value);
  // Consumes the digits at the read position, handing each (0 to 9) to `use`; false when none.
  template <class Use>
  bool read_digits(Use&& use);
  void skip_spaces();
  void read_quoted(char* buf, int max);
  void read_bare(char* buf, int max);
  // Takes a bare word that ends inside the buffer before any zero byte, where it lies;
  // false, reading nothing, for any other (read the general way).
  bool take_word_in_buffer(const char*& start, int& length);
  // A float that ends inside the buffer, taken straight from it with the general read's steps;
  // false, reading nothing, where a pushed-back character, the buffer's end, an exponent or
  // a missing digit calls for the general read.
  bool take_in_buffer(float* value);
  // A whole number that ends inside the buffer, taken straight from it; false, reading nothing,
  // where a pushed-back character, the buffer's end or a missing digit calls for the general read.
  bool take_in_buffer(int* value);
  // Skips the spaces and comments before the next value, the short way where it can.
  void skip_to_next_value();
  // read_next for both kinds of number: the fast take, else the general read.
  template <class Number>
  bool read_next_number(Number* value);
  void report_long_token(char* buf, int stored, bool& reported) const;
  // Whether a word of that length fits a string; a longer one is reported, naming the file, and
  // the string reads take it as no word (an empty string).
  bool fits_a_string(int length) const;

  int handle = -1;
  unsigned char* buffer = nullptr;
  int pos = 0;
  int count = 0;
  int pushback = -1;
  bool read_failed = false;
};
