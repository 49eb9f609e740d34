/*
 * Turns light, neolight and lens-flare descriptions into the keyword text of their sections, and
 * wraps such a section in an entity file. The section functions build their lines in a string
 * stream through small helpers that drop an unset field, and close with "chunkend". The entity
 * functions then put the node name and the kind word in front of that text.
 */
#include "tools/light_writer.h"

#include <sstream>

namespace
{
// Writes as many numbers as the vector holds; the length is not checked, so the caller must supply
// what the keyword takes.
void values(std::ostringstream& out, const char* keyword, const std::vector<float>& v)
{
  out << keyword;
  for (float x : v)
    out << ' ' << x;
  out << '\n';
}

// An optional that holds 0 is still written; only an unset one is skipped.
template <class T>
void value(std::ostringstream& out, const char* keyword, const std::optional<T>& v)
{
  if (v)
    out << keyword << ' ' << *v << '\n';
}

void text(std::ostringstream& out, const char* keyword, const std::string& v)
{
  if (!v.empty())
    out << keyword << " \"" << v << "\"\n";
}

std::string entity_file(const std::string& node, const char* kind, const std::string& body)
{
  return "NEWENT\nnode " + node + "\n" + kind + "\n" + body;
}
} // namespace

std::string light_section(const light_section_source& s)
{
  std::ostringstream out;
  value(out, "type", s.type);
  if (s.color)
    values(out, "color", *s.color);
  value(out, "nearr", s.nearr);
  value(out, "cutoff", s.cutoff);
  for (unsigned c : s.categories)
    out << "lightcat " << c << '\n';
  value(out, "flags", s.flags);
  out << "chunkend\n";
  return out.str();
}

std::string neolight_section(const neolight_section_source& s)
{
  std::ostringstream out;
  text(out, "type", s.type);
  text(out, "flags", s.flags);
  if (s.color)
    values(out, "color", *s.color);
  value(out, "near_range", s.near_range);
  value(out, "far_range", s.far_range);
  out << "chunkend\n";
  return out.str();
}

std::string lensflare_section(const lensflare_section_source& s)
{
  std::ostringstream out;
  value(out, "nearrange", s.nearrange);
  value(out, "farrange", s.farrange);
  // Two flares and no count give "nflares 2"; a count set by the caller is written as it stands,
  // even if it differs from the number of blocks below.
  out << "nflares " << s.nflares.value_or(static_cast<int>(s.flares.size())) << '\n';
  for (const flare_source& f : s.flares)
  {
    out << "flare\n";
    text(out, "texture", f.texture);
    if (f.color)
      values(out, "color", *f.color);
    out << "offset " << f.offset << "\nsize " << f.size << "\nrotation " << f.rotation << "\nchunkend\n";
  }
  out << "chunkend\n";
  return out.str();
}

std::string light_entity_file(const std::string& node, const light_section_source& s)
{
  // The light node's own "chunkend" follows its section's.
  return entity_file(node, "light", light_section(s) + "chunkend\n");
}

std::string neolight_entity_file(const std::string& node, const neolight_section_source& s)
{
  return entity_file(node, "neolight", neolight_section(s));
}

std::string lensflare_entity_file(const std::string& node, const lensflare_section_source& s)
{
  return entity_file(node, "lensflare", lensflare_section(s));
}
