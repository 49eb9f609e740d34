/*
 * Checks how a character's movement mode measures angles, turns the body, takes and ends
 * destinations, and what the brain does around it with drop shadows and animations. The brain owns
 * the mode; tests call the mode directly for a single step, or the brain's frame_advance to run
 * both. Angles are radians about the up axis, zero at the facing and negative toward +x for a
 * character that faces +z. A mode is either walking in service or turning on the spot, and a
 * facing turn is refused while it walks.
 */
#include "ai_fixture.h"
#include "core/developer_options.h"
#include "core/script_handle.h"
#include "entity/anim/ett_manager.h"
#include "entity/animation_interface.h"
#include "entity/physical_interface.h"
#include "tools/anim_info_writer.h"
#include "tools/anim_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr float pi = std::numbers::pi_v<float>;

// A mode that never arrives by itself, so that it stays in service.
class walking_mode : public ai_locomotion
{
public:
  explicit walking_mode(ai_interface* owner) : ai_locomotion(owner, WALK) {}
  // Movement counts as finished only once the mode is out of service, so a test can watch stops
  // that come from outside.
  bool process_movement(float) override { return !is_in_service(); }
};

class ai_locomotion_test : public ai_fixture
{
protected:
  // A character at the point, facing +z, with a locomotion of the given class.
  template <class L = ai_locomotion>
  L* walker(const vector3d& at = {0.0f, 0.0f, 0.0f})
  {
    entity* e = character("WALKER");
    e->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, at));
    // The brain takes ownership, so the returned pointer is valid only until the mode is replaced
    // or the character goes.
    e->ai_ifc()->set_locomotion(std::make_unique<L>(e->ai_ifc()));
    return static_cast<L*>(e->ai_ifc()->get_locomotion());
  }
  static float yaw(const entity* e) { return yaw_of(e->get_abs_po().get_facing()); }
};
} // namespace

TEST_F(ai_locomotion_test, angles_follow_the_yaw_convention)
{
  const ai_locomotion* l = walker();
  // The angles fit atan2(-x, z): (1, 0, 1) gives -pi/4. Points straight above or below have no
  // direction in the plane and must give 0.
  struct angle_case
  {
    vector3d point;
    float angle;
  } cases[] = {
      {{1.0f, 0.0f, 0.0f}, -pi / 2.0f},
      {{-1.0f, 0.0f, 0.0f}, pi / 2.0f},
      {{0.0f, 5.0f, 0.0f}, 0.0f},
      {{0.0f, -5.0f, 0.0f}, 0.0f},
      {{1.0f, 0.0f, 1.0f}, -pi / 4.0f},
  };
  for (const angle_case& c : cases)
    EXPECT_NEAR(l->get_xz_rotation_to_point(c.point), c.angle, 1e-5f) << c.point.x << " " << c.point.z;
  const float behind = l->get_xz_rotation_to_point({0.0f, 0.0f, -1.0f});
  EXPECT_NEAR(std::fabs(behind), pi, 1e-5f);
  EXPECT_LE(std::fabs(l->get_xz_rotation_to_point({-0.01f, 0.0f, -1.0f})), pi) << "never outside [-pi, pi]";
  EXPECT_NEAR(l->get_abs_xz_rotation_to_dir({1.0f, 0.0f, 0.0f}), -pi / 2.0f, 1e-5f);
  const float d = pi / 180.0f;
  // The second argument is the full width of the cone: pi/18 is 10 degrees, so 4.9 to one side is
  // inside and 5.1 to either side is outside.
  EXPECT_TRUE(l->xz_facing_point({std::sin(4.9f * d), 0.0f, std::cos(4.9f * d)}, pi / 18.0f));
  EXPECT_FALSE(l->xz_facing_point({std::sin(5.1f * d), 0.0f, std::cos(5.1f * d)}, pi / 18.0f));
  EXPECT_FALSE(l->xz_facing_dir({-std::sin(5.1f * d), 0.0f, std::cos(5.1f * d)}, pi / 18.0f));
}

