/*
 * Turns item descriptions into the text of item files. Values equal to those of a
 * default-constructed source struct are dropped, so changing a default in the header also changes
 * which keywords appear. Sections are plain strings that the whole-file writers join unchanged, so
 * further sections passed in must bring their own line ends and closing words.
 */
#include "tools/item_file_writer.h"

#include <sstream>

namespace
{
void write_limb(std::ostringstream& out, const char* side, const limb_source& l)
{
  const limb_source defaults;
  if (!l.limb.empty())
    out << side << "_limb " << l.limb << "\n";
  // One component other than zero is enough to write all three, as the keyword takes a full
  // vector.
  if (l.offset.x != 0.0f || l.offset.y != 0.0f || l.offset.z != 0.0f)
    out << side << "_offset " << l.offset.x << " " << l.offset.y << " " << l.offset.z << "\n";
  if (l.rotation.x != 0.0f || l.rotation.y != 0.0f || l.rotation.z != 0.0f)
    out << side << "_rotation " << l.rotation.x << " " << l.rotation.y << " " << l.rotation.z << "\n";
  if (l.scale != defaults.scale)
    out << side << "_scale " << l.scale << "\n";
}
} // namespace

std::string write_item_section(const item_section_source& s)
{
  const item_section_source defaults;
  std::ostringstream out;
  // The usage word is written even when it is the default. With only count set to 3 the section
  // reads "item:", "INSTANT", "count 3", "chunkend".
  out << "item:\n" << s.usage << "\n";
  if (s.count != defaults.count)
    out << "count " << s.count << "\n";
  if (s.max != defaults.max)
    out << "max " << s.max << "\n";
  if (s.icon_scale != defaults.icon_scale)
    out << "icon_scale " << s.icon_scale << "\n";
  if (s.interface_orientation != defaults.interface_orientation)
    out << "interface_orientation " << s.interface_orientation << "\n";
  out << "chunkend\n";
  return out.str();
}

std::string write_linked_items_section(const std::vector<std::string>& files)
{
  std::string out = "linked_items:\n";
  for (const std::string& f : files)
    out += f + "\n";
  return out + "chunkend\n";
}

std::string write_morph_ranges_section(const std::vector<morph_range_source>& ranges)
{
  std::ostringstream out;
  out << "morph_ranges:\n";
  for (const morph_range_source& r : ranges)
  {
    out << "range " << r.low << " ";
    // Low 5 and high 9 give "range 5 - 9 " and the visrep, high -1 gives "range 5 " and the
    // visrep. Only -1 means no upper bound; another negative number is written out.
    if (r.high != -1)
      out << "- " << r.high << " ";
    out << r.visrep << "\n";
  }
  out << "chunkend\n";
  return out.str();
}

std::string write_orientation_section(const limb_source& drawn, const limb_source& holster)
{
  std::ostringstream out;
  out << "orientation:\n";
  // Two default limbs write nothing, leaving an empty but closed section.
  write_limb(out, "drawn", drawn);
  write_limb(out, "holster", holster);
  out << "chunkend\n";
  return out.str();
}

std::string write_ai_info_section(const std::vector<std::string>& words)
{
  std::string out = "ai_info:\n";
  for (const std::string& w : words)
    out += w + "\n";
  return out + "chunkend\n";
}

std::string write_item_ent(const std::string& node) { return "NEWENT\nnode " + node + "\nitem\nchunkend\n"; }

std::string write_item_enx(const item_section_source& s, const std::string& more_sections)
{
  return write_item_section(s) + more_sections;
}

std::string write_old_format_item(const std::string& kind, const item_section_source& s,
                                  const std::string& more_sections)
{
  std::string out = kind + "\n" + write_item_section(s) + more_sections;
  // The morphable kind stays open around its sections and needs this last "chunkend"; the
  // comparison is exact, so another kind word gets none.
  if (kind == "MORPHABLE_ITEM")
    out += "chunkend\n";
  return out;
}

std::string write_melee_effects_section(float damage_mod, float ext_range, const std::string& more)
{
  std::ostringstream out;
  // The first "chunkend" closes "damage:" alone, so the further words land inside
  // "melee_effects:". They must end in a line feed when not empty. Both numbers are written even
  // at zero.
  out << "melee_effects:\ndamage:\ndamage_mod " << damage_mod << "\next_range " << ext_range << "\nchunkend\n"
      << more << "chunkend\n";
  return out.str();
}
