// The microphone, the chase camera's place and blend, the sky that follows the view and
// the marker that costs nothing per frame.
#include "camera/camera.h"
#include "console/os.h"
#include "entity/entity_id.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_system.h"
#include "platform/sound/sox_system.h"
#include "support/gfx_fixture.h"
#include "support/sound_fixture.h"
#include "world/marker.h"
#include "world/sky.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void expect_near(const vector3d& a, const vector3d& b, const char* what)
{
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// World y is the up direction of each placement built here, which is why the third microphone row
// can expect an up of (0, 1, 0).
po facing(const vector3d& forward, const vector3d& at)
{
  return po(forward, {0.0f, 1.0f, 0.0f}, at);
}
} // namespace

TEST(microphone, the_listener_stands_at_the_microphone_and_faces_its_direction)
{
  // Declared before the entities, so it is destroyed after them.
  entity_manager registry;
  sound_fixture sound;
  sound.write_bank({tone_source("TONE", 300.0f, 0.1f)});
  sound.reset();
  struct row
  {
    po place;
    vector3d forward;
    vector3d up;
  };
  po zero_facing = po_identity_matrix;
  // Clears the one nonzero element of the identity's z axis, leaving a placement with no facing.
  // The row still expects a listener forward of (0, 0, 1), so a zero direction must be replaced
  // and not passed on.
  zero_facing.m[2][2] = 0.0f;
  zero_facing.set_position({1, 2, 3});
  po turned = po_identity_matrix;
  // A quarter turn about z leaves the forward axis alone and tips the up axis over, so this row
  // fails if the listener's up is taken as world y and not from the placement.
  turned.set_rotate_z(1.5707964f);
  turned.set_position({-4, 0, 9});
  for (const row& r : {row{zero_facing, {0, 0, 1}, {0, 1, 0}}, row{turned, {0, 0, 1}, turned.get_y_facing()},
                       row{facing({1, 0, 0}, {5, 0, 0}), {1, 0, 0}, {0, 1, 0}}})
  {
    mic m(nullptr, entity_id("EAR"), MIC);
    m.set_rel_po(r.place);
    m.adjust_listener();
    const vector3d p = r.place.get_position();
    // The listener matrix is read by rows for directions and by column for place: row 2 is
    // forward, row 1 is up, and column 3 holds the position.
    expect_near({sox.listener[0][3], sox.listener[1][3], sox.listener[2][3]}, p, "position");
    expect_near({sox.listener[2][0], sox.listener[2][1], sox.listener[2][2]}, r.forward, "forward");
    expect_near({sox.listener[1][0], sox.listener[1][1], sox.listener[1][2]}, r.up, "up");
  }
}

TEST(microphone, a_carried_microphone_keeps_where_the_frame_found_it)
{
  entity_manager registry;
  entity carrier(entity_id("CARRIER"), 0);
  mic m(&carrier, entity_id("EAR"), MIC);
  po moved = po_identity_matrix;
  moved.set_position({3, 0, 0});
  carrier.set_rel_po(moved);
  // The frame records the absolute place, (3, 0, 0). The carrier moves to 4 only afterwards, so
  // the last position must stay at 3 while the absolute one, worked out through the carrier,
  // follows at once.
  m.frame_advance(0.02f);
  moved.set_position({4, 0, 0});
  carrier.set_rel_po(moved);
  expect_near(m.get_last_position(), {3, 0, 0}, "before the carrier moved on");
  expect_near(m.get_abs_position(), {4, 0, 0}, "now");
}

TEST(sky, stays_at_its_height_under_the_view_and_takes_its_x_and_z)
{
  entity_manager registry;
  // Static so that the lambda below can name it without a capture. It points at a camera on this
  // test's stack, so the hook has to be cleared before the test ends.
  static station_camera* view = nullptr;
  station_camera cam(nullptr, entity_id("VIEW"), CAMERA);
  view = &cam;
  g_world_hooks.current_view_camera = [](int) -> entity* { return view; };
  sky s(entity_id("SKY"), 0);
  po at = po_identity_matrix;
  at.set_position({0, 50, 0});
  s.set_rel_po(at);
  // The eyes lie under the sky, over it and exactly at its height of 50. The expected y is 50 each
  // time: the eye at (-20, 80, 7) puts the sky at (-20, 50, 7).
  for (const vector3d& eye : {vector3d{3, 10, -4}, vector3d{-20, 80, 7}, vector3d{0, 50, 0}})
  {
    cam.set_rel_po(facing({0, 0, 1}, eye));
    s.render(0.0f, 0, 1.0f);
    expect_near(s.get_abs_position(), {eye.x, 50, eye.z}, "over and under the sky");
  }
  EXPECT_TRUE(s.is_a_sky());
  s.set_flag(EFLAG_VISIBLE, true);
  // The flag passed here differs from the template's, so equal flags show that the argument has no
  // part in the copy. The caller owns the copy and deletes it.
  entity* copy = s.make_instance(entity_id("SKY2"), EFLAG_WALKABLE);
  EXPECT_EQ(copy->get_flags(), s.get_flags()) << "the template's flags only";
  EXPECT_EQ(copy->get_flavor(), SKY);
  delete copy;
  g_world_hooks.current_view_camera = nullptr;
}

