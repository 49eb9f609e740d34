// Reading entities from their ".ent" and ".enx" files and from scene instance sections,
// and making instances of templates.

#include "entity/entity.h"

#include "entity/brain_hooks.h"
#include "core/chunk_file.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "entity/animation_interface.h"
#include "entity/box_trigger_interface.h"
#include "entity/chunk_section.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "entity/item.h"
#include "core/error.h"
#include "platform/gfx/vrx_mesh.h"
#include "visual/light_manager.h"
#include "visual/visual_rep.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "entity/entity_factory.h"
#include "entity/running_world.h"

#include <cstdlib>

// One file object serves all old-style reads, so only one such file is open at a time.
chunk_file entity::my_fs;
// Counts the include files being read right now. It is shared by all entities, so each step up
// must be matched by a step down.
int entity::include_depth = 0;

namespace
{
// The bit that the "use_ambient" label sets in an entity's lighting flags.
constexpr uint32_t lighting_use_ambient = 0x1;
// No entity's capsule reaches a kilometre from its origin: a point or radius beyond is damage.
constexpr float capsule_reach = 1000.0f;

constexpr const char* conglomerate_mesh_note = "\n\nThis entity is a conglomerate. It needs a collision root node.";

// The directory textures come from: the mesh's directory in lower case, one level up when
// it lies inside "entities", then "gct\".
stringx texture_dir(const stringx& mesh_dir)
{
  // "Data\Entities\Crate\" becomes "data\entities\crate\", loses its last folder and gives
  // "data\entities\gct\". A path without "entities" keeps all its folders, so "levels\city\" gives
  // "levels\city\gct\".
  stringx dir = mesh_dir;
  dir.to_lower();
  if (dir.find("entities") >= 0)
  {
    const int last = dir.rfind('\\');
    // The last backslash closes the path, so the one before it marks where the parent folder ends.
    // With no second backslash the directory stays whole.
    const int second_last = last > 0 ? dir.rfind('\\', last - 1) : -1;
    if (second_last >= 0)
      dir = dir.substr(0, second_last + 1);
  }
  return dir + "gct\\";
}

// Reading the flavor also moves the file past it, so a caller must act on the result or lose it.
chunk_flavor next_flavor(chunk_file& f)
{
  chunk_flavor flavor;
  serial_in(f, &flavor);
  return flavor;
}

// Digits only: "12" passes, while "-1", "1.5" and the empty text do not. read_lighting relies on
// this to tell a count from the next label.
bool is_unsigned_number(const stringx& text)
{
  if (text.length() == 0)
    return false;
  for (const char* c = text.c_str(); *c; ++c)
    if (*c < '0' || *c > '9')
      return false;
  return true;
}

stringx upper(const stringx& text)
{
  stringx out = text;
  out.to_upper();
  return out;
}

// Matches the two given spellings and nothing between them: "Actionable" fails where "actionable"
// and "ACTIONABLE" pass.
bool either_case(const stringx& label, const char* lower_text, const char* upper_text)
{
  return label == lower_text || label == upper_text;
}

void bad_keyword(const stringx& label, const char* section)
{
  error(stringx("Bad keyword ") + label + " in " + section + " section");
}
} // namespace

entity::entity(chunk_file& f, const entity_id& new_id, entity_flavor_t new_flavor, unsigned int new_flags)
{
  // The entity is set up before the read, because the reader at once sets flags and attaches
  // geometry to it.
  _construct(new_id, new_flavor, -1, new_flags, po_identity_matrix);
  read_ent_body(f);
}

// With close_file false the file stays open in my_fs just after the collision label, so the caller
// can read on from there.
entity::entity(const stringx& name, const entity_id& new_id, entity_flavor_t new_flavor, bool close_file)
{
  _construct(new_id, new_flavor, -1, 0, po_identity_matrix);
  read_old_style_file(name, close_file);
}

