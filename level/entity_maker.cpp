/*
 * Turns entity files into entities of the running world. create_entity_or_subclass copies the
 * template stored for a name or, without one, reads the ".ent" file, whose first word decides
 * between the new-style and old-style readers. A freshly read entity then takes in its ".enx"
 * extension and becomes the template for later copies. Both ways end in register_entity, which
 * places the entity and ties it to its regions and signals. An owner widget changes the path:
 * templates are neither used nor stored, and the entity stays off the world's general list.
 */
#include "level/entity_maker.h"

#include "ai/ai_hooks.h"

#include "world/sky.h"

#include "core/chunk_file.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "entity/anim_id_manager.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/polytube.h"
#include "core/error.h"
#include "items/beam.h"
#include "items/gun.h"
#include "items/melee_item.h"
#include "items/scanner.h"
#include "items/thrown_item.h"
#include "items/turret.h"
#include "platform/gfx/vrx_mesh.h"
#include "world/lensflare.h"
#include "entity/light_source.h"
#include "world/neolight.h"
#include "world/particle_generator.h"
#include "visual/visual_rep.h"
#include "world/marker.h"
#include "entity/running_world.h"
#include "world/sky.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{
// Sets the relative placement, not the absolute one, and then passes the change on to the family.
void place(entity* e, const po& where)
{
  e->set_rel_po(where);
  e->dirty_family(false);
  e->po_changed();
}

stringx upper(stringx s)
{
  s.to_upper();
  return s;
}

// Kinds that make nothing by design.
const char* const empty_kinds[] = {"physical", "ladder", "crate"};

// The next word of an entity file as serial_in reads it into `word`: seen where it lies in the
// file's buffer (until the next read) when it lies there whole, else read into `word`.
std::string_view next_entity_word(chunk_file& file, stringx& word)
{
  std::string_view in_place;
  if (next_word_in_place(file, &in_place))
    return in_place;
  serial_in(file, &word);
  // This view points into `word`, so `word` must outlive it and must not change while the view is
  // in use.
  return word.c_str();
}

// Every entity made waits for its file's preload script.
void add_preload_script(entity* e, const stringx& name)
{
  if (g_world_ptr)
    g_world_ptr->add_entity_preload_script(e, name);
}

// The kinds above the world, made here from the body that follows in the open file and
// handed to the world: a scanner and a turret finished by the maker, items on the item list.
entity* make_scanner(world_dynamics_system& world, chunk_file& file, const entity_id& id, unsigned int flags)
{
  auto* e = new scanner(file, id, SCANNER, flags);
  world.add_scanner(e);
  return e;
}

entity* make_turret(world_dynamics_system& world, chunk_file& file, const entity_id& id, unsigned int flags)
{
  auto* t = new turret(file, id, TURRET, flags);
  world.add_turret(t);
  return t;
}

// item_kind needs a constructor from file, id, flavor and flags. Guns, melee items and thrown
// items all get the flavor ITEM, so copy_template handles them in one case.
template <class item_kind>
entity* make_item(world_dynamics_system& world, chunk_file& file, const entity_id& id, unsigned int flags)
{
  auto* e = new item_kind(file, id, ITEM, flags);
  world.add_item(e);
  return e;
}
} // namespace

entity_maker::entity_maker() { install_brain_hooks(); }

// Bit 0x4 works in reverse: set means hidden. A status of 0x81 gives EFLAG_VISIBLE, EFLAG_MAY_MOVE
// and 0x800000. Bit 0x1, for active, has no flag here and is applied by read_old_style.
unsigned int entity_maker::flags_from_status(unsigned int status)
{
  unsigned int f = 0;
  if (!(status & 0x4))
    f |= EFLAG_VISIBLE;
  if (status & 0x10)
    f |= EFLAG_WALKABLE;
  if (status & 0x20)
    f |= EFLAG_REPULSION;
  if (status & 0x80)
    f |= EFLAG_MAY_MOVE | 0x800000;
  if (status & 0x100)
    f |= EFLAG_NEVER_CULLED;
  return f;
}

