/*
 * Checks the script functions of items, guns, thrown items and scanners by running small assembled
 * scripts in a real level. Most tests build a body of pushes and calls, hand it to run, which puts
 * it into the constructor of the global script object and plays one frame, and then compare the
 * reports, the script's statics and the C++ objects with what is expected. Results travel through
 * the statics by byte offset, so the offsets popped in the script text and those read in the
 * checks must agree. The last test loads its own script, because it needs a second function.
 */
#include "item_level.h"

#include "core/script_handle.h"
#include "entity/entity.h"
#include "items/grenade.h"
#include "items/gun.h"
#include "entity/item.h"
#include "items/scanner.h"
#include "items/thrown_item.h"
#include "tools/gun_file_writer.h"
#include "tools/item_file_writer.h"
#include "tools/thrown_file_writer.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// In the room: a gun PISTOL with its muzzle a metre ahead, a blaster BLASTER that has fired
// nothing, a thrown item BOMB, an item GEM, a scanner EYE and a plain PROP. The script's
// constructor runs the test's body; its statics are read back by offset.
class item_lib_scripts : public item_level
{
protected:
  item_lib_scripts()
  {
    // The muzzle offset of 0 0 1 is what the_muzzle_follows_the_gun counts on. The blaster's file
    // differs in its effects section, which names a beam and no muzzle.
    disc.write("items\\pistol.ent", "NEWENT\nnode pistol\ngun\nchunkend\n");
    disc.write("items\\pistol.enx", write_item_section({"GUN", 1}) +
                                        write_gun_effects_section("muzzle_flash:\noffset 0 0 1\nchunkend\n"));
    known("pistol");
    disc.write("items\\blaster.ent", "NEWENT\nnode blaster\ngun\nchunkend\n");
    disc.write("items\\blaster.enx",
               write_item_section({"GUN", 1}) + write_gun_effects_section("beam:\nblaster\nchunkend\n"));
    known("blaster");
    disc.write("items\\bomb.ent", "NEWENT\nnode bomb\nthrown\nchunkend\n");
    disc.write("items\\bomb.enx", write_item_section({"THROWN", 1}) + write_thrown_item_effects_section(""));
    known("bomb");
    write_item("gem", {"INVENTORY"});
    disc.write("items\\eye.ent", "NEWENT\nnode eye\nscanner\nchunkend\n");
    // The scanner's file holds only its offset and no item section, and the tests fetch EYE with
    // get_entity, not named_item.
    disc.write("items\\eye.enx", "scan_offset 0 0.5 1\n");
    known("eye");
    disc.write("items\\prop.ent", "ENTITY\n");
  }

  // Each instruction in body must end with a line break, since ret follows it directly. The
  // entities stand further from the hero than his pickup reach, so he does not take them during
  // the frame. An empty result means that neither loading nor the frame reported anything.
  std::string run(const std::string& body)
  {
    const std::string loaded = load("entity PISTOL items\\pistol pos 2 1 2 chunkend\n"
                                    "entity BLASTER items\\blaster pos 2 1 -2 chunkend\n"
                                    "entity BOMB items\\bomb pos 3 1 3 chunkend\n"
                                    "entity GEM items\\gem pos 4 1 4 chunkend\n"
                                    "entity EYE items\\eye pos 0 2 0 chunkend\n"
                                    "entity PROP items\\prop pos 1 1 1 chunkend\n",
                                    "object _items global\nstatic 64\nfunction _items()\n" + body + "ret\nend\n");
    frames(1);
    return loaded + reports;
  }

  // Reads x, y and z from rising offsets. A vector result has z on top of the stack, so the
  // scripts pop to offset + 8 first, then + 4, then the offset itself.
  vector3d script_vec(int offset) const
  {
    return {script_num(offset), script_num(offset + 4), script_num(offset + 8)};
  }
  // The static holds a handle word and not a pointer, so it is looked up to get the entity.
  entity* script_entity(int offset) const { return script_handles::find_as<entity>(script_word(offset)); }
  // Null when the entity is missing and also when it is of another class.
  thrown_item* bomb() const { return dynamic_cast<thrown_item*>(named_item("BOMB")); }
  gun* pistol() const { return dynamic_cast<gun*>(named_item("PISTOL")); }
};

