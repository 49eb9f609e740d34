/*
 * Loads a whole small room from files written to the test disc and checks what its script did to a
 * tube. The fixture sets up the script classes, assembles the script, writes the scene with its
 * two entities, then loads it and advances one frame while collecting the reports. The test body
 * only inspects the result, since all the work is over when the constructor returns.
 */
#include "entity/polytube.h"
#include "game/script_functions.h"
#include "platform/input/input_mgr.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/script_assembler.h"
#include "visual/material.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Each file extension heads its own section with a single path entry, a lone backslash.
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n"
                            "[.SX]\n\\\n[.SXB]\n\\\n";

// Lays out WEB's two points, its look and a swing of its second point; animates a point
// it does not have; asks for PROP as a polytube.
const char tube_script[] = R"sx(object _tubes global
static 4
function _tubes()
psh obj polytube WEB
psh imm 0
psh imm 1
psh imm 0
bsl polytube "add_control_pt(vector3d)"
psh obj polytube WEB
psh imm 1
psh imm 1
psh imm 0
bsl polytube "add_control_pt(vector3d)"
psh obj polytube WEB
psh imm 0.2
bsl polytube "set_tube_radius(num)"
psh obj polytube WEB
psh imm 2
bsl polytube "v_animate(num)"
psh obj polytube WEB
psh imm 1
psh imm 1
psh imm 3
psh imm 0
psh imm 4
psh imm 5
bsl polytube "set_pt_anim(num,vector3d,num,num)"
psh obj polytube WEB
psh imm 2
psh imm 0
psh imm 0
psh imm 0
psh imm 1
psh imm 3
bsl polytube "set_pt_anim(num,vector3d,num,num)"
psh obj polytube WEB
psh str "web"
bsl polytube "set_material(str)"
psh obj polytube PROP
pop static _tubes 0
ret
end
)sx";

class polytube_lib : public level_fixture
{
protected:
  polytube_lib() : level_fixture(search_paths)
  {
    // The order matters: the manager is in place before the libraries register, and the hierarchy
    // is linked once the classes are there. All of it comes before the scene load, which needs
    // them for the script.
    slc_manager::instance = &types;
    register_script_libs();
    types.link_hierarchy();
    input_mgr::instance = &input;
    entity::register_signals();
    const script_assembly a = assemble_script(tube_script);
    EXPECT_EQ(a.error, "");
    disc.write("levels\\tubes.sx", a.sx);
    disc.write("levels\\tubes.sxb", a.code);
    disc.write("levels\\room.terx", box_room_terrain().items().as_text());
    disc.write("levels\\prop.ent", "ENTITY\n");
    disc.write("levels\\web.ent", "NEWENT\nnode web\npolytube\nchunkend\n");
    disc.write("levels\\room.scn", "room\nroom.terx\nscript_file: tubes.sx\n"
                                   "entities:\nentity PROP levels\\prop pos 1 0 1 chunkend\n"
                                   "entity WEB levels\\web pos 0 0 0 chunkend\nchunkend\n");
    disc.write("levels\\room.sin", "chunkend\n");
    // Loading and the first frame share one capture, so a message from the script is caught
    // whichever of the two it comes from.
    reports = reports_of([&] {
      world->load_scene(stringx("levels\\room"), stringx("nobody"));
      world->frame_advance(1.0f / 30.0f);
    });
  }
  ~polytube_lib() override
  {
    // The world goes first, while the class manager and input manager it may use still exist; they
    // are members and die after this body. The global pointers are then cleared so that the next
    // test does not find them pointing at dead objects.
    world.reset();
    input_mgr::instance = nullptr;
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }

  slc_manager types;
  input_mgr input;
  std::string reports;
};
} // namespace

TEST_F(polytube_lib, scripts_lay_out_a_tube_give_it_its_look_and_swing_a_point)
{
  ASSERT_TRUE(script::gso) << reports;
  auto* web = dynamic_cast<polytube*>(world->get_entity(stringx("WEB")));
  ASSERT_NE(web, nullptr) << reports;
  ASSERT_EQ(web->get_curve().control_pts.size(), 2u);
  EXPECT_FLOAT_EQ(web->get_tube_radius(), 0.2f);
  EXPECT_FLOAT_EQ(web->get_texture_speed(), -2.0f) << "the speed is negated";
  ASSERT_NE(web->get_material(), nullptr);
  EXPECT_EQ(web->get_material()->blend_mode(0), 2u);
  // One entry for each of the two points: the call on index 2 adds none. The swing is entry 1,
  // from (1, 1, 0) to (1, 3, 0), hence the length of 2.
  ASSERT_EQ(web->get_anims().size(), 2u);
  const polytube_pt_anim& swing = web->get_anims()[1];
  EXPECT_TRUE(swing.flags & polytube_pt_anim::SWING);
  EXPECT_FLOAT_EQ(swing.length, 2.0f) << "from where the point stood to the target";
  EXPECT_FALSE(web->get_regions().empty()) << "its points put it in the room";
  EXPECT_EQ(reports.find("no control point"), std::string::npos) << "index 2 is refused silently by the script";
  EXPECT_NE(reports.find("entity PROP is not a polytube"), std::string::npos) << reports;
}
