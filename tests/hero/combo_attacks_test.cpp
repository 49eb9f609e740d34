/*
 * Drives the hero's goal through button presses and checks what becomes of them: which combo,
 * dragon request or object action starts, what ends it, what its hits deal, and which limbs trail
 * meanwhile. The fixture loads a small combo file into the brain, and its helpers press a button
 * for one pass, look up the running combo and list the lit trail markers. Tests with a table run
 * their rows on the same goal, so each row resets or dumps whatever state the row before could
 * leave behind. The last test turns the direction round and has the hero take the hits.
 */
#include "web_attack_fixture.h"

#include "ai/ai_combo_data.h"
#include "ai/combo_move_ai_action.h"
#include "ai/voice_groups.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/manip_obj.h"
#include "hero/manip_actions.h"
#include "tools/combo_file_writer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace button = tarnok_button;

// Kept at namespace scope because the hook's lambda captures nothing. It therefore outlives a
// single test and has to be emptied in SetUp.
std::vector<std::string> combo_lines;

// The web-attack hall's hero with trail markers, his hit effects and a combo file whose
// opening moves strike with the limbs their names say.
class combo_hall : public web_attack_hall
{
protected:
  // The entity files are written in the constructor, which gtest runs before SetUp, so they are
  // already on the disc when the base hall sets itself up.
  combo_hall()
  {
    for (const char* f : {"items\\entities\\marker", "fx\\tkhitreacta", "fx\\tkhitreactb"})
    {
      const std::string file(f);
      // The node takes the last part of the path: for items\entities\marker the last backslash is
      // at 14, so the name starts at 15 and is marker.
      const std::string node = file.substr(file.rfind('\\') + 1);
      disc.write(file + ".ent", "NEWENT\nnode " + node + "\nentity\nchunkend\n");
    }
  }
  void SetUp() override
  {
    web_attack_hall::SetUp();
    // PUNCH carries a right hand and a left foot, KICK a left hand, and the six directional moves
    // no limb at all. The trail test relies on exactly these limbs, so changing them here changes
    // the markers it must expect.
    disc.write("hero_moves.txt",
               write_combo_file("anims\\", {{"PUNCH", "punch", "DAMAGE 10 R_HAND L_FOOT"},
                                            {"PUNCH_L", "punch_l", "DAMAGE 10"},
                                            {"PUNCH_R", "punch_r", "DAMAGE 10"},
                                            {"PUNCH_B", "punch_b", "DAMAGE 10"},
                                            {"KICK", "kick", "DAMAGE 10 L_HAND"},
                                            {"KICK_L", "kick_l", "DAMAGE 10"},
                                            {"KICK_R", "kick_r", "DAMAGE 10"},
                                            {"KICK_B", "kick_b", "DAMAGE 10"}},
                                {}));
    brain->create_combo_data()->read_data(stringx("hero_moves.txt"), false);
    combo_lines.clear();
    g_ai_service_hooks.event_line = [](const char* text) { combo_lines.push_back(text); };
  }
  void TearDown() override
  {
    // Unhooked before the base tears the hall down, so that lines sent during the teardown are no
    // longer recorded.
    g_ai_service_hooks.event_line = nullptr;
    web_attack_hall::TearDown();
  }

