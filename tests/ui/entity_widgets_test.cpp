// Entities in the interface: made from entity files outside the world, placed by their
// widget, advanced with their animations by it, drawn tinted by it; and the hero logo drawn
// into its texture and spun on the screen. Crops of the drawn frame are kept in golden/
// (TARNOK_UPDATE_GOLDEN=1 draws them afresh).
#include "library_fixture.h"

#include "entity/anim/anim.h"
#include "entity/anim/anim_maker.h"
#include "entity/anim/entity_anim.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/time_interface.h"
#include "platform/gfx/vrx_list.h"
#include "support/anim_fixture.h"
#include "support/golden_crop.h"
#include "tools/mesh_writer.h"
#include "ui/entity_widget.h"
#include "ui/ui_hooks.h"
#include "level/entity_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
constexpr float pi = std::numbers::pi_v<float>;

// Stands in for the real frame time, so that whatever turns while being drawn moves by a known
// step: the logo, at 0.8 radians a second, by 0.4 radians per draw.
float fixed_frame_time() { return 0.5f; }

// Puts two entities on the disc, a plain box and a logo, and draws widgets under root into the
// embedded frame buffer, where pixels can be read back. The frame time hook is fixed for the
// length of each test.
class entity_widgets : public library_fixture
{
protected:
  entity_widgets()
  {
    put_entity("thing", box_mesh_source("thing", 0.5f));
    // The mesh name differs from the entity name here: logo.ent names the mesh, and put_entity
    // calls the mesh file after it.
    mesh_source logo = box_mesh_source("vessiklogo000", 0.5f);
    logo.has_sphere = true;
    logo.sphere[3] = 0.0f;
    put_entity("logo", logo);
    // The hooks are global and are copied before the change, so that the destructor can give the
    // next test the old ones.
    saved_hooks = g_ui_hooks;
    g_ui_hooks.frame_time = fixed_frame_time;
  }
  ~entity_widgets() override
  {
    g_ui_hooks = saved_hooks;
    // The logo's texture is static and would otherwise outlive this test. The destructor body runs
    // before the members go, so graphics is still there.
    entity_widget::destroy_vessiklogo();
  }

  void put_entity(const std::string& name, const mesh_source& mesh) const
  {
    disc.write("interface/entities/" + name + ".ent",
               "NEWENT\nnode " + name + "\nentity\nmeshfile " + mesh.name + "\nchunkend\nchunkend\n");
    disc.write("interface/entities/" + mesh.name + ".gcmesh", write_mesh_file({mesh}));
  }

  // The frame of the root drawn in the interface scene (twice: a scene clears with the
  // colour the last one left).
  static void draw_frame(widget& root)
  {
    // The first pass only leaves its clear colour for the second. Each call therefore renders root
    // twice, and anything that advances in render advances twice.
    for (int i = 0; i < 2; ++i) {
      vrxListInit();
      vrxSetClearFlags(0);
      vrxSetClearColor(0.1f, 0.1f, 0.15f, 1.0f);
      widget::begin_interface_scene(3);
      root.render();
      widget::end_interface_scene();
      gfx_fixture_draw();
    }
  }
  static void gfx_fixture_draw()
  {
    // Sent without a flip, so the picture stays in the embedded frame buffer; the wait makes sure
    // drawing is finished before a test reads pixels.
    vrxListSend(false);
    vrxWaitForSender();
  }

  ui_hooks saved_hooks;
  graphics_started graphics;
  // Declared after graphics and so destroyed before it.
  widget root{"root", nullptr, 0.0f, 0.0f};
};

