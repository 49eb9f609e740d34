// Riding: the mount test and its refusals, the pull toward a vehicle below, mounting from a
// fall, steering the glider within the bounds, its turbo and weapons against the heat budget,
// and the ways off (jumping, a lost VEHICLE goal, a ridden brain that leaves the world).
#include "hero_hall.h"

#include "ai/ai_goal.h"
#include "ai/ai_links.h"
#include "ai/ai_locomotion_helicopter.h"
#include "ai/ai_locomotion_walk.h"
#include "ai/ai_locomotion_winged.h"
#include "ai/link_ai_goals.h"
#include "camera/tarnok_camera.h"
#include "entity/anim/entity_anim.h"
#include "hero/tarnok_controls.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "ui/glider_status_widget.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One step at 60 frames a second. The per-frame amounts the tests expect are worked out from it,
// so a rate of 2 a second gives 2/60 in one step.
constexpr float frame = 1.0f / 60.0f;

// Builds a falling hero, something to ride and the mounted pair on top of the hall fixture. The
// order matters: falling_hero sets up the hero and his seat, glider makes the vehicle, and riding
// joins the two. After that the tests step one method at a time, the movement through ride_frame
// and the change of mode through update_mode_vehicle, so that a check between the two can see the
// flags one hands to the other.
class glider_ride : public hero_hall
{
protected:
  ~glider_ride() override
  {
    // Tests that never load the widget leave the pointer null. Deleting it here works because a
    // derived destructor's body runs before the base fixture is torn down, while the hero can
    // still be reached.
    if (hero && hero->glider_widget_ptr)
      delete_glider_widget(hero->glider_widget_ptr);
  }

