/*
 * Calls gun methods from item scripts and checks what reaches the C++ gun: its target record, its
 * shot and clip counts, and the reports made when the entity is no gun. Each test passes assembly
 * text to run(), which makes it the constructor body of the global object _items, loads the room
 * and advances one frame. The tests then look the gun up by name or read the script's static
 * words, so those checks have to come after run().
 */
#include "item_level.h"

#include "core/script_handle.h"
#include "items/gun.h"
#include "tools/gun_file_writer.h"
#include "tools/item_file_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A gun "PISTOL" with a clip of 3 and an item "GEM" lying in the room.
class gun_scripts : public item_level
{
protected:
  gun_scripts()
  {
    disc.write("items\\pistol.ent", "NEWENT\nnode pistol\ngun\nchunkend\n");
    disc.write("items\\pistol.enx",
               write_item_section({"GUN", 1}) + write_gun_effects_section("ammo:\nammo_per_clip 3\nchunkend\n"));
    known("pistol");
    write_item("gem", {"INVENTORY"});
  }

  // Loads the room and runs a frame, in which the script's constructor runs `body`; what
  // loading and the frame reported.
  std::string run(const std::string& body)
  {
    // The 8 static bytes hold two 4-byte words, at offsets 0 and 4, where a body can pop results
    // for script_word() to read.
    const std::string loaded =
        load("entity PISTOL items\\pistol pos 2 1 2 chunkend\nentity GEM items\\gem pos 4 1 4 chunkend\n",
             "object _items global\nstatic 8\nfunction _items()\n" + body + "ret\nend\n");
    frames(1);
    return loaded + reports;
  }
  gun* pistol() const { return dynamic_cast<gun*>(named_item("PISTOL")); }
};

// Pushes the target "set_target_info" gets: the entity, then the point (1, 2, 3) and the
// normal (0, 1, 0).
std::string push_target(const std::string& hit)
{
  // The receiver goes on the stack first and the arguments follow in the order of the signature,
  // each vector as three numbers.
  return "psh obj gun PISTOL\n" + hit + "psh imm 1\npsh imm 2\npsh imm 3\npsh imm 0\npsh imm 1\npsh imm 0\n"
         "bsl gun \"set_target_info(entity,vector3d,vector3d)\"\n";
}
} // namespace

TEST_F(gun_scripts, set_target_info_overwrites_the_target_record)
{
  ASSERT_EQ(run(push_target("psh obj entity GEM\n")), "");
  const gun* g = pistol();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->get_target_entity(), named_item("GEM"));
  EXPECT_FLOAT_EQ(g->target_point.x, 1.0f);
  EXPECT_FLOAT_EQ(g->target_point.z, 3.0f);
  EXPECT_FLOAT_EQ(g->target_normal.y, 1.0f);
  EXPECT_TRUE(g->target_hit);
}

TEST_F(gun_scripts, use_pulls_the_trigger_once_a_call_at_a_target_without_an_entity)
{
  // A pushed 0 is the null entity. Two use() calls take the clip from 3 to 1.
  ASSERT_EQ(run(push_target("psh imm 0\n") + "psh obj gun PISTOL\nbsl item \"use()\"\n"
                                             "psh obj gun PISTOL\nbsl item \"use()\"\n"),
            "");
  const gun* g = pistol();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->get_target_entity(), nullptr);
  EXPECT_TRUE(g->target_hit) << "the hit flag is set even without an entity";
  EXPECT_FLOAT_EQ(g->target_point.y, 2.0f) << "the shots leave the target as it was set";
  EXPECT_EQ(g->shots_fired, 2);
  EXPECT_EQ(g->ammo_in_clip, 1);
}

TEST_F(gun_scripts, to_gun_gives_the_gun_and_reports_any_other_entity_as_null)
{
  const std::string reports = run("psh obj entity PISTOL\nbsl _global_slc \"to_gun(entity)\"\npop static _items 0\n"
                                  "psh obj entity GEM\nbsl _global_slc \"to_gun(entity)\"\npop static _items 4\n");
  EXPECT_NE(reports.find("to_gun(): GEM is not a gun"), std::string::npos) << reports;
  EXPECT_EQ(script_handles::find_as<entity>(script_word(0)), pistol());
  EXPECT_EQ(script_word(4), 0u);
}

TEST_F(gun_scripts, set_target_info_on_an_item_that_is_no_gun_reports_it)
{
  // GEM is the receiver here; the seven zeros are a null entity and two zero vectors.
  const std::string reports = run("psh obj entity GEM\npsh imm 0\npsh imm 0\npsh imm 0\npsh imm 0\npsh imm 0\npsh imm 0\n"
                                  "psh imm 0\nbsl gun \"set_target_info(entity,vector3d,vector3d)\"\n");
  EXPECT_NE(reports.find("not a gun"), std::string::npos) << reports;
}
