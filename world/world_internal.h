#pragma once

// The world's own workings, which only world/ includes.

#include "core/stringx.h"
#include "geometry/region.h"

class chunk_file;
class world_dynamics_system;

// One section of a scene file as its reader sees it.
struct scene_section
{
  chunk_file& file;
  // The section's keyword on entry; the word the reader stopped on, when it stops on one.
  stringx& word;
  // The scene's folder, ending in '\'.
  const stringx& folder;
  // Read from the instance file (".sin") rather than the scene (".scn").
  bool is_companion;
  world_dynamics_system& world;
};

// Where a section's reader stopped.
enum class section_end
{
  // On the section's closing word: the scene reader reads the word after it.
  closed,
  // On the word after the section, which the end of the file must not be.
  open,
  // On the word after the section, or at the end of the file.
  skipped,
};

using section_reader = section_end (*)(scene_section& section);

// The section readers, each beside what it fills.
section_end read_material_groups(scene_section& section);
section_end read_surface_types(scene_section& section);
// A section this build does not read: its words up to the next section keyword.
section_end skip_disabled_section(scene_section& section);
section_end read_entities(scene_section& section);
section_end read_entity_info(scene_section& section);
section_end read_entity_detail(scene_section& section);
section_end read_triggers(scene_section& section);
section_end read_script_instances(scene_section& section);
section_end read_paths(scene_section& section);
section_end read_camera_paths(scene_section& section);
section_end read_region_ambient_sounds(scene_section& section);
section_end read_crawl_boxes(scene_section& section);
section_end read_camera_boxes(scene_section& section);

bool is_section_keyword(const stringx& word);
// Consumes a record's words up to its "chunkend"; stops before a section keyword or the
// end of the file, which no record of a section can hold. True when the section goes on.
bool skip_record(chunk_file& file, stringx& word);
// The region of that name in the world's terrain, or null with `what` and the name reported.
region_node* find_region_or_report(const stringx& name, const char* what);
