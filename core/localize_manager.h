#pragma once

#include "core/singleton.h"
#include "core/stringx.h"

#include <cstddef>
#include <map>

// The game's language ids.
enum _e_localize_language {
  LANGUAGE_ENGLISH = 0,
  LANGUAGE_FRENCH = 1,
  LANGUAGE_GERMAN = 2,
  LANGUAGE_SPANISH = 3,
  LANGUAGE_JAPANESE = 4,
  LANGUAGE_PIG_LATIN = 5,
};

// Localisation: the language, always read from the developer option LANGUAGE, the table
// of named texts read from the language's ".lng" file under "locales\", and the
// per-language names of files. Texts that begin with "$" name a table entry; "$$" stands
// for a literal "$". The table changes only when it is built again.
class localize_manager : public singleton
{
public:
  static localize_manager* instance;
  // The buffer a per-language file name is put together in, with its terminator.
  static constexpr int max_lang_filename = 132;

  localize_manager();
  ~localize_manager() override;

  // Empties the table and loads the current language's file. False after a report for
  // an id outside 0..5 or a file that cannot be read; the table is then empty.
  bool build_var_table();
  void destroy_var_table() { vars.clear(); }
  int get_var_count() const { return static_cast<int>(vars.size()); }

  // Resolves a text into out; false only for a "$name" the non-empty table lacks, when
  // out keeps the text as it is.
  bool get_variable_value(const stringx& text, stringx& out) const;

  // The developer option LANGUAGE, read at each call; 0 without developer options.
  int get_language_id() const;
  // The language's English name; "unknown" outside 0..5.
  static const char* get_language_name(int id);
  // "???" outside 0..5.
  stringx get_legal_txt_filename() const;
  // directory + name + "_" + suffix + extension in languages 1..5; else unchanged.
  stringx get_lang_filename(const stringx& name) const;
  // directory + name cut at its first "." + the language's text extension + the given
  // extension; empty outside 0..5.
  stringx get_lang_txt_filename(const stringx& name) const;
  // The language's tips folder, "training\" when asked, then the text file name of the
  // name part alone; empty outside 0..5.
  stringx get_tips_filename(const stringx& name, bool training) const;
  stringx remove_beforeafter_ws(const stringx& text) const;
  // Copies name into out (of out_size bytes), with "_jpn" after it in Japanese; true then.
  // A copy that does not fit gives the empty text, with a report.
  bool append_japanese_prefix(const char* name, char* out, std::size_t out_size) const;

private:
  // Reads one ".lng" text into the table.
  void parse_var_table(const char* file_name, const char* text, std::size_t size);

  std::map<stringx, stringx> vars;
};

// The text a "$name" key stands for in the language table; any other text, and every text
// while no table exists, as it is.
stringx localised(const stringx& text);