namespace
{
// A sky with a mesh to draw.
class drawn_sky : public sky
{
public:
  // The member shape is zeroed before this body runs, so the radius set here stays. The mesh
  // pointer leads into the object itself: a member-wise copy would still point at the first
  // object's shape.
  drawn_sky() : sky(entity_id("SKY"), EFLAG_VISIBLE | EFLAG_HAS_VISUAL)
  {
    shape.SphereRadius = 1.0f;
    mesh = &shape;
  }
  vrxMesh shape{};
};
} // namespace

// After it has moved under the view, the sky is queued for drawing like any entity: a hidden
// one is not.
TEST(sky, is_queued_for_drawing_where_it_moved_to)
{
  entity_manager registry;
  gfx_fixture::start_library();
  static station_camera* view = nullptr;
  station_camera cam(nullptr, entity_id("VIEW"), CAMERA);
  view = &cam;
  g_world_hooks.current_view_camera = [](int) -> entity* { return view; };
  cam.set_rel_po(facing({0, 0, 1}, {3, 1, -4}));
  drawn_sky s;
  s.set_rel_po(facing({0, 0, 1}, {0, 50, 0}));

  s.set_visible(false);
  // Free space in the display list tells whether anything was queued: it must stay the same for a
  // hidden sky and shrink for a visible one. It is read anew before the second render, so the two
  // do not mix.
  std::uint32_t free_before = vrxListFreeBytes();
  s.render(0.0f, 3, 1.0f);
  EXPECT_EQ(vrxListFreeBytes(), free_before) << "hidden";
  expect_near(s.get_abs_position(), {3, 50, -4}, "it still follows the view");

  s.set_visible(true);
  cam.set_rel_po(facing({0, 0, 1}, {-6, 2, 5}));
  free_before = vrxListFreeBytes();
  s.render(0.0f, 3, 1.0f);
  EXPECT_LT(vrxListFreeBytes(), free_before) << "its mesh joined the frame's list";
  // Checks the top byte of the flags alone; the lower 24 bits may hold anything.
  EXPECT_EQ(s.shape.Flags & 0xff000000u, 0x02000000u);
  expect_near(s.get_abs_position(), {-6, 50, 5}, "drawn where it moved to");

  // The hook and the settings below are global and outlast the test, so they are put back for the
  // tests that follow. The wait for the sender comes while the sky and the mesh it queued still
  // exist.
  g_world_hooks.current_view_camera = nullptr;
  vrxWaitForSender();
  vrxDoNotThread = 1;
  console::os::set_deterministic_time(false);
}

TEST(marker, is_never_possibly_active_without_a_trail_and_copies_with_its_templates_flags)
{
  entity_manager registry;
  marker point(entity_id("POINT"), EFLAG_MAY_MOVE);
  entity plain(entity_id("PLAIN"), 0);
  // A sound component would keep a plain entity in its regions' active lists.
  point.create_sound_ifc();
  plain.create_sound_ifc();
  // The plain entity is the control: with the same sound component it is possibly active, so the
  // marker's false answer comes from its being a marker and not from a component that had no
  // effect.
  EXPECT_TRUE(plain.possibly_active());
  EXPECT_FALSE(point.possibly_active());
  EXPECT_FALSE(point.possibly_aging());
  EXPECT_TRUE(point.is_a_marker());
  EXPECT_FALSE(plain.is_a_marker());
  marker templ(entity_id("TEMPLATE"), 0);
  // Set after construction, so the copy must take the flags the template has now, not the 0 it was
  // built with.
  templ.set_flag(EFLAG_VISIBLE, true);
  entity* copy = templ.make_instance(entity_id("POINT2"), EFLAG_WALKABLE);
  EXPECT_TRUE(copy->is_a_marker());
  EXPECT_EQ(copy->get_flavor(), MARKER);
  EXPECT_EQ(copy->get_flags(), templ.get_flags()) << "the template's flags only";
  delete copy;
}
