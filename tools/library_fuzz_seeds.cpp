/*
 * Builds starting inputs for the library fuzz target, each a run of encoded calls covering a
 * stretch of the callable declarations. A call is a three-byte head followed by one value per
 * slot, and a value opens with its kind byte. Most variants repeat one kind for the whole call;
 * the typed one reads the declaration's signature and picks a value for each type. Nothing marks
 * where a value ends, so the byte counts here must match what the fuzz target reads.
 */
#include "tools/library_fuzz_seeds.h"

#include "script/global_library.h"
#include "game/library_declarations.h"

#include <algorithm>
#include <string_view>

namespace
{
// The position in this table becomes the byte after the kind in typed_slot, so the order matters.
constexpr const char* list_types[] = {"vector3d_list", "num_list", "entity_list", "str_list", "widget_list"};
// The picture classes in the order of the fuzz target's slot kind 14.
constexpr const char* picture_types[] = {"bitmap_widget", "bitmap6_widget", "scaling_bitmap_widget", "shade_widget",
                                         "fluid_bar_widget"};
// The text classes in the order of slot kind 16.
constexpr const char* text_types[] = {"text_with_buttons_widget", "text_block_widget", "vibe_text_block_widget",
                                      "blur_text_widget", "text_file_widget", "scroll_text_widget"};

// The list type a type name is, or its iterator is; -1 for another type.
int list_index(std::string_view type)
{
  for (int i = 0; i < 5; ++i)
  {
    const std::string_view list = list_types[i];
    if (type == list)
      return i;
    // The length test comes first: it keeps the last substr from starting past the end of a
    // shorter name, which would throw. "num_list_iterator" has 8 + 9 characters and gives 1 + 5 =
    // 6, which typed_slot turns into the bytes 11, 1, 2.
    if (type.size() == list.size() + 9 && type.substr(0, list.size()) == list && type.substr(list.size()) == "_iterator")
      return i + 5;
  }
  return -1;
}

// Slots of the types a call asks for: lists and iterators of its kind, the hero, a live
// string, a widget of the class asked for, 1 for numbers.
std::string typed_slot(std::string_view type)
{
  for (int i = 0; i < 5; ++i)
    if (type == picture_types[i])
      return {char(14), char(i)};
  for (int i = 0; i < 6; ++i)
    if (type == text_types[i])
      return {char(16), char(i)};
  const int list = list_index(type);
  // Iterators are tested before lists, since their indices of 5 and up would also pass the test
  // for 0.
  if (list >= 5)
    return {char(11), char(list - 5), char(2)};
  if (list >= 0)
    return {char(10), char(list)};
  if (type == "entity")
    return {char(5)};
  if (type == "trigger" || type == "signaller")
    return {char(17)};
  if (type == "switch_obj")
    return {char(18)};
  if (type == "script_controller")
    return {char(19), char(0)};
  if (type == "script_mfg")
    return {char(20)};
  if (type == "anim")
    return {char(23), char(0)};
  if (type == "sound_instance")
    return {char(24), char(0)};
  constexpr const char* object_types[] = {"gun", "item", "scanner", "polytube", "entity_widget", "beam"};
  // Paired by position with object_types; the values skip 2, so the loop index cannot serve in
  // their place.
  constexpr char object_slots[] = {0, 1, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i)
    if (type == object_types[i])
      return {char(25), object_slots[i]};
  if (type == "str")
    return {char(4)};
  if (type == "widget")
    return {char(13)};
  // Numbers end here, and so does a type name that matched nothing above.
  return {char(7), char(1)};
}

std::string typed_slots(const library_declaration& d)
{
  std::string out;
  // A call has an object to work on when it takes more slots than its arguments account for; the
  // object's slots are then written ahead of the arguments.
  const bool object = d.type != "_global_slc" && library_call_slots(d) > signature_argument_slots(d.signature);
  if (object)
    for (int i = 0; i < script_type_slots(d.type); ++i)
      out += typed_slot(d.type);
  std::string_view types = d.signature;
  // Without a "(" find gives npos, and adding 1 wraps to 0, so the whole text is kept.
  types = types.substr(types.find('(') + 1);
  types = types.substr(0, types.rfind(')'));
  // Takes the types between the commas as they stand, blanks included. "(num,str)" with one slot
  // for each type gives the bytes 7, 1, 4; "()" leaves nothing to loop over.
  while (!types.empty())
  {
    const std::size_t comma = types.find(',');
    const std::string_view type = types.substr(0, comma);
    for (int i = 0; i < script_type_slots(type); ++i)
      out += typed_slot(type);
    types = comma == std::string_view::npos ? std::string_view() : types.substr(comma + 1);
  }
  return out;
}

std::string call_head(std::size_t index, unsigned char mode)
{
  // The index goes high byte first: 300 becomes 1, 44. Bits above the low sixteen are lost.
  return {static_cast<char>(index >> 8), static_cast<char>(index), static_cast<char>(mode)};
}
} // namespace

std::vector<fuzz_seed> library_fuzz_seeds()
{
  const auto& declarations = callable_library_declarations();
  struct variant
  {
    const char* name;
    unsigned char mode;
    int kind; // -1: the types the call asks for
  };
  const variant variants[] = {{"zeros", 0x0b, 0},  {"nan", 0x0b, 3},         {"live_strings", 0x0b, 4},
                              {"hero", 0x0b, 5},   {"full_stack", 0x0f, 0},  {"lists", 0x0b, 10},
                              {"typed", 0x0b, -1}, {"pictures", 0x0b, 14}, {"deleted_widgets", 0x0b, 15},
                              {"texts", 0x0b, 16}, {"switches", 0x0b, 18}, {"controllers", 0x0b, 19},
                              {"destroyed_entities", 0x0b, 21}, {"scripted_camera", 0x0b, 22}, {"infinities", 0x0b, 8},
                              {"anims", 0x0b, 23}, {"sounds", 0x0b, 24}, {"unset", 0x0b, 1},
                              {"objects", 0x0b, 25}};
  std::vector<fuzz_seed> seeds;
  for (const variant& v : variants)
    for (std::size_t first = 0, part = 1; first < declarations.size(); first += library_fuzz_calls, ++part)
    {
      std::string calls;
      for (std::size_t n = first; n < std::min(declarations.size(), first + library_fuzz_calls); ++n)
      {
        // The head carries the index in the full declaration list, not the position within the
        // part.
        calls += call_head(n, v.mode);
        if (v.kind < 0)
          calls += typed_slots(declarations[n]);
        else
          for (int i = 0; i < library_call_slots(declarations[n]); ++i)
            calls += v.kind == 16 || v.kind == 25 ? std::string{char(v.kind), char(n % 6)}
                     : v.kind == 10 || v.kind == 14 || v.kind == 19 || v.kind == 23 || v.kind == 24
                         ? std::string{char(v.kind), char(n % 5)}
                         : std::string(1, static_cast<char>(v.kind));
      }
      seeds.push_back({std::string(v.name) + "_" + std::to_string(part) + ".bin", calls});
    }
  return seeds;
}
