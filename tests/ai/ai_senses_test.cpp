/*
 * Checks how a brain's eyes and ears decide what they perceive, which cue they keep, how a sense
 * block sets them up and how a radar scanner feeds the eyes. Several tests ask an observer that
 * the frames do not run, calling check_ent, check_pos, check_cue or frame_advance_detection
 * directly; the radar tests switch it active and let whole frames drive it. The last test plays
 * one crowd twice, with searches narrowed by side and with walks of every brain, and compares what
 * was recorded value by value. The hook and search switches are global, so fixtures restore them.
 */
#include "ai_fixture.h"
#include "behaviour_level.h"

#include "ai/ai_cue.h"
#include "ai/ai_hooks.h"
#include "ai/ai_sense.h"
#include "ai/brain_sides.h"
#include "entity/conglomerate.h"
#include "items/scanner.h"
#include "tools/conglomerate_writer.h"
#include "level/entity_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float degree = 0.0174533f;

std::vector<std::string> event_lines;

class ai_senses : public behaviour_level
{
protected:
  ai_senses() { g_ai_service_hooks.event_line = [](const char* text) { event_lines.push_back(text); }; }
  ~ai_senses() override
  {
    g_ai_service_hooks.event_line = nullptr;
    event_lines.clear();
  }

  // An observer facing +z whose brain the test drives (it is not run by the frames).
  ai_interface* observer(const char* name, const vector3d& at, uint32_t team = evil_1)
  {
    entity* e = character(name, at, team, all_good);
    ai_interface* ai = e->ai_ifc();
    ai->set_flag(ai_interface::flag_active, false);
    return ai;
  }
  // A target brain that takes part in the sweeps (active), with no enemies of its own.
  entity* target(const char* name, const vector3d& at, uint32_t team = good_1)
  {
    return character(name, at, team, 0);
  }
  // Reads a sense block (its words, then "chunkend") into the sense.
  void read_block(ai_sense& s, const std::string& words)
  {
    disc.write("sense.txt", words + "\nchunkend\n");
    chunk_file f;
    f.open(stringx("sense.txt"), chunk_file::text_only | 1);
    s.read_data(f);
  }
  static ai_cue offered(float intensity, const vector3d& at, uint8_t flags = ai_cue::flag_audible)
  {
    ai_cue c;
    c.flags = flags;
    c.intensity = intensity;
    c.position = at;
    c.decay = 1.0f;
    return c;
  }
};
} // namespace

TEST_F(ai_senses, the_ranges_widen_with_the_visibility_factor_except_for_the_current_threat)
{
  ai_interface* o = observer("O", {-3, 0, -3});
  ai_sight_sense& eyes = o->get_eyes();
  // Targets in the table lie 4 m, 5.5 m or 1 m away. At visibility 2 the range of 5 m becomes 10
  // and takes in 5.5. For the current threat the factor is left out, so the same 5.5 m stays out
  // of reach.
  eyes.max_dist = 5.0f;
  const struct
  {
    vector3d at;
    float visibility;
    bool threat;
    bool seen;
    const char* what;
  } cases[] = {
      {{-3, 0, 1}, 1.0f, false, true, "within the maximum range"},
      {{-3, 0, 2.5f}, 1.0f, false, false, "beyond it"},
      {{-3, 0, 2.5f}, 2.0f, false, true, "a visibility of 2 doubles the range"},
      {{-3, 0, 1}, 0.0f, false, false, "a visibility of 0 hides it beyond the minimum range"},
      {{-3, 0, -4}, 0.0f, false, true, "inside the minimum range it is seen whatever the direction"},
      {{-3, 0, 1}, 0.0f, true, true, "the current threat is always seen at full range"},
      {{-3, 0, 2.5f}, 2.0f, true, false, "and never beyond it"},
  };
  int n = 0;
  for (const auto& c : cases)
  {
    entity* t = target(("T" + std::to_string(n++)).c_str(), c.at);
    ASSERT_TRUE(t->ai_ifc()->set_ifc_num(pstring("AI_VISIBILITY_FACTOR"), c.visibility));
    o->set_current_threat(c.threat ? t : nullptr);
    EXPECT_EQ(eyes.check_ent(t, 0.0f), c.seen) << c.what;
    EXPECT_EQ(eyes.check_pos(c.at, 0.0f, t), c.seen) << c.what;
    t->set_visible(false);
  }
  ai_sound_sense& ears = o->get_ears();
  ears.max_dist = 5.0f;
  entity* loud = target("LOUD", {-3, 0, 2.5f});
  loud->ai_ifc()->set_ifc_num(pstring("AI_VISIBILITY_FACTOR"), 2.0f);
  EXPECT_FALSE(ears.check_ent(loud, 0.0f)) << "hearing has no visibility factor";
  // The target is 5.5 m away and the reach is 5 + 0.6 = 5.6 m.
  EXPECT_TRUE(ears.check_ent(loud, 0.6f)) << "the radius widens the range";
  loud->set_visible(false);
  EXPECT_FALSE(eyes.check_ent(loud, 10.0f)) << "an invisible entity is never sensed";
}

