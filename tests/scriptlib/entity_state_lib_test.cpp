/*
 * Runs one assembled script on a small level and checks from C++ what its entity calls left
 * behind. The test sets up damage interfaces and starting flags, then two frames carry the script
 * to its end. Results come back as statics, read by byte offset, and as state read from the named
 * entities, so offsets and names have to change in script and test together.
 */
#include "object_lib_fixture.h"

#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "script/script.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Statics: 0 IN's region name; 4 OUT's; 8 and 12 in_sector at and beyond the limit; 16 to
// 28 the comparisons ==same, ==other, !=same, !=other.
const char state_script[] = R"sx(object _objects global
static 32
function _objects()
bsl "wait_frame()"
psh obj entity IN
bsl entity "get_sector_name()"
pop static _objects 0
psh obj entity OUT
bsl entity "get_sector_name()"
pop static _objects 4
psh obj entity IN
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 1
psh imm 1
bsl entity "in_sector(vector3d,vector3d,num)"
pop static _objects 8
psh obj entity IN
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 1
psh imm 0.5
bsl entity "in_sector(vector3d,vector3d,num)"
pop static _objects 12
psh obj entity IN
psh obj entity IN
bsl entity "operator==(entity)"
pop static _objects 16
psh obj entity IN
psh obj entity OUT
bsl entity "operator==(entity)"
pop static _objects 20
psh obj entity IN
psh obj entity IN
bsl entity "operator!=(entity)"
pop static _objects 24
psh obj entity IN
psh obj entity OUT
bsl entity "operator!=(entity)"
pop static _objects 28
psh obj entity SIG
psh imm 5
bsl entity "raise_generic_signal(num)"
psh obj entity SIG2
psh imm 2.9
bsl entity "raise_generic_signal(num)"
psh obj entity SIG3
psh imm 0
bsl entity "raise_generic_signal(num)"
psh obj entity SIG3
psh imm 6
bsl entity "raise_generic_signal(num)"
psh obj entity FLAGS
psh imm 0
bsl entity "set_targetting(num)"
psh obj entity FLAGS
psh imm 1
bsl entity "set_targetting(num)"
psh obj entity FLAGS
psh imm 1
bsl entity "set_hires_shadow(num)"
psh obj entity FLAGS
psh imm 0.5
bsl entity "set_invulnerable(num)"
psh obj entity HIDDEN
psh imm 0
bsl entity "set_visible(num)"
psh obj entity FLAGS
psh imm 1
bsl entity "set_active(num)"
psh obj entity DIRECTED
psh imm 3.7
psh imm 0
psh imm 0
psh imm 5
bsl entity "apply_directed_damage(num,vector3d)"
psh obj entity BLAST
psh imm 2
psh imm 0
psh imm 1
psh imm 0
psh imm 7
psh imm 8
psh imm 9
bsl entity "apply_explosive_damage(num,vector3d,vector3d)"
psh obj entity TOUCH
psh imm 0.9
bsl entity "apply_damage(num)"
psh obj entity HERO
bsl entity "seriously_kill()"
psh obj entity FLAGS
bsl entity "reset()"
psh obj entity FLAGS
bsl entity "start()"
ret
end
)sx";

class entity_state_lib : public object_lib_level
{
protected:
  // Gives the entity 100 of 100 hit points and returns the interface, whose last hit is read once
  // the script has run. The name has to exist in the loaded level, because the result of named is
  // dereferenced at once.
  damage_interface& damageable(const char* name)
  {
    damage_interface* d = named(name)->create_damage_ifc();
    d->set_max_hit_points(100);
    d->set_hit_points(100);
    return *d;
  }
  // A static holds a string as a handle, so its word is looked up among the script handles. A word
  // that names no string yields a marker text, and the comparison then fails readably instead of
  // reading through a null pointer.
  std::string text_at(int offset)
  {
    const auto* s = script_handles::find_as<script_string>(word(offset));
    return s ? s->text.c_str() : "(no string)";
  }
};

