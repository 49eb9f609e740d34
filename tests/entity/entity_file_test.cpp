/*
 * Checks how entities are built from their text files: the ".ent" body, the ".enx" sections, the
 * sections of a scene instance, and the older positional ".ent" form. Each test writes its text to
 * a test disc, reads it into an entity and compares both the entity and the reported messages.
 * read_ent() constructs a new entity from a file, while read_enx() adds sections to one that
 * exists, so a test needing both calls them in that order. Items come from a fake maker that picks
 * the class by name and records what was asked. The fixture points the global maker and world at
 * its own members and empties the global mesh and visual stores afterwards, so tests do not share
 * cached data.
 */
#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "entity/animation_interface.h"
#include "entity/brain_hooks.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "entity_fixture.h"
#include "entity/item.h"
#include "platform/gfx/vrx_mesh.h"
#include "tools/mesh_writer.h"
#include "geometry/cg_mesh.h"
#include "support/disc_fixture.h"
#include "visual/visual_rep.h"
#include "geometry/collision_geometry.h"
#include "level/entity_maker.h"
#include "tools/anim_info_writer.h"
#include "tools/text_mesh_writer.h"
#include "visual/light_manager.h"
#include "visual/vr_pmesh.h"
#include "world/world_dynamics_system.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Makes items by file name, whatever its folder: "GUN..." hand-held guns, "KNIFE..." hand-held
// items, "COIN..." plain items, anything else a plain entity; "MISSING..." nothing at all.
class fake_maker : public entity_maker
{
public:
  // Returns a new object that the caller must give back or delete, or null for a MISSING name,
  // which lets the tests reach the readers' failure branch.
  entity* create_entity_or_subclass(const stringx& name, const entity_id& id, const po&, const stringx& dir,
                                    unsigned int, const std::vector<region_node*>*) override
  {
    // The maker finds the file by the name alone, folder and all: that is what is asked for.
    asked.push_back(name.c_str());
    // asked and dirs grow together, so the same index in both belongs to the same call.
    dirs.push_back(dir.c_str());
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    // "gun\GUN_A" becomes "GUN_A".
    const std::string n = asked.back().substr(asked.back().rfind('\\') + 1);
    // rfind from position 0 matches only at the start, so this is a prefix test. It is
    // case-sensitive and expects names in upper case.
    if (n.rfind("MISSING", 0) == 0)
      return nullptr;
    if (n.rfind("KNIFE", 0) == 0 || n.rfind("GUN", 0) == 0)
      return new handheld_item(id, ITEM, 0);
    if (n.rfind("COIN", 0) == 0)
      return new item(id, ITEM, 0);
    return new entity(id, 0);
  }
  void release_entity(entity* e) override { delete e; }
  void destroy_entity(entity* e) override { delete e; }

  std::vector<std::string> asked;
  std::vector<std::string> dirs;
};

class entity_file_test : public entity_test
{
protected:
  // The readers reach the maker and the world through these globals, so they are set before a test
  // body reads anything.
  entity_file_test()
  {
    g_entity_maker = &maker;
    g_world_ptr = &world;
  }
  // The entities local to a test body are already destroyed here and have dropped their shared
  // meshes, so the purge does not pull meshes from under them.
  ~entity_file_test() override
  {
    g_entity_maker = nullptr;
    g_world_ptr = nullptr;
    cg_mesh_bank.purge();
    vrxReleaseAllMeshes();
    purge_visual_reps();
  }

  // Reads the text as the body of an ".ent" file of that name.
  std::unique_ptr<entity> read_ent(const std::string& name, const std::string& text, std::string* reports = nullptr,
                                   unsigned int flags = 0)
  {
    // The caller owns the entity returned. The flags go to the constructor because they already
    // matter while the body is read: EFLAG_MOVABLE decides whether a collision mesh is shared.
    disc.write(name, text);
    chunk_file f;
    f.open(stringx(name.c_str()), 1);
    // Mode 0 means that the file did not open. This has to be an EXPECT, since gtest's ASSERT
    // macros return without a value and cannot be used in a function that returns one.
    EXPECT_NE(f.get_mode(), 0) << name;
    std::unique_ptr<entity> e;
    const std::string out = reports_of([&] { e = std::make_unique<entity>(f, entity_id("THING"), ENTITY, flags); });
    if (reports)
      *reports = out;
    return e;
  }

