/*
 * Loads the chosen language's texts and answers lookups of "$name" strings, and builds file names
 * for that language. The language id comes from the developer options on each call and indexes the
 * languages table, which supplies the file names and suffixes. build_var_table must run before
 * lookups can replace anything, and again after a language change, since the loaded texts do not
 * follow the option. localised is the shortcut through the current instance.
 */
#include "core/localize_manager.h"

#include "core/developer_options.h"
#include "core/error.h"
#include "core/filespec.h"
#include "core/os_file.h"

#include <cstring>
#include <memory>
#include <string>

localize_manager* localize_manager::instance = nullptr;

namespace {

struct language_files
{
  const char* name;
  const char* table;
  const char* legal;
  const char* tips;
  const char* suffix;  // empty: names stay as they are
  const char* text_ext;
};

// The row number is the language id, so moving a row changes what a stored option selects.
constexpr language_files languages[] = {
    {"English", "english.lng", "legalgc.txt", "tips\\english\\", "", ".txt"},
    {"French", "french.lng", "legalgc.fre", "tips\\french\\gc\\", "fre", ".fre"},
    {"German", "german.lng", "legalgc.ger", "tips\\german\\gc\\", "ger", ".ger"},
    {"Spanish", "spanish.lng", "legalgc.spa", "tips\\spanish\\", "spa", ".spa"},
    {"Japanese", "japanese.lng", "legalgc.jpn", "tips\\japanese\\gc\\", "jpn", ".jpn"},
    {"Pig Latin", "piglatin.lng", "legalgc.pig", "tips\\piglatin\\", "pig", ".pig"},
};
constexpr int language_count = static_cast<int>(sizeof languages / sizeof languages[0]);

// The longest text a pooled string holds.
constexpr std::size_t max_pooled_length = 1022;

// Returns null for an id outside the table; callers must check, as the option's value is not
// range-checked.
const language_files* files_of(int id)
{
  return id >= 0 && id < language_count ? &languages[id] : nullptr;
}

bool is_blank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The name as the table's file name buffer holds it; empty, with a report, when too long.
stringx fitted_file_name(const std::string& name, const stringx& given)
{
  // Strictly less, which leaves room for the closing NUL.
  if (name.size() < static_cast<std::size_t>(localize_manager::max_lang_filename))
    return stringx(name.c_str());
  error("localize_manager: the language's name for '%s' is longer than %d characters", given.c_str(),
        localize_manager::max_lang_filename - 1);
  return stringx();
}

// Shortens the caller's string in place. The length is cut first, so a NUL beyond the limit goes
// unreported.
stringx pooled(std::string& text, const char* what, const char* file_name)
{
  if (text.size() > max_pooled_length) {
    error("%s: %s of %zu characters cut to %zu", file_name, what, text.size(), max_pooled_length);
    text.resize(max_pooled_length);
  }
  // No text of the table holds a NUL: one is damage, and the text ends there.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    text.resize(nul);
    error("%s: a %s that starts '%s' holds a NUL byte; it is cut there", file_name, what, text.c_str());
  }
  return stringx(text.c_str(), static_cast<int>(text.size()));
}

}

localize_manager::localize_manager()
{
  instance = this;
}

localize_manager::~localize_manager()
{
  destroy_var_table();
  // A newer manager may have taken over instance, and destroying the older one must not clear it.
  if (instance == this)
    instance = nullptr;
}

bool localize_manager::build_var_table()
{
  // The old texts go first, so after any failure below the table is empty and "$name" strings come
  // back unchanged.
  destroy_var_table();
  const language_files* lang = files_of(get_language_id());
  if (!lang) {
    error("Invalid language id");
    return false;
  }
  const std::string file_name = std::string("locales\\") + lang->table;
  os_file file(stringx(file_name.c_str()), 1);
  // -1 stands for a file that did not open, so one test covers that and a failed size query.
  const int size = file.is_file_open() ? file.get_size() : -1;
  if (size < 0) {
    warning("Could not open the language file %s", file_name.c_str());
    return false;
  }
  const file_block buffer = make_file_block(static_cast<std::size_t>(size));
  const int got = file.read(buffer.get(), size);
  file.close();
  if (got != size) {
    warning("Could not read the language file %s", file_name.c_str());
    return false;
  }
  buffer[static_cast<std::size_t>(size)] = '\0';
  parse_var_table(file_name.c_str(), buffer.get(), static_cast<std::size_t>(size));
  // True means the file was read; damaged entries or an empty table only cause warnings.
  return true;
}