// The joined name is returned whether or not the file opened, so the caller has to look at the
// file's mode.
stringx entity_maker::open(chunk_file& file, const stringx& base, const stringx& ext, int mode)
{
  const stringx full = base + ext;
  file.open(full, mode);
  return full;
}

namespace
{
constexpr char mesh_extension[] = ".gcmesh";

// The mesh file's path, dir + name + extension, joined in one step where it fits a string.
stringx mesh_path(const stringx& dir, const stringx& name)
{
  const std::string_view extension = mesh_extension;
  const std::size_t length = static_cast<std::size_t>(dir.length() + name.length()) + extension.size();
  // A path that does not fit the local buffer is left to stringx's own joining.
  if (length > static_cast<std::size_t>(stringx::max_length))
    return dir + name + mesh_extension;
  char text[stringx::max_length + 1];
  char* end = std::copy(dir.c_str(), dir.c_str() + dir.length(), text);
  end = std::copy(name.c_str(), name.c_str() + name.length(), end);
  end = std::copy(extension.begin(), extension.end(), end);
  // The length is passed along, so the buffer needs no terminating zero.
  return stringx(text, static_cast<int>(end - text));
}

bool packs(char c)
{
  // A plain char may be negative and would then index in front of the table. As an unsigned byte
  // it can only be too large, which the size test catches before the table is read.
  const auto byte = static_cast<unsigned char>(c);
  return byte < pstring::ascii_to_pc.size() && pstring::ascii_to_pc[byte] > 0;
}

// Whether the mesh is in the directory. A directory that ends where the joined path splits, with a
// name and extension that pack whole, is asked as it stands: the joined path would split and pack
// back into these same two parts.
bool mesh_exists(const stringx& dir, const stringx& name)
{
  const std::string_view extension = mesh_extension;
  const auto dir_length = static_cast<std::size_t>(dir.length());
  const auto name_length = static_cast<std::size_t>(name.length());
  // "characters\" ends where the path would split; "characters" does not, because its last part
  // would run into the name when joined.
  const bool ends_apart = dir_length == 0 || dir.c_str()[dir_length - 1] == '\\';
  const bool whole = name_length + extension.size() <= static_cast<std::size_t>(file_manager::max_name_length) &&
                     std::all_of(name.c_str(), name.c_str() + name_length, packs);
  // When one of the conditions fails, the joined path is asked for instead, and the file manager
  // splits it itself.
  if (!ends_apart || dir_length >= static_cast<std::size_t>(file_manager::dir_size) || !whole)
    return file_manager::instance->file_exists(mesh_path(dir, name), true);
  // The buffer needs no further check: `whole` has already limited name plus extension to
  // max_name_length, and the extra byte takes the terminating zero.
  char text[file_manager::max_name_length + 1];
  char* end = std::copy(name.c_str(), name.c_str() + name_length, text);
  *std::copy(extension.begin(), extension.end(), end) = 0;
  return file_manager::instance->file_exists(text, dir.c_str()[0] ? dir.c_str() : nullptr, true);
}
} // namespace

// For "characters\bob\bob.ent" the name is "bob", and the directory is "characters\bob\" once the
// root directory, if present, is cut off. Without a file manager the place still carries the
// entity file's name but is not present, so no mesh is loaded.
entity_maker::mesh_place entity_maker::find_mesh(const stringx& entity_file)
{
  mesh_place place;
  place.entity_file = entity_file;
  if (!file_manager::instance)
    return place;
  // The directory and name as a filespec of the file splits them.
  const path_split at = split_path(entity_file);
  place.dir = file_manager::instance->hack_off_root_dir(entity_file.substr(0, at.name_start));
  place.name = at.ext_start < entity_file.length() ? entity_file.slice(at.name_start, at.ext_start)
                                                   : entity_file.substr(at.name_start, -1);
  place.present = mesh_exists(place.dir, place.name);
  return place;
}

