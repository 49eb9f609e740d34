/*
 * Carries out the script calls that steer the scripted camera, zoom, player shadows, motion blur
 * and fog, and binds them to script signatures in one table. The live calls pop their arguments
 * last one first, before testing for a missing game or world, so the stack stays balanced even
 * when nothing can be changed. Immediate calls then write to a global, the game, the world or the
 * calling thread and return true. Waiting calls give slf::timed_transition their targets with a
 * reader and a writer, and return its result. The camera switches depend on the priority stored
 * earlier on the calling thread.
 */
#include "game/global_lib_cameras.h"

#include "visual/geometry_manager.h"
#include "camera/jorby_camera.h"
#include "entity/entity.h"
#include "game/game.h"
#include "script/global_lib_retired.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "world/world_dynamics_system.h"

#include <algorithm>

namespace
{
// The common path for zoom changes. PROJ_ZOOM is stored first because the rebuild is given no zoom
// value of its own; the other order would rebuild the view frame before the new zoom is in place.
// While there is no geometry_manager instance, just the number is kept.
void set_zoom(float zoom)
{
  PROJ_ZOOM = zoom;
  if (geometry_manager::instance)
    geometry_manager::instance->rebuild_view_frame();
}

// A stack without an owning thread counts as priority 0, so the camera switches need no null check
// of their own.
float thread_priority(vm_stack& stack) { return stack.get_owner() ? stack.get_owner()->get_camera_priority() : 0.0f; }

// Gives the address of the game's blur object, so writes through it need no copy back. The result
// is null without a game, and callers test it after their pops.
motion_blur* blur() { return g_game_ptr ? &g_game_ptr->get_motion_blur() : nullptr; }

// Stores the priority on the calling thread and leaves the camera alone. A script therefore sets
// it before switching: after set_camera_priority(5), enable_jorby_cam(1) on the same thread is the
// call that hands the priority to the game. With no owning thread the value is dropped.
class slf_set_camera_priority_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float priority = stack.pop_num();
    if (vm_thread* t = stack.get_owner())
      t->set_camera_priority(priority);
    return true;
  }
};

// Switches the scripted camera on or off at the calling thread's priority.
class jorby_cam_switch : public global_function
{
public:
  // The direction is fixed at construction, so one call operator serves both derived classes and
  // the script supplies just the sync argument.
  jorby_cam_switch(const char* signature, bool on_in) : global_function(signature), on(on_in) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool sync = slf::is_true(stack.pop_num());
    if (g_game_ptr)
      g_game_ptr->enable_jorby_cam(on, sync, thread_priority(stack), 0.0f);
    return true;
  }

private:
  bool on;
};

class slf_enable_jorby_cam_t : public jorby_cam_switch
{
public:
  explicit slf_enable_jorby_cam_t(const char* signature) : jorby_cam_switch(signature, true) {}
};

class slf_disable_jorby_cam_t : public jorby_cam_switch
{
public:
  explicit slf_disable_jorby_cam_t(const char* signature) : jorby_cam_switch(signature, false) {}
};

// Adds no behaviour: constructor and call operator come from retired_function, and the class
// exists so that the signature can stay in the table.
class slf_enable_jorby_interp_cam_t : public retired_function
{
public:
  using retired_function::retired_function;
};

class slf_disable_jorby_cam_interp_t : public retired_function
{
public:
  using retired_function::retired_function;
};

// The point comes off the stack as one vector3d and reaches the camera only while a world exists.
class slf_set_jorby_cam_lookat_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d target = slf::pop_vector(stack);
    if (g_world_ptr)
      g_world_ptr->get_jorby_camera()->camera_set_target(target);
    return true;
  }
};

// Changes the zoom at once; wait_set_zoom reaches its target over a duration through the same
// set_zoom().
class slf_set_zoom_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    set_zoom(stack.pop_num());
    return true;
  }
};