// Takes chunks in whatever order they come until CHUNK_END, which it consumes. The radius and the
// geometry flag wait until the loop is over, since they depend on all that was loaded.
void entity::read_ent_body(chunk_file& f)
{
  for (chunk_flavor flavor = next_flavor(f); flavor != CHUNK_END; flavor = next_flavor(f))
  {
    if (flavor == chunk_flavor("meshfile"))
    {
      stringx name;
      serial_in(f, &name);
      const stringx dir = f.get_dir();
      // vrxLoadMesh is given a bare name, so both search paths must be set before it runs.
      vrxSetMeshPath(dir.c_str());
      vrxSetTexturePath(texture_dir(dir).c_str());
      if (chatty_load())
        vrxPrintf("Loading %s mesh\n", name.c_str());
      mesh = vrxLoadMesh(name.c_str());
      set_flag(EFLAG_HAS_VISUAL, true);
    }
    else if (flavor == chunk_flavor("vrextern"))
    {
      stringx name;
      serial_in(f, &name);
      vrep = load_new_visual_rep(f.get_dir() + name, 2);
      if (!vrep)
        error(f.get_name() + ": its visual '" + name + "' is not loaded");
      set_flag(EFLAG_HAS_VISUAL, true);
      // One more flavor follows the visual's name and is dropped here; left in the file, it would
      // be taken for the entity's next chunk. The bone chunk does the same.
      next_flavor(f);
    }
    else if (flavor == chunk_flavor("bone"))
    {
      unsigned short index = 0;
      serial_in(f, &index);
      bone_idx = static_cast<short>(index);
      next_flavor(f);
    }
    else if (flavor == chunk_flavor("collide"))
      read_collide(f);
    else
      error(f.get_name() + ": unknown chunk found in entity: " + flavor.c_str());
  }
  finish_loading_geometry();
}

// Expects the "collide" flavor to be read already. It takes the shape, an optional "ps2mesh" name
// and the flavor that follows, then switches collisions on.
void entity::read_collide(chunk_file& f)
{
  const chunk_flavor shape = next_flavor(f);
  if (shape == chunk_flavor("meshfile"))
  {
    stringx name;
    serial_in(f, &name);
    // The mesh is looked up below the root directory, and a name such as "crate" becomes
    // "crate.colb".
    attach_collision_mesh(file_manager::instance->hack_off_root_dir(f.get_dir()) + name + ".colb");
  }
  else if (shape == chunk_flavor("visrep"))
    error(f.get_name() + ": entities can no longer use visreps for collision.");
  else if (shape == chunk_flavor("capsule"))
  {
    // The former geometry is freed rather than leaked.
    if (get_colgeom())
      warning(f.get_name() + ": multiple collision capsules.");
    set_colgeom(new collision_capsule(this));
  }
  else
    error(f.get_name() + ": unknown chunk found in collide data");
  // This read normally takes the chunk's closing flavor. If it finds "ps2mesh" instead, the name
  // is skipped and the closing flavor is read after it.
  if (next_flavor(f) == chunk_flavor("ps2mesh"))
  {
    stringx dropped;
    serial_in(f, &dropped);
    next_flavor(f);
  }
  switch_collisions_on();
}

// Replaces any geometry the entity has. A stationary entity takes its mesh from the bank, where
// others can use it too, while one that is not stationary gets a mesh of its own. So whether the
// entity is stationary must be settled before this call.
void entity::attach_collision_mesh(const stringx& path)
{
  release_colgeom();
  cg_mesh* m = nullptr;
  if (is_stationary())
  {
    m = cg_mesh_bank.new_instance(path, 0);
    // copy_instance_data reads this flag to decide whether an instance may take the mesh from the
    // bank as well.
    set_flag(EFLAG_SHARED_COLMESH, true);
  }
  else
    m = new cg_mesh(path, 0);
  m->set_owner(this);
  set_colgeom(m);
}

// Sets the same starting state for a loaded entity and for an instance: collisions with characters
// and terrain are on, and the limit to moving terrain is off.
void entity::switch_collisions_on()
{
  set_collisions_active(true, true);
  set_character_collisions_active(true);
  set_terrain_collisions_active(true);
  set_moving_terrain_only_collisions_active(false);
}

// Both readers end here. When an entity has a visual and a mesh, the mesh's radius wins because it
// is set last.
void entity::finish_loading_geometry()
{
  if (vrep)
    set_radius(vrep->get_radius(0.0f));
  if (mesh)
    set_radius(mesh->SphereRadius);
  if (get_colgeom())
    set_flag(EFLAG_HAS_COLGEOM, true);
}

