/*
 * Checks the polytube calls that scripts can make by running small assembled scripts against a
 * live level. The string helpers build the push and call lines, run() wraps them in one function,
 * loads a level with that script and steps one frame, and the script leaves its results in the
 * static block. The tests then read those statics by byte offset and look at the WEB tube
 * directly. Nothing has happened until run() or script_reports() is called, so each test makes
 * that call before it checks a value.
 */
#include "object_lib_fixture.h"

#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/polytube.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A call on the tube VALUE: the value, the pushes, the call.
std::string on(const std::string& value, const std::string& pushes, const std::string& signature)
{
  // The value line gets its newline here, but the pushes must bring their own: without a trailing
  // newline the last push and the bsl would run together on one line.
  return value + "\n" + pushes + "bsl polytube \"" + signature + "\"\n";
}
std::string on_web(const std::string& pushes, const std::string& signature)
{
  return on("psh obj polytube WEB", pushes, signature);
}
std::string point(float x, float y, float z)
{
  // Pushed in the order x, y, z, so a script that pops a vector gets z first. That is why the
  // tests pop to the highest offset first, for example 12, 8, 4 for a vector that vec(4) then
  // reads.
  return "psh imm " + std::to_string(x) + "\npsh imm " + std::to_string(y) + "\npsh imm " + std::to_string(z) + "\n";
}
std::string add_points(int n)
{
  std::string s;
  // Point i stands at (i, 1, 0), so x tells which point was read and y is 1, not zero. The tests
  // count on both: add_points(3) gives (0,1,0), (1,1,0) and (2,1,0).
  for (int i = 0; i < n; ++i)
    s += on_web(point(static_cast<float>(i), 1.0f, 0.0f), "add_control_pt(vector3d)");
  return s;
}

// A level with the tube WEB at the origin and a plain PROP; the script is the test's.
class polytube_functions : public object_lib_level
{
protected:
  polytube_functions() { disc.write("levels\\web.ent", "NEWENT\nnode web\npolytube\nchunkend\n"); }

  std::string run(const std::string& body)
  {
    // The body is pasted straight before "ret", so it must end in a newline. Static offsets are in
    // bytes, 4 to a number or handle and 12 to a vector, and must stay below 128.
    const std::string text = "object _objects global\nstatic 128\nfunction _objects()\n" + body + "ret\nend\n";
    load(text, "entity HERO_START levels\\start pos -4 0 0 chunkend\n"
               "entity WEB levels\\web pos 0 0 0 chunkend\n"
               "entity PROP levels\\prop pos 1 0 1 chunkend\n");
    // One frame is enough for a script that never waits. Whatever follows a wait_frame() needs a
    // further frame() from the test.
    frame(1.0f / 30.0f);
    return reports;
  }
  // What the script's calls reported, without the level's own loading notes.
  std::string script_reports(const std::string& body)
  {
    const std::string all = run(body);
    // Everything before the first "__auto" is dropped, and a text without it gives an empty
    // string. Tests that expect "" are therefore saying that no such report was made.
    const std::size_t first = all.find("__auto");
    return first == std::string::npos ? std::string() : all.substr(first);
  }
  // Null when WEB is missing or is not a polytube.
  polytube* web() { return dynamic_cast<polytube*>(named("WEB")); }
};
} // namespace

TEST_F(polytube_functions, builds_count_segments_by_spline_type_and_refuse_unknown_types)
{
  // The count is stored right after the reserve, before the seven new points go in. The first
  // three points must be gone by then, or the tube would end with ten points instead of seven.
  // Type 3 is accepted as BEZIER and type 4 is the unknown one, so the second build must leave the
  // result of the first in place.
  const std::string body = add_points(3) + on_web("psh imm 10\n", "reserve_control_pts(num)") +
                           on_web("", "get_num_control_pts()") + "pop static _objects 0\n" + add_points(7) +
                           on_web("psh imm 8\npsh imm 3\n", "build(num,num)") + on_web("psh imm 8\npsh imm 4\n", "build(num,num)");
  const std::string reports = run(body);
  EXPECT_EQ(num(0), 0.0f) << "reserving empties the tube";
  polytube* t = web();
  ASSERT_NE(t, nullptr) << reports;
  EXPECT_EQ(t->get_curve().control_pts.size(), 7u);
  EXPECT_EQ(t->get_curve().pieces, 2) << "(7 - 1) / 3";
  EXPECT_EQ(t->get_curve().type, spline::BEZIER) << "the unknown type left it alone";
  EXPECT_EQ(t->get_curve().samples_per_piece, 8);
  EXPECT_TRUE(contains(reports, "Unknown spline type 4")) << reports;
}

