// The hero script library called as a script thread calls it: each call's stack effect, the
// hero it acts on, and what it reads and writes of the hero's locomotion, goal and camera.
#include "hero_fixture.h"

#include "visual/geometry_manager.h"
#include "camera/tarnok_camera.h"
#include "core/chunk_file.h"
#include "core/path_graph.h"
#include "entity/conglomerate.h"
#include "game/script_functions.h"
#include "hero/hero_lib.h"
#include "script/global_library.h"
#include "script/script_library_class.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
using loco = ai_locomotion_tarnok;
using cam_t = tarnok_camera;

// Pushed beneath the arguments of a call and read back afterwards, so a function that writes below
// its own arguments is caught.
constexpr std::uint32_t mark = 0x5A5A5A5A;
// A script number travels as the bits of a float in a 32-bit slot, not as a converted integer:
// n(1.0f) gives 0x3F800000, where a cast would give 1. An integer argument becomes a float first,
// so n(2) is n(2.0f).
std::uint32_t n(float f) { return std::bit_cast<std::uint32_t>(f); }

// What one call left: the slots above its arguments' place, and the reports it made.
struct call_result
{
  // In stack order from the lowest address up, so the x of a pushed vector is slots[0] and its z
  // is slots[2].
  std::vector<std::uint32_t> slots;
  std::string reports;
  // A slot that was never pushed reads as -12345, which no test here expects, so a function that
  // left no result fails its comparison instead of reading past the vector.
  float num(std::size_t i = 0) const { return i < slots.size() ? std::bit_cast<float>(slots[i]) : -12345.0f; }
  vector3d vec() const { return {num(0), num(1), num(2)}; }
};

