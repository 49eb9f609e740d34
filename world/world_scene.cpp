/*
 * Loads a level from its scene file and then from a companion instance file in the same format.
 * load_scene reads the header, creates the terrain and loads the scripts, because the sections
 * after it look things up in both. parse_scene then goes once through a fixed table of sections
 * and calls the reader whose label matches the current word. Each reader consumes its section from
 * the shared file and tells whether it stopped at the section's end or already holds the next
 * keyword. Both files fill the same world, so the companion can add to entities the scene placed.
 */
#include "entity/brain_hooks.h"
#include "visual/geometry_manager.h"
#include "core/chunk_file.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "entity/entity.h"
#include "core/error.h"
#include "script/script_object.h"
#include "geometry/collision_geometry.h"
#include "entity/entity_factory.h"
#include "geometry/terrain.h"
#include "entity/world_hooks.h"
#include "world/world_state.h"
#include "world/world_internal.h"

#include "world/debug_draw.h"

#include <cstdlib>

namespace
{

// A row with a null reader makes its label known as a keyword but is passed over by parse_scene.
struct section_row
{
  const char* label;
  section_reader read;
};

// The sections in the order a scene holds them, each read by its reader; the first is not read.
const section_row scene_sections[16] = {
    {"vrx_buffer_size:", nullptr},
    {"material_groups:", read_material_groups},
    {"surface_types:", read_surface_types},
    {"variants:", skip_disabled_section},
    {"entities:", read_entities},
    {"entity_info:", read_entity_info},
    {"entity_detail:", read_entity_detail},
    {"maps:", skip_disabled_section},
    {"char_groups:", skip_disabled_section},
    {"triggers:", read_triggers},
    {"script_instances:", read_script_instances},
    {"paths:", read_paths},
    {"camera_paths:", read_camera_paths},
    {"region_ambient_sounds:", read_region_ambient_sounds},
    {"crawl_boxes:", read_crawl_boxes},
    {"camera_boxes:", read_camera_boxes},
};

// Each scene section pushes its own context entry for the messages given meanwhile.
class context_entry
{
public:
  // Remembers whether an entry was really pushed, so that the destructor pops only what this
  // object put there.
  explicit context_entry(const stringx& text) : pushed(error_context::instance != nullptr)
  {
    if (pushed)
      error_context::instance->push(text);
  }
  ~context_entry()
  {
    if (pushed)
      error_context::instance->pop();
  }
  // A copy would pop the same entry twice.
  context_entry(const context_entry&) = delete;
  context_entry& operator=(const context_entry&) = delete;

private:
  bool pushed;
};
} // namespace

// True for all the labels in the table, including those whose sections are skipped or not read.
bool is_section_keyword(const stringx& word)
{
  for (const section_row& row : scene_sections)
    if (word == row.label)
      return true;
  return false;
}

// Reads on to the record's "chunkend" and returns true. False means the file ended or a section
// keyword came first; word then holds that keyword or is empty, and callers stop reading their
// section.
bool skip_record(chunk_file& file, stringx& word)
{
  for (word = next_word(file); word.length() && !is_section_keyword(word); word = next_word(file))
    if (word == "chunkend")
      return true;
  return false;
}

// The message is the given text with the name added. Callers have to expect null, for an unknown
// name or a level without terrain.
region_node* find_region_or_report(const stringx& name, const char* what)
{
  terrain* t = g_world_ptr->get_the_terrain();
  region_node* n = t ? t->find_region(name) : nullptr;
  if (!n)
    error(stringx(what) + name);
  return n;
}

// Returns the name it opened, or an empty one after reporting the failure. In that case the file
// is never opened, which load_scene detects by its mode.
stringx world_state::wds_open(chunk_file& file, const stringx& name, const stringx& extension, int mode)
{
  const stringx full = name + extension;
  if (file_manager::instance && file_manager::instance->file_exists(full, false))
  {
    file.open(full, mode);
    return full;
  }
  error(stringx("Couldn't open \"") + full + "\"");
  return stringx();
}