// May run more than once for one file: create_entity_or_subclass calls it before the body is read,
// and the entity, sky and scanner kinds call it again. The last lookup is reused while the file
// name stays the same.
void entity_maker::read_meshes(chunk_file& file)
{
  const stringx entity_file = file.get_name();
  if (!last_mesh.entity_file.length() || last_mesh.entity_file != entity_file)
    last_mesh = find_mesh(entity_file);
  // A missing mesh file is no error; the entity is read without it.
  if (!last_mesh.present)
    return;
  // Both paths have to be set before the load, which is given only the bare name. Textures are
  // looked for in the "gct" folder below the mesh's own.
  vrxSetMeshPath(last_mesh.dir.c_str());
  vrxSetTexturePath((last_mesh.dir + "gct\\").c_str());
  vrxLoadMesh(last_mesh.name.c_str());
}

void entity_maker::creating_widget_error(const stringx& text) const { error(stringx("Widgets cannot be a") + text); }

// The world destroys what it holds. An entity made for a widget was not added to the world's
// entities by create_entity, so it is deleted directly, as it is when there is no world.
void entity_maker::destroy_entity(entity* e)
{
  if (g_world_ptr && !owner_widget)
    g_world_ptr->destroy_entity(e);
  else
    delete e;
}

// For pooled entities only; null or an entity without a pool is ignored. The object goes back to
// its pool instead of being deleted, so the world's lists must let go of it here.
void entity_maker::release_entity(entity* e)
{
  if (!e || !e->get_owning_pool())
    return;
  e->get_owning_pool()->release(e);
  if (g_world_ptr)
    g_world_ptr->remove_entity_from_misc_lists(e);
}

entity* entity_maker::create_scanner(chunk_file& file, const entity_id& id, unsigned int flags)
{
  return g_world_ptr ? make_scanner(*g_world_ptr, file, id, flags) : nullptr;
}

// Finishes a freshly made entity: it joins the world's entities unless a widget owns it, its
// placement is checked, and its first frame is closed. The kinds in the switch are made inactive
// unless their mesh needs updating.
void entity_maker::create_entity(entity* e)
{
  if (!owner_widget && g_world_ptr)
    g_world_ptr->add_to_entities(e);
  check_po(e);
  switch (e->get_flavor())
  {
  case ENTITY:
  case MARKER:
  case MIC:
  case LIGHT_SOURCE:
  case CONGLOMERATE:
  case BEAM:
  {
    // Only a mesh with animated textures keeps these active.
    const visual_rep* v = e->get_vrep();
    if (!v || v->get_kind() != VISREP_PMESH || !v->is_uv_animated())
      e->set_flag(EFLAG_ACTIVE, false);
    break;
  }
  default:
    break;
  }
  e->frame_done();
}

entity* entity_maker::create_entity(chunk_file& file, const entity_id& id, unsigned int flags, bool force_add)
{
  read_meshes(file);
  auto* e = new entity(file, id, ENTITY, flags);
  // An entity with a bone index of 0 or more is handed back without being added or finished,
  // unless force_add says otherwise. read_new_style passes true.
  if (force_add || e->get_bone_idx() < 0)
    create_entity(e);
  return e;
}

entity* entity_maker::create_conglomerate(chunk_file& file, const entity_id& id, unsigned int flags)
{
  auto* c = new conglomerate(file, id, CONGLOMERATE, flags);
  create_entity(c);
  return c;
}