  // Reads the text as an ".enx" file into e and gives back what was reported.
  std::string read_enx(entity& e, const std::string& name, const std::string& text)
  {
    disc.write(name, text);
    chunk_file f;
    f.open(stringx(name.c_str()), chunk_file::text_only | 1);
    EXPECT_NE(f.get_mode(), 0) << name;
    // The entity keeps what earlier calls gave it, so tests can read several files into one
    // entity.
    return reports_of([&] { e.read_enx(f); });
  }

  disc_fixture disc{false, "[.TXTMESH]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n[.COLB]\n\\\n[.ANI]\n\\\n[.TBB]\n\\\n"};
  fake_maker maker;
  world_dynamics_system world;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
} // namespace

// The visual's name is looked up in the entity file's own folder. Textures are different: for an
// entity below an "entities" directory they come from the gct folder directly under that
// directory, not from the crate's folder.
TEST_F(entity_file_test, ent_body_reads_mesh_bone_and_visual)
{
  std::string out;
  disc.write("levels\\entities\\crate\\crate.tbb", "width 2 chunkend\n");
  disc.write("levels\\entities\\crate\\crate_mesh.gcmesh", write_mesh_file({box_mesh_source("crate_mesh", 0.5f)}));
  auto e = read_ent("levels\\entities\\crate\\crate.ent",
                    "meshfile crate_mesh\nbone 3 chunkend\nvrextern crate.tbb chunkend\nchunkend\n", &out);
  EXPECT_EQ(out, "");
  ASSERT_NE(e->get_mesh(), nullptr);
  EXPECT_STREQ(e->get_mesh()->Name.c_str(), "crate_mesh");
  EXPECT_STREQ(vrxGetMeshPath(), "levels\\entities\\crate\\");
  EXPECT_STREQ(vrxGetTexturePath(), "levels\\entities\\gct\\");
  EXPECT_EQ(e->get_bone_idx(), 3);
  ASSERT_NE(e->get_vrep(), nullptr);
  EXPECT_EQ(e->get_vrep()->get_name(), "levels\\entities\\crate\\crate.tbb");
  EXPECT_TRUE(e->get_flag(EFLAG_HAS_VISUAL));
}

TEST_F(entity_file_test, optimizing_lets_a_level_of_detail_mesh_go_of_what_only_its_build_needed)
{
  // The entity file asks for sign.tpm, but the disc holds only the text mesh sign.txtmesh, and the
  // visual is built from that.
  disc.write("m\\sign.txtmesh", write_text_mesh(square_mesh()));
  std::string out;
  auto e = read_ent("m\\sign.ent", "vrextern sign.tpm chunkend\nchunkend\n", &out);
  EXPECT_EQ(out, "");
  ASSERT_NE(e->get_vrep(), nullptr);
  ASSERT_EQ(e->get_vrep()->get_kind(), VISREP_PMESH);
  const auto* mesh = static_cast<const vr_pmesh*>(e->get_vrep());
  // The source vertices must be there before optimize(), or finding none afterwards would prove
  // nothing.
  ASSERT_GT(mesh->get_num_source_verts(), 0);
  e->optimize();
  EXPECT_EQ(mesh->get_num_source_verts(), 0);
  // A square is two triangles over four corners, hence 4 wedges and at most 2 faces.
  EXPECT_EQ(mesh->get_num_wedges(), 4) << "what drawing needs stays";
  EXPECT_EQ(mesh->get_max_faces(0), 2);
  // An entity without a visual must come through optimize() unchanged.
  entity bare(entity_id("BARE"), 0);
  bare.optimize();
  EXPECT_EQ(bare.get_vrep(), nullptr);
}

TEST_F(entity_file_test, the_light_cap_is_at_most_three_and_needs_a_light_set)
{
  entity lit(entity_id("LIT"), 0);
  // Without a light set the call leaves nothing behind: no set is made, and the cap has to be
  // given again once one exists.
  lit.set_max_lights(2);
  EXPECT_EQ(lit.get_light_set(), nullptr) << "no set is made for it";
  lit.create_light_set();
  // Pairs of the number asked for and the number kept, which is the smaller of it and 3.
  // 0xffffffff would be -1 as a signed int, so it shows that the limit is applied before any such
  // conversion.
  const unsigned int asked[][2] = {{8, 3}, {2, 2}, {3, 3}, {0, 0}, {0xffffffffu, 3}};
  for (const auto& [n, kept] : asked)
  {
    lit.set_max_lights(n);
    EXPECT_EQ(lit.get_light_set()->get_max_lights(), static_cast<int>(kept)) << n;
  }
}