TEST_F(entity_widgets, the_entity_stays_out_of_the_world_and_stands_where_the_widget_is)
{
  // Counted before the widget is made, since the level has entities of its own.
  const std::size_t listed = world->get_entities().size();
  auto* w = new entity_widget("thing", &root, 0, 0, "interface\\entities\\thing");
  ASSERT_NE(w->get_entity(), nullptr);
  EXPECT_EQ(world->get_entities().size(), listed) << "the world does not list it";
  EXPECT_EQ(g_entity_maker->get_owner_widget(), nullptr) << "the maker's context is cleared";
  EXPECT_EQ(w->get_entity()->get_anim_owner(), w);
  EXPECT_GT(w->get_width(), 0.0f);
  EXPECT_EQ(w->get_width(), w->get_entity()->get_radius());
  w->move_to(0.75f, 0.25f);
  const po& at = w->get_entity()->get_rel_po();
  // Widget positions run from 0 to 1 with y downwards, entity positions from -1 to 1 with y
  // upwards: 2 * 0.75 - 1 = 0.5 and 1 - 2 * 0.25 = 0.5.
  EXPECT_FLOAT_EQ(at.m[3][0], 0.5f);
  EXPECT_FLOAT_EQ(at.m[3][1], 0.5f);
  EXPECT_FLOAT_EQ(at.m[3][2], w->get_z());
  // Turned (pi/2, pi, 0): the entity's x axis is mirrored, its y and z axes swapped.
  EXPECT_NEAR(at.m[0][0], -1.0f, 1e-5f);
  // Only the size is checked, which leaves the direction of the swapped axis open.
  EXPECT_NEAR(std::fabs(at.m[1][2]), 1.0f, 1e-5f);
  w->set_layer(2);
  EXPECT_EQ(w->get_entity()->get_rel_po().m[3][0], 0.0f) << "a new layer resets the placement";
  w->scale_to(2.0f);
  EXPECT_FLOAT_EQ(w->get_entity()->get_rel_po().m[3][2], w->get_z()) << "and the next update places it again";
  // The turn is only requested here; get_rotation changes when a shown widget next advances, and
  // then by the whole quarter turn in one step of 0.01.
  w->rotate_to(0.0f, 0.0f, pi / 2.0f, {0.0f, 0.0f, 1.0f});
  w->frame_advance(0.01f);
  EXPECT_EQ(w->get_rotation(), 0.0f) << "a hidden widget does not advance";
  w->show();
  w->frame_advance(0.01f);
  EXPECT_FLOAT_EQ(w->get_rotation(), pi / 2.0f);
}