// Makes an instance of the template and enters it where its kind belongs. The result is null for a
// kind that cannot be copied. The caller still has to run register_entity on the copy, which
// places it and gives it its regions.
entity* entity_maker::copy_template(entity* templ, const entity_id& id, const po& where, unsigned int flags)
{
  // These kinds may move whatever the status said, so the flag is added before the instance is
  // made with it.
  switch (templ->get_flavor())
  {
  case MARKER:
  case BEAM:
  case PARTICLE:
  case PHYSICAL:
  case ITEM:
  case SCANNER:
    flags |= EFLAG_MAY_MOVE;
    break;
  default:
    break;
  }
  entity* e = templ->make_instance(id, flags);
  // Each kind has its own way into the world. The plain ones go through create_entity, while
  // markers, scanners, beams, turrets, polytubes and items have lists of their own.
  switch (e->get_flavor())
  {
  case ENTITY:
  case SKY:
    create_entity(e);
    place(e, where);
    break;
  case CONGLOMERATE:
  case MANIP:
  case SWITCH:
    create_entity(e);
    break;
  case LIGHT_SOURCE:
  case LENSFLARE:
  case NEOLIGHT:
  case PARTICLE:
    create_entity(e);
    place(e, where);
    break;
  case MARKER:
    g_world_ptr->add_marker(e);
    break;
  case SCANNER:
    g_world_ptr->add_scanner(e);
    break;
  case BEAM:
    if (e->is_a_beam())
      g_world_ptr->add_beam(e);
    break;
  case TURRET:
    g_world_ptr->add_turret(e);
    break;
  case POLYTUBE:
    g_world_ptr->add_polytube(static_cast<polytube*>(e));
    break;
  case ITEM:
    g_world_ptr->add_item(e);
    break;
  default:
    error("%s: a copy of kind %s cannot be placed", e->get_name().c_str(), flavor_name(e->get_flavor()));
    // The copy has not been entered in a list at this point, so it can simply be deleted.
    delete e;
    return nullptr;
  }
  return e;
}

// Null means that the word names no light kind and that nothing was read from the file, so the
// caller can go on testing the word.
entity* entity_maker::make_light_kind(chunk_file& file, const stringx& word, const entity_id& id, unsigned int flags)
{
  const bool flare = word == "lensflare" || word == "lensflar" || word == "lffile";
  if (word != "light" && word != "neolight" && word != "partsys" && !flare)
    return nullptr;
  if (owner_widget)
    creating_widget_error(word == "light"      ? stringx("light source")
                          : word == "partsys"  ? stringx("particle system")
                          : word == "neolight" ? word
                                               : stringx("lensflar"));
  if (word == "light")
    return g_world_ptr->add_light_source(file, id, flags);
  if (word == "neolight")
    return g_world_ptr->add_neolight(file, id, flags);
  // "partsys" and "lffile" are followed by a name instead of a body. The name is read here and
  // handed to the world in place of the file.
  stringx name;
  if (word == "partsys")
  {
    serial_in(file, &name);
    return g_world_ptr->add_particle_generator(name, id, flags);
  }
  if (word != "lffile")
    return g_world_ptr->add_lensflare(file, id, flags);
  serial_in(file, &name);
  return g_world_ptr->add_lensflare(name, id, flags);
}