void entity::read_old_style_file(const stringx& name, bool close_file)
{
  // A former read may have left the file open, so it is closed before the next one is opened.
  my_fs.close();
  my_fs.open(name + ".ent", 1);
  // A file that did not open leaves the entity as the constructor set it up, with no visual and no
  // geometry.
  if (my_fs.get_mode() == 0)
    return;
  stringx label;
  // The first two labels are read only to get past them; the third names the visual.
  serial_in(my_fs, &label);
  serial_in(my_fs, &label);
  serial_in(my_fs, &label);
  vrep = load_new_visual_rep(my_fs.get_dir() + label, 2);
  if (!vrep)
    error(my_fs.get_name() + ": its visual '" + label + "' is not loaded");
  set_flag(EFLAG_HAS_VISUAL, true);

  serial_in(my_fs, &label);
  // An optional detail block holds two numbers and two labels that are passed over. The third
  // label read here is the collision label that would otherwise have come first, so "detail: 10 20
  // a b capsule" leaves "capsule" for the test below.
  if (label == "detail:")
  {
    float dropped_float = 0.0f;
    serial_in(my_fs, &dropped_float);
    serial_in(my_fs, &dropped_float);
    serial_in(my_fs, &label);
    serial_in(my_fs, &label);
    serial_in(my_fs, &label);
  }
  // The label is either the word "capsule", "none", or the name of a mesh in the entity's own
  // directory. An empty label means no collision, like "none".
  if (label == "capsule")
    set_colgeom(new collision_capsule(this));
  else if (label != "none" && label.length() > 0)
    attach_collision_mesh(my_fs.get_dir() + label);

  if (close_file)
    my_fs.close();
  finish_loading_geometry();
  if (get_colgeom())
    switch_collisions_on();
}

// Reads one section after another until the label comes back empty. An unknown section is reported
// and the loop goes on with the next label; a file that stops in the middle of a section ends the
// loop.
void entity::read_enx(chunk_file& f)
{
  for (int sections = 0;; ++sections)
  {
    // A binary file's end is looked for first: reading past it would count as a cut file.
    stringx label;
    if (!f.at_end())
      serial_in(f, &label);
    if (label.length() == 0)
    {
      // An extension file is there to extend: one without a section is damaged.
      if (sections == 0)
        error(f.get_name() + ": the extension file holds no section; entity " + get_name() + " is not extended");
      break;
    }
    if (!handle_enx_chunk(f, label))
      error(f.get_name() + ": unknown chunk '" + label + "' for entity " + get_name() + "(" + flavor_name(flavor) +
            ")");
    if (f.ended_inside(label.c_str()))
      break;
  }
}

// Looks the label up in a table and runs its reader. The result says only whether the label is
// known: a section whose reader reports faults still gives true. The label is passed on by
// reference because the damage and sound readers take it too.
bool entity::handle_enx_chunk(chunk_file& f, stringx& label)
{
  using reader = void (*)(entity& e, chunk_file& f, stringx& label);
  // The lambdas capture nothing, so they turn into plain function pointers and the table can be
  // constant.
  struct section
  {
    const char* label;
    reader read;
  };
  // Each section is read by the entity's own reader or handed to the component it fills,
  // which is made first when the entity has none.
  static constexpr section sections[] = {
      {"enx_include", [](entity& e, chunk_file& f, stringx&) { e.include_enx(f); }},
      {"collision_flags:", [](entity& e, chunk_file& f, stringx&) { e.read_collision_flags(f); }},
      {"collision_data:", [](entity& e, chunk_file& f, stringx&) { e.read_collision_data(f); }},
      {"targeting_flags:",
       [](entity&, chunk_file& f, stringx&) {
         f.report_fault("targeting_flags no longer supported. Move data into destroy_info.");
       }},
      {"destroy_info:",
       [](entity&, chunk_file& f, stringx&) {
         f.report_fault("'destroy_info:' No longer supported. Move data into damage_interface.");
       }},
      {"action_flags:",
       [](entity& e, chunk_file& f, stringx&) {
         e.read_flag_section(f, "action_flags", false, &entity::apply_action_flag);
       }},
      {"entity_flags:",
       [](entity& e, chunk_file& f, stringx&) {
         e.read_flag_section(f, "entity_flags", true, &entity::apply_entity_flag);
       }},
      {"scan_flags:", [](entity& e, chunk_file& f, stringx&) { e.read_scan_flags(f); }},
      {"door_flags:",
       [](entity& e, chunk_file& f, stringx&) {
         e.read_flag_section(f, "door_flags", false, &entity::apply_door_flag);
       }},
      {"min_detail:", [](entity& e, chunk_file& f, stringx&) { e.read_min_detail(f); }},
      {"script_objects:",
       [](entity&, chunk_file& f, stringx&) {
         f.report_fault("script object attach is no longer supported");
       }},
      {"ai:",
       [](entity& e, chunk_file& f, stringx&) {
         // The AI fills this hook from outside. Without it the section must still be skipped, or
         // its contents would be read as labels of new sections.
         if (g_brain_hooks.read_section)
           g_brain_hooks.read_section(e, f);
         else
         {
           error(f.get_name() + ": the \"ai:\" section of entity '" + e.get_name() + "' has no AI to read it");
           skip_section(f);
         }
       }},
      {"physics:",
       [](entity& e, chunk_file& f, stringx&) {
         e.make_physics_from_file();
         e.physical->read_data(f);
       }},
      {"animation:", [](entity& e, chunk_file& f, stringx&) { e.read_animation_section(f); }},
      {"lighting:", [](entity& e, chunk_file& f, stringx&) { e.read_lighting(f); }},
      {"damage_interface:",
       [](entity& e, chunk_file& f, stringx& label) {
         if (!e.damage)
           e.create_damage_ifc();
         e.damage->read_enx_data(f, label);
       }},
      {"sound_interface:",
       [](entity& e, chunk_file& f, stringx& label) {
         if (!e.sound)
           e.create_sound_ifc();
         e.sound->read_enx_data(f, label);
       }},
      {"items:", [](entity& e, chunk_file& f, stringx&) { e.read_items(f); }},
      {"flags:", [](entity& e, chunk_file& f, stringx&) { e.read_flags_section(f); }},
      {"non_ai_weapons:", [](entity& e, chunk_file& f, stringx&) { e.read_non_ai_weapons(f); }},
  };
  for (const section& s : sections)
    if (label == s.label)
    {
      s.read(*this, f, label);
      return true;
    }
  return false;
}