TEST_F(entity_widgets, without_an_entity_or_with_a_bad_file_nothing_is_made_or_captured)
{
  entity_widget none("none", &root, 0, 0, nullptr);
  EXPECT_EQ(none.get_entity(), nullptr);
  EXPECT_EQ(none.get_width(), 0.0f);
  EXPECT_EQ(none.get_height(), 0.0f);
  // Nothing is checked after these three calls: they pass by returning, though there is no entity
  // to advance or draw.
  none.show();
  none.frame_advance(0.1f);
  none.render();
  entity_widget bad("bad", &root, 0, 0, "interface\\entities\\missing");
  EXPECT_EQ(bad.get_entity(), nullptr);
  EXPECT_EQ(g_entity_maker->get_owner_widget(), nullptr) << "a bad file leaves the maker's context clear";
  const std::size_t listed = world->get_entities().size();
  // An owner left behind in the maker would claim this entity for the widget, and the world's
  // count would not rise.
  add_entity("LATER", {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(world->get_entities().size(), listed + 1) << "later entities go to the world";
}

TEST_F(entity_widgets, trees_take_the_first_empty_slot_advance_by_dilation_and_leave_when_finished)
{
  // One second long, so the times below are also fractions of the whole animation.
  fixed_anim second{"duration 1\nnode -\n  position 0 0 0 0\n  position 1 1 0 0\nend\n"};
  entity_widget w("w", &root, 0, 0, "interface\\entities\\thing");
  entity* e = w.get_entity();
  ASSERT_NE(e, nullptr);
  w.show();
  // The test owns the three trees and the widget only lists them; declared after w, they are
  // destroyed before it. They differ in flags: none, removal when finished, and removal with
  // pause.
  std::unique_ptr<entity_anim_tree> kept(g_anim_maker->create_anim(stringx("kept"), second.tree(), e, 0, 0.0f, 0, 1, &w));
  std::unique_ptr<entity_anim_tree> done(
      g_anim_maker->create_anim(stringx("done"), second.tree(), e, ANIM_AUTOKILL, 0.0f, 1, 1, &w));
  std::unique_ptr<entity_anim_tree> paused(
      g_anim_maker->create_anim(stringx("paused"), second.tree(), e, ANIM_AUTOKILL | ANIM_PAUSED, 0.0f, 2, 1, &w));
  ASSERT_EQ(w.get_anims().size(), 3u);
  // Removal leaves an empty slot and does not close the gap, so the other trees keep their
  // indices.
  w.kill_anim(kept.get());
  EXPECT_EQ(w.get_anims()[0], nullptr);
  w.add_anim(kept.get());
  EXPECT_EQ(w.get_anims()[0], kept.get()) << "into the first empty slot";
  world->set_global_time_dilation(0.5f);
  w.frame_advance(0.5f);
  // 0.5 seconds at a dilation of 0.5 advance the tree by 0.25, while the paused one stays at 0.
  EXPECT_FLOAT_EQ(kept->get_control_a().time, 0.25f) << "by the entity's dilation";
  EXPECT_FLOAT_EQ(paused->get_control_a().time, 0.0f);
  // Eight more steps of 0.25 bring the running trees to 2.25 in all, well past their one-second
  // end.
  for (int i = 0; i < 8; ++i)
    w.frame_advance(0.5f);
  EXPECT_EQ(w.get_anims()[0], kept.get()) << "a finished tree not flagged for removal stays";
  EXPECT_EQ(w.get_anims()[1], nullptr) << "a finished tree flagged for removal leaves";
  EXPECT_EQ(w.get_anims()[2], paused.get());
  // A paused tree never reaches its end by itself, so its time is set there by hand; the next
  // advance then removes it.
  paused->get_control_a().time = 1.0f;
  w.frame_advance(0.5f);
  EXPECT_EQ(w.get_anims()[2], nullptr) << "a paused tree is removed once finished";
}

TEST_F(entity_widgets, the_logo_spins_in_its_texture_shared_by_every_logo_and_goes_at_unload)
{
  // Starts without a texture, so that the one found after drawing was made by these logos.
  entity_widget::destroy_vessiklogo();
  auto* first = new entity_widget("first", &root, 0, 0, "interface\\entities\\logo");
  auto* second = new entity_widget("second", &root, 0, 0, "interface\\entities\\logo");
  first->move_to(0.25f, 0.5f);
  second->move_to(0.75f, 0.5f);
  root.show();
  // The angle is static and may carry over from earlier drawing, so the turn is measured from here
  // and not from zero.
  const float before = entity_widget::get_vessik_rot();
  draw_frame(root);
  ASSERT_NE(entity_widget::get_vessik_tex(), nullptr);
  // Two logos a draw, two draws: four half-second steps at 0.8 radians a second.
  const float turned = std::fmod(before + 4.0f * 0.8f * 0.5f, 2.0f * pi);
  EXPECT_NEAR(entity_widget::get_vessik_rot(), turned, 1e-4f);
  // Twenty frames add 20 * 4 * 0.4 = 32 radians, a little over five full turns, so the angle has
  // to wrap several times and must stay within one turn.
  for (int i = 0; i < 20; ++i) {
    draw_frame(root);
    EXPECT_GE(entity_widget::get_vessik_rot(), 0.0f);
    EXPECT_LT(entity_widget::get_vessik_rot(), 2.0f * pi);
  }
  // The crop is centred on (320, 224) and is wide enough for both logos, at a quarter and three
  // quarters of the width.
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "logo", 64, 112, 512, 224));
  root.remove_children();
  the_game->unload_current_level();
  // The fixture's pointer is taken afresh, because unloading the level can replace the world it
  // pointed to.
  world = the_game->get_world();
  EXPECT_EQ(entity_widget::get_vessik_tex(), nullptr) << "unloading the level destroys the texture";
}