  // The goal's tree once with the button pressed and the stick as given (right and back
  // positive).
  void press_once(int b, float lr = 0.0f, float ud = 0.0f)
  {
    // Both axes are written on each call, so a press without stick arguments also centres a stick
    // that an earlier press had pushed.
    hero->stick_x_axis.state = lr;
    hero->stick_y_axis.state = ud;
    goal->buttons[b].pressed = true;
    goal->frame_advance_controller_processing(dt);
    // Released by hand after the one pass; otherwise the next pass would see a second press.
    goal->buttons[b].pressed = false;
  }
  // Null both when the goal has no combo action and when the action is of another type, so the
  // tests read null as no combo running.
  combo_move_ai_action* combo() const { return dynamic_cast<combo_move_ai_action*>(goal->get_combo_action()); }
  bool trailed(int marker) const { return goal->get_trail_marker(marker)->is_motion_trailed(); }
  // Gives the indices in ascending order, so a comparison with a literal list also proves that no
  // other marker is lit. The markers must exist, since trailed() does not check for null.
  std::vector<int> trailed_markers() const
  {
    std::vector<int> out;
    for (int i = 0; i < tarnokX_ai_goal::trail_marker_count; ++i)
      if (trailed(i))
        out.push_back(i);
    return out;
  }
  // Compares whole lines, not parts of them, so the expected text must match the logged line
  // exactly.
  static bool said(const std::string& text)
  {
    for (const std::string& l : combo_lines)
      if (l == text)
        return true;
    return false;
  }
  // Puts an object where the thugs of several tests stand. The weight goes through the object's
  // own chunk handler, as level data would, and weight.txt is rewritten on each call. Boxes share
  // one spot, so a test destroys the first before making the next.
  manip_obj* box(const char* name, bool light)
  {
    auto* m = new manip_obj(entity_id(name), EFLAG_VISIBLE);
    world->add_to_entities(m);
    place(m, {20.0f, 1.0f, 1.5f});
    m->set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
    disc.write("weight.txt", light ? "light_obj\nchunkend\n" : "heavy_obj\nchunkend\n");
    chunk_file f;
    f.open(stringx("weight.txt"), chunk_file::text_only | 1);
    stringx label("manip_obj:");
    m->handle_enx_chunk(f, label);
    return m;
  }
};
} // namespace

// --- Starting combos ------------------------------------------------------------------------

TEST_F(combo_hall, the_stick_and_the_button_choose_the_combo_or_a_dragon_request)
{
  collision_body* thug = foe("THUG", {20.0f, 1.0f, 1.5f});
  const struct
  {
    int button;
    float lr;
    float ud;
    // Empty where the press must start no combo but leave a dragon request to the locomotion.
    std::optional<eComboMoveType> kind;
    bool dragon_punch;
    bool dragon_kick;
    // Expected only in the two rows with the stick at 0.5 to the right.
    bool latch;
  } cases[] = {
      {button::punch, -0.5f, 0.0f, COMBO_PUNCH_L, false, false, false},
      {button::punch, 0.5f, 0.0f, COMBO_PUNCH_R, false, false, true},
      {button::punch, 0.0f, -0.5f, std::nullopt, true, false, false},
      {button::punch, 0.0f, 0.5f, COMBO_PUNCH_B, false, false, false},
      {button::kick, -0.5f, 0.0f, COMBO_KICK_L, false, false, false},
      {button::kick, 0.5f, 0.0f, COMBO_KICK_R, false, false, true},
      {button::kick, 0.0f, -0.5f, std::nullopt, false, true, false},
      {button::kick, 0.0f, 0.5f, COMBO_KICK_B, false, false, false},
      {button::punch, 0.2f, -0.3f, COMBO_PUNCH, false, false, false},
      {button::kick, 0.0f, 0.0f, COMBO_KICK, false, false, false},
  };
  int n = 0;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(n++);
    goal->dump_actions();
    combo_lines.clear();
    // In the dragon rows both requests start false, so the one expected to be true must come from
    // this press. In the combo rows both start true, and the combo must start in spite of that.
    hero->dragon_punch_request = !c.dragon_kick && !c.dragon_punch;
    hero->dragon_kick_request = hero->dragon_punch_request;
    // Forgets the threat of the row before, so a target found below was chosen by this press.
    brain->set_current_threat(nullptr);
    press_once(c.button, c.lr, c.ud);
    EXPECT_EQ(goal->stick_right_latch, c.latch);
    if (!c.kind)
    {
      EXPECT_FALSE(goal->has_actions()) << "the locomotion performs the dragon attack";
      EXPECT_EQ(hero->dragon_punch_request, c.dragon_punch);
      EXPECT_EQ(hero->dragon_kick_request, c.dragon_kick);
      continue;
    }
    ASSERT_NE(combo(), nullptr);
    EXPECT_EQ(combo()->get_move_type(), *c.kind);
    // A stick within 0.35 of the centre on both axes counts as not pushed: the row with 0.2 and
    // -0.3 still gives the plain punch and targets the thug, while a push of 0.5 gives a
    // directional move with no target.
    const bool aimed = c.lr > -0.35f && c.lr < 0.35f && c.ud > -0.35f && c.ud < 0.35f;
    EXPECT_EQ(brain->get_current_threat().get_entity(), aimed ? thug : nullptr);
    EXPECT_EQ(brain->get_attack_target(), aimed ? thug : nullptr) << "the blows strike the melee target";
    EXPECT_EQ(goal->get_combo_attack_target(), aimed ? thug : nullptr) << "kept by the locomotion";
    EXPECT_TRUE(said(aimed ? "_ACTION_ATTACK Target entity: THUG" : "_ACTION_ATTACK Target entity: NULL"));
  }
  goal->dump_actions();
}

