#pragma once

#include "core/vector.h"

#include <string>
#include <vector>

// Writers of item files: the "item:", "linked_items:" and "morph_ranges:" sections, the held
// items' "orientation:" and "ai_info:" sections, and whole item files new and old. Defaults
// are left out, so what a reader must assume for a missing keyword is what these give.

struct item_section_source
{
  std::string usage = "INSTANT";
  int count = 1;
  int max = 10;
  float icon_scale = 1.0f;
  float interface_orientation = 225.0f;
};

struct morph_range_source
{
  int low = 0;
  int high = -1;  // -1: no "-" and no upper bound
  std::string visrep;
};

struct limb_source
{
  std::string limb;  // empty: left out
  vector3d offset{0.0f, 0.0f, 0.0f};
  vector3d rotation{0.0f, 0.0f, 0.0f};  // degrees
  float scale = 1.0f;
};

// "item:" ... "chunkend".
std::string write_item_section(const item_section_source& s);
std::string write_linked_items_section(const std::vector<std::string>& files);
std::string write_morph_ranges_section(const std::vector<morph_range_source>& ranges);
// "holster_limb" takes the word "NONE" for no holster.
std::string write_orientation_section(const limb_source& drawn, const limb_source& holster);
// The words given, one a line.
std::string write_ai_info_section(const std::vector<std::string>& words);
// A melee weapon's "melee_effects:" with its "damage:" sub-section of the two values, then
// the further words given (sub-sections such as "orientation:", "preload NAME").
std::string write_melee_effects_section(float damage_mod, float ext_range, const std::string& more = "");

// A new-format item's ".ent" (a bare entity body of that node name) and ".enx" (the item
// section, then the further sections given).
std::string write_item_ent(const std::string& node);
std::string write_item_enx(const item_section_source& s, const std::string& more_sections = "");
// An old-format file: the kind word ("ITEM" or "MORPHABLE_ITEM"), the item section, then
// the further sections given and, for a morphable item, the closing "chunkend".
std::string write_old_format_item(const std::string& kind, const item_section_source& s,
                                  const std::string& more_sections = "");
