/*
 * Tests the beam calls of the script library by writing script text, running it in a small level
 * and checking both the script's statics and the beams themselves. Helpers turn a call and its
 * arguments into assembler lines, and run() wraps them in the constructor of the global object,
 * loads the level and advances the frames. Questions that need an earlier frame's trace go into a
 * spawned function that waits first. The table tests write each case for RAY and then redirect it
 * to a beam of its own, so one level load serves the whole table. Beams can be looked up by name
 * only after run().
 */
#include "object_lib_fixture.h"

#include "entity/entity.h"
#include "items/beam.h"
#include "script/script.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// RAY stands at (0, 1, 0) facing the wall at z = 5, ten metres long; beams B0, B1, ... stand
// beside it when a test asks for them.
class beam_lib : public object_lib_level
{
protected:
  // Both files have to be on the disc before run() loads the level, since RAY and the numbered
  // beams are all made from levels\ray.
  beam_lib()
  {
    disc.write("levels\\ray.ent", "BEAM\n");
    disc.write("levels\\ray.enx", "length 10\nwidth 0.1\n");
  }

  // Runs the body in the global object's constructor, then `frames` frames; returns what the
  // frames reported. The hero starts away from every beam unless the lines place it.
  std::string run(const std::string& body, int frames = 1,
                  const std::string& more_entities = "entity HERO_START levels\\start pos 4 0 -4 chunkend\n")
  {
    // The closing ret and end finish whichever function the body leaves open. A body can therefore
    // end the constructor itself and start a second function. The 48 bytes of statics limit the
    // offsets that a body may use.
    load("object _objects global\nstatic 48\nfunction _objects()\n" + body + "ret\nend\n",
         "entity RAY levels\\ray pos 0 1 0 chunkend\n"
         "entity PROP levels\\prop pos 2 1 2 chunkend\n" + more_entities);
    EXPECT_TRUE(script::gso) << reports;
    // Marks where the load's reports end, so that the return value holds only what the frames
    // added. The full text stays in reports.
    const std::size_t loaded = reports.size();
    for (int i = 0; i < frames; ++i)
      frame();
    return reports.substr(loaded);
  }
  // The cast gives null if the entity is of another kind, so tests check the pointer before using
  // it.
  beam* ray() { return dynamic_cast<beam*>(named("RAY")); }
  beam* numbered(std::size_t i) { return dynamic_cast<beam*>(named(("B" + std::to_string(i)).c_str())); }
};

// Scene lines of beams B0 .. B(count - 1), a metre apart along x.
std::string numbered_beams(std::size_t count)
{
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += "entity B" + std::to_string(i) + " levels\\ray pos " + std::to_string(-4.0 + 0.5 * double(i)) +
           " 1 0 chunkend\n";
  return out;
}

// A call on the beam of that name with these pushes.
std::string on(const std::string& name, const std::string& signature, const std::string& pushes = "")
{
  // The beam is pushed before the arguments, and a result stays on the stack for the caller to
  // pop. The pushes must end in a newline, as those of nums() do.
  return "psh obj beam " + name + "\n" + pushes + "bsl beam \"" + signature + "\"\n";
}
std::string on_ray(const std::string& signature, const std::string& pushes = "") { return on("RAY", signature, pushes); }

// The calls of a body written for RAY, made on another beam.
std::string for_beam(std::string body, const std::string& name)
{
  // The pattern is a whole line with its newline, so a longer name that merely begins with RAY
  // does not match.
  const std::string from = "psh obj beam RAY\n";
  for (std::size_t at = body.find(from); at != std::string::npos; at = body.find(from, at))
  {
    body.replace(at, from.size(), "psh obj beam " + name + "\n");
    at += from.size();
  }
  return body;
}

// The values are pushed in list order, first argument first. std::to_string() writes six decimals,
// so a value much smaller than a millionth would reach the script as 0.
std::string nums(std::initializer_list<float> values)
{
  std::string out;
  for (float v : values)
    out += "psh imm " + std::to_string(v) + "\n";
  return out;
}

std::string waits(int frames)
{
  std::string out;
  for (int i = 0; i < frames; ++i)
    out += "bsl \"wait_frame()\"\n";
  return out;
}
} // namespace