TEST_F(entity_file_test, textures_outside_an_entities_directory_come_from_its_own)
{
  // The entity is dropped at once; the texture path is global and stays set. The path comes out in
  // lower case although the file name was given with capitals.
  read_ent("Levels\\M1\\lamp.ent", "meshfile lamp\nchunkend\n");
  EXPECT_STREQ(vrxGetTexturePath(), "levels\\m1\\gct\\");
}

TEST_F(entity_file_test, unknown_chunks_are_reported_and_a_missing_chunkend_ends_at_the_file_end)
{
  std::string out;
  // Only the unknown word itself is skipped, so "bone 2 chunkend" right after it is still read.
  // The outer chunkend is absent, and the end of the file closes the body without a report.
  auto e = read_ent("m\\odd.ent", "wobble bone 2 chunkend\n", &out);
  EXPECT_EQ(out, "m\\odd.ent: unknown chunk found in entity: wobble\n");
  EXPECT_EQ(e->get_bone_idx(), 2);
}

TEST_F(entity_file_test, collide_shapes)
{
  std::string out;
  // The second capsule is reported, and the entity still ends up with one capsule and its
  // collisions switched on.
  auto e = read_ent("m\\box.ent", "collide capsule chunkend\ncollide capsule chunkend\nchunkend\n", &out);
  EXPECT_TRUE(contains(out, "m\\box.ent: multiple collision capsules.")) << out;
  ASSERT_NE(e->get_colgeom(), nullptr);
  EXPECT_EQ(e->get_colgeom()->get_type(), collision_geometry::CAPSULE);
  EXPECT_TRUE(e->get_flag(EFLAG_HAS_COLGEOM));
  EXPECT_TRUE(e->are_collisions_active());
  EXPECT_TRUE(e->are_character_collisions_active());
  EXPECT_TRUE(e->are_terrain_collisions_active());

  auto wall = read_ent("m\\wall.ent", "collide meshfile wall ps2mesh wall2 chunkend\nchunkend\n", &out);
  ASSERT_NE(wall->get_colgeom(), nullptr);
  ASSERT_EQ(wall->get_colgeom()->get_type(), collision_geometry::MESH);
  auto* m = static_cast<cg_mesh*>(wall->get_colgeom());
  // Asking the bank for the name gives the same mesh and takes another reference. The
  // delete_instance below gives it back, which is why the count is 1 again further down.
  EXPECT_EQ(cg_mesh_bank.new_instance(stringx("m\\wall.colb"), 0), m) << "shared under its file name";
  cg_mesh_bank.delete_instance(m);
  EXPECT_EQ(m->get_owner(), wall.get());
  EXPECT_TRUE(wall->get_flag(EFLAG_SHARED_COLMESH)) << "a stationary entity shares its mesh";
  EXPECT_EQ(cg_mesh_bank.ref_count(m), 1);

  // A movable entity gets a mesh of its own. The bank does not know it and counts 0 references.
  auto mover = read_ent("m\\door.ent", "collide meshfile door chunkend\nchunkend\n", &out, EFLAG_MOVABLE);
  EXPECT_FALSE(mover->get_flag(EFLAG_SHARED_COLMESH));
  EXPECT_EQ(cg_mesh_bank.ref_count(static_cast<cg_mesh*>(mover->get_colgeom())), 0);

  // Both collide chunks are faulty in their own way. Seeing both messages shows that reading goes
  // on after the first.
  read_ent("m\\bad.ent", "collide visrep chunkend collide blob chunkend chunkend\n", &out);
  EXPECT_TRUE(contains(out, "m\\bad.ent: entities can no longer use visreps for collision.")) << out;
  EXPECT_TRUE(contains(out, "m\\bad.ent: unknown chunk found in collide data")) << out;
}

