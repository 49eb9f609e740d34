#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"

#include "entity/entity.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"

#include <array>

// The timed motions keep their progress in their own argument slots: before each return of
// false they write back the remaining amount and time, which the thread's next turn reads.
namespace
{
// How a motion keeps the entity's region in step.
enum class region_rule
{
  none,
  mark,
  recompute
};

struct motion_style
{
  // Along the parent's axes rather than the entity's own.
  bool in_parent_frame;
  // The frame's motion is recorded for collisions and riders.
  bool records;
  region_rule region;
};

// What one frame of a timed motion spends: the time step, the remaining time after it and
// the part of the remaining amount it moves.
struct frame_share
{
  float step;
  float remaining;
  float fraction;
};

frame_share share_of_frame(const entity& e, float time_left)
{
  frame_share s{scaled_frame_step(e), 0.0f, 1.0f};
  s.remaining = time_left - s.step;
  // The last frame spends what is left, so the frames add up to the whole amount; a time
  // that is not a number ends the motion at once.
  if (!(s.remaining > 0.0f))
  {
    s.step = time_left;
    s.remaining = 0.0f;
  }
  if (time_left > 0.0f)
    s.fraction = s.step / time_left;
  return s;
}

void apply_region_rule(entity& e, region_rule rule)
{
  if (rule == region_rule::recompute)
    update_entity_region(e);
  else if (rule == region_rule::mark)
    e.set_needs_compute_sector(true);
}

// Writes the entity handle and the 4-byte slots back into the argument slots just taken off,
// where the call's repetition finds them; the stack top stays below them.
template <std::size_t N>
void rewrite_slots(vm_stack& stack, std::uint32_t handle, const std::array<float, N>& slots)
{
  stack.push_handle(handle);
  for (float f : slots)
    stack.push_num(f);
  stack.pop(nullptr, static_cast<int>(4 * (N + 1)));
}

// "wait_translate(vector3d,num)" and its variants: displacement, time.
class slf_entity_wait_translate_t : public object_function
{
public:
  slf_entity_wait_translate_t(script_library_class* type, const char* signature, motion_style style_in)
    : object_function(type, signature), style(style_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    const float time_left = stack.pop_num();
    const vector3d amount = slf::pop_vector(stack);
    const std::uint32_t handle = stack.pop_handle();
    // The motion starts with the next frame's repetition of the call.
    if (!entry)
      return false;
    entity* e = entity_of(stack, handle);
    if (!e)
      return true;
    const frame_share s = share_of_frame(*e, time_left);
    vector3d moved = amount * s.fraction;
    if (camera_check_blocks(stack, e))
      moved = ZEROVEC;
    else
      move(*e, moved, s.step);
    if (s.remaining == 0.0f)
      return true;
    const vector3d rest = amount - moved;
    rewrite_slots(stack, handle, std::array<float, 4>{rest.x, rest.y, rest.z, s.remaining});
    return false;
  }

private:
  void move(entity& e, const vector3d& by, float step) const
  {
    drop_control_parent(e);
    po delta;
    delta.set_translate(by);
    if (style.records)
      e.set_frame_delta(delta, step);
    e.set_rel_po(style.in_parent_frame ? e.get_rel_po() * delta : delta * e.get_rel_po());
    apply_region_rule(e, style.region);
    move_sound_emitter(e);
    update_ai_path(e);
  }

  motion_style style;
};

// "wait_rotate_WCS(vector3d,vector3d,num,num)" and its variants: pivot, axis, angle, time,
// all in the parent's frame.
class slf_entity_wait_rotate_WCS_t : public object_function
{
public:
  slf_entity_wait_rotate_WCS_t(script_library_class* type, const char* signature, motion_style style_in)
    : object_function(type, signature), style(style_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    const float time_left = stack.pop_num();
    const float angle = stack.pop_num();
    const vector3d axis = slf::pop_vector(stack);
    const vector3d pivot = slf::pop_vector(stack);
    const std::uint32_t handle = stack.pop_handle();
    if (!entry)
      return false;
    entity* e = entity_of(stack, handle);
    if (!e)
      return true;
    const frame_share s = share_of_frame(*e, time_left);
    float turned = angle * s.fraction;
    if (camera_check_blocks(stack, e))
      turned = 0.0f;
    else
      turn(*e, pivot, axis, turned, s.step);
    if (s.remaining == 0.0f)
      return true;
    rewrite_slots(stack, handle,
               std::array<float, 8>{pivot.x, pivot.y, pivot.z, axis.x, axis.y, axis.z, angle - turned, s.remaining});
    return false;
  }

private:
  // Both the orientation and the position relative to the pivot turn.
  void turn(entity& e, const vector3d& pivot, const vector3d& axis, float angle, float step) const
  {
    po rotation;
    rotation.set_rot(axis, angle);
    if (style.records)
      e.set_frame_delta(rotation, step);
    po p = e.get_rel_po();
    p.set_position(p.get_position() - pivot);
    p = p * rotation;
    p.set_position(p.get_position() + pivot);
    e.set_rel_po(p);
    apply_region_rule(e, style.region);
    move_sound_emitter(e);
  }