// Writes one method call: the object, its arguments in order, then the call. For example, GEM with
// no pushes and get_count() becomes "psh obj item GEM" followed by "bsl item" with the signature.
// A result stays on the stack, so the caller has to append the pop that stores it.
std::string call(const std::string& value, const std::string& pushes, const std::string& signature)
{
  return "psh obj item " + value + "\n" + pushes + "bsl item \"" + signature + "\"\n";
}
} // namespace

// Chains the setters and getters into one body, so a single load covers them. GEM is neither a gun
// nor a thrown item, yet set_damage on it has to pass without a report, which the empty reports
// check proves.
TEST_F(item_lib_scripts, counts_launch_data_and_damage_are_set_as_the_script_gives_them)
{
  const std::string body = call("GEM", "psh imm 2.9\n", "set_count(num)") + call("GEM", "", "get_count()") +
                           "pop static _items 0\n" + call("GEM", "psh imm 1.5\n", "set_pickup_time(num)") +
                           call("BOMB", "psh imm 3\npsh imm 0\npsh imm 4\n", "set_launch_vec(vector3d)") +
                           call("BOMB", "", "get_launch_vec()") + "pop static _items 12\npop static _items 8\n"
                           "pop static _items 4\n" + call("BOMB", "psh imm 7.5\n", "set_launch_force(num)") +
                           call("BOMB", "", "get_launch_force()") + "pop static _items 16\n" +
                           call("PISTOL", "psh imm 12.7\n", "set_damage(num)") +
                           call("BOMB", "psh imm -3.9\n", "set_damage(num)") +
                           call("GEM", "psh imm 99\n", "set_damage(num)");
  const std::string reports = run(body);
  EXPECT_EQ(reports, "");
  EXPECT_EQ(script_num(0), 2.0f) << "2.9 is truncated";
  EXPECT_EQ(named_item("GEM")->get_count(), 2);
  // One frame is 1/60 of a second, about 0.0167, which fits the tolerance of 0.02.
  EXPECT_NEAR(named_item("GEM")->get_pickup_delay(), 1.5f, 0.02f) << "at most one frame counted down";
  // The vector 3 0 4 has length 5 and is stored at length one, as 0.6 0 0.8.
  const vector3d v = script_vec(4);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  EXPECT_EQ(script_num(16), 7.5f);
  ASSERT_NE(pistol(), nullptr);
  EXPECT_EQ(pistol()->damage, 12);
  ASSERT_NE(bomb(), nullptr);
  // The fraction is cut off toward zero: -3.9 gives -3, where rounding down would give -4.
  EXPECT_EQ(bomb()->damage, -3);
}

// Brought to length one, this vector would read back as y = 1. The expected 1e-6 shows that the
// scaling is skipped for a length this small.
TEST_F(item_lib_scripts, a_launch_vector_too_short_to_turn_is_stored_as_it_is)
{
  ASSERT_EQ(run(call("BOMB", "psh imm 0\npsh imm 1e-6\npsh imm 0\n", "set_launch_vec(vector3d)")), "");
  EXPECT_FLOAT_EQ(bomb()->launch_vec.y, 1e-6f);
  EXPECT_FLOAT_EQ(bomb()->launch_vec.z, 0.0f);
}

