// Writes the seed corpus of every fuzz target into DIR/<target>/: a few tiny inputs in the
// form each target takes them (a selector byte first where the target has one), made by
// our writers and, for archives and cards, by the engine's own builder and card layer.
#include "console/card.h"
#include "console/debug_output.h"
#include "console/dvd.h"
#include "console/host.h"
#include "core/stash.h"
#include "tools/anim_info_writer.h"
#include "tools/anim_writer.h"
#include "tools/combo_file_writer.h"
#include "tools/conglomerate_writer.h"
#include "tools/scene_anim_writer.h"
#include "tools/voq_writer.h"
#include "tools/demo_writer.h"
#include "tools/entity_section_writer.h"
#include "tools/fon_writer.h"
#include "tools/gun_file_writer.h"
#include "tools/thrown_file_writer.h"
#include "tools/icon_writer.h"
#include "tools/item_file_writer.h"
#include "tools/language_writer.h"
#include "tools/light_writer.h"
#include "tools/movie_writer.h"
#include "tools/library_fuzz_seeds.h"
#include "tools/mesh_writer.h"
#include "tools/material_set_writer.h"
#include "tools/path_writer.h"
#include "tools/polypath_writer.h"
#include "tools/placement_writer.h"
#include "tools/script_assembler.h"
#include "tools/sound_bank_writer.h"
#include "tools/text_mesh_writer.h"
#include "tools/text_file_writer.h"
#include "tools/texture_writer.h"
#include "tools/world_writer.h"
#include "geometry/collision_geometry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
namespace card = console::card;

