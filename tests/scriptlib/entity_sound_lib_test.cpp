/*
 * Checks two groups of script calls: those that fade and kill lights, and those that create, play
 * and group the sounds of entities. Each test runs one script, steps frames of 0.25 s and compares
 * the statics with the state of the light, the sound component or the sound library. Results pass
 * through the statics as handles or numbers, which the tests turn back into objects. Both scripts
 * also make calls on an entity that lacks what the call needs, a light or a sound component, to
 * show that it is left alone.
 */
#include "object_lib_fixture.h"

#include "console/dvd.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "script/script.h"
#include "support/sound_fixture.h"
#include "tools/entity_section_writer.h"
#include "entity/light_source.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A light made at (1, 2, 3) (static 0) takes category 3 (and 0 and 40, which are none) and
// fades its colour to (0, 0.5, 1), its additive colour to (0.2, 0.2, 0.2) over two seconds
// (static 4 set at the end) and its ranges to 5 and 20 over one (8). PROP, no light, is asked
// the same (12 set after its fade of no time) and to be killed as a light; the light is killed
// a frame after its fade (16).
const char light_script[] = R"sx(object _objects global
static 20
function _objects()
psh imm 0
pop static _objects 4
psh imm 0
pop static _objects 8
psh imm 0
pop static _objects 12
psh imm 0
pop static _objects 16
psh str "lamp"
psh imm 1
psh imm 2
psh imm 3
bsl _global_slc "create_light(str,vector3d)"
pop static _objects 0
psh static _objects 0
psh imm 3
bsl entity "add_light_category(num)"
psh static _objects 0
psh imm 0
bsl entity "add_light_category(num)"
psh static _objects 0
psh imm 40
bsl entity "add_light_category(num)"
spn func _objects fade
spn func _objects range
spn func _objects not_light
ret
end
function fade()
psh static _objects 0
psh imm 0
psh imm 0.5
psh imm 1
psh imm 0.2
psh imm 0.2
psh imm 0.2
psh imm 2
bsl entity "wait_change_color(vector3d,vector3d,num)"
psh imm 1
pop static _objects 4
bsl "wait_frame()"
psh static _objects 0
bsl _global_slc "kill_light(entity)"
psh imm 1
pop static _objects 16
ret
end
function range()
psh static _objects 0
psh imm 5
psh imm 20
psh imm 1
bsl entity "wait_change_range(num,num,num)"
psh imm 1
pop static _objects 8
ret
end
function not_light()
psh obj entity PROP
psh imm 3
bsl entity "add_light_category(num)"
psh obj entity PROP
psh imm 5
psh imm 20
psh imm 0
bsl entity "wait_change_range(num,num,num)"
psh imm 1
pop static _objects 12
psh obj entity PROP
bsl _global_slc "kill_light(entity)"
ret
end
)sx";

class entity_light_lib : public object_lib_level
{
};