// Arguments are the target zoom, then the duration. For wait_set_zoom(2, 5) the first pop gives
// duration 5 and the second gives target 2.
class slf_wait_set_zoom_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    // Built while the arguments are still on the stack. The count must match the numbers popped
    // below, here target and duration; a new parameter means changing the count, the pops and the
    // signature together.
    slf::waiting_state state(stack, 2);
    const float duration = stack.pop_num();
    const float target[] = {stack.pop_num()};
    // The test follows the pops so that an unusable state still leaves the arguments removed.
    // Returning true ends the call without a transition.
    if (!state)
      return true;
    // The reader supplies the current zoom as the value to start from. The writer goes through
    // set_zoom() and not straight to PROJ_ZOOM, because the view frame has to be rebuilt for each
    // value applied.
    return slf::timed_transition(
      state, entry, duration, target, 0, 1, [](std::span<float> v) { v[0] = PROJ_ZOOM; },
      [](std::span<const float> v) { set_zoom(v[0]); });
  }
};

class slf_disable_player_shadows_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    player_shadows_enabled = false;
    return true;
  }
};

class slf_enable_player_shadows_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    player_shadows_enabled = true;
    return true;
  }
};

class slf_set_dark_kivora_t : public retired_function
{
public:
  using retired_function::retired_function;
};

// Writes a global flag, so unlike the other blur calls it takes effect without a game.
class slf_set_fullscreen_blur_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    g_fullscreen_blur = slf::is_true(stack.pop_num());
    return true;
  }
};

class slf_set_blur_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float amount = stack.pop_num();
    if (motion_blur* b = blur())
      b->amount = amount;
    return true;
  }
};

// Maps x, y and z to colour entries 0, 1 and 2; wait_change_blur uses the same mapping for its
// targets.
class slf_set_blur_color_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d c = slf::pop_vector(stack);
    if (motion_blur* b = blur())
    {
      b->color[0] = c.x;
      b->color[1] = c.y;
      b->color[2] = c.z;
    }
    return true;
  }
};

// Sets one pair of the blur parameters: scale or offset.
class blur_pair_setter : public global_function
{
public:
  // The member pointer selects which two-float array of motion_blur is written, so scale and
  // offset share one call operator. It names a member and not an object, and is combined with the
  // current blur object on each call.
  blur_pair_setter(const char* signature, float (motion_blur::*pair_in)[2]) : global_function(signature), pair(pair_in) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The second argument is on top, so y is popped before x. For set_blur_scale(2, 3) the pops
    // give y = 3 and x = 2, and the pair becomes {2, 3}.
    const float y = stack.pop_num();
    const float x = stack.pop_num();
    if (motion_blur* b = blur())
    {
      (b->*pair)[0] = x;
      (b->*pair)[1] = y;
    }
    return true;
  }

private:
  float (motion_blur::*pair)[2];
};

class slf_set_blur_scale_t : public blur_pair_setter
{
public:
  explicit slf_set_blur_scale_t(const char* signature) : blur_pair_setter(signature, &motion_blur::scale) {}
};

class slf_set_blur_offset_t : public blur_pair_setter
{
public:
  explicit slf_set_blur_offset_t(const char* signature) : blur_pair_setter(signature, &motion_blur::offset) {}
};

class slf_set_blur_rot_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float rotation = stack.pop_num();
    if (motion_blur* b = blur())
      b->rotation = rotation;
    return true;
  }
};

// The nine blur parameters in the order of the state slots: amount, colour, scale x and y,
// offset x and y, rotation.
void read_blur(const motion_blur& b, std::span<float> v)
{
  // Slot 0 is the amount, 1 to 3 the colour, 4 and 5 the scale, 6 and 7 the offset, 8 the
  // rotation. The span must have room for nine values. write_blur() and the targets in
  // slf_wait_change_blur_t rely on this same order, so a change here has to be made in all three
  // places.
  const float all[] = {b.amount, b.color[0], b.color[1], b.color[2], b.scale[0], b.scale[1], b.offset[0], b.offset[1], b.rotation};
  std::copy(all, all + 9, v.begin());
}

// The inverse of read_blur(). The end of each copied range is exclusive: begin() + 4 to begin() +
// 6 takes slots 4 and 5, which fill both scale entries. The span must hold nine values.
void write_blur(motion_blur& b, std::span<const float> v)
{
  b.amount = v[0];
  std::copy(v.begin() + 1, v.begin() + 4, b.color);
  std::copy(v.begin() + 4, v.begin() + 6, b.scale);
  std::copy(v.begin() + 6, v.begin() + 8, b.offset);
  b.rotation = v[8];
}

