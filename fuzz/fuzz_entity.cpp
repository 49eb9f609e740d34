// Feeds arbitrary bytes to the entity-file readers of a level on a temporary disc, as the
// file the first byte picks:
//   0  the ".ent" file the entity maker reads
//   1  the ".enx" file read into an entity made from a fixed ".ent"
//   2  an ".enx" file included by a fixed ".enx"
//   3  the collision mesh that fixed entity files name (one shared, one owned)
//   4  an animation that a fixed ".enx" names, loaded through the level's animation cache
//   5  the ".enx" of a new-format item file, the item made twice (the second a copy) and
//      offered to a hero standing on it
//   6  an ".enx" read into a held item as a weapon kind reads it ("orientation:" and
//      "ai_info:" too), the item then drawn and holstered on a character and copied
//   7  the ".enx" of an old-format beam file (beam words, "effects:", "collision:"), the
//      beam made twice (the second a copy), both run for a few frames beside a hero and a
//      beamable crate, and a pooled beam taken, advanced and given back
//   8  the ".enx" of a gun file ("gun_effects:"), the gun made twice (the second a copy),
//      held by a character, its sight on, fired, reloaded and cocked over a few frames
//   9  the ".enx" of a turret file ("turret_info:"), the turret made twice
//  10  the ".enx" of a melee weapon file ("melee_effects:"), the weapon made twice (the
//      second a copy), drawn and holstered by a character
//  11  the ".enx" of a thrown item file ("thrown_item_effects:" and "motion_trail:"), the
//      item made twice (the second a copy), held by a character, used a few times, its
//      mirvs released, its detonator used, and every grenade cleared
// Old-format item files come in as choice 0. Every entity made is destroyed with the
// level's world afterwards.
#include "fuzz/fuzz_disc.h"
#include "core/chunk_file.h"
#include "core/file_manager.h"
#include "entity/anim/ett_manager.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "items/beam.h"
#include "items/gun.h"
#include "items/gun_beam_cache.h"
#include "entity/item.h"
#include "items/thrown_item.h"
#include "entity/visual_item.h"
#include "platform/gfx/vrx_mesh.h"
#include "tools/conglomerate_writer.h"
#include "tools/text_mesh_writer.h"
#include "tools/world_writer.h"
#include "visual/visual_rep.h"
#include "geometry/cg_mesh.h"
#include "level/entity_maker.h"
#include "level/level_services.h"
#include "world/world_dynamics_system.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
entity* make(const char* file, const char* name, unsigned int status = 0)
{
  return g_entity_maker->create_entity_or_subclass(stringx(file), entity_id(name), po_identity_matrix, stringx(),
                                                   status, nullptr);
}

void read_enx(entity* e, const char* file)
{
  if (!e)
    return;
  chunk_file f;
  f.open(stringx(file), 1);
  if (f.get_mode())
    e->read_enx(f);
  f.close();
}

// What the level does with an entity's animation table: every file it names is loaded
// into the cache and played once.
void load_animations(const entity* e)
{
  const animation_interface* animation = e ? e->animation_ifc() : nullptr;
  if (!animation || !animation->get_table())
    return;
  ett_manager cache;
  for (const auto& [id, candidates] : *animation->get_table())
    for (const animation_interface::anim_info& c : candidates)
      if (c.name[0] && cache.load(stringx(c.name)))
        cache.release_tree(cache.acquire(stringx(c.name)));
}

// A held item that reads the two sections of the weapon kinds itself.
class fuzz_held_item : public handheld_item
{
public:
  using handheld_item::handheld_item;
  bool handle_enx_chunk(chunk_file& f, stringx& label) override
  {
    if (label == "orientation:")
      read_orientation_chunk(f);
    else if (label == "ai_info:")
      read_ai_info_chunk(f);
    else
      return handheld_item::handle_enx_chunk(f, label);
    return true;
  }
};

// What the level does with an item: its scripts, a few frames and a hero on it.
void play_item(entity* e, entity* hero)
{
  if (!e || !e->is_an_item() || !hero)
    return;
  auto* it = static_cast<item*>(e);
  g_world_ptr->set_hero(0, hero);
  it->initialize();
  it->preload();
  for (int i = 0; i < 3; ++i)
  {
    it->frame_advance(0.25f);
    it->check_for_pickup();
  }
  it->set_count(it->get_initial_count());
  it->give_to_entity(hero);
  g_world_ptr->set_hero(0, nullptr);
}