TEST_F(entity_widgets, an_entity_is_drawn_tinted_and_faded_by_its_widget)
{
  auto* w = new entity_widget("thing", &root, 0, 0, "interface\\entities\\thing");
  w->move_to(0.5f, 0.5f);
  w->scale_to(0.5f);
  w->set_color(color{1.0f, 0.5f, 0.25f, 0.5f});
  root.show();
  draw_frame(root);
  // Read after drawing, because it is the drawing that hands the widget's colour and scale to the
  // entity.
  const entity::render_settings* settings = w->get_entity()->get_render_settings();
  ASSERT_NE(settings, nullptr);
  // Colour parts are cut, not rounded, to bytes: 0.5 * 255 = 127.5 becomes 127.
  EXPECT_EQ(settings->color.g, 127);
  EXPECT_EQ(settings->color.a, 127);
  EXPECT_FLOAT_EQ(settings->scale.x, 0.5f);
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "entity_widget", 192, 112, 256, 224));
}
} // namespace

namespace
{
// Members advance each by its own dilation and are drawn with the conglomerate's colour.
TEST_F(entity_widgets, a_conglomerates_members_advance_by_their_own_dilation_and_draw)
{
  conglomerate whole(entity_id("WHOLE"), EFLAG_VISIBLE);
  auto* plain = new entity(entity_id("PLAIN"), ENTITY, EFLAG_VISIBLE);
  auto* quick = new entity(entity_id("QUICK"), ENTITY, EFLAG_VISIBLE);
  // With its own time mode the member ignores the global dilation: 2 seconds * 3 = 6, where
  // multiplying by the global 0.5 as well would give 3. The plain member gets 2 * 0.5 = 1.
  quick->create_time_ifc()->set_time_mode(1);
  quick->time_ifc()->set_time_dilation(3.0f);
  whole.add_member(plain, stringx("PLAIN"));
  whole.add_member(quick, stringx("QUICK"));
  world->set_global_time_dilation(0.5f);
  frame_advance_entity(&whole, 2.0f);
  EXPECT_FLOAT_EQ(whole.get_age(), 1.0f) << "the global dilation";
  EXPECT_FLOAT_EQ(plain->get_age(), 1.0f);
  EXPECT_FLOAT_EQ(quick->get_age(), 6.0f) << "its own factor";
  // A null entity is accepted and does nothing; the test passes by getting past the call.
  frame_advance_entity(nullptr, 1.0f);
}
} // namespace

namespace
{
TEST_F(entity_widgets, a_conglomerate_shown_in_a_widget_draws_and_advances_its_members)
{
  // One conglomerate node with a single entity node nested inside it; its mesh is the box that the
  // fixture already wrote for "thing".
  disc.write("interface/entities/group.ent", "NEWENT\nnode group\nconglom\nchunkend\nnode part\n"
                                             "po 1 0 0 0 0 1 0 0.5 0 0 1 0\nentity\nmeshfile thing\nchunkend\n"
                                             "chunkend\nchunkend\n");
  const std::size_t listed = world->get_entities().size();
  auto* w = new entity_widget("group", &root, 0, 0, "interface\\entities\\group");
  ASSERT_NE(w->get_entity(), nullptr);
  // Stops the test if the file made a plain entity, since the static_cast below is valid only for
  // a conglomerate.
  ASSERT_TRUE(w->get_entity()->is_a_conglomerate());
  const auto& members = static_cast<conglomerate*>(w->get_entity())->get_members();
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(world->get_entities().size(), listed);
  EXPECT_EQ(members[0]->get_anim_owner(), w) << "the members' trees come to the widget too";
  w->set_color(color{0.5f, 1.0f, 1.0f, 1.0f});
  root.show();
  w->frame_advance(0.25f);
  // No dilation is set here, so the member ages by the full step, passed on from the widget
  // through the conglomerate.
  EXPECT_FLOAT_EQ(members[0]->get_age(), 0.25f);
  draw_frame(root);
  ASSERT_NE(members[0]->get_render_settings(), nullptr) << "the member is drawn with the widget's colour";
  // The widget's red of 0.5 arrives at the member as 127, although the colour was set on the
  // widget alone.
  EXPECT_EQ(members[0]->get_render_settings()->color.r, 127);
}
} // namespace