  motion_style style;
};

// "wait_rotate(vector3d,num,num)" and "wait_rotate_cosmetic(vector3d,num,num)": axis, angle,
// time, in the entity's own axes about its own origin. A time of exactly 0 turns at once.
class slf_entity_wait_rotate_t : public object_function
{
public:
  slf_entity_wait_rotate_t(script_library_class* type, const char* signature, bool records_in)
    : object_function(type, signature), records(records_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    const float time_left = stack.pop_num();
    const float angle = stack.pop_num();
    const vector3d axis = slf::pop_vector(stack);
    const std::uint32_t handle = stack.pop_handle();
    entity* e = entity_of(stack, handle);
    if (!e)
      return true;
    if (time_left == 0.0f)
    {
      if (!camera_check_blocks(stack, e))
        turn(*e, axis, angle, 1.0f);
      return true;
    }
    if (!entry)
      return false;
    const frame_share s = share_of_frame(*e, time_left);
    float turned = angle * s.fraction;
    if (camera_check_blocks(stack, e))
      turned = 0.0f;
    else
      turn(*e, axis, turned, s.step);
    if (s.remaining == 0.0f)
      return true;
    rewrite_slots(stack, handle, std::array<float, 5>{axis.x, axis.y, axis.z, angle - turned, s.remaining});
    return false;
  }

private:
  void turn(entity& e, const vector3d& axis, float angle, float step) const
  {
    po rotation;
    rotation.set_rot(axis, angle);
    if (records)
      e.set_frame_delta(rotation, step);
    e.set_rel_po(rotation * e.get_rel_po());
  }

  bool records;
};

constexpr motion_style pivot{true, true, region_rule::none};
constexpr motion_style pivot_sector{true, true, region_rule::recompute};
constexpr motion_style pivot_cosmetic{true, false, region_rule::none};
constexpr motion_style own{false, true, region_rule::mark};
constexpr motion_style own_sector{false, true, region_rule::recompute};
constexpr motion_style parent{true, true, region_rule::mark};
constexpr motion_style parent_sector{true, true, region_rule::recompute};
constexpr motion_style parent_cosmetic{true, false, region_rule::mark};

// "wait_translate_cosmetic(vector3d,num)" records the frame's motion too, unlike the other
// cosmetic motions.
const library_entry motion_entries[] = {
  {"entity", "wait_rotate(vector3d,num,num)", "", make_set_function<slf_entity_wait_rotate_t, true>},
  {"entity", "wait_rotate_cosmetic(vector3d,num,num)", "", make_set_function<slf_entity_wait_rotate_t, false>},
  {"entity", "wait_rotate_WCS(vector3d,vector3d,num,num)", "", make_set_function<slf_entity_wait_rotate_WCS_t, pivot>},
  {"entity", "wait_rotate_WCS_with_compute_sector(vector3d,vector3d,num,num)", "",
   make_set_function<slf_entity_wait_rotate_WCS_t, pivot_sector>},
  {"entity", "wait_rotate_WCS_cosmetic(vector3d,vector3d,num,num)", "",
   make_set_function<slf_entity_wait_rotate_WCS_t, pivot_cosmetic>},
  {"entity", "wait_translate(vector3d,num)", "", make_set_function<slf_entity_wait_translate_t, own>},
  {"entity", "wait_translate_with_compute_sector(vector3d,num)", "",
   make_set_function<slf_entity_wait_translate_t, own_sector>},
  {"entity", "wait_translate_cosmetic(vector3d,num)", "", make_set_function<slf_entity_wait_translate_t, own>},
  {"entity", "wait_translate_WCS(vector3d,num)", "", make_set_function<slf_entity_wait_translate_t, parent>},
  {"entity", "wait_translate_WCS_with_compute_sector(vector3d,num)", "",
   make_set_function<slf_entity_wait_translate_t, parent_sector>},
  {"entity", "wait_translate_WCS_cosmetic(vector3d,num)", "",
   make_set_function<slf_entity_wait_translate_t, parent_cosmetic>},
};
} // namespace

std::span<const library_entry> entity_motion_entries() { return motion_entries; }