namespace
{
// State shared by the seed groups. main sets the two folders before the first group runs; failed
// only ever goes from false to true, and main turns it into the exit code, so one bad seed does
// not keep the later groups from writing theirs.
fs::path out_dir;
fs::path work_dir;
bool failed = false;

// The one way a seed reaches the disk. The file is truncated first, so a second seed with the same
// target and name would replace the first without a message: names must differ within a target.
void seed(const std::string& target, const std::string& name, const std::string& bytes)
{
  const fs::path path = out_dir / target / name;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
  {
    std::fprintf(stderr, "write_fuzz_seeds: cannot write %s\n", path.c_str());
    failed = true;
  }
}

std::string selected(int selector, const std::string& bytes)
{
  // The selector goes in as one raw byte, so 4 is the byte 0x04 and not the digit. Building the
  // string from a count and a character keeps a selector of 0, which would end a C string at once.
  return std::string(1, static_cast<char>(selector)) + bytes;
}

// Used to read back what the archive builder and the card layer left in the work folder. A file
// that cannot be opened gives an empty string and does not set failed.
std::string contents(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes a file to the work disc, which is then mounted again to show it.
void put(const std::string& relative, const std::string& bytes)
{
  const fs::path path = work_dir / relative;
  fs::create_directories(path.parent_path());
  // The unnamed stream is closed at the end of this statement, so the bytes are on disk before the
  // rescan looks for them.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  console::dvd::rescan();
}

std::string small_anim()
{
  // A root with two position and two rotation keys, and a child with two scale keys and a signal
  // halfway. The text must parse, since the result is dereferenced at once. The animation, archive
  // and entity seeds share this image, so a change here alters all three.
  const auto desc = parse_anim_desc("duration 1\n"
                                    "node root root_motion\n"
                                    "  position 0 0 0 0\n  position 1 0 1 0\n"
                                    "  rotation 0 1 0 0 0\n  rotation 1 0 0 1 0\n"
                                    "  node arm\n    scale 0 1\n    scale 1 2\n    signal 0.5 1\n  end\n"
                                    "end\n");
  const std::vector<unsigned char> image = write_anim(*desc);
  return std::string(image.begin(), image.end());
}

// A scene moving an entity and the camera, the second image unaligned; and lip-sync files.
void scene_anim_and_lip_sync_seeds()
{
  const auto scene = parse_scene_anim_desc("entity CRATE\npad 1\nduration 1\nnode -\n  position 0 0 0 0\n"
                                           "  position 1 2 0 0\nend\nendentity\n"
                                           "entity CAMERA\nduration 1\nnode -\n  position 0 0 1 0\nend\n"
                                           "endentity\n");
  // The two entities differ in their keys: the crate moves between keys at 0 and 1, while the
  // camera has a single key at 0.
  const std::vector<unsigned char> snmb = write_scene_anim(*scene);
  seed("fuzz_scene_anim", "crate_and_camera.snmb", std::string(snmb.begin(), snmb.end()));
  // The samples take in both ends of a byte, 0 and 255. The second file keeps a rate of 0, the
  // case in which a length in seconds cannot be had by dividing by the rate.
  seed("fuzz_lip_sync", "talk.voq", write_voq(10, {0, 128, 255, 64, 0}));
  seed("fuzz_lip_sync", "rate_zero.voq", write_voq(0, {1, 2}));
}

std::string floor_mesh()
{
  // One flat quad, used as a collision mesh of its own and again as the mesh the entity target
  // takes under selector 3.
  return write_collision_mesh(floor_quad(-1, -1, 1, 1, 0));
}

void anim_seeds()
{
  seed("fuzz_anim", "keys_and_signals.anmb", small_anim());
  // Filled in as a structure instead of parsed from text: one root with a single position key at
  // time 0, so there is no second key to move towards.
  anim_desc still;
  still.roots.push_back({});
  still.roots.back().name = "still";
  still.roots.back().positions = std::vector<anim_desc::position_key>{{0, {1, 2, 3}}};
  const std::vector<unsigned char> image = write_anim(still);
  seed("fuzz_anim", "one_key.anmb", std::string(image.begin(), image.end()));
}

// Animation-info tables naming "walk", which the target writes beside them.
void anim_info_seeds()
{
  // Covers the uneven shapes an entry can have: "HIT" numbers its two entries 1 and 3 with a gap,
  // the first "IDLE" entry has no keywords, and the second has keywords but an empty animation
  // name.
  anim_info_source hits;
  hits.anims = {{"HIT", {{1, "walk", {"damage 5", "recover_time 0.5", "small_hit", "r_hand"}},
                         {3, "walk", {"damage 20", "recover_var 0.25", "big_hit", "knock_down", "death_blow"}}}},
                {"IDLE", {{0, "walk", {}}, {1, "", {"taunt"}}}}};
  // The leading "anims\\" is what sets this table apart from hits, which leaves that first field
  // at its default.
  const anim_info_source rooted{"anims\\", {{"WALK", {{2, "walk", {"force_tween", "reverse", "prone_hit"}}}}}};
  seed("fuzz_anim_info", "hits.ani", hits.text());
  seed("fuzz_anim_info", "rooted.ani", rooted.text());
}

void chunk_file_seeds()
{
  // One list with a whole number, a quoted text, a vector and a real, written twice: as text and
  // as binary. Adding an item here keeps the two seeds equal in content.
  chunk_items items;
  items.keyword("whole").whole(7).keyword("text").text("quoted words").keyword("point").vec({1, 2, 3});
  items.keyword("real").real(0.5f).keyword("chunkend");
  seed("fuzz_chunk_file", "items.txt", items.as_text());
  seed("fuzz_chunk_file", "items.bin", items.as_binary());
}

void collision_mesh_seeds()
{
  seed("fuzz_collision_mesh", "floor.colb", floor_mesh());
  seed("fuzz_collision_mesh", "grid.colb", write_collision_mesh(floor_grid(2, 1)));
}

void script_seeds()
{
  // Adds 1 to a static, pushes the new value and calls "record(num)" with it, then branches back
  // to top. No test stands before the branch, so the loop does not reach "ret" by itself.
  const script_assembly a = assemble_script("object g global\n"
                                            "static 8\n"
                                            "function g()\n"
                                            "top:\n"
                                            "psh imm 1\n"
                                            "psh static g 0\n"
                                            "add\n"
                                            "pop static g 0\n"
                                            "psh static g 0\n"
                                            "bsl _global_slc \"record(num)\"\n"
                                            "bra top\n"
                                            "ret\n"
                                            "end\n");
  // Without an assembled script neither seed can be made, so the group ends here; the other groups
  // still run and the exit code becomes 1.
  if (!a.error.empty())
  {
    std::fprintf(stderr, "write_fuzz_seeds: script: %s\n", a.error.c_str());
    failed = true;
    return;
  }
  // Odd: a code image behind the target's own script file. Even: a script file, its
  // length first, then its code image.
  seed("fuzz_script", "code_only", selected(1, a.code));
  // The length goes first as two bytes, high byte first: 300 is 0x012C and becomes 01 2C. The
  // script file must therefore stay below 65,536 bytes.
  std::string sized(2, '\0');
  sized[0] = static_cast<char>(a.sx.size() >> 8);
  sized[1] = static_cast<char>(a.sx.size());
  seed("fuzz_script", "script_and_code", selected(0, sized + a.sx + a.code));
}

// A level archive of a stored member and a temporary one (an animation), made by the
// engine's builder.
void stash_seeds()
{
  // The members and the list that names them must be on the work disc before create_stash is
  // called, since it is given only the list's name. The ".gct" member is just forty 't' bytes and
  // not a real texture.
  put("c.gct", std::string(40, 't'));
  put("b.anmb", small_anim());
  put("level.gcfmc", "$ auxtype 1 needs 1\r\n0,n/a,c.gct\r\n0,n/a,b.anmb\r\n");
  // The names are relative to the root main has set. On failure both seeds of this target are
  // skipped, although the second does not depend on the archive.
  if (!stash::create_stash(stash::target_this_console, "level.gcfmc", "level.gcs", stash::none_assigned_index))
  {
    std::fprintf(stderr, "write_fuzz_seeds: the builder made no archive\n");
    failed = true;
    return;
  }
  // The archive is read back from the work folder and goes in under selector 0; a text of
  // auxiliary definitions goes in under selector 1.
  seed("fuzz_stash", "level_archive", selected(0, contents(work_dir / "level.gcs")));
  seed("fuzz_stash", "aux_definitions", selected(1, "hero,hero,1,256,\r\nother,heroes\\other.gcs,2,128,\r\n"));
}

void terrain_seeds()
{
  // The rooms are written in their text form only. The portal mesh belongs to the two-room terrain
  // above it, so the two should change together.
  seed("fuzz_terrain", "box_room.terx", box_room_terrain().items().as_text());
  seed("fuzz_terrain", "two_rooms.terx", two_room_terrain().items().as_text());
  seed("fuzz_terrain", "portal.txtmesh", two_room_portal_mesh());
}

void card_seeds()
{
  // Two images from the card layer, one from the default layout and one marked as not formatted.
  // They get separate folders because both files are called "card.img".
  card::image_layout unformatted;
  unformatted.formatted = false;
  card::make_image(work_dir / "blank", {});
  card::make_image(work_dir / "unformatted", unformatted);
  seed("fuzz_card", "blank_card.img", selected(0, contents(work_dir / "blank" / "card.img")));
  seed("fuzz_card", "unformatted_card.img", selected(0, contents(work_dir / "unformatted" / "card.img")));
  // The start of a save file, its version text in place; the target fills in the rest and
  // the checksum.
  std::string save(40, '\0');
  // Eight characters replace eight at offset 2, so the string stays 40 bytes long and the slot
  // bytes at 35 and 36 keep their places.
  save.replace(2, 8, "07:58:41");
  save[35] = 1;  // slot 0: level 1, used
  save[36] = 1;
  // The selector is 5: form 1 with the bit of value 4 set as well. The storage file below combines
  // form 2 with the same bit and gets 6.
  seed("fuzz_card", "save_file_start", selected(1 | 4, save));
  // A storage file: entry fields (comment at 0, no icons), the comment, then data.
  std::string entry(13, '\0');
  entry[0] = static_cast<char>(card::format_none);
  // Bytes 1 to 4 become FF FF FF FF. The other bytes after the first stay 0, which includes the
  // comment's offset.
  for (int i = 1; i < 5; ++i)
    entry[static_cast<std::size_t>(i)] = '\xff';
  // The comment is two halves of 32 bytes, one text at 0 and one at 32, with zeros after both. The
  // replacements are as long as the texts they put in, so the size stays 64.
  std::string comment(64, '\0');
  comment.replace(0, 6, "Tarnok");
  comment.replace(32, 9, "Save Game");
  seed("fuzz_card", "storage_file", selected(2 | 4, entry + comment + save));
  // The two icon files differ only in the last argument, which turns the palette on. Both go in
  // under selector 3.
  seed("fuzz_card", "icon_file.tpl", selected(3, write_icon_file(false, 1, false)));
  seed("fuzz_card", "icon_file_palette.tpl", selected(3, write_icon_file(false, 1, true)));
}

void startup_seeds()
{
  // Selector 0 takes the settings file and 1 the search path list. Both use carriage return and
  // line feed; the first has a comment and three sections, the second a list of folders under each
  // extension.
  seed("fuzz_startup_files", "game.ini",
       selected(0, "; options\r\n[flags]\r\nRUN_FROM_STASHES = 0\r\nCHATTY_LOAD = 1\r\n"
                   "[ints]\r\nDIFFICULTY = 2\r\n[strings]\r\nSCENE_NAME = levels\\sample\\sample\r\n"));
  seed("fuzz_startup_files", "tk_paths.txt", selected(1, "[.ENT]\r\n\\\r\nlevels\\\r\n[.SCN]\r\nlevels\\\r\n"
                                                         "[.TXT]\r\n\\\r\n"));
}

void entity_seeds()
{
  // The selector tells the entity target what the bytes are. As used below, 0 is an ".ent" file, 1
  // an ".enx", 2 an included ".enx", 3 a collision mesh and 4 an animation; 5 to 11 are for items,
  // held items, beams, guns, turrets, melee weapons and thrown items, in that order. A number
  // changed on one side only sends a seed to another reader.
  seed("fuzz_entity", "new_style.ent",
       selected(0, "NEWENT\nnode crate animid \"lift\"\nentity\nbone 2 chunkend\n"
                   "collide capsule chunkend\ncollide meshfile fixed chunkend\nchunkend\n"));
  // No "NEWENT" at the start, which is what sets the old format apart from the seed above.
  seed("fuzz_entity", "old_style.ent", selected(0, "MARKER\n"));
  seed("fuzz_entity", "sections.enx",
       selected(1, "collision_flags: camera_collision no_entity_collision chunkend\n"
                   "collision_data: non_character_collide terrain_collide chunkend\n"
                   "entity_flags: chunkend\nphysics: chunkend\nlighting: max_lights 2 use_ambient chunkend\n"
                   "animation: ani_file levels\\fuzzanim chunkend\nmin_detail: 1 chunkend\n"));
  // These two go in as the file an include leads to. The second holds an "enx_include" line
  // itself, so reading it asks for a further include.
  seed("fuzz_entity", "included.enx", selected(2, "scan_flags: chunkend\ndoor_flags: chunkend\n"));
  seed("fuzz_entity", "includes_itself.enx", selected(2, "enx_include levels\\part.enx\n"));
  seed("fuzz_entity", "floor.colb", selected(3, floor_mesh()));
  seed("fuzz_entity", "anim.anmb", selected(4, small_anim()));

  // The sections the seeds above leave out, one ".enx" each, so that every section's reader is reached.
  damage_section_source damage;
  // Only hit_points leaves its default, so the section reads "hit_points 5 1000", with no effect,
  // script or flags.
  damage.hit_points = 5;
  sound_source_entry bump;
  bump.file = "BUMP";
  // One row per seed. section is a std::string and not a plain pointer because two rows are put
  // together at run time by the section writers. Three rows hold a section's keyword alone, with
  // no "chunkend" after it.
  const struct
  {
    const char* name;
    std::string section;
  } sections[] = {
      {"action_flags.enx", "action_flags: actionable use_facing chunkend\n"},
      {"targeting_flags.enx", "targeting_flags:\n"},
      {"destroy_info.enx", "destroy_info:\n"},
      {"script_objects.enx", "script_objects:\n"},
      {"ai.enx", "ai: capsule_alter: avoid_floor avg_radius 0.5 static_radius 0.3 chunkend chunkend\n"},
      {"damage_interface.enx", write_damage_interface_section(damage)},
      {"sound_interface.enx", write_sound_interface_section(1, {{"BUMP", 0, false, {bump}}})},
      {"items.enx", "items: medkit chunkend\n"},
      {"flags.enx", "flags: cast_shadow remove_backface_cull chunkend\n"},
      {"non_ai_weapons.enx", "non_ai_weapons: pistol chunkend\n"},
  };
  // These all go in as whole ".enx" files under selector 1, so a new row needs nothing but a name
  // and its text.
  for (const auto& s : sections)
    seed("fuzz_entity", s.name, selected(1, s.section));

  // Items: old-format files, the ".enx" of a new-format one, and a held item's sections.
  seed("fuzz_entity", "old_item.ent", selected(0, write_old_format_item("ITEM", {"HEALTH", 5, 20})));
  // The morph ranges follow on from one another: 0 to 0, 1 to 4, then 5 with -1 in place of an
  // upper bound. The item section stands before them in the same file.
  seed("fuzz_entity", "old_morphable.ent",
       selected(0, write_old_format_item("MORPHABLE_ITEM", {"INVENTORY", 3},
                                         write_item_section({"GUN", 7, 30, 2.0f}) +
                                             write_morph_ranges_section({{0, 0, "coin.txtmesh"},
                                                                         {1, 4, "coin.txtmesh"},
                                                                         {5, -1, "coin.txtmesh"}}))));
  // Has the further item numbers and two linked names. The health item after it gives just a kind
  // and a count and leaves the rest to the defaults.
  seed("fuzz_entity", "item.enx",
       selected(5, write_item_section({"INVENTORY", 4, 20, 1.5f, 90.0f}) + write_linked_items_section({"key", "gem"})));
  seed("fuzz_entity", "health_item.enx", selected(5, write_item_section({"HEALTH", 25})));
  // Beams: an old-format file, and an ".enx" with every beam word and each kind of effect.
  seed("fuzz_entity", "old_beam.ent", selected(0, "BEAM\n"));
  // The effects differ on purpose: "color" has a duration of 0, "start" and "alpha" loop, and
  // "width" has both a delay and a loop delay. "dynamic_collision" comes early and
  // "static_collision" last, so both words are read in one file.
  seed("fuzz_entity", "beam.enx",
       selected(7, "length 6\nwidth 0.2\nthickness 0.25\ndir 0 0 1\ncolor 1 0 0 0.5\ntexture glow\nadditive\n"
                   "tiles_per_meter 2\ndynamic_collision\ncollision: NO_HERO world beamable chunkend\n"
                   "effects:\n"
                   "width: start 0.1 end 0.3 duration 1 delay 0.5 loop_delay 1 invert_loop chunkend\n"
                   "length: start_max_length end 0 duration 0.5 chunkend\n"
                   "start: start 1 end_max_length looping chunkend\n"
                   "alpha: start 0 end 255 loop_delay 2 looping chunkend\n"
                   "color: start 255 0 0 end 0 0 255 duration 0 chunkend\n"
                   "chunkend\nstatic_collision\n"));
  // Three sections one after another: the item, an orientation filled in on its first side and
  // "NONE" on the other, and a list of AI words in which the number 4 is passed as text like the
  // rest.
  seed("fuzz_entity", "held_item.enx",
       selected(6, write_item_section({"GUN", 6}) +
                       write_orientation_section({"HAND", {0, 0.1f, 0}, {0, 90, 0}, 2.0f}, {"NONE"}) +
                       write_ai_info_section({"RIFLE", "far_range", "Min_Range", "4", "dual", "automatic"})));

  // Guns and turrets: every "gun_effects:" sub-section, and "turret_info:".
  seed("fuzz_entity", "gun.enx", selected(8, write_item_section({"GUN", 1}) + full_gun_effects_section("levels\\flash")));
  // Has no item section, unlike the gun above, and gives three sub-sections with hand-picked
  // values where the gun takes the full set.
  seed("fuzz_entity", "shotgun.enx",
       selected(8, write_gun_effects_section("ammo:\npellets 6\npellets_for_explosive 4\nammo_per_clip 2\nchunkend\n"
                                             "damage:\ndamage_radius 2\nchunkend\n"
                                             "targeting:\nspread_deg 10\ntarget_beam\nchunkend\n")));
  // Turrets have a selector of their own, 9, and the file is the one section with two damage
  // values.
  seed("fuzz_entity", "turret.enx", selected(9, write_turret_info_section("normal_damage 8\nmechanical_damage 3")));

  // Melee weapons: every "melee_effects:" word, and a file with the item section only.
  seed("fuzz_entity", "melee.enx",
       selected(10, write_item_section({"MELEE", 1}) +
                        write_melee_effects_section(
                            1.5f, 0.75f,
                            write_orientation_section({"HAND", {0, 0.1f, 0}, {0, 90, 0}, 1.0f}, {"NONE"}) +
                                write_ai_info_section({"close_range"}) + "preload levels\\flash\n")));
  // With no "melee_effects:" section at all, so a reader has to get by on its defaults.
  seed("fuzz_entity", "plain_melee.enx", selected(10, write_item_section({"MELEE", 2})));

  // Thrown items: every "thrown_item_effects:" sub-section with a mirv item, a detonator and
  // a visual entity, "motion_trail:", and a radio-wired sticky grenade with a mirv chain.
  seed("fuzz_entity", "thrown.enx",
       selected(11, write_item_section({"THROWN", 3}) +
                        full_thrown_item_effects_section("levels\\flash", "bomblet", "clicker", "flash") +
                        full_motion_trail_section()));
  // Starts straight at the effects, without an item section. "sticky" and "bouncy" stand in the
  // same "bounce:" block, so the later word is read with the earlier one already set.
  seed("fuzz_entity", "radio_grenade.enx",
       selected(11, write_thrown_item_effects_section("radio_detonated\nradio_detonator_name clicker\n"
                                                      "bounce:\nsticky\nbouncy\nchunkend\n"
                                                      "mirv:\nitem bomblet\nnum_mirvs 3\nlocal_mirv_spawn\nchunkend\n"
                                                      "throw:\nlaunch_spread_deg 30\nchunkend\n") +
                        write_motion_trail_section("num_blur_images 4\nradius 0.2\n")));
}

void conglomerate_seeds()
{
  // Built from the leaf up: children holds copies, so hat must be finished before spine takes it,
  // and spine before pelvis does. A change made to hat after that would not show in the file.
  node_source hat{"Hat"};
  hat.has_po = true;
  // Row 3 is the translation, so the hat sits 2 above its parent along y. The axes keep the
  // identity they start with.
  hat.po[3] = {0, 2, 0};
  node_source spine{"spine"};
  spine.body = "bone 1 chunkend";
  spine.children = {hat};
  node_source pelvis{"pelvis"};
  pelvis.animid = "walk";
  pelvis.body = "bone 0 chunkend";
  pelvis.children = {spine};
  node_source trigger{"zone"};
  trigger.kind = "trigger";
  node_source flare{"flare"};
  // For this kind write_node adds only the node's own "chunkend", so the body is the bare file
  // name and must not bring an end.
  flare.kind = "lffile";
  flare.body = "glow.lf";
  // Gives a tree with pelvis over spine over Hat, and three more members beside the pelvis: an
  // entity with the default kind, the flare and the trigger.
  seed("fuzz_conglomerate", "character.ent",
       selected(0, write_conglomerate_file("fuzz", "char", "meshfile skel\ncollide capsule chunkend",
                                           {pelvis, node_source{"gun"}, flare, trigger})));
  // The fields are given in order: name, animid, has_po, po, kind. The empty braces make po zeros
  // and not the identity of its default, which has no effect because has_po is false and
  // write_node then leaves the transform out.
  seed("fuzz_conglomerate", "switch_member.ent",
       selected(0, write_conglomerate_file("fuzz", "conglom", "", {node_source{"lever", "", false, {}, "switch"}})));
  node_source lamp{"lamp", "", false, {}, "light"};
  // This body brings a "chunkend" of its own, and write_node adds one for the body and one for the
  // node, so the lamp ends in three. The glow and the ring end in two.
  lamp.body = "type 0\ncutoff 3\nchunkend";
  node_source glow{"glow", "", false, {}, "neolight"};
  glow.body = "type point\nnear_range 1\nfar_range 4";
  node_source ring{"ring", "", false, {}, "lensflare"};
  ring.body = "nearrange 1\nfarrange 5";
  // A member with an empty body and a child, so the child's node header follows right after the
  // "chunkend" of the parent's body.
  node_source eye{"eye", "", false, {}, "scanner"};
  eye.children = {node_source{"lens"}};
  seed("fuzz_conglomerate", "light_members.ent",
       selected(0, write_conglomerate_file("fuzz", "conglom", "", {lamp, glow, ring, eye})));
  // "HAT" is in capitals, while character.ent above has a node "Hat", and "nobody" matches no node
  // there. The file closes its "members:" list and then goes on with flags of its own.
  seed("fuzz_conglomerate", "members.enx",
       selected(1, "members:\nmember HAT\nflags:\nhide\nbeamable\nchunkend\nchunkend\n"
                   "member nobody\nscanner_info:\nscan_offset 1 2 3\nchunkend\nchunkend\nchunkend\n"
                   "flags:\nhires_shadow\nremove_backface_cull\nchunkend\n"));
  seed("fuzz_conglomerate", "scanner_member.enx",
       selected(1, "members:\nmember eye\nscanner_info:\nscan_offset 0 1 0.5\nchunkend\nchunkend\nchunkend\n"));
  // Selector 2 takes a scanner block by itself: no "scanner_info:" keyword in front, only its
  // words and the closing "chunkend".
  seed("fuzz_conglomerate", "scanner_block.sin",
       selected(2, "lookat 0 0 5\naperture 60\nsweep 360\nspeed 90\nmax_len 10\nflags 5\nthicknes 0.2\n"
                   "color 16909060\nchunkend\n"));
}

void scene_seeds()
{
  // Selector 0 is a scene and 1 its companion. A scene starts with three lines, a name, the
  // terrain file and a script or "no_script", before its first section; the other scenes in this
  // group repeat the same three.
  seed("fuzz_scene", "scene.scn",
       selected(0, "fz\nroom.terx\nno_script\n"
                   "entities:\n"
                   "entity HERO_START levels\\fz\\start pos -4 0 0 chunkend\n"
                   "entity CRATE levels\\fz\\crate pos 3 0 3 status 129 chunkend\n"
                   "chunkend\n"
                   "entity_info:\nCRATE entity status 4 invuln chunkend chunkend\nchunkend\n"
                   "triggers:\ngate point 0 1 0 1\nwall plane 0 0 4 0 0 -1\nchunkend\n"
                   "chunkend\n"));
  // The companion starts directly with a section. LID has the crate's x and z and lies 1 above it.
  seed("fuzz_scene", "companion.sin",
       selected(1, "entities:\nentity LID levels\\fz\\crate pos 3 1 3 forcergn room chunkend\nchunkend\n"));

  // A scene per section, so that each section's reader has an input that reaches it.
  const std::string crate = "entities:\nentity CRATE levels\\fz\\crate pos 3 0 3 chunkend\nchunkend\n";
  // Six planes, each a normal and the distance 1, bound a cube from -1 to 1 on the three axes, and
  // the "bbox" numbers say the same. To resize the box, change both.
  const std::string box = std::string(convex_box_tag) +
                          " planes 1 0 0 1  -1 0 0 1  0 1 0 1  0 -1 0 1  0 0 1 1  0 0 -1 1 bbox -1 -1 -1 1 1 1 chunkend";
  // Written through chunk_items before the table below is built, because the "paths.scn" row takes
  // its finished text. One graph goes in as a path and one as a camera path.
  path_sections paths;
  paths.paths = {chain_graph("WALK", 3, {0, 0, 0}, {1, 0, 0})};
  paths.camera_paths = {chain_graph("TRACK", 2, {0, 2, 0}, {0, 0, 1})};
  chunk_items path_items;
  paths.write(path_items);
  // The rows need not hold one section only: several bring the crate entity along. "entity_detail"
  // puts it first, since its detail line names CRATE, while "variants" and "maps" put it after
  // their own sections.
  const struct
  {
    const char* name;
    std::string sections;
  } sections[] = {
      {"material_groups.scn", "material_groups:\nlevels\\fz\\stone\nchunkend\n"},
      {"surface_types.scn", "surface_types:\n1 stone sound_groups:\n"
                            "soundgrp: name STEP_STONE sound: file step1 chunkend chunkend\nchunkend\nchunkend\n"
                            "2 mud none splash 1 chunkend\nchunkend\n"},
      {"variants.scn", "variants:\nred blue\n" + crate},
      {"entity_detail.scn", crate + "entity_detail:\ndetail 1 CRATE chunkend\nchunkend\n"},
      {"maps.scn", "maps:\nlevels\\fz\\map\nchar_groups:\nguards\n" + crate},
      {"script_instances.scn", "script_instances:\nlamp1 lamp 0 chunkend\nchunkend\n"},
      {"paths.scn", crate + path_items.as_text()},
      {"region_ambient_sounds.scn", "region_ambient_sounds:\nroom wind 0.5\nchunkend\n"},
      {"crawl_boxes.scn", "crawl_boxes:\ncrawlbox " + box + " type 1 pos 0 1 0 forced 1 chunkend\nchunkend\n"},
      {"camera_boxes.scn", "camera_boxes:\ncambox " + box + " pos 0 1 0 forcergn room chunkend\nchunkend\n"},
  };
  // The shared three-line start is added here, so a row must begin with its first section.
  for (const auto& s : sections)
    seed("fuzz_scene", s.name, selected(0, "fz\nroom.terx\nno_script\n" + s.sections));

  // Beams placed with and without the scene's "beam:" block, one of them a copy.
  seed("fuzz_scene", "beams.scn",
       selected(0, "fz\nroom.terx\nno_script\n"
                   "entities:\n"
                   "entity RAY levels\\fz\\ray pos -4 1 0 beam: length 6 dir 1 0 0 width 0.1 "
                   "collision: NO_HERO chunkend effects: width: start 0.1 end 0.2 chunkend chunkend "
                   "chunkend chunkend chunkend\n"
                   "entity RAY_TWO levels\\fz\\ray pos 0 1 -4 status 4 chunkend\n"
                   "chunkend\n"
                   "entity_info:\nRAY_TWO beam: dir 0 0 1 color 0 1 0 1 dynamic_collision chunkend chunkend\nchunkend\n"
                   "chunkend\n"));

  // Items of both formats, with and without the scene's "item" block.
  seed("fuzz_scene", "items.scn",
       selected(0, "fz\nroom.terx\nno_script\n"
                   "entities:\n"
                   "entity HERO_START levels\\fz\\start pos -4 0 0 chunkend\n"
                   "entity KEY levels\\fz\\key pos 2 0 -2 chunkend\n"
                   "entity GEM levels\\fz\\gem pos 1 0 1 item count 5 chunkend chunkend\n"
                   "entity GEM_TWO levels\\fz\\gem pos 2 0 1 chunkend\n"
                   "entity PACK levels\\fz\\pack pos -4 1 0 item count 7 chunkend chunkend\n"
                   "entity COINS levels\\fz\\coins pos 0 0 3 item count 1 chunkend chunkend\n"
                   "chunkend\n"
                   "entity_info:\nGEM item count 3 chunkend chunkend\nchunkend\n"
                   "chunkend\n"));
}

void builder_seeds()
{
  // Bits 1 and 2 of the selector pick this console as the target.
  seed("fuzz_stash_builder", "level_list.gcfmc",
       selected(0 | 4, "$ auxtype 0 needs 0\r\n$ auxtype 1 needs 1\r\n$ auxtype 2 needs 0\r\n"
                   "0,n/a,a.gcmesh\r\n0,n/a,b.anmb\r\n0,n/a,c.gct\r\n0,n/a,d.snmb\r\n1,suit,heroes\\mask.gct\r\n"));
  // Selector 5 keeps the console value 4 and adds bit 0, which is what tells this hero list from
  // the level list under selector 4.
  seed("fuzz_stash_builder", "hero_list.gcfmc", selected(1 | 4, "1,hero,heroes\\mask.gct\r\n1,hero,heroes\\cape.anmb\r\n"));
}

// Graphs of every kind of line: a ring with chords, flags and splines, a grid with a
// camera track, a chain. The target adds the "FBIN" tag to its binary reading itself.
void path_graph_seeds()
{
  // Node 2, edge 0 and the node numbers in the splines must exist in the ring, so making it
  // smaller means looking at the lines below as well. The first spline names node 2 twice in a
  // row.
  path_graph_source ring = ring_graph("ring", 8, {0, 1, 0}, 3, 3);
  ring.nodes[2].flags = 240;
  ring.edges[0].flags = 769;
  ring.splines.push_back({{0, 1, 2, 2, 3}, 2, 256});
  ring.splines.push_back({{4, 5}, 1, 0});
  path_graph_source grid = grid_graph("grid", 3, 3, {-3, 0, -3}, 2);
  // 0, 4 and 8 are the diagonal of a 3 by 3 grid whose nodes are numbered from 0 one line after
  // another.
  grid.splines.push_back({{0, 4, 8}, 1, 0});
  // An entry has a name, a word and a number, and uses one of the two: "type" and "floating" carry
  // a word and 0, the other two an empty word and a number.
  grid.camera_track = {{"type", "sticky", 0}, {"detach_max_distance", "", 3}, {"floating", "off", 0},
                       {"y_distance", "", 1.5f}};
  chunk_items items;
  // The three graphs go into one chunk_items, so either seed holds them back to back and a reader
  // must find where one ends and the next starts.
  for (const path_graph_source& g : {ring, grid, chain_graph("chain", 4, {0, 0, 0}, {1, 0.5f, 0})})
    g.write(items);
  seed("fuzz_path_graph", "graphs.txt", items.as_text());
  // substr(4) cuts the four tag bytes off the front. Left in, they would follow the tag the target
  // adds and be read as items.
  seed("fuzz_path_graph", "graphs.bin", items.as_binary().substr(4));
}

// Meshes from the writer: a grid with holes, an L with and without its counts, a floor of
// collision triangles. The target adds the "FBIN" tag to its binary reading itself.
void polypath_seeds()
{
  // The test is false only for cell (1, 1), so one of the 4 x 3 = 12 cells is left out and 11
  // remain.
  polypath_source holes = grid_polypath(4, 3, {-2, 0, -2}, 1, [](int i, int j) { return i != 1 || j != 1; });
  polypath_source l_mesh = l_polypath(4, {0, 0.5f, 0}, 0.5f);
  // Leaves the counts out of the text, so a reader cannot know the sizes ahead and has to take the
  // lists as they come.
  l_mesh.with_counts = false;
  // A triangle wound downward, one over a point not read yet, and a point after the triangles.
  polypath_source odd = grid_polypath(2, 1, {0, 0, 0}, 1);
  odd.triangles.push_back({0, 4, 1});
  odd.triangles.push_back({0, 1, 9});
  odd.points.push_back({3, 0, 3});
  seed("fuzz_polypath", "holes.txt", holes.as_text());
  // Loses its four tag bytes in the same way as the path graphs, and so does the floor below. The
  // L and the odd mesh are written as text only.
  seed("fuzz_polypath", "holes.bin", holes.as_binary().substr(4));
  seed("fuzz_polypath", "l.txt", l_mesh.as_text());
  seed("fuzz_polypath", "odd.txt", odd.as_text());
  seed("fuzz_polypath", "floor.bin", floor_polypath(floor_grid(3, 1)).as_binary().substr(4));
}

sound_bank_source tone_source(const char* name, std::uint32_t flags, std::int32_t type)
{
  // The tone is made at the rate s already has by default, so the samples and the rate written
  // beside them agree. Only the left side is filled; name, flags and type are what the callers
  // vary.
  sound_bank_source s;
  s.name = name;
  s.flags = flags;
  s.type = type;
  s.left = make_tone({400.0f}, 0.05f, s.rate, 10000.0f);
  return s;
}

// The list of the bank the sound-list target lays out on its disc, and a short stream.
void sound_seeds()
{
  // Types 0, 1 and 2 follow on from one another, and "ODD" has 9, well outside that run. Only the
  // bank's list becomes a seed; the rest of what write_sound_bank returns is not used.
  const sound_bank bank = write_sound_bank({tone_source("ONE", 0, 0), tone_source("LOOP", 4, 1),
                                            tone_source("MUSIC", 6, 2), tone_source("ODD", 0, 9)});
  seed("fuzz_sound_list", "bank.snd", bank.sound_list);
  // Both sides have the same length and rate and differ in pitch, 300 and 600, so a mix-up of the
  // two channels would change the result.
  seed("fuzz_disc_stream", "tones.adp",
       write_stream(make_tone({300.0f}, 0.02f, 32000, 8000.0f), make_tone({600.0f}, 0.02f, 32000, 8000.0f), 32000));
}

// A movie with sound at 48 kHz over two blocks, and one without sound.
void movie_seeds()
{
  // Eight pictures at 4 to a block make the two blocks. The pictures are made at the width and
  // height set above, 16 by 16, and all three places must agree.
  movie_source m;
  m.width = 16;
  m.height = 16;
  m.rate = 48000;
  m.frames_per_block = 4;
  m.pictures = make_movie_pictures(16, 16, 8);
  m.left = make_tone({500.0f}, 0.14f, 48000, 8000.0f);
  m.right = m.left;
  seed("fuzz_movie", "sound.h4m", write_movie(m));
  // The same source is used again with a rate of 0 for the movie without sound. The tones are
  // still in left and right at this point; the rate is the only thing changed.
  m.rate = 0;
  seed("fuzz_movie", "silent.h4m", write_movie(m));
}

// Every global function called in turn, repeated, with all argument slots of one kind:
// the first half of the list in one seed, the rest in another; "full stack" leaves no room
// above the arguments.
void global_library_seeds()
{
  // The names and bytes come ready-made from library_fuzz_seeds, so no selector is added here.
  for (const fuzz_seed& s : library_fuzz_seeds())
    seed("fuzz_global_library", s.name, s.bytes);
}

// Language tables with both line ends, and extension files with damage and sound sections.
void text_table_seeds()
{
  // "Save Failed" comes twice with different texts, so a lookup has to settle on one of them, and
  // "Quoted" has escaped quotes inside its text.
  seed("fuzz_lng", "table_lf.lng",
       write_language_file({{"Save Failed", "The save failed."}, {"A", "x"}, {"Quoted", "say \\\"hi\\\""},
                            {"Save Failed", "again"}}));
  // The last argument turns on carriage returns. This table also has a text that runs over two
  // lines and an entry whose name is empty.
  seed("fuzz_lng", "table_crlf.lng",
       write_language_file({{"Loading", "Loading..."}, {"Spans", "two\nlines"}, {"", "empty name"}}, true));
  // No effect is set, so write_damage_interface_section leaves out both "effect" and "lifetime".
  // The armour values stay at 0 and 1000 and are written all the same.
  damage_section_source light;
  light.hit_points = 10;
  light.max_hit_points = 10;
  light.flags = {"remain_active", "remain_collision", "single_blow"};
  seed("fuzz_entity_sections", "damage_only.enx", write_damage_interface_section(light));
  // Sets almost every number away from its default so that write_sound puts the keyword out. pitch
  // stays at 1 and is therefore missing from the text, and "voice" comes from hum below.
  sound_source_entry hit;
  hit.file = "HIT";
  hit.freq = 2;
  hit.volume = 0.8f;
  hit.volume_var = 0.1f;
  hit.pitch_var = 0.2f;
  hit.min_dist = 2;
  hit.max_dist = 20;
  // Has a file name and nothing else, so its block is the shortest a named sound can have. It
  // shares a group with hit, whose block is nearly full.
  sound_source_entry breaking;
  breaking.file = "BREAK";
  sound_source_entry hum;
  hum.file = "sounds\\HUM.wav";
  hum.voice = true;
  hum.max_dist = 30;
  // The counterpart of light: effect, script and destruction sound are all set, so "lifetime"
  // appears as well, and the two flags are ones light does not use.
  damage_section_source heavy;
  heavy.hit_points = 50;
  heavy.max_hit_points = 100;
  heavy.armor_points = 20;
  heavy.max_armor_points = 40;
  heavy.effect = "fx\\spark";
  heavy.lifetime = 0.5f;
  heavy.script = "broken";
  heavy.destroy_sound = "BREAK";
  heavy.flags = {"remain_visible", "no_collision"};
  // The first group has a history and leaves voice off; the second has a history of 0, which is
  // not written, and turns voice on both for the group and for its sound.
  seed("fuzz_entity_sections", "sound_and_damage.enx",
       write_sound_interface_section(2, {{"HIT", 1, false, {hit, breaking}}, {"TALK", 0, true, {hum}}}) +
           write_damage_interface_section(heavy));
}

// An 8x8 picture in each kind of format and type, and a frame list naming a good image, the
// image under test and itself.
void texture_seeds()
{
  namespace gx = console::gx;
  // The gradient serves the formats that store colours directly. The indexed ones get the
  // translucent checker: with two colours it needs no more than two palette entries, and the alpha
  // of 128 in one of them tests how a palette format keeps transparency.
  const texture_image gradient = gradient_image(8, 8);
  const texture_image checker = checker_image(8, 8, 2, {255, 0, 0, 255}, {0, 0, 255, 255});
  const texture_image translucent = checker_image(8, 8, 2, {255, 0, 0, 255}, {0, 0, 255, 128});
  seed("fuzz_texture", "i4.gct", write_texture(gradient, {3, gx::tex_i4, 0, 0}));
  seed("fuzz_texture", "rgb565.gct", write_texture(gradient, {3, gx::tex_rgb565, 0, 1}));
  seed("fuzz_texture", "rgba8_mips.gct", write_texture(gradient, {3, gx::tex_rgba8, 0, 3}));
  // The first number in the braces is the header type: 3 for most of these and 2 for this one and
  // the next.
  seed("fuzz_texture", "rgba8_type2.gct", write_texture(gradient, {2, gx::tex_rgba8, 0, 0}));
  seed("fuzz_texture", "cmpr_type2.gct", write_texture(checker, {2, gx::tex_cmpr, 0, 0}));
  seed("fuzz_texture", "c4.gct", write_texture(translucent, {3, gx::tex_c4, gx::pal_rgb5a3, 0}));
  seed("fuzz_texture", "c8.gct", write_texture(translucent, {3, gx::tex_c8, gx::pal_ia8, 0}));
  seed("fuzz_texture", "c14x2.gct", write_texture(translucent, {3, gx::tex_c14x2, gx::pal_rgb565, 0}));
  seed("fuzz_texture", "frames.ifl", write_frame_list({"good", "image.gct", "list"}));
}

void mesh_seeds()
{
  seed("fuzz_mesh", "box.gcmesh", write_mesh_file({box_mesh_source("box", 1.0f, "wood")}));
  // Its level of detail names "far", the mesh written after it in the same file, so the two names
  // must stay equal.
  mesh_source near_box = box_mesh_source("near", 1.0f);
  near_box.lods = {{30.0f, "far"}};
  mesh_source skinned = box_mesh_source("figure", 0.5f);
  // Two bones, both with the identity as their 4 x 4 matrix, so the skinned box keeps its shape
  // whatever the weights are.
  skinned.bones.assign(2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // Each vertex hangs half on bone 0 and half on bone 1, weights that add up to 1. Both numbers
  // need the two bones assigned above.
  for (mesh_vertex& v : skinned.sections[0].vertices)
    v.bones = {{0, 0.5f}, {1, 0.5f}};
  seed("fuzz_mesh", "three.gcmesh", write_mesh_file({near_box, box_mesh_source("far", 2.0f), skinned}));
}

// Demo files as a recording writes them, led by the byte that picks the controls asked:
// frames without input, presses and releases (also little-endian), and frames of many
// distinct values that fill block after block.
void demo_seeds()
{
  // Runs the demo writer's two steps on a listing. A bad line is reported and marks the run as
  // failed, but a file is still made from the frames read before it.
  const auto demo = [](const std::string& listing, bool little) {
    std::vector<demo_frame> frames;
    std::string error;
    if (!read_demo_frames(listing, frames, error))
    {
      std::fprintf(stderr, "write_fuzz_seeds: demo listing: %s\n", error.c_str());
      failed = true;
    }
    const std::vector<std::uint8_t> file = write_demo_file(frames, little);
    return std::string(file.begin(), file.end());
  };
  // Seven frames: two alike, three alike, one with deltas but no states, and one in which control
  // 12 has 1 as its state and -1 as its delta.
  const std::string presses = "2* 12=1 13=-0.5 | 12=1\n3* 40=0.25 |\n| 7=2 8=-1\n12=1 | 12=-1\n";
  // Five frames with both sides empty. write_pairs still ends each list with two zero words, so
  // the packer gets 5 x 2 x 2 = 20 zero words and nothing else.
  seed("fuzz_demo", "idle.bin", selected(0x05, demo("5* |\n", false)));
  seed("fuzz_demo", "presses.bin", selected(0x1F, demo(presses, false)));
  // The same listing as the seed before it with the words in the other byte order. The leading
  // byte differs too, so the two are not the same request.
  seed("fuzz_demo", "presses_le.bin", selected(0x0D, demo(presses, true)));
  seed("fuzz_demo", "many.bin", selected(0x19, demo("1=2 2=3 3=4 4=5 5=1 6=2 7=3 | 1=0.5\n"
                                                    "2=3 3=4 4=5 5=1 6=2 7=3 8=4 9=5 | 2=0.5\n"
                                                    "4* 1=1 2=1 3=1 4=1 5=1 6=1 7=1 8=1 9=1 |\n",
                                                    false)));
}

void text_file_seeds()
{
  // One small text with a line comment, a block comment, quotes inside a quoted word, a negative
  // number and an exponent. Both line ends occur, and "last" has none, so the file ends inside a
  // word.
  seed("fuzz_text_file", "tokens.txt",
       "// a comment\nname \"quoted \\\"text\\\"\" 12 -3.25 1e3\n/* block */ next, line\r\nlast");
}

// The text file widget's: a wanted line and a longest piece, then a file of each line ending.
void text_file_widget_seeds()
{
  // Lines picked for their edges: spaces in front, an empty line, spaces at the end and a single
  // letter.
  const std::vector<std::string> page = {"  Crates break after three hits.", "", "The lever turns once a second.  ",
                                         "A"};
  // last says whether the final line gets an ending as well; the one row with false reuses the
  // carriage return and line feed of the first row.
  struct ending
  {
    const char* name;
    text_line_end end;
    bool last;
  };
  const ending endings[] = {{"cr_lf.txt", text_line_end::cr_lf, true},  {"lf.txt", text_line_end::lf, true},
                            {"cr.txt", text_line_end::cr, true},        {"ff.txt", text_line_end::byte_ff, true},
                            {"no_last_end.txt", text_line_end::cr_lf, false}};
  // The braces matter: they make a string of the two bytes 3 and 12, where parentheses would give
  // three copies of byte 12. The first line of the page has 32 characters, more than a piece of 12
  // can take.
  for (const ending& e : endings)
    seed("fuzz_text_file_widget", e.name, std::string{char(3), char(12)} + write_text_file(page, e.end, e.last));
  // Here parentheses are meant: 1100 copies of 'w' in one line, far over the longest piece of 40.
  // The wanted line is 1.
  seed("fuzz_text_file_widget", "long_line.txt",
       std::string{char(1), char(40)} + write_text_file({std::string(1100, 'w'), "short"}, text_line_end::cr_lf));
}

void material_set_seeds()
{
  // "granite" is given by name alone, while the other two set both further fields. "basalt" pairs
  // its true with a 0, where "slate" has a 4.
  seed("fuzz_material_set", "rocks.mts",
       write_material_set("ROCKS", {{"granite"}, {"slate", true, 4}, {"basalt", true, 0}}));
}

void text_mesh_seeds()
{
  // The changes below rely on the square having at least four wedges, as wedge 3 is edited. The
  // split added next carries 0xffffffff, the largest 32-bit value, as one of its numbers.
  text_mesh_source mesh = square_mesh({}, 2);
  mesh.wedges[3].detail_level = 1;
  mesh.vsplits.push_back({{1, 0xffffffffu}, {{2, 3}}});
  mesh.lods = {{10.0f, "near"}};
  seed("fuzz_text_mesh", "mesh.txtmesh", write_text_mesh(mesh));
  // "near" is the name the mesh above gives its level of detail, so this companion holds what that
  // entry refers to. Rename both or neither.
  seed("fuzz_text_mesh", "companion.txtmesh", write_lod_companion({{"near", square_mesh()}}));
  // Written once as a file of its own and then used again as the billboard of the particle file,
  // so a change here shows in two seeds.
  billboard_source b;
  b.material = {"spark.gct", 3, 0.5f};
  b.flags = "AXIS_LOCK_PERSPECTIVE";
  b.has_axis = true;
  seed("fuzz_text_mesh", "spark.tbb", write_billboard(b));
  seed("fuzz_text_mesh", "stone.mat", write_material_block({"stone.gct", 1, 1.0f, 8, 2, 0.5f, 0.25f, true}));
  particle_source sparks;
  sparks.billboard = b;
  // These lines are passed as ready text and not as fields. The last number of "startcolor" is
  // 300, more than a byte holds.
  sparks.lines = {"flags \"LOCAL_SPACE BSP_COLLISION\"", "rotation 2", "startcolor 255 128 0 300", "onfor 1",
                  "offfor 0.5"};
  // Two kinds of force with different numbers; "resist" has zeros where "topoint" has a point.
  sparks.forces = {{"topoint", {0, 1, 0}, 2, 5}, {"resist", {0, 0, 0}, 1, 3}};
  seed("fuzz_text_mesh", "sparks.ent", write_particle_file(sparks));
}

void light_seeds()
{
  // Three light sections follow, told apart by selector: 0 for "light", 1 for "neolight" and 2 for
  // "lensflare". The first gives its colour as numbers up to 1, the second up to 255.
  light_section_source lamp;
  lamp.type = 1;
  lamp.color = std::vector<float>{1.0f, 0.8f, 0.6f, 1.0f};
  lamp.nearr = 2.0f;
  lamp.cutoff = 12.0f;
  lamp.categories = {0, 3};
  seed("fuzz_lights", "light", selected(0, light_section(lamp)));
  neolight_section_source glow;
  glow.type = "point";
  glow.flags = "fade";
  glow.color = std::vector<float>{255.0f, 200.0f, 120.0f, 255.0f};
  glow.near_range = 1.0f;
  glow.far_range = 8.0f;
  seed("fuzz_lights", "neolight", selected(1, neolight_section(glow)));
  lensflare_section_source flare;
  flare.nearrange = 2.0f;
  flare.farrange = 40.0f;
  // The first flare is filled in; the second has an empty name and no colour at all, so both
  // optional parts are seen present and missing.
  flare.flares = {{"flare", std::vector<float>{1.0f, 0.9f, 0.7f}, 0.0f, 1.0f, 0.0f},
                  {"", std::nullopt, 0.5f, 0.5f, 2.0f}};
  seed("fuzz_lights", "lensflare", selected(2, lensflare_section(flare)));
}

void combo_file_seeds()
{
  // The chain runs PUNCH to PUNCH2 to KICK, and both combos name moves listed above them. Each
  // move's keywords go in as one string, which the writer puts on a line of its own.
  seed("fuzz_combo_file", "chain.txt",
       write_combo_file("anims\\", {{"PUNCH", "jab", "DAMAGE 10 R_HAND TARGET_ARC_DEG 90"},
                                      {"PUNCH2", "hook", "MULTI_HIT NON_SIGNAL TARGET_360_ARC LOCK_NAME COMBO_A"},
                                      {"KICK", "kick", "CALC_TARGET REQUIRE_HIT STYLE_INFO 3 kick 100"}},
                        {{"PUNCH", "PUNCH2", "BUTTON PUNCH ANIMATION_TIME 0.4"},
                         {"PUNCH2", "KICK", "MOVE KICK LISTEN_BEGIN_TIME 0.1 LISTEN_END_TIME 0.3"}}));
  // Written by hand because write_combo_file cannot produce it: there is no "MOVES:" or "COMBOS:"
  // line, and "INTO" stands where the writer puts "TO".
  seed("fuzz_combo_file", "headless.txt", "base\nMOVE PUNCH chunkend\nchunkend\nCOMBO PUNCH INTO X chunkend\n");
}

void ai_file_seeds()
{
  // The selector follows the file's form. Under 0 the text opens with "ai:" and closes that block
  // at the end; under 1 it begins inside the block but still closes it; under 2 it is a plain run
  // of goal blocks with no outer end. 3 is used once, at the bottom, for binary items.
  seed("fuzz_ai_file", "block.enx",
       selected(0, "ai:\nlocomotion: type walk walk_speed 3 chunkend\n"
                   "teams: team EVIL_1 team_id 2 enemy: GOOD HERO chunkend chunkend\n"
                   "goals: idle: fidget_time 2 chunkend follow: chunkend force_goal idle chunkend\n"
                   "weapons: weapon: levels\\knife DRAWN ID k COUNT 2 ORIENTATION: drawn_limb HAND chunkend "
                   "AI_INFO: rifle chunkend chunkend chunkend\n"
                   "aimers: lead HEAD nodes: neck chunkend chunkend chunkend\n"
                   "eyes: min_dist 1 max_dist 20 chunkend\nvoice: volume 0.5 chunkend\n"
                   "vehicle: name bike offset: seat pos 0 1 0 chunkend mount GUARD chunkend\n"
                   "grapple: carry X offset: o pos 1 2 3 chunkend chunkend\ndropshadow SELF 1\nchunkend\n"));
  seed("fuzz_ai_file", "guard.ai", selected(1, "cosmetic\nai_file levels\\fuzz\nthreat_freq 0.5\nchunkend\n"));
  // Two aimers, the first with a full list of nodes. Inside that list "bogus" is an unknown word
  // in a node and "knot" stands where a node should start. Angles come both with "_deg" and
  // without, so both spellings are read.
  seed("fuzz_ai_file", "aimers.ai",
       selected(1, "aimers:\nlead HEAD use_node_vectors stay_on_max use_abs_facing inverse_facing rot_speed_deg 90 "
                   "max_h_rot_deg 60 min_h_rot -1 max_v_rot 0.5 min_v_rot_deg -20 dual_aim_node neck head\n"
                   "nodes: node: name head h_percent 1 v_percent 2 chunkend node: name neck h_percent 3 chunkend "
                   "node: name nose chunkend node: name self bogus chunkend knot chunkend\nchunkend\n"
                   "lead R_ARM use_entity_vectors return_on_max aim_node self max_h_rot 2 rot_speed 3 chunkend\n"
                   "chunkend\nchunkend\n"));
  // Ends with "bogus:", a goal name made up for this seed and followed by a number, so a reader
  // must get past a whole unknown block.
  seed("fuzz_ai_file", "pack.gpk",
       selected(2, "idle: fidget_time 3 chunkend\ntarnokx: chunkend\nplayer_grimbo: chunkend\nbogus: 1 chunkend\n"));
  // Six reaction goals with their settings. The last one gives limits of 0 and 0.5 and ends in an
  // unknown word just before its "chunkend".
  seed("fuzz_ai_file", "reactions.gpk",
       selected(2, "death: no_fade non_collision death_script die resurrect_script rise priority_mod 2 chunkend\n"
                   "wounded: standing_only ignore_gun_damage handle_directional_damage pain_sound_chance 0.5 "
                   "vo_cutoff_chance 0.25 chunkend\n"
                   "exploded: stay_on_vehicle launch_force_mod 1.5 gravity_mod 3 max_fall_duration 2 chunkend\n"
                   "knockdown: priority_mod 0.5 chunkend\nprone: prone_time 2 prone_time_var 0.5 chunkend\n"
                   "falling: kill_height 0 max_fall_time 0.5 zero_damage bogus chunkend\n"));
  // The same six goals inside an "ai:" block, with the opposite words: "fade" for "no_fade",
  // "non_standing_only" for "standing_only", "dismount_vehicle" for "stay_on_vehicle" and
  // "non_zero_damage" for "zero_damage".
  seed("fuzz_ai_file", "reactions.enx",
       selected(0, "ai:\nteams: team HERO enemy: EVIL chunkend\neyes: min_dist 2 max_dist 15 xz_arc 2 y_arc 1 "
                   "chunkend\ngoals: death: fade chunkend wounded: non_standing_only chunkend exploded: "
                   "dismount_vehicle chunkend knockdown: chunkend prone: chunkend falling: kill_height -3 "
                   "non_zero_damage chunkend force_goal prone chunkend\nchunkend\n"));
  // Switches come in pairs that undo each other, such as "no_zip" and then "allow_zip", so both
  // words of a pair are read and the later one is met with the earlier already set. The patrol
  // goal does the same with walking and running.
  seed("fuzz_ai_file", "crawl.enx",
       selected(0, "ai:\nlocomotion: type crawl zip_attach_node HEAD min_zip_dist 2 max_zip_dist 9 no_zip allow_zip "
                   "hide_zip_line show_zip_line zip_speed 20 line_speed 10 int_start_dist 1.5 int_finish_dist 0.5 "
                   "ext_start_dist 1 ext_finish_dist 1 zipline_texture web zip_hook levels\\knife force_zip_use_path "
                   "unforce_zip_use_path speed_modifier 0 limit_to_path blended_jockey no_45_jockey_anims chunkend\n"
                   "patrol_id 1\ngoals: guard: priority_mod 2 chunkend patrol: force_walk allow_run force_run allow_walk "
                   "priority_mod 0.5 fidget_time 1 chunkend chunkend\nchunkend\n"));
  // Two "locomotion:" blocks of different types in one file, so the second is read after the first
  // has already picked a type.
  seed("fuzz_ai_file", "crawler.ai",
       selected(1, "locomotion: type crawl disallow_zip no_zip_line zip_hook levels\\knife chunkend\n"
                   "locomotion: type walk ignore_cliffs jockey_speed 3 chunkend\nchunkend\n"));
  // "slugger2:" comes twice, the second time with one key. "bogus_key" is an unknown word followed
  // by a number and "mystery" one without, which a reader has to skip differently.
  seed("fuzz_ai_file", "thugs.enx",
       selected(0, "ai:\nteams: team EVIL enemy: HERO chunkend\nmelee_distance 2\n"
                   "goals: idle: chunkend slugger2: reload_time 1.5 base_block_chance 0.3 max_block_chance 0.9 "
                   "bogus_key 2 movement_speed 1.2 priority_mod 1.1 chunkend slugger2: block_time 1 chunkend "
                   "commando: clips 2 non_hunter commander boldness 0.5 auto_pistol_rounds 3 friendly_fire 1 "
                   "close_melee_only 0 sniper_chance 0.5 reload_time 3 priority_mod 2 mystery chunkend chunkend\n"
                   "chunkend\n"));
  // The first block goes through the keys with values that climb from 0.25 to 3.25 in steps of 0.5
  // and then start over, so neighbouring keys never share a number and a value stored in the wrong
  // place shows up. The later blocks hold what is hard to read: a word for a number, "nan", -1e39,
  // which is beyond a float's range, and a key followed directly by "chunkend".
  seed("fuzz_ai_file", "grimbo.enx",
       selected(0, "ai:\nteams: team EVIL enemy: HERO chunkend\ngoals: grimbo_skirmish: "
                   "glider_blade_salvo_num 0.25 glider_blade_salvo_size 0.75 glider_blade_salvo_reload_time 1.25 "
                   "glider_blade_reload_time 1.75 glider_blade_launch_force 2.25 glider_napalm_salvo_reload_time "
                   "2.75 glider_napalm_salvo_size 3.25 glider_smoke_screen_duration 0.25 glider_machine_gun_duration "
                   "0.75 escape_attack_chance 1.25 strafe_attack_chance 1.75 strafe_slide_attack_chance 2.25 "
                   "dog_fight_attack_chance 2.75 hover_attack_chance 3.25 escape_attack_time 0.25 strafe_attack_time "
                   "0.75 strafe_slide_attack_time 1.25 dog_fight_attack_time 1.75 hover_attack_time 2.25 "
                   "attack_time_variance 2.75 rocket_blades_chance 3.25 machine_guns_chance 0.25 "
                   "proximity_grenade_chance 0.75 guided_pumpkin_chance 1.25 mirv_grenade_chance 1.75 "
                   "proximity_mine_chance 2.25 flash_bang_chance 2.75 smoke_screen_chance 3.25 "
                   "hallucination_grenade_chance 0.25 napalm_run_chance 0.75 pumpkin_pie_chance 1.25 "
                   "pumpkin_missile_chance 1.75 rocket_blades_cooldown 2.25 machine_guns_cooldown 2.75 "
                   "proximity_grenade_cooldown 3.25 guided_pumpkin_cooldown 0.25 mirv_grenade_cooldown 0.75 "
                   "proximity_mine_cooldown 1.25 pumpkin_missile_cooldown 1.75 flash_bang_cooldown 2.25 "
                   "smoke_screen_cooldown 2.75 hallucination_grenade_cooldown 3.25 napalm_run_cooldown 0.25 "
                   "pumpkin_pie_cooldown 0.75 ultra_close 1.25 too_close 1.75 kinda_close 2.25 kinda_middle 2.75 "
                   "kinda_far 3.25 too_far 0.25 ultra_far 0.75 forward_facing_fudge_factor 1.25 prox_mine_dist 1.75 "
                   "proximity_mine_thrust_duration 2.25 proximity_mine_launch_force 2.75 taunt_time 3.25 "
                   "taunt_variance 0.25 taunt_chance 0.75 vision_taunt_chance 1.25 heavy_taunt_chance 1.75 "
                   "skirmish_mode 2.25 transit_chance_to_zoom_ahead 2.75 ram_strafe_percent 3.25 ram_damage 0.25 "
                   "ram_force 0.75 transit_forwardosity 1.25 throw_reload_duration 1.75 throw_reload_variance 2.25 "
                   "dog_fight_distance 2.75 dog_fight_timeout 3.25 skirmish_dog_fight_patience 0.25 "
                   "transit_dog_fight_patience 0.75 behind_kivora_patience 1.25 patience_variance 1.75 "
                   "hover_duration 2.25 hover_variance 2.75 hover_circle_strafe_chance 3.25 slide_distance 0.25 "
                   "slide_engage_distance 0.75 enable_strafe 1.25 enable_escape 1.75 enable_dogfight 2.25 "
                   "evade_all_damage 2.75 enable_falloff_glider 3.25 max_x 0.25 max_y 0.75 max_z 1.25 min_x 1.75 "
                   "min_y 2.25 min_z 2.75"
                   " chunkend grimbo_skirmish: skirmish_mode 7 evade_all_damage banana ram_damage -1e39 min_x nan "
                   "glider_blade_salvo_num -3 kinda_middle 1e30 grimbo_mystery 4 do_attack_now 1 chunkend "
                   "grimbo_skirmish: glider_napalm_salvo_size chunkend chunkend\nchunkend\n"));
  // "boldness" is given twice in one block, 0.3 and then 0.6. After the full block come shorter
  // ones in which a key is the last word, with no value between it and "chunkend", for numbers as
  // well as for a name.
  seed("fuzz_ai_file", "grimbo_foot.enx",
       selected(0, "ai:\nteams: team EVIL enemy: HERO chunkend\ngoals: grimbo_melee: melee_threshhold 120 "
                   "evasion_chance 0.5 explosive_dodge_chance 0.6 grab_chance 0.4 glider_hold_chance 0.2 "
                   "blur_attack_time 8 blur_attack_time_var 1 blur_attack_chance 0.1 short_range 2.5 medium_range 9 "
                   "long_range 25 reload_time 4 laugh_chance 0.3 tunable_blur_speed_mod 8 taunt_chance 0.3 "
                   "allow_ground_zero 0.9 allow_blur_attack 1.5 vision_taunt_chance 0.3 choking_taunt_chance 0.2 "
                   "reload_time_var 1 boldness 0.3 disallow_hide no_hide boldness 0.6 move_time 2 grimbo_mystery 3 "
                   "priority_mod 1.5 chunkend grimbo_melee: short_range nan medium_range -1e39 allow_blur_attack "
                   "chunkend grimbo_miracle: glider_name GLIDER miracle_save_height -5 priority_mod 2 bogus 1 "
                   "chunkend grimbo_miracle: glider_name chunkend grimbo_miracle: miracle_save_height chunkend "
                   "chunkend\nchunkend\n"));
  // Nine goals and no "teams:" block. Five of them are empty, so what is read there is little more
  // than the goal's name.
  seed("fuzz_ai_file", "dev_tests.enx",
       selected(0, "ai:\ngoals: user_commando: aim_speed 0.5 clips 1 chunkend cover_test: chunkend movement_test: "
                   "chunkend path_test: priority_mod 2 chunkend gun_test: chunkend anim_test: bogus 1 chunkend "
                   "drive_test: chunkend zip_test: chunkend crawl_test: priority_mod 0.5 chunkend chunkend\nchunkend\n"));
  // The trap has three pairs of opposite words and then comes again with a time of 0. The combat
  // goal mixes in a shot count of 6.7, chances of 0 and -1 and a damage of -1.
  seed("fuzz_ai_file", "reactions_and_slayer.enx",
       selected(0, "ai:\nteams: team EVIL enemy: HERO chunkend\n"
                   "goals: web_trap: trap_time 3 decay_factor 0.5 fatal non_fatal hp_based non_hp_based "
                   "min_hp_percent 0.1 attach_node HEAD web_script webbed breakout_script freed does_damage non_damage "
                   "priority_mod 1.5 bogus 2 chunkend web_trap: trap_time 0 chunkend "
                   "web_yank: attach_node SPINE limit_to_walls stay_on_vehicle launch_force_mod 2 gravity_mod 1 "
                   "max_fall_duration 3 priority_mod 1 chunkend "
                   "slayer_combat: accuracy 0.8 reload_time 3 reload_time_var 0.5 num_gun_shots 6.7 num_gun_shots_var 2 "
                   "flamer_chance 0 gun_chance 0.5 grenade_chance -1 taser_chance 0.1 melee_chance 0.3 flamer_damage 4 "
                   "gun_damage -1 grenade_damage 40 taser_damage 2 melee_damage 15 priority_mod 1.2 mystery chunkend "
                   "chunkend\nchunkend\n"));
  // Four goals from one family, two of them with an unknown word among the known keys. The region
  // is a name and not a number.
  seed("fuzz_ai_file", "zelbore.gpk",
       selected(2, "zelbore_battle: comfort_threshhold 8 shooty_patience 2 shooty_number 3 spinner_damage 25 "
                   "gauntlet_shake_time 0.5 weak_blast_radius 2.5 reload_time 1 bogus_key 3 priority_mod 2 chunkend\n"
                   "zelbore_destroyer: reload_time 0.5 reload_time_var 0.1 fidget_time 2 chunkend\n"
                   "zelbore_rampage: region STREET priority_mod 0.5 mystery chunkend\nzelbore_test: fidget_time 4 chunkend\n"));
  // Times of 0 next to feather counts of 5.5 and 2.5, fractions where a count would be whole.
  seed("fuzz_ai_file", "harrake.gpk",
       selected(2, "harrake_circle2x: reload_time 2 shield_time 0 num_feathers 5.5 min_feather_dist 6 "
                   "ram_turn_rate_deg 90 grenade_chance 0 mystery 3 priority_mod 1.5 chunkend\n"
                   "harrake_defensive: fire_delay 0 max_dist 20 num_feathers 2.5 bogus 1 chunkend\n"
                   "harrake_test: fidget_time 2 chunkend\n"));
  seed("fuzz_ai_file", "duskel.gpk", selected(2, "duskel_test: priority_mod 1.5 mystery 2 chunkend\n"));
  // Close in name to the "harrake_circle2x:" goal above but with keys of its own, so the two names
  // must not be taken for each other. The shield time is -1.
  seed("fuzz_ai_file", "harrake_circle.gpk",
       selected(2, "harrake_circle: attack_delay 0 shield_time -1 num_feathers 3.5 ram_turn_rate_deg 45 "
                   "ram_height 0 ram_percent 2 mystery 1 priority_mod 1.2 chunkend\n"));
  // Mostly values at the edge: reload, aim and potion times of 0, a wait of -2 and a damage of
  // 12.9. "mystery" has no number after it, so the next word is a real key.
  seed("fuzz_ai_file", "duskel_fight.gpk",
       selected(2, "duskel_rifle: reload_time 0 reload_time_var 3 aim_speed_mod 0 accuracy 2 "
                   "rifle_multiplicative 1.5 bogus 2 priority_mod 1.5 chunkend\n"
                   "duskel_melee: reload_time 1 potion_time 0 potion_time_var 0 potion_wait -2 rage_damage_mod 0 "
                   "rage_reload_mod 2 dodge_chance 1 machette_spin_damage 12.9 max_dist_for_long_jump 0 mystery "
                   "priority_mod 1 chunkend\n"));
  // "min_y" is below zero and "max_y" above it. Switch words without a value, such as
  // "non_face_enemy", stand between keys that have one.
  seed("fuzz_ai_file", "quillane.gpk",
       selected(2, "quillane_combat: fidget_time 4 non_face_enemy mystery 2 priority_mod 1.5 chunkend\n"
                   "quillane_hide: min_y -2 max_y 12.5 fidget_time_var 1 bogus 3 chunkend\n"
                   "quillane_test: fidget_vo_time 0 immobile_idle chunkend\n"));
  // Each of the first and last goals ends in a key that had a value earlier in the block and now
  // has none. In between are "nan", 1e39 and 99999999999, which does not fit in 32 bits.
  seed("fuzz_ai_file", "villain.gpk",
       selected(2, "razorbat_combat: comfort_threshhold 4 attack_speed 2 attack_time 2 attack_time_var 1 "
                   "damage_amount 5.9 priority_mod 1.5 swoop 3 damage_amount chunkend\n"
                   "razorbat_combat: attack_time -1 attack_time_var 1e39 damage_amount nan chunkend\n"
                   "grimbo_melee_test: priority_mod 2 mystery chunkend\ngrimbo_melee_test: chunkend\n"
                   "grimbo_hide: melee_threshhold 40 evasion_chance 0.5 comfort_threshhold 3 explosive_dodge_chance 1 "
                   "combo_chance 0.2 short_range 1.5 mediun_range 6 long_range 20 hide_time 2 hide_time_var 1 "
                   "attack_time 3 hide_attack_var 0.5 boldness 0.5 bogus 2 hide_time chunkend\n"
                   "player_grimbo: razorbat_cost 2 prox_pumpkin_cost nan guided_pumpkin_cost 1e39 "
                   "mirv_pumpkin_cost -4 rocket_pumpkin_cost 3 speed_attack_cost 0 speed_attack_damage 99999999999 "
                   "using_brel web_cost_mod 2 bogus 1 speed_attack_damage chunkend\n"));
  // Four kinds of machine goal and a plain idle one. The turret names three scripts, and the mech
  // asks for 9 active guns; the firing delay of the sentry is 0.
  seed("fuzz_ai_file", "machines.enx",
       selected(0, "ai:\nteams: team EVIL enemy: HERO chunkend\n"
                   "goals: sentry_combat: comfort_threshhold 8 wait_to_close_timer 4 distance_to_threat 0.4 "
                   "firing_time 1.5 firing_delay 0 deploy_speed 2 undeploy_speed 0.5 rotation_speed 0.3 bogus chunkend "
                   "generic_turret: max_dist 12 reload_time 0.8 reload_var 0.2 wait_to_close_time 3 attack_span 0.4 "
                   "activate_script turret_open deactivate_script turret_close fire_script turret_fire chunkend "
                   "light_mech_combat: comfort_threshhold 6 accuracy 0.6 num_guns_active 9 num_rounds 3 "
                   "allow_evasion 0 spin_attack_chance 0.5 stay_time_var 1 mystery chunkend "
                   "supermech_idle: chunkend idle: fidget_time 2 chunkend chunkend\nchunkend\n"));
  // The rocket goal has 0 rockets, a delay of -1 and a variation of 9, so the variation is larger
  // than the delay it applies to.
  seed("fuzz_ai_file", "police.enx",
       selected(0, "ai:\nlocomotion: type heli turn_rate 2 chunkend\nteams: team EVIL enemy: HERO chunkend\n"
                   "goals: nypd_strafe: priority_mod 1.5 chunkend nypd_hover_fire: bogus 2 chunkend "
                   "nypd_hunterkiller: num_rockets 0 rocket_delay -1 rocket_delay_var 9 mystery chunkend "
                   "nypd_rocket_test: chunkend chunkend\nchunkend\n"));
  // "guard:" comes before and after "patrol:", empty the first time and with a priority of -1 the
  // second.
  seed("fuzz_ai_file", "posts.gpk", selected(2, "guard: chunkend\npatrol: force_run bogus chunkend\nguard: priority_mod -1 chunkend\n"));
  // Ten goals, most with one or two keys. The alarm goal names its switch "nobody"; the ".enx"
  // below names "body" instead.
  seed("fuzz_ai_file", "behaviours.gpk",
       selected(2, "hide: fidget_time 2 chunkend\ntether: tether_distance 5 priority_mod 2 chunkend\n"
                   "coward: min_fear_cower 80 min_fear_run 20 chunkend\n"
                   "threaten: attack_time 2 attack_time_var 0.5 threaten_time 1 threaten_time_var 0.25 chunkend\n"
                   "investigate: priority_mod 2 chunkend\nalarm_pusher: switch nobody priority_mod 3 chunkend\n"
                   "slugger: chunkend\nmoving_shooter: accuracy 0.7 chunkend\nmoving_shooter2: accuracy 0.2 "
                   "chunkend\ncamper: accuracy 0.9 bogus chunkend\n"));
  // Six of the same goals inside an "ai:" block, nearly all empty, and one of them is then named
  // by "force_goal", which has to come after the goal it refers to is listed.
  seed("fuzz_ai_file", "behaviours.enx",
       selected(0, "ai:\nlocomotion: type walk chunkend\nteams: team EVIL_1 team_id 4 enemy: GOOD chunkend chunkend\n"
                   "eyes: min_dist 0 max_dist 20 chunkend\ngoals: alarm_pusher: switch body chunkend "
                   "investigate: chunkend hide: chunkend threaten: chunkend coward: chunkend tether: chunkend "
                   "force_goal investigate chunkend\nchunkend\n"));
  // Angles are given in degrees for some keys and without "_deg" for others, and "max_bank_deg" is
  // later joined by a plain "bank_speed" beside "bank_speed_deg". The vehicle and the grapple
  // blocks both refer to MULE and BODY, once as "mule" in small letters.
  seed("fuzz_ai_file", "helicopter.enx",
       selected(0, "ai:\nlocomotion: type heli walk_pitch_deg 12 run_pitch 0.4 max_bank_deg 45 pitch_speed_deg 60 "
                   "bank_speed_deg 40 avoidance_radius 3 accel 4 decel 6 animation_banking no_code_pitching pitch_base_up "
                   "avoid_entities force_col_checks flying_avoid_rad 1.5 run_speed 8 max_pitch 1 bank_speed 0.5 "
                   "chunkend\ngoals: patrol: chunkend chunkend\n"
                   "vehicle: name heli offset: mule pos 0 2 0 node seat chunkend mount MULE mount BODY chunkend\n"
                   "grapple: name crate offset: MULE pos 0 1 1 parent_node hand owner_carry_anim hold "
                   "slave_throw_anim toss chunkend carry MULE hack_rotate_deg 0 90 0 carry BODY chunkend\nchunkend\n"));
  // Loop settings of 0 and a grapple priority of 0. "vehicle:" and "grapple:" appear twice with
  // different meanings by place: as goals inside "goals:", and as blocks of their own after it.
  seed("fuzz_ai_file", "winged.ai",
       selected(1, "locomotion: type winged blend_speed 1 air_brakes 0.25 forward_speed 12 backward_speed 4 up_speed 5 "
                   "down_speed 9 turn_factor 0.2 min_flap_loop 0 flap_loop_mod 0 soar_loop_mod 5 max_bank_deg 30 "
                   "ignore_entities no_col_checks code_pitching chunkend\n"
                   "goals: grapple: priority_mod 0 chunkend vehicle: chunkend chunkend\n"
                   "vehicle: offset: MULE pos 0 1.5 -0.5 chunkend mount MULE chunkend\n"
                   "grapple: carry MULE chunkend\nchunkend\n"));
  // The first trail colour, 300 -1 7, leaves the range of a byte at both ends, and the alpha of
  // 999 does so at the top. "additive_trails" is followed by "blended_trails", and the web damage
  // is too large for 32 bits.
  seed("fuzz_ai_file", "hero.gpk",
       selected(2, "tarnokx: web_dome_cost 30 web_charge_level 20 web_charge_rate 3 r_hand_trail_color 300 -1 7 "
                   "l_leg_trail_color 1 2 3 trail_alpha 999 additive_trails blended_trails constant_targetting "
                   "normal_targetting disallow_grenade_override web_laser_lockon_ang_deg 60 web_laser_lockon_ang 2 "
                   "head_icon tkhead stealth_icon tkstealth impact_web_damage 99999999999 web_tie_enabled -3 "
                   "max_web_tieup_length -1 bogus 1 fidget_time 2 priority_mod 2 chunkend\n"));
  // "r_arm_trail_color" has two numbers where the other trail colours have three, so "chunkend"
  // stands in place of the third. "web_cost_mod" is followed by a letter.
  seed("fuzz_ai_file", "hero.enx",
       selected(0, "ai:\ngoals: tarnokx: max_web_yank_length 1e30 web_laser_lockon_ang nan trail_alpha -5 "
                   "r_arm_trail_color 1 2 chunkend tarnokx: web_cost_mod x chunkend chunkend\nchunkend\n"));
  seed("fuzz_ai_file", "links.gpk", selected(2, "grapple: priority_mod 0.5 chunkend\nvehicle: priority_mod 2 chunkend\n"));
  // Built item by item to get the binary form, so the closing words must be counted by hand: one
  // for "teams:", one for "locomotion:" and the last for "ai:".
  chunk_items block;
  block.word("ai:").word("melee_distance").real(2.5f).word("teams:").word("team_id").whole(3).word("chunkend");
  block.word("locomotion:").word("type").word("direct").word("run_speed").real(4.0f).word("chunkend");
  block.word("chunkend");
  seed("fuzz_ai_file", "binary.enx", selected(0, block.as_binary()));
  // Without its four tag bytes the same block goes in under selector 3, while the whole file above
  // keeps the tag and uses 0.
  seed("fuzz_ai_file", "binary_items.enx", selected(3, block.as_binary().substr(4)));
}

void input_file_seeds()
{
  // The first number of a line only ever grows, from 0 to 40. One line has the stick values 127
  // and -128, the two ends of a signed byte, and 255; others replace the buttons with "unplugged"
  // or "error".
  seed("fuzz_input_file", "pads_and_buttons.txt",
       "# a pad moved about, START pressed, the cover opened\n"
       "0 1 -  0 0 0 0 0 0\n"
       "10 1 A+START 127 -128 5 -5 255 0\n"
       "12 2 unplugged\n"
       "20 3 error\n"
       "30 disc open\n"
       "40 disc ready\n");
  // Uses carriage returns, which the seed above does not, and has the reset button go down and
  // come up again.
  seed("fuzz_input_file", "reset_press.txt", "5 disc fatal\r\n6 reset down\r\n9 reset up\r\n");
}

void placement_seeds()
{
  // Values are passed as text, so any word can stand in for a number. The names are in capitals
  // once and in small letters once, and the last entry has a name and a key, "colour", that the
  // first two do not use.
  seed("fuzz_placement", "hud.fe",
       write_placement_file({{"INTERFACE-HERO_STATUS", {{"pos_x", "10"}, {"pos_y", "300"}, {"width", "48"}, {"height", "48"}}},
                             {"interface-compass", {{"pos_x", "600"}, {"scale", "0.5"}, {"layer", "3"}, {"flags", "1"}}},
                             {"odd", {{"alignx", "1"}, {"colour", "red"}}}}));
  // The false on "cut" and the false for the file are left at their defaults in the seed above;
  // turning both off gives the unfinished form.
  seed("fuzz_placement", "unfinished.fe",
       write_placement_file({{"interface-compass", {{"pos_y", "200"}}}, {"cut", {{"pos_x", "5"}}, false}}, false));
}

void screen_text_seeds()
{
  // Mixes both line ends, has an empty line and starts its last line with '$'.
  seed("fuzz_tips", "menu.txt", "Crates break after three hits.\r\nThe lever turns once a second.\n\n$Press START\n");
  // A font's image: the glyph grid of a texture of two rows of cells, and a text to print.
  const std::string image = write_texture(gradient_image(24, 32), {3, console::gx::tex_i4, 0, 0});
  // The image's length goes in front as two bytes, high byte first, so the target can tell where
  // the image stops and the text begins. The image must therefore stay below 65,536 bytes.
  std::string font(2, '\0');
  font[0] = static_cast<char>(image.size() >> 8);
  font[1] = static_cast<char>(image.size() & 0xff);
  // The text to print goes past plain letters: a line feed and the bytes 7F and 80, just outside
  // the printable ASCII range.
  seed("fuzz_font", "grid", font + image + "Az 09\n~\x7f\x80 !");
  // Font metrics of a one-byte, a zero-width and a two-byte glyph.
  const std::vector<fon_record> records = {{'A', 1, 1, 10, 20}, {' ', 12, 1, 0, 0}, {0x82A0, 13, 1, 6, 30}};
  // Writes the metrics without building a texture: 128 by 64 is simply stated, and the records are
  // placed by hand. 0x82A0 is printed as the decimal 33440.
  seed("fuzz_fon", "three_glyphs.fon", write_fon_metrics(records, 128, 64, 0.8f, 0.25f));
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: write_fuzz_seeds DIR\n");
    return 2;
  }
  out_dir = argv[1];
  // mkdtemp replaces the six X in place with a free name, so pattern must be a writable string and
  // work_dir is taken from it only afterwards.
  std::string pattern = (fs::temp_directory_path() / "tarnok-seeds-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 1;
  work_dir = pattern;
  // Both roots must be set before the first group runs: put rescans this disc, and stash_seeds has
  // the builder find its files there.
  console::dvd::set_root(work_dir);
  console::host::set_root(work_dir);
  console::debug_output::set_enabled(false);

  // A group writes seeds only if it is called here. The order is free, since no group reads what
  // another has left in the work folder.
  anim_seeds();
  combo_file_seeds();
  scene_anim_and_lip_sync_seeds();
  anim_info_seeds();
  chunk_file_seeds();
  collision_mesh_seeds();
  script_seeds();
  stash_seeds();
  terrain_seeds();
  card_seeds();
  startup_seeds();
  entity_seeds();
  conglomerate_seeds();
  scene_seeds();
  builder_seeds();
  text_file_seeds();
  text_file_widget_seeds();
  path_graph_seeds();
  polypath_seeds();
  sound_seeds();
  movie_seeds();
  global_library_seeds();
  text_table_seeds();
  texture_seeds();
  mesh_seeds();
  material_set_seeds();
  text_mesh_seeds();
  demo_seeds();
  light_seeds();
  input_file_seeds();
  ai_file_seeds();
  screen_text_seeds();
  placement_seeds();

  // With an error_code remove_all does not throw, so a work folder that cannot be deleted changes
  // neither the seeds nor the exit code.
  std::error_code ignored;
  fs::remove_all(work_dir, ignored);
  return failed ? 1 : 0;
}