TEST_F(ai_senses, both_arcs_narrow_for_a_barely_visible_target_and_the_ears_hear_all_round)
{
  ai_interface* o = observer("O", {0, 0, -3});
  ai_sight_sense& eyes = o->get_eyes();
  // The arc is a full width, so 120 degrees reaches 60 to either side: 50 is in, 70 is out.
  // Visibility 0.5 narrows it but does not halve it, for 40 degrees is still seen where half would
  // end at 30, while 50 is lost. Pitch has its own arc: 20 degrees is seen and 26 is not, and at
  // 0.5 the limit falls between 15 and 18.
  eyes.xz_arc = 120.0f * degree;
  const struct
  {
    float yaw;
    float pitch;
    float visibility;
    bool seen;
  } cases[] = {
      {50, 0, 1.0f, true},  {-50, 0, 1.0f, true}, {70, 0, 1.0f, false}, {40, 0, 0.5f, true},
      {50, 0, 0.5f, false}, {0, 20, 1.0f, true},  {0, 26, 1.0f, false}, {0, 15, 0.5f, true},
      {0, 18, 0.5f, false},
  };
  int n = 0;
  for (const auto& c : cases)
  {
    const float d = 4.0f;
    // Yaw turns from +z towards +x and pitch lifts towards +y, about the observer at z -3. Yaw 50
    // gives about x 3.06, z -0.43; the distance stays 4 m, so the rows differ only in angle and
    // visibility.
    const vector3d at{d * std::sin(c.yaw * degree) * std::cos(c.pitch * degree), d * std::sin(c.pitch * degree),
                      -3 + d * std::cos(c.yaw * degree) * std::cos(c.pitch * degree)};
    entity* t = target(("T" + std::to_string(n++)).c_str(), at);
    t->ai_ifc()->set_ifc_num(pstring("AI_VISIBILITY_FACTOR"), c.visibility);
    EXPECT_EQ(eyes.check_ent(t, 0.0f), c.seen) << "yaw " << c.yaw << " pitch " << c.pitch << " v " << c.visibility;
    EXPECT_TRUE(o->get_ears().check_ent(t, 0.0f)) << "the ears' arc is a full circle";
    t->set_visible(false);
  }
}

TEST_F(ai_senses, the_eyes_need_a_clear_line_unless_they_are_a_radar)
{
  ai_interface* o = observer("O", {-3, 0, -3});
  ai_sight_sense& eyes = o->get_eyes();
  entity* t = target("T", {-3, 0, 1});
  entity* wall = add_prop("WALL", {-3, 0.5f, -1}, {1, 1, 0.2f});
  frames(1);
  EXPECT_FALSE(eyes.check_ent(t, 0.0f)) << "a box stands between";
  EXPECT_FALSE(eyes.check_pos({-3, 0.5f, 1}, 0.0f, nullptr));
  EXPECT_TRUE(eyes.check_pos(wall->get_abs_position(), 0.0f, nullptr)) << "a point on an entity is not hidden by it";
  EXPECT_TRUE(o->get_ears().check_ent(t, 0.0f)) << "the ears need no line";
  eyes.scanner_only = true;
  EXPECT_TRUE(eyes.check_pos(wall->get_abs_position(), 0.0f, nullptr)) << "scanner-only eyes without a scanner see";
  eyes.scanner_only = false;
  eyes.radar = true;
  EXPECT_TRUE(eyes.is_sight_radar());
  EXPECT_TRUE(eyes.check_ent(t, 0.0f)) << "a radar casts no line";
  // At 4 m a visibility of 0 would hide the target from ordinary eyes.
  t->ai_ifc()->set_ifc_num(pstring("AI_VISIBILITY_FACTOR"), 0.0f);
  EXPECT_TRUE(eyes.check_ent(t, 0.0f)) << "nor minds visibility";
}