// Compares exactly, without a tolerance, so it suits values that are copied or computed without
// rounding. A NaN component makes it fail, and the failure prints both vectors.
testing::AssertionResult same(const vector3d& a, const vector3d& b)
{
  if (a.x == b.x && a.y == b.y && a.z == b.z)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

bool has(const std::string& reports, const char* text) { return reports.find(text) != std::string::npos; }
// The search resumes one character after the start of the last match, so overlapping matches are
// counted too: "aa" occurs twice in "aaa".
int count_of(const std::string& reports, const std::string& text)
{
  int c = 0;
  for (std::size_t at = reports.find(text); at != std::string::npos; at = reports.find(text, at + 1))
    ++c;
  return c;
}

// A hero in slot 0 of the world with its goal, its locomotion and the world's chase camera.
class hero_lib_rig : public hero_floor
{
protected:
  // The members are built before this body runs, so the script manager exists by the time the
  // libraries register. Registration comes first because call() looks its functions up by
  // signature.
  hero_lib_rig() { register_script_libs(); }
  ~hero_lib_rig() override
  {
    // The global is a bare pointer to a camera this fixture owns. It is cleared before cam is
    // destroyed, or it would dangle into the next test; a pointer to another camera is left alone.
    if (g_tarnok_camera_ptr == cam.get())
      g_tarnok_camera_ptr = nullptr;
  }

  // make_hero() must run first, since it fills in the body, goal and locomotion that the later
  // lines join up. The camera is tied in by hand in two places, the locomotion and the global, and
  // both must name the same object.
  void make_lib_hero()
  {
    make_hero();
    stand();
    // Slot 0 is the one the queries without an entity argument read; emptying it makes them push
    // zero even though this hero still exists.
    g_world_ptr->set_hero(0, body);
    cam = std::make_unique<cam_t>(entity_id("CHASE"), body);
    hero->hero_camera = cam.get();
    goal->locomotion = hero;
    g_tarnok_camera_ptr = cam.get();
  }

  // A further hero with its own brain, goal and locomotion, in the slot given (or none).
  loco* second_hero(int slot, const char* name = "HERO2")
  {
    // make_hero() overwrites the fixture's own pointers, so the first hero's are kept here and put
    // back below. Without that, body, brain, goal and hero would name the newcomer in the rest of
    // the test.
    collision_body* first_body = body;
    ai_interface* first_brain = brain;
    tarnokX_ai_goal* first_goal = goal;
    loco* first = hero;
    loco* other = make_hero({4.0f, 0.0f, 0.0f}, name);
    // Taken while the members still name the new hero; after the restore they would be the first
    // hero's again.
    other_goal = goal;
    other_body = body;
    // A negative slot leaves him with a brain and a goal but outside the world's hero slots, which
    // separates calls that go through the slots from calls that go through the brains.
    if (slot >= 0)
      g_world_ptr->set_hero(slot, body);
    body = first_body;
    brain = first_brain;
    goal = first_goal;
    hero = first;
    return other;
  }

  // Runs one library function on a stack of its own. The stack holds the mark and then one word
  // for each argument; the function must replace the arguments with its result, so that only the
  // mark and the result remain. For one number in and one out the stack pointer is 8 both before
  // and after.
  call_result call(const char* signature, const std::vector<std::uint32_t>& args = {})
  {
    call_result r;
    script_library_class::function* f = slc_global->find_function(signature);
    EXPECT_NE(f, nullptr) << signature;
    // The expectation above only records the failure, so this return is what keeps a null function
    // from being called.
    if (!f)
      return r;
    // Arguments are counted in slots, not in script types: a num and two vector3d need seven
    // words, 28 bytes. A test that passes too few or too many is caught here, before the function
    // runs.
    EXPECT_EQ(f->argument_bytes(), static_cast<int>(4 * args.size())) << signature;
    vm_thread thread(nullptr, nullptr, vm_thread::stack_size);
    vm_stack& stack = thread.get_stack();
    stack.push_handle(mark);
    for (std::uint32_t a : args)
      stack.push_handle(a);
    // The capture surrounds the function call alone, so reports holds nothing from the set-up. It
    // must be ended before the next call(), because gtest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    // A true result means that the function finished within this call; the expectation below holds
    // every function called here to that.
    const bool done = (*f)(stack, 0);
    r.reports = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(done) << signature;
    EXPECT_FALSE(stack.faulted()) << signature;
    // The stack pointer counts bytes and includes the four of the mark. After a vector result it
    // stands at 16, which leaves 12.
    EXPECT_EQ(stack.get_sp() - 4, f->get_result_bytes()) << signature;
    // Starts at byte 4 to step over the mark, and stops at the stack pointer, so leftovers above
    // it are not taken for results.
    for (int at = 4; at < stack.get_sp(); at += 4)
    {
      std::uint32_t w;
      // The stack is plain bytes, so each word is copied out rather than read through a cast
      // pointer.
      std::memcpy(&w, stack.bytes() + at, 4);
      r.slots.push_back(w);
    }
    std::uint32_t below;
    std::memcpy(&below, stack.bytes(), 4);
    EXPECT_EQ(below, mark) << signature;
    return r;
  }
  // Reads the first result slot only, which is enough for functions that push a single number.
  float query(const char* signature, const std::vector<std::uint32_t>& args = {}) { return call(signature, args).num(); }

  // Puts the hero straight into a mode and an orientation, with no transition run, and keeps his
  // position. The facing has to be at right angles to up, so a caller that changes one must
  // usually change both.
  void pose(loco::eLocoMode m, const vector3d& up = {0.0f, 1.0f, 0.0f}, const vector3d& facing = {0.0f, 0.0f, 1.0f})
  {
    hero->mode = m;
    body->set_rel_po(po(facing, up, body->get_abs_position()));
  }
  std::uint32_t handle(entity* e) { return e->script_handle(); }

  slc_manager types;
  // Owned here, while the locomotion and the global hold plain pointers to it. As a member of the
  // derived fixture it is destroyed before the members of the base.
  std::unique_ptr<cam_t> cam;
  // Null until second_hero() is called, and replaced by each further call to it.
  tarnokX_ai_goal* other_goal = nullptr;
  collision_body* other_body = nullptr;
};

// --- Registration --------------------------------------------------------------------------

TEST_F(hero_lib_rig, the_ninety_one_signatures_are_registered_once_with_their_results)
{
  const std::span<const library_entry> entries = tarnok_library_entries();
  EXPECT_EQ(entries.size(), 91u);
  std::set<std::string> seen;
  for (const library_entry& e : entries)
  {
    SCOPED_TRACE(e.signature);
    // insert() reports false for a string already in the set, so a signature listed twice fails
    // here.
    EXPECT_TRUE(seen.insert(e.signature).second);
    const script_library_class::function* f = slc_global->find_function(e.signature);
    // Leaves the test on a null function, since the lines below dereference it.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->argument_bytes(), 4 * signature_argument_slots(e.signature));
    const std::string sig = e.signature;
    // The expected result size is worked out from the name, with three pushing functions listed in
    // full because their names do not tell. The underscore before "get_" matters:
    // "target_interpolation" contains "get_" but not "_get_". A new function that pushes a value
    // under another kind of name has to be added here.
    const bool pushes = sig.starts_with("get_") || sig.find("_get_") != std::string::npos || sig.find("_is_") != std::string::npos ||
                        sig.find("engaged") != std::string::npos || sig == "kivora_can_see(vector3d)" ||
                        sig == "tarnok_camera_set_target_interpolation_y(num)" || sig == "tarnok_add_stealth_head()";
    // A vector takes three slots of four bytes; the focus position is the one entry that returns
    // one.
    const int result = sig == "tarnok_camera_hero_focus_pos(num)" ? 12 : pushes ? 4 : 0;
    EXPECT_EQ(f->get_result_bytes(), result);
  }
}

// With a live hero, every function called with the hero for its entities, a string and ones
// for its numbers completes in its call, leaving exactly its result.
TEST_F(hero_lib_rig, every_function_completes_at_once_leaving_its_result_alone)
{
  make_lib_hero();
  // Kept outside the loop so that the string is still alive in each call that receives its handle.
  script_string text(stringx("TRACK"));
  for (const library_entry& e : tarnok_library_entries())
  {
    std::vector<std::uint32_t> args;
    std::string_view types = e.signature;
    // Cuts the signature down to its type list: "tarnok_engage_lockon(num,entity)" becomes
    // "num,entity". For "()" nothing is left, and the loop below does not run.
    types = types.substr(types.find('(') + 1);
    types = types.substr(0, types.rfind(')'));
    while (!types.empty())
    {
      const std::size_t comma = types.find(',');
      // For the last type comma is npos, and substr() then takes the rest of the text, so it needs
      // no case of its own.
      const std::string_view type = types.substr(0, comma);
      // One word is pushed for each slot, not for each type, so a vector3d gets three ones and
      // arrives as (1, 1, 1).
      for (int i = 0; i < script_type_slots(type); ++i)
        args.push_back(type == "entity" ? handle(body) : type == "str" ? text.script_handle() : n(1.0f));
      types = comma == std::string_view::npos ? std::string_view() : types.substr(comma + 1);
    }
    // The checks are those inside call(). The functions share one hero and camera, so each one
    // meets the state left by those before it.
    call(e.signature, args);
  }
}

// --- State queries -------------------------------------------------------------------------

TEST_F(hero_lib_rig, state_queries_push_the_locomotion_predicates_of_the_first_hero)
{
  make_lib_hero();
  struct row
  {
    loco::eLocoMode mode;
    vector3d up;
    const char* signature;
    float want;
  };
  const vector3d floor{0.0f, 1.0f, 0.0f};
  // The up vector stands for the normal of the surface he is on, so a horizontal one puts him on a
  // wall.
  const vector3d wall{1.0f, 0.0f, 0.0f};
  // Most predicates appear with a case that holds and one that does not. Orientation alone does
  // not decide: a hero with up straight above him is on the ground when standing and not when
  // hanging.
  const row rows[] = {
      {loco::LOCO_MODE_CROUCHED_AND_CRAWLING, floor, "tarnok_is_crawling()", 1.0f},
      {loco::LOCO_MODE_STANDING_AND_RUNNING, floor, "tarnok_is_crawling()", 0.0f},
      {loco::LOCO_MODE_STANDING_AND_RUNNING, wall, "tarnok_is_on_wall()", 1.0f},
      {loco::LOCO_MODE_CROUCHED_AND_CRAWLING, floor, "tarnok_is_on_wall()", 0.0f},
      {loco::LOCO_MODE_STANDING_AND_RUNNING, floor, "tarnok_is_on_ground()", 1.0f},
      {loco::LOCO_MODE_HANGING, floor, "tarnok_is_on_ground()", 0.0f},
      {loco::LOCO_MODE_STANDING_AND_RUNNING, floor, "tarnok_is_on_ceiling()", 0.0f},
      {loco::LOCO_MODE_SWINGING, floor, "tarnok_is_swinging()", 1.0f},
      {loco::LOCO_MODE_ZIPPING, floor, "tarnok_is_swinging()", 0.0f},
      {loco::LOCO_MODE_FALLING, floor, "tarnok_is_falling()", 1.0f},
      {loco::LOCO_MODE_JUMPING, floor, "tarnok_is_falling()", 0.0f},
      {loco::LOCO_MODE_JUMPING, floor, "tarnok_is_jumping()", 1.0f},
      {loco::LOCO_MODE_HANGING, floor, "tarnok_is_hanging()", 1.0f},
      {loco::LOCO_MODE_FALLING, floor, "tarnok_is_hanging()", 0.0f},
      {loco::LOCO_MODE_STANDING_AND_RUNNING, floor, "tarnok_is_running()", 0.0f},
  };
  for (const row& r : rows)
  {
    // Picks a facing at right angles to up: +z on the floor, where up.y is 1, and +y on the wall,
    // where up.y is 0.
    pose(r.mode, r.up, r.up.y > 0.5f ? vector3d{0.0f, 0.0f, 1.0f} : vector3d{0.0f, 1.0f, 0.0f});
    EXPECT_EQ(query(r.signature), r.want) << r.signature << " in mode " << r.mode;
  }
  pose(loco::LOCO_MODE_STANDING_AND_RUNNING);
  // Standing and running share a mode, and the stick tells them apart: the last row gave 0 in this
  // mode, and half a stick gives 1.
  hero->stick_magnitude = 0.5f;
  EXPECT_EQ(query("tarnok_is_running()"), 1.0f);
  // The mode's number is pushed as it stands, with no range check, so -1 comes back as -1.
  for (int m = -1; m <= 8; ++m)
  {
    hero->mode = static_cast<loco::eLocoMode>(m);
    EXPECT_EQ(query("get_tarnok_mode()"), static_cast<float>(m));
  }
}

TEST_F(hero_lib_rig, without_a_first_hero_locomotion_queries_push_zero)
{
  make_lib_hero();
  // He is left hanging, so "tarnok_is_hanging()" would push 1 if it found him by any way other
  // than the slot.
  hero->mode = loco::LOCO_MODE_HANGING;
  g_world_ptr->set_hero(0, nullptr);
  for (const char* q : {"tarnok_is_hanging()", "get_tarnok_mode()", "tarnok_get_max_zip_length()",
                        "tarnok_get_kivora_sense_level()", "tarnok_get_wall_camera_XZ()",
                        "tarnok_lockon_mode_engaged()"})
    EXPECT_EQ(query(q), 0.0f) << q;
  // A hero in the slot whose brain runs another locomotion counts as none.
  entity* walker = character("WALKER", {2.0f, 0.0f, 0.0f});
  g_world_ptr->set_hero(0, walker);
  EXPECT_EQ(query("get_tarnok_mode()"), 0.0f);
}

TEST_F(hero_lib_rig, swinging_of_a_given_entity_checks_it_is_a_hero)
{
  make_lib_hero();
  pose(loco::LOCO_MODE_SWINGING);
  EXPECT_EQ(query("tarnok_is_swinging(entity)", {handle(body)}), 1.0f);

  // With no AI interface both checks report: the first failure does not cut the second short.
  entity plain(entity_id("PLAIN"), ENTITY, 0);
  call_result r = call("tarnok_is_swinging(entity)", {handle(&plain)});
  EXPECT_EQ(r.num(), 0.0f);
  EXPECT_TRUE(has(r.reports, "Target must have an AI interface")) << r.reports;
  EXPECT_TRUE(has(r.reports, "Target is not a 'tarnok'")) << r.reports;

  // A character has a brain, so only the second check fails for him.
  entity* walker = character("WALKER", {2.0f, 0.0f, 0.0f});
  r = call("tarnok_is_swinging(entity)", {handle(walker)});
  EXPECT_EQ(r.num(), 0.0f);
  EXPECT_FALSE(has(r.reports, "Target must have an AI interface")) << r.reports;
  EXPECT_TRUE(has(r.reports, "Target is not a 'tarnok'")) << r.reports;

  // The handle is copied out of the block and outlives its entity, which is destroyed at the
  // closing brace.
  std::uint32_t stale = 0;
  {
    entity gone(entity_id("GONE"), ENTITY, 0);
    stale = handle(&gone);
  }
  // Each bad handle still yields a zero in the result slot, so the stack keeps the size the script
  // expects.
  for (std::uint32_t bad : {0u, script_unset_pattern, stale})
  {
    r = call("tarnok_is_swinging(entity)", {bad});
    EXPECT_EQ(r.num(), 0.0f);
    EXPECT_TRUE(has(r.reports, "null, unset or stale")) << r.reports;
  }
}

// --- Movement commands ---------------------------------------------------------------------

TEST_F(hero_lib_rig, a_desired_mode_is_taken_only_from_one_to_eight_before_the_hero_moves)
{
  make_lib_hero();
  // Two vectors in six slots, facing (0, 0, 2) and up (0, 3, 0). Their lengths are not 1, so the
  // unit vectors checked below can only match if the call normalises them.
  const std::vector<std::uint32_t> dirs = {n(0.0f), n(0.0f), n(2.0f), n(0.0f), n(3.0f), n(0.0f)};
  const auto request = [&](float m) {
    std::vector<std::uint32_t> args = {n(m)};
    args.insert(args.end(), dirs.begin(), dirs.end());
    return call("tarnok_set_desired_mode(num,vector3d,vector3d)", args).reports;
  };
  struct row
  {
    float number;
    loco::eLocoMode now;
    const char* warning;
    loco::eLocoMode desired;
  };
  // The number is cut towards zero before its range is checked: -0.5 becomes 0 and is refused,
  // while 8.9 becomes 8 and is taken as hanging. The last row has a good number but a hero already
  // in motion, so his mode alone refuses it.
  const row rows[] = {
      {9.0f, loco::LOCO_MODE_NONE, "Tarnok Desired mode '9' out of range", loco::LOCO_MODE_FALLING},
      {0.0f, loco::LOCO_MODE_NONE, "Tarnok Desired mode '0' out of range", loco::LOCO_MODE_FALLING},
      {-0.5f, loco::LOCO_MODE_NONE, "Tarnok Desired mode '0' out of range", loco::LOCO_MODE_FALLING},
      {8.9f, loco::LOCO_MODE_NONE, nullptr, loco::LOCO_MODE_HANGING},
      {3.0f, loco::LOCO_MODE_DISABLED, nullptr, loco::LOCO_MODE_SWINGING},
      {3.0f, loco::LOCO_MODE_STANDING_AND_RUNNING,
       "You can only set Tarnok's desired mode if he is disabled, or before the first frame", loco::LOCO_MODE_FALLING},
  };
  for (const row& r : rows)
  {
    hero->mode = r.now;
    // Set to a mode that no accepted row asks for, so a refused request shows as this value
    // unchanged.
    hero->desired_mode = loco::LOCO_MODE_FALLING;
    hero->desired_facing = {0.0f, 0.0f, 1.0f};
    const std::string reports = request(r.number);
    EXPECT_EQ(hero->desired_mode, r.desired) << r.number;
    if (r.warning)
    {
      EXPECT_TRUE(has(reports, r.warning)) << reports;
    }
    else
    {
      EXPECT_EQ(reports, "");
      EXPECT_TRUE(same(hero->desired_facing, vector3d{0.0f, 0.0f, 1.0f})) << "normalised";
      EXPECT_TRUE(same(hero->desired_up, vector3d{0.0f, 1.0f, 0.0f}));
    }
    // Holds for refused and accepted requests alike: asking for a mode does not mark it as forced.
    EXPECT_FALSE(hero->desired_mode_forced);
  }
}

TEST_F(hero_lib_rig, limits_and_zip_length_are_set_on_every_hero)
{
  make_lib_hero();
  loco* other = second_hero(1);
  // A negative length is raised to zero rather than refused, and the getter reports the raised
  // value.
  call("tarnok_set_max_zip_length(num)", {n(-3.0f)});
  EXPECT_EQ(hero->zip_length, 0.0f);
  EXPECT_EQ(other->zip_length, 0.0f);
  EXPECT_EQ(query("tarnok_get_max_zip_length()"), 0.0f);
  call("tarnok_set_max_zip_length(num)", {n(25.0f)});
  EXPECT_EQ(query("tarnok_get_max_zip_length()"), 25.0f);
  EXPECT_EQ(other->zip_length, 25.0f);

  struct row
  {
    const char* signature;
    // A pointer to member lets one loop check the six setters against the fields they should
    // write.
    float loco::*field;
  };
  const row rows[] = {{"tarnok_set_min_height(num)", &loco::min_height}, {"tarnok_set_max_height(num)", &loco::max_height},
                      {"tarnok_set_min_x(num)", &loco::min_x},           {"tarnok_set_max_x(num)", &loco::max_x},
                      {"tarnok_set_min_z(num)", &loco::min_z},           {"tarnok_set_max_z(num)", &loco::max_z}};
  // Runs 50, 30, 10, -10, -30, -50 through the rows. As no value repeats, a setter that wrote a
  // neighbour's field would show.
  float v = 50.0f;
  for (const row& r : rows)
  {
    call(r.signature, {n(v)});
    EXPECT_EQ(hero->*r.field, v) << r.signature;
    EXPECT_EQ(other->*r.field, v) << r.signature;
    v -= 20.0f;
  }
  // The minimum got 50 and the maximum 30, and both were stored.
  EXPECT_GT(hero->min_height, hero->max_height) << "no check against the other bound";
}

TEST_F(hero_lib_rig, breaking_the_web_lets_every_swinging_hero_go)
{
  make_lib_hero();
  loco* other = second_hero(1);
  hero->mode = loco::LOCO_MODE_SWINGING;
  other->mode = loco::LOCO_MODE_SWINGING;
  call("tarnok_break_web()");
  // Letting go leads to the jumping mode, not to falling.
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING);
  EXPECT_EQ(other->mode, loco::LOCO_MODE_JUMPING);
}

