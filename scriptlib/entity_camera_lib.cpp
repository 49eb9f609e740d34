/*
 * Implements the entity functions for motion blur, motion trails, snapping and camera control, and
 * hands them out as one table. Each function pops its arguments last to first, then the entity,
 * and changes nothing when that is null; those with a result push it on every path. Snapping and
 * the camera functions, apart from the timed roll, first ask camera_check_blocks, which can refuse
 * the change. The timed roll is the one function that spans several passes, keeping its progress
 * in waiting slots.
 */
#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"

#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/generic_interface.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "world/world_dynamics_system.h"

#include <algorithm>

namespace
{
// A script colour channel, clamped to 0..1 (not a number gives 0), as the nearest byte.
std::uint8_t color_byte(float v)
{
  // The negated comparison also catches a value that is not a number, since comparing it gives
  // false; it would otherwise reach the cast.
  if (!(v > 0.0f))
    return 0;
  // Adding a half makes the truncating cast round to the nearest: 0.5 gives 127.5 + 0.5 = 128. A
  // full 1 gives 255.5, which is cut to 255 and still fits the byte.
  return static_cast<std::uint8_t>(255.0f * std::min(v, 1.0f) + 0.5f);
}

// The alpha byte travels apart from the colour, whose own alpha is left at 0.
color32 pop_color(vm_stack& stack)
{
  const vector3d rgb = slf::pop_vector(stack);
  return color32(color_byte(rgb.x), color_byte(rgb.y), color_byte(rgb.z), 0);
}

class slf_entity_motion_blur_on_t : public object_function
{
public:
  slf_entity_motion_blur_on_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float interval = stack.pop_num();
    const int count = num_to_int(stack.pop_num());
    // The first script argument, popped last. It is scaled by 255 with a half added for rounding,
    // so 0.5 gives 128.
    const int value = num_to_int(stack.pop_num() * 255.0f + 0.5f);
    if (entity* e = pop_entity_value(stack))
      e->activate_motion_blur(value, count, interval);
    return true;
  }
};

// "motion_blur_off()" and "motion_trail_off()"; a trail runs out rather than vanishing.
class slf_entity_motion_effect_off_t : public object_function
{
public:
  slf_entity_motion_effect_off_t(script_library_class* type, const char* signature, bool trail_in)
    : object_function(type, signature), trail(trail_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity_value(stack);
    if (e && trail)
      e->deactivate_motion_trail();
    else if (e)
      e->deactivate_motion_blur();
    return true;
  }

private:
  // True for "motion_trail_off()" and false for "motion_blur_off()", as chosen by the row in the
  // table.
  bool trail;
};

// The arguments both trail forms end with: colour, alpha, sample time, samples, flag.
struct trail_look
{
  color32 colour;
  // From 0 to 255, already converted from the script's 0 to 1.
  int alpha;
  float interval;
  int count;
  bool flag;
};

// Both trail functions must call this before their own pops, as these five values close both
// signatures. It leaves the stack at the arguments in which the two forms differ.
trail_look pop_trail_look(vm_stack& stack)
{
  trail_look look{};
  look.flag = num_to_flag(stack.pop_num());
  look.count = num_to_int(stack.pop_num());
  look.interval = stack.pop_num();
  look.alpha = color_byte(stack.pop_num());
  look.colour = pop_color(stack);
  return look;
}

// A trail whose two edges follow two entities.
class slf_entity_motion_trail_on_t : public object_function
{
public:
  slf_entity_motion_trail_on_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const trail_look look = pop_trail_look(stack);
    entity* base = nullptr;
    entity* tip = nullptr;
    // Two statements rather than one && expression, because a failure here must not skip the next
    // pop; the entity would then be read from the wrong place. The tip comes before the base in
    // the signature, so the base is on top.
    const bool base_ok = pop_optional_entity(stack, base);
    const bool tip_ok = pop_optional_entity(stack, tip);
    entity* e = pop_entity_value(stack);
    // If either edge argument fails, the whole call is dropped and no trail starts.
    if (e && base_ok && tip_ok)
      e->activate_motion_trail(tip, base, look.colour, look.alpha, look.interval, look.count, look.flag);
    return true;
  }
};

