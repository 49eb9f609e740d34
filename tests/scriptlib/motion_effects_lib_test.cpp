/*
 * Checks how script arguments for motion trails and motion blur end up in an entity's effect data.
 * The constructor loads a level of eight entities and runs one frame, in which the script switches
 * the effects on and some of them off again. The first two tests read the result from the
 * entities, comparing clamped colours, truncated counts and chosen axes with the numbers in the
 * script. The last one calls the entity methods directly with a sample count far above the limit.
 */
#include "entity/entity.h"
#include "game/script_functions.h"
#include "platform/input/input_mgr.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/script_assembler.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.SX]\n\\\n[.SXB]\n\\\n";

// PROP trails between TIP and BASE with a colour out of range; X, Y and Z trail along
// their own axis of kinds 1.9, -1 and 7; Z's trail is let run out; BLUR is blurred and
// BLURRED_OFF blurred and unblurred.
const char effects_script[] = R"sx(object _effects global
function _effects()
psh obj entity PROP
psh obj entity TIP
psh obj entity BASE
psh imm -0.5
psh imm 1.7
psh imm 0.5
psh imm 0.5
psh imm 0.05
psh imm 6.9
psh imm 1
bsl entity "motion_trail_on(entity,entity,vector3d,num,num,num,num)"
psh obj entity X
psh obj entity X
psh imm 0.4
psh imm 1.9
psh imm 1
psh imm 0
psh imm 0
psh imm 1
psh imm 0.1
psh imm 8
psh imm 0
bsl entity "motion_trail_on(entity,num,num,vector3d,num,num,num,num)"
psh obj entity Y
psh obj entity Y
psh imm 0.4
psh imm -1
psh imm 1
psh imm 0
psh imm 0
psh imm 1
psh imm 0.1
psh imm 8
psh imm 0
bsl entity "motion_trail_on(entity,num,num,vector3d,num,num,num,num)"
psh obj entity Z
psh obj entity Z
psh imm 0.4
psh imm 7
psh imm 1
psh imm 0
psh imm 0
psh imm 1
psh imm 0.1
psh imm 8
psh imm 0
bsl entity "motion_trail_on(entity,num,num,vector3d,num,num,num,num)"
psh obj entity Z
bsl entity "motion_trail_off()"
psh obj entity BLUR
psh imm 0.5
psh imm 4.7
psh imm 0.1
bsl entity "motion_blur_on(num,num,num)"
psh obj entity BLURRED_OFF
psh imm 1
psh imm 3
psh imm 0.1
bsl entity "motion_blur_on(num,num,num)"
psh obj entity BLURRED_OFF
bsl entity "motion_blur_off()"
ret
end
)sx";

class motion_effects_lib : public level_fixture
{
protected:
  motion_effects_lib() : level_fixture(search_paths)
  {
    slc_manager::instance = &types;
    register_script_libs();
    types.link_hierarchy();
    input_mgr::instance = &input;
    entity::register_signals();
    const script_assembly a = assemble_script(effects_script);
    EXPECT_EQ(a.error, "");
    disc.write("levels\\effects.sx", a.sx);
    disc.write("levels\\effects.sxb", a.code);
    disc.write("levels\\room.terx", box_room_terrain().items().as_text());
    disc.write("levels\\prop.ent", "ENTITY\n");
    std::string entities;
    // Every entity shares one plain file and one position, since the tests compare settings and
    // not movement.
    for (const char* name : {"PROP", "TIP", "BASE", "X", "Y", "Z", "BLUR", "BLURRED_OFF"})
      entities += std::string("entity ") + name + " levels\\prop pos 0 0 0 chunkend\n";
    disc.write("levels\\room.scn", "room\nroom.terx\nscript_file: effects.sx\nentities:\n" + entities + "chunkend\n");
    disc.write("levels\\room.sin", "chunkend\n");
    reports = reports_of([&] {
      world->load_scene(stringx("levels\\room"), stringx("nobody"));
      world->frame_advance(1.0f / 30.0f);
    });
  }
  ~motion_effects_lib() override
  {
    // The level goes while the script types and the input manager it was loaded with still exist;
    // both are members here and die before the base class.
    world.reset();
    input_mgr::instance = nullptr;
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }

  entity* named(const char* name) { return world->get_entity(stringx(name)); }

  slc_manager types;
  input_mgr input;
  std::string reports;
};
} // namespace