TEST_F(ai_locomotion_test, an_upright_character_turns_about_the_vertical_and_about_a_pivot)
{
  ai_locomotion* l = walker();
  entity* e = l->get_my_entity();
  l->apply_rotation(-pi / 2.0f);
  EXPECT_NEAR(l->get_xz_rotation_to_point({1.0f, 0.0f, 0.0f}), 0.0f, 1e-5f) << "it now faces +x";
  EXPECT_NEAR(e->get_abs_po().m[1][1], 1.0f, 1e-6f);

  const po before = e->get_rel_po();
  // Tiny turns are dropped before the matrix is touched, which the exact comparison of all 16
  // entries shows; even a rotation this small would change some of them.
  l->apply_rotation(0.00005f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(e->get_rel_po().m[r][c], before.m[r][c]) << "a turn below 1e-4 leaves the rows alone";

  // Positive yaw carries +x to +z, so (1, 2, 0) swung a quarter turn about the origin lands on (0,
  // 2, 1) and keeps its height.
  e->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 0.0f}));
  l->apply_rotation(pi / 2.0f, {0.0f, 0.0f, 0.0f});
  const vector3d p = e->get_abs_position();
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  EXPECT_NEAR(p.z, 1.0f, 1e-5f) << "it swings round the pivot";
  EXPECT_NEAR(yaw(e), pi / 2.0f, 1e-5f);
}

TEST_F(ai_locomotion_test, a_character_standing_on_a_wall_turns_about_its_own_up_axis)
{
  ai_locomotion* l = walker();
  entity* e = l->get_my_entity();
  // On a wall: up is +x, facing +y.
  e->set_rel_po(po({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}));
  e->create_physical_ifc()->set_adv_standing(true);
  // The negative side is up cross facing: +y cross +z is +x for an upright character, and +x cross
  // +y is +z on this wall. So +z lies at -pi/2 here.
  EXPECT_NEAR(l->get_xz_rotation_to_dir({0.0f, 0.0f, 1.0f}), -pi / 2.0f, 1e-4f) << "measured in its own plane";
  l->apply_rotation(0.3f);
  const po& p = e->get_abs_po();
  EXPECT_NEAR(p.get_y_facing().x, 1.0f, 1e-5f) << "its up axis stays";
  EXPECT_NEAR(p.get_position().x, 3.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(p.get_facing().y), std::cos(0.3f), 1e-4f);
  EXPECT_NEAR(std::fabs(p.get_facing().z), std::sin(0.3f), 1e-4f);
}

TEST_F(ai_locomotion_test, a_destination_within_its_radius_is_reached_at_once_and_forced_ones_are_kept)
{
  auto* l = walker<walking_mode>();
  ai_interface* ai = l->get_my_entity()->ai_ifc();
  // The distance of 0.5 is within the radius of 1, so the call succeeds without going into
  // service, and the next frame reports arrival.
  EXPECT_TRUE(l->set_destination({0.5f, 0.0f, 0.0f}, 1.0f, false, false, false));
  EXPECT_FALSE(l->is_in_service());
  ai->frame_advance(0.1f);
  EXPECT_TRUE(ai->reached_dest());

  // The last flag forces the destination: a plain one cannot replace it after this, but another
  // forced one can, and stop_movement clears it.
  EXPECT_TRUE(ai->goto_position({10.0f, 0.0f, 0.0f}, 1.0f, true, false, true));
  EXPECT_TRUE(l->is_in_service());
  EXPECT_TRUE(l->is_dest_forced());
  EXPECT_FALSE(l->set_destination({-10.0f, 0.0f, 0.0f}, 1.0f, false, false, false)) << "a forced one is kept";
  EXPECT_FLOAT_EQ(l->get_destination().x, 10.0f);
  EXPECT_TRUE(l->is_running());
  ai->frame_advance(0.1f);
  EXPECT_FALSE(ai->reached_dest());
  EXPECT_TRUE(l->set_destination({-10.0f, 0.0f, 0.0f}, 1.0f, false, false, true)) << "another forced one replaces it";
  EXPECT_FLOAT_EQ(l->get_destination().x, -10.0f);
  ai->stop_movement(true);
  EXPECT_FALSE(l->is_in_service());
  EXPECT_FALSE(l->is_dest_forced());
}

TEST_F(ai_locomotion_test, a_facing_turn_keeps_the_turn_rate_and_ends_on_the_last_step)
{
  ai_locomotion* l = walker();
  entity* e = l->get_my_entity();
  ASSERT_TRUE(l->set_facing_point({1.0f, 0.0f, 0.0f}, 1.0f));
  // Four frames need a turn rate between about 3.93 and 5.24: three steps of a tenth of it must
  // fall short of pi/2, and a fourth must cover the rest. A default outside that range breaks the
  // count below.
  const float step = l->max_turn_rate * 0.1f;
  int frames = 0;
  while (l->is_facing() && frames < 10)
  {
    const float before = yaw(e);
    l->frame_advance(0.1f);
    ++frames;
    const float turned = wrap_angle(yaw(e) - before);
    if (l->is_facing())
      EXPECT_NEAR(turned, -step, 1e-4f) << frames;
    else
      EXPECT_NEAR(turned, -(pi / 2.0f - 3.0f * step), 1e-4f) << "the rest of the angle on the last frame";
  }
  EXPECT_EQ(frames, 4);
  EXPECT_TRUE(l->xz_facing_point({1.0f, 0.0f, 0.0f}, 1e-3f));
  EXPECT_EQ(e->get_anim_tree(ai_locomotion::facing_slot), nullptr);
  EXPECT_FALSE(l->set_facing_point({1.0f, 0.0f, 0.02f}, 1.0f)) << "already facing within 5 degrees";
  EXPECT_FALSE(l->set_facing({0.0f, 1.0f, 0.0f}, 1.0f)) << "straight up is no facing";
}