// Reads the part after the header: "node", a name, optionally "animid" with a name, optionally
// "po" with twelve numbers, then the kind and its body. The file is closed here, so the caller
// must not read on. The result is null for a kind that makes nothing.
entity* entity_maker::read_new_style(chunk_file& file, const stringx& file_name, const entity_id& id,
                                     const po& where, unsigned int flags)
{
  // The kind words are compared where they lie; `word` holds one only where it had to be made.
  stringx word;
  if (next_entity_word(file, word) != "node")
    error(file_name + ": expected \"node\" chunk");
  stringx node_name;
  // The node's name is not used, but it has to be read to reach the word after it.
  next_entity_word(file, node_name);
  // Stays -1 when the file has no "animid" or when there is no animation manager to look the name
  // up.
  short anim = -1;
  std::string_view kind = next_entity_word(file, word);
  if (kind == "animid")
  {
    stringx anim_name;
    serial_in(file, &anim_name);
    if (anim_id_manager::instance)
      anim = anim_id_manager::instance->anim_id(anim_name);
    kind = next_entity_word(file, word);
  }
  if (kind == "po")
  {
    // Written as three groups of four numbers; the placement decides, so it is dropped.
    float ignored;
    // All twelve numbers have to be consumed, or the next one would be taken for the kind.
    for (int i = 0; i < 12; ++i)
      serial_in(file, &ignored);
    kind = next_entity_word(file, word);
  }

  entity* e = nullptr;
  if (kind == "entity")
  {
    e = create_entity(file, id, flags, true);
    place(e, where);
  }
  else if (kind == "conglom" || kind == "char")
    e = create_conglomerate(file, id, flags);
  else if (kind == "manip")
  {
    if (owner_widget)
      creating_widget_error(stringx("manip object"));
    e = g_world_ptr->add_manip_obj(file, id, flags | EFLAG_MAY_MOVE);
  }
  else if (kind == "sky")
  {
    if (owner_widget)
      creating_widget_error(stringx("sky"));
    read_meshes(file);
    e = new sky(file, id, flags);
    create_entity(e);
    place(e, where);
  }
  else if (kind == "scanner")
  {
    if (owner_widget)
      creating_widget_error(stringx("scanner"));
    read_meshes(file);
    e = make_scanner(*g_world_ptr, file, id, flags);
    place(e, where);
  }
  else if (kind == "item")
  {
    if (owner_widget)
      creating_widget_error(stringx("item"));
    e = g_world_ptr->add_item(file, id, flags | EFLAG_MAY_MOVE);
  }
  else if (kind == "gun")
  {
    if (owner_widget)
      creating_widget_error(stringx("gun"));
    e = make_item<gun>(*g_world_ptr, file, id, flags | EFLAG_MAY_MOVE);
  }
  else if (kind == "melee")
  {
    if (owner_widget)
      creating_widget_error(stringx("melee"));
    e = make_item<melee_item>(*g_world_ptr, file, id, flags | EFLAG_MAY_MOVE);
  }
  else if (kind == "thrown")
  {
    if (owner_widget)
      creating_widget_error(stringx("thrown item"));
    e = make_item<thrown_item>(*g_world_ptr, file, id, flags | EFLAG_MAY_MOVE);
  }
  else if (kind == "turret")
  {
    if (owner_widget)
      creating_widget_error(stringx("turret"));
    e = make_turret(*g_world_ptr, file, id, flags);
  }
  else if (kind == "switch")
  {
    if (owner_widget)
      creating_widget_error(stringx("switch object"));
    e = g_world_ptr->add_switch_obj(file, id, flags | EFLAG_MAY_MOVE);
  }
  else if (kind == "polytube")
  {
    if (owner_widget)
      creating_widget_error(stringx("polytube"));
    e = g_world_ptr->add_polytube(file, id, flags | EFLAG_MAY_MOVE);
  }
  else
  {
    // Made before the light's own reads move the buffer under the word.
    const stringx other(kind.data(), static_cast<int>(kind.size()));
    if (entity* light = make_light_kind(file, other, id, flags))
    {
      e = light;
      place(e, where);
    }
    else
    {
      // The empty kinds pass without an error and leave e null, so create_entity_or_subclass
      // returns null for them as well. Only a word outside that list is reported.
      bool known = false;
      for (const char* k : empty_kinds)
        known = known || other == k;
      if (!known)
        error(file_name + ": unknown chunk '" + other + "'");
    }
  }
  file.ended_inside("entity");
  file.close();
  if (e)
    e->set_anim_id(anim);
  return e;
}

