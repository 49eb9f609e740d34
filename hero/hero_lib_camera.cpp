// The hero script library's camera functions: the chase camera's modes and fields, the
// camera services of the hero locomotion, the distances it hands the camera, shakes and
// jolts, and what the view can see.
#include "ai/ai_interface.h"
#include "visual/geometry_manager.h"
#include "camera/tarnok_camera.h"
#include "core/error.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_lib_support.h"
#include "script/global_lib_support.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <cmath>

namespace
{
using loco = ai_locomotion_tarnok;
using cam = tarnok_camera;
using hero_lib::pop_nums;

// Takes `nums` number slots and acts on the hero camera; nothing without one.
template <int nums, void (*act)(cam&, const std::array<float, nums>&)>
class hero_camera_command : public global_function
{
public:
  using global_function::global_function;
  // The slots are taken before the camera is tested, so a call made without a camera still leaves
  // the stack balanced. The action gets an array whose size is part of its type, so a function
  // written for another number of slots does not compile.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const auto a = pop_nums<nums>(stack);
    if (g_tarnok_camera_ptr)
      act(*g_tarnok_camera_ptr, a);
    return true;
  }
};

void normal_mode(cam& c, const std::array<float, 1>& a) { c.set_normal_mode(a[0], false); }
void fixed_pos_mode(cam& c, const std::array<float, 4>& a) { c.set_fixed_pos_mode({a[0], a[1], a[2]}, a[3]); }
void fixed_dir_mode(cam& c, const std::array<float, 7>& a)
{
  c.set_fixed_pos_angles_mode(vector3d{a[0], a[1], a[2]}, vector3d{a[3], a[4], a[5]}, a[6]);
}
// Ten slots in signature order: a number, two vectors starting at a[1] and a[4], then three
// numbers. The vectors are rebuilt here because a vector3d travels on the stack as three separate
// numbers.
void axis_mode(cam& c, const std::array<float, 10>& a)
{
  c.set_axis_mode(a[0], {a[1], a[2], a[3]}, {a[4], a[5], a[6]}, a[7], a[8], a[9]);
}

// Stores the distances, then moves the offset scale and the axis record's distances toward
// their targets over the time; the focus offset takes the scale as it stands.
void axis_mode_update(cam& c, const std::array<float, 4>& a)
{
  // The script gives the time first, then the scale, the y distance and the xz distance. With (2,
  // 1.5, 4, 10) the scale heads for 1.5, y for 4 and xz for 10, each over 2. Note that y comes
  // before xz.
  const float t = a[0];
  c.axis_y_distance = a[2];
  c.axis_xz_distance = a[3];
  // A reference, so the axis mode's own record is changed in place. No mode change is begun here:
  // the call adjusts the axis mode's settings and does not switch the camera to it.
  camera_defining_params& record = c.mode_params[cam::AXIS_MODE];
  c.axis_offset_scale.set_value(a[1], t);
  record.xz_distance.set_value(a[3], t);
  record.y_distance.set_value(a[2], t);
  // Worked out once in each call, from the scale's value at that moment and not from its target
  // a[1]. This line does not follow the scale while it moves.
  record.focus_offset = c.axis_direction * c.axis_offset_scale.value;
}

// Drops a pending lock and look-around, begins the mode change, then fills in the point, distance
// and time. The distance is stored as a third of the script's number, so 9 is kept as 3; the time
// in a[4] is stored unchanged.
void fixed_focus_mode(cam& c, const std::array<float, 5>& a)
{
  c.lock_pending = false;
  c.lookaround_active = false;
  c.begin_mode_change(cam::FIXED_FOCUS_MODE);
  c.fixed_focus_point = {a[0], a[1], a[2]};
  c.fixed_focus_distance = a[3] / 3.0f;
  c.fixed_time_left = a[4];
  c.fixed_move_started = true;
}