TEST_F(ai_senses, a_sense_keeps_the_most_intense_cue_the_nearer_at_equal_intensity)
{
  ai_interface* o = observer("O", {0, 0, 0});
  ai_sound_sense& ears = o->get_ears();
  ears.min_intensity = 10.0f;
  ai_cue far = offered(50, {0, 0, 4});
  ai_cue near = offered(50, {3, 0, 0});
  ai_cue beside = offered(50, {0, 0, -3});
  far.decay = 0.0f;
  // The rows run in order on one sense, each judged against the cue the row before left held. far
  // is 4 m off, near and beside both 3 m, and all three have intensity 50.
  const struct
  {
    const ai_cue* c;
    bool taken;
    uint32_t holds;
    const char* what;
  } cases[] = {
      {&far, true, far.id, "a sense holding nothing takes any perceived cue"},
      {&near, true, near.id, "equal intensity, nearer"},
      {&far, false, near.id, "equal intensity, farther"},
      {&beside, true, beside.id, "equal intensity and distance: the newly offered"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(ears.check_cue(*c.c), c.taken) << c.what;
    EXPECT_EQ(ears.cue.id, c.holds) << c.what;
  }
  EXPECT_FALSE(ears.check_cue(offered(40, {1, 0, 0}))) << "less intense";
  // Emptied, so that the two refusals that follow come from the sense's own limits and not from a
  // stronger cue.
  ears.cue.kill();
  EXPECT_FALSE(ears.check_cue(offered(5, {1, 0, 0}))) << "below the sense's minimum intensity";
  EXPECT_FALSE(ears.check_cue(offered(50, {0, 0, 30}))) << "out of range";
  EXPECT_TRUE(ears.check_cue(far));
  EXPECT_FLOAT_EQ(ears.cue.decay, 25.0f) << "a cue without decay is remembered with 25 a second";
  EXPECT_TRUE(ears.detected);
}

TEST_F(ai_senses, the_update_timer_decides_when_the_level_cues_are_offered)
{
  ASSERT_NE(ai_cue_manager::instance, nullptr);
  ai_interface* o = observer("O", {0, 0, 0});
  ai_sound_sense& ears = o->get_ears();
  EXPECT_GE(ears.update_timer, 0.0f);
  EXPECT_LE(ears.update_timer, 0.2f) << "a random first delay within the period";
  // Two cues at one place, told apart by flag and intensity: if the ears were offered the visible
  // one as well, its 90 would win over 50.
  ai_cue_manager::instance->add_cue({1, 0, 1}, nullptr, 50, 0, 1, -1, stringx(), ai_cue::flag_audible);
  const uint32_t seen = ai_cue_manager::instance->add_cue({1, 0, 1}, nullptr, 90, 0, 1, -1, stringx(), ai_cue::flag_visible);
  // A negative frequency never offers cues and 0 offers them each step. In the last row the 0.15 s
  // runs out in the second step of 0.1 s, and the period of 0.3 s puts the next offer three steps
  // later, in the fifth.
  const struct
  {
    float freq;
    float timer;
    std::vector<bool> detects;  // each step of 0.1 s
  } cases[] = {
      {-1.0f, 0.0f, {false, false, false}},
      {0.0f, 0.0f, {true, true, true}},
      {0.3f, 0.15f, {false, true, false, false, true}},
  };
  for (const auto& c : cases)
  {
    ears.update_freq = c.freq;
    ears.update_timer = c.timer;
    for (std::size_t i = 0; i < c.detects.size(); ++i)
    {
      // The cue taken earlier is dropped, so a detection must come from the step itself.
      ears.cue.kill();
      EXPECT_EQ(ears.frame_advance_detection(0.1f), c.detects[i]) << c.freq << " step " << i;
    }
  }
  EXPECT_FLOAT_EQ(ears.cue.intensity, 50.0f) << "the ears are offered only audible cues";
  ai_sight_sense& eyes = o->get_eyes();
  eyes.update_freq = 0.0f;
  eyes.update_timer = 0.0f;
  EXPECT_TRUE(eyes.frame_advance_detection(0.1f));
  EXPECT_FLOAT_EQ(eyes.cue.intensity, 90.0f) << "the eyes only visible ones";
  ASSERT_FALSE(event_lines.empty());
  EXPECT_EQ(event_lines.back(), "O eyes takes cue " + std::to_string(seen) + " from none");
}

TEST_F(ai_senses, the_sweep_sees_the_nearest_visible_living_hostile_brain_and_forgets_it_after_half_a_second)
{
  // The nearer brains each drop out for one reason: HIDDEN at 3 m is invisible, MATE at 2 m is on
  // the observer's team and ASLEEP at 1.5 m is inactive. That leaves NEAR at about 4.1 m against
  // FAR at about 6.1 m.
  ai_interface* o = observer("O", {0, 0, -4});
  ai_sight_sense& eyes = o->get_eyes();
  eyes.update_freq = 0.0f;
  eyes.update_timer = 0.0f;
  entity* far = target("FAR", {1, 0, 2});
  entity* hidden = target("HIDDEN", {0, 0, -1});
  hidden->set_visible(false);
  entity* near = target("NEAR", {-1, 0, 0});
  entity* mate = target("MATE", {0, 0, -2}, good_1 | 3);
  // The observer takes the same low team bits as MATE; without them MATE's side would count as an
  // enemy, since the observer's mask is all_good.
  o->team |= 3;
  entity* asleep = target("ASLEEP", {0, 0, -2.5f});
  asleep->ai_ifc()->set_flag(ai_interface::flag_active, false);
  EXPECT_TRUE(eyes.frame_advance_detection(0.1f));
  EXPECT_EQ(eyes.cue.get_source(), near);
  EXPECT_EQ(eyes.get_last_seen_ai(), near->ai_ifc());
  EXPECT_FLOAT_EQ(eyes.cue.intensity, 100.0f);
  EXPECT_FLOAT_EQ(eyes.cue.lifetime, 0.5f);
  EXPECT_EQ(eyes.cue.flags, 0x16);
  (void)far;
  (void)mate;

  near->set_visible(false);
  far->set_visible(false);
  // Four steps of 0.125 s add up to exactly 0.5 in binary, so the cue sits on its lifetime and is
  // still alive; the fifth brings 0.625 s and ends it. The last seen brain is forgotten sooner,
  // while the cue still lives.
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(eyes.frame_advance_detection(0.125f)) << i;
  EXPECT_FALSE(eyes.cue.is_dead()) << "0.5 s, not more, since it was last seen";
  EXPECT_EQ(eyes.get_last_seen_ai(), nullptr);
  eyes.frame_advance_detection(0.125f);
  EXPECT_TRUE(eyes.cue.is_dead()) << "its lifetime ends it before its intensity runs out";
  EXPECT_EQ(eyes.get_last_seen_ai(), nullptr);
}

TEST_F(ai_senses, every_keyword_of_a_sense_block_sets_its_value)
{
  // EYE is a plain node and RADAR and SPARE are scanners, in that order, so auto_scanner, which
  // takes the first, can be told from scanner_node naming the second.
  disc.write("lv\\robot.ent", write_conglomerate_file("robot", "conglom", "",
                                                      {node_source{"EYE"}, node_source{"RADAR", "", false, {}, "scanner"},
                                                       node_source{"SPARE", "", false, {}, "scanner"}}));
  disc.write("lv\\robot.enx", "");
  entity* robot = maker.create_entity_or_subclass(stringx("lv\\robot"), entity_id("ROBOT"), po_identity_matrix,
                                                  stringx(), 0, nullptr);
  ASSERT_TRUE(robot && robot->is_a_conglomerate());
  auto* body = static_cast<conglomerate*>(robot);
  ai_interface* ai = robot->create_ai_ifc();
  ai_sight_sense& eyes = ai->get_eyes();
  // Keywords come in mixed case, and spare finds the member SPARE. xz_arc_deg converts 90 degrees
  // to 1.5708 radians, while y_arc is taken as radians. The unknown word at the end must not
  // disturb the values before it.
  read_block(eyes, "MIN_DIST 2\nmax_dist 30\nxz_arc_deg 90\ny_arc 0.5\nupdate_freq 0.75\nradar\nnode EYE\n"
                   "scanner_node spare\nscanner_only\nscanner_lookat 0 0 2\nscanner_offset 1 2 3\nbogus 1");
  EXPECT_FLOAT_EQ(eyes.min_dist, 2.0f) << "keywords are read in lower case";
  EXPECT_FLOAT_EQ(eyes.max_dist, 30.0f);
  EXPECT_NEAR(eyes.xz_arc, 1.5708f, 1e-4f);
  EXPECT_FLOAT_EQ(eyes.y_arc, 0.5f);
  EXPECT_FLOAT_EQ(eyes.update_freq, 0.75f);
  EXPECT_TRUE(eyes.radar);
  EXPECT_EQ(eyes.get_node(), body->get_member(stringx("EYE")));
  EXPECT_FALSE(eyes.inverse_facing) << "a member the entity system built has index -1";
  EXPECT_EQ(eyes.get_radar_scanner(), body->get_member(stringx("SPARE"))) << "scanner_node names a scanner member";
  EXPECT_TRUE(eyes.scanner_only);
  EXPECT_FLOAT_EQ(eyes.scanner_lookat.z, 1.0f) << "normalised";
  EXPECT_FLOAT_EQ(eyes.scanner_offset.y, 2.0f);
  // A second block on the same sense changes values set by the first. inverse_facing stands before
  // node, whose missing member then falls back to the entity, and scanner_node EYE comes last so
  // that it follows the choice made by auto_scanner.
  read_block(eyes, "non_radar\ny_arc_deg 45\nxz_arc 1\ninverse_facing\nnode NO_SUCH\nauto_scanner\nscanner_node EYE");
  EXPECT_FALSE(eyes.radar);
  EXPECT_NEAR(eyes.y_arc, 0.785398f, 1e-5f);
  EXPECT_FLOAT_EQ(eyes.xz_arc, 1.0f);
  EXPECT_TRUE(eyes.inverse_facing) << "named in the block: the node leaves it alone";
  EXPECT_EQ(eyes.get_node(), robot) << "a member it lacks leaves the entity itself";
  EXPECT_EQ(eyes.get_radar_scanner(), body->get_member(stringx("RADAR")))
      << "auto_scanner takes the first scanner member; a member that is no scanner changes nothing";
  read_block(eyes, "non_inverse_facing\nscanner_lookat 0 0 0");
  EXPECT_FALSE(eyes.inverse_facing);
  EXPECT_FLOAT_EQ(eyes.scanner_lookat.z, 0.0f) << "too short to normalise: kept as read";

  ai_sound_sense& ears = ai->get_ears();
  read_block(ears, "min_dist 1\nmax_dist 8\nxz_arc 3\nupdate_freq -1\ny_arc 2\nradar");
  EXPECT_FLOAT_EQ(ears.min_dist, 1.0f);
  EXPECT_FLOAT_EQ(ears.max_dist, 8.0f);
  EXPECT_FLOAT_EQ(ears.xz_arc, 3.0f);
  EXPECT_FLOAT_EQ(ears.update_freq, -1.0f);
  EXPECT_FALSE(ears.is_sight_radar()) << "the sight keywords mean nothing to the ears";
  robot->destroy_ai_ifc();
}

TEST_F(ai_senses, a_radar_scanner_turns_with_its_owners_eyes_tells_its_allies_and_is_all_the_eyes_see)
{
  ai_interface* o = observer("O", {0, 0, -3});
  // The frames must run the brain here, since it moves and aims the scanner and passes on what it
  // finds.
  o->set_flag(ai_interface::flag_active, true);
  ai_interface* ally = observer("ALLY", {-4, 0, -4});
  ai_sight_sense& eyes = o->get_eyes();
  // The order matters: create_scanner places the scanner before the offset is known, so it stands
  // at y 1 until a frame applies the offset of 2.
  read_block(eyes, "create_scanner\nscanner_offset 0 2 0\nscanner_lookat 0 0 1\nscanner_only");
  scanner* s = eyes.get_radar_scanner();
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->get_abs_position().y, 1.0f, 1e-5f) << "made before its offset was read: at the default offset";
  EXPECT_TRUE(eyes.owns_radar_scanner());
  EXPECT_TRUE(s->builds_poly_list());
  EXPECT_EQ(s->get_ai_owner(), o);
  entity* enemy = target("ENEMY", {0, 0, 2});
  entity* bystander = target("BYSTANDER", {4, 0, -3});
  EXPECT_FALSE(eyes.check_ent(enemy, 0.0f)) << "scanner-only eyes see what the scanner holds, nothing yet";
  frames(1);
  EXPECT_EQ(s->get_target(), enemy);
  EXPECT_TRUE(eyes.check_ent(enemy, 0.0f));
  EXPECT_FALSE(eyes.check_ent(bystander, 0.0f));
  EXPECT_FALSE(eyes.check_pos(enemy->get_abs_position(), 0.0f, nullptr)) << "points are not seen at all";
  const ai_radio_message& m = ally->get_radio().get_message();
  ASSERT_TRUE(m.pending) << "the owner's ally hears of the target";
  EXPECT_EQ(m.kind, RADIO_NEW_THREAT);
  EXPECT_EQ(m.get_subject(), enemy);
  EXPECT_EQ(m.get_sender(), o);
  EXPECT_FLOAT_EQ(m.priority, 1.0f) << "the target's side bytes summed";

  entity* me = o->get_my_entity();
  place(me, {2, 0, -3});
  // Moves the owner 2 m along x and turns it to face +x. The look direction 0 0 1 turns with it
  // into 1 0 0, so the aim point is x 2 + 1 = 3, z -3.
  me->set_rel_po(po(vector3d{1, 0, 0}, vector3d{0, 1, 0}, vector3d{2, 0, -3}));
  frames(1);
  EXPECT_NEAR(s->get_abs_position().x, 2.0f, 1e-4f) << "placed at the owner plus the offset";
  EXPECT_NEAR(s->get_abs_position().y, 2.0f, 1e-4f);
  EXPECT_NEAR(s->get_lookat().x, 3.0f, 1e-4f) << "aimed by the owner's turn";
  EXPECT_NEAR(s->get_lookat().z, -3.0f, 1e-4f);
  // Taken while the scanner lives, for s dangles once the brain is gone; looking up the handle
  // does not go through that pointer.
  const uint32_t handle = script_handles::of(s);
  o->get_my_entity()->destroy_ai_ifc();
  EXPECT_EQ(script_handles::find_as<scanner>(handle), nullptr) << "the eyes give their scanner back";
}

