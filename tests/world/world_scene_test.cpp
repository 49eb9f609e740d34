/*
 * Loads small two-room levels from files written to a temporary disc and checks what the loaders
 * make of them, then steps the world to check triggers, active and timed entities, pools and
 * removal. load() writes the scene text, has the world read it and returns the messages reported
 * on the way, so a test can assert on both the result and the complaints. Entities made by the
 * loader or by the maker end up in the world, where find() and get_entity look them up by name.
 * The maker, the triggers, the material bank and the hooks are global, so parts of one test can
 * reach into the next unless they are emptied. The last group also covers a bare world without the
 * level fixture.
 */
#include "world/world_dynamics_system.h"
#include "world/world_state.h"

#include "core/chunk_file.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/text_file.h"
#include "core/signal.h"
#include "entity/anim_id_manager.h"
#include "entity/box_trigger_interface.h"
#include "entity/entity.h"
#include "entity/polytube.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "entity/item.h"
#include "platform/gfx/vrx_mesh.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/mesh_writer.h"
#include "geometry/collision_geometry.h"
#include "level/entity_maker.h"
#include "level/level_services.h"
#include "geometry/terrain.h"
#include "visual/material.h"
#include "world/trigger.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Gives each extension one search folder, the top of the disc. The decoy bat.ent further down
// depends on a bare .ent name being found there.
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n";

// Counts each trigger signal raised, by trigger name and signal id.
std::map<std::string, int> raised;

// The cast holds because listen() registers this function on the signals of triggers alone.
// Triggers without a name share the key prefix ANONYMOUS, so their counts add up in one entry.
void count_signal(signaller* s, const char* what)
{
  raised[static_cast<trigger*>(s)->get_name().c_str() + std::string(what)]++;
}

// These live as long as the program, since they are given at registration and come back as the
// callback's second argument when the signal is raised.
char enter_text[] = ":ENTER";
char leave_text[] = ":LEAVE";

// A level on a temporary disc, with the registries and managers that start-up makes.
class world_level : public level_fixture
{
protected:
  // The test framework builds a new fixture for each test, so the global counts start empty every
  // time. The files must be on the disc before a test calls load(), because scenes refer to them
  // by name.
  world_level() : level_fixture(search_paths)
  {
    raised.clear();
    disc.write("levels\\door.txtmesh", two_room_portal_mesh());
    disc.write("levels\\two.terx", two_room_terrain().items().as_text());
    disc.write("levels\\crate.ent", "NEWENT\nnode crate_node\nentity\nchunkend\n");
    disc.write("levels\\box.ent", "NEWENT\nnode box_node\nentity\nchunkend\n");
    disc.write("levels\\lamp.ent", "NEWENT node lamp_node animid \"glow\" entity chunkend\n");
    disc.write("levels\\oldie.ent", "ENTITY\n");
  }

  // Writes the companion .sin only if text for it is given. Without it the loader reports that the
  // SIN file was not found, and one written by an earlier load() in the same test stays on the
  // disc.
  std::string load(const std::string& scn, const std::string& sin = "")
  {
    disc.write("levels\\two.scn", scn);
    if (!sin.empty())
      disc.write("levels\\two.sin", sin);
    return reports_of([&] { world->load_scene(stringx("levels\\two"), stringx("hero")); });
  }

  // Gives null when no entity in the world has the name, which tests use to show that a bad entry
  // made nothing.
  entity* find(const char* name) { return world->get_entity(stringx(name)); }

  // Both signals go to the same function, and the text handed over tells them apart.
  void listen(trigger* t)
  {
    t->signal_ptr(trigger::ENTER)->add_callback(count_signal, enter_text, false);
    t->signal_ptr(trigger::LEAVE)->add_callback(count_signal, leave_text, false);
  }

  // The entity joins the world first, then becomes hero 0, then is moved. Its region is not
  // computed here; a test that depends on the hero's region calls compute_sector itself.
  entity* add_hero(const vector3d& at)
  {
    hero = new entity(entity_id("HERO"), ENTITY, EFLAG_VISIBLE);
    world->add_to_entities(hero);
    world->set_hero(0, hero);
    move(hero, at);
    return hero;
  }

  // Starts from the identity, so any rotation the entity had is lost. The position is applied
  // before the entity is told of the change, and its region is left as it was.
  static void move(entity* e, const vector3d& p)
  {
    po where = po_identity_matrix;
    where.set_position(p);
    e->set_rel_po(where);
    e->dirty_family(false);
    e->po_changed();
  }

  entity* hero = nullptr;
};

// The three lines each scene starts with: its name, its terrain file and its script. The tests
// append their sections to this.
const char header[] = "two_rooms\ntwo.terx\nno_script\n";

TEST_F(world_level, a_scene_places_entities_from_their_files_and_copies_later_placements)
{
  // CRATE_A, B and C share one file, so the later two are copies of the first. Status 516 is
  // 0x204, that is 0x200 and 0x4 together, so CRATE_C must be both beamable and hidden. LAMP's po
  // lists three axes and then the position -1 2 1.
  const std::string reports = load(std::string(header) +
                                   "entities:\n"
                                   "entity CRATE_A levels\\crate pos -2.5 1 0 chunkend\n"
                                   "entity CRATE_B levels\\crate pos 2.5 1 0 chunkend\n"
                                   "entity CRATE_C levels\\crate pos 2.5 1 -1 status 516 chunkend\n"
                                   "entity BOX levels\\box pos 2.5 1 1 status 4 chunkend\n"
                                   "entity LAMP levels\\lamp po 1 0 0 0 1 0 0 0 1 -1 2 1 chunkend\n"
                                   "entity OLD levels\\oldie pos 3 1 1 status 1 chunkend\n"
                                   "chunkend\n");
  ASSERT_NE(world->get_the_terrain(), nullptr);
  EXPECT_EQ(world->get_script_file_name(), "no script file");
  entity* a = find("CRATE_A");
  entity* b = find("CRATE_B");
  entity* box = find("BOX");
  entity* lamp = find("LAMP");
  entity* old = find("OLD");
  ASSERT_TRUE(a && b && box && lamp && old) << reports;
  EXPECT_NEAR(a->get_abs_position().x, -2.5f, 1e-6f);
  EXPECT_NEAR(lamp->get_abs_position().z, 1.0f, 1e-6f);
  EXPECT_TRUE(a->is_visible());
  EXPECT_TRUE(b->is_visible());
  entity* c = find("CRATE_C");
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->is_visible()) << "status 0x4 hides a copy too";
  EXPECT_TRUE(c->get_ext_flag(EXFLAG_BEAMABLE)) << "status 0x200 marks it";
  EXPECT_FALSE(a->get_ext_flag(EXFLAG_BEAMABLE));
  EXPECT_FALSE(box->is_visible()) << "status bit 0x4 makes it invisible";
  EXPECT_EQ(lamp->get_anim_id(), anim_ids.anim_id("glow"));
  EXPECT_TRUE(old->is_active());
  // The template is filed under the entity file's name in capitals, not under the name of the
  // entity that was placed.
  EXPECT_EQ(world->find_template(stringx("CRATE")), a) << "the first crate is the template";
  EXPECT_EQ((*a->get_region()->get_data())->get_name(), "west");
  EXPECT_EQ((*b->get_region()->get_data())->get_name(), "east");
  // load() was called without companion text, so the absent file has to show up in the reports.
  EXPECT_NE(reports.find("SIN file 'two.sin' not found!"), std::string::npos);
}