// --- Lock-on and sense level ---------------------------------------------------------------

TEST_F(hero_lib_rig, lock_on_calls_reach_hero_brains_or_slot_heroes_as_each_says)
{
  make_lib_hero();
  // In no slot, so what reaches him must have gone through the brains.
  second_hero(-1, "UNSLOTTED");
  call("tarnok_enable_lockon(num)", {n(0.0f)});
  EXPECT_FALSE(goal->lockon_enabled);
  EXPECT_FALSE(other_goal->lockon_enabled) << "a hero brain in no slot is reached too";
  // The number is read as a flag by whether it differs from zero, and NaN differs from everything.
  call("tarnok_enable_lockon(num)", {n(std::numeric_limits<float>::quiet_NaN())});
  EXPECT_TRUE(goal->lockon_enabled) << "NaN is true";
  EXPECT_TRUE(other_goal->lockon_enabled);

  entity* thug = character("THUG", {0.0f, 0.0f, 3.0f});
  call("tarnok_engage_lockon(num,entity)", {n(1.0f), handle(thug)});
  EXPECT_EQ(brain->get_desired_threat(), thug);
  EXPECT_EQ(other_body->ai_ifc()->get_desired_threat(), nullptr) << "only heroes in slots";
  EXPECT_EQ(query("tarnok_lockon_mode_engaged()"), 1.0f);
  EXPECT_EQ(query("tarnok_lockon_camera_engaged()"), 1.0f);
  EXPECT_EQ(cam->get_mode(), cam_t::TARGET_LOCKED_MODE);

  // Given by hand, since engaging did not reach him. That the next call clears it shows that
  // letting go works through the brains, although locking on with an entity works through the
  // slots.
  other_body->ai_ifc()->set_desired_threat(thug);
  call("tarnok_engage_lockon(num)", {n(0.0f)});
  EXPECT_EQ(brain->get_desired_threat(), nullptr);
  EXPECT_EQ(other_body->ai_ifc()->get_desired_threat(), nullptr);
  EXPECT_EQ(query("tarnok_lockon_mode_engaged()"), 0.0f);
  EXPECT_EQ(query("tarnok_lockon_camera_engaged()"), 0.0f);

  // A stale entity is reported and changes nothing; one without an AI is not locked onto.
  std::uint32_t stale = 0;
  {
    entity gone(entity_id("GONE"), ENTITY, 0);
    stale = handle(&gone);
  }
  EXPECT_TRUE(has(call("tarnok_engage_lockon(num,entity)", {n(1.0f), stale}).reports, "stale"));
  EXPECT_FALSE(goal->lockon_engaged);
  // A live entity with a good handle, unlike the one above; what it lacks is an AI interface.
  entity plain(entity_id("PLAIN"), ENTITY, 0);
  call("tarnok_engage_lockon(num,entity)", {n(1.0f), handle(&plain)});
  EXPECT_NE(brain->get_desired_threat(), &plain);
}