void focus_offset(cam& c, const std::array<float, 3>& a)
{
  // Writes the normal mode's record whichever mode is running, and leaves the other modes' records
  // as they are.
  c.mode_params[cam::NORMAL_MODE].focus_offset = {a[0], a[1], a[2]};
}

void hero_alpha(cam& c, const std::array<float, 1>& a) { c.hero_alpha_enabled = slf::is_true(a[0]); }

using slf_tarnok_camera_mode_normal_t = hero_camera_command<1, normal_mode>;
using slf_tarnok_camera_mode_fixed_pos_t = hero_camera_command<4, fixed_pos_mode>;
using slf_tarnok_camera_mode_fixed_dir_t = hero_camera_command<7, fixed_dir_mode>;
using slf_tarnok_camera_mode_axis_t = hero_camera_command<10, axis_mode>;
using slf_tarnok_camera_mode_axis_update_t = hero_camera_command<4, axis_mode_update>;
using slf_tarnok_camera_mode_fixed_focus_t = hero_camera_command<5, fixed_focus_mode>;
using slf_tarnok_camera_set_focus_offset_t = hero_camera_command<3, focus_offset>;
using slf_tarnok_camera_enable_hero_alpha_t = hero_camera_command<1, hero_alpha>;

// One class serves both script functions, which take the same arguments and differ in the last
// flag handed to set_should_be_seen_mode.
template <bool relative_to_target>
class be_seen_mode : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The entity is the first argument and so lies deepest; the three numbers above it have to
    // come off first. Both pops happen before the null tests, which keeps the stack balanced when
    // there is no camera or no entity.
    const auto a = pop_nums<3>(stack);
    entity* e = pop_entity(stack);
    if (g_tarnok_camera_ptr && e)
      g_tarnok_camera_ptr->set_should_be_seen_mode(e, a[0], a[1], a[2], relative_to_target);
    return true;
  }
};

using slf_tarnok_camera_mode_be_seen_t = be_seen_mode<false>;
using slf_tarnok_camera_mode_be_seen_rel_targ_t = be_seen_mode<true>;

// The camera looks past the entity at the hero; the lock it keeps meanwhile is on the entity.
class slf_tarnok_camera_mode_see_me_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const auto a = pop_nums<2>(stack);
    entity* e = pop_entity(stack);
    cam* c = g_tarnok_camera_ptr;
    if (!c || !e)
      return true;
    // Ends look-around and begins the mode change before the entity and distance of the lock are
    // stored. Where fixed_focus_mode clears lock_pending, this function finishes by setting it.
    c->lookaround_active = false;
    c->begin_mode_change(cam::SHOULD_SEE_ME_MODE);
    c->set_lock_entity(e);
    c->lock_distance = a[0];
    c->lock_pending = true;
    return true;
  }
};

class slf_tarnok_set_camera_target_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    if (!e)
      return true;
    // Called for its check alone: the locomotion it returns is dropped, and the camera is given
    // the entity whatever the check found. A null entity has already returned above, leaving the
    // camera's target as it was.
    hero_lib::checked_hero_target(e);
    if (g_tarnok_camera_ptr)
      g_tarnok_camera_ptr->set_target(e);
    return true;
  }
};

class slf_tarnok_camera_set_target_interpolation_y_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float factor = stack.pop_num();
    cam* c = g_tarnok_camera_ptr;
    // The old factor is pushed before the new one is stored; in the other order the script would
    // get its own number back. If the factor is 0.2 and the script passes 0.5, it receives 0.2,
    // which it can pass later to restore the setting. Without a camera it receives 0 and nothing
    // is stored.
    stack.push_num(c ? c->focus_smoothing.y : 0.0f);
    if (c)
      c->focus_smoothing.y = factor;
    return true;
  }
};