// The locomotion keeps the running combo's target for the goal: it goes once the combo is
// over, and when the goal leaves service.
TEST_F(combo_hall, the_combo_target_kept_by_the_locomotion_goes_with_the_combo_and_the_service)
{
  collision_body* thug = foe("THUG", {20.0f, 1.0f, 1.5f});
  press_once(button::punch);
  ASSERT_NE(combo(), nullptr);
  // The locomotion stores a script handle, whereas the goal's getter turns it back into the
  // entity; the test looks at both ends.
  EXPECT_EQ(hero->combo_attack_target, script_handles::of(thug));
  goal->frame_advance(dt);
  EXPECT_EQ(goal->get_combo_attack_target(), thug) << "still running";
  goal->dump_actions();
  // Dumping the action is followed by a frame here, and the target is checked after that frame.
  goal->frame_advance(dt);
  EXPECT_EQ(goal->get_combo_attack_target(), nullptr) << "the combo over";
  goal->dump_actions();
  press_once(button::punch);
  ASSERT_EQ(goal->get_combo_attack_target(), thug);
  // No frame runs between the press and this call, so it is leaving service itself that must clear
  // the handle; 0 stands for no target.
  goal->going_out_of_service();
  EXPECT_EQ(hero->combo_attack_target, 0u);
}

// Under a running combo the jump with the pad pushed breaks out of it, unless the move under
// way is an aerial attack.
TEST_F(combo_hall, the_jump_break_out_leaves_a_combo_unless_its_move_is_aerial)
{
  for (const bool aerial : {false, true})
  {
    // The file is replaced for each pass with one that holds just PUNCH, differing only in the
    // aerial flag.
    disc.write("aerial_moves.txt",
               write_combo_file("anims\\", {{"PUNCH", "punch", aerial ? "DAMAGE 10 AERIAL_ATTACK" : "DAMAGE 10"}}, {}));
    brain->create_combo_data()->read_data(stringx("aerial_moves.txt"), false);
    // Sets the mode back for each pass, because the jump of the first pass takes the hero out of
    // standing and running.
    hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    stand();
    press_once(button::punch);
    ASSERT_NE(combo(), nullptr) << aerial;
    // Makes sure the flag survived the trip through the combo file; without it the aerial pass
    // would prove nothing.
    ASSERT_EQ(combo()->get_current_move().has(combo_move::aerial_attack), aerial);
    hero->alt_x_axis.state = 0.5f;
    press(jump_control);
    hero->process_movement(dt);
    next();
    release(jump_control);
    EXPECT_EQ(combo() == nullptr, !aerial) << aerial;
    // The masked comparison holds only if the bits 0x200, 0x40 and 0x10 are all set; one missing
    // bit is enough for the aerial pass to succeed.
    EXPECT_EQ((brain->flags2 & 0x250u) == 0x250u, !aerial) << aerial;
    // Cleared so that bits set by the break-out of the first pass cannot fail the aerial pass.
    brain->flags2 = 0;
    goal->dump_actions();
  }
}