TEST_F(beam_lib, setters_reach_the_beam_with_switches_and_bytes_as_scripts_give_them)
{
  // Masking with these three bits keeps other collision flags, such as the stealth one, out of the
  // comparisons.
  const std::uint32_t all_off = beam::NO_HERO | beam::NO_BEAMABLE | beam::NO_WORLD;
  // A case's index is also the number of its beam. Switches count as on for 0.5, 0.25, 2 and -1
  // alike, and as off for 0. A scroll speed of (0.04, 0) has a squared sum of 0.0016 and moves
  // 0.04 * 0.25 = 0.01 in the single frame, while (0.02, 0.02) does not move.
  struct
  {
    std::string body;
    std::function<void(const beam&)> check;
  } const cases[] = {
    {on_ray("set_thickness(num)", nums({0.3f})), [](const beam& b) { EXPECT_FLOAT_EQ(b.get_thickness(), 0.3f); }},
    {on_ray("set_max_length(num)", nums({-2})), [](const beam& b) { EXPECT_EQ(b.get_max_length(), 0.0f); }},
    {on_ray("set_max_length(num)", nums({2.5f})), [](const beam& b) { EXPECT_EQ(b.get_max_length(), 2.5f); }},
    {on_ray("set_color(num,num,num,num)", nums({300, 12.9f, -1, 128})),
     [](const beam& b) {
       // Colour numbers are cut to a byte and not clamped: 300 is 256 + 44 and leaves 44, and -1
       // has all its low bits set and leaves 255.
       const color32& c = b.get_beam_color();
       EXPECT_EQ(c.r, 44) << "low eight bits";
       EXPECT_EQ(c.g, 12) << "truncated";
       EXPECT_EQ(c.b, 255);
       EXPECT_EQ(c.a, 128);
     }},
    {on_ray("set_detect_stealth(num)", nums({0.5f})),
     [](const beam& b) { EXPECT_TRUE(b.get_collision_flags() & beam::DETECT_STEALTH); }},
    {on_ray("set_detect_stealth(num)", nums({2})) + on_ray("set_detect_stealth(num)", nums({0})),
     [](const beam& b) { EXPECT_FALSE(b.get_collision_flags() & beam::DETECT_STEALTH); }},
    {on_ray("set_collide_hero(num)", nums({0})),
     [=](const beam& b) { EXPECT_EQ(b.get_collision_flags() & all_off, beam::NO_HERO); }},
    {on_ray("set_collide_hero(num)", nums({0})) + on_ray("set_collide_hero(num)", nums({1})),
     [=](const beam& b) { EXPECT_EQ(b.get_collision_flags() & all_off, 0u); }},
    {on_ray("set_collide_world(num)", nums({0})),
     [=](const beam& b) { EXPECT_EQ(b.get_collision_flags() & all_off, beam::NO_WORLD); }},
    {on_ray("set_collide_beamable(num)", nums({0})),
     [=](const beam& b) { EXPECT_EQ(b.get_collision_flags() & all_off, beam::NO_BEAMABLE); }},
    {on_ray("set_no_collision()") + on_ray("set_collide_world(num)", nums({-1})),
     [=](const beam& b) { EXPECT_EQ(b.get_collision_flags() & all_off, beam::NO_HERO | beam::NO_BEAMABLE); }},
    {on_ray("set_additive(num)", nums({0.25f})), [](const beam& b) { EXPECT_TRUE(b.is_additive()); }},
    {on_ray("set_additive(num)", nums({1})) + on_ray("set_additive(num)", nums({0})),
     [](const beam& b) { EXPECT_FALSE(b.is_additive()); }},
    {on_ray("set_point_to_point(vector3d,vector3d)", nums({1, 1, 1, 1, 1, 4})),
     [](const beam& b) {
       // The first point becomes the position and the second gives direction and reach: from (1,
       // 1, 1) to (1, 1, 4) is 3 along z.
       EXPECT_TRUE(near_vector(b.get_abs_position(), vector3d(1, 1, 1)));
       EXPECT_TRUE(near_vector(b.get_abs_po().get_facing(), vector3d(0, 0, 1)));
       EXPECT_FLOAT_EQ(b.get_max_length(), 3.0f);
     }},
    {on_ray("set_uv_anim(num,num)", nums({0.04f, 0})),
     [](const beam& b) { EXPECT_NEAR(b.get_near_uv().x, 0.01f, 1e-5f) << "scrolls a frame of 0.25 s"; }},
    {on_ray("set_uv_anim(num,num)", nums({0.02f, 0.02f})),
     [](const beam& b) { EXPECT_EQ(b.get_near_uv().x, 0.0f) << "u² + v² of 0.0008 is too slow to scroll"; }},
  };
  std::string body;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    body += for_beam(cases[i].body, "B" + std::to_string(i));
  // Passing entities replaces run()'s default text, so the hero's line has to be added again.
  EXPECT_EQ(run(body, 1, numbered_beams(std::size(cases)) + "entity HERO_START levels\\start pos 4 0 -4 chunkend\n"), "");
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    SCOPED_TRACE(cases[i].body);
    ASSERT_NE(numbered(i), nullptr);
    cases[i].check(*numbered(i));
  }
}