void world_dynamics_system::load_scene(const stringx& level_path, const stringx& hero_name)
{
  if (g_world_hooks.style_init)
    g_world_hooks.style_init();
  stringx folder, base;
  const int slash = level_path.rfind('\\');
  // A bare name is also its folder: "city" opens "city\city.scn". With a folder given,
  // "levels\city" splits into "levels\" and "city" and opens "levels\city.scn".
  if (slash < 0)
  {
    folder = level_path + "\\";
    base = level_path;
  }
  else
  {
    folder = level_path.substr(0, slash + 1);
    base = level_path.substr(slash + 1);
  }

  // Stays set while the scene file is read; each early return below has to clear it again.
  d->loading_from_scn_file = true;
  chunk_file scene;
  d->wds_open(scene, folder + base, stringx(".scn"), 1);
  if (!scene.get_mode())
  {
    // A level whose scene is missing is not loaded at all; the message above names it.
    d->loading_from_scn_file = false;
    return;
  }
  PROJ_ZOOM = 1.0f;
  if (geometry_manager::instance)
    geometry_manager::instance->rebuild_view_frame();
  debug_render_init();
  next_word(scene);
  const stringx terrain_name = next_word(scene);
  const stringx item3 = next_word(scene);
  d->script_file_name = stringx("no script file");
  if (item3 == "script_file:")
    d->script_file_name = next_word(scene);
  // Tested before the names are used, since a header cut short would leave them empty or partial.
  if (scene.read_past_end())
  {
    error("%s: the file ends early, in its header (terrain and script file)", scene.get_name().c_str());
    d->loading_from_scn_file = false;
    return;
  }
  if (!is_printable_name(terrain_name) || (item3 == "script_file:" && !is_printable_name(d->script_file_name)))
  {
    error("%s: a file name in its header (terrain and script file) holds bytes no file name has",
          scene.get_name().c_str());
    d->loading_from_scn_file = false;
    return;
  }
  // The terrain has to exist before the sections are parsed, because region names and entity
  // sectors are looked up in it.
  d->the_terrain = std::make_unique<terrain>(folder + terrain_name);
  auto* gravity = new gravity_generator();
  gravity->set_active(true);
  add_generator(gravity);

  // Cleared even if the scene names no script file, so nothing stays from the level before.
  // Loading comes ahead of parse_scene because the script_instances section searches these scripts
  // for its object types.
  d->scripts.clear();
  // A script file the disc does not hold is the scene's fault: its header names it.
  if (item3 == "script_file:" && file_manager::instance &&
      !file_manager::instance->file_exists(folder + d->script_file_name, false))
    error("%s: its header names the script file '%s', which is not on the disc", scene.get_name().c_str(),
          d->script_file_name.c_str());
  else if (item3 == "script_file:")
    d->scripts.load((folder + d->script_file_name).c_str());
  d->parse_scene(scene, folder, false);
  d->loading_from_scn_file = false;

  if (file_manager::instance && file_manager::instance->file_exists((base + ".sin").c_str(), folder.c_str(), true))
  {
    chunk_file companion;
    d->wds_open(companion, folder + base, stringx(".sin"), 0x101);
    if (companion.get_mode())
      d->parse_scene(companion, folder, true);
  }
  else
    error("SIN file '%s' not found!", (base + ".sin").c_str());
  // Waits until both files have placed their entities. The hero follows, and the AI staggering
  // comes last of all.
  d->the_terrain->sort_entities_within_each_region();
  d->load_hero_and_so_forth(hero_name);
  if (g_brain_hooks.stagger_all)
    g_brain_hooks.stagger_all();
}

// Sections may be left out, but those present have to follow the table's order, since the walk
// does not go back. If "entities:" comes after "paths:", no later row matches it; the word stays
// current and nothing more is read.
void world_state::parse_scene(chunk_file& file, const stringx& folder, bool is_companion)
{
  if (g_world_hooks.cue_manager_create)
    g_world_hooks.cue_manager_create();
  context_entry file_context(file.get_name());
  stringx word = next_word(file);
  context_entry word_context(word);

  // A read past the end inside a section means the file was cut there; only the word
  // after the last section may be missing.
  const char* cut_in = nullptr;
  scene_section section{file, word, folder, is_companion, world};
  for (const section_row& row : scene_sections)
  {
    if (!row.read || word != row.label)
      continue;
    const section_end end = row.read(section);
    // A skipped section may run to the end of the file by design, so it does not count as cut.
    // Only the first section that was cut is kept for the message.
    if (end != section_end::skipped && !cut_in && file.read_past_end())
      cut_in = row.label;
    // A skipping reader has already fetched the next keyword; reading another word for it would
    // lose that keyword.
    if (end == section_end::closed)
      word = next_word(file);
  }
  if (cut_in)
    error("%s: the file ends early, inside its \"%s\" section", file.get_name().c_str(), cut_in);

  // A cut file has been reported already, and an empty word is simply a file that ends after its
  // last section.
  if (cut_in || !word.length())
    return;
  // Past its sections a scene or instance file holds only "chunkend"; any other word is damage.
  if (word != "chunkend" && !is_section_keyword(word))
  {
    error("%s: '%s' is not a section of %s file; the rest of the file is not read", file.get_name().c_str(),
          word.c_str(), is_companion ? "an instance" : "a scene");
    return;
  }
  if (!is_companion)
    return;
  // A companion may have several "chunkend" words here. If a section keyword follows them, it is
  // out of order, and the warning lists the expected order from the table.
  while (word == "chunkend")
    word = next_word(file);
  if (word.length() && is_section_keyword(word))
  {
    stringx text = stringx("Finished reading SIN file. Skipping chunk '") + word + "' and everything thereafter." +
                   "\n\nExpected chunk order is:\n";
    for (const section_row& row : scene_sections)
      text = text + "   " + row.label + "\n";
    warning(text);
  }
}

