#pragma once

#include <optional>
#include <string>
#include <vector>

// Writers of light, neolight and lens-flare sections and of the entity files that hold
// them. A field left empty is left out, so the reader's default applies.

struct light_section_source
{
  std::optional<unsigned> type{};
  std::optional<std::vector<float>> color{};  // four values
  std::optional<float> nearr{};
  std::optional<float> cutoff{};
  std::vector<unsigned> categories{};
  std::optional<unsigned> flags{};
};

struct neolight_section_source
{
  std::string type{};  // "point", "directional", ...; empty leaves it out
  std::string flags{};
  std::optional<std::vector<float>> color{};  // four values, 0..255
  std::optional<float> near_range{};
  std::optional<float> far_range{};
};

struct flare_source
{
  std::string texture{};  // empty leaves "texture" out
  std::optional<std::vector<float>> color{};  // three values
  float offset = 0.0f;
  float size = 1.0f;
  float rotation = 0.0f;
};

struct lensflare_section_source
{
  std::optional<float> nearrange{};
  std::optional<float> farrange{};
  std::vector<flare_source> flares{};
  std::optional<int> nflares{};  // the count written; the number of flares when empty
};

// Each body ends with its own "chunkend".
std::string light_section(const light_section_source& s);
std::string neolight_section(const neolight_section_source& s);
std::string lensflare_section(const lensflare_section_source& s);

// A new-style entity file: "NEWENT", the node, the kind word and its body.
std::string light_entity_file(const std::string& node, const light_section_source& s);
std::string neolight_entity_file(const std::string& node, const neolight_section_source& s);
std::string lensflare_entity_file(const std::string& node, const lensflare_section_source& s);