// Takes `nums` number slots and acts on every hero's locomotion.
template <int nums, void (*act)(loco&, const std::array<float, nums>&)>
class every_hero_command : public global_function
{
public:
  using global_function::global_function;
  // Pops once and then shares the array with all the heroes by reference, which is fine because
  // the loop ends before the array goes away. The count may be 0, as for the two track functions,
  // and then nothing is popped.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const auto a = pop_nums<nums>(stack);
    hero_lib::for_each_hero_locomotion([&a](loco& l) { act(l, a); });
    return true;
  }
};

void enable_auto_correction(loco& l, const std::array<float, 1>& a) { l.auto_correct_allowed = slf::is_true(a[0]); }
void auto_correct(loco& l, const std::array<float, 1>& a) { l.auto_correct_camera(a[0], true); }
// The braces make a vector of the first three slots and so pick the overload of
// auto_correct_camera that takes a direction; auto_correct above passes a lone number to the other
// one.
void auto_correct_along(loco& l, const std::array<float, 4>& a) { l.auto_correct_camera({a[0], a[1], a[2]}, a[3], true); }
void vent_camera(loco& l, const std::array<float, 1>& a) { l.enable_vent_camera(slf::is_true(a[0])); }
// The switch belongs to the locomotion class and not to one hero, so the hero passed in is
// ignored. With two heroes it is set twice to the same value; with none the loop does not run and
// it stays as it was.
void camera_boxes(loco&, const std::array<float, 1>& a) { loco::enable_grimbo_camera_boxes(slf::is_true(a[0])); }
void track_normal(loco& l, const std::array<float, 0>&) { l.set_camera_track_mode_normal(); }
void track_off(loco& l, const std::array<float, 0>&) { l.set_camera_track_mode_off(); }

using slf_tarnok_camera_enable_auto_correction_t = every_hero_command<1, enable_auto_correction>;
using slf_tarnok_camera_autocorrect_t = every_hero_command<1, auto_correct>;
using slf_tarnok_camera_autocorrect_along_t = every_hero_command<4, auto_correct_along>;
using slf_tarnok_camera_enable_ventcam_t = every_hero_command<1, vent_camera>;
using slf_grimbo_camera_boxes_enable_t = every_hero_command<1, camera_boxes>;
using slf_tarnok_camera_track_mode_normal_t = every_hero_command<0, track_normal>;
using slf_tarnok_camera_track_mode_off_t = every_hero_command<0, track_off>;

// Forces the camera onto a path graph found by name in the world. A missing name or world ends the
// call silently, while a name with no graph is reported as an error.
class slf_tarnok_camera_track_mode_forced_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    if (!name || !g_world_ptr)
      return true;
    path_graph* graph = g_world_ptr->get_camera_path_graph(*name);
    if (!graph)
    {
      error("I need a path_graph upon which to be forced.");
      return true;
    }
    // The graph is looked up before the hero, so a wrong name is reported even when no hero
    // exists. The forced mode goes to the first hero alone, whereas the normal and off functions
    // above reach every hero's locomotion.
    if (loco* l = hero_lib::first_locomotion())
      l->set_camera_track_mode_forced(graph);
    return true;
  }
};

// Sets that switch of every hero's slot camera; switching vertigo off puts the zoom back.
template <bool cam::*field, bool resets_zoom>
class vertigo_switch : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    hero_lib::for_each_hero([on](entity&, int slot) {
      // A slot may have no camera, and then its switch is skipped; the zoom step below does not
      // depend on the camera and still runs for that hero.
      if (cam* c = hero_lib::slot_camera(slot))
        c->*field = on;
      // Applies to the vertigo_enabled switch and just when turning it off; suspending vertigo
      // leaves the zoom alone. PROJ_ZOOM is a shared value, so it is set to 1 before the view
      // frame is rebuilt, and repeating this for a second hero gives the same result. With no
      // heroes the zoom is not touched.
      if (resets_zoom && !on)
      {
        PROJ_ZOOM = 1.0f;
        if (geometry_manager::instance)
          geometry_manager::instance->rebuild_view_frame();
      }
    });
    return true;
  }
};