// Functions of one kind of item called on another report it and leave their neutral result.
TEST_F(item_lib_scripts, functions_of_another_kind_of_item_report_and_leave_neutral_results)
{
  // The value carries its script type, and that decides which complaint comes. PROP pushed as an
  // entity arrives and is refused as not an item, while PROP pushed as an item arrives as a null
  // value, so the function never sees the entity.
  struct
  {
    const char* value;
    const char* signature;
    const char* complaint;
  } const cases[] = {
    {"item GEM", "get_owner()", "$GEM.get_owner(): not a hand-held item"},
    {"item GEM", "get_visual_item()", "$GEM.get_visual_item(): not a hand-held item"},
    {"item PISTOL", "get_launch_force()", "$PISTOL.get_launch_force(): not a thrown item"},
    {"item GEM", "get_last_grenade_spawned()", "$GEM.get_last_grenade_spawned(): not a thrown item"},
    {"entity PROP", "get_count()", "$PROP.get_count(): not an item"},
    {"item PROP", "get_count()", "item::get_count(): the entity value is null, unset or stale"},
  };
  std::string body;
  int offset = 0;
  for (const auto& c : cases)
  {
    const std::string at = std::to_string(offset);
    // The static is set to 5 before the call, so a zero read afterwards must come from the call's
    // own result and not from a static nobody wrote. The six cases use offsets 0 to 20.
    body += "psh imm 5\npop static _items " + at + "\npsh obj " + c.value + "\nbsl item \"" + c.signature +
            "\"\npop static _items " + at + "\n";
    offset += 4;
  }
  // The vector goes to offsets 32 to 40, clear of the table's statics. Only its x word is set to 5
  // beforehand, which is why only x is checked below.
  body += "psh imm 5\npop static _items 32\n" + call("PISTOL", "", "get_launch_vec()") +
          "pop static _items 40\npop static _items 36\npop static _items 32\n";
  const std::string reports = run(body);
  offset = 0;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.signature);
    EXPECT_TRUE(contains(reports, c.complaint)) << reports;
    // Compared as a raw word because a null handle and the number 0.0 are both all zero bits, so
    // one check fits each signature in the table.
    EXPECT_EQ(script_word(offset), 0u);
    offset += 4;
  }
  EXPECT_TRUE(contains(reports, "$PISTOL.get_launch_vec(): not a thrown item")) << reports;
  EXPECT_EQ(script_num(32), 0.0f);
}

TEST_F(item_lib_scripts, hand_held_items_are_drawn_and_holstered_on_the_limbs_given)
{
  // The limb names go to PISTOL, but draw and holster go to GEM, which get_owner refuses as not
  // hand-held. These two calls must stay silent on it.
  const std::string reports = run(call("PISTOL", "psh str \"BIP01 L HAND\"\n", "set_drawn_limb(str)") +
                                  call("PISTOL", "", "get_owner()") + "pop static _items 0\n" +
                                  call("PISTOL", "psh str \"BIP01 SPINE\"\n", "set_holster_limb(str)") +
                                  call("GEM", "", "draw()") + call("GEM", "", "holster()"));
  EXPECT_EQ(reports, "");
  ASSERT_NE(pistol(), nullptr);
  EXPECT_EQ(pistol()->drawn_limb, stringx("BIP01 L HAND"));
  EXPECT_EQ(pistol()->holster_limb, stringx("BIP01 SPINE"));
  EXPECT_FALSE(pistol()->is_drawn()) << "holstered last";
  EXPECT_EQ(script_word(0), 0u) << "a gun lying in the room has no owner";
}

TEST_F(item_lib_scripts, the_thrown_items_shared_target_is_set_and_held_by_handle)
{
  // The pushes fill the signature from left to right: GEM, the point 1 2 3, then the normal 0 1 0.
  // That gives the z of 3 and the y of 1 checked below.
  ASSERT_EQ(run("psh obj entity GEM\npsh imm 1\npsh imm 2\npsh imm 3\npsh imm 0\npsh imm 1\npsh imm 0\n"
                "bsl _global_slc \"set_target_info(entity,vector3d,vector3d)\"\n"),
            "");
  EXPECT_TRUE(thrown_item::target_valid);
  EXPECT_EQ(static_cast<entity*>(thrown_item::target_ent), named_item("GEM"));
  EXPECT_FLOAT_EQ(thrown_item::target_hit.z, 3.0f);
  EXPECT_FLOAT_EQ(thrown_item::target_norm.y, 1.0f);
  // The target is kept as a handle, so it turns null once its entity is destroyed instead of
  // pointing at freed memory.
  world->destroy_entity(named_item("GEM"));
  EXPECT_EQ(static_cast<entity*>(thrown_item::target_ent), nullptr) << "a target that goes is forgotten";
  // The target is static and outlives the level, so the flag is cleared for the tests that follow.
  thrown_item::target_valid = false;
}