  // The hero falling at the point, his seat on "GLIDER" defined.
  void falling_hero(const vector3d& at)
  {
    hero_in(loco::LOCO_MODE_FALLING, at);
    // Seats are looked up by the vehicle's name, so this key has to match the name glider() gives
    // its vehicle interface. Without a seat under that name the mount test refuses the vehicle.
    vehicle_offset_info seat;
    seat.offset = {0.0f, 1.0f, 0.0f};
    seat.defined = true;
    brain->create_vehicle_ifc()->insert_vehicle_offset("GLIDER", seat);
    // Falling and holding jump are both conditions of the pull and of the mount from a fall, so
    // the hero starts with both met and a test takes one away to see the refusal.
    phys()->set_velocity({0.0f, -3.0f, 0.0f});
    hero->button_a.down = true;
  }
  // A brain of the helicopter kind with a VEHICLE goal named "GLIDER", in the air.
  ai_interface* glider(const vector3d& at, const char* name = nullptr)
  {
    // The counter keeps entity names distinct (GLIDER0, GLIDER1 and so on) when a test makes
    // several. The vehicle name set below is a separate thing and stays "GLIDER" for all of them,
    // since that is the name the seats are keyed by.
    static int count = 0;
    collision_body* e = character(name ? name : ("GLIDER" + std::to_string(count++)).c_str(), at);
    give_physics(e, true, false);
    ai_interface* v = e->ai_ifc();
    v->set_locomotion(std::make_unique<ai_locomotion_helicopter>(v));
    v->add_goal(std::make_unique<vehicle_ai_goal>(v));
    v->create_vehicle_ifc()->name = "GLIDER";
    return v;
  }
  // A walker "THUG" riding a glider below the hero, the hero's seat on the pair defined; null
  // when the walker could not mount.
  ai_interface* glider_rider()
  {
    ai_interface* w = glider({0.0f, 9.0f, 0.0f});
    ai_interface* v = glider({0.0f, 11.0f, 0.0f});
    // The rider starts as a second glider and then has its locomotion and vehicle name replaced,
    // so it keeps the VEHICLE goal that lets the hero mount it in turn.
    v->set_locomotion(std::make_unique<ai_locomotion_walk>(v));
    v->create_vehicle_ifc()->name = "THUG";
    vehicle_offset_info seat;
    seat.defined = true;
    // Two seats are needed, one for each link of the stack: the walker's on "GLIDER", and the
    // hero's on the pair, whose key joins the rider's name and its mount's with an underscore,
    // "THUG_GLIDER".
    v->create_vehicle_ifc()->insert_vehicle_offset(w->get_vehicle_name(), seat);
    if (!v->mount_vehicle(w))
      return nullptr;
    brain->create_vehicle_ifc()->insert_vehicle_offset("THUG_GLIDER", seat);
    return v;
  }
  // The hero on the glider (or the vehicle given), the VEHICLE goal's priority that of a
  // ridden vehicle.
  ai_interface* riding(bool advanced, ai_interface* vehicle = nullptr)
  {
    // A caller that passes its own vehicle must have called falling_hero first, since the hero is
    // set up here only when none is given.
    if (!vehicle)
      falling_hero({0.0f, 10.0f, 0.0f});
    ai_interface* v = vehicle ? vehicle : glider({0.0f, 9.0f, 0.0f});
    hero->adv_glider_controls = advanced;
    // Mounts directly, without can_mount_vehicle, so vehicles that the mount test would refuse,
    // such as a walker in mid-air, can still be ridden here. The mode is then set by hand, as the
    // falling update is skipped too.
    EXPECT_TRUE(brain->mount_vehicle(v));
    hero->mode = loco::LOCO_MODE_VEHICLE;
    // update_mode_vehicle throws the hero off when this priority is 0, so it has to be worked out
    // before the first update.
    v->get_goal(pstring("VEHICLE"))->calculate_priority(0.0f);
    // falling_hero left jump held. Kept down it would count as half of the turbo combination, and
    // a test that holds drive alone would see turbo come on.
    hero->button_a.down = false;
    return v;
  }
  static gun* add_gun(entity* on, const char* id, bool continuous)
  {
    auto* g = new gun(entity_id::make_unique_id(), ITEM, 0);
    g->name = id;
    g->set_item_id(id);
    g->set_handheld_flag(gun::CONTINUOUS_FIRE, continuous);
    // The second gun waits half of the first one's reload, so 0.2 s here makes a gap of 0.1 s, or
    // 6 frames.
    g->reload_time = 0.2f;
    on->add_item(g);
    return g;
  }
  // The id decides the weapon and the side it hangs on: an "l_" and an "r_" launcher with the same
  // ending make a pair.
  static thrown_item* add_launcher(entity* on, const char* id)
  {
    auto* t = new thrown_item(entity_id::make_unique_id(), 0);
    t->name = id;
    t->set_item_id(id);
    on->add_item(t);
    return t;
  }
  // Runs the movement step alone, so heat does not build up with time and spent charges do not
  // return between calls.
  void ride_frame(float dt = frame) { hero->process_movement_vehicle(dt); }
  // The whole frame of the locomotion: the heat and the charges, then the movement step.
  void full_frame(float dt = frame) { hero->frame_advance(dt); }
  void load_glider_widget()
  {
    // The hooks must be in place before the load, which makes the widget through them. A failed
    // ASSERT in this helper returns from the helper only, and the test that called it carries on.
    g_hero_hooks.make_glider_widget = make_glider_widget;
    g_hero_hooks.delete_glider_widget = delete_glider_widget;
    hero->load_glider_bg_widget();
    ASSERT_NE(hero->glider_widget_ptr, nullptr);
  }
  // Sets both states on each call, so leaving out pressed clears an earlier press. Weapons that
  // fire once per press need it passed as true again for each shot.
  void hold(int button, bool down, bool pressed = false)
  {
    goal->buttons[button].down = down;
    goal->buttons[button].pressed = pressed;
  }
  // The hero's chase camera, its distances far from any a ride sets.
  tarnok_camera& chase_camera()
  {
    cam = std::make_unique<tarnok_camera>(entity_id("CHASE"), body);
    cam->set_start_position();
    cam->set_xz_distance(9.0f, 0.0f);
    cam->set_y_distance(9.0f, 0.0f);
    // The hero gets a plain pointer while the fixture owns the camera. A second call destroys the
    // former camera, so references returned earlier must not be used after it.
    hero->hero_camera = cam.get();
    return *cam;
  }
  // Reads the normal mode's settings whatever mode the camera is in, so it says nothing about a
  // fixed-position camera.
  static const interpolated_value& xz(const tarnok_camera& c)
  {
    return c.mode_params[tarnok_camera::NORMAL_MODE].xz_distance;
  }
  static const interpolated_value& y(const tarnok_camera& c) { return c.mode_params[tarnok_camera::NORMAL_MODE].y_distance; }

  std::unique_ptr<tarnok_camera> cam;
};
} // namespace

// --- Mounting ------------------------------------------------------------------------------

