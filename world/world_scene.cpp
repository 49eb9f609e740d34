#include "camera/geometry_manager.h"
#include "core/chunk_file.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "entity/entity.h"
#include "core/error.h"
#include "script/script_object.h"
#include "world/collision_geometry.h"
#include "world/entity_maker.h"
#include "world/terrain.h"
#include "world/trigger.h"
#include "world/world_hooks.h"
#include "world/world_dynamics_system.h"

#include "visual/debug_draw.h"

#include <cstdlib>

namespace
{
const char* const section_keywords[16] = {
    "vrx_buffer_size:", "material_groups:", "surface_types:", "variants:",     "entities:",
    "entity_info:",     "entity_detail:",   "maps:",          "char_groups:",  "triggers:",
    "script_instances:", "paths:",          "camera_paths:",  "region_ambient_sounds:",
    "crawl_boxes:",     "camera_boxes:",
};

bool is_section_keyword(const stringx& word)
{
  for (const char* k : section_keywords)
    if (word == k)
      return true;
  return false;
}

// Consumes a record's words up to its "chunkend"; stops before a section keyword or the
// end of the file, which no record of this section can hold. True when the section goes on.
bool skip_record(chunk_file& file, stringx& word)
{
  for (word = next_word(file); word.length() && !is_section_keyword(word); word = next_word(file))
    if (word == "chunkend")
      return true;
  return false;
}

region_node* find_region_or_report(const stringx& name, const char* what)
{
  terrain* t = g_world_ptr->get_the_terrain();
  region_node* n = t ? t->find_region(name) : nullptr;
  if (!n)
    error(stringx(what) + name);
  return n;
}

// Each scene section pushes its own context entry for the messages given meanwhile.
class context_entry
{
public:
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
  context_entry(const context_entry&) = delete;
  context_entry& operator=(const context_entry&) = delete;

private:
  bool pushed;
};
} // namespace

stringx world_dynamics_system::wds_open(chunk_file& file, const stringx& name, const stringx& extension, int mode)
{
  const stringx full = name + extension;
  if (file_manager::instance && file_manager::instance->file_exists(filespec(full), false))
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

  loading_from_scn_file = true;
  chunk_file scene;
  wds_open(scene, folder + base, stringx(".scn"), 1);
  if (!scene.get_mode())
  {
    // A level whose scene is missing is not loaded at all; the message above names it.
    loading_from_scn_file = false;
    return;
  }
  PROJ_ZOOM = 1.0f;
  if (geometry_manager::instance)
    geometry_manager::instance->rebuild_view_frame();
  debug_render_init();
  next_word(scene);
  const stringx terrain_name = next_word(scene);
  const stringx item3 = next_word(scene);
  script_file_name = stringx("no script file");
  if (item3 == "script_file:")
    script_file_name = next_word(scene);
  if (scene.read_past_end())
  {
    error("%s: the file ends early, in its header (terrain and script file)", scene.get_name().c_str());
    loading_from_scn_file = false;
    return;
  }
  the_terrain = std::make_unique<terrain>(folder + terrain_name);
  auto* gravity = new gravity_generator();
  gravity->set_active(true);
  add_generator(gravity);

  scripts.clear();
  if (item3 == "script_file:")
    scripts.load((folder + script_file_name).c_str());
  parse_scene(scene, folder, false);
  loading_from_scn_file = false;

  if (file_manager::instance && file_manager::instance->file_exists((base + ".sin").c_str(), folder.c_str(), true))
  {
    chunk_file companion;
    wds_open(companion, folder + base, stringx(".sin"), 0x101);
    if (companion.get_mode())
      parse_scene(companion, folder, true);
  }
  else
    error("SIN file '%s' not found!", (base + ".sin").c_str());
  the_terrain->sort_entities_within_each_region();
  load_hero_and_so_forth(hero_name);
}