TEST_F(hero_lib_rig, the_script_share_of_the_sense_level_is_clamped_and_read_back)
{
  make_lib_hero();
  second_hero(1);
  call("tarnok_set_kivora_sense_level(num)", {n(0.25f)});
  EXPECT_EQ(goal->script_sense_level, 0.25f);
  EXPECT_EQ(other_goal->script_sense_level, 0.25f);
  // The level read back is the script's share plus the code's: 0.25 and 0.5 give 0.75.
  goal->set_code_kivora_sense_level(0.5f);
  EXPECT_EQ(query("tarnok_get_kivora_sense_level()"), 0.75f);
  // Two limits apply: the share of 3 is stored as 1, and the sum of 1 and 0.5 is read back as 1.
  call("tarnok_set_kivora_sense_level(num)", {n(3.0f)});
  EXPECT_EQ(goal->script_sense_level, 1.0f);
  EXPECT_EQ(query("tarnok_get_kivora_sense_level()"), 1.0f);
  entity* bare = character("BARE", {2.0f, 0.0f, 0.0f});
  // He gets the hero's locomotion but no hero goal, so he passes as a hero and the query still has
  // nowhere to read a level from.
  bare->ai_ifc()->set_locomotion(std::make_unique<loco>(bare->ai_ifc()));
  g_world_ptr->set_hero(0, bare);
  EXPECT_EQ(query("tarnok_get_kivora_sense_level()"), 0.0f) << "no hero goal";
}