TEST_F(ai_senses, a_radar_without_a_radio_tells_no_one_and_a_detector_stays_where_it_was_made)
{
  ai_interface* o = observer("O", {0, 0, -3});
  o->set_flag(ai_interface::flag_active, true);
  ai_interface* ally = observer("ALLY", {-4, 0, -4});
  read_block(o->get_eyes(), "scanner_offset 0 2 0\nscanner_lookat 0 0 1\ncreate_scanner");
  scanner* s = o->get_eyes().get_radar_scanner();
  ASSERT_NE(s, nullptr);
  entity* enemy = target("ENEMY", {0, 0, 2});
  o->get_radio().on = false;
  frames(1);
  EXPECT_EQ(s->get_target(), enemy) << "the radar still holds its target";
  EXPECT_FALSE(ally->get_radio().get_message().pending) << "with its radio off the owner tells no one";
  o->get_radio().on = true;
  frames(1);
  EXPECT_TRUE(ally->get_radio().get_message().pending) << "and on again it does";

  o->set_flag(ai_interface::flag_detector, true);
  const vector3d made_at = s->get_abs_position();
  entity* me = o->get_my_entity();
  // The axes stay as they were and only x changes, so a scanner that followed its owner would show
  // up at x 2.
  me->set_rel_po(po(vector3d{1, 0, 0}, vector3d{0, 1, 0}, vector3d{0, 0, 1}, vector3d{2, 0, -3}));
  me->dirty_family(false);
  frames(1);
  EXPECT_NEAR(s->get_abs_position().x, made_at.x, 1e-4f) << "a detector's radar does not follow";
  EXPECT_EQ(s->get_target(), enemy) << "and still finds the owner's enemies";
}

