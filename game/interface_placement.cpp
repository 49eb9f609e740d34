#include "game/interface_placement.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/file_manager.h"

#include <algorithm>
#include <cstring>

namespace
{
// A field keyword of a "widget" chunk and where its value goes.
struct placement_field
{
  const char* keyword;
  float interface_element::* number;
  int interface_element::* whole;
};

constexpr placement_field placement_fields[] = {
    {"alignx", &interface_element::alignx, nullptr}, {"aligny", &interface_element::aligny, nullptr},
    {"pos_x", &interface_element::pos_x, nullptr},   {"pos_y", &interface_element::pos_y, nullptr},
    {"width", &interface_element::width, nullptr},   {"height", &interface_element::height, nullptr},
    {"scale", &interface_element::scale, nullptr},   {"layer", nullptr, &interface_element::layer},
    {"flags", nullptr, &interface_element::flags},
};

stringx lower_word(chunk_file& file)
{
  stringx w = next_word(file);
  w.to_lower();
  return w;
}

// Keeps the element inside the screen's safe area: a position near an edge moves inward.
void pull_inward(interface_element& e)
{
  if (e.pos_x < 256.0f)
    e.pos_x += 30.0f;
  if (e.pos_x > 384.0f)
    e.pos_x -= 20.0f;
  if (e.pos_y < 192.0f)
    e.pos_y += 50.0f;
  if (e.pos_y > 288.0f)
    e.pos_y -= 40.0f;
}

const interface_element none_placed;
} // namespace

void interface_placement::read(const stringx& name, bool)
{
  const stringx file_name = name + ".fe";
  if (!file_manager::instance || !file_manager::instance->file_exists(file_name.c_str(), "interface\\", true))
    return;
  chunk_file file;
  file.open(stringx("interface\\") + file_name, 0x101);
  const stringx shown = file.get_name();
  for (stringx word = lower_word(file); !at_chunk_end(word); word = lower_word(file)) {
    if (word == "widget")
      read_widget(shown, file);
    else
      error("%s: unknown chunk '%s'", shown.c_str(), word.c_str());
  }
  file.close();
}

// One "widget" chunk after its keyword. A file ending inside the chunk stops the reading;
// the element keeps what was read but is not pulled in.
void interface_placement::read_widget(const stringx& file_name, chunk_file& file)
{
  stringx element_name = next_word(file);
  if (!element_name.length())
    return;
  element_name.to_upper();
  const pstring key(element_name);
  auto found = std::find_if(elements.begin(), elements.end(), [&key](const auto& e) { return e->name == key; });
  interface_element* e = found != elements.end() ? found->get() : nullptr;
  std::unique_ptr<interface_element> fresh;
  if (!e) {
    fresh = std::make_unique<interface_element>();
    fresh->name = key;
    e = fresh.get();
  }
  bool closed = false;
  for (stringx word = lower_word(file); word.length(); word = lower_word(file)) {
    if (word == "chunkend") {
      closed = true;
      break;
    }
    const auto field = std::find_if(std::begin(placement_fields), std::end(placement_fields),
                                    [&word](const placement_field& f) { return word == f.keyword; });
    if (field == std::end(placement_fields))
      error("%s: unknown chunk '%s' for widget '%s'", file_name.c_str(), word.c_str(), e->name.unpack_string());
    else if (field->number)
      serial_in(file, &(e->*field->number));
    else
      serial_in(file, &(e->*field->whole));
  }
  if (closed)
    pull_inward(*e);
  else
    warning("%s: the file ends inside widget '%s'", file_name.c_str(), e->name.unpack_string());
  if (fresh)
    elements.push_back(std::move(fresh));
}

const interface_element* interface_placement::find(const pstring& name) const
{
  if (cached && cached->name == name)
    return cached;
  ++searches;
  const auto it = std::find_if(elements.begin(), elements.end(), [&name](const auto& e) { return e->name == name; });
  if (it == elements.end())
    return nullptr;
  cached = it->get();
  return cached;
}

namespace
{
const interface_element& placed_or_none(const interface_element* e) { return e ? *e : none_placed; }
} // namespace

float interface_placement::get_pos_x(const pstring& name) const { return placed_or_none(find(name)).pos_x; }
float interface_placement::get_pos_y(const pstring& name) const { return placed_or_none(find(name)).pos_y; }
float interface_placement::get_width(const pstring& name) const { return placed_or_none(find(name)).width; }
float interface_placement::get_height(const pstring& name) const { return placed_or_none(find(name)).height; }
float interface_placement::get_scale(const pstring& name) const { return placed_or_none(find(name)).scale; }
int interface_placement::get_layer(const pstring& name) const { return placed_or_none(find(name)).layer; }
int interface_placement::get_flags(const pstring& name) const { return placed_or_none(find(name)).flags; }
