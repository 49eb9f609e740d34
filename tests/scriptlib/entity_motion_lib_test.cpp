/*
 * Runs generated and handwritten script programs in a test level and checks how timed moves and
 * turns of entities spread over frames. One table drives the first test: it supplies the script
 * text, the level's entities and the expected results, so a row's index ties together a thread, an
 * entity and a static slot. The second test varies the frame length, the time dilation and the
 * duration, puts two motions on one entity and kills a thread in mid-motion. Both load first, step
 * frames by hand, then read placements from the entities and completion flags from the script's
 * statics.
 */
#include "object_lib_fixture.h"

#include "entity/entity.h"
#include "entity/time_interface.h"
#include "script/script.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// The tolerance of 1e-4 leaves room for rounding that builds up as a motion is added frame by
// frame, and for the rounded angles written in the scripts.
void expect_near(const vector3d& got, const vector3d& want, const std::string& what)
{
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// The last argument of a row is the duration. It has to stay 1, because the test expects the wait
// to end in exactly the fourth moving frame of 0.25 s.
struct motion_case
{
  const char* signature;
  const char* arguments;
  vector3d end_position;
  vector3d end_facing;
  // Compared with is_frame_delta_valid() after the first moving frame. The value does not follow
  // from the call's name: wait_translate_cosmetic expects true, the other three cosmetic calls
  // false.
  bool records;
};

// Every variant on an entity of its own at (0, 1, 0) facing +x, over one second: a
// translation by (0, 0, 2), a turn by pi/2 about its own up axis, or half a turn about the
// pivot (0, 1, 1).
const motion_case motion_cases[] = {
  {"wait_rotate(vector3d,num,num)", "0 1 0 1.5707964 1", {0, 1, 0}, {0, 0, 1}, true},
  {"wait_rotate_cosmetic(vector3d,num,num)", "0 1 0 1.5707964 1", {0, 1, 0}, {0, 0, 1}, false},
  {"wait_rotate_WCS(vector3d,vector3d,num,num)", "0 1 1 0 1 0 3.1415927 1", {0, 1, 2}, {-1, 0, 0}, true},
  {"wait_rotate_WCS_with_compute_sector(vector3d,vector3d,num,num)", "0 1 1 0 1 0 3.1415927 1", {0, 1, 2},
   {-1, 0, 0}, true},
  {"wait_rotate_WCS_cosmetic(vector3d,vector3d,num,num)", "0 1 1 0 1 0 3.1415927 1", {0, 1, 2}, {-1, 0, 0}, false},
  {"wait_translate(vector3d,num)", "0 0 2 1", {2, 1, 0}, {1, 0, 0}, true},
  {"wait_translate_with_compute_sector(vector3d,num)", "0 0 2 1", {2, 1, 0}, {1, 0, 0}, true},
  {"wait_translate_cosmetic(vector3d,num)", "0 0 2 1", {2, 1, 0}, {1, 0, 0}, true},
  {"wait_translate_WCS(vector3d,num)", "0 0 2 1", {0, 1, 2}, {1, 0, 0}, true},
  {"wait_translate_WCS_with_compute_sector(vector3d,num)", "0 0 2 1", {0, 1, 2}, {1, 0, 0}, true},
  {"wait_translate_WCS_cosmetic(vector3d,num)", "0 0 2 1", {0, 1, 2}, {1, 0, 0}, false},
};

// One thread per case: it calls the wait on M<i> and then sets static 4 i to 1.
std::string motion_script()
{
  // Each flag takes four bytes, so 64 bytes hold sixteen rows; the last of the eleven uses bytes
  // 40 to 43. A table of more than sixteen rows needs a larger block here.
  std::string text = "object _objects global\nstatic 64\nfunction _objects()\n";
  for (std::size_t i = 0; i < std::size(motion_cases); ++i)
    text += "spn func _objects m" + std::to_string(i) + "\n";
  text += "ret\nend\n";
  for (std::size_t i = 0; i < std::size(motion_cases); ++i)
  {
    // The entity goes on the stack first and the arguments follow from left to right, as in the
    // handwritten scripts below.
    text += "function m" + std::to_string(i) + "()\npsh obj entity M" + std::to_string(i) + "\n";
    // Cuts the arguments at single spaces, one push for each number. For "0 0 2 1" the last search
    // finds no space, so end becomes the size 7 and at becomes 8, which ends the loop. Two spaces
    // in a row would produce a push without a value.
    std::string args = motion_cases[i].arguments;
    for (std::size_t at = 0; at < args.size();)
    {
      std::size_t end = args.find(' ', at);
      if (end == std::string::npos)
        end = args.size();
      text += "psh imm " + args.substr(at, end - at) + "\n";
      at = end + 1;
    }
    // The flag is written after the call in the same thread, so it becomes 1 in the frame in which
    // the wait lets the thread go on.
    text += std::string("bsl entity \"") + motion_cases[i].signature + "\"\npsh imm 1\npop static _objects " +
            std::to_string(4 * i) + "\nret\nend\n";
  }
  return text;
}

class entity_motion_lib : public object_lib_level
{
protected:
  void load_motions()
  {
    // Looking from (0, 1, 0) at (1, 1, 0) turns the entity to +x. Own axes and world axes then
    // differ, so a translation by (0, 0, 2) ends at (2, 1, 0) in the entity's frame but at (0, 1,
    // 2) in the world's.
    std::string lines;
    for (std::size_t i = 0; i < std::size(motion_cases); ++i)
      lines += "entity M" + std::to_string(i) + " levels\\prop pos 0 1 0 lookat 1 1 0 chunkend\n";
    load(motion_script(), lines);
    ASSERT_TRUE(script::gso) << reports;
  }
  entity* mover(std::size_t i) { return named(("M" + std::to_string(i)).c_str()); }
};

TEST_F(entity_motion_lib, each_variant_spends_its_total_over_its_time_and_ends_in_its_frame)
{
  load_motions();
  // The call is made in the first pass; the motion runs in the four frames after it and the
  // thread goes on in the last of them.
  frame();
  // Nothing may have moved yet: the frame that makes the call contributes none of its time to the
  // motion.
  for (std::size_t i = 0; i < std::size(motion_cases); ++i)
    expect_near(mover(i)->get_abs_position(), {0, 1, 0}, std::string("not yet: ") + motion_cases[i].signature);
  for (int f = 1; f <= 4; ++f)
  {
    frame();
    for (std::size_t i = 0; i < std::size(motion_cases); ++i)
    {
      const motion_case& c = motion_cases[i];
      // Comparing two truth values checks both directions at once: the flag must be unset in
      // frames 1 to 3 and set in frame 4. The slot is compared with 1 rather than 0 because the
      // script does not clear its statics first.
      EXPECT_EQ(num(static_cast<int>(4 * i)) == 1.0f, f == 4) << c.signature << " frame " << f;
      if (f == 1)
        EXPECT_EQ(mover(i)->is_frame_delta_valid(), c.records) << c.signature;
    }
  }
  for (std::size_t i = 0; i < std::size(motion_cases); ++i)
  {
    const motion_case& c = motion_cases[i];
    expect_near(mover(i)->get_abs_position(), c.end_position, c.signature);
    expect_near(mover(i)->get_abs_po().get_z_facing(), c.end_facing, c.signature);
    // All the turns are about the vertical, so the up axis has to come out unchanged, for the
    // moves as well.
    expect_near(mover(i)->get_abs_po().get_y_facing(), {0, 1, 0}, c.signature);
  }
}

// Statics: 0 STEP's wait over; 4 TURN's; 8 PIVOT's; 12 SLOW's.
const char timing_script[] = R"sx(object _objects global
static 16
function _objects()
spn func _objects step
spn func _objects turn
spn func _objects pivot
spn func _objects slow
spn func _objects along_x
spn func _objects along_z
spn func _objects doomed
spn func _objects killer
ret
end
function step()
psh obj entity STEP
psh imm 0
psh imm 0
psh imm 1
psh imm 1
bsl entity "wait_translate(vector3d,num)"
psh imm 1
pop static _objects 0
ret
end
function turn()
psh obj entity TURN
psh imm 0
psh imm 1
psh imm 0
psh imm 1.5707964
psh imm 0
bsl entity "wait_rotate(vector3d,num,num)"
psh imm 1
pop static _objects 4
ret
end
function pivot()
psh obj entity PIVOT
psh imm 0
psh imm 1
psh imm 0
psh imm 0
psh imm 1
psh imm 0
psh imm 3.1415927
psh imm 0
bsl entity "wait_rotate_WCS(vector3d,vector3d,num,num)"
psh imm 1
pop static _objects 8
ret
end
function slow()
psh obj entity SLOW
psh imm 0
psh imm 0
psh imm 1
psh imm 0.5
bsl entity "wait_translate(vector3d,num)"
psh imm 1
pop static _objects 12
ret
end
function along_x()
psh obj entity BOTH
psh imm 1
psh imm 0
psh imm 0
psh imm 1
bsl entity "wait_translate_WCS(vector3d,num)"
ret
end
function along_z()
psh obj entity BOTH
psh imm 0
psh imm 0
psh imm 1
psh imm 1
bsl entity "wait_translate_WCS(vector3d,num)"
ret
end
function doomed()
psh obj entity DOOMED
psh imm 0
psh imm 0
psh imm 3
psh imm 1.2
bsl entity "wait_translate_WCS(vector3d,num)"
ret
end
function killer()
bsl "wait_frame()"
bsl "wait_frame()"
kil func _objects doomed
ret
end
)sx";