TEST_F(glider_ride, the_mount_test_refuses_what_cannot_be_ridden_and_what_lies_out_of_reach)
{
  falling_hero({0.0f, 10.0f, 0.0f});
  ai_interface* v = glider({0.0f, 9.0f, 0.0f});
  EXPECT_TRUE(hero->can_mount_vehicle(v, true));
  EXPECT_FALSE(hero->can_mount_vehicle(nullptr, false));
  EXPECT_FALSE(hero->can_mount_vehicle(brain, false)) << "not himself";
  // Reach is measured apart for the level and the height, and both limits are exclusive. The hero
  // is at 10: a vehicle 1.9 to the side and 1 below is accepted though it is about 2.15 away in a
  // straight line, while 2.0 to the side is refused. Below him the height must differ by more than
  // 0 and less than 2, so 8.1 passes and 8.0 fails.
  struct reach
  {
    vector3d at;
    bool mounted;
  } cases[] = {
      {{1.9f, 9.0f, 0.0f}, true},  {{2.0f, 9.0f, 0.0f}, false}, {{0.0f, 10.0f, 0.0f}, false},
      {{0.0f, 8.0f, 0.0f}, false}, {{0.0f, 8.1f, 0.0f}, true},  {{0.0f, 11.0f, 0.0f}, false},
  };
  for (const reach& c : cases)
  {
    place(v->get_my_entity(), c.at);
    EXPECT_EQ(hero->can_mount_vehicle(v, true), c.mounted) << c.at.x << " " << c.at.y;
    EXPECT_TRUE(hero->can_mount_vehicle(v, false)) << "no reach without the range test";
  }
  // From here the range test is off and each condition is undone before the next is set, so a
  // refusal can come from one cause alone.
  v->get_my_entity()->set_visible(false);
  EXPECT_FALSE(hero->can_mount_vehicle(v, false)) << "invisible";
  v->get_my_entity()->set_visible(true);
  v->lay_prone(true);
  EXPECT_FALSE(hero->can_mount_vehicle(v, false)) << "prone";
  v->set_flag(ai_interface::flag_prone_front, false);
  v->get_goal(pstring("VEHICLE"))->priority_mod = 0.0f;
  EXPECT_FALSE(hero->can_mount_vehicle(v, false)) << "its VEHICLE goal unwilling";
  v->get_goal(pstring("VEHICLE"))->priority_mod = 1.0f;
  v->create_vehicle_ifc()->name = "BOAT";
  EXPECT_FALSE(hero->can_mount_vehicle(v, false)) << "no seat for that vehicle";
  v->create_vehicle_ifc()->name = "GLIDER";
  // Its entity is called WALKER but its vehicle name is still "GLIDER", so the hero has a seat for
  // it and the refusal comes from its locomotion.
  ai_interface* walker = glider({5.0f, 9.0f, 0.0f}, "WALKER");
  walker->set_locomotion(std::make_unique<ai_locomotion_walk>(walker));
  EXPECT_FALSE(hero->can_mount_vehicle(walker, false)) << "a walker in mid-air";
}

TEST_F(glider_ride, the_suck_in_pulls_toward_the_nearest_vehicle_below_only_beyond_mounting_reach)
{
  falling_hero({0.0f, 10.0f, 0.0f});
  // The level offset (4, 3) is 5 long, which gives the direction (0.8, 0.6). The pull has length 2
  // along it, (1.6, 0, 1.2), with no vertical part and no factor for the frame time.
  glider({4.0f, 7.0f, 3.0f});
  EXPECT_EQ(hero->process_vehicle_suckin(frame).length2(), 0.0f) << "off while the radius is not above 0";
  hero->vehicle_suckin_radius = 10.0f;
  const vector3d pull = hero->process_vehicle_suckin(frame);
  EXPECT_NEAR(pull.x, 0.8f * 2.0f, 1e-5f);
  EXPECT_NEAR(pull.z, 0.6f * 2.0f, 1e-5f);
  EXPECT_EQ(pull.y, 0.0f);
  // This one is 1 to the side, inside mounting reach. The pull goes by the nearest vehicle alone,
  // so it stops although the first glider is still 5 away.
  glider({-1.0f, 8.0f, 0.0f}, "NEAR");
  EXPECT_EQ(hero->process_vehicle_suckin(frame).length2(), 0.0f) << "the nearest lies within 2: the mount takes over";
  place(brain->get_my_entity(), {20.0f, 10.0f, 0.0f});
  hero->button_a.down = false;
  EXPECT_EQ(hero->process_vehicle_suckin(frame).length2(), 0.0f) << "only with the jump button held";
  hero->button_a.down = true;
  phys()->set_velocity({0.0f, 1.0f, 0.0f});
  EXPECT_EQ(hero->process_vehicle_suckin(frame).length2(), 0.0f) << "only while falling";
}