namespace
{
// A goal that sends its walker somewhere new now and then and, on some frames, moves it to
// another side by the named value a script would set, within the AI frame.
class roaming_goal : public ai_goal
{
public:
  // The seed starts the counter, which spreads the walkers' changes of course and side over
  // different frames.
  roaming_goal(ai_interface* owner_in, int seed) : ai_goal(owner_in), turn(seed) {}
  ai_goal* make_copy(ai_interface* to) const override { return new roaming_goal(to, turn); }
  float calculate_priority(float) override { return priority = 0.5f; }
  float frame_advance(float dt) override
  {
    const float left = ai_goal::frame_advance(dt);
    ++turn;
    // Every 40 turns a new place, computed from the counter alone, so both runs send a walker to
    // the same one. Sine and cosine keep it within 4 m of the centre on each axis.
    if (turn % 40 == 0)
      owner->goto_position({4.0f * std::sin(1.7f * static_cast<float>(turn)), 0.0f,
                            4.0f * std::cos(2.3f * static_cast<float>(turn))},
                           0.5f, turn % 80 == 0, false, false);
    static const char* const sides[] = {"GOOD_1", "GOOD_2", "NEUT_1", "EVIL_1", "EVIL_2"};
    // Every 23 turns the side steps on by one: turn 23 gives index 1, GOOD_2, and turn 115 wraps
    // to 0, GOOD_1.
    if (turn % 23 == 0)
      owner->set_ifc_str(pstring("AI_TEAM"), stringx(sides[static_cast<std::size_t>(turn / 23) % 5]));
    return left;
  }

private:
  int turn;
};

// Walkers of five sides, each with its own enemies, whose eyes and ears update every world
// frame; between frames some hide, sleep, die or come back. What every sense, threat list
// and team search holds after each frame, its walks narrowed to the sides it asks for or
// looking at every brain.
class side_crowd : public behaviour_level
{
public:
  // The object is made directly by a test and not by the framework, so it calls SetUp itself. The
  // switches are set first, so that loading already runs under them.
  explicit side_crowd(bool narrowed)
  {
    ai_sense::narrowed_searches = narrowed;
    brain_sides::narrowed = narrowed;
    SetUp();
  }
  ~side_crowd() override
  {
    ai_sense::narrowed_searches = true;
    brain_sides::narrowed = true;
  }
  // The framework's base class leaves TestBody pure virtual, so a fixture made directly needs one.
  void TestBody() override {}