// A running combo opens the emergency inputs (here the web dome) only while it is not marked
// uninterruptible.
TEST_F(combo_hall, a_combo_marked_uninterruptible_keeps_the_emergency_inputs_shut)
{
  for (const bool marked : {false, true})
  {
    goal->web_dome_requested = false;
    // The modifier has to be up while the punch is pressed, so that the press starts a plain
    // combo; it goes down only afterwards, for the dome.
    goal->buttons[button::web_modifier].down = false;
    press_once(button::punch);
    ASSERT_NE(combo(), nullptr) << marked;
    combo()->set_uninterruptible(marked);
    goal->buttons[button::web_modifier].down = true;
    goal->buttons[button::kick].pressed = true;
    goal->critical_processing(dt);
    EXPECT_EQ(goal->web_dome_requested, !marked) << marked;
    EXPECT_EQ(combo() == nullptr, !marked) << "the dome's request dumps the combo: " << marked;
    // In the marked pass the combo is still running here, and the mark is taken off before the
    // goal dumps it. In the unmarked pass the dome has already ended it.
    if (combo())
      combo()->set_uninterruptible(false);
    goal->dump_actions();
  }
}

// A combo interrupt on the hero's radio (kind 10, as a boss sends when it counters) ends the
// running combo and holds the next one back for a second and a half; another message, or the
// interrupt without a running combo, holds nothing back.
TEST_F(combo_hall, a_combo_interrupt_on_the_radio_ends_the_combo_and_holds_the_next_back)
{
  collision_body* boss = foe("BOSS", {20.0f, 1.0f, 1.5f});
  struct row
  {
    eRadioMessage kind;
    bool combo_running;
    bool ended;
  };
  for (const row& r : {row{RADIO_COMBO_INTERRUPT, true, true}, row{RADIO_ATTACK_OVER, true, false},
                       row{RADIO_COMBO_INTERRUPT, false, false}})
  {
    // The first row leaves 1.5 behind, which would fail the later rows that expect 0.
    goal->combo_restart_delay = 0.0f;
    if (r.combo_running)
    {
      press_once(button::punch);
      ASSERT_NE(combo(), nullptr) << r.kind;
    }
    ai_radio_message m(boss->ai_ifc(), r.kind, -1.0f);
    ASSERT_TRUE(boss->ai_ifc()->get_radio().send_message(brain, m)) << r.kind;
    goal->frame_advance(dt);
    if (r.ended)
      EXPECT_EQ(combo(), nullptr) << r.kind;
    // The full 1.5 is still there after the frame that handled the message, so that frame must not
    // count the delay down as well.
    EXPECT_FLOAT_EQ(goal->combo_restart_delay, r.ended ? 1.5f : 0.0f) << r.kind;
    brain->get_radio().frame_advance(dt);
    goal->dump_actions();
  }
}

// Buttons reach for an object before they are refused as combos: the delay is set once and never
// cleared by the test, yet kick still lifts the heavy box and throws the light one.
TEST_F(combo_hall, the_restart_delay_holds_combos_back_but_not_objects)
{
  goal->combo_restart_delay = 0.5f;
  press_once(button::punch);
  press_once(button::kick, -0.5f, 0.0f);
  EXPECT_FALSE(goal->has_actions());
  manip_obj* heavy = box("HEAVY", false);
  press_once(button::kick);
  EXPECT_EQ(goal->get_held_object(), heavy) << "kick lifts a heavy object";
  EXPECT_EQ(manip_pickup_ai_action::used_count(), 1u);
  goal->dump_actions();
  // The goal still holds the box after the dump, so this comes before the world destroys it.
  goal->smash_manip();
  world->destroy_entity(heavy);

  manip_obj* light = box("LIGHT", true);
  press_once(button::kick);
  EXPECT_EQ(manip_throw_ai_action::used_count(), 1u) << "kick throws a light one in one movement";
  EXPECT_EQ(goal->get_held_object(), nullptr);
  EXPECT_EQ(combo(), nullptr);
  goal->dump_actions();
  world->destroy_entity(light);
}

