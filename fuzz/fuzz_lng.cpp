// Feeds arbitrary bytes to the language-table reader as the English ".lng" file of a
// temporary disc, then resolves texts against the table and builds per-language file
// names in every language and one beyond.
#include "fuzz/fuzz_disc.h"
#include "core/localize_manager.h"

#include <cstdint>
#include <string>

namespace
{
localize_manager* manager = nullptr;

void set_up()
{
  fuzz_disc::set_up("");
  manager = new localize_manager();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (set_up(), true);
  (void)ready;
  if (size > (1u << 16))
    return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz_disc::write_file("locales/english.lng", text);
  os_developer_options::instance->set_int(os_developer_options::LANGUAGE, 0);
  manager->build_var_table();
  stringx out;
  for (const char* probe : {"$", "$$", "$Save Failed", "$A", "plain", ""})
    manager->get_variable_value(stringx(probe), out);
  // Every prefix of the input up to its first line end as a variable and a file name.
  const std::string first_line = text.substr(0, text.find('\n'));
  const stringx as_text(("$" + first_line.substr(0, 900)).c_str());
  manager->get_variable_value(as_text, out);
  for (int language = 0; language <= 6; ++language)
  {
    os_developer_options::instance->set_int(os_developer_options::LANGUAGE, language);
    const stringx name(first_line.substr(0, 300).c_str());
    manager->get_lang_filename(name);
    manager->get_lang_txt_filename(name);
    manager->get_tips_filename(name, language % 2 == 0);
    manager->get_legal_txt_filename();
    char buffer[64];
    manager->append_japanese_prefix(first_line.substr(0, 100).c_str(), buffer, sizeof buffer);
  }
  return 0;
}