TEST_F(hero_lib_rig, retired_functions_warn_on_their_first_call_only)
{
  make_lib_hero();
  const call_result first = call("tarnok_lock_out(num)", {n(1.0f)});
  EXPECT_TRUE(has(first.reports, "Lockout no longer used. Please use freeze/ unfreeze hero instead.")) << first.reports;
  EXPECT_TRUE(first.slots.empty());
  // The silent second call must still remove its argument, which call() checks through the stack
  // pointer.
  const call_result second = call("tarnok_lock_out(num)", {n(1.0f)});
  EXPECT_EQ(second.reports, "");
  EXPECT_TRUE(second.slots.empty());
  // The first call is tracked for each function: this one warns although the other has already
  // warned.
  EXPECT_TRUE(has(call("tarnok_resurrect()").reports,
                  "Resurrect no longer used. Please give the hero more HP to resurrect him"));
  EXPECT_EQ(call("tarnok_resurrect()").reports, "");
}

// --- Camera functions ----------------------------------------------------------------------

TEST_F(hero_lib_rig, camera_mode_functions_reach_the_modes)
{
  make_lib_hero();
  entity* thug = character("THUG", {0.0f, 0.0f, 5.0f});
  const std::uint32_t t = n(0.5f);
  struct row
  {
    const char* signature;
    std::vector<std::uint32_t> args;
    int mode;
  };
  // The rows run in order on one camera, and the checks after the loop depend on that order: the
  // last row sets the lock values. In the axis row the slots are the time, the vectors (0, 1, 0)
  // and (5, 0, 5), then 2, 4 and 6.
  const row rows[] = {
      {"tarnok_camera_mode_fixed_pos(vector3d,num)", {n(1), n(2), n(3), t}, cam_t::FIXED_POS_MODE},
      {"tarnok_camera_mode_normal(num)", {t}, cam_t::NORMAL_MODE},
      {"tarnok_camera_mode_fixed_dir(vector3d,vector3d,num)", {n(1), n(2), n(3), n(0), n(0), n(1), t},
       cam_t::FIXED_POS_ANGLES_MODE},
      {"tarnok_camera_mode_be_seen(entity,num,num,num)", {handle(thug), n(3), n(2), t}, cam_t::SHOULD_BE_SEEN_MODE},
      {"tarnok_camera_mode_axis(num,vector3d,vector3d,num,num,num)",
       {t, n(0), n(1), n(0), n(5), n(0), n(5), n(2), n(4), n(6)},
       cam_t::AXIS_MODE},
      {"tarnok_camera_mode_be_seen_rel_targ(entity,num,num,num)", {handle(thug), n(3), n(2), t},
       cam_t::SHOULD_BE_SEEN_MODE},
  };
  for (const row& r : rows)
  {
    EXPECT_EQ(call(r.signature, r.args).reports, "") << r.signature;
    EXPECT_EQ(cam->mode, r.mode) << r.signature;
  }
  EXPECT_EQ(cam->get_lock_entity(), thug);
  EXPECT_EQ(cam->lock_distance, 3.0f);
  EXPECT_EQ(cam->lock_angle_limit, 2.0f);
  EXPECT_TRUE(cam->lock_flag) << "relative to the target";
  // The same arguments without the relative form must clear the flag the last row left set.
  call("tarnok_camera_mode_be_seen(entity,num,num,num)", {handle(thug), n(3), n(2), t});
  EXPECT_FALSE(cam->lock_flag);
  // Set by the axis row and still there after later mode changes: the point is the second vector,
  // and the distance is the last number.
  EXPECT_TRUE(same(cam->axis_point, vector3d{5.0f, 0.0f, 5.0f}));
  EXPECT_EQ(cam->axis_xz_distance, 6.0f);
}