// The first frame starts the fades, so n frames later n x 0.25 s have passed: the ranges end after
// four and the colours after eight.
TEST_F(entity_light_lib, fades_reach_their_targets_in_the_frame_their_time_ends_on_light_sources_only)
{
  load(light_script, "entity PROP levels\\prop pos 1 0 1 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  // Drops what loading reported, so the messages found below come from running the script.
  reports.clear();
  frame();
  // The static holds a handle, which held() turns into the entity. After the light is killed, the
  // test asks the handle and the world's list, no longer this pointer.
  auto* light = dynamic_cast<light_source*>(held(0));
  ASSERT_NE(light, nullptr) << reports;
  EXPECT_EQ(light->get_abs_position().y, 2.0f) << "made at the point";
  // Category n is bit n - 1, so 3 gives 1 << 2 = 4. The 1 is there without any call from the
  // script.
  EXPECT_EQ(light->get_properties().light_categories, 1u | 4u) << "category 3 is bit value 4; 0 and 40 are none";
  EXPECT_EQ(light->get_color().r, 1.0f) << "the first call only starts the fade";
  EXPECT_NE(reports.find("PROP is not a light source."), std::string::npos) << reports;
  frame();
  // Unlike a call that finishes at once, this wait takes one frame even with duration 0, and it
  // lets the thread go on although PROP has no ranges to change.
  EXPECT_EQ(num(12), 1.0f) << "a fade of no time ends at its first repeat";
  for (int i = 0; i < 3; ++i)
    frame();
  EXPECT_EQ(num(8), 1.0f) << "the ranges' second has gone";
  EXPECT_EQ(light->get_near_range(), 5.0f);
  EXPECT_EQ(light->get_cutoff_range(), 20.0f);
  // The inverse width has to follow the two ranges: 20 - 5 = 15. It is derived data and would be
  // stale if the fade changed the ranges alone.
  EXPECT_FLOAT_EQ(light->get_properties().inv_range_width, 1.0f / 15.0f);
  for (int i = 0; i < 3; ++i)
    frame();
  EXPECT_EQ(num(4), 0.0f) << "1.75 seconds of 2";
  // After seven of eight steps the fraction is 0.875, and green has gone from 1 toward 0.5 by
  // 0.875 x 0.5, to 0.5625.
  EXPECT_FLOAT_EQ(light->get_color().g, 1.0f - 0.875f * 0.5f);
  frame();
  EXPECT_EQ(num(4), 1.0f) << "two seconds";
  const color c = light->get_color();
  const color a = light->get_additive_color();
  // Exact comparison is possible because the last step lands on the target itself, without the
  // rounding of an interpolated value.
  EXPECT_EQ(c.r, 0.0f);
  EXPECT_EQ(c.g, 0.5f);
  EXPECT_EQ(c.b, 1.0f);
  // The script passes three components for a colour, and the alpha fades to 0 along with them.
  EXPECT_EQ(c.a, 0.0f);
  EXPECT_FLOAT_EQ(a.r, 0.2f);
  EXPECT_EQ(a.a, 0.0f);
  // Counted before the frame that kills the light, so the check does not depend on how many other
  // lights the level has.
  const std::size_t lights = world->get_light_sources().size();
  frame();
  EXPECT_EQ(num(16), 1.0f);
  EXPECT_EQ(world->get_light_sources().size(), lights - 1) << "the light killed";
  EXPECT_EQ(held(0), nullptr) << "and gone";
  EXPECT_NE(reports.find("kill_light(): $PROP is not a light source"), std::string::npos) << reports;
  EXPECT_NE(named("PROP"), nullptr) << "the entity that is no light stays";
}

// SPEAKER has no sound component; NOISY's kind has a group "HITS". Statics: 0 SPEAKER's group
// sound (none); 4 the handle of the sound it created; 8 the 3D sound it played; 12 NOISY's
// sound of the group added; 16 the stream slot; 20 set after the kill.
const char sound_script[] = R"sx(object _objects global
static 24
function _objects()
psh imm 0
pop static _objects 20
psh str "BLIP"
bsl _global_slc "load_sound(str)"
pop static _objects 0
psh str "HUM"
bsl _global_slc "load_sound(str)"
pop static _objects 0
psh obj entity SPEAKER
psh str "HITS"
psh imm 1
psh imm 1
bsl entity "play_3d_ent_sound_group(str,num,num)"
pop static _objects 0
psh obj entity SPEAKER
psh str "sounds\\BLIP.wav"
bsl entity "play_ent_sound(str)"
psh obj entity SPEAKER
psh str "HUM"
bsl entity "create_ent_sound(str)"
pop static _objects 4
psh obj entity SPEAKER
psh str "BLIP"
psh imm 0.5
psh imm 1.5
bsl entity "play_3d_ent_sound(str,num,num)"
pop static _objects 8
psh obj entity NOISY
psh str "NEW"
psh str "HIT_B"
psh imm 1
psh imm 1
bsl entity "add_sound_group(str,str,num,num)"
psh obj entity NOISY
psh str "NEW"
psh str "sounds\\HIT_A.wav"
psh imm 2
psh imm 2
psh imm 3
psh imm 9
bsl entity "add_sound_group_ranged(str,str,num,num,num,num)"
psh obj entity NOISY
psh str "OTHER"
psh str "HIT_A"
psh imm 1
psh imm 0.5
psh imm -1
psh imm -1
psh imm 1.5
psh imm 0.25
bsl entity "add_sound_group_pitched(str,str,num,num,num,num,num,num)"
psh obj entity SPEAKER
psh str "NEW"
psh str "HIT_B"
psh imm 1
psh imm 1
bsl entity "add_sound_group(str,str,num,num)"
psh obj entity NOISY
psh str "NEW"
psh imm 1
psh imm 1
bsl entity "play_3d_ent_sound_group(str,num,num)"
pop static _objects 12
psh obj entity SPEAKER
psh str "anything"
bsl entity "create_ent_stream(str)"
pop static _objects 16
bsl "wait_frame()"
psh obj entity SPEAKER
psh static _objects 4
bsl entity "kill_ent_sound(num)"
psh imm 1
pop static _objects 20
ret
end
)sx";

class entity_sound_lib : public object_lib_level
{
protected:
  // The level and the sound code read from the same root, so the bank and NOISY's files must be on
  // the disc before a test calls load().
  entity_sound_lib()
  {
    // The level's files and its sounds on one disc.
    console::dvd::set_root(disc.disc.path());
    // HUM is a looping sound, so it would not end by itself; BLIP and the two hits do.
    sound.write_bank({tone_source("HIT_A", 440.0f, 0.5f), tone_source("HIT_B", 550.0f, 0.5f),
                      tone_source("BLIP", 700.0f, 0.2f), tone_source("HUM", 300.0f, 0.5f, SOX_FLAG_LOOP)},
                     disc.disc);
    sound.reset();
    disc.write("levels\\noisy.ent", "ENTITY\n");
    // The section gives NOISY a sound component and a group table as soon as it is loaded.
    // SPEAKER's kind has none, which is the difference the test relies on.
    disc.write("levels\\noisy.enx",
               "sound_interface:\n" + write_sound_interface_section(-1, {{"HITS", 0, false, {{"HIT_A"}}}}) +
                   "chunkend\n");
  }