TEST_F(glider_ride, a_falling_hero_holding_jump_mounts_the_vehicle_below_and_it_greets_him)
{
  falling_hero({0.0f, 10.0f, 0.0f});
  ai_interface* v = glider({0.5f, 9.0f, 0.0f});
  hero->button_a.down = false;
  hero->update_mode_falling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_FALLING) << "not without the jump button";
  hero->button_a.down = true;
  hero->update_mode_falling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_VEHICLE);
  EXPECT_EQ(brain->get_vehicle_slave(), v);
  EXPECT_TRUE(hero->vehicle_mounted) << "the mount hook marks the first ride step";
  // Checked as a range from 1 to 3, so the test does not depend on the exact length chosen at the
  // mount.
  EXPECT_GE(hero->on_head_timer, 1.0f);
  EXPECT_LE(hero->on_head_timer, 3.0f);
  // The first ride step uses up the flag set by the mount, and from then on the ride moves the
  // hero with gravity off.
  hero->process_movement_vehicle(frame);
  EXPECT_FALSE(hero->vehicle_mounted);
  EXPECT_FALSE(phys()->is_flagged(physical_interface::GRAVITY));
}

// --- Flying the glider ---------------------------------------------------------------------

TEST_F(glider_ride, simple_controls_drive_all_the_time_along_the_facing_pitched_by_the_stick)
{
  ai_interface* v = riding(false);
  hero->stick_forward = -1.0f;
  ride_frame();
  EXPECT_TRUE(v->is_driving());
  const vector3d d = v->get_locomotion()->get_drive_dir();
  EXPECT_GT(d.y, 0.0f) << "the stick pushed up climbs, the pitch easing in";
  // The pitch moves 2 a second toward the stick, so one frame gives 2/60 = 0.033 up for 1 forward,
  // and a y of about 0.0333 once normalized.
  EXPECT_NEAR(d.y, normalized(vector3d{0.0f, 2.0f * frame, 1.0f}).y, 1e-4f);
  // The hero sits at about 10, only 0.5 below this top, so the stick still pushed up no longer
  // climbs.
  hero->max_height = 10.5f;
  ride_frame();
  EXPECT_EQ(v->get_locomotion()->get_drive_dir().y, 0.0f) << "no climb within 1 of the top";
}

TEST_F(glider_ride, advanced_controls_hover_climb_and_dive_by_the_stick_within_the_heights)
{
  ai_interface* v = riding(true);
  // Up to and including 0.25 either way the stick is at rest: the glider hovers with speed 1. Past
  // that the speed is twice the stick squared, so 0.26 gives 0.135 and full stick gives 2.
  // Squaring loses the sign, so up and down are equally fast.
  struct stick
  {
    float forward;
    float speed_mod;
    bool jockey;
  } cases[] = {{0.25f, 1.0f, false}, {-0.25f, 1.0f, false}, {0.26f, 2.0f * 0.26f * 0.26f, true},
               {-1.0f, 2.0f, true}};
  for (const stick& c : cases)
  {
    hero->stick_forward = c.forward;
    ride_frame();
    EXPECT_FALSE(v->is_driving());
    EXPECT_NEAR(v->get_locomotion()->speed_modifier, c.speed_mod, 1e-5f) << c.forward;
    EXPECT_EQ(v->is_jockeying(), c.jockey) << c.forward;
  }
  // The hero at about 10 is 0.9 below this top while the glider at 9 is 1.9 below it, so the limit
  // goes by the hero's height. Full stick up is then treated as a hover.
  hero->max_height = 10.9f;
  hero->stick_forward = -1.0f;
  ride_frame();
  EXPECT_FALSE(v->is_jockeying()) << "no climb within 1 of the top";
  EXPECT_EQ(v->get_locomotion()->speed_modifier, 1.0f);
}