TEST_F(item_lib_scripts, create_item_makes_the_bare_name_and_refuses_what_is_no_item)
{
  // Three requests share one body: a real item, an entity that is no item, and a file that does
  // not exist. The four backslashes in the source leave two in the script text.
  const std::string reports = run("psh str \"items\\\\gem.ent\"\nbsl _global_slc \"create_item(str)\"\n"
                                  "pop static _items 0\n"
                                  "psh str \"items\\\\prop.ent\"\nbsl _global_slc \"create_item(str)\"\n"
                                  "pop static _items 4\n"
                                  "psh str \"items\\\\nothing\"\nbsl _global_slc \"create_item(str)\"\n"
                                  "pop static _items 8\n");
  entity* made = script_entity(0);
  ASSERT_NE(made, nullptr) << reports;
  EXPECT_TRUE(made->is_an_item());
  // rfind from position 0 can match only at the start, so this tests for a prefix. The item gets a
  // generated name, not GEM, and is reached here through its handle.
  EXPECT_EQ(std::string(made->get_name().c_str()).rfind("_ENTID_", 0), 0u) << made->get_name().c_str();
  // The complaints give the bare name in capitals, without the folder or the extension that the
  // script passed.
  EXPECT_TRUE(contains(reports, ": entity PROP is not an item")) << reports;
  EXPECT_EQ(script_word(4), 0u);
  EXPECT_TRUE(contains(reports, ": entity NOTHING could not be made")) << reports;
  EXPECT_EQ(script_word(8), 0u);
}

TEST_F(item_lib_scripts, to_item_and_to_scanner_convert_only_their_kinds)
{
  const std::string reports = run("psh obj entity GEM\nbsl _global_slc \"to_item(entity)\"\npop static _items 0\n"
                                  "psh obj entity PROP\nbsl _global_slc \"to_item(entity)\"\npop static _items 4\n"
                                  "psh obj entity EYE\nbsl _global_slc \"to_scanner(entity)\"\npop static _items 8\n"
                                  "psh obj entity GEM\nbsl _global_slc \"to_scanner(entity)\"\npop static _items 12\n");
  // The conversion hands back the very entity it was given, so the handle must lead to the same
  // pointer the world returns for the name.
  EXPECT_EQ(script_entity(0), named_item("GEM"));
  EXPECT_TRUE(contains(reports, "to_item(): PROP is not a item")) << reports;
  EXPECT_EQ(script_word(4), 0u);
  EXPECT_EQ(script_entity(8), world->get_entity(stringx("EYE")));
  EXPECT_TRUE(contains(reports, "to_scanner(): GEM is not a scanner")) << reports;
  EXPECT_EQ(script_word(12), 0u);
}

// A value over 255 wraps and is not held at 255: 300 is 256 + 44, so alpha becomes 44. The other
// three values fit a byte and come through unchanged.
TEST_F(item_lib_scripts, a_scanners_colour_keeps_the_low_bits_of_each_channel)
{
  ASSERT_EQ(run("psh obj scanner EYE\npsh imm 255\npsh imm 128\npsh imm 0\npsh imm 300\n"
                "bsl scanner \"set_color(num,num,num,num)\"\n"),
            "");
  auto* eye = dynamic_cast<scanner*>(world->get_entity(stringx("EYE")));
  ASSERT_NE(eye, nullptr);
  const color32 c = eye->get_beam_color();
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 128);
  EXPECT_EQ(c.b, 0);
  EXPECT_EQ(c.a, 44);
}

TEST_F(item_lib_scripts, the_muzzle_follows_the_gun)
{
  // Both readings happen in one script pass with no frame between them, so the muzzle has to be
  // worked out from the gun's position at the time of the call. The gun at z 2 puts it at 3; moved
  // to 0 1 -3, it puts it at -2.
  const std::string body = "psh obj gun PISTOL\nbsl gun \"get_muzzle_pos()\"\npop static _items 8\n"
                           "pop static _items 4\npop static _items 0\n"
                           "psh obj entity PISTOL\npsh imm 0\npsh imm 1\npsh imm -3\n"
                           "bsl entity \"set_rel_position(vector3d)\"\n"
                           "psh obj gun PISTOL\nbsl gun \"get_muzzle_pos()\"\npop static _items 20\n"
                           "pop static _items 16\npop static _items 12\n";
  ASSERT_EQ(run(body), "");
  const vector3d before = script_vec(0);
  const vector3d after = script_vec(12);
  EXPECT_FLOAT_EQ(before.x, 2.0f);
  EXPECT_FLOAT_EQ(before.z, 3.0f) << "a metre ahead of the gun at z 2";
  EXPECT_FLOAT_EQ(after.x, 0.0f);
  EXPECT_FLOAT_EQ(after.z, -2.0f);
}