TEST_F(world_level, an_extension_file_beside_the_entity_file_completes_the_entity)
{
  // The quad spans 1 by 2 by 1, so its half sizes are 0.5, 1 and 0.5, and its bounding radius is
  // the root of 0.25 + 1 + 0.25, about 1.22.
  const vector3d corners[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}, {-0.5f, 2, 0.5f}};
  disc.write("levels\\body.txtmesh", write_quad_txtmesh(corners));
  disc.write("levels\\body.ent", "NEWENT\nnode body\nentity\nvrextern body.txtmesh chunkend\n"
                                 "collide capsule chunkend\nchunkend\n");
  // The capsule covers the same height as the mesh: 0.5 - 0.5 = 0 at the bottom and 1.5 + 0.5 = 2
  // at the top.
  disc.write("levels\\body.enx", "physics:\nmass 3\nchunkend\n"
                                 "collision_data:\ncapsule:\nbase 0 0.5 0\nend 0 1.5 0\nradius 0.5\n"
                                 "chunkend\nchunkend\n");
  disc.write("levels\\oldie.enx", "physics:\nmass 2\nchunkend\n");
  const std::string reports = load(std::string(header) +
                                   "entities:\n"
                                   "entity BODY levels\\body pos -2 0 0 status 129 chunkend\n"
                                   "entity COPY levels\\body pos -2 0 2 status 129 chunkend\n"
                                   "entity OLD levels\\oldie pos 3 1 1 chunkend\n"
                                   "entity CRATE levels\\crate pos 1 1 1 chunkend\n"
                                   "chunkend\n");
  entity* body = find("BODY");
  entity* copy = find("COPY");
  ASSERT_TRUE(body && copy && find("OLD") && find("CRATE")) << reports;
  ASSERT_NE(body->physical_ifc(), nullptr) << reports;
  EXPECT_FLOAT_EQ(body->physical_ifc()->get_mass(), 3.0f);
  EXPECT_TRUE(body->physical_ifc()->is_flagged(physical_interface::ENABLED | physical_interface::GRAVITY));
  // The cast relies on body.ent asking for a capsule. With another kind of collision geometry it
  // would read the wrong type.
  const auto* cap = static_cast<const collision_capsule*>(body->get_colgeom());
  ASSERT_NE(cap, nullptr);
  EXPECT_FLOAT_EQ(cap->get_capsule().radius, 0.5f);
  EXPECT_FLOAT_EQ(cap->get_capsule().end.y, 1.5f);
  // The radius is the visual's: the bounding radius of its mesh.
  EXPECT_NEAR(body->get_radius(), std::sqrt(0.25f + 1.0f + 0.25f), 1e-5f);
  ASSERT_NE(copy->physical_ifc(), nullptr) << "a copy takes the template's physics";
  EXPECT_FLOAT_EQ(copy->physical_ifc()->get_mass(), 3.0f);
  ASSERT_NE(find("OLD")->physical_ifc(), nullptr) << "old-style files have extension files too";
  EXPECT_FLOAT_EQ(find("OLD")->physical_ifc()->get_mass(), 2.0f);
  // The crate has no extension file, so physics must not appear by default or spill over from the
  // entities placed before it.
  EXPECT_EQ(find("CRATE")->physical_ifc(), nullptr);
}

TEST_F(world_level, a_scene_that_ends_early_names_a_missing_script_or_holds_what_no_section_can_is_reported_with_the_file)
{
  // Each row pairs a scene text with a piece of the message it must cause. The rows without a
  // message guard against false alarms: a file may end right after its last section or with one
  // more chunkend. The entitieS: row shows that section names are matched by exact case.
  const struct
  {
    std::string scn;
    const char* reported; // null: the file is whole
  } cases[] = {
      {"two_rooms\ntwo.terx\n", "levels\\two.scn: the file ends early, in its header"},
      {"two_rooms\ntwo.terx\nscript_file: two",
       "levels\\two.scn: its header names the script file 'two', which is not on the disc"},
      {std::string(header) + "entities:\nentity CRATE_A levels\\crate pos -2.5 1", "inside its \"entities:\" section"},
      {std::string(header) + "entities:\nchunkend\ntriggers:\nt_ok point 2 1 0 0.5\n",
       "inside its \"triggers:\" section"},
      {std::string(header) + "entities:\nentity CRATE_A levels\\crate pos -2.5 1 0 chunkend\nchunkend\n", nullptr},
      {std::string(header) + "entities:\nchunkend\nchunkend\n", nullptr},
      {std::string(header) + "entitieS:\nentity CRATE_A levels\\crate pos -2.5 1 0 chunkend\nchunkend\nchunkend\n",
       "levels\\two.scn: 'entitieS:' is not a section of a scene file"},
      {std::string(header) + "entities:\nentity CRATE_A levels\\crate pos -2.5 -99999999 0 chunkend\nchunkend\n",
       "levels\\two.scn: entity CRATE_A's pos lies beyond any level's reach"},
      {std::string(header) + "entities:\nentity CRATE_A levels\\crate pos -2.5 1 0 lookat 0 99999999916.5 0 chunkend\nchunkend\n",
       "levels\\two.scn: entity CRATE_A's lookat lies beyond any level's reach"},
      {std::string(header) + "crawl_boxes:\ncrawlbox type 2 pos -2 1e9 0 chunkend\nchunkend\n",
       "levels\\two.scn: a crawl box's pos lies beyond any level's reach"},
      {std::string(header) + "camera_boxes:\ncambox pos 2 1 -1e9 chunkend\nchunkend\n",
       "levels\\two.scn: a camera box's pos lies beyond any level's reach"},
  };
  for (const auto& c : cases)
  {
    // Names the scene text in any failure, since all the rows run through the same lines.
    SCOPED_TRACE(c.scn);
    // Triggers and pools live outside the world but refer to its entities, so they are emptied
    // before the old world is replaced.
    triggers.purge();
    maker.purge_entity_cache();
    // The assignment destroys the previous row's world. g_world_ptr is a plain pointer and has to
    // be aimed at the new one by hand before anything is loaded.
    world = std::make_unique<world_dynamics_system>();
    g_world_ptr = world.get();
    // A companion that holds just its end mark, so that the scene file is the one at fault in each
    // row.
    const std::string reports = load(c.scn, "chunkend\n");
    if (c.reported)
      EXPECT_NE(reports.find(c.reported), std::string::npos) << reports;
    else
      EXPECT_TRUE(reports.find("ends early") == std::string::npos && reports.find("is not a section") == std::string::npos)
          << reports;
  }
}

TEST_F(world_level, box_and_sound_sections_fill_the_world_after_a_skipped_section)
{
  // A cube of side 2: six planes, each a normal and a distance of 1, followed by the corners of
  // its bounding box.
  const std::string box = std::string(convex_box_tag) +
                          " planes 1 0 0 1  -1 0 0 1  0 1 0 1  0 -1 0 1  0 0 1 1  0 0 -1 1 "
                          "bbox -1 -1 -1 1 1 1 chunkend";
  // The variants section has no chunkend of its own. The sounds and boxes after it are found only
  // if skipping stops at the next section's name.
  const std::string reports = load(std::string(header) + "variants:\nred blue\n"
                                   "region_ambient_sounds:\nwest wind 0.5\nchunkend\n"
                                   "crawl_boxes:\ncrawlbox " + box + " type 2 pos -2 1 0 forced 1 chunkend\nchunkend\n"
                                   "camera_boxes:\ncambox " + box + " pos 2 1 0 forcergn east chunkend\nchunkend\n",
                                   "chunkend\n");
  EXPECT_EQ(reports.find("unknown"), std::string::npos) << reports;
  region_node* west = world->get_the_terrain()->find_region(stringx("west"));
  ASSERT_NE(west, nullptr);
  EXPECT_EQ((*west->get_data())->get_region_ambient_sound(), "wind");
  EXPECT_EQ((*west->get_data())->get_region_ambient_sound_volume(), 0.5f);
  ASSERT_EQ(world->get_crawl_boxes().size(), 1u) << reports;
  const crawl_box& crawl = *world->get_crawl_boxes()[0];
  EXPECT_EQ(crawl.type, 2);
  EXPECT_TRUE(crawl.forced);
  EXPECT_EQ(crawl.position.x, -2.0f);
  EXPECT_EQ(crawl.box.bbox_max.z, 1.0f);
  ASSERT_EQ(world->get_camera_boxes().size(), 1u) << reports;
  const camera_box& camera = *world->get_camera_boxes()[0];
  EXPECT_EQ(camera.position.x, 2.0f);
  // forcergn east names the region outright, so the box lists that one and no other.
  ASSERT_EQ(camera.regions.size(), 1u);
  EXPECT_EQ((*camera.regions[0]->get_data())->get_name(), "east");
}