TEST_F(ai_locomotion_test, no_facing_turn_starts_while_walking)
{
  auto* l = walker<walking_mode>();
  ASSERT_TRUE(l->set_destination({10.0f, 0.0f, 0.0f}, 1.0f, false, false, false));
  EXPECT_FALSE(l->set_facing({-1.0f, 0.0f, 0.0f}, 1.0f));
  EXPECT_FALSE(l->is_facing());
}

TEST_F(ai_locomotion_test, dead_or_scene_animated_characters_stop)
{
  for (bool dead : {true, false})
  {
    auto* l = walker<walking_mode>();
    entity* e = l->get_my_entity();
    // Forced, to show that death or a scene animation ends even a destination that a plain request
    // could not replace.
    ASSERT_TRUE(l->set_destination({10.0f, 0.0f, 0.0f}, 1.0f, false, false, true));
    ASSERT_FALSE(l->frame_advance(0.1f));
    if (dead)
      e->create_damage_ifc()->set_hit_points(0);
    else
      e->set_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN, true);
    EXPECT_TRUE(l->frame_advance(0.1f)) << dead;
    EXPECT_FALSE(l->is_in_service()) << dead;
    EXPECT_FALSE(l->is_dest_forced()) << dead;
  }
}

TEST_F(ai_locomotion_test, a_copy_takes_the_tuning_but_not_the_speed_modifier)
{
  ai_locomotion* l = walker();
  l->run_speed = 9.0f;
  l->max_turn_rate = 1.5f;
  l->patrol_radius = 2.0f;
  l->use_poly_paths = false;
  l->set_speed_modifier(3.0f);
  l->set_speed_modifier(-1.0f);
  EXPECT_FLOAT_EQ(l->speed_modifier, 3.0f) << "values at or below 0 are ignored";
  // The tuning carries over but the 3 does not: the copy starts at a modifier of 1. The plain
  // pointer returned is owned by the caller.
  std::unique_ptr<ai_locomotion> copy(l->make_copy(l->get_my_entity()->ai_ifc()));
  EXPECT_FLOAT_EQ(copy->run_speed, 9.0f);
  EXPECT_FLOAT_EQ(copy->max_turn_rate, 1.5f);
  EXPECT_FLOAT_EQ(copy->patrol_radius, 2.0f);
  EXPECT_FALSE(copy->use_poly_paths);
  EXPECT_FLOAT_EQ(copy->speed_modifier, 1.0f);
}

TEST_F(ai_locomotion_test, without_a_locomotion_the_brain_turns_the_body_unless_slot_12_locks_it)
{
  entity* e = character("A");
  ai_interface* ai = e->ai_ifc();
  EXPECT_NEAR(ai->get_xz_rotation_to_point({1.0f, 0.0f, 0.0f}), -pi / 2.0f, 1e-5f);
  EXPECT_TRUE(ai->xz_facing_point({0.05f, 0.0f, 1.0f}, 0.2f));
  ai->apply_rotation(-pi / 2.0f, false);
  EXPECT_NEAR(ai->get_xz_rotation_to_point({1.0f, 0.0f, 0.0f}), 0.0f, 1e-5f);
  // With no mode to walk, a point already inside the radius can still be reached, but a facing
  // turn needs a mode and is refused.
  EXPECT_TRUE(ai->goto_position({0.5f, 0.0f, 0.0f}, 1.0f, false, false, false));
  EXPECT_TRUE(ai->reached_dest());
  EXPECT_FALSE(ai->face_point({0.0f, 0.0f, -1.0f}, 1.0f));
}

namespace
{
class ai_drop_shadow : public ai_locomotion_test
{
protected:
  entity* shadow_of(const ai_interface* ai) const
  {
    // The brain stores a handle, not a pointer, so the entity is looked up again on each call. A
    // first shadow must exist.
    return script_handles::find_as<entity>(ai->get_drop_shadows().at(0).shadow);
  }
};
} // namespace