using slf_tarnok_enable_vertigo_t = vertigo_switch<&cam::vertigo_enabled, true>;
using slf_tarnok_suspend_vertigo_t = vertigo_switch<&cam::vertigo_suspended, false>;

class slf_shake_cam_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const auto a = pop_nums<6>(stack);
    // The three numbers after the vector are handed on in reverse order: a script call ending in
    // 1, 2, 3 reaches shake_camera as 3, 2, 1. Keep the swap when changing either argument list.
    shake_camera({a[0], a[1], a[2]}, a[5], a[4], a[3]);
    return true;
  }
};

class slf_jolt_cam_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const auto a = pop_nums<3>(stack);
    // Script numbers are floats, so the second argument is converted to the integer that
    // jolt_camera takes.
    jolt_camera(a[0], slf::to_int(a[1]), a[2]);
    return true;
  }
};

class slf_tarnok_restore_camera_defaults_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override { return true; }
};

// On a floor the camera looks at the hero's chest; on a wall or a ceiling at his upper
// spine, held at the chest's height.
vector3d hero_focus(const entity& hero)
{
  const loco* l = hero_lib::locomotion_of(&hero);
  const cam* c = l ? l->get_camera() : nullptr;
  // The surface is judged by what the camera follows, which may be another entity than the hero;
  // the hero stands in when he has no camera or the camera has no target. The position itself is
  // still taken from the hero's body.
  const entity* followed = c && c->get_target() ? c->get_target() : &hero;
  // The cast is valid just because is_a_conglomerate is asked first. An entity of another kind
  // gets a null spine and falls back to the chest below.
  const entity* spine =
      hero.is_a_conglomerate() ? static_cast<const conglomerate&>(hero).get_member(stringx("BIP01 SPINE2")) : nullptr;
  const vector3d chest = calculate_chest_pos(&hero, false);
  // The y part of the up axis tells the surface: about 1 when standing upright, 0 against a wall
  // and -1 hanging upside down. Above floor_limit counts as a floor. The null test also guards the
  // use of spine further down.
  if (followed->get_abs_po().get_y_facing().y > loco::floor_limit || !spine)
    return chest;
  vector3d p = spine->get_abs_position();
  // Takes x and z from the spine and the height from the chest. A spine at (1.4, 4.6, 2.3) with a
  // chest at (1, 5, 2) gives (1.4, 5, 2.3).
  p.y = chest.y;
  return p;
}

class slf_tarnok_camera_hero_focus_pos_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int slot = slf::to_int(stack.pop_num());
    const entity* hero = hero_lib::hero_in_slot(slot);
    // An empty slot is reported but still yields a vector, because the signature promises the
    // script three numbers; leaving them out would unbalance the stack.
    if (!hero)
      warning("tarnok_camera_hero_focus_pos: hero slot %d holds no hero; the focus is (0, 0, 0)", slot);
    slf::push_vector(stack, hero ? hero_focus(*hero) : vector3d{0.0f, 0.0f, 0.0f});
    return true;
  }
};

// The cosine of the angle between the view's forward axis and the point; 0 for a point at
// the camera or without a view.
class slf_kivora_can_see_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The result is a cosine and not a yes or no: 1 is straight ahead, 0 is square to the side and
    // a negative number is behind the camera. It depends on direction alone, so neither distance
    // nor anything standing in the way changes it.
    const vector3d point = slf::pop_vector(stack);
    // The hook may be unset and may return null; either way the cosine stays at its starting 0.
    const entity* view = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(0) : nullptr;
    float cosine = 0.0f;
    if (view)
    {
      const po& at = view->get_abs_po();
      const vector3d d = point - at.get_position();
      const vector3d f = at.get_z_facing();
      const float lengths = d.length() * f.length();
      // Dividing by both lengths means that neither vector needs unit length beforehand, and the
      // test keeps a zero length out of the division. From a camera at the origin facing (0, 0,
      // 1), the point (3, 0, 4) is 5 away with a dot product of 4, giving 0.8.
      if (lengths > 0.0f)
        cosine = dot(d, f) / lengths;
    }
    stack.push_num(cosine);
    return true;
  }
};