TEST_F(glider_ride, turbo_needs_drive_and_jump_held_and_a_cool_glider)
{
  ai_interface* v = riding(true);
  hero->glider_button_a.down = true;
  ride_frame();
  EXPECT_TRUE(v->is_driving());
  EXPECT_FALSE(hero->glider_turbo_on) << "drive alone";
  // Jump is held here without its pressed state, because a press is what makes update_mode_vehicle
  // leap off.
  hero->button_a.down = true;
  ride_frame();
  EXPECT_TRUE(hero->glider_turbo_on);
  EXPECT_EQ(v->get_locomotion()->speed_modifier, 2.5f);
  // Both buttons stay held, so it is the overheating that ends turbo and brings the speed back to
  // 1.
  hero->glider_overheated = true;
  ride_frame();
  EXPECT_FALSE(hero->glider_turbo_on) << "overheated";
  EXPECT_EQ(v->get_locomotion()->speed_modifier, 1.0f);
}

TEST_F(glider_ride, leaving_the_bounds_turns_turbo_off_and_blocks_the_jump_until_back)
{
  ai_interface* v = riding(true);
  hero->glider_button_a.down = hero->button_a.down = true;
  ride_frame();
  ASSERT_TRUE(hero->glider_turbo_on);
  hero->max_z = 5.0f;
  // At z 8 the glider is 3 past the bound. The return overrides the controls, so the drive and
  // turbo stop although both buttons are still down.
  place(v->get_my_entity(), {0.0f, 9.0f, 8.0f});
  ride_frame();
  EXPECT_TRUE(hero->returning_to_bounds);
  EXPECT_FALSE(hero->glider_turbo_on);
  EXPECT_FALSE(v->is_driving());
  hero->glider_button_a.down = false;
  hero->button_a.pressed = true;
  place(v->get_my_entity(), {0.0f, 9.0f, 4.0f});
  hero->update_mode_vehicle(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_VEHICLE) << "no jump off on the way back";
  EXPECT_FALSE(hero->vehicle_jump_off);
  // Being back inside at z 4 did not clear the state in the mode update. It ends in the movement
  // step, once the glider reports that it has arrived.
  v->set_reached_dest(true);
  ride_frame();
  EXPECT_FALSE(hero->returning_to_bounds) << "back once it arrives";
}

// --- Weapons and heat ----------------------------------------------------------------------

TEST_F(glider_ride, a_glider_with_one_gun_fires_the_one_it_has)
{
  // Each pass sets up a fresh ride with a gun on the other side only, and dismounts at the end so
  // that the next pass can mount again.
  for (const char* id : {"l_ac", "r_ac"})
  {
    ai_interface* v = riding(true);
    gun* g = add_gun(v->get_my_entity(), id, false);
    hold(tarnok_button::punch, true);
    ride_frame();
    EXPECT_EQ(g->shots_fired, 1) << id;
    EXPECT_TRUE(g->is_drawn()) << id;
    EXPECT_TRUE(hero->glider_guns_firing) << id;
    brain->dismount_vehicle();
  }
}

TEST_F(glider_ride, the_guns_alternate_heat_the_glider_and_stop_when_it_overheats)
{
  ai_interface* v = riding(true);
  load_glider_widget();
  gun* left = add_gun(v->get_my_entity(), "l_ac", false);
  gun* right = add_gun(v->get_my_entity(), "r_ac", true);
  hold(tarnok_button::punch, true);
  full_frame();
  EXPECT_EQ(left->shots_fired, 1);
  EXPECT_EQ(right->shots_fired, 0) << "the right gun waits half the left's reload";
  // Counts the full frames run so far, including the one above in which the left gun fired. The
  // limit of 10 ends the loop if the right gun never fires.
  int frames = 1;
  for (; frames < 10 && right->shots_fired == 0; ++frames)
    full_frame();
  EXPECT_GE(frames, 6) << "0.1 s after the left";
  EXPECT_EQ(right->shots_fired, 1);
  EXPECT_TRUE(right->is_activated()) << "continuous fire runs";
  // Heat is added before the movement step of the same frame, so the frame that starts the firing
  // adds none. If the right gun fires on frame 7, six frames have heated the glider by 35 a
  // second: 35 * 6 / 60 = 3.5.
  EXPECT_NEAR(hero->glider_heat, 35.0f * static_cast<float>(frames - 1) * frame, 1e-3f) << "guns heat the glider";
  // Punch is still held, so what stops the continuous gun is the overheating found in the next
  // full frame.
  hero->glider_heat = hero->max_glider_heat;
  full_frame();
  EXPECT_TRUE(hero->glider_overheated);
  EXPECT_FALSE(right->is_activated()) << "overheated, the running gun stops";
  EXPECT_FALSE(hero->glider_guns_firing);
}