// A trail spanned along one axis of an entity: kind 0 its x, 1 its y, any other its z.
class slf_entity_motion_trail_on2_t : public object_function
{
public:
  slf_entity_motion_trail_on2_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const trail_look look = pop_trail_look(stack);
    const int kind = num_to_int(stack.pop_num());
    const float length = stack.pop_num();
    entity* edge = nullptr;
    const bool edge_ok = pop_optional_entity(stack, edge);
    entity* e = pop_entity_value(stack);
    // Numbers other than 0 and 1 collapse into 2, so -1 and 7 both mean z and the axis stays
    // within 0 to 2.
    const int axis = kind == 0 || kind == 1 ? kind : 2;
    if (e && edge_ok)
      e->activate_motion_trail(edge, length, axis, look.colour, look.alpha, look.interval, look.count, look.flag);
    return true;
  }
};

class slf_entity_is_picked_up_t : public object_function
{
public:
  slf_entity_is_picked_up_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    // A null entity counts as not picked up, so the script still gets its number.
    stack.push_num(slf::truth(e && e->is_picked_up()));
    return true;
  }
};

// "snap_to(entity)" takes the other's world placement as its placement in its parent's frame;
// "abs_snap_to(entity)" puts it on the other in the world.
class slf_entity_snap_to_t : public object_function
{
public:
  slf_entity_snap_to_t(script_library_class* type, const char* signature, bool in_world_in)
    : object_function(type, signature), in_world(in_world_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* other = pop_entity(stack);
    entity* e = pop_entity_value(stack);
    // Both pointers are tested before the camera check, so the check gets a real entity. A refusal
    // returns before anything has been changed.
    if (!e || !other || camera_check_blocks(stack, e))
      return true;
    drop_control_parent(*e);
    // Copied before the entity moves, since the other may be attached below it and would then move
    // along.
    const po at = other->get_abs_po();
    if (in_world)
      entity_set_abs_po(e, at);
    else
    {
      // World numbers are stored as local ones here. With an unrotated parent at x = 10 and the
      // other entity at x = 3 in the world, the entity ends at x = 13, while "abs_snap_to(entity)"
      // puts it at 3. The two calls that follow announce the direct write and must come after it.
      e->set_rel_po(at);
      e->dirty_family(false);
      e->po_changed();
    }
    // These updates depend on where the entity is now, so they follow the move and serve both
    // forms.
    update_entity_region(*e);
    move_sound_emitter(*e);
    update_ai_path(*e);
    return true;
  }

private:
  bool in_world;
};

// The camera operations after the scripted-camera check; on other entities they do nothing.
class slf_entity_camera_set_target_t : public object_function
{
public:
  slf_entity_camera_set_target_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d target = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    // The target is already off the stack, so a refused camera change leaves no argument behind.
    if (e && !camera_check_blocks(stack, e))
      e->camera_set_target(target);
    return true;
  }
};

// "camera_set_roll(num)" and "camera_set_collide_with_world(num)".
class slf_entity_camera_setting_t : public object_function
{
public:
  slf_entity_camera_setting_t(script_library_class* type, const char* signature, bool roll_in)
    : object_function(type, signature), roll(roll_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float value = stack.pop_num();
    entity* e = pop_entity_value(stack);
    if (!e || camera_check_blocks(stack, e))
      return true;
    // The roll is passed on as a number, while the collision setting takes just its truth.
    if (roll)
      e->camera_set_roll(value);
    else
      e->camera_set_collide_with_world(slf::is_true(value));
    return true;
  }

private:
  bool roll;
};

// Roll goal, duration; its slots keep the start roll and the time elapsed. No camera check.
// A duration of 0 or less (or not a number) sets the roll at once.
class slf_entity_wait_camera_set_roll_t : public object_function
{
public:
  slf_entity_wait_camera_set_roll_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    // Slot 0 keeps the start roll and slot 1 the time elapsed. They have to live outside this
    // function, because its locals are lost each time it returns false to wait.
    slf::waiting_state state(stack, 2);
    const float duration = stack.pop_num();
    const float goal = stack.pop_num();
    entity* e = pop_entity_value(stack);
    if (!e || !state)
      return true;
    // Protects the division further down, and comes before the entry test so that an immediate
    // roll spends no pass waiting.
    if (!(duration > 0.0f))
    {
      e->camera_set_roll(goal);
      return true;
    }
    // The first pass records where the roll starts and moves nothing; movement begins on the next
    // one. Without a world the start counts as 0.
    if (!entry)
    {
      state.set(0, g_world_ptr ? g_world_ptr->get_jorby_cam_roll() : 0.0f);
      state.set(1, 0.0f);
      return false;
    }
    const float elapsed = state.get(1) + scaled_frame_step(*e);
    state.set(1, elapsed);
    const float start = state.get(0);
    // With start 10, goal 30 and duration 2, an elapsed time of 0.5 gives 10 + 0.25 * 20 = 15. The
    // minimum stops an overshoot: at 2.1 the fraction is 1, the roll is 30 and this pass ends the
    // wait.
    e->camera_set_roll(start + std::min(elapsed / duration, 1.0f) * (goal - start));
    return elapsed >= duration;
  }
};