void hold_item(const std::string& bytes)
{
  fuzz_disc::write_file("levels/held.enx", bytes);
  entity* owner = make("levels\\holder", "HOLDER");
  auto* held = new fuzz_held_item(entity_id("HELD"), ITEM, EFLAG_VISIBLE);
  g_world_ptr->add_item(held);
  read_enx(held, "levels\\held.enx");
  if (owner)
    owner->add_item(held);
  held->draw(true);
  held->holster(true);
  held->frame_advance(0.25f);
  held->draw(false);
  held->frame_advance(0.25f);
  delete held->make_instance(entity_id("HELD_COPY"), 0);
}

// What the level does with beams: they advance, cut by what stands in them.
void play_beams(const std::string& bytes)
{
  fuzz_disc::write_file("levels/ray.enx", bytes);
  entity* hero = make("levels\\meshed", "HERO");
  entity* crate = make("levels\\meshed", "CRATE");
  if (crate)
    crate->set_ext_flag(EXFLAG_BEAMABLE, true);
  g_world_ptr->set_hero(0, hero);
  entity* rays[] = {make("levels\\ray", "RAY"), make("levels\\ray", "RAY_COPY")};
  for (int i = 0; i < 4; ++i)
    for (entity* e : rays)
      if (e)
        e->frame_advance(0.25f);
  entity* pooled = g_entity_maker->acquire_beam(0);
  if (pooled)
    pooled->frame_advance(0.25f);
  g_entity_maker->release_entity(pooled);
  g_world_ptr->set_hero(0, nullptr);
}

// What a character does with a gun: draws it, switches its sight on, fires, reloads and
// cocks it, over a few frames, then holsters it.
void use_gun(entity* e, entity* owner)
{
  if (!e || !e->is_a_gun() || !owner)
    return;
  auto* g = static_cast<gun*>(e);
  owner->add_item(g);
  g->draw(true);
  g->activate_targeting();
  for (int i = 0; i < 4; ++i)
  {
    g->remove_safety();
    g->apply_effects(owner);
    g->frame_advance(0.25f);
  }
  g->reload_clip();
  g->set_target(owner, {0, 1, 2}, {0, 0, -1});
  g->apply_effects(owner);
  g->frame_advance(0.25f);
  g->holster(false);
}

// A character draws a melee weapon and puts it away.
void swing_melee(entity* e, entity* owner)
{
  if (!e || !e->is_a_melee_item() || !owner)
    return;
  auto* weapon = static_cast<handheld_item*>(e);
  owner->add_item(weapon);
  weapon->draw(true);
  weapon->frame_advance(0.25f);
  weapon->holster(false);
}

// What a character does with a thrown weapon: launches from its hand, releases mirvs, uses
// the detonator it carries, then clears every grenade.
void use_thrown(entity* e, entity* owner)
{
  if (!e || !e->is_a_thrown_item() || !owner)
    return;
  auto* t = static_cast<thrown_item*>(e);
  owner->add_item(t);
  t->set_owner(owner);
  t->set_count(4);
  for (int i = 0; i < 3; ++i)
  {
    thrown_item::target_ent = owner;
    thrown_item::target_hit = {0, 1, 2};
    thrown_item::target_valid = true;
    t->apply_effects(owner);
    t->frame_advance(0.25f);
  }
  t->calculate_target_vector({3, 1, 4}, owner->get_abs_position());
  t->spawn_mirvs(grenade::TIME, {0, 1, 0}, {0, 0, 1}, owner, {0, 1, 2}, {0, 1, 0});
  if (thrown_item* detonator = t->get_radio_detonator())
    detonator->apply_effects(owner);
  thrown_item::clear_all();
}