// Frames last 0.3 s here, so a wait of 1 s does not end on a frame boundary and its last step has
// to be cut short.
TEST_F(entity_motion_lib, waits_spend_the_last_step_whole_turn_at_once_at_time_0_and_compose)
{
  std::string lines;
  for (const char* name : {"STEP", "TURN", "PIVOT", "SLOW", "BOTH", "DOOMED"})
    lines += std::string("entity ") + name + " levels\\prop pos 0 1 0 chunkend\n";
  load(timing_script, lines);
  ASSERT_TRUE(script::gso) << reports;
  // A time dilation of 0 on SLOW keeps its wait going without motion.
  time_interface* slow_time = named("SLOW")->create_time_ifc();
  // Set before the first frame, so SLOW's wait is under the dilation of 0 from the moment it is
  // called.
  slow_time->set_time_mode(time_interface::OWN_ONLY);
  slow_time->set_time_dilation(0.0f);
  frame(0.3f);
  EXPECT_FLOAT_EQ(num(4), 1.0f) << "a turn of time 0 is made in the call";
  expect_near(named("TURN")->get_abs_po().get_z_facing(), {-1, 0, 0}, "turned at once");
  // The two turns of duration 0 differ: the one about the entity's own axis is complete when the
  // call returns, the one about a world pivot ends in the next frame, checked below at f == 0.
  EXPECT_NE(num(8), 1.0f) << "a pivot turn of time 0 waits a frame";
  // Three frames spend 0.9 s of the 1 s. The fourth offers 0.3 s but moves by the remaining 0.1,
  // so STEP stops at 1.0 and not at 1.2.
  const float steps[] = {0.3f, 0.6f, 0.9f, 1.0f};
  for (int f = 0; f < 4; ++f)
  {
    frame(0.3f);
    expect_near(named("STEP")->get_abs_position(), {0, 1, steps[f]}, "step " + std::to_string(f));
    EXPECT_EQ(num(0) == 1.0f, f == 3) << "frame " << f;
    if (f == 0)
    {
      EXPECT_FLOAT_EQ(num(8), 1.0f);
      expect_near(named("PIVOT")->get_abs_po().get_z_facing(), {0, 0, -1}, "half a turn in place");
      expect_near(named("PIVOT")->get_abs_position(), {0, 1, 0}, "about its own position");
    }
  }
  expect_near(named("SLOW")->get_abs_position(), {0, 1, 0}, "dilated to 0");
  EXPECT_NE(num(12), 1.0f);
  expect_near(named("BOTH")->get_abs_position(), {1, 1, 1}, "two threads' motions compose");
  // DOOMED covers 3 units in 1.2 s, which is 0.75 a frame. The killer ends its thread after two
  // moving frames, at 1.5, and the entity neither finishes the way nor goes back.
  expect_near(named("DOOMED")->get_abs_position(), {0, 1, 1.5f}, "left where its last frame put it");
  slow_time->set_time_dilation(1.0f);
  // Two frames give 0.6 s for a wait of 0.5 s: the first moves 0.6 of the unit, the second the
  // remaining 0.4.
  frame(0.3f);
  frame(0.3f);
  expect_near(named("SLOW")->get_abs_position(), {0, 1, 1}, "goes on once time runs");
  EXPECT_FLOAT_EQ(num(12), 1.0f);
}
} // namespace