// An old-style file gives nothing but its kind. Whether the entity is active, visible and so on
// comes from the status bits.
entity* entity_maker::read_old_style(const stringx& kind, const stringx& file_name, const entity_id& id,
                                     const po& where, unsigned int status, unsigned int flags)
{
  int found = -1;
  // The search includes JORBY_CAMERA itself. "null" is refused below even though the search may
  // find it.
  for (int i = 0; i <= JORBY_CAMERA; ++i)
    if (kind == entity_flavor_names[i])
      found = i;
  if (found < 0 || kind == "null")
  {
    error(file_name + ": Invalid entity type: '" + kind + "'");
    return nullptr;
  }
  entity_flavor_t flavor = static_cast<entity_flavor_t>(found);
  // The old words are shifted by one: the word for PHYSICAL makes a plain entity, and the word for
  // MOBILE stands for PHYSICAL. PHYSICAL has no branch below, so such a file ends in the error at
  // the bottom.
  if (flavor == PHYSICAL)
    flavor = ENTITY;
  else if (flavor == MOBILE)
    flavor = PHYSICAL;

  entity* e = nullptr;
  if (flavor == ENTITY)
  {
    e = new entity(id, ENTITY, flags | ((status & 0x80) ? static_cast<unsigned int>(EFLAG_MAY_MOVE) : 0u));
    create_entity(e);
    e->set_active(status & 0x1);
    e->set_visible(!(status & 0x4));
    e->set_walkable(status & 0x10);
    e->set_repulsion(status & 0x20);
    place(e, where);
  }
  else if (flavor == MARKER)
  {
    e = new marker(id, EFLAG_MAY_MOVE);
    g_world_ptr->add_marker(e);
  }
  else if (flavor == ITEM || flavor == MORPHABLE_ITEM)
  {
    const filespec fspec(file_name);
    // The extension is dropped, since the world is given the folder and bare name.
    const stringx name = fspec.path + fspec.name;
    const bool active = status & 0x1, invisible = status & 0x4, unused = status & 0x8;
    e = flavor == ITEM ? g_world_ptr->add_item(name, active, true, invisible, unused, id, ITEM)
                       : g_world_ptr->add_morphable_item(name, active, true, invisible, unused, id, ITEM);
  }
  else if (flavor == BEAM)
  {
    e = add_beam(*g_world_ptr, id, flags);
    e->set_active(status & 0x1);
    e->set_visible(!(status & 0x4));
  }
  else if (flavor == PARTICLE)
  {
    // The entity file is the particle file.
    const filespec fspec(file_name);
    e = new particle_generator(fspec.path + fspec.name, id, PARTICLE, EFLAG_MAY_MOVE | 0x800000);
    e->set_visible(!(status & 0x4));
    create_entity(e);
  }
  if (!e)
    error(stringx("Unable to find entity ") + id.get_val() + " (" + file_name + ": old-style kind " + kind +
          " is not made by this build)");
  return e;
}

// The extension of "weapons\bomb.ent" is "weapons\bomb.enx". False comes back only when that file
// exists but could not be opened. A missing one still gives true, with an error if the entity is
// an item from a new-style file.
bool entity_maker::attach_extension_file(entity* e, const stringx& file_name, bool items_need_it)
{
  // The name is joined once: it is both looked for and opened.
  const stringx enx_name = file_name.substr(0, split_path(file_name).ext_start) + ".enx";
  if (!file_manager::instance || !file_manager::instance->file_exists(enx_name, false))
  {
    if (items_need_it && e->get_flavor() == ITEM)
      error(stringx("File ") + enx_name + " not found, for an entity which requires it.");
    return true;
  }
  chunk_file file;
  file.open(enx_name, chunk_file::text_only | 1);
  if (!file.get_mode())
  {
    error(stringx("Entity ") + e->get_name() + " of " + file_name + " is left out: " + enx_name +
          " could not be opened (a file that is being read is not opened again)");
    return false;
  }
  e->read_enx(file);
  file.close();
  return true;
}