// The button goes down once and stays down; the second throw must come from the hold, without a
// new press.
TEST_F(combo_hall, once_a_throw_has_let_go_a_held_kick_throws_the_next_light_object)
{
  std::vector<anim_source> anims = attack_animations();
  anims.push_back({"MANIP_THROW_LIGHT_FAST", "duration 2\nnode -\nend\n"});
  give_hero_animations(anims);
  manip_obj* first = box("FIRST", true);
  frame({button::kick});
  auto* throwing = dynamic_cast<manip_throw_ai_action*>(goal->throw_action);
  ASSERT_NE(throwing, nullptr);
  // Raises the release event by hand, so the test need not play the two-second animation up to
  // that point.
  body->set_anim_event(0, true);
  hold(button::kick);
  frame();
  ASSERT_TRUE(throwing->is_thrown()) << "released at the animation's event point";
  world->destroy_entity(first);
  manip_obj* second = box("SECOND", true);
  // Counts the frames until the new throw shows. The limit of 60 keeps a throw that never comes
  // from hanging the test; the object check below then fails instead.
  int waited = 0;
  // The pool hands the same action back: the new throw shows as one not yet let go.
  for (; waited < 60 && throwing->is_thrown(); ++waited)
    frame();
  EXPECT_GE(waited, 23) << "not before 0.4 s after the release";
  ASSERT_TRUE(goal->running_action(goal->throw_action));
  EXPECT_EQ(static_cast<manip_throw_ai_action*>(goal->throw_action)->get_object(), second);
  EXPECT_TRUE(said("_ACTION_MANIP_THROW Target entity: NULL"));
  let_go(button::kick);
  goal->dump_actions();
}

// --- What a hit deals -----------------------------------------------------------------------

TEST_F(combo_hall, the_damage_multiplier_spends_spikes_on_punches_and_takes_power_ups)
{
  // A spiked punch counts 2, or 3 when advanced, and the nuke doubles that: 2 becomes 4 and 3
  // becomes 6. Running strength doubles the result and the combo's own factor multiplies it, so
  // the back kick gives 2 * 1.5 = 3. Kicks and COMBO_PUNCH_C neither gain from spikes nor spend
  // them.
  const struct
  {
    eComboMoveType type;
    int spikes;
    bool advanced;
    bool nuke;
    float strength;
    float combo_mod;
    float expected;
    int spikes_after;
  } cases[] = {
      {COMBO_PUNCH, 0, false, false, 0.0f, 1.0f, 1.0f, 0},
      {COMBO_PUNCH, 5, false, false, 0.0f, 1.0f, 2.0f, 4},
      {COMBO_PUNCH_R, 3, true, false, 0.0f, 1.0f, 3.0f, 2},
      {COMBO_DRAGON_PUNCH, 1, true, true, 0.0f, 1.0f, 6.0f, 0},
      {static_cast<eComboMoveType>(12), 2, false, true, 0.0f, 1.0f, 4.0f, 1},
      {COMBO_KICK, 5, true, true, 0.0f, 1.0f, 1.0f, 5},
      {COMBO_PUNCH, 0, false, false, 3.0f, 1.0f, 2.0f, 0},
      {COMBO_KICK_B, 0, false, false, 3.0f, 1.5f, 3.0f, 0},
      {COMBO_PUNCH_C, 4, false, false, 0.0f, 1.0f, 1.0f, 4},
  };
  for (const auto& c : cases)
  {
    goal->web_spikes_left = c.spikes;
    goal->web_spikes_state[0] = c.advanced;
    goal->web_spikes_state[1] = c.nuke;
    goal->strength_timer = c.strength;
    goal->combo_damage_mod = c.combo_mod;
    // The call spends a spike as it calculates, so it must be made exactly once per row, and the
    // count is read after it.
    EXPECT_FLOAT_EQ(goal->calculate_combo_damage_mod(c.type, nullptr, nullptr), c.expected) << c.type;
    EXPECT_EQ(goal->web_spikes_left, c.spikes_after) << c.type;
  }
  // The table's last row leaves four spikes, so the state is set afresh for counting five punches
  // down to none.
  goal->web_spikes_left = 5;
  goal->web_spikes_state[0] = goal->web_spikes_state[1] = false;
  goal->strength_timer = 0.0f;
  goal->combo_damage_mod = 1.0f;
  for (int i = 0; i < 5; ++i)
    EXPECT_FLOAT_EQ(goal->calculate_combo_damage_mod(COMBO_PUNCH, nullptr, nullptr), 2.0f);
  EXPECT_FLOAT_EQ(goal->calculate_combo_damage_mod(COMBO_PUNCH, nullptr, nullptr), 1.0f) << "five punches use them up";
}