// Does nothing for an entity that already has physics, so a second "physics:" section adds to the
// settings and does not reset them. A new one starts enabled, under gravity and with a mass of 1,
// and the entity stops being stationary.
void entity::make_physics_from_file()
{
  if (physical)
    return;
  create_physical_ifc();
  physical->set_flag(physical_interface::ENABLED | physical_interface::GRAVITY | physical_interface::FROM_ENTITY_FILE,
                     true);
  physical->set_mass(1.0f);
  set_stationary(false);
}

// Reads another extension file into this same entity, so its sections apply as if they stood at
// the place of the include. A missing file is only a warning, and the outer file is read on.
void entity::include_enx(chunk_file& f)
{
  stringx path;
  serial_in(f, &path);
  const filespec fspec(path);
  const stringx file_name = fspec.name + fspec.ext;
  if (!file_manager::instance || !file_manager::instance->file_exists(file_name.c_str(), fspec.path.c_str(), true))
  {
    warning(stringx("ENX include file '") + path + "' does not exist");
    return;
  }
  // A file that includes itself would otherwise recurse without end.
  if (include_depth >= max_enx_includes)
  {
    error(stringx("Possible circular reference in enx_include_files (next one '") + path + "')");
    return;
  }
  // The count is raised only around the nested read, so files included one after another do not
  // add up; only nesting does.
  ++include_depth;
  chunk_file included;
  included.open(path, chunk_file::text_only | 1);
  // A file that exists but does not open is passed over, and the count still comes down below.
  if (included.get_mode() != 0)
    read_enx(included);
  included.close();
  --include_depth;
}

stringx entity::collision_error_prefix(const chunk_file& f) const { return get_name() + ": error reading " + f.get_name(); }

// Geometry that is missing or not a mesh is reported once, and the section is then read to its end
// without effect, so that its labels are not taken for new sections.
void entity::read_collision_flags(chunk_file& f)
{
  collision_geometry* g = get_colgeom();
  cg_mesh* m = g && g->get_type() == collision_geometry::MESH ? static_cast<cg_mesh*>(g) : nullptr;
  if (!g)
    error(collision_error_prefix(f) + ": cannot apply collision flags to an entity without a collision mesh" +
          (is_a_conglomerate() ? conglomerate_mesh_note : ""));
  else if (!m)
    error(collision_error_prefix(f) + ": cannot apply collision flags to an entity whose collision is not a mesh");
  stringx label;
  while (next_section_label(f, label))
  {
    if (!m)
      continue;
    if (either_case(label, "camera_collision", "CAMERA_COLLISION"))
      m->set_flags(m->get_flags() | cg_mesh::camera_collision);
    else if (either_case(label, "no_entity_collision", "NO_ENTITY_COLLISION"))
      m->set_flags(m->get_flags() & ~cg_mesh::entity_collision);
    else
      bad_keyword(label, "collision_flags");
  }
}