void run(unsigned choice, const std::string& bytes)
{
  switch (choice % 12)
  {
  case 0:
    fuzz_disc::write_file("levels/fuzz.ent", bytes);
    load_animations(make("levels\\fuzz", "FUZZ"));
    break;
  case 1:
  {
    fuzz_disc::write_file("levels/fuzz.enx", bytes);
    entity* e = make("levels\\meshed", "MESHED");
    read_enx(e, "levels\\fuzz.enx");
    load_animations(e);
    break;
  }
  case 2:
    fuzz_disc::write_file("levels/part.enx", bytes);
    read_enx(make("levels\\meshed", "MESHED"), "levels\\main.enx");
    break;
  case 3:
    fuzz_disc::write_file("levels/fuzzmesh.colb", bytes);
    read_enx(make("levels\\wall", "WALL"), "levels\\flags.enx");
    make("levels\\wall", "COPY");
    make("levels\\mover", "MOVER", 0x80);
    break;
  case 5:
  {
    fuzz_disc::write_file("levels/gem.enx", bytes);
    entity* hero = make("levels\\meshed", "HERO");
    play_item(make("levels\\gem", "GEM"), hero);
    play_item(make("levels\\gem", "GEM_COPY"), hero);
    break;
  }
  case 6:
    hold_item(bytes);
    break;
  case 7:
    play_beams(bytes);
    break;
  case 8:
  {
    fuzz_disc::write_file("levels/pistol.enx", bytes);
    entity* owner = make("levels\\holder", "HOLDER");
    make("levels\\pistol", "PISTOL");
    use_gun(make("levels\\pistol", "PISTOL_COPY"), owner);
    break;
  }
  case 9:
    fuzz_disc::write_file("levels/turret.enx", bytes);
    make("levels\\turret", "TURRET");
    make("levels\\turret", "TURRET_COPY");
    break;
  case 10:
  {
    fuzz_disc::write_file("levels/bat.enx", bytes);
    entity* owner = make("levels\\holder", "HOLDER");
    make("levels\\bat", "BAT");
    swing_melee(make("levels\\bat", "BAT_COPY"), owner);
    break;
  }
  case 11:
  {
    fuzz_disc::write_file("levels/grenade.enx", bytes);
    entity* owner = make("levels\\holder", "HOLDER");
    use_thrown(make("levels\\grenade", "GRENADE"), owner);
    use_thrown(make("levels\\grenade", "GRENADE_COPY"), owner);
    break;
  }
  default:
  {
    fuzz_disc::write_file("levels/fuzzanim.anmb", bytes);
    entity* e = make("levels\\meshed", "MESHED");
    read_enx(e, "levels\\anims.enx");
    load_animations(e);
    break;
  }
  }
}

// Made once for the whole run.
level_services* services = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::set_up("[.ENT]\nlevels\\\n[.ENX]\nlevels\\\n[.COLB]\nlevels\\\n[.ANMB]\nlevels\\\n");
  fuzz_disc::write_file("levels/meshed.ent", "NEWENT\nnode meshed\nentity\ncollide meshfile fixed chunkend\nchunkend\n");
  fuzz_disc::write_file("levels/wall.ent", "NEWENT\nnode wall\nentity\ncollide meshfile fuzzmesh chunkend\nchunkend\n");
  fuzz_disc::write_file("levels/mover.ent", "NEWENT\nnode mover\nentity\ncollide meshfile fuzzmesh chunkend\nchunkend\n");
  fuzz_disc::write_file("levels/fixed.colb", write_collision_mesh(floor_quad(-1, -1, 1, 1, 0)));
  fuzz_disc::write_file("levels/main.enx", "enx_include levels\\part.enx\nentity_flags: chunkend\n");
  fuzz_disc::write_file("levels/flags.enx", "collision_flags: camera_collision chunkend\n");
  fuzz_disc::write_file("levels/anims.enx", "animation: ani_file levels\\fuzzanim append_ani_file levels\\fuzzanim chunkend\n");
  fuzz_disc::write_file("levels/gem.ent", "NEWENT\nnode gem\nitem\nchunkend\n");
  fuzz_disc::write_file("levels/key.ent", "NEWENT\nnode key\nitem\nchunkend\n");
  fuzz_disc::write_file("levels/key.enx", "item:\nINVENTORY\nchunkend\n");
  fuzz_disc::write_file("levels/coin.txtmesh", write_text_mesh(square_mesh()));
  fuzz_disc::write_file("levels/ray.ent", "BEAM\n");
  fuzz_disc::write_file("levels/holder.ent", write_conglomerate_file("holder", "conglom", "", {node_source{"hand"}}));
  fuzz_disc::write_file("levels/pistol.ent", "NEWENT\nnode pistol\ngun\nchunkend\n");
  fuzz_disc::write_file("levels/flash.ent", "NEWENT\nnode flash\nentity\nchunkend\n");
  fuzz_disc::write_file("levels/bat.ent", "NEWENT\nnode bat\nmelee\nchunkend\n");
  fuzz_disc::write_file("levels/grenade.ent", "NEWENT\nnode grenade\nthrown\nchunkend\n");
  fuzz_disc::write_file("levels/bomblet.ent", "NEWENT\nnode bomblet\nthrown\nchunkend\n");
  fuzz_disc::write_file("levels/clicker.ent", "NEWENT\nnode clicker\nthrown\nchunkend\n");
  fuzz_disc::write_file("levels/clicker.enx", "thrown_item_effects:\nradio_detonator\nchunkend\n");
  fuzz_disc::write_file("levels/turret.ent",
                        write_conglomerate_file("turret", "turret", "", {node_source{"base"}, node_source{"barrel"}}));
  services = new level_services;
  entity::register_signals();
  item::register_signals();
  beam::register_signals();
  install_gun_beam_hooks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  services->make_world();
  services->anim_ids.init();
  run(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  services->drop_world();
  services->registry.purge();
  services->anim_ids.purge();
  cg_mesh_bank.purge();
  vrxReleaseAllMeshes();
  purge_visual_reps();
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