TEST_F(glider_ride, eight_blade_salvos_empty_the_charges_until_one_returns)
{
  ai_interface* v = riding(true);
  load_glider_widget();
  add_launcher(v->get_my_entity(), "l_blade");
  add_launcher(v->get_my_entity(), "r_blade");
  // The glider has to advance once before it has a current goal, and that goal is where the hero's
  // salvos are queued as actions.
  v->frame_advance(frame);
  ai_goal* g = v->get_current_goal();
  ASSERT_NE(g, nullptr);
  // Eight presses queue a salvo and the ninth finds no charge left. The actions are dumped after
  // each press, so has_actions tells of that press alone. The ninth adds no heat either, which
  // leaves 8 * 10 = 80.
  for (int i = 0; i < 9; ++i)
  {
    hold(tarnok_button::kick, true, true);
    hero->process_movement_vehicle(frame);
    EXPECT_EQ(g->has_actions(), i < 8) << i;
    g->dump_actions();
  }
  EXPECT_TRUE(hero->free_blade_timers.empty());
  EXPECT_NEAR(hero->glider_heat, 80.0f, 1e-3f) << "10 a salvo";
  // Released first, because the full frame also runs the movement step and kick must not spend a
  // charge that has just returned.
  hold(tarnok_button::kick, false);
  full_frame(10.0f);
  EXPECT_EQ(hero->free_blade_timers.size(), 8u) << "each charge back after its 10 s";
}

TEST_F(glider_ride, napalm_drops_from_either_launcher_by_turns_and_needs_both)
{
  ai_interface* v = riding(true);
  load_glider_widget();
  // With the left launcher alone the press is refused, and it does not change the side either: the
  // first drop in the loop below still finds it false and turns it to true.
  add_launcher(v->get_my_entity(), "l_napalm");
  v->frame_advance(frame);
  ai_goal* g = v->get_current_goal();
  ASSERT_NE(g, nullptr);
  hold(tarnok_button::web, true, true);
  hero->process_movement_vehicle(frame);
  EXPECT_FALSE(g->has_actions()) << "one launcher only";
  add_launcher(v->get_my_entity(), "r_napalm");
  // Six drops flip the side each time, true, false and so on, ending at false. The seventh press
  // has no bomb, so the side stays false and the heat stays at 6 * 15 = 90.
  for (int i = 0; i < 7; ++i)
  {
    hold(tarnok_button::web, true, true);
    hero->process_movement_vehicle(frame);
    EXPECT_EQ(g->has_actions(), i < 6) << i;
    EXPECT_EQ(hero->napalm_side, i < 6 ? i % 2 == 0 : false) << i;
    g->dump_actions();
  }
  EXPECT_NEAR(hero->glider_heat, 90.0f, 1e-3f) << "15 a bomb";
  hold(tarnok_button::web_modifier, true);
  hold(tarnok_button::web, false);
  // The long frame with web released comes before the modifier check, since with all six bombs
  // spent a refusal would say nothing about the modifier.
  full_frame(15.0f);
  hold(tarnok_button::web, true, true);
  hero->process_movement_vehicle(frame);
  EXPECT_FALSE(g->has_actions()) << "held back by the web modifier";
}

// --- Getting off ---------------------------------------------------------------------------

TEST_F(glider_ride, the_jump_button_leaps_off_and_a_lost_vehicle_goal_throws_the_hero_off)
{
  ai_interface* v = riding(false);
  hero->button_a.pressed = true;
  hero->update_mode_vehicle(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING);
  EXPECT_TRUE(hero->vehicle_jump_off);
  EXPECT_FALSE(body->are_character_collisions_active());
  // The pair is parted by hand so that riding can mount afresh. When the goal is lost, below, the
  // update itself clears the ridden brain.
  brain->dismount_vehicle();

  v = riding(false);
  v->get_goal(pstring("VEHICLE"))->priority = 0.0f;
  hero->update_mode_vehicle(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING) << "thrown off into a jump";
  EXPECT_EQ(brain->get_vehicle_slave(), nullptr);
  EXPECT_TRUE(hero->vehicle_jump_off);
}