TEST_F(entity_state_lib, regions_comparisons_flags_signals_and_damage)
{
  std::string lines = "entity HERO_START levels\\start pos 0 0 -3 chunkend\n"
                      "entity IN levels\\prop pos 0 1 1 chunkend\n"
                      "entity OUT levels\\prop pos 20 1 0 chunkend\n";
  // All eight stand at 0 1 0. For BLAST that matters: the script puts the explosion at the same
  // point, which makes the direction of its hit zero.
  for (const char* name : {"SIG", "SIG2", "SIG3", "FLAGS", "HIDDEN", "DIRECTED", "BLAST", "TOUCH"})
    lines += std::string("entity ") + name + " levels\\prop pos 0 1 0 chunkend\n";
  load(state_script, lines);
  ASSERT_TRUE(script::gso && world->get_hero_ptr(0)) << reports;
  damage_interface& directed = damageable("DIRECTED");
  damage_interface& blast = damageable("BLAST");
  damage_interface& touch = damageable("TOUCH");
  damage_interface& hero = damageable("HERO");
  // Age 3 and a visible HIDDEN are set first, so that the checks below show the script's work and
  // not the state after loading.
  named("FLAGS")->set_age(3.0f);
  named("HIDDEN")->set_visible(true);
  god_mode_cheat = true;
  // The script opens with wait_frame(), so the first frame stops there and the second runs the
  // rest.
  frame();
  frame();
  EXPECT_EQ(text_at(0), "room");
  EXPECT_EQ(text_at(4), "none");
  // Both calls pass the vectors 0 0 0 and 0 0 1 and differ only in the limit, 1 and then 0.5. The
  // answer is a number, not a plain 0 or 1.
  EXPECT_FLOAT_EQ(num(8), 1.5707964f) << "equal to the limit is not beyond it";
  EXPECT_FLOAT_EQ(num(12), 0.0f);
  EXPECT_FLOAT_EQ(num(16), 1.0f);
  EXPECT_FLOAT_EQ(num(20), 0.0f);
  EXPECT_FLOAT_EQ(num(24), 0.0f);
  EXPECT_FLOAT_EQ(num(28), 1.0f);

  // The signal id is 23 plus the truncated number: 5 gives 28, and 2.9 becomes 2 and gives 25.
  EXPECT_TRUE(named("SIG")->signal_raised(28)) << "5 raises GENERIC_SIGNAL_5";
  EXPECT_TRUE(named("SIG2")->signal_raised(25)) << "2.9 raises GENERIC_SIGNAL_2";
  for (unsigned id = 24; id <= 28; ++id)
    EXPECT_FALSE(named("SIG3")->signal_raised(id)) << id;
  EXPECT_NE(reports.find("$SIG3.raise_generic_signal(): 0.000not supported.  Use 1 to 4."), std::string::npos)
      << reports;
  EXPECT_NE(reports.find("$SIG3.raise_generic_signal(): 6.000not supported.  Use 1 to 4."), std::string::npos);

  entity* flags = named("FLAGS");
  EXPECT_FALSE(flags->get_ext_flag(EXFLAG_NOT_TARGETABLE));
  EXPECT_TRUE(flags->get_ext_flag(EXFLAG_BEAMABLE)) << "made beamable";
  EXPECT_TRUE(flags->get_flag(EFLAG_CAST_SHADOW));
  // The script passed 0.5, which is enough here: the number is not truncated first, as the damage
  // amounts are.
  EXPECT_TRUE(flags->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_TRUE(flags->is_active());
  EXPECT_FLOAT_EQ(flags->get_age(), 0.0f) << "reset";
  EXPECT_FALSE(named("HIDDEN")->is_visible());

  EXPECT_EQ(directed.get_last_hit().type, DAMAGE_DIRECTED);
  EXPECT_EQ(directed.get_last_hit().amount, 3) << "truncated";
  EXPECT_FLOAT_EQ(directed.get_last_hit().direction.z, 5.0f) << "not normalised";
  EXPECT_EQ(blast.get_last_hit().type, DAMAGE_EXPLOSIVE);
  EXPECT_FLOAT_EQ(blast.get_last_hit().direction.length(), 0.0f) << "from its own position: a zero direction";
  EXPECT_FLOAT_EQ(blast.get_last_hit().second.z, 9.0f) << "the extra vector";
  EXPECT_FALSE(touch.get_last_hit().valid) << "0.9 is an amount of 0, ignored";
  EXPECT_EQ(hero.get_last_hit().amount, 32000) << "a kill reaches a hero in god mode";
  EXPECT_TRUE(god_mode_cheat) << "and the cheat stays on";
  // The cheat is a global that outlives the fixture, so it is cleared for the tests that run later
  // in the same process.
  god_mode_cheat = false;
}
} // namespace
