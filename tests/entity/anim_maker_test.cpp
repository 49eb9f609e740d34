/*
 * Checks where a tree made by g_anim_maker starts its clock and who moves that clock on
 * afterwards. Both tests play one two-second track on a root entity registered with the world, and
 * read the outcome from the time of the tree's control A.
 */
#include "entity/anim/anim_maker.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "support/anim_fixture.h"
#include "support/level_fixture.h"
#include "ui/entity_widget.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

namespace
{
class anim_maker_test : public level_fixture
{
protected:
  anim_maker_test() : level_fixture("")
  {
    root = new entity(entity_id("ROOT"), ENTITY, EFLAG_VISIBLE);
    world->add_to_entities(root);
  }

  fixed_anim two_seconds{"duration 2\nnode -\n  position 0 0 0 0\n  position 2 2 0 0\nend\n"};
  entity* root = nullptr;
};
} // namespace

TEST_F(anim_maker_test, a_reversed_tree_starts_counted_back_from_its_end)
{
  struct start_case
  {
    unsigned int flags;
    float start;
    float time;
  };
  // A forward start is the clock itself. A reversed one is subtracted from the duration: 2 - 0 = 2
  // and 2 - 0.25 = 1.75.
  for (const start_case& c : {start_case{0, 0.25f, 0.25f}, start_case{ANIM_REVERSE, 0.0f, 2.0f},
                              start_case{ANIM_REVERSE, 0.25f, 1.75f}})
  {
    std::unique_ptr<entity_anim_tree> tree(
      g_anim_maker->create_anim(stringx("run"), two_seconds.tree(), root, c.flags, c.start, 0, -1));
    EXPECT_FLOAT_EQ(tree->get_control_a().time, c.time) << c.flags << " " << c.start;
    world->kill_anim(tree.get());
  }
}

TEST_F(anim_maker_test, a_widgets_tree_is_advanced_by_its_widget_never_by_the_world)
{
  entity_widget widget("widget", nullptr, 0, 0, nullptr);
  widget.show();
  std::unique_ptr<entity_anim_tree> tree(
    g_anim_maker->create_anim(stringx("run"), two_seconds.tree(), root, 0, 0.0f, 0, -1, &widget));
  // The second call rebuilds the existing tree for the same widget, so the widget's list must
  // still hold one entry.
  g_anim_maker->create_anim(tree.get(), stringx("run"), two_seconds.tree(), 0, 0.0f, 0, -1, &widget);
  ASSERT_EQ(widget.get_anims().size(), 1u) << "a rebuilt tree is listed once";
  world->frame_advance(0.5f);
  EXPECT_FLOAT_EQ(tree->get_control_a().time, 0.0f);
  widget.frame_advance(0.5f);
  EXPECT_FLOAT_EQ(tree->get_control_a().time, 0.5f);
}