// The trace ends at the wall five metres ahead.
TEST_F(beam_lib, hit_queries_answer_from_the_last_trace)
{
  // The first ret and end close the constructor, and run() closes ask(). The two waits let a trace
  // take place before the questions are put.
  const std::string body = "spn func _objects ask\nret\nend\nfunction ask()\n" + waits(2) +
                           on_ray("hit_world()") + "pop static _objects 0\n" + on_ray("get_impact_point()") +
                           "pop static size 12 _objects 4\n" + on_ray("get_impact_normal()") +
                           "pop static size 12 _objects 16\n" + on_ray("hit_hero()") + "pop static _objects 28\n";
  EXPECT_EQ(run(body, 3), "");
  ASSERT_NE(ray(), nullptr);
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_TRUE(near_vector(vec(4), vector3d(0, 1, 5), 1e-3f));
  // Compared with the beam's own normal, so this checks that the script is handed what the beam
  // holds.
  EXPECT_TRUE(near_vector(vec(16), ray()->get_impact_normal()));
  EXPECT_EQ(num(28), 0.0f);
}

TEST_F(beam_lib, a_hero_standing_in_the_beam_is_hit)
{
  const std::string body = "spn func _objects ask\nret\nend\nfunction ask()\n" + waits(2) +
                           on_ray("hit_hero()") + "pop static _objects 4\n";
  // The hero stands at z = 3, between the beam's start at 0 and the wall at 5, so the trace meets
  // the hero first.
  EXPECT_EQ(run(body, 3, "entity HERO_START levels\\start pos 0 0 3 chunkend\n"), "");
  EXPECT_EQ(num(4), 1.0f);
}

// W widens over a second; A waits long and is killed with its end alpha (300 keeps 44); C
// swings the colour to and fro and leaves alpha alone until every effect is stopped.
TEST_F(beam_lib, effects_get_ids_run_and_are_killed_with_or_without_their_end_values)
{
  // Ids count up from 0 in the order the effects are added. The id 65537.9 is truncated to 65537,
  // whose low sixteen bits are 1, so it names the alpha effect. The stop() thread waits ten frames
  // so that the checks before it see the colour effect still running.
  const std::string body = on_ray("set_thickness(num)", nums({0.05f})) +
                           on_ray("add_width_effect(num,num,num,num,num,num)", nums({0.1f, 0.5f, 1, 0, -1, 0})) +
                           "pop static _objects 0\n" +
                           on_ray("add_alpha_effect(num,num,num,num,num,num)", nums({10, 300, 1, 100, -1, 0})) +
                           "pop static _objects 4\n" +
                           on_ray("add_color_effect(num,num,num,num,num,num,num,num,num,num)",
                                  nums({0, 0, 0, 200, 100, 40, 1, 0, 0, 1})) +
                           "pop static _objects 8\n" + on_ray("kill_effect(num,num)", nums({65537.9f, 1})) +
                           "spn func _objects stop\nret\nend\nfunction stop()\n" +
                           waits(10) + on_ray("kill_all_effects(num)", nums({0}));
  EXPECT_EQ(run(body), "");
  ASSERT_NE(ray(), nullptr);
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(num(4), 1.0f);
  EXPECT_EQ(num(8), 2.0f);
  EXPECT_EQ(ray()->get_beam_color().a, 44) << "the killed alpha effect's end, 300 in a byte";
  EXPECT_LE(ray()->get_num_effects(), 2u);
  // Five more frames of 0.25 s bring the total to 1.5 s, past the one second that the width effect
  // lasts.
  for (int i = 0; i < 5; ++i)
    frame();
  EXPECT_FLOAT_EQ(ray()->get_thickness(), 0.5f) << "one pass";
  EXPECT_EQ(ray()->get_num_effects(), 1u) << "only the looping colour effect is left";
  EXPECT_EQ(ray()->get_beam_color().a, 44) << "the colour effect leaves alpha alone";
  EXPECT_GT(ray()->get_beam_color().r, 0);
  // The loop stops as soon as the effects are gone, so the test does not depend on the exact frame
  // in which stop() wakes.
  for (int i = 0; i < 6 && ray()->get_num_effects() > 0; ++i)
    frame();
  EXPECT_EQ(ray()->get_num_effects(), 0u) << reports;
  const color32 stopped = ray()->get_beam_color();
  frame();
  EXPECT_EQ(ray()->get_beam_color().r, stopped.r) << "stopped where it stood";
}