  // Walkers are recorded by their index in the crowd, since pointers could differ from one run to
  // the other.
  struct held
  {
    std::vector<std::uint32_t> senses;   // eight values a brain and frame
    std::vector<std::uint32_t> searches; // threats and team searches, each list ended by ~0
    std::size_t threats_held = 0;        // brain frames with a crowd member as threat
  };

  // Each round makes one change, runs one world frame and then records. That order is fixed, so
  // equal searches must give equal lists.
  held frames_held(int count)
  {
    static constexpr uint32_t sides[] = {good_1, good_2 | 2, neut_1, evil_1, evil_2 | 2};
    static constexpr uint32_t enemies[] = {all_evil, evil_1 | neut_1, all_good | all_evil, all_good, good_2 | neut_1};
    std::vector<entity*> crowd;
    // A run of its own: nothing loaded before it draws from the generator.
    tarnok::srand(1);
    // Column i % 5 picks the side and row i / 5 the enemies, so each pairing of the two occurs
    // once among the 25, spaced 2.2 m apart.
    for (int i = 0; i < 25; ++i)
    {
      entity* e = walker(("W" + std::to_string(i)).c_str(),
                         {-4.5f + 2.2f * static_cast<float>(i % 5), 0.0f, -4.5f + 2.2f * static_cast<float>(i / 5)},
                         sides[i % 5], enemies[(i / 5) % 5]);
      give_damage(e, 10);
      ai_interface* ai = e->ai_ifc();
      ai->add_goal(std::make_unique<roaming_goal>(ai, i * 7));
      for (ai_sense* sense : {static_cast<ai_sense*>(&ai->get_eyes()), static_cast<ai_sense*>(&ai->get_ears())})
      {
        sense->update_freq = 0.0f;
        sense->update_timer = 0.0f;
      }
      crowd.push_back(e);
    }
    held out;
    for (int f = 0; f < count; ++f)
    {
      // 7 shares no factor with 25, so 25 frames in a row touch each walker once. With four kinds
      // of change, 100 frames pair each walker with each kind.
      entity* changed = crowd[static_cast<std::size_t>(f * 7) % crowd.size()];
      switch (f % 4)
      {
      case 0:
        changed->set_visible(!changed->is_visible());
        break;
      case 1:
        changed->ai_ifc()->set_flag(ai_interface::flag_active, !changed->ai_ifc()->is_active());
        break;
      case 2:
        changed->damage_ifc()->set_hit_points(changed->is_alive() ? 0 : 10);
        break;
      default:
        // Set between frames, as a test or a loader may.
        changed->ai_ifc()->team = sides[static_cast<std::size_t>(f) % 5];
        break;
      }
      frames(1);
      // Null or an entity outside the crowd gives 25, one past the last walker.
      const auto place_of = [&](const entity* e) {
        return static_cast<std::uint32_t>(std::find(crowd.begin(), crowd.end(), e) - crowd.begin());
      };
      for (entity* e : crowd)
      {
        ai_interface* ai = e->ai_ifc();
        for (const ai_sense* s : {static_cast<ai_sense*>(&ai->get_eyes()), static_cast<ai_sense*>(&ai->get_ears())})
        {
          out.senses.push_back(s->cue.is_dead() ? 0u : s->cue.id);
          out.senses.push_back(place_of(s->cue.get_source()));
          out.senses.push_back(s->detected ? 1u : 0u);
        }
        const ai_interface* seen = ai->get_eyes().get_last_seen_ai();
        out.senses.push_back(place_of(seen ? seen->get_my_entity() : nullptr));
        out.senses.push_back(ai->team);
        std::vector<std::uint32_t>& found = out.searches;
        found.push_back(place_of(ai->get_current_threat().get_entity()));
        out.threats_held += found.back() < crowd.size();
        for (const ai_interface::ai_threat& t : ai->get_threats())
          found.push_back(place_of(t.get_entity()));
        // ~0 cannot be a place, so it marks the end of a list of varying length and keeps its
        // entries from being taken for those of the next.
        found.push_back(~0u);
        const unsigned searched = ai->enemy_mask | sides[static_cast<std::size_t>(f) % 5];
        found.push_back(static_cast<std::uint32_t>(ai->find_num_ais_within_radius(searched, 5.0f)));
        const ai_interface* nearest = ai->find_ai_by_team(searched, 0x1, 6.0f);
        found.push_back(place_of(nearest ? nearest->get_my_entity() : nullptr));
        std::vector<ai_interface*> near;
        ai->find_ais_by_team(&near, searched, f % 3 == 0 ? 0x4 : 0, 4.0f);
        for (const ai_interface* b : near)
          found.push_back(place_of(b->get_my_entity()));
        found.push_back(~0u);
      }
    }
    return out;
  }
};
} // namespace