TEST_F(item_lib_scripts, only_a_blaster_has_blaster_beams)
{
  const std::string reports = run("psh imm 5\npop static _items 0\npsh obj gun PISTOL\n"
                                  "bsl gun \"get_blaster_beam()\"\npop static _items 0\n"
                                  "psh imm 5\npop static _items 4\npsh obj gun BLASTER\n"
                                  "bsl gun \"get_blaster_beam()\"\npop static _items 4\n");
  // The first and last match are the same when the text occurs once, but also when it does not
  // occur at all. The next check rules out the second case.
  EXPECT_EQ(reports.find("is not a blaster"), reports.rfind("is not a blaster")) << "the pistol only: " << reports;
  EXPECT_TRUE(contains(reports, "gun::get_blaster_beam(): PISTOL is not a blaster")) << reports;
  EXPECT_EQ(script_word(0), 0u);
  EXPECT_EQ(script_word(4), 0u) << "a blaster that fired nothing has no beam";
}

// The weapon's fly script runs once for each grenade, from the next script pass, with the
// grenade; clearing the grenade ends it. A weapon whose function is missing flies without.
TEST_F(item_lib_scripts, a_fly_script_starts_with_each_grenade_and_ends_with_it)
{
  // FLIER names a function the script has and LOST names one it lacks. Apart from that and the
  // launch force the two weapons are set up alike.
  disc.write("items\\flier.ent", "NEWENT\nnode flier\nthrown\nchunkend\n");
  disc.write("items\\flier.enx", write_item_section({"THROWN", 1}) +
                                     write_thrown_item_effects_section("throw:\nfly_script bomb_flies\n"
                                                                       "launch_force 1\nchunkend\n"));
  known("flier");
  disc.write("items\\lost.ent", "NEWENT\nnode lost\nthrown\nchunkend\n");
  disc.write("items\\lost.enx", write_item_section({"THROWN", 1}) +
                                    write_thrown_item_effects_section("throw:\nfly_script nobody_has_me\nchunkend\n"));
  known("lost");
  // The constructor zeroes two counters. Each start of bomb_flies stores its grenade in static 0
  // and adds one to static 4, then its loop adds one to static 8 and waits a frame, so static 8
  // tells how long the thread has lived.
  const std::string loaded = load("entity FLIER items\\flier pos 3 1 3 chunkend\n"
                                  "entity LOST items\\lost pos 3 1 -3 chunkend\n",
                                  "object _items global\nstatic 64\nfunction _items()\npsh imm 0\npop static _items 4\n"
                                  "psh imm 0\npop static _items 8\nret\nend\n"
                                  "function bomb_flies(entity)\npsh local -4\npop static _items 0\n"
                                  "psh static _items 4\npsh imm 1\nadd\npop static _items 4\n"
                                  "flying:\npsh static _items 8\npsh imm 1\nadd\npop static _items 8\n"
                                  "bsl \"wait_frame()\"\nbra flying\nret\nend\n");
  ASSERT_EQ(loaded, "");
  // The constructor has to run before the grenades are thrown, or it would zero the counters
  // afterwards.
  frames(1);
  auto* flier = dynamic_cast<thrown_item*>(named_item("FLIER"));
  auto* lost = dynamic_cast<thrown_item*>(named_item("LOST"));
  ASSERT_NE(flier, nullptr);
  ASSERT_NE(lost, nullptr);
  for (thrown_item* t : {flier, lost})
  {
    t->set_owner(hero());
    t->set_count(5);
    // This is what spawns the grenade that last_grenade_spawned leads to below.
    t->apply_effects(hero());
  }
  EXPECT_EQ(script_num(4), 0.0f) << "queued for the next script pass";
  frames(3);
  EXPECT_EQ(script_num(4), 1.0f) << "one thread, for the flier's grenade only";
  EXPECT_EQ(script_entity(0), static_cast<entity*>(flier->last_grenade_spawned));
  EXPECT_NE(static_cast<grenade*>(lost->last_grenade_spawned), nullptr) << "flies without its script";
  const float flown = script_num(8);
  // The bound is 2 for three frames, which leaves one frame for the thread to start.
  EXPECT_GE(flown, 2.0f);
  thrown_item::clear_all();
  frames(3);
  // A thread still alive would have raised the count in these three frames.
  EXPECT_EQ(script_num(8), flown) << "cleared with its grenade";
  // The fixture's reports gather loading and the frames since, so this also shows that LOST's
  // missing function causes no complaint.
  EXPECT_EQ(reports, "");
}