// Moves all nine blur parameters together towards their targets. The blur object is looked up
// again on every call, so no pointer to it is kept between calls.
class slf_wait_change_blur_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    // Ten numbers are on the stack: the amount, three for the colour vector, two for scale, two
    // for offset, the rotation and the duration. Nine of them become targets; the duration does
    // not.
    slf::waiting_state state(stack, 10);
    const float duration = stack.pop_num();
    const float rotation = stack.pop_num();
    const float offset_y = stack.pop_num();
    const float offset_x = stack.pop_num();
    const float scale_y = stack.pop_num();
    const float scale_x = stack.pop_num();
    const vector3d c = slf::pop_vector(stack);
    const float amount = stack.pop_num();
    motion_blur* b = blur();
    if (!state || !b)
      return true;
    // Arranged in slot order, not in pop order, since each target is matched by index with what
    // read_blur() delivers.
    const float targets[] = {amount, c.x, c.y, c.z, scale_x, scale_y, offset_x, offset_y, rotation};
    return slf::timed_transition(
      state, entry, duration, targets, 9, 0, [b](std::span<float> v) { read_blur(*b, v); },
      [b](std::span<const float> v) { write_blur(*b, v); });
  }
};

// Animates the three colour components. The fourth component is not animated: each applied colour
// carries 1.0 there.
class slf_wait_animate_fog_color_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    // The vector counts as three numbers, which with the duration makes four.
    slf::waiting_state state(stack, 4);
    const float duration = stack.pop_num();
    const vector3d c = slf::pop_vector(stack);
    if (!state || !g_game_ptr)
      return true;
    const float targets[] = {c.x, c.y, c.z};
    // Kept as a named function because it is needed twice: as the writer of the transition and for
    // the final colour. It reaches the game through the global pointer, which the check above has
    // found to be set.
    const auto apply = [](std::span<const float> v) { g_game_ptr->set_fog_color(vector4d{v[0], v[1], v[2], 1.0f}); };
    const bool done = slf::timed_transition(
      state, entry, duration, targets, 0, 1,
      [](std::span<float> v) {
        const vector4d now = g_game_ptr->get_fog_color();
        v[0] = now.x;
        v[1] = now.y;
        v[2] = now.z;
      },
      apply);
    // Applies the exact targets once the transition reports that it is done, so the final colour
    // does not depend on the last intermediate value written.
    if (done)
      apply(targets);
    return done;
  }
};

// The end distance alone: the fog start goes to 0 from the first value applied.
class slf_wait_animate_fog_distance_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 2);
    const float duration = stack.pop_num();
    const float target[] = {stack.pop_num()};
    if (!state || !g_game_ptr)
      return true;
    // The reader looks at the end distance alone, so the previous fog start is neither recorded
    // nor brought back when the transition finishes.
    return slf::timed_transition(
      state, entry, duration, target, 0, 1, [](std::span<float> v) { v[0] = g_game_ptr->get_fog_end_distance(); },
      [](std::span<const float> v) { g_game_ptr->set_fog_distance(0.0f, v[0]); });
  }
};

// Moves both fog distances at once. For wait_animate_fog_distances(10, 80, 3) the pops give
// duration 3, end 80 and start 10.
class slf_wait_animate_fog_distances_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 3);
    const float duration = stack.pop_num();
    const float end = stack.pop_num();
    const float start = stack.pop_num();
    if (!state || !g_game_ptr)
      return true;
    // Slot 0 is the start and slot 1 the end; the reader and writer below must keep that order, or
    // the two distances would move towards each other's targets.
    const float targets[] = {start, end};
    return slf::timed_transition(
      state, entry, duration, targets, 0, 1,
      [](std::span<float> v) {
        v[0] = g_game_ptr->get_fog_start_distance();
        v[1] = g_game_ptr->get_fog_end_distance();
      },
      [](std::span<const float> v) { g_game_ptr->set_fog_distance(v[0], v[1]); });
  }
};