void world_dynamics_system::parse_scene(chunk_file& file, const stringx& folder, bool is_companion)
{
  stringx word = next_word(file);
  context_entry file_context(file.get_name());
  context_entry word_context(word);

  auto section = [&](int row) { return word == section_keywords[row]; };
  // A read past the end inside a section means the file was cut there; only the word
  // after the last section may be missing.
  const char* cut_in = nullptr;
  auto note_cut = [&](int row) {
    if (!cut_in && file.read_past_end())
      cut_in = section_keywords[row];
  };
  auto next_section = [&](int row) {
    note_cut(row);
    word = next_word(file);
  };
  if (section(1))
  {
    for (word = next_word(file); !at_chunk_end(word); word = next_word(file))
      add_material_set(word);
    next_section(1);
  }
  if (section(2))
  {
    read_surface_types(file, word);
    next_section(2);
  }
  if (section(3))
    skip_disabled_section(file, word);
  if (section(4))
  {
    read_entities(file, folder, is_companion);
    next_section(4);
  }
  if (section(5))
  {
    read_entity_info(file, is_companion);
    next_section(5);
  }
  if (section(6))
  {
    read_entity_detail(file);
    next_section(6);
  }
  if (section(7))
    skip_disabled_section(file, word);
  if (section(8))
    skip_disabled_section(file, word);
  if (section(9))
  {
    read_triggers(file, word);
    if (word == "chunkend")
      next_section(9);
    else
      note_cut(9);
  }
  if (section(10))
  {
    read_script_instances(file);
    next_section(10);
  }
  if (section(11))
  {
    read_paths(file);
    next_section(11);
  }
  if (section(12))
  {
    read_camera_paths(file);
    next_section(12);
  }
  if (section(13))
  {
    read_region_ambient_sounds(file);
    next_section(13);
  }
  if (section(14))
  {
    read_crawl_boxes(file);
    next_section(14);
  }
  if (section(15))
  {
    read_camera_boxes(file);
    next_section(15);
  }
  if (cut_in)
    error("%s: the file ends early, inside its \"%s\" section", file.get_name().c_str(), cut_in);

  if (!is_companion || cut_in || !word.length())
    return;
  // Past its sections an instance file holds only "chunkend"; any other word is damage.
  if (word != "chunkend" && !is_section_keyword(word))
  {
    error("%s: '%s' is not a section of an instance file; the rest of the file is not read", file.get_name().c_str(),
          word.c_str());
    return;
  }
  while (word == "chunkend")
    word = next_word(file);
  if (word.length() && is_section_keyword(word))
  {
    stringx text = stringx("Finished reading SIN file. Skipping chunk '") + word + "' and everything thereafter." +
                   "\n\nExpected chunk order is:\n";
    for (const char* k : section_keywords)
      text = text + "   " + k + "\n";
    warning(text);
  }
}

void world_dynamics_system::skip_disabled_section(chunk_file& file, stringx& word)
{
  for (word = next_word(file); word.length() && !is_section_keyword(word); word = next_word(file))
    ;
}

void world_dynamics_system::read_surface_types(chunk_file& file, stringx& word)
{
  for (word = next_word(file); !at_chunk_end(word); word = next_word(file))
  {
    const int number = std::atoi(word.c_str());
    if (number < 0 || number > 7)
      error("surface_type %d out of range (0 to 7)", number);
    surface_type_info& info = surface_types[number];
    info.name = next_word(file);
    const stringx groups = next_word(file);
    if (groups == "sound_groups:")
      serial_in(file, info.sound_groups);
    const stringx effect = next_word(file);
    if (effect == "chunkend" || !effect.length())
      continue;
    info.effect_name = effect;
    serial_in(file, &info.effect_value);
    next_word(file);
    create_preloaded_entity_or_subclass(stringx("fx\\") + effect, stringx("fx\\"));
  }
}

sound_group* world_dynamics_system::find_sound_group(const pstring& name)
{
  for (auto& [number, info] : surface_types)
    for (sound_group& g : info.sound_groups)
      if (g.name == name)
        return &g;
  return nullptr;
}