// Leaves the next section's keyword, or an empty word at the end of the file, in section.word and
// returns skipped so that parse_scene uses it as it is.
section_end skip_disabled_section(scene_section& section)
{
  for (section.word = next_word(section.file); section.word.length() && !is_section_keyword(section.word);
       section.word = next_word(section.file))
    ;
  return section_end::skipped;
}

section_end read_surface_types(scene_section& section)
{
  chunk_file& file = section.file;
  for (stringx word = next_word(file); !at_chunk_end(word); word = next_word(file))
  {
    const int number = std::atoi(word.c_str());
    if (number < 0 || number > 7)
      error("%s: surface_type %d out of range (0 to 7)", file.get_name().c_str(), number);
    surface_type_info& info = section.world.internals().surface_types[number];
    info.name = next_word(file);
    const stringx groups = next_word(file);
    if (groups == "sound_groups:")
      serial_in(file, info.sound_groups);
    const stringx effect = next_word(file);
    // A surface without an effect ends here, and this word was its "chunkend". With an effect, a
    // value and one closing word follow and are read below.
    if (effect == "chunkend" || !effect.length())
      continue;
    info.effect_name = effect;
    serial_in(file, &info.effect_value);
    next_word(file);
    // The effect's entity is made while loading, under the fx folder: effect "dust" asks for
    // "fx\dust".
    section.world.create_preloaded_entity_or_subclass(stringx("fx\\") + effect, stringx("fx\\"));
  }
  return section_end::closed;
}

// Returns a pointer into the world's own surface table. If several surfaces have a group of that
// name, the first one met is returned; null if there is none.
sound_group* world_dynamics_system::find_sound_group(const pstring& name)
{
  for (auto& [number, info] : d->surface_types)
    for (sound_group& g : info.sound_groups)
      if (g.name == name)
        return &g;
  return nullptr;
}

namespace
{
// Reads a record in two passes. The first collects placement, status, regions, colour and box,
// which are needed to make the entity; the second hands the remaining chunks to the entity itself.
// The first tag the loop does not know ends the first pass, so placement tags have to come before
// the entity's own chunks.
void read_entity_record(scene_section& section)
{
  chunk_file& file = section.file;
  world_dynamics_system& world = section.world;
  stringx name = next_word(file);
  name.to_upper();
  stringx kind = next_word(file);
  kind.to_upper();
  context_entry record_context(name);

  po placement = po_identity_matrix;
  unsigned int status = 0;
  std::vector<region_node*> forced;
  color32 colour(255, 255, 255, 255);
  convex_box box;
  chunk_flavor tag;
  for (serial_in(file, &tag);; serial_in(file, &tag))
  {
    if (tag == chunk_flavor("pos") || tag == chunk_flavor("lookat"))
    {
      vector3d p;
      serial_in(file, &p);
      const bool taken = point_taken(file, stringx("entity ") + name + "'s " + tag.c_str(), p);
      if (taken && tag == chunk_flavor("pos"))
      {
        // A position also resets the orientation, so a "lookat" has to follow its "pos"; placed
        // before it, the facing would be lost.
        placement = po_identity_matrix;
        placement.set_position(p);
      }
      else if (taken)
        placement.set_facing(p);
    }
    else if (tag == chunk_flavor("po"))
      serial_in(file, &placement);
    else if (tag == chunk_flavor("status"))
      serial_in(file, &status);
    else if (tag == chunk_flavor("forcergn"))
      forced.push_back(find_region_or_report(next_word(file), "Entity force_region: unknown region: "));
    else if (tag == chunk_flavor("mndetail"))
    {
      // The value is read only to move past it.
      int ignored;
      serial_in(file, &ignored);
    }
    else if (tag == chunk_flavor("color"))
    {
      int c[4];
      for (int& v : c)
        serial_in(file, &v);
      // Each value keeps only its low eight bits: 255 stays 255, while 300 becomes 44.
      colour = color32(static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                       static_cast<unsigned char>(c[2]), static_cast<unsigned char>(c[3]));
    }
    else if (tag == chunk_flavor("material"))
      world.add_material_set(next_word(file));
    else if (tag == chunk_flavor("trigger"))
    {
      chunk_flavor sub;
      // This inner block has its own end, so the outer loop goes on after it. The last box given
      // is the one used.
      for (serial_in(file, &sub); !at_chunk_end(sub); serial_in(file, &sub))
        if (sub == chunk_flavor(convex_box_tag))
          serial_in(file, &box);
    }
    else
      break;
  }

  // Bad region names were reported; they place the entity nowhere.
  std::erase(forced, nullptr);
  entity* e = nullptr;
  const entity_id id(name);
  if (kind == "_OMNI_LIGHT" || kind == "_DIR_LIGHT")
    error(name + ": lights are not made by this build");
  else if (kind == "BOX_TRIGGER")
    e = world.add_box_trigger(id, placement, box, &forced, status);
  else if (world.get_entity(name))
    error(file.get_name() + ": entity '" + name + "' is placed twice; the second placement is skipped");
  else
    e = g_entity_maker->create_entity_or_subclass(kind, id, placement, section.folder, status, &forced);

  // Starts with the tag that ended the first pass. If no entity was made, the tags are still read
  // up to the record's end.
  for (; !at_chunk_end(tag); serial_in(file, &tag))
    if (e && !e->parse_instance(stringx(tag.c_str()), file))
      error(file.get_name() + ": " + name + ": unrecognized instance chunk: " + tag.c_str());
  if (!e)
    return;
  // Marks whether the entity came from the companion file or from the scene.
  e->set_ext_flag(EXFLAG_COMPANION_PLACED, section.is_companion);
  e->set_render_color(colour);
}
} // namespace