TEST_F(entity_file_test, enx_flag_sections)
{
  entity e(entity_id("PROP"), 0);
  // entity_flags takes words in any case, but action_flags does not: "actionable" is accepted and
  // "Actionable" is reported. The second max_lights has no number after it, and that passes
  // without a report.
  std::string out = read_enx(e, "m\\prop.enx",
                             "entity_flags: WalkAble Cover non_block_los chunkend\n"
                             "action_flags: actionable USE_FACING Actionable chunkend\n"
                             "door_flags: is_door chunkend\n"
                             "lighting: max_lights 2 use_ambient max_lights use_ambient chunkend\n"
                             "flags: cast_shadow chunkend\n");
  EXPECT_TRUE(e.is_walkable());
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_WALKABLE_BY_FILE));
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_COVER));
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_AI_SEE_THRU));
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_ACTIONABLE));
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_USE_FACING));
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_DOOR));
  // The file says only is_door; a door made this way also starts out closed.
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_DOOR_CLOSED));
  EXPECT_EQ(e.get_lighting_flags(), 1u);
  EXPECT_TRUE(e.get_flag(EFLAG_CAST_SHADOW));
  EXPECT_EQ(out, "Bad keyword Actionable in action_flags section\n");

  // PROP has no visual, so SCANABLE is refused, while BEAMABLE in the same section is still
  // applied.
  out = read_enx(e, "m\\detail.enx", "min_detail: 3 chunkend\nscan_flags: SCANABLE BEAMABLE chunkend\n");
  EXPECT_TRUE(contains(out, "Bad min_detail value")) << out;
  EXPECT_TRUE(contains(out, "m\\detail.enx: PROP: entity must have mesh visrep to be set as SCANABLE")) << out;
  EXPECT_FALSE(e.get_ext_flag(EXFLAG_SCANNABLE));
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_BEAMABLE));
}

TEST_F(entity_file_test, remove_backface_cull_clears_the_culling_bit_of_the_mesh_materials)
{
  disc.write("m\\wall_mesh.gcmesh", write_mesh_file({box_mesh_source("wall_mesh", 1.0f)}));
  auto e = read_ent("m\\wall.ent", "meshfile wall_mesh\nchunkend\n");
  ASSERT_NE(e->get_mesh(), nullptr);
  // The pointer leads into the mesh's own material, so the check after read_enx sees the change
  // made in place.
  const vrxMaterial* material = vrxSectionMaterial(e->get_mesh(), vrxMeshSections(e->get_mesh()));
  EXPECT_TRUE(material->Flags & vrxMatBackfaceCull);
  read_enx(*e, "m\\wall.enx", "flags: remove_backface_cull chunkend\n");
  EXPECT_FALSE(material->Flags & vrxMatBackfaceCull);
}

TEST_F(entity_file_test, unknown_and_retired_sections_are_reported_and_reading_goes_on)
{
  entity e(entity_id("PROP"), 0);
  // These three labels have no chunkend of their own. The reader drops just the label and takes up
  // again at the next one, so entity_flags still works.
  const std::string out = read_enx(e, "m\\old.enx",
                                   "mystery_section:\nscript_objects:\ndestroy_info:\n"
                                   "entity_flags: cover chunkend\n");
  EXPECT_TRUE(contains(out, "m\\old.enx: unknown chunk 'mystery_section:' for entity PROP(ENTITY)")) << out;
  EXPECT_TRUE(contains(out, "m\\old.enx: script object attach is no longer supported")) << out;
  EXPECT_TRUE(contains(out, "m\\old.enx: 'destroy_info:' No longer supported. Move data into damage_interface."))
      << out;
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_COVER));
}

TEST_F(entity_file_test, enx_sections_make_components)
{
  entity e(entity_id("GUARD"), 0);
  // a.ani brings one animation and b.ani two, so the appended table must hold 3.
  disc.write("a.ani", anim_info_source{"", {{"IDLE", {{1, "", {}}}}}}.text());
  disc.write("b.ani", anim_info_source{"", {{"HIT", {{1, "", {}}}}, {"WALK", {{1, "", {}}}}}}.text());
  // The report is compared as a whole below, so the unknown word "other" and the "group x" entry
  // must pass without a message.
  const std::string out = read_enx(e, "m\\guard.enx",
                                   "ai: melee_distance 3 chunkend\n"
                                   "physics: mass 5 chunkend\n"
                                   "animation: ani_file a.ani append_ani_file b.ani other chunkend\n"
                                   "damage_interface: hit_points 10 20 chunkend\n"
                                   "sound_interface: group x chunkend\n");
  // The disc lacks what a level's first brain loads, and the brain says so.
  EXPECT_EQ(out, "fx\\tkgothitreactb.ent is missing: brains go without it\n"
                 "fx\\tkgothitreacta.ent is missing: brains go without it\n"
                 "items\\entities\\dropshadow.ent is missing: brains go without it\n");
  ASSERT_NE(e.ai_ifc(), nullptr);
  EXPECT_TRUE(e.ai_ifc()->get_flag(0x1));
  ASSERT_NE(e.physical_ifc(), nullptr);
  EXPECT_TRUE(e.physical_ifc()->is_flagged(physical_interface::ENABLED | physical_interface::GRAVITY));
  EXPECT_TRUE(e.physical_ifc()->is_flagged(physical_interface::FROM_ENTITY_FILE));
  // The entity was made without flags; reading the physics section is what stops it from counting
  // as stationary.
  EXPECT_FALSE(e.is_stationary());
  ASSERT_NE(e.animation_ifc(), nullptr);
  ASSERT_NE(e.animation_ifc()->get_table(), nullptr);
  EXPECT_EQ(e.animation_ifc()->get_table()->size(), 3u) << "b.ani appended to a.ani";
  EXPECT_TRUE(e.has_damage_ifc());
  EXPECT_NE(e.sound_ifc(), nullptr);
}