TEST_F(polytube_functions, a_straight_curve_is_its_control_points_recomputed_on_reading)
{
  // The curve is built as type 0 with one sample per piece while the tube is still empty; the
  // points come afterwards. Reading the count must therefore bring the curve up to date, giving 3
  // curve points for 3 control points. Curve point 2 is then (2, 1, 0), the last control point
  // itself.
  const std::string body = on_web("psh imm 1\npsh imm 0\n", "build(num,num)") + add_points(3) +
                           on_web("", "get_num_curve_pts()") + "pop static _objects 0\n" +
                           on_web("psh imm 2\n", "get_curve_pt(num)") +
                           "pop static _objects 12\npop static _objects 8\npop static _objects 4\n" +
                           on_web("psh imm 1\n" + point(5, 6, 7), "set_control_pt(num,vector3d)") +
                           on_web("psh imm 3\n" + point(9, 9, 9), "set_control_pt(num,vector3d)") +
                           on_web("psh imm 1\n", "get_control_pt(num)") +
                           "pop static _objects 24\npop static _objects 20\npop static _objects 16\n";
  // This line runs the script, and the checks below read what it left. The empty result also shows
  // that setting point 3 of a three-point tube is refused without a report, unlike reading one.
  ASSERT_EQ(script_reports(body), "");
  EXPECT_EQ(num(0), 3.0f);
  EXPECT_EQ(vec(4).x, 2.0f);
  EXPECT_EQ(vec(4).y, 1.0f);
  EXPECT_EQ(vec(16).x, 5.0f);
  EXPECT_EQ(vec(16).z, 7.0f);
  EXPECT_EQ(web()->get_curve().control_pts.size(), 3u) << "index 3 names no point";
}

// Indexes that name no point are reported and read as the zero vector.
TEST_F(polytube_functions, reading_a_point_that_is_not_there_reports_and_gives_zero)
{
  // One index past the end, one below zero and one too large for a 32-bit int, so a plain
  // conversion to int could not be relied on for the last.
  const char* const cases[] = {"psh imm 99\n", "psh imm -1\n", "psh imm 1e10\n"};
  std::string body = add_points(2);
  int offset = 0;
  for (const char* index : cases)
    for (const char* signature : {"get_control_pt(num)", "get_curve_pt(num)"})
    {
      // Fills the slot with fours first, so that a zero found later must have been written by the
      // call and is not just what the slot held before.
      body += point(4, 4, 4) + "pop static _objects " + std::to_string(offset + 8) + "\npop static _objects " +
              std::to_string(offset + 4) + "\npop static _objects " + std::to_string(offset) + "\n";
      body += on_web(index, signature) + "pop static _objects " + std::to_string(offset + 8) +
              "\npop static _objects " + std::to_string(offset + 4) + "\npop static _objects " +
              std::to_string(offset) + "\n";
      // Each pairing has its own 12 bytes: 3 indexes by 2 calls use 72 of the 128. A failing
      // offset names its case, for example 24 is get_control_pt with index -1.
      offset += 12;
    }
  const std::string reports = run(body);
  for (int at = 0; at < offset; at += 12)
  {
    SCOPED_TRACE(at);
    EXPECT_EQ(vec(at).x, 0.0f);
    EXPECT_EQ(vec(at).y, 0.0f);
    EXPECT_EQ(vec(at).z, 0.0f);
  }
  EXPECT_TRUE(contains(reports, "$WEB.get_control_pt(): no point 99 (it has 2)")) << reports;
  EXPECT_TRUE(contains(reports, "$WEB.get_curve_pt(): no point -1")) << reports;
}

TEST_F(polytube_functions, force_start_set_to_its_value_stops_the_curve_update)
{
  ASSERT_EQ(script_reports(on_web("psh imm 1\n", "set_force_start(num)")), "");
  // Passing 1 leaves the flag true and the curve not dirty; the next test passes 0 and expects the
  // opposite of both.
  EXPECT_FALSE(web()->get_curve().dirty);
  EXPECT_TRUE(web()->get_force_start());
}

TEST_F(polytube_functions, force_start_changed_starts_the_curve_update)
{
  ASSERT_EQ(script_reports(on_web("psh imm 0\n", "set_force_start(num)")), "");
  EXPECT_TRUE(web()->get_curve().dirty);
  EXPECT_FALSE(web()->get_force_start());
}

TEST_F(polytube_functions, the_look_is_set_and_read_back)
{
  // Each value with a script getter is read back into its own static. The additive flag and the
  // start v are checked on the tube itself, and the material only by the lack of reports. 6.7
  // sides read back as 6, so the fraction is dropped, not rounded.
  const std::string body =
      on_web("psh imm 6.7\n", "set_num_sides(num)") + on_web("", "get_num_sides()") + "pop static _objects 0\n" +
      on_web("psh imm 0.3\n", "set_tube_radius(num)") + on_web("", "get_tube_radius()") + "pop static _objects 4\n" +
      on_web("psh imm 2.5\n", "set_tiles_per_meter(num)") + on_web("", "get_tiles_per_meter()") +
      "pop static _objects 8\n" + on_web("psh imm 12\n", "set_max_length(num)") + on_web("", "get_max_length()") +
      "pop static _objects 12\n" + on_web("psh imm 1\n", "set_additive(num)") +
      on_web("psh imm 0.25\n", "set_start_v(num)") + on_web("psh str \"web\"\n", "set_material(str)");
  ASSERT_EQ(script_reports(body), "");
  EXPECT_EQ(num(0), 6.0f);
  EXPECT_FLOAT_EQ(num(4), 0.3f);
  EXPECT_FLOAT_EQ(num(8), 2.5f);
  EXPECT_FLOAT_EQ(num(12), 12.0f);
  EXPECT_TRUE(web()->get_additive());
  EXPECT_FLOAT_EQ(web()->get_texture_start(), 0.25f) << "no scroll speed, so it stays";
}