TEST(sight_sweeps, a_crowd_changing_sides_sees_and_finds_what_walks_of_every_brain_find)
{
  // Each crowd is a temporary that ends with its statement, so its switches are restored before
  // the next crowd sets its own. The unnarrowed run is the reference.
  const side_crowd::held every = side_crowd(false).frames_held(120);
  const side_crowd::held narrowed = side_crowd(true).frames_held(120);
  ASSERT_EQ(narrowed.senses.size(), every.senses.size());
  std::size_t seen = 0;
  for (std::size_t i = 0; i < every.senses.size(); ++i)
  {
    // Stops at the first difference, as later frames build on it. Index 203 would be reported as
    // frame 1, value 3, which is the id of the first walker's ear cue.
    ASSERT_EQ(narrowed.senses[i], every.senses[i]) << "frame " << i / (25 * 8) << ", value " << i % (25 * 8);
    // Index 6 of each eight is the last seen brain, and a place below 25 means a walker was seen.
    seen += i % 8 == 6 && every.senses[i] < 25;
  }
  // Lower bounds on the counts, here and below, keep the test from passing with two runs that
  // agree only because nobody meets anyone.
  EXPECT_GT(seen, 500u) << "the eyes should often see an enemy";
  ASSERT_EQ(narrowed.searches.size(), every.searches.size()) << "threats and team searches";
  const auto parted = std::mismatch(every.searches.begin(), every.searches.end(), narrowed.searches.begin());
  EXPECT_TRUE(parted.first == every.searches.end())
      << "threats and team searches part at value " << parted.first - every.searches.begin();
  EXPECT_GT(every.threats_held, 300u) << "the brains should often face a threat";
  EXPECT_GT(std::count_if(every.searches.begin(), every.searches.end(), [](std::uint32_t v) { return v < 25; }), 3000)
      << "the searches should often find brains";
}