void world_dynamics_system::read_entities(chunk_file& file, const stringx& folder, bool is_companion)
{
  chunk_flavor tag;
  for (serial_in(file, &tag); !at_chunk_end(tag); serial_in(file, &tag))
  {
    if (tag == chunk_flavor("entity"))
    {
      read_entity_record(file, folder, is_companion);
      continue;
    }
    error(stringx("Unknown chunk ") + tag.c_str() + " in entity list.");
    // The record is skipped whole, so what follows is read as it was written.
    stringx w;
    if (!skip_record(file, w))
      return;
  }
}

void world_dynamics_system::read_entity_record(chunk_file& file, const stringx& folder, bool is_companion)
{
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
    if (tag == chunk_flavor("pos"))
    {
      vector3d p;
      serial_in(file, &p);
      placement = po_identity_matrix;
      placement.set_position(p);
    }
    else if (tag == chunk_flavor("lookat"))
    {
      vector3d d;
      serial_in(file, &d);
      placement.set_facing(d);
    }
    else if (tag == chunk_flavor("po"))
      serial_in(file, &placement);
    else if (tag == chunk_flavor("status"))
      serial_in(file, &status);
    else if (tag == chunk_flavor("forcergn"))
      forced.push_back(find_region_or_report(next_word(file), "Entity force_region: unknown region: "));
    else if (tag == chunk_flavor("mndetail"))
    {
      int ignored;
      serial_in(file, &ignored);
    }
    else if (tag == chunk_flavor("color"))
    {
      int c[4];
      for (int& v : c)
        serial_in(file, &v);
      colour = color32(static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                       static_cast<unsigned char>(c[2]), static_cast<unsigned char>(c[3]));
    }
    else if (tag == chunk_flavor("material"))
      add_material_set(next_word(file));
    else if (tag == chunk_flavor("trigger"))
    {
      chunk_flavor sub;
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
    e = add_box_trigger(id, placement, box, &forced, status);
  else if (get_entity(name))
    error(file.get_name() + ": entity '" + name + "' is placed twice; the second placement is skipped");
  else
    e = g_entity_maker->create_entity_or_subclass(kind, id, placement, folder, status, &forced);

  for (; !at_chunk_end(tag); serial_in(file, &tag))
    if (e && !e->parse_instance(stringx(tag.c_str()), file))
      error(name + ": unrecognized instance chunk: " + tag.c_str());
  if (!e)
    return;
  e->set_ext_flag(EXFLAG_COMPANION_PLACED, is_companion);
  e->set_render_color(colour);
}

void world_dynamics_system::read_entity_info(chunk_file& file, bool is_companion)
{
  for (stringx name = next_word(file); !at_chunk_end(name); name = next_word(file))
  {
    entity* e = get_entity(name);
    if (!e)
    {
      error(file.get_name() + ": unknown entity '" + name + "' in entity_specs section");
      stringx w;
      if (!skip_record(file, w))
        return;
      continue;
    }
    for (stringx chunk = next_word(file); !at_chunk_end(chunk); chunk = next_word(file))
      if (!e->parse_instance(chunk, file))
        error(file.get_name() + ": unknown instance chunk '" + chunk + "' for entity '" + name + "'");
    if (the_terrain)
      e->compute_sector(*the_terrain, is_companion);
  }
}

void world_dynamics_system::read_entity_detail(chunk_file& file)
{
  for (stringx w = next_word(file); !at_chunk_end(w); w = next_word(file))
  {
    if (w != "detail")
      error("unknown chunk found in entity_detail section");
    int ignored;
    serial_in(file, &ignored);
    for (stringx d = next_word(file); !at_chunk_end(d); d = next_word(file))
      ;
  }
}

void world_dynamics_system::read_triggers(chunk_file& file, stringx& word)
{
  trigger_manager* manager = trigger_manager::inst();
  word = next_word(file);
  while (!at_chunk_end(word) && !is_section_keyword(word))
  {
    const stringx name = word;
    const stringx kind = next_word(file);
    trigger* t = manager ? manager->new_trigger(name, kind, file) : nullptr;
    if (!t)
    {
      // The kind's layout is unknown: its record is skipped to its "chunkend".
      if (!manager)
        error(stringx("No trigger manager for trigger ") + name);
      if (!skip_record(file, word))
        return;
      word = next_word(file);
      continue;
    }
    word = next_word(file);
    if (word == "forcergn")
    {
      for (stringx r = next_word(file); !at_chunk_end(r); r = next_word(file))
        t->force_region(r);
      word = next_word(file);
    }
    if (word == "use_any_char")
    {
      t->use_any_char = true;
      word = next_word(file);
    }
  }
}

void world_dynamics_system::read_script_instances(chunk_file& file)
{
  for (stringx name = next_word(file); !at_chunk_end(name); name = next_word(file))
  {
    const stringx type = next_word(file);
    script_object* so = scripts.find_object(type);
    if (so)
    {
      so->add_instance(name, &file, nullptr, 0, nullptr);
      continue;
    }
    error(stringx("script object type ") + type + " not found\n");
    // Without its object the instance's data cannot be read: it is skipped to its end.
    stringx w;
    if (!skip_record(file, w))
      return;
  }
}

void world_dynamics_system::read_region_ambient_sounds(chunk_file& file)
{
  for (stringx region_name = next_word(file); !at_chunk_end(region_name); region_name = next_word(file))
  {
    const stringx sound = next_word(file);
    float volume = 0.0f;
    serial_in(file, &volume);
    add_region_ambient_sound(region_name, sound, volume);
  }
}

void world_dynamics_system::read_crawl_boxes(chunk_file& file)
{
  chunk_flavor tag;
  for (serial_in(file, &tag); !at_chunk_end(tag); serial_in(file, &tag))
  {
    if (tag != chunk_flavor("crawlbox"))
      error(stringx("unknown chunk '") + tag.c_str() + "' while parsing scene");
    convex_box box;
    int type = 0;
    vector3d pos{0.0f, 0.0f, 0.0f};
    bool forced = false;
    chunk_flavor sub;
    for (serial_in(file, &sub); !at_chunk_end(sub); serial_in(file, &sub))
    {
      if (sub == chunk_flavor(convex_box_tag))
        serial_in(file, &box);
      else if (sub == chunk_flavor("type"))
        serial_in(file, &type);
      else if (sub == chunk_flavor("pos"))
        serial_in(file, &pos);
      else if (sub == chunk_flavor("forced"))
        serial_in(file, &forced);
      else
        error(stringx("unknown chunk '") + sub.c_str() + "' while parsing scene");
    }
    add_crawl_box(type, forced, pos, box);
  }
}

void world_dynamics_system::read_camera_boxes(chunk_file& file)
{
  chunk_flavor tag;
  for (serial_in(file, &tag); !at_chunk_end(tag); serial_in(file, &tag))
  {
    if (tag != chunk_flavor("cambox"))
      error(stringx("unknown chunk '") + tag.c_str() + "' while parsing scene");
    convex_box box;
    vector3d pos{0.0f, 0.0f, 0.0f};
    std::vector<region_node*> regions;
    chunk_flavor sub;
    for (serial_in(file, &sub); !at_chunk_end(sub); serial_in(file, &sub))
    {
      if (sub == chunk_flavor(convex_box_tag))
        serial_in(file, &box);
      else if (sub == chunk_flavor("pos"))
        serial_in(file, &pos);
      else if (sub == chunk_flavor("forcergn"))
      {
        if (region_node* n = find_region_or_report(next_word(file), "Camera box force_region: unknown region: "))
          regions.push_back(n);
      }
      else
        error(stringx("unknown chunk '") + sub.c_str() + "' while parsing scene");
    }
    add_camera_box(box, pos, regions);
  }
}