TEST_F(entity_file_test, a_brain_section_with_no_ai_to_read_it_is_refused_and_reading_goes_on)
{
  // The hooks are global and other tests need them, so they are saved here and put back right
  // after the read, before anything is checked.
  const brain_hooks installed = g_brain_hooks;
  g_brain_hooks = brain_hooks();
  entity e(entity_id("GUARD"), 0);
  // With no hooks the ai section is skipped up to its chunkend; otherwise "brain" and "3" would be
  // taken for section names.
  const std::string out = read_enx(e, "m\\lone.enx", "ai: brain 3 chunkend\nentity_flags: cover chunkend\n");
  g_brain_hooks = installed;
  EXPECT_TRUE(contains(out, "m\\lone.enx: the \"ai:\" section of entity 'GUARD' has no AI to read it")) << out;
  EXPECT_EQ(e.ai_ifc(), nullptr);
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_COVER)) << "the sections after it are read";
}

TEST_F(entity_file_test, collision_sections_need_the_right_geometry)
{
  entity bare(entity_id("BARE"), 0);
  // The capsule block has a chunkend inside the section's own. Both must be passed over even
  // though the data is refused, or the leftover words would be reported as unknown chunks.
  std::string out = read_enx(bare, "m\\c.enx",
                             "collision_flags: camera_collision chunkend\n"
                             "collision_data: capsule: radius 2 chunkend terrain_collide chunkend\n");
  EXPECT_TRUE(contains(out, "BARE: error reading m\\c.enx: cannot apply collision flags to an entity without a "
                            "collision mesh"))
      << out;
  EXPECT_TRUE(contains(out, "BARE: error reading m\\c.enx: cannot apply collision data to an entity without a "
                            "collision geometry"))
      << out;
  EXPECT_FALSE(contains(out, "unknown chunk")) << "the sections are read to their ends: " << out;

  auto capsuled = read_ent("m\\cap.ent", "collide capsule chunkend chunkend\n");
  // Here the data section fits the capsule and the flags section does not, so only the second is
  // reported. The capital END is accepted like the lower-case words.
  out = read_enx(*capsuled, "m\\cap.enx",
                 "collision_data: capsule: base 0 1 0 END 0 3 0 radius 0.5 chunkend non_character_collide "
                 "chunkend\ncollision_flags: camera_collision chunkend\n");
  const capsule& c = static_cast<collision_capsule*>(capsuled->get_colgeom())->get_capsule();
  EXPECT_EQ(c.base.y, 1.0f);
  EXPECT_EQ(c.end.y, 3.0f);
  EXPECT_EQ(c.radius, 0.5f);
  EXPECT_FALSE(capsuled->are_character_collisions_active());
  EXPECT_TRUE(contains(out, "cannot apply collision flags to an entity whose collision is not a mesh")) << out;

  auto meshed = read_ent("m\\mesh.ent", "collide meshfile mesh chunkend chunkend\n");
  out = read_enx(*meshed, "m\\mesh.enx", "collision_flags: CAMERA_COLLISION no_entity_collision bogus chunkend\n");
  const auto* m = static_cast<cg_mesh*>(meshed->get_colgeom());
  // The mask keeps just the two bits under test. The result must have the camera bit set by its
  // keyword and the entity bit cleared by no_entity_collision.
  EXPECT_EQ(m->get_flags() & (cg_mesh::camera_collision | cg_mesh::entity_collision), cg_mesh::camera_collision);
  EXPECT_EQ(out, "Bad keyword bogus in collision_flags section\n");
}