// A camera distance of every hero's locomotion, stored at once; the time is not used.
template <float loco::*field>
class distance_setter : public global_function
{
public:
  using global_function::global_function;
  // Both slots come off because the signatures list two numbers, though a[0] alone is stored. The
  // field is a template argument, so a further distance needs just an alias and a row in the
  // table.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const auto a = pop_nums<2>(stack);
    hero_lib::for_each_hero_locomotion([&a](loco& l) { l.*field = a[0]; });
    return true;
  }
};

// The floor distance is the one the ground framing returns to; the time is not used.
void floor_xz(loco& l, const std::array<float, 2>& a) { l.normal_floor_camera_xz = a[0]; }
// Unlike the distances stored directly in a field, this one goes through the locomotion's own
// method, which receives the time as well.
void floor_y(loco& l, const std::array<float, 2>& a) { l.set_floor_camera_y_distance(a[0], a[1]); }

using slf_tarnok_set_floor_camera_XZ_t = every_hero_command<2, floor_xz>;
using slf_tarnok_set_floor_camera_Y_t = every_hero_command<2, floor_y>;
using slf_tarnok_set_wall_camera_XZ_t = distance_setter<&loco::wall_camera_xz>;
using slf_tarnok_set_wall_camera_Y_t = distance_setter<&loco::wall_camera_y>;
using slf_tarnok_set_ceiling_camera_XZ_t = distance_setter<&loco::overhead_camera_xz>;
using slf_tarnok_set_ceiling_camera_Y_t = distance_setter<&loco::overhead_camera_y>;
using slf_tarnok_set_swing_camera_XZ_t = distance_setter<&loco::swing_camera_xz>;
using slf_tarnok_set_swing_camera_Y_t = distance_setter<&loco::swing_camera_y>;
using slf_tarnok_set_falling_camera_Y_t = distance_setter<&loco::fall_camera_y>;

class slf_tarnok_set_falling_camera_XZ_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The arguments are still dropped to match the signature, but no distance changes. The error
    // is raised once for each hero, so a call without heroes says nothing. The matching getter
    // reads the floor's horizontal distance.
    pop_nums<2>(stack);
    hero_lib::for_each_hero([](entity&, int) {
      error("This script function is no longer supported.  The falling camera now uses the floor offset XZ values");
    });
    return true;
  }
};

// Pushes that camera distance of the first hero's locomotion; 0 without one.
template <float loco::*field>
class distance_getter : public global_function
{
public:
  using global_function::global_function;
  // Reads the first hero alone, while the setters write to every hero. A 0 may be a stored
  // distance or the lack of a locomotion.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const loco* l = hero_lib::first_locomotion();
    stack.push_num(l ? l->*field : 0.0f);
    return true;
  }
};

using slf_tarnok_get_floor_camera_XZ_t = distance_getter<&loco::normal_floor_camera_xz>;
using slf_tarnok_get_floor_camera_Y_t = distance_getter<&loco::normal_floor_camera_y>;
using slf_tarnok_get_wall_camera_XZ_t = distance_getter<&loco::wall_camera_xz>;
using slf_tarnok_get_wall_camera_Y_t = distance_getter<&loco::wall_camera_y>;
using slf_tarnok_get_ceiling_camera_XZ_t = distance_getter<&loco::overhead_camera_xz>;
using slf_tarnok_get_ceiling_camera_Y_t = distance_getter<&loco::overhead_camera_y>;
using slf_tarnok_get_swing_camera_XZ_t = distance_getter<&loco::swing_camera_xz>;
using slf_tarnok_get_swing_camera_Y_t = distance_getter<&loco::swing_camera_y>;
// The falling camera keeps the floor's horizontal distance.
using slf_tarnok_get_falling_camera_XZ_t = distance_getter<&loco::normal_floor_camera_xz>;
using slf_tarnok_get_falling_camera_Y_t = distance_getter<&loco::fall_camera_y>;