TEST_F(motion_effects_lib, trails_get_the_scripts_colours_edges_and_axes)
{
  ASSERT_TRUE(script::gso) << reports;
  entity* prop = named("PROP");
  ASSERT_NE(prop, nullptr) << reports;
  ASSERT_TRUE(prop->is_motion_trailed());
  const motion_trail_info& t = *prop->get_motion_trail();
  // The trail refers to its two ends by handle and not by pointer.
  EXPECT_EQ(t.tip, script_handles::of(named("TIP")));
  EXPECT_EQ(t.base, script_handles::of(named("BASE")));
  EXPECT_FALSE(t.one_entity);
  EXPECT_EQ(t.tip_color.r, 0) << "-0.5 clamps to 0";
  EXPECT_EQ(t.tip_color.g, 255) << "1.7 clamps to 1";
  // 0.5 * 255 is 127.5 and comes out as 128, so a colour part is rounded; the count of 6.9 below
  // is cut to 6 instead.
  EXPECT_EQ(t.tip_color.b, 128);
  // The script passes one colour, which serves both the tip and the base edge.
  EXPECT_EQ(t.base_color.g, t.tip_color.g);
  EXPECT_EQ(t.alpha, 128);
  EXPECT_FLOAT_EQ(t.interval, 0.05f);
  EXPECT_EQ(t.count, 6);
  EXPECT_TRUE(t.flag);

  // Kind 1.9 is cut to 1, while -1 and 7 lie outside the range and both give axis 2. The entity is
  // its own tip, and the length of 0.4 takes the place of a second entity.
  for (const auto& [name, axis] : {std::pair{"X", 1}, std::pair{"Y", 2}, std::pair{"Z", 2}})
  {
    entity* e = named(name);
    ASSERT_TRUE(e && e->get_motion_trail()) << name;
    const motion_trail_info& one = *e->get_motion_trail();
    EXPECT_TRUE(one.one_entity) << name;
    EXPECT_EQ(one.tip, script_handles::of(e)) << name;
    EXPECT_EQ(one.axis, axis) << name;
    EXPECT_FLOAT_EQ(one.length, 0.4f) << name;
    EXPECT_EQ(one.tip_color.r, 255) << name;
    EXPECT_EQ(one.count, 8) << name;
    EXPECT_FALSE(one.flag) << name;
  }
  EXPECT_FALSE(named("X")->is_motion_trail_ending());
  // Switching a trail off marks it as ending but keeps it on the entity, so both checks hold at
  // once. Blur differs: it is gone in the same frame it was switched off.
  EXPECT_TRUE(named("Z")->is_motion_trail_ending()) << "switched off, it runs out";
  EXPECT_TRUE(named("Z")->is_motion_trailed());
}

TEST_F(motion_effects_lib, blur_takes_its_value_as_a_byte_and_goes_off)
{
  entity* blur = named("BLUR");
  ASSERT_NE(blur, nullptr) << reports;
  ASSERT_TRUE(blur->is_motion_blurred());
  // The value 0.5 is scaled to a byte as the colours are, and the count of 4.7 loses its fraction.
  EXPECT_EQ(blur->get_motion_blur()->value, 128);
  EXPECT_EQ(blur->get_motion_blur()->count, 4);
  EXPECT_FLOAT_EQ(blur->get_motion_blur()->interval, 0.1f);
  EXPECT_FALSE(named("BLURRED_OFF")->is_motion_blurred());
}

TEST_F(motion_effects_lib, a_huge_sample_count_is_cut_to_the_ring_limit_and_reported)
{
  entity* prop = named("PROP");
  ASSERT_NE(prop, nullptr) << reports;
  prop->deactivate_motion_trail();
  // Blur and trail are both asked for 2000000000 samples, so that the shared limit is seen in
  // each. The message is looked up for the blur on TIP.
  const std::string out = reports_of([&] {
    named("TIP")->activate_motion_blur(1, 2000000000, 0.1f);
    named("BASE")->activate_motion_trail(prop, 0.5f, 0, color32(1, 2, 3, 4), 5, 0.1f, 2000000000, false);
  });
  // The capacity is compared and not the count, as it is the number of samples kept.
  EXPECT_EQ(named("TIP")->get_motion_blur()->capacity, 1024);
  EXPECT_EQ(named("BASE")->get_motion_trail()->capacity, 1024);
  EXPECT_NE(out.find("TIP: a motion effect of 2000000000 samples keeps 1024"), std::string::npos) << out;
}