TEST_F(hero_lib_rig, the_axis_update_moves_its_values_over_the_time_and_offsets_by_the_old_scale)
{
  make_lib_hero();
  // With a unit axis pointing up, the focus offset is simply the scale along y, which makes the
  // sums below easy to follow.
  cam->axis_direction = {0.0f, 1.0f, 0.0f};
  cam->axis_offset_scale.set_value(2.0f, 0.0f);
  camera_defining_params& rec = cam->mode_params[cam_t::AXIS_MODE];
  rec.xz_distance.set_value(4.0f, 0.0f);
  call("tarnok_camera_mode_axis_update(num,num,num,num)", {n(2.0f), n(6.0f), n(3.0f), n(8.0f)});
  EXPECT_EQ(cam->axis_y_distance, 3.0f);
  EXPECT_EQ(cam->axis_xz_distance, 8.0f);
  EXPECT_EQ(cam->axis_offset_scale.value, 2.0f);
  EXPECT_EQ(cam->axis_offset_scale.target, 6.0f);
  // From 2 to 6 over 2 seconds is a rate of 2 a second.
  EXPECT_EQ(cam->axis_offset_scale.rate, 2.0f);
  EXPECT_EQ(rec.xz_distance.value, 4.0f);
  EXPECT_EQ(rec.xz_distance.time_left, 2.0f);
  EXPECT_TRUE(same(rec.focus_offset, vector3d{0.0f, 2.0f, 0.0f})) << "the scale's value, not its target";
  // Advancing by the whole blend time lands on the target of 8.
  rec.xz_distance.frame_advance(2.0f);
  EXPECT_EQ(rec.xz_distance.value, 8.0f);

  // A time of zero applies the values at once. The scale is already 1 when the offset is worked
  // out, so here the offset follows the new scale.
  call("tarnok_camera_mode_axis_update(num,num,num,num)", {n(0.0f), n(1.0f), n(2.0f), n(3.0f)});
  EXPECT_EQ(cam->axis_offset_scale.value, 1.0f);
  EXPECT_EQ(rec.xz_distance.value, 3.0f);
  EXPECT_EQ(rec.y_distance.value, 2.0f);
  EXPECT_TRUE(same(rec.focus_offset, vector3d{0.0f, 1.0f, 0.0f}));
}