TEST_F(ai_drop_shadow, shadows_follow_standing_physics_or_fall_back_to_the_ray_and_hide_for_the_hero)
{
  entity* e = character("A");
  e->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 3.0f}));
  ai_interface* ai = e->ai_ifc();
  ASSERT_TRUE(ai->add_drop_shadow(nullptr, 1.0f));
  entity* shadow = shadow_of(ai);
  ASSERT_NE(shadow, nullptr);
  ai->frame_advance(0.1f);
  EXPECT_TRUE(shadow->is_visible());
  EXPECT_NEAR(shadow->get_abs_position().y, 1.0f, 1e-5f) << "no ground below: it stays at the node";

  // With physics enabled and under gravity, the shadow goes to the ground elevation plus 0.01
  // instead of using the ray, as long as the body is less than 3 above it; here it is 1.
  physical_interface* phys = e->create_physical_ifc();
  phys->set_flag(physical_interface::ENABLED, true);
  phys->set_gravity(true);
  ai->frame_advance(0.1f);
  EXPECT_NEAR(shadow->get_abs_position().y, 0.01f, 1e-5f) << "the ground elevation within 3, lifted off it";
  EXPECT_NEAR(shadow->get_abs_position().x, 2.0f, 1e-5f);

  // At height 5 the ray is used again, finds no ground and leaves the shadow at the node, as
  // without physics.
  e->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {2.0f, 5.0f, 3.0f}));
  ai->frame_advance(0.1f);
  EXPECT_NEAR(shadow->get_abs_position().y, 5.0f, 1e-5f) << "3 or more above the ground: the ray";

  world->set_hero(0, e);
  ai->frame_advance(0.1f);
  EXPECT_FALSE(shadow->is_visible()) << "the hero casts none";
  world->set_hero(0, nullptr);
}

TEST_F(ai_drop_shadow, the_developer_option_hides_shadows_unless_the_simple_shadow_is_forced)
{
  ASSERT_NE(os_developer_options::instance, nullptr);
  entity* e = character("A");
  ai_interface* ai = e->ai_ifc();
  ASSERT_TRUE(ai->add_drop_shadow(nullptr, 1.0f));
  // The options object is shared by the tests in this process. The flag is set after the last
  // ASSERT, so a failed check cannot return before the reset at the end.
  os_developer_options::instance->set_flag(os_developer_options::DISABLE_SHADOWS, true);
  ai->frame_advance(0.1f);
  EXPECT_FALSE(shadow_of(ai)->is_visible());
  ai->flags2 |= ai_interface::flags2_force_simple_shadow;
  ai->frame_advance(0.1f);
  EXPECT_TRUE(shadow_of(ai)->is_visible());
  os_developer_options::instance->set_flag(os_developer_options::DISABLE_SHADOWS, false);
}

TEST_F(ai_locomotion_test, the_disable_goal_plays_idle_and_a_facing_turn_plays_facing_until_its_end)
{
  ett_manager cache;
  // One still clip of 5 seconds serves under both names. It outlasts the frames run here, 1.2
  // seconds at most, so FACING disappears because the turn stops it and not because the clip ran
  // out.
  const std::vector<unsigned char> image = write_anim(*parse_anim_desc("duration 5\nnode -\n  position 0 0 0 0\nend\n"));
  for (const char* f : {"anims\\IDLE.anmb", "anims\\FACE.anmb"})
    disc.write(f, std::string(image.begin(), image.end()));
  disc.write("anims\\walker.ani", anim_info_source{"", {{"IDLE", {{1, "idle", {}}}}, {"FACING", {{1, "face", {}}}}}}.text());
  ai_locomotion* l = walker();
  entity* e = l->get_my_entity();
  e->create_animation_ifc()->read_anim_info_file(stringx("anims\\walker.ani"), false);
  e->ai_ifc()->frame_advance(0.1f);
  EXPECT_EQ(e->ai_ifc()->get_current_goal()->get_type(), pstring("DISABLE"));
  EXPECT_NE(e->get_anim_tree(0), nullptr) << "the disable goal plays IDLE";

  ASSERT_TRUE(e->ai_ifc()->face_point({-1.0f, 0.0f, 0.0f}, 1.0f));
  e->ai_ifc()->frame_advance(0.1f);
  EXPECT_NE(e->get_anim_tree(ai_locomotion::facing_slot), nullptr) << "FACING plays while it turns";
  for (int frame = 0; frame < 10 && l->is_facing(); ++frame)
    e->ai_ifc()->frame_advance(0.1f);
  EXPECT_FALSE(l->is_facing());
  EXPECT_EQ(e->get_anim_tree(ai_locomotion::facing_slot), nullptr) << "and is killed when the turn ends";
}