section_end read_entities(scene_section& section)
{
  chunk_file& file = section.file;
  chunk_flavor tag;
  for (serial_in(file, &tag); !at_chunk_end(tag); serial_in(file, &tag))
  {
    if (tag == chunk_flavor("entity"))
    {
      read_entity_record(section);
      continue;
    }
    error(file.get_name() + ": Unknown chunk " + tag.c_str() + " in entity list.");
    // The record is skipped whole, so what follows is read as it was written.
    stringx w;
    if (!skip_record(file, w))
      break;
  }
  return section_end::closed;
}

// Adds instance chunks to entities that exist already, so it depends on the entities section
// having been read. Entities placed by the scene can also be named from the companion.
section_end read_entity_info(scene_section& section)
{
  chunk_file& file = section.file;
  for (stringx name = next_word(file); !at_chunk_end(name); name = next_word(file))
  {
    entity* e = section.world.get_entity(name);
    if (!e)
    {
      error(file.get_name() + ": unknown entity '" + name + "' in entity_specs section");
      stringx w;
      if (!skip_record(file, w))
        break;
      continue;
    }
    for (stringx chunk = next_word(file); !at_chunk_end(chunk); chunk = next_word(file))
      if (!e->parse_instance(chunk, file))
        error(file.get_name() + ": unknown instance chunk '" + chunk + "' for entity '" + name + "'");
    // The chunks just read may have moved the entity, so its sector is worked out again.
    if (terrain* t = section.world.get_the_terrain())
      e->compute_sector(*t, section.is_companion);
  }
  return section_end::closed;
}

// Checks the layout and moves past it; none of the values are kept.
section_end read_entity_detail(scene_section& section)
{
  chunk_file& file = section.file;
  for (stringx w = next_word(file); !at_chunk_end(w); w = next_word(file))
  {
    if (w != "detail")
      error("%s: unknown chunk found in entity_detail section", file.get_name().c_str());
    int ignored;
    serial_in(file, &ignored);
    for (stringx d = next_word(file); !at_chunk_end(d); d = next_word(file))
      ;
  }
  return section_end::closed;
}

section_end read_script_instances(scene_section& section)
{
  chunk_file& file = section.file;
  for (stringx name = next_word(file); !at_chunk_end(name); name = next_word(file))
  {
    const stringx type = next_word(file);
    script_object* so = section.world.get_script_manager().find_object(type);
    if (so)
    {
      // The script object reads the instance's data from this same file, leaving it at the next
      // instance.
      so->add_instance(name, &file, nullptr, 0, nullptr);
      continue;
    }
    error(stringx("script object type ") + type + " not found\n");
    // Without its object the instance's data cannot be read: it is skipped to its end.
    stringx w;
    if (!skip_record(file, w))
      break;
  }
  return section_end::closed;
}