// Labels count in any case here, since each is lowered first. The character and terrain labels
// come in pairs, and when both of a pair appear the later one holds.
void entity::read_collision_data(chunk_file& f)
{
  collision_geometry* g = get_colgeom();
  if (!g)
    error(collision_error_prefix(f) + ": cannot apply collision data to an entity without a collision geometry" +
          (is_a_conglomerate() ? conglomerate_mesh_note : ""));
  stringx label;
  while (next_section_label(f, label))
  {
    label.to_lower();
    if (label == "capsule:")
    {
      // With no geometry the capsule block is still read through for its values, as it has labels
      // and an end of its own inside this section.
      if (!g)
        read_capsule_data(f, false);
      else if (g->get_type() == collision_geometry::CAPSULE)
        read_capsule_data(f, true);
      else
        error(collision_error_prefix(f) +
              ": cannot apply capsule collision data to an entity whose collision is not a capsule");
    }
    else if (!g)
      continue;
    else if (label == "non_character_collide")
      g->set_allow_char_collisions(false);
    else if (label == "character_collide")
      g->set_allow_char_collisions(true);
    else if (label == "non_terrain_collide")
      g->set_allow_ter_collisions(false);
    else if (label == "terrain_collide")
      g->set_allow_ter_collisions(true);
    else
      bad_keyword(label, "collision_data");
  }
}

// Edits a copy of the capsule, so values the file leaves out keep what they had, and a bad value
// discards the whole edit. With effective false it only moves the file past the block; with it
// true, the caller must have made sure the geometry is a capsule, because the cast does not check.
void entity::read_capsule_data(chunk_file& f, bool effective)
{
  auto* cap = effective ? static_cast<collision_capsule*>(get_colgeom()) : nullptr;
  capsule edited = cap ? cap->get_capsule() : capsule{};
  stringx label;
  while (next_section_label(f, label))
  {
    label.to_lower();
    if (label == "base")
      serial_in(f, &edited.base);
    else if (label == "end")
      serial_in(f, &edited.end);
    else if (label == "radius")
      serial_in(f, &edited.radius);
    else if (effective)
      bad_keyword(label, "collision_data");
  }
  if (!cap)
    return;
  // A radius from 0 to 1000 passes: 0.5 is taken, while -1 or 1500 is refused. The negated
  // comparison also refuses a NaN radius.
  if (!within_level_reach(edited.base, capsule_reach) || !within_level_reach(edited.end, capsule_reach) ||
      !(edited.radius >= 0.0f) || edited.radius > capsule_reach)
  {
    error(collision_error_prefix(f) + ": a capsule's base, end or radius lies beyond any entity's reach; the capsule "
                                      "is kept as it was");
    return;
  }
  cap->set_capsule(edited);
}

// Shared loop of the sections that are plain lists of flags; apply sets one flag and returns false
// for a label it does not know. With lower_case true any spelling is accepted, otherwise the apply
// function sees the label as written.
void entity::read_flag_section(chunk_file& f, const char* section, bool lower_case,
                               bool (entity::*apply)(const stringx& label))
{
  stringx label;
  while (next_section_label(f, label))
  {
    const stringx used = lower_case ? lower(label) : label;
    if (!(this->*apply)(used))
      bad_keyword(used, section);
  }
}

bool entity::apply_action_flag(const stringx& label)
{
  if (either_case(label, "actionable", "ACTIONABLE"))
    set_ext_flag(EXFLAG_ACTIONABLE, true);
  else if (either_case(label, "use_facing", "USE_FACING"))
    set_ext_flag(EXFLAG_USE_FACING, true);
  else
    return false;
  return true;
}

// Labels must arrive in lower case, which the "entity_flags:" entry asks of read_flag_section.
bool entity::apply_entity_flag(const stringx& label)
{
  // Labels that do no more than set one bit. "ai_see_thru" and "non_block_los" are two names for
  // the same bit.
  const struct
  {
    const char* name;
    uint32_t bit;
  } bits[] = {
      {"noncrawl", EXFLAG_NONCRAWL},       {"smallcrawl", EXFLAG_SMALLCRAWL},  {"mustcrawl", EXFLAG_MUSTCRAWL},
      {"cover", EXFLAG_COVER},             {"ai_see_thru", EXFLAG_AI_SEE_THRU}, {"non_block_los", EXFLAG_AI_SEE_THRU},
      {"beamable", EXFLAG_BEAMABLE},       {"special_target", EXFLAG_SPECIAL_TARGET},
  };
  if (label == "walkable")
  {
    set_walkable(true);
    // Besides being walkable, the entity records that its file asked for it.
    set_ext_flag(EXFLAG_WALKABLE_BY_FILE, true);
    return true;
  }
  if (label == "dont_optimize")
  {
    set_ext_flag_recursive(EXFLAG_DONT_OPTIMIZE, true);
    return true;
  }
  for (const auto& b : bits)
    if (label == b.name)
    {
      set_ext_flag(b.bit, true);
      return true;
    }
  return false;
}

