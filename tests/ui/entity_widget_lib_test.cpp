// The entity widget script library called from assembled scripts in a running level with its
// script widget holder, and the focus toggle's looks as scripts drive them.
#include "widget_lib_fixture.h"

#include "entity/entity.h"
#include "tools/mesh_writer.h"
#include "ui/entity_widget.h"
#include "ui/focus_toggle_widget.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace
{
// Adds a crate entity to the disc of the widget script tests, as an entity file and the mesh it
// names in the same folder, and a way to read entity handles out of script statics.
class entity_widget_functions : public widget_functions
{
protected:
  entity_widget_functions()
  {
    const mesh_source crate = box_mesh_source("crate", 0.5f);
    disc.write("interface/entities/crate.ent", "NEWENT\nnode crate\nentity\nmeshfile crate\nchunkend\nchunkend\n");
    disc.write("interface/entities/crate.gcmesh", write_mesh_file({crate}));
  }
  // A script static holds a handle as the raw bits of a float. The bits are copied with memcpy,
  // since a numeric conversion would change them, and then looked up; a handle that names no
  // entity gives null.
  entity* entity_at(int offset) const
  {
    const float f = num(offset);
    std::uint32_t handle;
    std::memcpy(&handle, &f, 4);
    return script_handles::find_as<entity>(handle);
  }
};
} // namespace

// Statics: 0 the widget, 4 its entity, 8 a widget of a file that makes nothing.
TEST_F(entity_widget_functions, a_made_widget_shows_its_entity_on_layer_3_and_takes_its_turn_and_scale)
{
  // Every call pushes the widget from static 0 first and its arguments after it. The statics are
  // four bytes each, so the widget's entity goes to offset 4.
  load_g("psh str \"interface\\\\entities\\\\crate\"\nbsl _global_slc \"create_entity_widget(str)\"\npop static g 0\n"
         "psh static g 0\nbsl entity_widget \"get_entity()\"\npop static g 4\n"
         "psh static g 0\npsh imm 0.5\npsh imm 1\npsh imm 1.5\nbsl entity_widget \"set_entity_rotation(num,num,num)\"\n"
         "psh static g 0\npsh imm 2\npsh imm 3\nbsl entity_widget \"scale_to(num,num)\"\n"
         "psh static g 0\npsh str \"spin\"\nbsl entity_widget \"play_animation(str)\"\n"
         "psh static g 0\nbsl entity_widget \"stop_animation()\"\n");
  // An empty string means that the pass made no reports, so all the library calls were accepted.
  EXPECT_EQ(pass(), "");
  auto* w = widget_at<entity_widget>(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->get_name(), stringx("script ent widg"));
  EXPECT_EQ(w->get_parent(), &holder());
  EXPECT_EQ(w->get_layer(), 3);
  ASSERT_NE(w->get_entity(), nullptr);
  EXPECT_EQ(entity_at(4), w->get_entity());
  EXPECT_FLOAT_EQ(w->get_scale_x(), 2.0f);
  EXPECT_FLOAT_EQ(w->get_scale_y(), 3.0f);
  // The expected matrix comes from a second widget, without an entity, turned by the same angles
  // in C++. The test thus holds the script call to set_rotation and not to written-out numbers.
  entity_widget same("same", nullptr, 0, 0, nullptr);
  same.set_rotation(0.5f, 1.0f, 1.5f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_FLOAT_EQ(w->get_rotation_matrix().m[i][j], same.get_rotation_matrix().m[i][j]) << i << j;
}

TEST_F(entity_widget_functions, a_file_that_makes_no_entity_is_reported_and_bad_values_are_refused)
{
  // Here static 0 is the widget of the missing file and static 8 a rectangle widget, on which
  // entity_widget functions are called to have them refused.
  load_g("psh str \"interface\\\\entities\\\\missing\"\nbsl _global_slc \"create_entity_widget(str)\"\npop static g 0\n"
         "psh static g 0\nbsl entity_widget \"get_entity()\"\npop static g 4\n"
         "bsl \"create_rect_widget()\"\npop static g 8\n"
         "psh static g 8\nbsl entity_widget \"stop_animation()\"\n"
         "psh static g 8\nbsl entity_widget \"get_entity()\"\npop static g 12\n");
  const std::string reports = pass();
  // The message is matched in two pieces around the path's separators.
  EXPECT_NE(reports.find("create_entity_widget(str): the entity file interface"), std::string::npos) << reports;
  EXPECT_NE(reports.find("missing made no entity"), std::string::npos) << reports;
  ASSERT_NE(widget_at<entity_widget>(0), nullptr) << "the widget stands, showing nothing";
  EXPECT_EQ(entity_at(4), nullptr);
  EXPECT_NE(reports.find("the widget is not a entity_widget"), std::string::npos) << reports;
  // A refused call still leaves a result for the script to pop, and it is zero.
  EXPECT_EQ(num(12), 0.0f);
}

// The looks of a toggle through hide, show, focus and unfocus, each change within the call.
TEST_F(entity_widget_functions, a_focused_toggle_shown_again_shows_only_its_focused_look)
{
  // Declared outside the inner block, so that both looks are still there after the toggle is
  // destroyed.
  widget on{"on", nullptr, 0.0f, 0.0f};
  widget off{"off", nullptr, 0.0f, 0.0f};
  {
    focus_toggle_widget toggle{"toggle", nullptr, 0.0f, 0.0f};
    toggle.set_looks(&on, &off);
    // Focus is given while the toggle is still hidden; the later show calls must bring up the
    // focused look from that state, and not both looks.
    toggle.focus();
    toggle.show();
    toggle.hide();
    toggle.show();
    EXPECT_TRUE(toggle.is_shown());
    EXPECT_TRUE(on.is_shown());
    EXPECT_FALSE(off.is_shown());
    toggle.unfocus();
    EXPECT_FALSE(on.is_shown()) << "in the same call";
    EXPECT_TRUE(off.is_shown());
  }
  // The toggle is gone by now, and its destructor has neither hidden nor destroyed the look it was
  // given.
  EXPECT_TRUE(off.is_shown()) << "the looks outlive the toggle";
}