TEST_F(entity_file_test, a_capsule_beyond_any_entity_s_reach_is_reported_and_the_capsule_kept)
{
  // Each string spoils one value of an otherwise sound capsule: a coordinate far too large, one
  // far too low, a negative radius and a huge radius.
  const char* damaged[] = {"end 9999999990 0.7 0", "base 0 -1e9 0", "radius -0.5", "radius 1e30"};
  for (const char* words : damaged)
  {
    auto e = read_ent("m\\cap.ent", "collide capsule chunkend chunkend\n");
    read_enx(*e, "m\\cap.enx", "collision_data: capsule: base 0 0.3 0 end 0 0.7 0 radius 0.45 chunkend chunkend\n");
    // Taken as a copy, not a reference, because the next read works on the same capsule and a
    // reference would be compared with itself.
    const capsule good = static_cast<collision_capsule*>(e->get_colgeom())->get_capsule();
    const std::string out =
        read_enx(*e, "m\\cap.enx", std::string("collision_data: capsule: ") + words + " chunkend chunkend\n");
    EXPECT_TRUE(contains(out, "error reading m\\cap.enx: a capsule's base, end or radius lies beyond any entity's reach"))
        << words << ": " << out;
    const capsule& c = static_cast<collision_capsule*>(e->get_colgeom())->get_capsule();
    // The old values must all survive, not just the one the damaged text named.
    EXPECT_TRUE(c.base.x == good.base.x && c.base.y == good.base.y && c.end.x == good.end.x &&
                c.end.y == good.end.y && c.radius == good.radius)
        << words;
  }
}

TEST_F(entity_file_test, includes_are_read_and_a_self_include_stops)
{
  entity e(entity_id("INC"), 0);
  disc.write("m\\part.enx", "entity_flags: cover chunkend\n");
  // An include names its file in full and needs no chunkend. A missing one is reported by name,
  // and what the first include set stays set.
  std::string out = read_enx(e, "m\\main.enx", "enx_include m\\part.enx\nenx_include m\\absent.enx\n");
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_COVER));
  EXPECT_EQ(out, "ENX include file 'm\\absent.enx' does not exist\n");

  // The file includes itself before its own flags. The flag is expected anyway, so reading carries
  // on after the include is refused.
  out = read_enx(e, "m\\loop.enx", "enx_include m\\loop.enx\nentity_flags: smallcrawl chunkend\n");
  EXPECT_NE(out, "") << "a file that includes itself ends with a report";
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_SMALLCRAWL));
}

TEST_F(entity_file_test, nested_includes_stop_at_the_limit)
{
  // The chain is 20 files longer than the limit, so the flag in its last file lies well out of
  // reach.
  constexpr int chain = entity::max_enx_includes + 20;
  for (int i = 1; i < chain; ++i)
    disc.write("m\\c" + std::to_string(i) + ".enx", "enx_include m\\c" + std::to_string(i + 1) + ".enx\n");
  disc.write("m\\c" + std::to_string(chain) + ".enx", "entity_flags: cover chunkend\n");
  entity e(entity_id("DEEP"), 0);
  const std::string out = read_enx(e, "m\\c0.enx", "enx_include m\\c1.enx\n");
  // c0 is opened by the test and is not itself an include. c1 up to the limit are read, so the
  // first one refused is the limit plus one.
  const std::string next = "m\\c" + std::to_string(entity::max_enx_includes + 1) + ".enx";
  EXPECT_EQ(out, "Possible circular reference in enx_include_files (next one '" + next + "')\n");
  EXPECT_FALSE(e.get_ext_flag(EXFLAG_COVER));
}

TEST_F(entity_file_test, items_are_made_through_the_maker_and_checked)
{
  entity e(entity_id("HOLDER"), 0);
  // Four names cover the cases: two items, a plain entity that is no item, and nothing made at
  // all. The last two are reported and do not take a place in the list.
  const std::string out = read_enx(e, "m\\holder.enx", "items: COIN_A COIN_B ROCK MISSING_X chunkend\n");
  EXPECT_EQ(maker.dirs[0], "items\\");
  ASSERT_EQ(e.get_num_items(), 2);
  // The name is made from INV_, the holder's name and the item's number, which keeps the items of
  // one holder apart.
  EXPECT_EQ(e.get_item(0)->get_name(), "INV_HOLDER0");
  EXPECT_EQ(e.get_item(1)->get_name(), "INV_HOLDER1");
  EXPECT_FALSE(e.get_item(0)->is_visible());
  EXPECT_TRUE(contains(out, "m\\holder.enx: items: 'ROCK' is not an item")) << out;
  EXPECT_TRUE(contains(out, "m\\holder.enx: items: 'MISSING_X' is not an item")) << out;
}