// The first argument picks the step: 2 strikes and returns more than 0 when damage was dealt,
// while 0 is the web step and returns 0 here.
TEST_F(combo_hall, a_coded_step_deals_its_damage_from_the_heros_position_and_the_web_step_nothing)
{
  collision_body* thug = foe("THUG", {20.0f, 1.0f, 1.5f}, 100);
  combo_move move;
  move.move_flags = combo_move::r_hand | combo_move::big_hit;
  move.wounded_anim = pstring("HIT_HIGH");
  EXPECT_GT(goal->process_code_combo(2, move, thug, 30, DAMAGE_MELEE, {0.0f, 0.0f, 1.0f}), 0);
  // 100 points less the 30 dealt; the calls further down must leave this at 70.
  EXPECT_EQ(points(thug), 70);
  const damage_info& hit = thug->damage_ifc()->get_last_hit();
  EXPECT_FLOAT_EQ((hit.point - body->get_abs_position()).length(), 0.0f) << "the hero's position, not his pelvis";
  // The move's flags travel in the hit's tag, so whoever receives the hit can still tell which
  // limb and size of blow it was.
  EXPECT_EQ(hit.tag, static_cast<int>(move.move_flags));
  EXPECT_TRUE(hit.name == pstring("HIT_HIGH"));
  EXPECT_EQ(hit.type, DAMAGE_MELEE);

  collision_body* post = character("POST", {21.0f, 1.0f, 1.5f});
  EXPECT_EQ(goal->process_code_combo(2, move, post, 30, DAMAGE_MELEE, {0.0f, 0.0f, 1.0f}), 0) << "nothing to damage";
  EXPECT_EQ(goal->process_code_combo(2, move, nullptr, 30, DAMAGE_MELEE, {0.0f, 0.0f, 1.0f}), 0);
  // The hero holds no impact web here: the step fires nothing and spends nothing.
  EXPECT_EQ(goal->process_code_combo(0, move, thug, 30, DAMAGE_MELEE, {0.0f, 0.0f, 1.0f}), 0);
  EXPECT_EQ(points(thug), 70);
  EXPECT_FLOAT_EQ(goal->webbing, 100.0f);
}