// The labels are independent: "open" alone sets the door's state without marking the entity as a
// door.
bool entity::apply_door_flag(const stringx& label)
{
  if (either_case(label, "is_door", "IS_DOOR"))
    set_door(true);
  else if (either_case(label, "open", "OPEN"))
    set_door_closed(false);
  else
    return false;
  return true;
}

void entity::read_scan_flags(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
    if (either_case(label, "scanable", "SCANABLE"))
    {
      // Only an entity with a mesh can be scanned, so without one the flag stays off and the file
      // draws a warning.
      if (has_mesh())
        set_ext_flag(EXFLAG_SCANNABLE, true);
      else
        warning(f.get_name() + ": " + get_name() + ": entity must have mesh visrep to be set as SCANABLE" +
                (is_a_conglomerate() ? "\n\nThis entity is a conglomerate. It needs a visrep for the root node." : ""));
    }
    else if (either_case(label, "beamable", "BEAMABLE"))
      set_ext_flag(EXFLAG_BEAMABLE, true);
    else
      bad_keyword(label, "scan_flags");
  }
}

// The number must be 0, 1 or 2. Whatever labels follow it are reported while the section is read
// to its end.
void entity::read_min_detail(chunk_file& f)
{
  int detail = 0;
  serial_in(f, &detail);
  if (detail < 0 || detail > 2)
    error("Bad min_detail value");
  stringx label;
  while (next_section_label(f, label))
    bad_keyword(label, "min_detail");
}

void entity::read_animation_section(chunk_file& f)
{
  if (!animation)
    create_animation_ifc();
  stringx label;
  while (next_section_label(f, label))
  {
    if (label == "ani_file" || label == "append_ani_file")
    {
      stringx name;
      serial_in(f, &name);
      // The second argument tells an added file from a plain one: "append_ani_file" passes true.
      // Other labels in this section are passed over without a report.
      animation->read_anim_info_file(name, label == "append_ani_file");
    }
  }
}

// Keeps one label read ahead, because "max_lights" may or may not have a number after it. Each
// path through the loop must leave the next label in label and whether there is one in more.
void entity::read_lighting(chunk_file& f)
{
  stringx label;
  bool more = next_section_label(f, label);
  while (more)
  {
    if (label == "max_lights")
    {
      // The number is optional; without one the next label is already read.
      stringx number;
      // For "max_lights 3 use_ambient" this reads "3", sets 3 and reads on. For "max_lights
      // use_ambient" it reads "use_ambient", sets 1 and hands that text to the next turn as its
      // label.
      more = next_section_label(f, number);
      const bool given = is_unsigned_number(number);
      if (light_manager* lights = get_light_set())
        lights->set_max_lights(given ? std::atoi(number.c_str()) : 1);
      if (given)
        more = next_section_label(f, label);
      else
        label = number;
      continue;
    }
    if (label == "use_ambient")
      set_lighting_flag(lighting_use_ambient, true);
    else
      bad_keyword(label, "lighting");
    more = next_section_label(f, label);
  }
}

// Makes each named item and gives it to this entity. An object that is not an item, or that
// add_item refuses, is destroyed again, so none is left in the world without an owner.
void entity::read_items(chunk_file& f)
{
  stringx name;
  for (int i = 0; next_section_label(f, name); ++i)
  {
    // The number is the item's place in the list, counting entries that failed: the third name for
    // an entity CRATE gets "INV_CRATE2".
    const entity_id item_id(stringx("INV_") + get_name() + stringx(i));
    entity* made = g_entity_maker ? g_entity_maker->create_entity_or_subclass(name, item_id, po_identity_matrix,
                                                                             stringx("items\\"), 0, nullptr)
                                  : nullptr;
    if (!made || !made->is_an_item())
    {
      error(f.get_name() + ": items: '" + name + "' is not an item");
      // It is already listed in the world: take it out of every list as it goes.
      if (made)
        g_entity_maker->destroy_entity(made);
      continue;
    }
    // A made object proves that the maker exists, so the pointer needs no second check here.
    if (!add_item(static_cast<item*>(made)))
      g_entity_maker->destroy_entity(made);
  }
}