class slf_letterbox_on_t : public retired_function
{
public:
  using retired_function::retired_function;
};

class slf_letterbox_off_t : public retired_function
{
public:
  using retired_function::retired_function;
};

// Hands the base class an error report kind and a fixed message in place of the defaults used by
// retired calls that just inherit the constructor.
class slf_letterbox_cout_t : public retired_function
{
public:
  explicit slf_letterbox_cout_t(const char* signature)
    : retired_function(signature, report_kind::error, "This function is dead meat")
  {
  }
};

class slf_fade_out_t : public retired_function
{
public:
  explicit slf_fade_out_t(const char* signature) : retired_function(signature, report_kind::error, "This function is defunct") {}
};

class slf_fade_in_t : public retired_function
{
public:
  explicit slf_fade_in_t(const char* signature)
    : retired_function(signature, report_kind::error, "This function has been axed")
  {
  }
};

class slf_set_fog_table_gamma_t : public retired_function
{
public:
  using retired_function::retired_function;
};

// Links each script signature to its result type and to the factory for its class. An empty result
// type goes with a call that pushes nothing. The parameter list has to agree in number, type and
// order with the pops in the class; a vector3d is popped as a whole with slf::pop_vector().
const global_function_entry camera_function_entries[] = {
  {"set_camera_priority(num)", "", make_global_function<slf_set_camera_priority_t>},
  {"enable_jorby_cam(num)", "", make_global_function<slf_enable_jorby_cam_t>},
  {"disable_jorby_cam(num)", "", make_global_function<slf_disable_jorby_cam_t>},
  {"enable_jorby_cam_interp()", "", make_global_function<slf_enable_jorby_interp_cam_t>},
  {"disable_jorby_cam_interp(num)", "", make_global_function<slf_disable_jorby_cam_interp_t>},
  {"set_jorby_cam_lookat(vector3d)", "", make_global_function<slf_set_jorby_cam_lookat_t>},
  {"set_zoom(num)", "", make_global_function<slf_set_zoom_t>},
  {"wait_set_zoom(num,num)", "", make_global_function<slf_wait_set_zoom_t>},
  {"disable_player_shadows()", "", make_global_function<slf_disable_player_shadows_t>},
  {"enable_player_shadows()", "", make_global_function<slf_enable_player_shadows_t>},
  {"set_dark_kivora(num)", "", make_global_function<slf_set_dark_kivora_t>},
  {"set_fullscreen_blur(num)", "", make_global_function<slf_set_fullscreen_blur_t>},
  {"set_blur(num)", "", make_global_function<slf_set_blur_t>},
  {"set_blur_color(vector3d)", "", make_global_function<slf_set_blur_color_t>},
  {"set_blur_scale(num,num)", "", make_global_function<slf_set_blur_scale_t>},
  {"set_blur_offset(num,num)", "", make_global_function<slf_set_blur_offset_t>},
  {"set_blur_rot(num)", "", make_global_function<slf_set_blur_rot_t>},
  {"wait_change_blur(num,vector3d,num,num,num,num,num,num)", "", make_global_function<slf_wait_change_blur_t>},
  {"wait_animate_fog_color(vector3d,num)", "", make_global_function<slf_wait_animate_fog_color_t>},
  {"wait_animate_fog_distance(num,num)", "", make_global_function<slf_wait_animate_fog_distance_t>},
  {"wait_animate_fog_distances(num,num,num)", "", make_global_function<slf_wait_animate_fog_distances_t>},
  {"letterbox_on()", "", make_global_function<slf_letterbox_on_t>},
  {"letterbox_off()", "", make_global_function<slf_letterbox_off_t>},
  {"letterbox_cout(str)", "", make_global_function<slf_letterbox_cout_t>},
  {"fade_out()", "", make_global_function<slf_fade_out_t>},
  {"fade_in()", "", make_global_function<slf_fade_in_t>},
  {"set_fog_table_gamma(num)", "", make_global_function<slf_set_fog_table_gamma_t>},
};
} // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it
// and own nothing.
std::span<const global_function_entry> global_camera_functions() { return camera_function_entries; }