// Effect b is the big one and effect a the small one, and each landed hit spawns one of them,
// never both.
TEST_F(combo_hall, a_landed_hit_spawns_the_big_or_small_effect_on_the_target_and_may_taunt)
{
  collision_body* thug = foe("THUG", {20.0f, 1.0f, 3.0f});
  give_sounds(disc, body, {"TAUNT"});
  // Big comes from the big flag or from blast damage, but a medium flag overrules both: big and
  // medium together with a blast still give the small effect. The explosive flag beside a small
  // one does not make the hit big.
  const struct
  {
    unsigned int flags;
    int type;
    bool big;
    bool taunts;
  } cases[] = {
      {combo_move::small_hit | combo_move::explosive, DAMAGE_MELEE, false, false},
      {0, DAMAGE_BLAST, true, false},
      {combo_move::big_hit, DAMAGE_MELEE, true, false},
      {combo_move::big_hit | combo_move::medium_hit, DAMAGE_BLAST, false, false},
      {combo_move::r_foot | combo_move::taunt, DAMAGE_MELEE, false, true},
      {0, DAMAGE_MELEE, false, false},
  };
  ai_voice_box& voice = brain->get_voice_box();
  for (const auto& c : cases)
  {
    // The voice box is brought back to silence before each row, or a taunt queued earlier would be
    // taken for this row's.
    voice.shut_up(true);
    voice.queued = false;
    voice.command = VOICE_SILENCE;
    voice.cooldown = 0.0f;
    // The counters keep growing over the rows, so each row compares the difference and not the
    // total.
    const int a = goal->hit_effect_a.spawn_count;
    const int b = goal->hit_effect_b.spawn_count;
    // Big hits taunt by chance only when nothing else asks for a taunt.
    tarnok::srand(1);
    goal->set_hit_info(thug, 10, c.type, c.flags);
    EXPECT_EQ(goal->hit_effect_b.spawn_count - b, c.big ? 1 : 0) << std::hex << c.flags;
    EXPECT_EQ(goal->hit_effect_a.spawn_count - a, c.big ? 0 : 1) << std::hex << c.flags;
    if (c.taunts)
      EXPECT_EQ(queued_line(voice), VOICE_TAUNT);
    // Big hits are left out of this check because chance decides whether they taunt.
    if (!c.big && !c.taunts)
      EXPECT_EQ(queued_line(voice), VOICE_SILENCE);
  }
  // Six rows of 10 points each: 6 hits and 60 damage in the goal's tallies.
  EXPECT_EQ(goal->hits_landed, static_cast<int>(std::size(cases)));
  EXPECT_EQ(goal->damage_dealt, 10 * static_cast<int>(std::size(cases)));
  const int a = goal->hit_effect_a.spawn_count;
  goal->set_hit_info(nullptr, 10, DAMAGE_BLAST, combo_move::taunt);
  EXPECT_EQ(goal->hit_effect_a.spawn_count, a) << "nothing without a target";
  EXPECT_EQ(goal->hits_landed, static_cast<int>(std::size(cases))) << "a hit without a target is not counted";
}

// --- Trails ---------------------------------------------------------------------------------

TEST_F(combo_hall, each_moves_limbs_trail_while_it_runs_and_all_go_out_with_the_attack)
{
  // Has to come first, because the trail helpers use the markers without a null check.
  for (int i = 0; i < tarnokX_ai_goal::trail_marker_count; ++i)
    ASSERT_NE(goal->get_trail_marker(i), nullptr);
  press_once(button::punch);
  ASSERT_NE(combo(), nullptr);
  EXPECT_FALSE(goal->trail_attack_running()) << "not before the trails are lit";
  goal->update_combo_trails(dt);
  // Markers come in pairs, and the trail sits on the first of a pair: 0 is the right hand, 2 the
  // left hand, 4 the right foot and 6 the left foot. PUNCH names a right hand and a left foot,
  // hence 0 and 6.
  EXPECT_EQ(trailed_markers(), (std::vector<int>{0, 6})) << "right hand and left foot, each from its first marker";
  EXPECT_TRUE(goal->trail_attack_running()) << "the enemies see the combo as a trailing attack";
  const motion_trail_info* hand = goal->get_trail_marker(0)->get_motion_trail();
  ASSERT_NE(hand, nullptr);
  // The first marker of the pair draws the outer edge and the second, marker 1, the inner one.
  EXPECT_EQ(hand->tip, script_handles::of(goal->get_trail_marker(0)));
  EXPECT_EQ(hand->base, script_handles::of(goal->get_trail_marker(1)));
  EXPECT_EQ(hand->alpha, goal->trail_alpha);
  EXPECT_EQ(hand->count, 6);
  EXPECT_EQ(hand->tip_color.r, 200);
  EXPECT_EQ(hand->base_color.b, 200);
  goal->update_combo_trails(dt);
  EXPECT_EQ(goal->get_trail_marker(0)->get_motion_trail(), hand) << "a lit trail is not started again";

  goal->dump_actions();
  press_once(button::kick);
  goal->update_combo_trails(dt);
  EXPECT_EQ(trailed_markers(), (std::vector<int>{2})) << "the next move's left hand only";

  goal->dump_actions();
  // The jump and swing flags are set directly, with no combo running, so the trails follow from
  // the flags alone.
  goal->jump_attack_active = true;
  goal->jump_attack_punch = false;
  goal->update_combo_trails(dt);
  EXPECT_EQ(trailed_markers(), (std::vector<int>{4})) << "a kicked jump attack: the right foot";
  // The limb changes while the attack stays active, so the update must also put out the foot lit a
  // moment ago.
  goal->jump_attack_punch = true;
  goal->update_combo_trails(dt);
  EXPECT_EQ(trailed_markers(), (std::vector<int>{2})) << "a punched one: the left hand";
  goal->jump_attack_active = false;
  goal->swing_attack_active = true;
  goal->update_combo_trails(dt);
  EXPECT_EQ(trailed_markers(), (std::vector<int>{4, 6})) << "a swing attack: both feet";
  EXPECT_TRUE(goal->trail_attack_running());

  // The swing flag is still set here, which shows that leaving service puts the trails out without
  // waiting for the attack to end.
  goal->going_out_of_service();
  EXPECT_EQ(trailed_markers(), std::vector<int>{}) << "leaving service puts every trail out";
  EXPECT_FALSE(goal->trail_attack_running());
  // Cleared before returning to service; otherwise the next update would light both feet again.
  goal->swing_attack_active = false;
  goal->going_into_service();
  goal->update_combo_trails(dt);
  EXPECT_EQ(trailed_markers(), std::vector<int>{});
  EXPECT_FALSE(goal->trail_attack_running());
}