using hero_lib::global_type;

// Builds the row of a function that returns nothing. The class is named explicitly in the call,
// since the signature string gives the compiler nothing to deduce it from.
template <class F>
constexpr library_entry camera_command_entry(const char* signature)
{
  return {global_type, signature, "", make_library_function<F>};
}

// The same for a function that returns one number. A query with another result type needs its row
// written out, as tarnok_camera_hero_focus_pos does for its vector3d.
template <class F>
constexpr library_entry camera_query_entry(const char* signature)
{
  return {global_type, signature, "num", make_library_function<F>};
}

// The slots in a signature must add up to what the class pops, counting a vector3d as three:
// tarnok_camera_mode_axis has 1 + 3 + 3 + 3 = 10, the count given to its hero_camera_command.
// Nothing here compares the two, so change them together. The two tarnok_camera_autocorrect rows
// are told apart by their arguments.
const library_entry camera_entries[] = {
    camera_command_entry<slf_tarnok_camera_set_focus_offset_t>("tarnok_camera_set_focus_offset(vector3d)"),
    camera_query_entry<slf_tarnok_camera_set_target_interpolation_y_t>("tarnok_camera_set_target_interpolation_y(num)"),
    camera_command_entry<slf_shake_cam_t>("shake_cam(vector3d,num,num,num)"),
    camera_command_entry<slf_jolt_cam_t>("jolt_cam(num,num,num)"),
    camera_command_entry<slf_tarnok_camera_track_mode_normal_t>("tarnok_camera_track_mode_normal()"),
    camera_command_entry<slf_tarnok_camera_track_mode_off_t>("tarnok_camera_track_mode_off()"),
    camera_command_entry<slf_tarnok_camera_track_mode_forced_t>("tarnok_camera_track_mode_forced(str)"),
    camera_command_entry<slf_tarnok_camera_autocorrect_t>("tarnok_camera_autocorrect(num)"),
    camera_command_entry<slf_tarnok_camera_autocorrect_along_t>("tarnok_camera_autocorrect(vector3d,num)"),
    camera_command_entry<slf_tarnok_camera_enable_ventcam_t>("tarnok_camera_enable_ventcam(num)"),
    camera_command_entry<slf_grimbo_camera_boxes_enable_t>("grimbo_camera_boxes_enable(num)"),
    {global_type, "tarnok_camera_hero_focus_pos(num)", "vector3d", make_library_function<slf_tarnok_camera_hero_focus_pos_t>},
    camera_command_entry<slf_tarnok_camera_enable_auto_correction_t>("tarnok_camera_enable_auto_correction(num)"),
    camera_command_entry<slf_tarnok_camera_enable_hero_alpha_t>("tarnok_camera_enable_hero_alpha(num)"),
    camera_query_entry<slf_kivora_can_see_t>("kivora_can_see(vector3d)"),
    camera_command_entry<slf_tarnok_camera_mode_axis_t>("tarnok_camera_mode_axis(num,vector3d,vector3d,num,num,num)"),
    camera_command_entry<slf_tarnok_camera_mode_axis_update_t>("tarnok_camera_mode_axis_update(num,num,num,num)"),
    camera_command_entry<slf_tarnok_camera_mode_normal_t>("tarnok_camera_mode_normal(num)"),
    camera_command_entry<slf_tarnok_camera_mode_fixed_pos_t>("tarnok_camera_mode_fixed_pos(vector3d,num)"),
    camera_command_entry<slf_tarnok_camera_mode_fixed_focus_t>("tarnok_camera_mode_fixed_focus(vector3d,num,num)"),
    camera_command_entry<slf_tarnok_camera_mode_fixed_dir_t>("tarnok_camera_mode_fixed_dir(vector3d,vector3d,num)"),
    camera_command_entry<slf_tarnok_camera_mode_be_seen_t>("tarnok_camera_mode_be_seen(entity,num,num,num)"),
    camera_command_entry<slf_tarnok_camera_mode_be_seen_rel_targ_t>("tarnok_camera_mode_be_seen_rel_targ(entity,num,num,num)"),
    camera_command_entry<slf_tarnok_camera_mode_see_me_t>("tarnok_camera_mode_see_me(entity,num,num)"),
    camera_command_entry<slf_tarnok_restore_camera_defaults_t>("tarnok_restore_camera_defaults()"),
    camera_command_entry<slf_tarnok_set_floor_camera_XZ_t>("tarnok_set_floor_camera_XZ(num,num)"),
    camera_command_entry<slf_tarnok_set_floor_camera_Y_t>("tarnok_set_floor_camera_Y(num,num)"),
    camera_command_entry<slf_tarnok_set_wall_camera_XZ_t>("tarnok_set_wall_camera_XZ(num,num)"),
    camera_command_entry<slf_tarnok_set_wall_camera_Y_t>("tarnok_set_wall_camera_Y(num,num)"),
    camera_command_entry<slf_tarnok_set_ceiling_camera_XZ_t>("tarnok_set_ceiling_camera_XZ(num,num)"),
    camera_command_entry<slf_tarnok_set_ceiling_camera_Y_t>("tarnok_set_ceiling_camera_Y(num,num)"),
    camera_command_entry<slf_tarnok_set_swing_camera_XZ_t>("tarnok_set_swing_camera_XZ(num,num)"),
    camera_command_entry<slf_tarnok_set_swing_camera_Y_t>("tarnok_set_swing_camera_Y(num,num)"),
    camera_command_entry<slf_tarnok_set_falling_camera_XZ_t>("tarnok_set_falling_camera_XZ(num,num)"),
    camera_command_entry<slf_tarnok_set_falling_camera_Y_t>("tarnok_set_falling_camera_Y(num,num)"),
    camera_query_entry<slf_tarnok_get_floor_camera_XZ_t>("tarnok_get_floor_camera_XZ()"),
    camera_query_entry<slf_tarnok_get_floor_camera_Y_t>("tarnok_get_floor_camera_Y()"),
    camera_query_entry<slf_tarnok_get_wall_camera_XZ_t>("tarnok_get_wall_camera_XZ()"),
    camera_query_entry<slf_tarnok_get_wall_camera_Y_t>("tarnok_get_wall_camera_Y()"),
    camera_query_entry<slf_tarnok_get_ceiling_camera_XZ_t>("tarnok_get_ceiling_camera_XZ()"),
    camera_query_entry<slf_tarnok_get_ceiling_camera_Y_t>("tarnok_get_ceiling_camera_Y()"),
    camera_query_entry<slf_tarnok_get_swing_camera_XZ_t>("tarnok_get_swing_camera_XZ()"),
    camera_query_entry<slf_tarnok_get_swing_camera_Y_t>("tarnok_get_swing_camera_Y()"),
    camera_query_entry<slf_tarnok_get_falling_camera_XZ_t>("tarnok_get_falling_camera_XZ()"),
    camera_query_entry<slf_tarnok_get_falling_camera_Y_t>("tarnok_get_falling_camera_Y()"),
    camera_command_entry<slf_tarnok_enable_vertigo_t>("tarnok_enable_vertigo(num)"),
    camera_command_entry<slf_tarnok_suspend_vertigo_t>("tarnok_suspend_vertigo(num)"),
    camera_command_entry<slf_tarnok_set_camera_target_t>("tarnok_set_camera_target(entity)"),
};
} // namespace

// The span refers to the static table above, so it stays valid for the whole run.
std::span<const library_entry> hero_lib::hero_camera_entries() { return camera_entries; }