void entity::read_flags_section(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
    if (label == "cast_shadow")
      set_flag(EFLAG_CAST_SHADOW, true);
    else if (label == "remove_backface_cull")
    {
      // The flag is cleared in the mesh's own materials, not in the entity, so whatever else draws
      // with those materials changes as well.
      if (vrxMesh* m = get_mesh())
        for (uint32_t i = 0; i < m->NSections; ++i)
          vrxSectionMaterial(m, &vrxMeshSections(m)[i])->Flags &= ~vrxMatBackfaceCull;
    }
    else
      error(stringx("unknown label found in flags: '") + label + "'");
  }
}

// Takes charge of made, which may be null: it ends up held by this entity or destroyed. The item
// test and then the handheld test must both pass before the cast. The caller sets common for
// weapons from the entity's own file and clears it for those of a scene instance.
void entity::add_weapon(entity* made, const stringx& name, const char* what, const chunk_file& f, bool common)
{
  if (!made || made->get_flavor() != ITEM)
  {
    error(stringx("Entity ") + what + ": entity " + name + " is not an item");
    if (made)
      g_entity_maker->destroy_entity(made);
    return;
  }
  if (!made->is_a_handheld_item())
  {
    error(stringx("Entity ") + what + ": entity " + name + " is not an handheld item");
    g_entity_maker->destroy_entity(made);
    return;
  }
  auto* weapon = static_cast<handheld_item*>(made);
  weapon->set_created_entity_default_active_status();
  weapon->set_handheld_flag(handheld_item::BRAIN_WEAPON, true);
  // copy_items gives an entity that is not an item only weapons with this flag, so a weapon added
  // for one scene instance does not pass on to copies of it.
  if (common)
    weapon->set_handheld_flag(handheld_item::COMMON_BRAIN_WEAPON, true);
  // A refusal means the entity already has this weapon; the new one has no holder and must go.
  if (!add_item(weapon))
  {
    warning(f.get_name() + ": brain weapon '" + name + "' added more than once to entity '" + get_name() + "'");
    g_entity_maker->destroy_entity(weapon);
    return;
  }
  weapon->draw(true);
  weapon->hide();
  // Weapons given in a scene are all kept active, but those from the entity's file only when they
  // are guns.
  if (!common || weapon->is_a_gun())
    running_world::guarantee_active(weapon);
}

void entity::read_non_ai_weapons(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
    // The name goes to the maker in upper case without a directory, and each weapon gets a fresh
    // id, so two entities may carry the same kind.
    const stringx name = upper(label);
    entity* made = g_entity_maker ? g_entity_maker->create_entity_or_subclass(
                                        name, entity_id::make_unique_id(), po_identity_matrix, stringx(), 0x81, nullptr)
                                  : nullptr;
    add_weapon(made, name, "weapon", f, true);
  }
}

// Handles a section of a scene instance, laid over what the entity already has from its file.
// False means the section is not one of these, and nothing has been read from the file.
bool entity::parse_instance(const stringx& section, chunk_file& f)
{
  if (section == "entity")
    return read_instance_entity(f);
  if (section == "ai:" || section == "animation:" || section == "physics:")
  {
    // handle_enx_chunk takes its label by a reference it may write to, so it gets a copy of the
    // constant name.
    stringx label = section;
    return handle_enx_chunk(f, label);
  }
  if (section == "damage_interface:")
  {
    if (!damage)
      create_damage_ifc();
    stringx empty;
    damage->read_enx_data(f, empty);
    return true;
  }
  if (section == "special_target")
  {
    set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
    return true;
  }
  return false;
}

// Stops at the first unknown label and returns false, with the rest of the section still unread.
bool entity::read_instance_entity(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
    if (label == "status")
    {
      unsigned int status = 0;
      serial_in(f, &status);
      process_extra_scene_flags(status);
      set_ext_flag(EXFLAG_HAS_STATUS, true);
    }
    else if (label == "invuln")
      set_ext_flag(EXFLAG_INVULNERABLE, true);
    else if (label == "items")
      read_instance_items(f);
    else if (label == "lighting:")
    {
      // read_lighting reads on to the end of a section, and this function returns right after it.
      // So "lighting:" has to come last; labels behind it are read as lighting labels.
      read_lighting(f);
      return true;
    }
    else
      return false;
  }
  return true;
}