TEST_F(hero_lib_rig, fixed_focus_and_see_me_switch_modes_keeping_a_running_blend)
{
  make_lib_hero();
  // Starts a blend of one second, so the next mode change comes while one is still running.
  cam->change_mode(cam_t::FIXED_POS_MODE, 1.0f);
  // An offset easy to recognise, which proves below that the snapshot was taken from the
  // parameters in use.
  cam->current_params.focus_offset = {0.0f, 9.0f, 0.0f};
  cam->lock_pending = true;
  cam->lookaround_active = true;
  call("tarnok_camera_mode_fixed_focus(vector3d,num,num)", {n(1), n(2), n(3), n(6.0f), n(0.5f)});
  EXPECT_EQ(cam->mode, cam_t::FIXED_FOCUS_MODE);
  // In the middle of a blend the camera matches no single mode, so the new blend starts from a
  // copy of where it stood.
  EXPECT_EQ(cam->blend_from, cam_t::BLEND_SNAPSHOT);
  EXPECT_EQ(cam->mode_params[cam_t::BLEND_SNAPSHOT].mode, cam_t::FIXED_POS_MODE);
  EXPECT_TRUE(same(cam->mode_params[cam_t::BLEND_SNAPSHOT].focus_offset, vector3d{0.0f, 9.0f, 0.0f}));
  EXPECT_EQ(cam->blend_time_left, 1.0f) << "the blend time is left as it was";
  EXPECT_FALSE(cam->lock_pending);
  EXPECT_FALSE(cam->lookaround_active);
  EXPECT_TRUE(same(cam->fixed_focus_point, vector3d{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(cam->fixed_focus_distance, 2.0f);
  EXPECT_EQ(cam->fixed_time_left, 0.5f);
  EXPECT_TRUE(cam->fixed_move_started);

  entity* thug = character("THUG", {0.0f, 0.0f, 5.0f});
  // With no blend running the next change needs no snapshot and blends straight from the mode it
  // leaves.
  cam->blend_time_left = 0.0f;
  const call_result r = call("tarnok_camera_mode_see_me(entity,num,num)", {handle(thug), n(2.0f), n(7.0f)});
  EXPECT_TRUE(r.slots.empty()) << "all three arguments removed";
  EXPECT_EQ(cam->mode, cam_t::SHOULD_SEE_ME_MODE);
  EXPECT_EQ(cam->blend_from, cam_t::FIXED_FOCUS_MODE);
  EXPECT_EQ(cam->get_lock_entity(), thug);
  EXPECT_EQ(cam->lock_distance, 2.0f);
  EXPECT_TRUE(cam->lock_pending);
}

TEST_F(hero_lib_rig, the_camera_target_is_set_whatever_the_entity_reports)
{
  make_lib_hero();
  // It fails both checks, yet the target is set below: the checks report and do not refuse. Only a
  // handle that names no entity stops the change.
  entity plain(entity_id("PLAIN"), ENTITY, 0);
  const call_result r = call("tarnok_set_camera_target(entity)", {handle(&plain)});
  EXPECT_TRUE(has(r.reports, "Target must have an AI interface")) << r.reports;
  EXPECT_TRUE(has(r.reports, "Target is not a 'tarnok'")) << r.reports;
  EXPECT_EQ(cam->get_target(), &plain);
  EXPECT_EQ(call("tarnok_set_camera_target(entity)", {handle(body)}).reports, "");
  EXPECT_EQ(cam->get_target(), body);
  EXPECT_TRUE(has(call("tarnok_set_camera_target(entity)", {0u}).reports, "null"));
  EXPECT_EQ(cam->get_target(), body) << "a null entity changes nothing";
}

TEST_F(hero_lib_rig, camera_fields_set_by_scripts)
{
  make_lib_hero();
  // The call pushes the value it replaces: first the 0.25 held at the start, then the 0.5 set by
  // the first call.
  EXPECT_EQ(query("tarnok_camera_set_target_interpolation_y(num)", {n(0.5f)}), 0.25f);
  EXPECT_EQ(query("tarnok_camera_set_target_interpolation_y(num)", {n(0.5f)}), 0.5f);
  call("tarnok_camera_set_focus_offset(vector3d)", {n(0.0f), n(0.5f), n(1.0f)});
  EXPECT_TRUE(same(cam->mode_params[cam_t::NORMAL_MODE].focus_offset, vector3d{0.0f, 0.5f, 1.0f}));
  call("tarnok_camera_enable_hero_alpha(num)", {n(0.0f)});
  EXPECT_FALSE(cam->hero_alpha_enabled);
  EXPECT_EQ(call("tarnok_restore_camera_defaults()").reports, "");

  shake_camera(cam->get_abs_position(), 1.0f, 0.0f, 0.0f);
  const vector3d at = cam->get_abs_position();
  call("shake_cam(vector3d,num,num,num)", {n(at.x), n(at.y), n(at.z), n(2.0f), n(0.5f), n(10.0f)});
  EXPECT_FLOAT_EQ(cam->shake_time_left, 2.0f) << "the first number is the length";
  EXPECT_FLOAT_EQ(cam->shake_amplitude, 1.0f) << "twice the second number, the size";
  // Cleared so that any time left after the next call could only come from that call.
  cam->shake_time_left = 0.0f;
  // The shake is centred 20 units away with a radius of 10, so the camera is out of its reach.
  call("shake_cam(vector3d,num,num,num)", {n(at.x + 20.0f), n(at.y), n(at.z), n(2.0f), n(0.5f), n(10.0f)});
  EXPECT_EQ(cam->shake_time_left, 0.0f) << "beyond the radius, the third number";
  // The count is cut to a whole number, 3.7 to 3.
  call("jolt_cam(num,num,num)", {n(1.0f), n(3.7f), n(0.5f)});
  EXPECT_EQ(cam->jolt_count, 3);
  EXPECT_EQ(cam->jolt_decay, 0.5f);
  EXPECT_FLOAT_EQ(cam->jolt_up_speed, 5.5f);
}

TEST_F(hero_lib_rig, locomotion_camera_services_are_reached_for_every_hero)
{
  make_lib_hero();
  loco* other = second_hero(1);
  call("tarnok_camera_enable_ventcam(num)", {n(0.0f)});
  EXPECT_FALSE(hero->vent_camera_enabled);
  EXPECT_FALSE(other->vent_camera_enabled);
  EXPECT_FALSE(cam->vent_camera);
  call("grimbo_camera_boxes_enable(num)", {n(1.0f)});
  EXPECT_TRUE(g_grimbo_camera_boxes_enabled);
  call("grimbo_camera_boxes_enable(num)", {n(0.0f)});
  EXPECT_FALSE(g_grimbo_camera_boxes_enabled);
  // The track mode is 0 for off, 1 for normal and 2 for forced.
  call("tarnok_camera_track_mode_off()");
  EXPECT_EQ(hero->camera_track_mode, 0);
  EXPECT_EQ(other->camera_track_mode, 0);
  call("tarnok_camera_track_mode_normal()");
  EXPECT_EQ(other->camera_track_mode, 1);

  call("tarnok_camera_enable_auto_correction(num)", {n(0.0f)});
  EXPECT_FALSE(hero->auto_correct_allowed);
  EXPECT_FALSE(other->auto_correct_allowed);
  // The vector is kept as a point, not normalised. It is stored even while the switch is off; only
  // the start of the correction is held back.
  call("tarnok_camera_autocorrect(vector3d,num)", {n(5.0f), n(0.0f), n(5.0f), n(0.5f)});
  EXPECT_TRUE(same(hero->auto_correct_dir, vector3d{5.0f, 0.0f, 5.0f}));
  EXPECT_TRUE(hero->auto_correct_to_point);
  EXPECT_FALSE(hero->auto_correct_running) << "the switch is off";
  call("tarnok_camera_enable_auto_correction(num)", {n(1.0f)});
  call("tarnok_camera_autocorrect(num)", {n(0.5f)});
  EXPECT_TRUE(hero->auto_correct_running);
}

TEST_F(hero_lib_rig, a_forced_camera_track_needs_a_camera_path_graph_of_that_name)
{
  make_lib_hero();
  script_string wrong(stringx("NOWHERE"));
  // Starts from mode 1, so the failed request can be seen to leave the mode alone.
  hero->set_camera_track_mode_normal();
  EXPECT_TRUE(has(call("tarnok_camera_track_mode_forced(str)", {wrong.script_handle()}).reports,
                  "I need a path_graph upon which to be forced."));
  EXPECT_EQ(hero->camera_track_mode, 1);

  disc.write("track.txt", "node 0 0 0 0\nnode 3 0 0 0\nedge 0 1 1 0\nchunkend\n");
  chunk_file f;
  f.open(stringx("track.txt"), chunk_file::text_only | 1);
  auto* track = new path_graph;
  track->make_camera_path();
  stringx label("TRACK");
  track->read_data(f, label);
  // The name lookup below relies on this, so the test stops if the world does not take the graph.
  ASSERT_TRUE(g_world_ptr->add_camera_path_graph(track));
  script_string right(stringx("TRACK"));
  EXPECT_EQ(call("tarnok_camera_track_mode_forced(str)", {right.script_handle()}).reports, "");
  EXPECT_EQ(hero->camera_track_mode, 2);
  EXPECT_EQ(hero->camera_track_path, track);
}

TEST_F(hero_lib_rig, distance_setters_and_getters)
{
  make_lib_hero();
  loco* other = second_hero(1);
  struct row
  {
    const char* setter;
    const char* getter;
    float loco::*field;
  };
  // Each setter is paired with its getter and with the field both should use, so a pair that
  // agreed with each other on the wrong field would still fail.
  const row rows[] = {
      {"tarnok_set_wall_camera_XZ(num,num)", "tarnok_get_wall_camera_XZ()", &loco::wall_camera_xz},
      {"tarnok_set_wall_camera_Y(num,num)", "tarnok_get_wall_camera_Y()", &loco::wall_camera_y},
      {"tarnok_set_ceiling_camera_XZ(num,num)", "tarnok_get_ceiling_camera_XZ()", &loco::overhead_camera_xz},
      {"tarnok_set_ceiling_camera_Y(num,num)", "tarnok_get_ceiling_camera_Y()", &loco::overhead_camera_y},
      {"tarnok_set_swing_camera_XZ(num,num)", "tarnok_get_swing_camera_XZ()", &loco::swing_camera_xz},
      {"tarnok_set_swing_camera_Y(num,num)", "tarnok_get_swing_camera_Y()", &loco::swing_camera_y},
      {"tarnok_set_falling_camera_Y(num,num)", "tarnok_get_falling_camera_Y()", &loco::fall_camera_y},
      {"tarnok_set_floor_camera_XZ(num,num)", "tarnok_get_floor_camera_XZ()", &loco::normal_floor_camera_xz},
  };
  for (const row& r : rows)
  {
    // A time of 10 is passed, yet the field must be 3 straight after the call.
    call(r.setter, {n(3.0f), n(10.0f)});
    EXPECT_EQ(hero->*r.field, 3.0f) << r.setter << ": at once, the time unused";
    EXPECT_EQ(other->*r.field, 3.0f) << r.setter;
    EXPECT_EQ(query(r.getter), 3.0f) << r.getter;
  }
  EXPECT_EQ(hero->floor_camera_xz.value, 3.5f) << "the ground framing keeps its distance until it returns";
  EXPECT_EQ(query("tarnok_get_falling_camera_XZ()"), 3.0f) << "the falling camera keeps the floor's";

  // Unlike the setters above, this one blends: the value starts from 0.6 and moves to 1.2 over 2
  // seconds, and the getter already gives 1.2.
  call("tarnok_set_floor_camera_Y(num,num)", {n(1.2f), n(2.0f)});
  EXPECT_EQ(query("tarnok_get_floor_camera_Y()"), 1.2f) << "the blend's target";
  EXPECT_EQ(hero->floor_camera_y.value, 0.6f);
  EXPECT_EQ(hero->floor_camera_y.time_left, 2.0f);
  EXPECT_EQ(other->floor_camera_y.target, 1.2f);

  // The 9 is dropped: the getter below still gives the floor's 3. This warning comes from each
  // hero's locomotion, hence two of them from one call.
  const call_result retired = call("tarnok_set_falling_camera_XZ(num,num)", {n(9.0f), n(0.0f)});
  EXPECT_EQ(count_of(retired.reports, "This script function is no longer supported.  The falling camera now uses the "
                                      "floor offset XZ values"),
            2)
      << "once for each hero";
  EXPECT_EQ(query("tarnok_get_falling_camera_XZ()"), 3.0f);
}

TEST_F(hero_lib_rig, vertigo_off_resets_the_zoom_and_suspending_leaves_it)
{
  make_lib_hero();
  // This is the world's own camera for the player slot, not the chase camera in cam, and the
  // vertigo switches are checked on it.
  auto* slot_cam = dynamic_cast<cam_t*>(g_world_ptr->get_player_camera(0));
  ASSERT_NE(slot_cam, nullptr);
  call("tarnok_enable_vertigo(num)", {n(1.0f)});
  EXPECT_TRUE(slot_cam->vertigo_enabled);
  // Set by hand to something other than 1, so that a reset is visible and a zoom left alone is
  // too.
  PROJ_ZOOM = 2.5f;
  call("tarnok_suspend_vertigo(num)", {n(1.0f)});
  EXPECT_TRUE(slot_cam->vertigo_suspended);
  EXPECT_EQ(PROJ_ZOOM, 2.5f);
  call("tarnok_enable_vertigo(num)", {n(0.0f)});
  EXPECT_FALSE(slot_cam->vertigo_enabled);
  EXPECT_EQ(PROJ_ZOOM, 1.0f);
}

TEST_F(hero_lib_rig, the_focus_of_a_hero_slot_is_his_chest_or_his_spine_off_the_floor)
{
  make_lib_hero();
  EXPECT_TRUE(same(call("tarnok_camera_hero_focus_pos(num)", {n(0.0f)}).vec(), calculate_chest_pos(body, false)));
  // None of these names a slot with a hero in it. The result is still a full vector, all zeros, so
  // the stack keeps its size.
  for (float bad : {2.0f, 5.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
  {
    const call_result r = call("tarnok_camera_hero_focus_pos(num)", {n(bad)});
    EXPECT_TRUE(same(r.vec(), vector3d{0.0f, 0.0f, 0.0f})) << bad;
    EXPECT_TRUE(has(r.reports, "holds no hero")) << r.reports;
  }

  // A conglomerate hero on a ceiling: the spine's x and z with the chest's y.
  conglomerate climber(entity_id("CLIMBER"), 0);
  climber.set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 3.0f, 2.0f}));
  auto* spine = new entity(entity_id("CLIMBER_SPINE"), 0);
  po offset = po_identity_matrix;
  // Off the climber's centre in all three axes, so the spine's position can be told from his own.
  offset.set_position({0.5f, -0.4f, 0.25f});
  spine->set_rel_po(offset);
  // Attached as a child, so its absolute position follows the climber, who hangs upside down.
  spine->link_ifc()->set_parent(&climber);
  climber.add_member(spine, stringx("BIP01 SPINE2"));
  // Gives him the hero's locomotion, as the heroes in the other slots have.
  climber.create_ai_ifc()->set_locomotion(std::make_unique<loco>(climber.ai_ifc()));
  g_world_ptr->set_hero(2, &climber);
  const vector3d chest = calculate_chest_pos(&climber, false);
  const vector3d s = spine->get_abs_position();
  // The slot number is cut to a whole one, 2.9 to 2.
  EXPECT_TRUE(same(call("tarnok_camera_hero_focus_pos(num)", {n(2.9f)}).vec(), vector3d{s.x, chest.y, s.z}));
  // If the two heights were equal, the check above could not tell which of them was used.
  EXPECT_NE(s.y, chest.y);
  // The climber is local to this test, so the slot must let go of him before he is destroyed.
  g_world_ptr->set_hero(2, nullptr);
}

TEST_F(hero_lib_rig, what_the_view_can_see_is_the_cosine_to_its_forward_axis)
{
  make_lib_hero();
  // The view stands at (0, 2, 0) and looks along +z.
  view->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}));
  struct row
  {
    vector3d point;
    float cosine;
  };
  // Ahead, behind and to the side give 1, -1 and 0, whatever the distance: for the first, 10 along
  // the axis over a length of 10 is 1. A point at the view itself has no direction, and the answer
  // is then 0, not a division by zero.
  const row rows[] = {{{0.0f, 2.0f, 10.0f}, 1.0f},
                      {{0.0f, 2.0f, -3.0f}, -1.0f},
                      {{4.0f, 2.0f, 0.0f}, 0.0f},
                      {{0.0f, 2.0f, 0.0f}, 0.0f}};
  for (const row& r : rows)
    EXPECT_FLOAT_EQ(query("kivora_can_see(vector3d)", {n(r.point.x), n(r.point.y), n(r.point.z)}), r.cosine)
        << r.point.x << " " << r.point.z;
}
} // namespace