TEST_F(entity_file_test, brain_weapons)
{
  entity e(entity_id("THUG"), 0);
  // The names are lower case in the file but reach the maker in upper case. COIN is an item that
  // cannot be held and MISSING is nothing, so each is refused with its own message.
  const std::string out = read_enx(e, "m\\thug.enx", "non_ai_weapons: knife coin missing chunkend\n");
  EXPECT_EQ(maker.asked, (std::vector<std::string>{"KNIFE", "COIN", "MISSING"}));
  ASSERT_EQ(e.get_num_items(), 1);
  const auto* knife = static_cast<const handheld_item*>(e.get_item(0));
  EXPECT_TRUE(knife->is_brain_weapon());
  EXPECT_TRUE(knife->is_common_brain_weapon());
  EXPECT_TRUE(knife->is_drawn());
  EXPECT_TRUE(contains(out, "Entity weapon: entity COIN is not an handheld item")) << out;
  EXPECT_TRUE(contains(out, "Entity weapon: entity MISSING is not an item")) << out;
}

TEST_F(entity_file_test, scene_instance_sections)
{
  entity e(entity_id("PLACED"), 0);
  // One text serves several parse_instance calls in a row; each goes on from where the one before
  // stopped.
  disc.write("m\\scene.txt",
             "status 5 lighting: max_lights 2 chunkend invuln\n"
             "special_target\n"
             "mass 1 chunkend\n"
             "items gun\\GUN_A.ent chunkend chunkend\n"
             "bogus_label\n");
  chunk_file f;
  f.open("m\\scene.txt", chunk_file::text_only | 1);
  bool answer = false;
  // The label is passed in rather than read from the file, so the file must stand at the first
  // word after it.
  std::string out = reports_of([&] { answer = e.parse_instance("entity", f); });
  EXPECT_TRUE(answer) << "the lighting sub-section ends the section";
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_HAS_STATUS));
  EXPECT_FALSE(e.get_ext_flag(EXFLAG_INVULNERABLE));

  stringx label;
  // "invuln" follows the sub-section that ended the call, so it is still unread and its flag is
  // not set. Reading it here moves the file on to the next word.
  serial_in(f, &label);
  EXPECT_EQ(label, "invuln");
  EXPECT_TRUE(e.parse_instance("special_target", f));
  EXPECT_TRUE(e.is_special_target());
  // special_target takes no data from the file, so the word itself is still waiting. It is read
  // away here to let the physics section start at "mass".
  serial_in(f, &label);
  EXPECT_TRUE(e.parse_instance("physics:", f));
  EXPECT_NE(e.physical_ifc(), nullptr);
  out = reports_of([&] { EXPECT_TRUE(e.parse_instance("entity", f)); });
  EXPECT_EQ(out, "");
  // The ".ent" ending is taken off before the maker is asked.
  EXPECT_EQ(maker.asked.back(), "gun\\GUN_A") << "the name keeps its folder";
  EXPECT_EQ(maker.dirs.back(), "gun\\");
  EXPECT_EQ(e.get_num_items(), 1);
  EXPECT_EQ(world.get_guaranteed_active().size(), 1u);
  // The next word is bogus_label, which the entity section does not know, so the answer turns
  // false.
  EXPECT_FALSE(e.parse_instance("entity", f)) << "an unknown label ends the section";
  EXPECT_FALSE(e.parse_instance("nothing_known", f));
}