// --- Hit reactions ----------------------------------------------------------------------------

TEST_F(combo_hall, a_hit_starts_the_levels_hook_for_the_side_it_came_from_as_the_camera_sees_it)
{
  view_heading(0.0f);
  // Seven hits of 5 points take 35 at most, so the hero lives through every row.
  give_damage(body, 1000);
  collision_body* thug = foe("THUG", {20.0f, 1.0f, 3.0f});
  const vector3d side = view->get_abs_po().get_x_facing();
  const vector3d ahead = view->get_abs_po().get_z_facing();
  // The direction is the way the blow travels, so the hook names the opposite side: a blow along
  // -ahead came from the front. The larger part decides, so 0.8 ahead against 0.2 sideways counts
  // as from behind. A zero direction falls back to the front, and plain or untyped damage starts
  // no hook.
  const struct
  {
    vector3d direction;
    int type;
    const char* hook;
  } cases[] = {
      {-side, DAMAGE_MELEE, "tarnok_hit_right()"},
      {side, DAMAGE_GUN, "tarnok_hit_left()"},
      {-ahead, DAMAGE_BLAST, "tarnok_hit_front()"},
      {ahead * 0.8f - side * 0.2f, DAMAGE_MELEE, "tarnok_hit_back()"},
      {{0.0f, 0.0f, 0.0f}, DAMAGE_MELEE, "tarnok_hit_front()"},
      {-side, DAMAGE_PLAIN, nullptr},
      {-side, 0, nullptr},
  };
  for (const auto& c : cases)
  {
    // Emptied for each row, so the single entry expected below belongs to this hit.
    scripts().clear();
    body->damage_ifc()->apply_damage(thug, 5, static_cast<eDamageType>(c.type), thug->get_abs_position(),
                                     c.direction, 0, pstring(""), vector3d{0.0f, 0.0f, 0.0f});
    if (!c.hook)
    {
      EXPECT_TRUE(scripts().empty()) << c.type;
      continue;
    }
    ASSERT_EQ(scripts().size(), 1u) << c.hook;
    EXPECT_EQ(scripts()[0].signature, c.hook);
    EXPECT_TRUE(scripts()[0].args.empty());
  }
}