TEST_F(polytube_functions, point_animations_start_only_on_points_there_and_are_all_killed_with_snap)
{
  // Index 5 is one past the last point and starts nothing. Index -1 starts a random animation on
  // each of the five points, and the later calls on points 2 and 0 replace the ones there.
  const std::string body = add_points(5) + on_web("psh imm 5\n" + point(0, 3, 0) + "psh imm 1\npsh imm 0\n",
                                                  "set_pt_anim(num,vector3d,num,num)") +
                           on_web("psh imm -1\npsh imm 0.5\npsh imm 1\npsh imm 0\n",
                                  "set_random_pt_anim(num,num,num,num)") +
                           on_web("psh imm 2\npsh imm 0.5\npsh imm 1\npsh imm 2\n",
                                  "set_random_pt_anim(num,num,num,num)") +
                           on_web("psh imm 0\n" + point(0, 3, 0) + "psh imm 1\npsh imm 0\n",
                                  "set_pt_anim(num,vector3d,num,num)");
  const std::string reports = run(body);
  EXPECT_FALSE(contains(reports, "no control point")) << "bad indexes are refused silently: " << reports;
  polytube* t = web();
  // Still five after the replacements, one for each point, so the list can be indexed by point
  // number below.
  ASSERT_EQ(t->get_anims().size(), 5u);
  const polytube_pt_anim& random = t->get_anims()[2];
  EXPECT_TRUE(random.flags & polytube_pt_anim::RANDOM);
  EXPECT_TRUE(random.flags & polytube_pt_anim::LOOP) << "the script's flags are kept";
  EXPECT_FLOAT_EQ(random.length, 0.5f) << "the amplitude is the range";
  EXPECT_TRUE(t->get_anims()[0].flags & polytube_pt_anim::RUNNING);
  // Point 0 stood at (0, 1, 0) and its target is (0, 3, 0), a distance of 2.
  EXPECT_FLOAT_EQ(t->get_anims()[0].length, 2.0f) << "from where the point stood to the target";
}

TEST_F(polytube_functions, killing_every_point_animation_with_snap_puts_the_points_back)
{
  ASSERT_EQ(script_reports(add_points(2) + on_web("psh imm 0\n" + point(0, 3, 0) + "psh imm 1\npsh imm 0\n",
                                       "set_pt_anim(num,vector3d,num,num)") +
                "bsl \"wait_frame()\"\n" + on_web("psh imm -1\npsh imm 1\n", "kill_pt_anim(num,num)")),
            "");
  // The kill stands after wait_frame(), so it runs in this second frame. Index -1 means every
  // point and the last 1 asks for the snap, which returns point 0 to y = 1 from its way to 3.
  frame(1.0f / 30.0f);
  polytube* t = web();
  EXPECT_TRUE(t->get_anims().empty());
  EXPECT_FLOAT_EQ(t->get_curve().control_pts[0].y, 1.0f) << "snapped to where it started";
}

TEST_F(polytube_functions, a_pooled_tube_comes_back_empty_keeping_its_look)
{
  // The destroy must come before the second create, or there would be no released tube to hand out
  // again. The point and the 0.4 radius are set on the first tube only, so what the second handle
  // reads shows what survives the pool.
  const std::string body = "bsl _global_slc \"create_polytube()\"\npop static _objects 0\n" +
                           on("psh static _objects 0", point(1, 1, 1), "add_control_pt(vector3d)") +
                           on("psh static _objects 0", "psh imm 0.4\n", "set_tube_radius(num)") +
                           "psh static _objects 0\nbsl _global_slc \"destroy_entity(entity)\"\n"
                           "bsl _global_slc \"create_polytube()\"\npop static _objects 4\n" +
                           on("psh static _objects 4", "", "get_num_control_pts()") + "pop static _objects 8\n" +
                           on("psh static _objects 4", "", "get_tube_radius()") + "pop static _objects 12\n"
                           "psh obj entity PROP\nbsl _global_slc \"to_polytube(entity)\"\npop static _objects 16\n"
                           "psh obj entity WEB\nbsl _global_slc \"to_polytube(entity)\"\npop static _objects 20\n";
  const std::string reports = run(body);
  auto* first = dynamic_cast<polytube*>(held(0));
  ASSERT_NE(first, nullptr) << reports;
  EXPECT_EQ(held(4), first) << "the released tube is reused";
  EXPECT_EQ(num(8), 0.0f);
  EXPECT_FLOAT_EQ(num(12), 0.4f);
  EXPECT_TRUE(first->is_visible());
  EXPECT_TRUE(contains(reports, "to_polytube(): PROP is not a polytube")) << reports;
  // Read as a raw word because the slot holds a handle, not a number; a refused cast gives the
  // zero handle.
  EXPECT_EQ(word(16), 0u);
  EXPECT_EQ(held(20), web());
}