// Each entry is: name, "=", the text in double quotes, anything up to the line end. The
// character just before "=" is never part of the name, and the character after the line
// end starts the next one. A quote after a backslash stays in the text.
void localize_manager::parse_var_table(const char* file_name, const char* text, std::size_t size)
{
  // pending trails the scan by one character, which is how the one before "=" gets dropped. For
  // the line HI ="Hello" the name is collected as "  HI" without its last blank, and trimming
  // leaves "HI".
  char pending = ' ';
  std::size_t pos = 0;
  while (pos < size) {
    std::string name;
    while (pos < size && text[pos] != '=') {
      // pending can be "=" only when a line begins with one; it is kept out of the name.
      if (pending != '=')
        name += pending;
      pending = text[pos++];
    }
    if (pos >= size) {
      // Blanks after the last entry end the loop quietly; only a real piece of a name is reported.
      if (remove_beforeafter_ws(stringx(name.c_str())).length() > 0)
        warning("%s ends inside the name of an entry; the entry is not read", file_name);
      break;
    }
    // The search crosses line ends, so an entry without a quote on its own line takes the next
    // quoted text in the file.
    while (pos < size && text[pos] != '"')
      ++pos;
    if (pos < size)
      ++pos;
    std::string value;
    char previous = '"';
    bool closed = false;
    while (pos < size && !closed) {
      const char c = text[pos++];
      // The backslash stays in the text along with the quote. Only the one character before a
      // quote is looked at, so even a doubled backslash keeps the quote from closing the text.
      closed = c == '"' && previous != '\\';
      if (!closed)
        value += c;
      previous = c == '"' ? ' ' : c;
    }
    while (pos < size && text[pos] != '\n' && text[pos] != '\r')
      ++pos;
    if (pos < size)
      ++pos;
    if (pos < size)
      pending = text[pos++];
    const stringx key = remove_beforeafter_ws(pooled(name, "name", file_name));
    if (!closed)
      warning("%s ends inside the text of '%s'; the text is cut there", file_name, key.c_str());
    vars.emplace(key, pooled(value, "text", file_name));
  }
  if (vars.empty())
    warning("%s holds no texts", file_name);
}

// "Hello" comes back as it is, "$$5" gives "$5", and "$name" gives its text. False means only that
// a filled table lacks the name; out then still holds the text with its "$".
bool localize_manager::get_variable_value(const stringx& text, stringx& out) const
{
  out = text;
  if (text.length() == 0 || text.c_str()[0] != '$')
    return true;
  if (text.length() > 1 && text.c_str()[1] == '$') {
    out = text.substr(1);
    return true;
  }
  if (vars.empty())
    return true;
  const auto found = vars.find(text.substr(1));
  if (found == vars.end())
    return false;
  out = found->second;
  return true;
}

// Without developer options the id is 0, the English row.
int localize_manager::get_language_id() const
{
  return os_developer_options::instance ? os_developer_options::instance->get_int(os_developer_options::LANGUAGE) : 0;
}

const char* localize_manager::get_language_name(int id)
{
  const language_files* lang = files_of(id);
  return lang ? lang->name : "unknown";
}

stringx localize_manager::get_legal_txt_filename() const
{
  const language_files* lang = files_of(get_language_id());
  return stringx(lang ? lang->legal : "???");
}

stringx localize_manager::get_lang_filename(const stringx& name) const
{
  const int id = get_language_id();
  // Id 0 has no suffix and keeps the name, as does an unknown id. In French, "ui\logo.tga" becomes
  // "ui\logo_fre.tga".
  if (id < 1 || id >= language_count)
    return name;
  const filespec file_parts(name);
  const std::string whole =
      std::string(file_parts.path.c_str()) + file_parts.name.c_str() + "_" + languages[id].suffix + file_parts.ext.c_str();
  return fitted_file_name(whole, name);
}

stringx localize_manager::get_lang_txt_filename(const stringx& name) const
{
  const language_files* lang = files_of(get_language_id());
  if (!lang)
    return stringx();
  const filespec file_parts(name);
  std::string base = file_parts.name.c_str();
  // Cuts at the first dot left in the name; without one, find gives npos and the whole name stays.
  base = base.substr(0, base.find('.'));
  const std::string whole = std::string(file_parts.path.c_str()) + base + lang->text_ext + file_parts.ext.c_str();
  return fitted_file_name(whole, name);
}

stringx localize_manager::get_tips_filename(const stringx& name, bool training) const
{
  const language_files* lang = files_of(get_language_id());
  if (!lang)
    return stringx();
  // Only the bare name is passed on, so the caller's directory and extension are dropped. In
  // French, "x\intro.txt" for training gives "tips\french\gc\training\intro.fre".
  const stringx file = get_lang_txt_filename(filespec(name).name);
  // An empty name means it was too long; adding the directory would turn it into a path to no
  // file.
  if (file.length() == 0)
    return file;
  return stringx(lang->tips) + (training ? "training\\" : "") + file;
}

stringx localize_manager::remove_beforeafter_ws(const stringx& text) const
{
  const char* s = text.c_str();
  int first = 0;
  int last = text.length();
  while (first < last && is_blank(s[first]))
    ++first;
  // Stopping at first keeps the range valid for all-blank text, which gives an empty slice.
  while (last > first && is_blank(s[last - 1]))
    --last;
  return text.slice(first, last);
}

// Adds "_jpn" at the end, not the front. True means the suffix was added; false covers a plain
// copy in another language as well as a failure, which leaves out empty if it has any room.
bool localize_manager::append_japanese_prefix(const char* name, char* out, std::size_t out_size) const
{
  if (!out || out_size == 0)
    return false;
  const bool japanese = get_language_id() == LANGUAGE_JAPANESE;
  const char* text = name ? name : "";
  const std::size_t needed = std::strlen(text) + (japanese ? 4 : 0);
  // needed leaves out the closing NUL: "intro" in Japanese needs 9 characters, so a buffer of 9 is
  // refused and one of 10 is enough. name must not overlap out, because memcpy copies it.
  if (needed >= out_size) {
    error("localize_manager: '%s' does not fit its name buffer of %zu bytes", text, out_size);
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text, std::strlen(text) + 1);
  if (japanese)
    std::strcat(out, "_jpn");
  return japanese;
}

stringx localised(const stringx& text)
{
  stringx out = text;
  // The result can be ignored, since a name that is not found leaves the given text in out.
  if (localize_manager::instance)
    localize_manager::instance->get_variable_value(text, out);
  return out;
}
