/*
 * Gives scripts a handful of maths, view camera and lip-sync functions, each an object whose
 * operator() pops its arguments from the VM stack and pushes any result. Arguments come off in the
 * reverse of the signature's order, the last one first. The one-number functions and the camera
 * functions share base classes that do the stack work, so their derived classes supply only a
 * lambda or a row number. The lip-sync functions are linked by the index that creation returns.
 * The table at the end ties each signature to its factory.
 */
#include "scriptlib/global_lib_maths.h"

#include "camera/camera.h"
#include "core/stringx.h"
#include "core/transform.h"
#include "entity/anim/lip_sync.h"
#include "entity/entity.h"
#include "script/global_lib_support.h"
#include "script/script_budget.h"
#include "script/vm_stack.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <cmath>

namespace
{
// A function of one number, taken in double precision and rounded to a float.
class number_function : public global_function
{
public:
  using function = double (*)(double);
  // The derived classes pass lambdas without captures, which convert to this plain function
  // pointer; a lambda with a capture would not compile here.
  number_function(const char* signature, function f_in) : global_function(signature), f(f_in) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    return stack.push_num(static_cast<float>(f(static_cast<double>(stack.pop_num()))));
  }

private:
  function f;
};

class slf_sin_t : public number_function
{
public:
  explicit slf_sin_t(const char* signature) : number_function(signature, [](double a) { return std::sin(a); }) {}
};

class slf_cos_t : public number_function
{
public:
  explicit slf_cos_t(const char* signature) : number_function(signature, [](double a) { return std::cos(a); }) {}
};

// The result is in radians, from 0 to pi. An argument outside -1 to 1 makes std::acos return NaN,
// which is pushed as it is.
class slf_acos_t : public number_function
{
public:
  explicit slf_acos_t(const char* signature) : number_function(signature, [](double a) { return std::acos(a); }) {}
};

// Rounds towards zero, not down: 2.7 gives 2 and -2.7 gives -2, where a floor would give -3.
class slf_get_int_num_t : public number_function
{
public:
  explicit slf_get_int_num_t(const char* signature) : number_function(signature, [](double a) { return std::trunc(a); })
  {
  }
};

// Angles within 0.0001 of 0 give exactly (0, 1); the third component is 0.
class slf_sin_cos_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The angle is in radians and the sine comes first: pi / 2 gives about (1, 0, 0). Without the
    // branch for tiny angles, 0.00005 would give a sine of 0.00005 instead of 0.
    const float a = stack.pop_num();
    if (a > -0.0001f && a < 0.0001f)
      slf::push_vector(stack, {0.0f, 1.0f, 0.0f});
    else
      slf::push_vector(stack, {static_cast<float>(std::sin(static_cast<double>(a))),
                               static_cast<float>(std::cos(static_cast<double>(a))), 0.0f});
    return true;
  }
};

// A row of the current view camera's absolute transform; without a camera, reported, the
// zero vector.
class view_camera_row : public global_function
{
public:
  // Rows 0 to 2 are the axes and row 3 is the position. The number is used directly as the matrix
  // index, so a new derived class has to stay within 0 to 3.
  view_camera_row(const char* signature, int row_in) : global_function(signature), row(row_in) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The hook itself may be unset, so it is tested before it is called; an unset hook and a null
    // camera then take the same path.
    entity* camera = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(0) : nullptr;
    if (!camera)
    {
      report(stack, "there is no view camera");
      // The signature promises a vector3d, so one is pushed on this path too and the script finds
      // its result on the stack.
      slf::push_vector(stack, ZEROVEC);
      return true;
    }
    const po& abs = camera->get_abs_po();
    slf::push_vector(stack, {abs.m[row][0], abs.m[row][1], abs.m[row][2]});
    return true;
  }

private:
  int row;
};

class slf_get_current_view_cam_x_facing_t : public view_camera_row
{
public:
  explicit slf_get_current_view_cam_x_facing_t(const char* signature) : view_camera_row(signature, 0) {}
};