TEST_F(world_level, bad_names_are_reported_and_skipped_without_losing_what_follows)
{
  // Sound entries are mixed with bad ones, so that a reader which loses its place after an error
  // also loses something checked below. The unknown kind, the absent file, the repeated name and
  // the unknown region each stand before more input that must still be read. In the companion, a
  // second entities: chunk follows the paths and is skipped with a report.
  const std::string reports =
      load(std::string(header) +
               "entities:\n"
               "entity GOOD levels\\crate pos -1 1 0 chunkend\n"
               "bogus WHAT levels\\crate pos 1 1 0 flavour chunkend\n"
               "entity MISSING levels\\nofile pos 1 1 0 chunkend\n"
               "entity GOOD levels\\crate pos 2 1 0 chunkend\n"
               "entity AFTER levels\\crate pos 2 1 1 forcergn nowhere chunkend\n"
               "chunkend\n"
               "entity_info:\n"
               "NOBODY status 4 chunkend\n"
               "AFTER chunkend\n"
               "chunkend\n"
               "triggers:\n"
               "t_bad box 1 2 3 chunkend\n"
               "t_ok point 2 1 0 0.5\n"
               "chunkend\n",
           "entities:\nentity SIN_ONE levels\\crate pos 1 1 1 chunkend\nchunkend\n"
           "paths:\nchunkend\nentities:\n");
  EXPECT_NE(reports.find("Unknown chunk bogus in entity list."), std::string::npos) << reports;
  EXPECT_NE(reports.find("Couldn't open 'levels\\nofile.ent'."), std::string::npos) << reports;
  EXPECT_NE(reports.find("entity 'GOOD' is placed twice"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Entity force_region: unknown region: nowhere"), std::string::npos) << reports;
  EXPECT_NE(reports.find("unknown entity 'NOBODY' in entity_specs section"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Unknown trigger type \"box\" on trigger \"t_bad\""), std::string::npos) << reports;
  EXPECT_NE(reports.find("Finished reading SIN file. Skipping chunk 'entities:'"), std::string::npos) << reports;
  EXPECT_EQ(find("WHAT"), nullptr);
  EXPECT_EQ(find("MISSING"), nullptr);
  ASSERT_NE(find("GOOD"), nullptr);
  // The refused duplicate asked for x = 2, so -1 shows that it neither replaced nor moved the
  // first.
  EXPECT_NEAR(find("GOOD")->get_abs_position().x, -1.0f, 1e-6f) << "the first placement stands";
  // An unknown region name costs the entity its forced region, but not its place in the world.
  ASSERT_NE(find("AFTER"), nullptr);
  ASSERT_NE(find("SIN_ONE"), nullptr);
  // The flag sets apart what came from the companion file: SIN_ONE was placed there, AFTER in the
  // scene itself.
  EXPECT_TRUE(find("SIN_ONE")->get_ext_flag(EXFLAG_COMPANION_PLACED));
  EXPECT_FALSE(find("AFTER")->get_ext_flag(EXFLAG_COMPANION_PLACED));
  EXPECT_EQ(triggers.find_instance(stringx("t_bad")), nullptr);
  EXPECT_NE(triggers.find_instance(stringx("t_ok")), nullptr) << "the entry after the bad one is read";
}

TEST_F(world_level, triggers_raise_enter_and_leave_as_the_hero_moves_frame_by_frame)
{
  // The point trigger has radius 1 around (-2, 1, 0), the plane passes through the origin facing
  // +x, and the box is a cube reaching 1 each way from (2, 1, 0). BOX_TRIGGER stands where the
  // other entities name a file.
  load(std::string(header) +
       "entities:\n"
       "entity BOX BOX_TRIGGER pos 2 1 0 trigger " + convex_box_tag + " planes "
       "1 0 0 1  -1 0 0 1  0 1 0 1  0 -1 0 1  0 0 1 1  0 0 -1 1 "
       "bbox -1 -1 -1 1 1 1 chunkend chunkend chunkend\n"
       "chunkend\n"
       "triggers:\n"
       "t_point point -2 1 0 1\n"
       "t_plane plane 0 0 0 1 0 0 forcergn east chunkend\n"
       "t_region region west chunkend\n"
       "chunkend\n");
  trigger* point = triggers.find_instance(stringx("t_point"));
  trigger* plane = triggers.find_instance(stringx("t_plane"));
  trigger* rgn = triggers.find_instance(stringx("t_region"));
  ASSERT_TRUE(point && plane && rgn);
  entity* box_owner = find("BOX");
  ASSERT_NE(box_owner, nullptr);
  ASSERT_NE(box_owner->box_trigger_ifc(), nullptr);
  // The box trigger is made here from its owning entity and has no name, so its signals are
  // counted under ANONYMOUS.
  trigger* box = triggers.new_box_trigger(box_owner);
  ASSERT_NE(box, nullptr);
  for (trigger* t : {point, plane, rgn, box})
    listen(t);
  EXPECT_EQ(plane->get_regions().size(), 1u);

  add_hero({-2.0f, 1.0f, 0.5f});
  struct step
  {
    vector3d at;
    std::map<std::string, int> expected;
  };
  // The expected counts are running totals, since nothing is cleared between steps. Step two moves
  // 0.1 inside the same triggers and adds nothing. Step three crosses to the east and stands
  // exactly on the box's face at z = 1, which counts as inside; step four, at 1.01, is outside and
  // raises the leave.
  const step steps[] = {
      {{-2.0f, 1.0f, 0.5f}, {{"t_point:ENTER", 1}, {"t_region:ENTER", 1}}},
      {{-2.0f, 1.0f, 0.6f}, {{"t_point:ENTER", 1}, {"t_region:ENTER", 1}}},
      {{2.0f, 1.0f, 1.0f},
       {{"t_point:ENTER", 1}, {"t_region:ENTER", 1}, {"t_point:LEAVE", 1}, {"t_region:LEAVE", 1},
        {"t_plane:ENTER", 1}, {"ANONYMOUS:ENTER", 1}}},
      {{2.0f, 1.0f, 1.01f},
       {{"t_point:ENTER", 1}, {"t_region:ENTER", 1}, {"t_point:LEAVE", 1}, {"t_region:LEAVE", 1},
        {"t_plane:ENTER", 1}, {"ANONYMOUS:ENTER", 1}, {"ANONYMOUS:LEAVE", 1}}},
  };
  for (const step& s : steps)
  {
    move(hero, s.at);
    // move() does not update the region, and the region trigger and the plane forced to the east
    // depend on it, so it is computed before the frame runs.
    hero->compute_sector(*world->get_the_terrain(), false);
    world->frame_advance(1.0f / 60.0f);
    EXPECT_EQ(raised, s.expected) << "hero at " << s.at.x << " " << s.at.y << " " << s.at.z;
  }
  EXPECT_EQ(world->get_active_entities().size(), 0u);
}

TEST_F(world_level, purged_triggers_leave_the_regions_they_were_in)
{
  load(std::string(header) + "triggers:\nt_west point -2.5 1 0 0.5 forcergn west chunkend\nchunkend\nchunkend\n");
  region* west = *world->get_the_terrain()->find_region(stringx("west"))->get_data();
  // Counts only the entries that are not null, so an emptied slot in the region's list is not
  // taken for a trigger.
  const auto listed = [&] {
    int n = 0;
    for (trigger* t : west->get_triggers())
      n += t != nullptr;
    return n;
  };
  ASSERT_EQ(listed(), 1);
  // The terrain and its regions outlive the triggers, so a trigger that goes must take its pointer
  // out of the region's list, or a later walk would reach freed memory.
  triggers.purge();
  EXPECT_EQ(listed(), 0);
}

TEST_F(world_level, a_trigger_forgets_an_occupant_that_is_destroyed)
{
  load(std::string(header));
  add_hero({0.0f, 1.0f, 0.0f});
  trigger* t = triggers.new_point_trigger({0.0f, 1.0f, 0.0f}, 2.0f);
  // With multiple entrance the trigger keeps track of who is inside, which contained() then
  // answers from.
  t->multiple_entrance = true;
  listen(t);
  world->frame_advance(0.1f);
  ASSERT_TRUE(t->contained(hero, false));
  EXPECT_EQ(t->get_triggering_entity(), hero);
  // The trigger and the world's hero slot both hold pointers to this entity. Destroying it has to
  // clear them both, as the next checks show.
  world->destroy_entity(hero);
  EXPECT_FALSE(t->is_occupied());
  EXPECT_EQ(t->get_triggering_entity(), nullptr);
  EXPECT_EQ(world->get_hero_ptr(0), nullptr);
  // A further frame runs over the trigger once its occupant is gone. The enter count staying at 1
  // shows that nobody is taken to have come in again.
  world->frame_advance(0.1f);
  EXPECT_EQ(raised["ANONYMOUS:ENTER"], 1);

  // A box trigger whose owner is gone, or that never had a box, is never inside.
  entity* owner = new entity(entity_id("OWNER"), ENTITY, 0);
  world->add_to_entities(owner);
  EXPECT_EQ(triggers.new_box_trigger(owner), nullptr);
  // The trigger can be made once the owner has the interface, even though no box was ever set in
  // it; before that, the call gave null.
  owner->create_box_trigger_ifc();
  trigger* b = triggers.new_box_trigger(owner);
  ASSERT_NE(b, nullptr);
  world->destroy_entity(owner);
  // Lives on the stack and is not added to the world, since it is needed only as an argument.
  entity probe(entity_id("PROBE"), ENTITY, 0);
  EXPECT_FALSE(b->triggered(&probe));
}

namespace
{
// While this is null the hook ignores no real entity, so a test switches the effect on and off by
// assigning here and can leave the hook installed.
const entity* ignored_entity = nullptr;
bool ignores(const entity* e) { return e == ignored_entity; }
// Installs the hook for the life of a scope. The destructor also runs when an ASSERT leaves the
// test early, so later tests do not inherit the hook or a pointer to a destroyed hero.
struct ignore_hook
{
  ignore_hook() { g_world_hooks.ignores_triggers = ignores; }
  ~ignore_hook()
  {
    g_world_hooks.ignores_triggers = nullptr;
    ignored_entity = nullptr;
  }
};
} // namespace

// An entity whose brain is ignored by triggers is never inside: a hero so marked sets none
// off, and one listed in a trigger leaves it once marked.
TEST_F(world_level, a_character_ignored_by_triggers_sets_none_off_and_leaves_once_ignored)
{
  load(std::string(header));
  add_hero({0.0f, 1.0f, 0.0f});
  const ignore_hook hook;
  ignored_entity = hero;
  // Two triggers at the same place, one for each mode, because the two keep their occupants
  // differently and both have to obey the hook.
  trigger* single = triggers.new_point_trigger({0.0f, 1.0f, 0.0f}, 2.0f);
  trigger* multiple = triggers.new_point_trigger({0.0f, 1.0f, 0.0f}, 2.0f);
  multiple->multiple_entrance = true;
  for (trigger* t : {single, multiple})
    listen(t);
  world->frame_advance(0.1f);
  EXPECT_TRUE(raised.empty()) << "ignored from the start";
  ignored_entity = nullptr;
  world->frame_advance(0.1f);
  // Both triggers are unnamed and share one key, so 2 means one signal from each.
  EXPECT_EQ(raised["ANONYMOUS:ENTER"], 2);
  ASSERT_TRUE(multiple->contained(hero, false));
  // The hero does not move. Being marked while inside is what has to make him leave.
  ignored_entity = hero;
  world->frame_advance(0.1f);
  EXPECT_EQ(raised["ANONYMOUS:LEAVE"], 2) << "marked while inside, he has left both";
  EXPECT_FALSE(multiple->contained(hero, false));
}

TEST_F(world_level, the_frame_runs_its_steps_in_order)
{
  load(std::string(header));
  // Static because the lambdas capture nothing. It is emptied first, since a repeated run in the
  // same process would still hold the old entries.
  static std::vector<std::string> order;
  order.clear();
  g_world_hooks.style_poll = [] { order.push_back("style"); };
  g_world_hooks.ai_advance = [](float) { order.push_back("ai"); };
  g_world_hooks.cue_manager_advance = [](float) { order.push_back("cues"); };
  g_world_hooks.check_item_pickups = [] { order.push_back("pickups"); };
  g_world_hooks.ai_update_locomotion = [](float) { order.push_back("locomotion"); };
  g_world_hooks.clean_up_particles = [] { order.push_back("particles"); };
  // The frame counter is global and keeps counting across tests, so only the difference means
  // anything.
  const unsigned frames = global_frame_counter;
  world->frame_advance(0.25f);
  world->frame_advance(0.25f);
  const std::vector<std::string> one = {"style", "ai", "cues", "pickups", "locomotion", "particles"};
  std::vector<std::string> two = one;
  // The list for two frames is the list for one, twice over, which also shows that no step runs
  // late into the following frame.
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(order, two);
  EXPECT_EQ(global_frame_counter, frames + 2);
  EXPECT_FLOAT_EQ(get_level_time(), 0.5f);
  EXPECT_FLOAT_EQ(world->get_frame_time(), 0.25f);
}

TEST_F(world_level, guaranteed_active_entities_advance_once_and_time_limited_ones_leave)
{
  load(std::string(header));
  // Adds up the time it is given in place of the usual advance, so being advanced twice in a frame
  // would show as double the time.
  struct counting : entity
  {
    counting(const char* n) : entity(entity_id(n), ENTITY, EFLAG_VISIBLE) {}
    void frame_advance(float dt) override { advanced += dt; }
    float advanced = 0.0f;
  };
  auto* e = new counting("TICKER");
  world->add_to_entities(e);
  e->compute_sector(*world->get_the_terrain(), false);
  world->guarantee_active(e);
  // Asked for twice on purpose: the entity must still be listed once and advanced once per frame.
  world->guarantee_active(e);
  entity* brief = new entity(entity_id("BRIEF"), ENTITY, EFLAG_VISIBLE);
  world->add_to_entities(brief);
  // With frames of 0.1 a lifetime of 0.15 has 0.05 left after the first and runs out in the
  // second. The entity can still be found then, and is gone after the third.
  world->make_time_limited(brief, 0.15f);

  world->frame_advance(0.1f);
  EXPECT_FLOAT_EQ(e->advanced, 0.1f);
  EXPECT_EQ(world->get_active_entities(), std::vector<entity*>{e});
  world->frame_advance(0.1f);
  EXPECT_NE(find("BRIEF"), nullptr) << "its lifetime ran out this frame";
  world->frame_advance(0.1f);
  EXPECT_EQ(find("BRIEF"), nullptr) << "invisible now, it left the world";
  EXPECT_TRUE(world->get_time_limited().empty());
  // Three frames of 0.1, one advance in each.
  EXPECT_FLOAT_EQ(e->advanced, 0.3f);
}

TEST_F(world_level, an_active_entity_starts_its_step_with_no_collision_marks)
{
  load(std::string(header));
  auto* e = new entity(entity_id("BUMPER"), ENTITY, EFLAG_VISIBLE);
  auto* other = new entity(entity_id("OTHER"), ENTITY, EFLAG_VISIBLE);
  world->add_to_entities(e);
  world->add_to_entities(other);
  world->guarantee_active(e);
  physical_interface* phys = e->create_physical_ifc();
  // The marks are planted by hand, as nothing collides here; finding them gone after a frame shows
  // that the step itself cleared them.
  phys->set_flag(physical_interface::COLLIDED_THIS_FRAME | physical_interface::EXT_COLLIDED_LAST_FRAME, true);
  phys->set_last_collided_entity(other);
  world->frame_advance(1.0f / 60.0f);
  EXPECT_FALSE(phys->is_flagged(physical_interface::COLLIDED_THIS_FRAME));
  EXPECT_FALSE(phys->is_flagged(physical_interface::EXT_COLLIDED_LAST_FRAME));
  EXPECT_EQ(phys->get_last_collided_entity(), nullptr);
}

TEST_F(world_level, builders_make_plain_entities_and_timed_effects)
{
  load(std::string(header));
  disc.write("levels\\prop.ent", "ENTITY\n");
  disc.write("levels\\spark.ent", "NEWENT\nnode spark_node\nentity\nchunkend\n");
  entity* prop = nullptr;
  std::string reports = reports_of([&] {
    // The flags go by position, so swapping two of them compiles without complaint. The
    // expectations below show what this row asks for: active, not stationary, walkable, not
    // visible and able to move.
    prop = world->add_entity(stringx("levels\\prop"), true, false, true, false, true, false, true,
                             entity_id("PROP"), ENTITY);
  });
  ASSERT_NE(prop, nullptr);
  // The message is a warning only: the entity is made and kept all the same.
  EXPECT_NE(reports.find("Pure entity levels\\prop is active and not stationary."), std::string::npos) << reports;
  EXPECT_TRUE(world->is_entity_valid(prop));
  EXPECT_TRUE(prop->is_active());
  EXPECT_FALSE(prop->is_stationary());
  EXPECT_TRUE(prop->is_walkable());
  EXPECT_FALSE(prop->is_visible());
  EXPECT_TRUE(prop->get_flag(EFLAG_MAY_MOVE));

  po where = po_identity_matrix;
  where.set_position({2.5f, 1, 0});
  entity* spark = nullptr;
  // The effect is placed and entered in the time-limited list in one call, so the caller does not
  // have to register it.
  reports = reports_of([&] { spark = world->add_time_limited_effect("levels\\spark", where, 0.05f); });
  ASSERT_NE(spark, nullptr) << reports;
  EXPECT_TRUE(spark->is_time_limited());
  ASSERT_EQ(world->get_time_limited().size(), 1u);
  EXPECT_EQ(world->get_time_limited()[0].ent, spark);
  EXPECT_NEAR(spark->get_abs_position().x, 2.5f, 1e-6f);
  // An effect whose file is not found gives null and must not leave an entry behind; the list
  // still holds the one spark.
  reports = reports_of([&] { EXPECT_EQ(world->add_time_limited_effect("no_such_effect", where, 1.0f), nullptr); });
  EXPECT_EQ(world->get_time_limited().size(), 1u) << reports;

  auto* it = new entity(entity_id("TRINKET"), ITEM, 0);
  world->add_item(it);
  // An index past the end is ignored: the list is unchanged.
  world->remove_item(5u);
  EXPECT_EQ(world->get_items(), std::vector<entity*>{it});
  // Removing an item empties its slot and does not shorten the list, so the indexes of other items
  // would stay valid.
  world->remove_item(0u);
  EXPECT_EQ(world->get_items(), std::vector<entity*>{nullptr});
  // The world gave up the item without deleting it, so it is deleted here.
  delete it;
}

TEST_F(world_level, an_entity_file_brings_the_mesh_beside_it)
{
  load(std::string(header));
  // A recognisable value, so that an untouched path can be told from one that was set to empty.
  vrxSetMeshPath("before\\");
  world->add_entity(stringx("levels\\crate"), false, true, false, false, false, false, false, entity_id("PLAIN"), ENTITY);
  EXPECT_STREQ(vrxGetMeshPath(), "before\\") << "no mesh file, nothing loaded";
  disc.write("levels\\gear.ent", "NEWENT\nnode gear_node\nentity\nchunkend\n");
  // The contents are just a word. Only the paths set on the way are checked, not a loaded mesh.
  disc.write("levels\\gear.gcmesh", "mesh");
  po where = po_identity_matrix;
  ASSERT_NE(maker.create_entity_or_subclass(stringx("levels\\gear"), entity_id("GEAR"), where, stringx(), 0, nullptr),
            nullptr);
  EXPECT_STREQ(vrxGetMeshPath(), "levels\\");
  EXPECT_STREQ(vrxGetTexturePath(), "levels\\gct\\");
}

// Reads of the meshes beside entity files, in turns and repeated as a conglomerate's members
// read them, set the same paths and take the same references as looking each time does.
TEST_F(world_level, meshes_read_while_a_file_is_read_load_as_looking_for_them_each_time_does)
{
  load(std::string(header));
  disc.write("levels\\gear.ent", "NEWENT\nnode gear_node\nentity\nchunkend\n");
  disc.write("levels\\gear.gcmesh", write_mesh_file({box_mesh_source("gear", 1.0f)}));
  disc.write("levels\\sub\\cog.ent", "NEWENT\nnode cog_node\nentity\nchunkend\n");
  disc.write("levels\\sub\\cog.gcmesh", write_mesh_file({box_mesh_source("cog", 0.5f)}));
  // The rows cover the same file in a row, two files in turn, a file without a mesh between
  // others, and a change of folder. Those are the orders in which a remembered earlier answer
  // could be wrong.
  const std::vector<std::vector<const char*>> turns = {
      {"gear", "gear", "gear"},
      {"gear", "crate", "gear", "crate"},
      {"crate", "crate", "sub\\cog"},
      {"gear", "sub\\cog", "gear", "sub\\cog", "sub\\cog"},
  };
  // The count held by the mesh bank, or 0 if the mesh is not in it, so that a mesh not loaded
  // compares like any other.
  const auto references = [](const char* mesh) {
    const vrxInstanceBank::Node* n = vrxMeshBank.Search(vrxFixedString(mesh));
    return n ? n->count : 0;
  };
  using step = std::tuple<std::string, std::string, int, int>;
  // Taken after each single read, not just at the end of a row, so a wrong step is caught even if
  // a later one hides it.
  const auto state = [&] {
    return step(vrxGetMeshPath(), vrxGetTexturePath(), references("gear"), references("cog"));
  };
  for (const std::vector<const char*>& names : turns)
  {
    std::vector<step> read, looked;
    // Both passes start from empty paths, as the state compared includes whatever an earlier read
    // left in them.
    vrxSetMeshPath("");
    vrxSetTexturePath("");
    for (const char* name : names)
    {
      chunk_file f;
      f.open(stringx("levels\\") + name + ".ent", 1);
      maker.read_meshes(f);
      read.push_back(state());
    }
    // Drops the references of the first pass, so that the second counts from zero too.
    vrxReleaseAllMeshes();
    vrxSetMeshPath("");
    vrxSetTexturePath("");
    for (const char* name : names)
    {
      const entity_maker::mesh_place place = entity_maker::find_mesh(stringx("levels\\") + name + ".ent");
      // Without a mesh file nothing is set, and the paths of the name before it stay in force. The
      // reads above must do the same.
      if (place.present)
      {
        vrxSetMeshPath(place.dir.c_str());
        vrxSetTexturePath((place.dir + "gct\\").c_str());
        vrxLoadMesh(place.name.c_str());
      }
      looked.push_back(state());
    }
    vrxReleaseAllMeshes();
    EXPECT_EQ(read, looked) << names.size() << " reads from " << names[0];
  }
}

// The mesh beside an entity file is looked for where its filespec, with the root cut off, and
// the joined mesh path put it, whatever the file's folders, dots and length.
TEST_F(world_level, a_mesh_is_looked_for_where_the_entity_files_filespec_puts_it)
{
  load(std::string(header));
  disc.write("levels\\gear.gcmesh", "mesh");
  disc.write("levels\\old.sub\\cog.gcmesh", "mesh");
  disc.write("levels\\old.sub\\plain.gcmesh", "mesh");
  disc.write("levels\\" + std::string(33, 'g') + ".gcmesh", "mesh");
  // Works out the expected answer the general way: split the name with filespec, cut the root off
  // the folder, and ask the disc for name plus .gcmesh.
  const auto looked_as_filespec = [](const stringx& entity_file) {
    entity_maker::mesh_place place;
    const filespec parts(entity_file);
    place.dir = file_manager::instance->hack_off_root_dir(parts.path);
    place.name = parts.name;
    place.present = file_manager::instance->file_exists(place.dir + parts.name + ".gcmesh", true);
    return place;
  };
  // The file manager is shared, so its root is kept here and put back at the end.
  const std::string root = file_manager::instance->get_root_dir();
  // Covers names with and without an extension, with dots in the file and in the folder, with no
  // folder, empty, in other case and with a star. The two longest are 1021 and 1020 characters,
  // and the mesh paths made from them 1024 and 1027.
  const std::string cases[] = {
      "levels\\gear.ent",
      "levels\\gear",
      "levels\\Gear.x.ent",
      "levels\\old.sub\\cog.ent",
      "levels\\old.sub\\plain",
      "levels\\absent.ent",
      "gear.ent",
      "",
      "levels\\" + std::string(1010, 'g') + ".ent",
      "levels\\" + std::string(1013, 'g'),
      "levels\\GEAR.ent",
      "levels\\g*ar.ent",
      "levels\\" + std::string(33, 'g') + ".ent",
      "levels\\" + std::string(34, 'g') + ".ent",
      "levels\\" + std::string(70, 'd') + "\\gear.ent",
      "levels\\.ent",
  };
  // Under a root of "levels\\" the files below it are named from it, the root cut off; so they
  // are under a root that ends part way through a folder's name.
  for (const std::string& under : {root, std::string("levels\\"), std::string("lev")})
  {
    file_manager::instance->set_root_dir(under.c_str());
    for (const std::string& file : cases)
    {
      entity_maker::mesh_place found, expected;
      // The reports are captured on both sides, since a complaint on one side alone is a
      // difference too.
      const std::string reports = reports_of([&] { found = entity_maker::find_mesh(stringx(file.c_str())); });
      const std::string expected_reports = reports_of([&] { expected = looked_as_filespec(stringx(file.c_str())); });
      EXPECT_EQ(reports, expected_reports) << under << file;
      // Stops the test if the name was cut short, because the comparisons after it would then be
      // about another file.
      ASSERT_EQ(file.size(), static_cast<std::size_t>(found.entity_file.length())) << "the file name fits a string";
      EXPECT_STREQ(found.entity_file.c_str(), file.c_str());
      EXPECT_STREQ(found.dir.c_str(), expected.dir.c_str()) << under << file;
      EXPECT_STREQ(found.name.c_str(), expected.name.c_str()) << under << file;
      EXPECT_EQ(found.present, expected.present) << under << file;
    }
  }
  file_manager::instance->set_root_dir(root.c_str());
}

// The words of an entity file's head seen where they lie in the reader's buffer make what the
// same words made into strings make: quoted, or lying across the end of the buffer, they are
// read the general way.
TEST_F(world_level, entity_kinds_read_in_place_make_what_quoted_and_split_words_make)
{
  load(std::string(header));
  // Besides the plain kinds there are a misspelt node, words that name no built-in kind, and one
  // with a capital letter. Those have to fail or report alike in all three forms.
  const char* const bodies[] = {
      "node a entity chunkend",
      "node a animid \"glow\" po 1 0 0 0 0 1 0 0 0 0 1 0 entity chunkend",
      "node a po 1 0 0 0 0 1 0 0 0 0 1 0 conglom chunkend",
      "nod a entity chunkend",
      "node a crate",
      "node a bogus",
      "node a Entity chunkend",
  };
  // Puts quotes around each word that starts with a letter. Numbers and words already quoted are
  // left as they are, so "node a po 1" turns into "node" "a" "po" 1.
  const auto quoted = [](const std::string& body) {
    std::string out, word;
    std::istringstream words(body);
    while (words >> word)
      out += (std::isalpha(static_cast<unsigned char>(word[0])) ? "\"" + word + "\"" : word) + " ";
    return out;
  };
  // NEWENT and its space take 7 characters, and with these blanks the body starts 2 before the end
  // of the buffer. The word node is thus split after "no".
  const std::string split_at_the_end(static_cast<std::size_t>(text_file::buffer_size) - 9, ' ');
  // Each form of each body gets a file name of its own, since a name used before would be answered
  // with a copy of its template instead of a read.
  int file_number = 0;
  for (const char* body : bodies)
  {
    const std::string forms[3] = {body, quoted(body), split_at_the_end + body};
    std::string made[3];
    for (int i = 0; i < 3; ++i)
    {
      const std::string id = "KIND" + std::to_string(file_number++);
      const std::string name = "levels\\" + id;
      disc.write(name + ".ent", "NEWENT " + forms[i] + "\n");
      entity* e = nullptr;
      std::string reports = reports_of([&] {
        e = maker.create_entity_or_subclass(stringx(name.c_str()), entity_id(id.c_str()), po_identity_matrix, stringx(), 0,
                                            nullptr);
      });
      // The reports name the file, which differs for each form. The id is therefore replaced by ID
      // in both spellings, so that only real differences remain.
      std::string lower_id = id;
      for (char& c : lower_id)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The search starts again from the front after each replacement; it ends because ID does not
      // contain the id being looked for.
      for (const std::string& own : {id, lower_id})
        for (std::size_t at; (at = reports.find(own)) != std::string::npos;)
          reports.replace(at, own.size(), "ID");
      // The result as one text: the flavour and animation id, or none if nothing was made,
      // followed by the reports.
      made[i] = e ? std::string(flavor_name(e->get_flavor())) + " " + std::to_string(e->get_anim_id()) : "none";
      made[i] += ": " + reports;
    }
    EXPECT_EQ(made[1], made[0]) << body;
    EXPECT_EQ(made[2], made[0]) << body;
  }
}

TEST_F(world_level, an_item_list_naming_a_plain_entity_leaves_nothing_of_it_listed)
{
  load(std::string(header));
  disc.write("levels\\gear.ent", "NEWENT\nnode gear_node\nentity\nchunkend\n");
  disc.write("levels\\holder.enx", "items: levels\\gear chunkend\n");
  // The holder is made from the gear file and given its extension file by hand below, as no
  // holder.ent exists.
  entity* holder = maker.create_entity_or_subclass(stringx("levels\\gear"), entity_id("HOLDER"), po_identity_matrix,
                                                   stringx(), 0, nullptr);
  ASSERT_NE(holder, nullptr);
  const std::string reports = reports_of([&] {
    chunk_file f;
    f.open(stringx("levels\\holder.enx"), 1);
    holder->read_enx(f);
  });
  EXPECT_NE(reports.find("'levels\\gear' is not an item"), std::string::npos) << reports;
  EXPECT_EQ(holder->get_num_items(), 0);
  // The listed entity is made under a name formed from the holder's before it is found not to be
  // an item, so refusing it also has to take it out of the world.
  EXPECT_EQ(world->get_entity(stringx("INV_HOLDER0")), nullptr) << "the refused entity stays listed";
}

TEST_F(world_level, an_instance_item_named_with_a_folder_comes_from_that_folder)
{
  // A plain entity of the same name where the bare name is found: another level's file.
  disc.write("bat.ent", "NEWENT\nnode decoy\nentity\nchunkend\n");
  // Only this file makes a melee item; taking the decoy instead would leave the holder with a
  // refused plain entity and a report naming it.
  disc.write("levels\\armoury\\bat.ent", "NEWENT\nnode bat\nmelee\nchunkend\n");
  disc.write("levels\\armoury\\bat.enx", "item:\nMELEE\nchunkend\n");
  const std::string reports = load(std::string(header) + "entities:\n"
                                   "entity HOLDER levels\\crate pos 0 1 0 "
                                   "entity items levels\\armoury\\bat.ent chunkend chunkend chunkend\nchunkend\n");
  EXPECT_EQ(reports.find("BAT"), std::string::npos) << reports;
  entity* holder = find("HOLDER");
  ASSERT_NE(holder, nullptr) << reports;
  ASSERT_EQ(holder->get_num_items(), 1);
  EXPECT_EQ(holder->get_item(0)->name, stringx("BAT"));
}

TEST_F(world_level, pools_hand_out_the_template_first_and_park_released_entities)
{
  load(std::string(header));
  entity* first = maker.acquire_entity(stringx("levels\\crate"), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->get_owning_pool(), nullptr);
  // Nothing has been released yet, so the second request needs an entity of its own, apart from
  // the first.
  entity* second = maker.acquire_entity(stringx("levels\\crate"), 0);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_TRUE(second->get_flag(EFLAG_MAY_MOVE));
  // Puts the entity into a region before its release; otherwise the empty region list afterwards
  // would prove nothing.
  move(first, {-2.5f, 1, 0});
  first->compute_sector(*world->get_the_terrain(), false);
  ASSERT_FALSE(first->get_regions().empty());
  maker.release_entity(first);
  EXPECT_TRUE(first->get_ext_flag(EXFLAG_POOL_FREE));
  EXPECT_FALSE(first->is_visible());
  EXPECT_TRUE(first->get_regions().empty());
  // The parked entity is handed out again in place of a new one, so the pool still holds two.
  EXPECT_EQ(maker.acquire_entity(stringx("levels\\crate"), 0), first);
  EXPECT_FALSE(first->get_ext_flag(EXFLAG_POOL_FREE));
  EXPECT_EQ(maker.get_pools().find(stringx("CRATE"))->get_entities().size(), 2u);
  // A name that makes nothing must not leave an empty pool behind under its key.
  const std::string reports = reports_of([&] { EXPECT_EQ(maker.acquire_entity(stringx("none"), 0), nullptr); });
  EXPECT_EQ(maker.get_pools().find(stringx("NONE")), nullptr) << reports;
}

TEST_F(world_level, each_acquire_lands_in_the_pool_its_own_name_keys)
{
  load(std::string(header));
  disc.write("levels\\barrel.ent", "NEWENT\nnode barrel_node\nentity\nchunkend\n");
  disc.write("gear\\crate.ent", "NEWENT\nnode other_crate\nentity\nchunkend\n");
  // Runs of one name, a change of name, names that key alike, and a name that makes nothing.
  const char* names[] = {"levels\\crate", "levels\\crate", "levels\\barrel", "levels\\crate",
                         "LEVELS\\CRATE.ENT", "none", "levels\\barrel", "levels\\barrel",
                         "none", "levels\\crate", "gear\\crate"};
  for (const char* name : names)
  {
    // The key drops the folder, the extension and the case, so levels\crate, LEVELS\CRATE.ENT and
    // gear\crate all lead to CRATE.
    const stringx key = entity_maker::template_key(stringx(name));
    entity* e = nullptr;
    // The entity is the only result wanted here; capturing also keeps the complaints about the
    // unknown name out of the output.
    reports_of([&] { e = maker.acquire_entity(stringx(name), 0); });
    entity_pool* pool = maker.get_pools().find(key);
    if (std::string(name) == "none")
    {
      EXPECT_EQ(e, nullptr);
      EXPECT_EQ(pool, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->get_owning_pool(), pool) << name;
  }
  // Nothing is released, so each successful request adds one: six names key as CRATE and three as
  // BARREL.
  EXPECT_EQ(maker.get_pools().find(stringx("CRATE"))->get_entities().size(), 6u);
  EXPECT_EQ(maker.get_pools().find(stringx("BARREL"))->get_entities().size(), 3u);
}

TEST_F(world_level, the_next_world_makes_a_fresh_pool_for_the_name_acquired_last)
{
  load(std::string(header));
  // Acquired twice, so that a shortcut for a repeated name would be in use at the moment the world
  // is replaced.
  ASSERT_NE(maker.acquire_entity(stringx("levels\\crate"), 0), nullptr);
  ASSERT_NE(maker.acquire_entity(stringx("levels\\crate"), 0), nullptr);
  make_world();
  load(std::string(header));
  EXPECT_EQ(maker.get_pools().find(stringx("CRATE")), nullptr);
  // The same name again, in the new world. The pool must be one the maker can find now, and it
  // grows from 1 to 2, not on from the earlier count.
  for (std::size_t n = 1; n <= 2; ++n)
  {
    entity* e = maker.acquire_entity(stringx("levels\\crate"), 0);
    ASSERT_NE(e, nullptr);
    entity_pool* pool = maker.get_pools().find(stringx("CRATE"));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(e->get_owning_pool(), pool);
    EXPECT_EQ(pool->get_entities().size(), n);
  }
}

TEST_F(world_level, polytubes_come_from_their_files_and_from_their_own_pool)
{
  load(std::string(header));
  disc.write("levels\\web.ent", "NEWENT\nnode web_node\npolytube\nchunkend\n");
  // The dynamic cast gives null for any other kind of entity, so the assertion after it also
  // checks the type.
  auto* placed = dynamic_cast<polytube*>(maker.create_entity_or_subclass(
      stringx("levels\\web"), entity_id("WEB"), po_identity_matrix, stringx(), 0, nullptr));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->get_flavor(), POLYTUBE);
  EXPECT_TRUE(placed->get_flag(EFLAG_MAY_MOVE));
  EXPECT_EQ(world->get_entity(stringx("WEB")), placed);
  auto* again = dynamic_cast<polytube*>(maker.create_entity_or_subclass(
      stringx("levels\\web"), entity_id("WEB2"), po_identity_matrix, stringx(), 0, nullptr));
  ASSERT_NE(again, nullptr) << "a copy of the template is placed too";
  EXPECT_EQ(world->get_entity(stringx("WEB2")), again);

  auto* first = dynamic_cast<polytube*>(maker.acquire_polytube(0x81));
  ASSERT_NE(first, nullptr);
  // Set before the second tube is asked for, so that finding 0.05 there shows it was copied from
  // the first and not built with defaults.
  first->set_tube_radius(0.05f);
  auto* second = dynamic_cast<polytube*>(maker.acquire_polytube(0x81));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_FLOAT_EQ(second->get_tube_radius(), 0.05f);
  // Tubes share one pool under a fixed key, since no file names them.
  EXPECT_EQ(maker.get_pools().find(stringx("_POLYTUBE"))->get_entities().size(), 2u);
  maker.release_entity(first);
  EXPECT_EQ(maker.acquire_polytube(0), first) << "a released tube is handed out again";
}

TEST_F(world_level, an_entity_that_goes_away_leaves_every_region_it_was_in)
{
  load(std::string(header) + "entities:\nchunkend\n");
  region* west = *world->get_the_terrain()->find_region(stringx("west"))->get_data();
  // Compares addresses as integers, because the entity looked for may already be deleted and its
  // pointer must not be used any more.
  const auto listed = [&](std::uintptr_t address) {
    for (entity* x : west->get_entities())
      if (reinterpret_cast<std::uintptr_t>(x) == address)
        return true;
    return false;
  };
  // Returns the address taken while the entity is alive. Joining the world after the move is what
  // puts it in the west region, as the check here confirms.
  const auto place = [&](entity* e) {
    move(e, {-2.5f, 1, 0});
    world->add_dynamic_instanced_entity(e);
    EXPECT_EQ(e->get_primary_region(), world->get_the_terrain()->find_region(stringx("west")));
    return reinterpret_cast<std::uintptr_t>(e);
  };
  // Destroyed through the world.
  const std::uintptr_t plain = place(new entity(entity_id("PLAIN"), ENTITY, 0));
  ASSERT_TRUE(listed(plain));
  world->destroy_entity(world->get_entity(stringx("PLAIN")));
  EXPECT_FALSE(listed(plain));
  // Deleted with its pool.
  entity* pooled = maker.acquire_entity(stringx("levels\\crate"), 0);
  ASSERT_NE(pooled, nullptr);
  const std::uintptr_t from_pool = place(pooled);
  ASSERT_TRUE(listed(from_pool));
  // The pool's entities go with it, and each has to leave its region on the way, just as one
  // destroyed through the world does.
  maker.purge_entity_cache();
  EXPECT_FALSE(listed(from_pool));
  // The sort after a load walks the region lists: nothing freed may be left in them.
  world->get_the_terrain()->sort_entities_within_each_region();
}

TEST(world_container, slots_are_reused_and_render_options_answer_by_name)
{
  level_services services;
  {
    // The inner block makes the world end before the services it was built on.
    world_dynamics_system w;
    auto* a = new entity(entity_id("A"), ENTITY, 0);
    auto* b = new entity(entity_id("B"), ENTITY, 0);
    auto* c = new entity(entity_id("C"), ENTITY, 0);
    w.add_to_entities(a);
    w.add_to_entities(b);
    EXPECT_TRUE(w.remove_entity(a));
    // A second removal finds nothing and says so, which also shows that the first really took the
    // entity out.
    EXPECT_FALSE(w.remove_entity(a));
    w.add_to_entities(c);
    // The third entity takes the slot the first left free, so it stands ahead of the second
    // although it was added later.
    EXPECT_EQ(w.get_entities(), (std::vector<entity*>{c, b}));
    // remove_entity does not delete, so the entity taken out is deleted here, while the two still
    // listed are left to the world.
    delete a;

    RenderOptimizations& r = w.get_render_options();
    float v = 0.0f;
    // 0.5 reads back as 0 from this on/off option, so the value is cut to a whole number rather
    // than taken as on for being non-zero. The distance below keeps its fraction.
    EXPECT_TRUE(r.set_num(pstring("DISTANCE_FADING"), 0.5f));
    EXPECT_TRUE(r.set_num(pstring("FADE_MIN_DIST"), 0.5f));
    EXPECT_TRUE(r.get_num(pstring("DISTANCE_FADING"), v));
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(r.get_num(pstring("FADE_MIN_DIST"), v));
    EXPECT_EQ(v, 0.5f);
    // Acts as a command, not a setting: it restores the defaults even when given 0, and it cannot
    // be read back.
    EXPECT_TRUE(r.set_num(pstring("INIT_DEFAULTS"), 0.0f));
    EXPECT_TRUE(r.get_num(pstring("FADE_MIN_DIST"), v));
    EXPECT_EQ(v, 1000.0f);
    EXPECT_FALSE(r.get_num(pstring("INIT_DEFAULTS"), v));
  }
}
} // namespace

TEST_F(world_level, surface_sound_groups_are_found_by_name)
{
  // Each surface has a number, a name and its groups. The chunkends close from the inside out: a
  // sound, its group, the group list, the surface and at last the section.
  const std::string reports = load(std::string(header) +
                                   "surface_types:\n"
                                   "1 stone sound_groups:\n"
                                   "soundgrp: name STEP_STONE history 1 sound: file \"fx\\step1.wav\" chunkend "
                                   "sound: file step2 freq 2 chunkend chunkend\n"
                                   "chunkend\n"
                                   "chunkend\n"
                                   "2 wood sound_groups:\n"
                                   "soundgrp: name STEP_WOOD sound: file wood1 chunkend chunkend\n"
                                   "chunkend\n"
                                   "chunkend\n"
                                   "chunkend\n");
  EXPECT_EQ(reports.find("Bad keyword"), std::string::npos) << reports;
  sound_group* stone = world->find_sound_group(pstring("STEP_STONE"));
  ASSERT_NE(stone, nullptr) << reports;
  ASSERT_EQ(stone->entries.size(), 2u);
  // The folder and the .wav are dropped, so fx\step1.wav is entered as step1.
  EXPECT_TRUE(stone->entries[0].name == pstring("step1"));
  EXPECT_EQ(stone->entries[1].freq, 2.0f);
  ASSERT_NE(world->find_sound_group(pstring("STEP_WOOD")), nullptr);
  // Surfaces are looked up by the number written in the file, not by their position in the list.
  EXPECT_EQ(world->get_surface_types().at(2).name, "wood");
  EXPECT_EQ(world->find_sound_group(pstring("STEP_GRASS")), nullptr);
}

TEST_F(world_level, a_material_set_loads_once_whichever_file_holding_it_comes_first)
{
  // The flags line stands between the two textures to show where it takes effect, and the unknown
  // word after it must not cost the set its last material.
  disc.write("levels\\rock.mts", "mat_set ROCKS\n"
                                 "material texture granite.gct chunkend\n"
                                 "additional_flags 4 ignored\n"
                                 "bogus\n"
                                 "material texture slate.gct chunkend\n"
                                 "chunkend\n");
  disc.write("levels\\stone.mts", "mat_set ROCKS\nmaterial texture basalt.gct chunkend\nchunkend\n");
  disc.write("levels\\other.mts", "not_a_set OTHER\nmaterial texture x chunkend\nchunkend\n");
  // stone and rock hold a set of the same name, and stone is listed first. The other two entries
  // are a file that is not a set and a name without a file.
  const std::string reports = load(std::string(header) +
                                   "material_groups:\nlevels\\stone levels\\rock levels\\other levels\\none\nchunkend\n");
  ASSERT_EQ(world->get_material_sets().size(), 1u) << reports;
  material_set* rocks = world->get_material_set(stringx("ROCKS"));
  ASSERT_NE(rocks, nullptr);
  ASSERT_EQ(rocks->materials.size(), 1u) << "the first file holding the set wins";
  // A material's name is its texture's name without the extension, joined to a code for its
  // settings.
  EXPECT_EQ(rocks->materials[0]->get_name(), "basalt" + material_hash_code(0, 0, 0, 0));
  EXPECT_EQ(rocks->materials[0]->get_layer_file(0), "levels\\gct\\basalt.gct");
  EXPECT_EQ(world->get_material_set(stringx("rocks")), nullptr) << "names match exactly";
  EXPECT_NE(reports.find("Couldn't open \"levels\\none.mts\""), std::string::npos) << reports;
  EXPECT_NE(reports.find("levels\\other.mts: not a material set"), std::string::npos) << reports;

  // The other order: the flags apply from their entry on; an unknown word is passed over.
  world->delete_material_set(rocks);
  EXPECT_TRUE(world->get_material_sets().empty());
  // The unknown word is reported on the error stream, so that is captured around both loads.
  testing::internal::CaptureStderr();
  world->add_material_set(stringx("levels\\rock"));
  world->add_material_set(stringx("levels\\stone"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("material set ROCKS: unknown word 'bogus' is passed over"),
            std::string::npos);
  rocks = world->get_material_set(stringx("ROCKS"));
  ASSERT_NE(rocks, nullptr);
  ASSERT_EQ(rocks->materials.size(), 2u);
  // granite comes before the flags line and has none; slate comes after it and has 4.
  EXPECT_EQ(rocks->materials[0]->get_flags(), 0u);
  // The flags are part of the code, so the same texture with other flags would have another name.
  EXPECT_EQ(rocks->materials[1]->get_name(), "slate" + material_hash_code(0, 0, 4, 0));
  EXPECT_EQ(rocks->materials[1]->get_flags(), 4u);
  // The bank is global and would otherwise carry these materials into the next test.
  material_bank.purge();
}