TEST_F(glider_ride, a_ridden_brain_that_leaves_the_world_ends_the_ride_in_a_fall)
{
  ai_interface* v = riding(false);
  // The brain still exists in memory but has lost its script handle. The update has to notice
  // that, free the hero from his parent and turn his physics back on, and he falls instead of
  // leaping off. The stored slave is a handle, with 0 for none.
  v->get_my_entity()->drop_script_handle();
  hero->update_mode_vehicle(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_FALLING);
  EXPECT_EQ(brain->get_vehicle_slave(), nullptr);
  EXPECT_EQ(brain->get_vehicle_ifc()->slave, 0u) << "forgotten";
  EXPECT_TRUE(phys()->is_enabled());
  EXPECT_FALSE(body->has_parent());
}

// --- The other rides -----------------------------------------------------------------------

TEST_F(glider_ride, any_other_vehicle_wanders_ten_units_at_a_time_while_the_hero_stays_on)
{
  falling_hero({0.0f, 10.0f, 0.0f});
  ai_interface* v = glider({0.0f, 9.0f, 0.0f});
  // Walking locomotion makes this neither a glider nor a winged flyer, and it has to be set before
  // the mount.
  v->set_locomotion(std::make_unique<ai_locomotion_walk>(v));
  riding(false, v);
  ride_frame();
  // Only the level distance counts, since the destination need not lie at the hero's height.
  const vector3d to = v->get_locomotion()->get_destination() - body->get_abs_position();
  EXPECT_NEAR(std::sqrt(to.x * to.x + to.z * to.z), 10.0f, 1e-3f) << "sent 10 units off at once";
  // 600 frames are 10 seconds of riding, after which the hero must still be on.
  for (int i = 0; i < 600; ++i)
    ride_frame();
  hero->update_mode_vehicle(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_VEHICLE) << "its ride time only counts";
}

TEST_F(glider_ride, a_winged_flyer_spins_and_sinks_and_throws_the_hero_off_near_the_ground)
{
  falling_hero({0.0f, 30.0f, 0.0f});
  ai_interface* v = glider({0.0f, 29.0f, 0.0f});
  v->set_locomotion(std::make_unique<ai_locomotion_winged>(v));
  riding(false, v);
  const float start_y = v->get_my_entity()->get_abs_position().y;
  // A step of 0.1 s at 6 a second sinks the flyer by 0.6.
  ride_frame(0.1f);
  EXPECT_NEAR(v->get_my_entity()->get_abs_position().y, start_y - 0.6f, 1e-4f) << "6 a second";
  EXPECT_FALSE(hero->vehicle_force_break) << "no ride time: only the ground ends it";
  place(v->get_my_entity(), {0.0f, 3.5f, 0.0f});
  ride_frame();
  // The ride step only raises the flag. The next update_mode_vehicle acts on it, lets go of the
  // flyer and clears it, and the hero ends up falling, not jumping as after a lost goal.
  EXPECT_TRUE(hero->vehicle_force_break) << "within 4 of the ground";
  hero->update_mode_vehicle(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_FALLING) << "thrown off, falling";
  EXPECT_EQ(brain->get_vehicle_slave(), nullptr);
  EXPECT_FALSE(hero->vehicle_force_break);
}

TEST_F(glider_ride, clinging_to_a_glider_rider_ends_when_the_ride_time_runs_out_or_a_script_throws)
{
  for (const bool thrown : {false, true})
  {
    falling_hero({0.0f, 12.0f, 0.0f});
    ai_interface* v = glider_rider();
    ASSERT_NE(v, nullptr);
    // With no variation, 0.5 s runs out after about 30 frames, inside the 40 allowed below. In the
    // thrown pass 100 s cannot run out in that time, so only the script's flag can end the ride.
    hero->grimbo_glider_ride_time = thrown ? 100.0f : 0.5f;
    hero->grimbo_glider_ride_time_var = 0.0f;
    riding(false, v);
    ride_frame();
    EXPECT_FALSE(hero->vehicle_force_break);
    if (thrown)
      hero->grimbo_force_throw = true;
    for (int i = 0; i < 40 && !hero->vehicle_force_break; ++i)
      ride_frame();
    EXPECT_TRUE(hero->vehicle_force_break) << thrown;
    // The throw request is used up by the step that acts on it, so it cannot end a later ride as
    // well.
    EXPECT_FALSE(hero->grimbo_force_throw);
    hero->update_mode_vehicle(frame);
    EXPECT_EQ(hero->mode, loco::LOCO_MODE_FALLING) << "the break animation over, he falls";
    EXPECT_EQ(brain->get_vehicle_slave(), nullptr);
  }
}

