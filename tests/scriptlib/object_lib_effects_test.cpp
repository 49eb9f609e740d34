#include "object_lib_fixture.h"

#include "entity/entity.h"
#include "entity/switch_obj.h"
#include "script/script.h"
#include "tools/world_writer.h"
#include "visual/light_manager.h"
#include "entity/light_source.h"
#include "geometry/region.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

// The object-library functions whose effect no level shows: the region forcing and update
// need two regions, the web-targetable switch needs a web line aimed at it, a light's
// categories and an ambient light's factors are seen only in the picture, and the retired
// character functions report an error, which a level run may not.
namespace
{
// Statics: 0 is_character() of PROP; 4 entity_to_character(PROP) (its handle); 8 1 once the
// script ran past them with its stack balanced.
const char effects_script[] = R"sx(object _objects global
static 12
function _objects()
bsl "wait_frame()"
psh obj entity PROP
psh obj entity OTHER
bsl entity "force_region(entity)"
psh obj entity MOVED
bsl entity "compute_sector()"
psh obj switch_obj LEVER
psh imm 0
bsl switch_obj "set_web_targetable(num)"
psh obj entity BULB
psh imm 2
bsl entity "remove_light_category(num)"
psh obj entity MOVED
psh imm 0.2
psh imm 0.7
psh imm 1.5
bsl entity "set_ambient_factor(vector3d)"
psh obj entity PROP
bsl entity "is_character()"
pop static _objects 0
psh obj entity PROP
bsl _global_slc "entity_to_character(entity)"
pop static _objects 4
psh imm 1
pop static _objects 8
bsl "wait_frame()"
psh obj switch_obj LEVER
psh imm 0.25
bsl switch_obj "set_web_targetable(num)"
ret
end
)sx";

class object_lib_effects : public object_lib_level
{
protected:
  std::string region_name(const char* entity_name)
  {
    const region* r = region_of(named(entity_name)->get_primary_region());
    return r ? r->get_name().c_str() : "(none)";
  }
};

TEST_F(object_lib_effects, regions_are_forced_and_recomputed_web_targets_switched_and_characters_retired)
{
  disc.write("levels\\room.terx", two_room_terrain().items().as_text());
  disc.write("levels\\door.txtmesh", two_room_portal_mesh());
  disc.write("levels\\lever.ent", "NEWENT\nnode lever\nswitch\nchunkend\n");
  disc.write("levels\\bulb.ent", "NEWENT\nnode bulb\nlight\ncutoff 6\nlightcat 2\nlightcat 3\nchunkend\nchunkend\n");
  load(effects_script, "entity HERO_START levels\\start pos -3 0 0 chunkend\n"
                       "entity PROP levels\\prop pos -3 1 2 chunkend\n"
                       "entity OTHER levels\\prop pos 3 1 2 chunkend\n"
                       "entity MOVED levels\\prop pos -3 1 -2 chunkend\n"
                       "entity LEVER levels\\lever pos -2 0 3 chunkend\n"
                       "entity BULB levels\\bulb pos -2 3 0 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  ASSERT_EQ(region_name("PROP"), "west") << reports;
  auto* lever = static_cast<switch_obj*>(named("LEVER"));
  ASSERT_TRUE(lever->can_web_target());
  // Moved across the door without its regions told.
  po moved = named("MOVED")->get_rel_po();
  moved.set_position({3, 1, -2});
  named("MOVED")->set_rel_po(moved);
  ASSERT_EQ(region_name("MOVED"), "west");
  light_manager* lights = named("MOVED")->create_light_set();
  auto* bulb = static_cast<light_source*>(named("BULB"));
  ASSERT_EQ(bulb->get_properties().light_categories, 0x7u) << reports;
  frame();
  frame();
  EXPECT_EQ(region_name("PROP"), "east") << "forced into the regions of OTHER";
  EXPECT_EQ(named("PROP")->get_regions().size(), 1u);
  EXPECT_EQ(region_name("MOVED"), "east") << "its region computed again";
  EXPECT_FALSE(lever->can_web_target()) << "set_web_targetable(0)";
  EXPECT_EQ(bulb->get_properties().light_categories, 0x5u) << "category 2 is bit 1";
  const float lit[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  lights->frame_advance(lit, 0.1f, false);
  EXPECT_FLOAT_EQ(lights->get_current_ambient().r, 0.25f) << "a factor below a half is raised to it";
  EXPECT_FLOAT_EQ(lights->get_current_ambient().g, 0.35f);
  EXPECT_FLOAT_EQ(lights->get_current_ambient().b, 0.75f);
  EXPECT_FLOAT_EQ(num(8), 1.0f) << reports;
  EXPECT_FLOAT_EQ(num(0), 0.0f);
  EXPECT_EQ(word(4), 0u) << "no character: a null entity";
  EXPECT_NE(reports.find("This script function is out of date"), std::string::npos) << reports;
  EXPECT_NE(reports.find("this script function is out of date"), std::string::npos) << reports;
  frame();
  EXPECT_TRUE(lever->can_web_target()) << "any number but 0 makes it targetable";
}
} // namespace