void entity::read_instance_items(chunk_file& f)
{
  stringx path;
  while (next_section_label(f, path))
  {
    const filespec fspec(path);
    // The extension is dropped and the name raised: "items\gun.ent" asks for "GUN" in its own
    // folder.
    const stringx name = upper(fspec.name);
    // The maker finds a file by its name's own folder; the name alone would be searched for.
    entity* made = g_entity_maker ? g_entity_maker->create_entity_or_subclass(fspec.path + name,
                                                                             entity_id::make_unique_id(),
                                                                             po_identity_matrix, fspec.path, 0x81,
                                                                             nullptr)
                                  : nullptr;
    add_weapon(made, name, "item", f, false);
  }
}

// Builds a new entity from this one and leaves the template itself unchanged.
entity* entity::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new entity(new_id, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

// Fills a newly made entity from a template. Flags come first because later steps test them, then
// visual, geometry, items and components. Each component is made if it is missing and then copies
// the settings of its counterpart.
void entity::copy_instance_data(const entity& from)
{
  flavor = from.flavor;
  anim_id = from.anim_id;
  radius = from.radius;
  bone_idx = from.bone_idx;
  copy_flags(from);

  if (from.vrep)
  {
    // A shared visual gives another instance of itself, while one that is not shared has to be
    // copied in full.
    vrep = from.vrep->is_shared() ? new_visrep_instance(from.vrep) : new_visrep_copy(from.vrep);
    // A mesh visual with moving texture coordinates needs the entity active, whatever the
    // template's own flag says.
    if (vrep->get_kind() == visual_rep::VISREP_PMESH && vrep->is_uv_animated())
      set_flag(EFLAG_ACTIVE, true);
    set_flag(EFLAG_HAS_VISUAL, true);
  }

  // The copy stands at the identity while its geometry is made and switched on, and gets its place
  // back afterwards.
  const po kept = get_rel_po();
  set_rel_po(po_identity_matrix);
  if (collision_geometry* g = from.get_colgeom())
  {
    // The flag came over with copy_flags. The bank is used only while it still counts references
    // to this mesh; in every other case the geometry makes an instance for this entity.
    if (get_flag(EFLAG_SHARED_COLMESH) && g->get_type() == collision_geometry::MESH &&
        cg_mesh_bank.ref_count(static_cast<cg_mesh*>(g)) > 0)
      set_colgeom(cg_mesh_bank.new_instance(static_cast<cg_mesh*>(g)));
    else
      set_colgeom(g->make_instance(this));
    switch_collisions_on();
  }
  set_rel_po(kept);

  copy_items(from);

  if (from.physical)
  {
    make_physics_from_file();
    physical->copy_settings(*from.physical);
  }
  if (from.animation)
  {
    if (!animation)
      create_animation_ifc();
    animation->copy(from.animation);
  }
  if (from.sound)
  {
    if (!sound)
      create_sound_ifc();
    sound->copy(from.sound);
  }
  if (from.damage)
  {
    if (!damage)
      create_damage_ifc();
    damage->copy(from.damage);
  }
  if (from.box_trigger)
  {
    if (!box_trigger)
      create_box_trigger_ifc();
    box_trigger->copy(from.box_trigger);
  }
  if (from.ai)
    g_brain_hooks.copy(*this, from);
  // Only the pointer is copied, so the template and its instances draw the same mesh.
  mesh = from.mesh;
  set_ext_flag(EXFLAG_INSTANCE, true);
}

// Chooses which of the template's items an instance receives, and gives each copy a fresh id. Item
// lists are not copied whole, so an instance may hold fewer items than its template.
void entity::copy_items(const entity& from)
{
  for (int i = 0; i < from.get_num_items(); ++i)
  {
    const item* source = from.get_item(i);
    const bool brain_weapon =
        source->is_a_handheld_item() && static_cast<const handheld_item*>(source)->is_brain_weapon() &&
        static_cast<const handheld_item*>(source)->is_common_brain_weapon();
    // An item passes on its linked items, any other entity only its common brain weapons. A
    // character with a common gun and a key therefore gives its instances the gun alone.
    if (is_an_item() ? !source->is_linked_item() : !brain_weapon)
      continue;
    auto* copy = static_cast<item*>(source->make_instance(entity_id::make_unique_id(), 0));
    running_world::add_item(copy);
    if (!add_item(copy))
    {
      delete copy;
      continue;
    }
    // Linked items that are not brain weapons are finished here; the steps below are for weapons.
    if (!brain_weapon)
      continue;
    auto* weapon = static_cast<handheld_item*>(copy);
    // The copy starts in the state of its source, drawn or holstered.
    if (static_cast<const handheld_item*>(source)->is_drawn())
      weapon->draw(true);
    else
      weapon->holster(true);
    running_world::guarantee_active(weapon);
  }
}