// --- The ride cameras ----------------------------------------------------------------------

// Each ride keeps the camera at distances of its own: any other ride and the simple glider at
// the floor camera's, the simple glider's height following the hero's drive direction, and
// clinging to a glider rider close behind and a little above.
TEST_F(glider_ride, each_ride_sets_the_camera_distances_its_way)
{
  // A y_time of 0 means the height is set at once. The simple glider's height goes against the
  // climb: a drive direction with y 0.6 gives -0.6 * 3.5 = -2.1, eased in over 0.35 s.
  const struct
  {
    const char* ride;
    float xz, y_target, y_time;
  } cases[] = {
      {"other", 3.5f, 0.6f, 0.0f}, {"simple glider", 3.5f, -0.6f * 3.5f, 0.35f}, {"clinging", 2.0f, 0.25f, 0.0f}};
  for (const auto& c : cases)
  {
    // Held as a string so that == compares the text and not the pointers.
    const std::string ride = c.ride;
    falling_hero({0.0f, 12.0f, 0.0f});
    ai_interface* v = nullptr;
    if (ride != "clinging")
      v = glider({0.0f, 11.0f, 0.0f});
    if (ride == "other")
      v->set_locomotion(std::make_unique<ai_locomotion_walk>(v));
    if (ride == "clinging")
      v = glider_rider();
    ASSERT_NE(v, nullptr) << c.ride;
    riding(false, v);
    tarnok_camera& camera = chase_camera();
    hero->set_drive_dir(normalized(vector3d{0.0f, 0.6f, 0.8f}));
    ride_frame();
    EXPECT_NEAR(xz(camera).value, c.xz, 1e-4f) << c.ride;
    EXPECT_NEAR(y(camera).target, c.y_target, 1e-4f) << c.ride;
    // ride_frame does not advance the camera itself, so an eased height still has its whole time
    // left, and its target is checked instead of its value.
    if (c.y_time == 0.0f)
      EXPECT_NEAR(y(camera).value, c.y_target, 1e-4f) << "at once: " << c.ride;
    else
      EXPECT_NEAR(y(camera).time_left, c.y_time, 1e-4f) << c.ride;
    brain->dismount_vehicle();
  }
}

// The camera watches a winged ride from a fixed point five above the hero, look-around
// cleared at the mount; once the ride is over the camera comes back behind him.
TEST_F(glider_ride, a_winged_ride_watches_from_five_above_the_hero_until_it_ends)
{
  falling_hero({0.0f, 30.0f, 0.0f});
  ai_interface* v = glider({0.0f, 29.0f, 0.0f});
  v->set_locomotion(std::make_unique<ai_locomotion_winged>(v));
  riding(false, v);
  tarnok_camera& camera = chase_camera();
  camera.lookaround_active = true;
  // Taken before the step, because the camera is placed from where the hero was before the flyer
  // sank. From 30 the first camera height is 35. The hero then sinks 0.6, and the second step puts
  // it at 34.4.
  const vector3d at = body->get_abs_position();
  ride_frame(0.1f);
  EXPECT_FALSE(camera.lookaround_active);
  EXPECT_EQ(camera.get_mode(), tarnok_camera::FIXED_POS_MODE);
  EXPECT_NEAR((camera.desired_position - (at + vector3d{0.0f, 5.0f, 0.0f})).length(), 0.0f, 1e-4f);
  EXPECT_TRUE(hero->vehicle_camera_engaged);
  const vector3d later = body->get_abs_position();
  // If the flyer did not sink, the height check below would pass without showing that the camera
  // follows, so the test stops here in that case.
  ASSERT_LT(later.y, at.y) << "the flyer sinks";
  ride_frame(0.1f);
  EXPECT_NEAR(camera.desired_position.y, later.y + 5.0f, 1e-4f) << "the height follows him";
  EXPECT_NEAR(camera.desired_position.x, at.x, 1e-4f);
  brain->dismount_vehicle();
  // The camera is given back by the general movement step once it runs in a mode other than
  // riding, so the mode is set by hand after the direct dismount.
  hero->mode = loco::LOCO_MODE_FALLING;
  hero->process_movement(frame);
  EXPECT_FALSE(hero->vehicle_camera_engaged);
  EXPECT_EQ(camera.get_mode(), tarnok_camera::NORMAL_MODE);
}