// The last step for copies and freshly read entities alike. The placement comes first, because the
// bounding box and the sector search that follow depend on where the entity stands.
void entity_maker::register_entity(entity* e, const stringx& name, const po& where, unsigned int status,
                                   const std::vector<region_node*>* forced_regions)
{
  e->process_extra_scene_flags(status);
  place(e, where);
  check_po(e);
  e->frame_done();
  // A widget's entity gets its preload script and nothing else from here on: no bounding box, no
  // regions and no signal callbacks.
  if (owner_widget)
  {
    add_preload_script(e, name);
    return;
  }
  if ((e->get_flavor() == CONGLOMERATE || e->get_flavor() == ENTITY) && !e->get_flag(EFLAG_MAY_MOVE))
    e->compute_bounding_box();
  // Regions given by the caller replace the search through the terrain. An empty list counts as
  // none given.
  if (forced_regions && !forced_regions->empty())
  {
    for (region_node* n : *forced_regions)
      e->force_region(n);
  }
  else if (g_world_ptr && g_world_ptr->get_the_terrain())
    e->compute_sector(*g_world_ptr->get_the_terrain(), g_world_ptr->loading_from_scene_file());
  add_preload_script(e, name);
  e->add_signal_callbacks();
}

// The way in for making an entity by name. The fourth parameter is unnamed and ignored; the folder
// comes from the name. Null is returned without a world, for a file that is missing or does not
// open, for a kind that makes nothing, and when the extension file could not be opened.
entity* entity_maker::create_entity_or_subclass(const stringx& name_in, const entity_id& id, const po& where,
                                                const stringx&, unsigned int status,
                                                const std::vector<region_node*>* forced_regions)
{
  if (!g_world_ptr)
  {
    error(stringx("No world to make ") + name_in + " in");
    return nullptr;
  }
  // The remembered mesh lookup holds for one creation only, so an earlier answer is not carried
  // into this one.
  last_mesh = mesh_place();
  stringx name = name_in;
  name.to_lower();
  const unsigned int flags = flags_from_status(status);
  const filespec fspec(name);
  // The key has no folder and no extension: "weapons\Bomb.ent" is stored under "BOMB". One file
  // name therefore stands for one template, whatever folder was given with it.
  const stringx key = upper(fspec.name);

  entity* templ = owner_widget ? nullptr : g_world_ptr->find_template(key);
  if (templ)
  {
    entity* e = copy_template(templ, id, where, flags);
    if (!e)
      return nullptr;
    // The copy takes the template's flags; whether it is shown is its own placement's say.
    e->set_visible(flags & EFLAG_VISIBLE);
    register_entity(e, name, where, status, forced_regions);
    return e;
  }

  stringx file_name = fspec.path + fspec.name + ".ent";
  // A name without a folder is tried in the character folders first: "bob" becomes
  // "characters\bob\bob.ent" if that file exists, and stays "bob.ent" if not.
  if (!fspec.path.length())
  {
    const stringx char_dir = stringx("characters\\") + fspec.name + "\\";
    if (file_manager::instance &&
        file_manager::instance->file_exists((fspec.name + ".ent").c_str(), char_dir.c_str(), true))
      file_name = char_dir + fspec.name + ".ent";
  }
  if (!file_manager::instance || !file_manager::instance->file_exists(file_name, false))
  {
    error(stringx("Couldn't open '") + file_name + "'.");
    return nullptr;
  }
  chunk_file file;
  file.open(file_name, 1);
  // A mode of 0 means that the file did not open.
  if (!file.get_mode())
    return nullptr;
  read_meshes(file);

  stringx header;
  serial_in(file, &header);
  entity* e = nullptr;
  if (header == "NEWENT")
    e = read_new_style(file, file_name, id, where, flags);
  else
  {
    // The header of an old-style file is itself the kind, so nothing more is read here. The file
    // is closed first because some kinds are made by name from the same path, and a file that is
    // being read is not opened again.
    file.close();
    e = read_old_style(header, file_name, id, where, status, flags);
  }
  if (!e)
    return nullptr;
  // An entity file whose extension is being read leads back into itself (an item linked to
  // its own file, say): the copy made on the way is not kept.
  if (!attach_extension_file(e, file_name, header == "NEWENT"))
  {
    destroy_entity(e);
    return nullptr;
  }
  // Stored after the extension has been read, so that later copies carry its settings too. The
  // first entity made from a file is itself the template.
  if (!owner_widget)
    g_world_ptr->add_template(key, e);
  register_entity(e, name, where, status, forced_regions);
  return e;
}