TEST_F(beam_lib, killing_with_end_values_applies_them_and_without_leaves_the_beam_as_it_is)
{
  // The effect waits 5 seconds and the test runs for two frames, so it has not begun when it is
  // killed. A kill without end values therefore leaves the 0.05 set beforehand. The pop takes the
  // id off the stack; the beams share static 0 and nobody reads it.
  const std::string add = on_ray("set_thickness(num)", nums({0.05f})) +
                          on_ray("add_width_effect(num,num,num,num,num,num)", nums({0.1f, 0.9f, 10, 5, -1, 0})) +
                          "pop static _objects 0\n";
  // A thickness of -1 marks the case whose id matches no effect, where the effect must survive.
  // Ids are counted for each beam separately, which is why 0 names the effect on B0 and on B1
  // alike.
  struct
  {
    std::string kill;
    float thickness;
  } const cases[] = {
    {on_ray("kill_effect(num,num)", nums({0, 1})), 0.9f},
    {on_ray("kill_effect(num,num)", nums({0, 0})), 0.05f},
    {on_ray("kill_effect(num,num)", nums({1, 1})), -1.0f},
    {on_ray("kill_all_effects(num)", nums({1})), 0.9f},
    {on_ray("kill_all_effects(num)", nums({0})), 0.05f},
  };
  std::string body;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    body += for_beam(add + cases[i].kill, "B" + std::to_string(i));
  EXPECT_EQ(run(body, 2, numbered_beams(std::size(cases)) + "entity HERO_START levels\\start pos 4 0 -4 chunkend\n"), "");
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    SCOPED_TRACE(cases[i].kill);
    const beam* b = numbered(i);
    ASSERT_NE(b, nullptr);
    if (cases[i].thickness < 0.0f)
    {
      EXPECT_EQ(b->get_num_effects(), 1u) << "no effect of that id";
      continue;
    }
    EXPECT_FLOAT_EQ(b->get_thickness(), cases[i].thickness);
    EXPECT_EQ(b->get_num_effects(), 0u);
  }
}

// create_beam() hands out a live beam from the pool; to_beam() converts; other kinds and
// null values are reported and give neutral results.
TEST_F(beam_lib, creation_conversion_and_bad_values)
{
  // Static 12 is set to 7 first, so that the 0 found there later must have been written by the
  // failed hit_world(). Pushing PROP as an entity leaves the complaint to the call, while pushing
  // it as a beam is itself reported.
  const std::string body = "bsl _global_slc \"create_beam()\"\npop static _objects 0\n"
                           "psh static _objects 0\npsh imm 0.4\nbsl beam \"set_thickness(num)\"\n"
                           "psh obj entity RAY\nbsl _global_slc \"to_beam(entity)\"\npop static _objects 4\n"
                           "psh obj entity PROP\nbsl _global_slc \"to_beam(entity)\"\npop static _objects 8\n"
                           "psh imm 7\npop static _objects 12\n"
                           "psh obj entity PROP\nbsl beam \"hit_world()\"\npop static _objects 12\n"
                           "psh obj beam NULL\npsh imm 1\npsh imm 2\npsh imm 3\npsh imm 4\npsh imm 5\npsh imm 6\n"
                           "bsl beam \"add_width_effect(num,num,num,num,num,num)\"\npop static _objects 16\n"
                           "psh obj entity PROP\npsh imm 1\nbsl beam \"set_thickness(num)\"\n"
                           "psh obj beam PROP\nbsl beam \"get_impact_point()\"\npop static size 12 _objects 20\n"
                           "psh obj beam NOBODY\npop static _objects 32\n";
  run(body);
  entity* made = held(0);
  ASSERT_NE(made, nullptr) << reports;
  EXPECT_TRUE(made->is_a_beam());
  EXPECT_NE(made, named("RAY"));
  EXPECT_FLOAT_EQ(dynamic_cast<beam*>(made)->get_thickness(), 0.4f);
  EXPECT_EQ(held(4), named("RAY"));
  EXPECT_EQ(held(8), nullptr);
  EXPECT_EQ(num(12), 0.0f);
  // A refused add_width_effect() gives 65535 in place of an id, which cannot be mistaken for the
  // first effect's 0.
  EXPECT_EQ(num(16), 65535.0f);
  EXPECT_TRUE(near_vector(vec(20), vector3d(0, 0, 0)));
  EXPECT_EQ(word(32), 0u);
  // The search covers everything reported, the load included, whereas run() returns only the part
  // from the frames.
  for (const char* expected :
       {"to_beam(): PROP is not a beam", "$PROP.hit_world(): not a beam", "$PROP.set_thickness(): not a beam",
        "entity PROP is not a beam", "beam NOBODY not found", "the entity value is null, unset or stale"})
    EXPECT_NE(reports.find(expected), std::string::npos) << expected << "\n" << reports;
}