// "camera_slide_to(vector3d,vector3d,num,num)": position, target, roll, speed; 1 once arrived.
class slf_entity_camera_slide_to_t : public object_function
{
public:
  slf_entity_camera_slide_to_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float speed = stack.pop_num();
    const float roll = stack.pop_num();
    const vector3d target = slf::pop_vector(stack);
    const vector3d position = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    // The && chain starts the slide just for an entity that exists and is not blocked; otherwise
    // the answer is 0. The function doesn't wait for the arrival itself but reports how this call
    // left it.
    const bool arrived = e && !camera_check_blocks(stack, e) && e->camera_slide_to(position, target, roll, speed);
    stack.push_num(slf::truth(arrived));
    return true;
  }
};

// The orbits: centre, radius, yaw, pitch, and for the slide its speed (1 once arrived).
class slf_entity_camera_orbit_t : public object_function
{
public:
  slf_entity_camera_orbit_t(script_library_class* type, const char* signature, bool slide_in)
    : object_function(type, signature), slide(slide_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Only the sliding form has a speed on the stack. Popping one for "camera_orbit" would take
    // the pitch and shift the arguments beneath it.
    const float speed = slide ? stack.pop_num() : 0.0f;
    const float pitch = stack.pop_num();
    const float yaw = stack.pop_num();
    const float radius = stack.pop_num();
    const vector3d centre = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    const bool allowed = e && !camera_check_blocks(stack, e);
    // The plain form is declared without a result, so it returns before the push. The sliding form
    // has to push even when the camera is blocked.
    if (!slide)
    {
      if (allowed)
        e->camera_orbit(centre, radius, yaw, pitch);
      return true;
    }
    stack.push_num(slf::truth(allowed && e->camera_slide_to_orbit(centre, radius, yaw, pitch, speed)));
    return true;
  }

private:
  bool slide;
};

// The two "motion_trail_on" rows share a name and differ in their argument types, so each
// signature must fit the pops of its own class. The bool given to make_set_function selects the
// variant of a shared class; exchanging two of them would swap the behaviour of two script
// functions.
const library_entry camera_entries[] = {
  {"entity", "motion_blur_on(num,num,num)", "", make_library_function<slf_entity_motion_blur_on_t>},
  {"entity", "motion_blur_off()", "", make_set_function<slf_entity_motion_effect_off_t, false>},
  {"entity", "motion_trail_on(entity,entity,vector3d,num,num,num,num)", "",
   make_library_function<slf_entity_motion_trail_on_t>},
  {"entity", "motion_trail_on(entity,num,num,vector3d,num,num,num,num)", "",
   make_library_function<slf_entity_motion_trail_on2_t>},
  {"entity", "motion_trail_off()", "", make_set_function<slf_entity_motion_effect_off_t, true>},
  {"entity", "is_picked_up()", "num", make_library_function<slf_entity_is_picked_up_t>},
  {"entity", "snap_to(entity)", "", make_set_function<slf_entity_snap_to_t, false>},
  {"entity", "abs_snap_to(entity)", "", make_set_function<slf_entity_snap_to_t, true>},
  {"entity", "camera_set_target(vector3d)", "", make_library_function<slf_entity_camera_set_target_t>},
  {"entity", "camera_set_roll(num)", "", make_set_function<slf_entity_camera_setting_t, true>},
  {"entity", "wait_camera_set_roll(num,num)", "", make_library_function<slf_entity_wait_camera_set_roll_t>},
  {"entity", "camera_set_collide_with_world(num)", "", make_set_function<slf_entity_camera_setting_t, false>},
  {"entity", "camera_slide_to(vector3d,vector3d,num,num)", "num",
   make_library_function<slf_entity_camera_slide_to_t>},
  {"entity", "camera_slide_to_orbit(vector3d,num,num,num,num)", "num",
   make_set_function<slf_entity_camera_orbit_t, true>},
  {"entity", "camera_orbit(vector3d,num,num,num)", "", make_set_function<slf_entity_camera_orbit_t, false>},
};
} // namespace

std::span<const library_entry> entity_camera_entries() { return camera_entries; }