TEST_F(entity_file_test, template_copies)
{
  disc.write("a.ani", anim_info_source{"", {{"IDLE", {{1, "", {}}}}}}.text());
  // The barrel is not movable, so its collision mesh is shared through the bank, which the
  // reference counts below rely on.
  auto templ = read_ent("m\\barrel.ent", "collide meshfile barrel chunkend\nchunkend\n");
  read_enx(*templ, "m\\barrel.enx",
           "physics: chunkend\nsound_interface: chunkend\ndamage_interface: chunkend\n"
           "animation: ani_file a.ani chunkend\nnon_ai_weapons: knife chunkend\nitems: COIN chunkend\n");
  templ->physical_ifc()->set_mass(7.0f);
  templ->damage_ifc()->set_hit_points(12);
  // COVER describes the object and is copied. CONGLOM_MEMBER must not be, and both are set here to
  // show the difference.
  templ->set_ext_flag(EXFLAG_COVER | EXFLAG_CONGLOM_MEMBER, true);

  std::unique_ptr<entity> copy(templ->make_instance(entity_id("BARREL_2"), 0));
  EXPECT_EQ(copy->get_colgeom(), templ->get_colgeom()) << "a shared mesh is shared again";
  // One reference for the template and one for the copy.
  EXPECT_EQ(cg_mesh_bank.ref_count(static_cast<cg_mesh*>(copy->get_colgeom())), 2);
  EXPECT_TRUE(copy->get_flag(EFLAG_HAS_COLGEOM));
  EXPECT_EQ(copy->physical_ifc()->get_mass(), 7.0f);
  EXPECT_EQ(copy->damage_ifc()->get_hit_points().current, 12);
  EXPECT_EQ(copy->sound_ifc()->get_sound_groups(), templ->sound_ifc()->get_sound_groups());
  ASSERT_NE(templ->animation_ifc()->get_table(), nullptr);
  EXPECT_EQ(copy->animation_ifc()->get_table(), templ->animation_ifc()->get_table());
  EXPECT_EQ(copy->ai_ifc(), nullptr) << "no brain in the template, none in the copy";
  EXPECT_TRUE(copy->get_ext_flag(EXFLAG_INSTANCE));
  EXPECT_TRUE(copy->get_ext_flag(EXFLAG_COVER));
  EXPECT_FALSE(copy->get_ext_flag(EXFLAG_CONGLOM_MEMBER));
  // The template holds a knife and a coin. The knife came in as a weapon and is copied; the coin
  // is not.
  ASSERT_EQ(copy->get_num_items(), 1) << "only common brain weapons are copied";
  EXPECT_TRUE(copy->get_item(0)->is_a_handheld_item());
  // The copy gets a knife object of its own, not the template's.
  EXPECT_NE(copy->get_item(0), templ->get_item(0));

  // Destroying the copy must drop only its own reference, leaving the template's mesh in place.
  copy.reset();
  EXPECT_EQ(cg_mesh_bank.ref_count(static_cast<cg_mesh*>(templ->get_colgeom())), 1);

  // The opposite case: a movable entity with a capsule, which each instance must own for itself.
  auto mover = read_ent("m\\cart.ent", "collide capsule chunkend chunkend\n", nullptr, EFLAG_MOVABLE);
  std::unique_ptr<entity> cart(mover->make_instance(entity_id("CART_2"), 0));
  ASSERT_NE(cart->get_colgeom(), nullptr);
  EXPECT_NE(cart->get_colgeom(), mover->get_colgeom()) << "a private shape is copied";
  EXPECT_EQ(cart->get_colgeom()->get_type(), collision_geometry::CAPSULE);
}

TEST_F(entity_file_test, old_style_files)
{
  disc.write("m\\statue.tbb", "radius 3 chunkend\n");
  // This form goes by position: the third word is the visual and the last word of the line is the
  // collision shape.
  disc.write("m\\statue.ent", "name kind statue.tbb detail: 1 2 lo hi capsule\nrest of file\n");
  std::unique_ptr<entity> e;
  // The last argument decides what happens to the file: false leaves the shared stream open for a
  // derived class to read on, true closes it.
  reports_of([&] { e = std::make_unique<entity>(stringx("m\\statue"), entity_id("STATUE"), ENTITY, false); });
  ASSERT_NE(e->get_vrep(), nullptr);
  EXPECT_EQ(e->get_vrep()->get_name(), "m\\statue.tbb");
  ASSERT_NE(e->get_colgeom(), nullptr);
  EXPECT_EQ(e->get_colgeom()->get_type(), collision_geometry::CAPSULE);
  EXPECT_TRUE(e->are_collisions_active());
  ASSERT_NE(entity::my_fs.get_mode(), 0) << "left open for the derived reader";
  stringx next;
  serial_in(entity::my_fs, &next);
  // "rest" is the first word after the shape, so the constructor read its own words and no more.
  EXPECT_EQ(next, "rest");
  // my_fs is one static stream for all entities, so it is closed here before the next constructor
  // opens it.
  entity::my_fs.close();

  disc.write("m\\post.ent", "a b post.tbb none\n");
  reports_of([&] { e = std::make_unique<entity>(stringx("m\\post"), entity_id("POST"), ENTITY, true); });
  EXPECT_EQ(e->get_colgeom(), nullptr);
  EXPECT_EQ(entity::my_fs.get_mode(), 0);
  // A missing file is reported and the constructor still completes; it does not throw.
  const std::string out =
      reports_of([&] { e = std::make_unique<entity>(stringx("m\\nowhere"), entity_id("GONE"), ENTITY, true); });
  EXPECT_NE(out, "");
}