class slf_get_current_view_cam_y_facing_t : public view_camera_row
{
public:
  explicit slf_get_current_view_cam_y_facing_t(const char* signature) : view_camera_row(signature, 1) {}
};

class slf_get_current_view_cam_z_facing_t : public view_camera_row
{
public:
  explicit slf_get_current_view_cam_z_facing_t(const char* signature) : view_camera_row(signature, 2) {}
};

class slf_get_current_view_cam_pos_t : public view_camera_row
{
public:
  explicit slf_get_current_view_cam_pos_t(const char* signature) : view_camera_row(signature, 3) {}
};

// A record for the entity, the mouth animation and the VOQ file: its index, or -1 when the
// file could not be loaded. A null entity is allowed (the record drives no mouth); an unset
// or stale one is reported and makes nothing.
class slf_create_lipsync_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The order is that of create_lipsync(str,str,entity) backwards: entity, VOQ file, animation.
    // All three come off before the first return, so a failed call leaves no argument behind.
    const std::uint32_t target = stack.pop_handle();
    const stringx* voq = pop_str(stack);
    const stringx* anim = pop_str(stack);
    entity* e = script_handles::find_as<entity>(target);
    // Handle 0 is the permitted null entity; only a non-zero handle that finds nothing is an
    // error.
    if (target != 0 && !e)
    {
      report(stack, "the entity argument is unset or stale");
      return stack.push_num(-1.0f);
    }
    // may_make stands last, so it is asked only when both strings and the world are there.
    if (!voq || !anim || !g_world_ptr || !may_make(stack, made_kind::lip_sync))
      return stack.push_num(-1.0f);
    const LipSyncData description(e, *anim, *voq);
    // The index travels as a num, and a float holds whole numbers exactly up to 16,777,216.
    // play_lipsync and stop_lipsync turn it back with to_int.
    return stack.push_num(static_cast<float>(g_world_ptr->get_lip_sync_manager().LoadLipSyncData(description)));
  }
};

class slf_play_lipsync_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int id = slf::to_int(stack.pop_num());
    if (g_world_ptr)
      g_world_ptr->get_lip_sync_manager().PlayLipSync(id);
    return true;
  }
};

class slf_stop_lipsync_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int id = slf::to_int(stack.pop_num());
    // A missing world and an id without a record both end as a null pointer here, and the call
    // then does nothing.
    if (LipSyncData* record = g_world_ptr ? g_world_ptr->get_lip_sync_manager().get_record(id) : nullptr)
      record->SetInActive();
    return true;
  }
};

// Each row holds the signature, the result type (empty for none) and the factory. The argument
// types in the signature have to match what the class pops, so change the two together.
const global_function_entry maths_function_entries[] = {
  {"sin(num)", "num", make_global_function<slf_sin_t>},
  {"cos(num)", "num", make_global_function<slf_cos_t>},
  {"acos(num)", "num", make_global_function<slf_acos_t>},
  {"sin_cos(num)", "vector3d", make_global_function<slf_sin_cos_t>},
  {"get_int_num(num)", "num", make_global_function<slf_get_int_num_t>},
  {"get_current_view_cam_x_facing()", "vector3d", make_global_function<slf_get_current_view_cam_x_facing_t>},
  {"get_current_view_cam_y_facing()", "vector3d", make_global_function<slf_get_current_view_cam_y_facing_t>},
  {"get_current_view_cam_z_facing()", "vector3d", make_global_function<slf_get_current_view_cam_z_facing_t>},
  {"get_current_view_cam_pos()", "vector3d", make_global_function<slf_get_current_view_cam_pos_t>},
  {"create_lipsync(str,str,entity)", "num", make_global_function<slf_create_lipsync_t>},
  {"play_lipsync(num)", "", make_global_function<slf_play_lipsync_t>},
  {"stop_lipsync(num)", "", make_global_function<slf_stop_lipsync_t>},
};
} // namespace

std::span<const global_function_entry> global_maths_functions() { return maths_function_entries; }
