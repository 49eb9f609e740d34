#include "game/world_summary.h"

#include "ai/ai_cue.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "support/brain_files.h"
#include "support/goal_fixture.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/light_writer.h"
#include "ui/widget.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
class world_summary_test : public level_fixture
{
protected:
  world_summary_test() : level_fixture("[.ENT]\n\\\n") {}

  void make(const char* name, const std::string& file)
  {
    disc.write(std::string("lv\\") + name + ".ent", file);
    const std::string heard = reports_of([&] {
      maker.create_entity_or_subclass(stringx((std::string("lv\\") + name).c_str()), entity_id(name),
                                      po_identity_matrix, stringx(), 0, nullptr);
    });
    EXPECT_EQ(heard, "");
  }
};
} // namespace

TEST_F(world_summary_test, the_lights_line_shows_the_neolight_fade_and_the_flare_occlusion_fade)
{
  EXPECT_EQ(lights_line(summarize_world(*world)), "") << "a level without neolights or flares";

  make("glow", neolight_entity_file("glow", neolight_section_source{}));
  world_summary s = summarize_world(*world);
  EXPECT_FLOAT_EQ(s.neolight_fade, 0.0f);
  EXPECT_FLOAT_EQ(s.flare_fade, -1.0f);
  EXPECT_EQ(lights_line(s), "lights: neolight fade 0.00");

  make("lamp", lensflare_entity_file("lamp", lensflare_section_source{}));
  s = summarize_world(*world);
  EXPECT_FLOAT_EQ(s.flare_fade, 0.0f) << "not drawn yet";
  EXPECT_EQ(lights_line(s), "lights: neolight fade 0.00  lens flare occlusion fade 0.00");
}

TEST_F(world_summary_test, the_ai_line_shows_the_brains_the_token_the_cues_the_actions_and_the_goals)
{
  EXPECT_EQ(ai_line(summarize_world(*world)), "") << "a level without brains";
  write_brain_files(disc);
  disc.write("lv\\guard.ent", "NEWENT\nnode guard\nentity\nchunkend\nchunkend\n");
  entity* guard = maker.create_entity_or_subclass(stringx("lv\\guard"), entity_id("GUARD"), po_identity_matrix,
                                                  stringx(), 0, nullptr);
  ASSERT_NE(guard, nullptr);
  ai_interface* ai = guard->create_ai_ifc();
  ai->set_flag(ai_interface::flag_active, true);
  const world_summary before = summarize_world(*world);
  EXPECT_EQ(ai_line(before), "ai: brains 1  token none  cues 0  actions 0  goals GUARD=NONE");
  ai_interface::frame_advance_ai_interfaces(0.1f);
  const world_summary voted = summarize_world(*world);
  EXPECT_EQ(ai_line(voted), "ai: brains 1  token GUARD  cues 0  actions 0  goals GUARD=DISABLE");
  EXPECT_NE(voted.hash, before.hash);
  ai->push_disable();
  EXPECT_NE(summarize_world(*world).hash, voted.hash) << "the disable count counts";
  ai->pop_disable();
  EXPECT_EQ(summarize_world(*world).hash, voted.hash);
  ai->set_flag(ai_interface::flag_new_cue, true);
  EXPECT_NE(summarize_world(*world).hash, voted.hash) << "the brain's flags count";
  ai->set_flag(ai_interface::flag_new_cue, false);
  ai->get_current_cue().position = {1, 2, 3};
  EXPECT_NE(summarize_world(*world).hash, voted.hash) << "and its cue";

  ai_cue_manager cues;
  ai_cue_manager::instance = &cues;
  cues.add_cue({0, 0, 0}, nullptr, 10, 0, 0, -1, stringx(), ai_cue::flag_audible);
  cues.add_cue({0, 0, 0}, nullptr, 10, 0, 0, -1, stringx(), ai_cue::flag_dead);
  goal_driver g(guard);
  g.start(g.take<search_ai_action>());
  EXPECT_EQ(ai_line(summarize_world(*world)), "ai: brains 1  token GUARD  cues 1  actions 1  goals GUARD=DISABLE")
      << "live cues only";
  ai_cue_manager::instance = nullptr;
}

TEST(interface_hash, equal_trees_hash_alike_and_any_change_shows)
{
  const auto tree_hash = [](const std::function<void(widget&, widget&)>& change) {
    widget hud("interface", nullptr, 0.0f, 0.0f);
    widget holder("script widg holder", nullptr, 0.0f, 0.0f);
    auto* child = new widget("child", &holder, 0.1f, 0.2f);
    holder.show();
    change(holder, *child);
    return interface_hash(&hud, &holder);
  };
  const std::uint64_t same = tree_hash([](widget&, widget&) {});
  EXPECT_EQ(tree_hash([](widget&, widget&) {}), same);
  EXPECT_NE(tree_hash([](widget&, widget& c) { c.move_to(0.1f, 0.25f); }), same);
  EXPECT_NE(tree_hash([](widget&, widget& c) { c.hide(); }), same);
  EXPECT_NE(tree_hash([](widget&, widget& c) { c.fade_to(0.5f); }), same);
  EXPECT_NE(tree_hash([](widget& h, widget&) { h.set_layer(3); }), same);
  EXPECT_NE(tree_hash([](widget& h, widget&) { new widget("more", &h, 0.0f, 0.0f); }), same);
  EXPECT_EQ(interface_hash(nullptr, nullptr), interface_hash(nullptr, nullptr));
}
