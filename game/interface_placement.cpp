/*
 * Parses placement text into a list of named elements and answers queries on it. read opens a file
 * and passes each widget chunk to read_widget, which finds or makes the element, lets the field
 * table steer each value through read_field, and shifts the finished position inward. The getters
 * go through find, which remembers its last hit, and fall back on a default element when the name
 * is unknown. Files merge in the order they are read, so a later one overrides the fields it
 * names.
 */
#include "game/interface_placement.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/file_manager.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// A field keyword of a "widget" chunk, where its value goes and the values its use allows:
// places and sizes on and around the 640 by 480 screen, a widget layer, any flag bits.
struct placement_field
{
  const char* keyword;
  // Exactly one of number and whole is set in a row; the other is null, and read_field picks the
  // type to read by testing number.
  float interface_element::* number;
  int interface_element::* whole;
  float low;
  float high;
};

constexpr float screen_reach = 4096.0f;
// Every int lies within these limits, so flags pass the range test whatever their bits.
constexpr float widest = std::numeric_limits<float>::max();

constexpr placement_field placement_fields[] = {
    {"alignx", &interface_element::alignx, nullptr, -screen_reach, screen_reach},
    {"aligny", &interface_element::aligny, nullptr, -screen_reach, screen_reach},
    {"pos_x", &interface_element::pos_x, nullptr, -screen_reach, screen_reach},
    {"pos_y", &interface_element::pos_y, nullptr, -screen_reach, screen_reach},
    {"width", &interface_element::width, nullptr, 0.0f, screen_reach},
    {"height", &interface_element::height, nullptr, 0.0f, screen_reach},
    {"scale", &interface_element::scale, nullptr, 0.0f, 64.0f},
    {"layer", nullptr, &interface_element::layer, 0.0f, 12.0f},
    {"flags", nullptr, &interface_element::flags, -widest, widest},
};

// Reads the field's value into the element; one its use cannot take is reported and left as it was.
void read_field(chunk_file& file, const placement_field& field, interface_element& e)
{
  float number = 0.0f;
  int whole = 0;
  if (field.number)
    serial_in(file, &number);
  else
    serial_in(file, &whole);
  const float value = field.number ? number : static_cast<float>(whole);
  // Written as a negated test so that a NaN, which fails both comparisons, is refused too. For
  // layer, 12 is kept and 13 is reported.
  if (!(value >= field.low && value <= field.high)) {
    file.report_fault(stringx(field.keyword) + " " + (field.number ? stringx(number) : stringx(whole)) +
                      " of widget '" + e.name.unpack_string() + "' is outside " + stringx(field.low) + " to " +
                      stringx(field.high) + "; it is not used");
    return;
  }
  // The integer is stored as read. Its float copy serves only the range test, since a large flag
  // value could lose low bits in a float.
  if (field.number)
    e.*field.number = number;
  else
    e.*field.whole = whole;
}

stringx lower_word(chunk_file& file)
{
  stringx w = next_word(file);
  w.to_lower();
  return w;
}

// Keeps the element inside the screen's safe area: a position near an edge moves inward.
void pull_inward(interface_element& e)
{
  // At most one shift applies on each axis, as neither can carry a position into the opposite
  // edge's test: x 100 becomes 130, x 400 becomes 380, and 256 to 384 stays put. For y, 100
  // becomes 150 and 300 becomes 260.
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
  file.ended_inside("placement");
  file.close();
}

// One "widget" chunk after its keyword. A file ending inside the chunk stops the reading;
// the element keeps what was read but is not pulled in.
void interface_placement::read_widget(const stringx& file_name, chunk_file& file)
{
  stringx element_name = next_word(file);
  if (!element_name.length())
    return;
  // Raised to upper case before the key is made, so "Health" and "HEALTH" in two files reach one
  // element.
  element_name.to_upper();
  const pstring key(element_name);
  auto found = std::find_if(elements.begin(), elements.end(), [&key](const auto& e) { return e->name == key; });
  interface_element* e = found != elements.end() ? found->get() : nullptr;
  // Owns a new element until the chunk has been read; e points to the same object, which keeps its
  // address when ownership moves into the list.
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
    else
      read_field(file, *field, *e);
  }
  if (closed)
    pull_inward(*e);
  else
    file.ended_inside((stringx("widget '") + e->name.unpack_string() + "'").c_str());
  if (fresh)
    elements.push_back(std::move(fresh));
}

const interface_element* interface_placement::find(const pstring& name) const
{
  // Elements sit behind unique_ptr, so the cached pointer survives growth of the list, and an
  // update in place shows through it. A miss leaves the earlier hit cached.
  if (cached && cached->name == name)
    return cached;
  // Counts misses as well as hits, but not answers from the cache.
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