  // A member of this class, so it is destroyed before the inherited disc that holds its bank.
  sound_fixture sound;
};

// The first frame runs the script up to its wait_frame, with all the creating, playing and adding;
// the second runs the kill. The handle is therefore checked once alive and once stopped.
TEST_F(entity_sound_lib, entity_sounds_are_created_played_and_stopped_and_groups_join_the_shared_table)
{
  load(sound_script, "entity SPEAKER levels\\prop pos 1 0 1 chunkend\n"
                     "entity NOISY levels\\noisy pos -1 0 1 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  entity* speaker = named("SPEAKER");
  entity* noisy = named("NOISY");
  ASSERT_TRUE(speaker && noisy && noisy->sound_ifc()) << reports;
  ASSERT_NE(noisy->sound_ifc()->get_sound_groups(), nullptr) << reports;
  frame();
  // Static 0 held the results of the two load_sound calls before, so the 0 was written by the
  // group call.
  EXPECT_EQ(num(0), 0.0f) << "no sound component, no group sound";
  ASSERT_NE(speaker->sound_ifc(), nullptr) << "made by the plays that need one";
  EXPECT_EQ(speaker->sound_ifc()->get_sound_groups(), nullptr) << "so it has no table and adds nothing";
  const unsigned int emitter = speaker->sound_ifc()->get_current_emitter();
  EXPECT_NE(emitter, 0u);
  const float created = num(4);
  ASSERT_GT(created, 0.0f) << "pushed as a number";
  // A float holds whole numbers exactly up to 2^24 = 16777216, while 16777217 would round to its
  // neighbour. Below the limit the cast gives back the same handle, so kill_ent_sound(num) can
  // find the sound.
  ASSERT_LT(created, 16777216.0f) << "exactly";
  const auto handle = static_cast<unsigned int>(created);
  EXPECT_EQ(soxGetSoundStatus(handle), SOX_STATUS_READY) << "attached, not started";
  EXPECT_EQ(soxGetSoundEmitter(handle), emitter);
  EXPECT_NE(num(8), 0.0f);
  EXPECT_FLOAT_EQ(soxGetSoundParam(static_cast<unsigned int>(num(8)), SOX_PARAM_PITCH), 1.5f);
  // Read as a raw word and not through num(), since the slot holds a stream handle and not a
  // number.
  EXPECT_EQ(word(16), 0u) << "a zero stream slot";

  shared_sound_group& table = *noisy->sound_ifc()->get_sound_groups();
  sound_group* added = table.find(pstring("NEW"));
  sound_group* other = table.find(pstring("OTHER"));
  ASSERT_TRUE(added && other && table.find(pstring("HITS")));
  // Entries keep the order in which they were added: HIT_B from the plain call is 0, HIT_A from
  // the ranged call is 1.
  ASSERT_EQ(added->entries.size(), 2u);
  EXPECT_EQ(added->entries[0].voice, 1) << "voice 1 is a voice line";
  // The second number after the sound's name is the voice: 1 in the plain call, 2 in the ranged
  // one, 0.5 in the pitched one. Of these, 1 is kept and the others are stored as 0.
  EXPECT_EQ(added->entries[1].voice, 0) << "voice 2 is not";
  // The script named it "sounds\\HIT_A.wav"; folder and extension are removed, so both spellings
  // lead to the same sound.
  EXPECT_TRUE(added->entries[1].name == pstring("HIT_A")) << "the bare name";
  EXPECT_NE(added->entries[1].source, 0u) << "loaded";
  EXPECT_EQ(added->entries[1].min_dist, 3.0f);
  EXPECT_EQ(added->entries[1].max_dist, 9.0f);
  EXPECT_EQ(added->entries[1].index, 1);
  EXPECT_EQ(other->entries[0].pitch, 1.5f);
  EXPECT_EQ(other->entries[0].pitch_var, 0.25f);
  EXPECT_EQ(other->entries[0].voice, 0) << "0.5 is no voice";
  EXPECT_NE(num(12), 0.0f) << "the group added plays at once";
  EXPECT_EQ(added->get_candidate_count(), 2u) << "both sounds in the next choice";

  frame();
  EXPECT_EQ(num(20), 1.0f);
  // The sound was attached but never started, so this also shows that a kill releases a sound that
  // is merely ready.
  EXPECT_EQ(soxGetSoundStatus(handle), SOX_STATUS_NONE) << "kill_ent_sound stops what create_ent_sound made";
}
} // namespace
