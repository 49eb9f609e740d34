/*
 * Drives the hero's web shot by hand, one frame at a time, and checks what it leaves behind in the
 * hero's goal, his locomotion and animation slot 7. A test takes a shot from its pool and starts
 * it with fire(), ends the fire animation with end_fire(), which also runs the frame where the
 * shot lands, and gives the object back with done(). From there a shot at a trappable enemy goes
 * on to TYING while the web button is down, and a shot into the air goes straight to RETURNING.
 * The second fixture adds a sound bank, so that the looping tie sound can be followed as well.
 */
#include "hero_hall.h"

#include "console/dvd.h"
#include "core/chunk_file.h"
#include "enemies/reactions/web_trap_ai_goal.h"
#include "entity/switch_obj.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnok_webshot_ai_action.h"
#include "items/thrown_item.h"
#include "platform/sound/sox_sound.h"
#include "support/goal_fixture.h"
#include "support/sound_fixture.h"
#include "tools/entity_section_writer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace
{
// One frame in seconds. Costs and trap progress are rates per second, so the expected values below
// multiply by it.
constexpr float dt = 1.0f / 60.0f;
using shot = tarnok_webshot_ai_action;

// The hero standing in the hall's open middle with the web-shot animations, and what he
// shoots at.
class webshot_test : public hero_hall
{
protected:
  void SetUp() override
  {
    hero_hall::SetUp();
    disc.write("fx\\kvorwebsplatter.ent", "NEWENT\nnode kvorwebsplatter\nentity\nchunkend\n");
    stand_at({20.0f, 1.0f, 0.0f});
  }
  // Also serves to move the hero within a test. It fills the fluid to 100 again, so spending can
  // be read straight off: 98 left means that 2 were spent.
  void stand_at(const vector3d& at, loco::eLocoMode m = loco::LOCO_MODE_STANDING_AND_RUNNING)
  {
    hero_in(m, at);
    std::vector<anim_source> anims;
    for (const char* form : {"", "CROUCH_", "HANG_"})
      for (const char* step : {"WEB_TIE_FIRE", "WEB_TIE_LOOP", "WEB_TIE_RETURN"})
      {
        // The animation list keeps bare c_str() pointers into these strings. A deque never moves
        // its elements when it grows at the end; a vector would, and short strings would take
        // their characters with them.
        names.push_back(std::string(form) + step);
        anims.push_back({names.back().c_str(), "duration 0.25\nnode -\nend\n"});
      }
    give_hero_animations(anims);
    goal->webbing = 100.0f;
  }
  // A shot of the hero goal, in service.
  shot* fire(entity* target)
  {
    // The shot runs outside the goal's own action handling, so the test owns it from here and must
    // end it with done().
    shot* s = shot::acquire(goal);
    s->setup(target);
    s->going_into_service();
    return s;
  }
  // Plays out the fire animation and runs the frame that ends it.
  bool end_fire(shot* s)
  {
    // The shot notices the finished animation on its next frame, so the two calls belong together
    // in this order. The result is true when the whole action is over, not when the fire step is.
    finish_slot(7);
    return s->frame_advance(dt);
  }
  void done(shot* s)
  {
    // Leaving service is what unlocks the controls and lets go of the line, so it comes before the
    // object returns to the pool.
    s->going_out_of_service();
    s->release();
  }
  // An enemy that can be trapped, in the open ahead of the hero.
  collision_body* thug(const vector3d& at = {20.0f, 1.0f, 6.0f})
  {
    // The growing list makes the name unique: the nine animation names of SetUp come first, so the
    // first enemy is THUG9 and the next THUG10.
    names.push_back("THUG" + std::to_string(names.size()));
    collision_body* t = character(names.back().c_str(), at);
    // The enemy's AI takes the goal over and trap only borrows it. It points at the goal of the
    // latest enemy made, and is no longer valid once that enemy is destroyed.
    trap = static_cast<web_trap_ai_goal*>(t->ai_ifc()->add_goal(std::make_unique<web_trap_ai_goal>(t->ai_ifc())));
    return t;
  }
  // The four lines are used in turn, and the newest is the one before the next to be used. Adding
  // 3 instead of taking 1 away keeps the index in range: next 0 gives 3, next 2 gives 1.
  const loco::TarnokLocoTieWeb& newest_tie() const { return hero->tie_webs[(hero->next_tie_web + 3) % 4]; }
  game_button& web() { return goal->buttons[tarnok_button::web]; }

  std::deque<std::string> names;
  web_trap_ai_goal* trap = nullptr;
};

// The same with the hero's web sounds: a looping tone for the tie and a short one for a shot
// that ties nothing.
class webshot_sounds : public webshot_test
{
protected:
  // The constructor runs before SetUp, so the tones exist before the hero's sound section refers
  // to them by name.
  webshot_sounds()
  {
    console::dvd::set_root(disc.disc.path());
    sound.write_bank({tone_source("SPRAY", 300.0f, 0.2f, SOX_FLAG_LOOP), tone_source("THWIP", 600.0f, 0.1f)},
                     disc.disc);
    sound.reset();
  }
  // The switch is a static call whose effect outlasts the fixture, so it is turned back on for the
  // tests that follow.
  ~webshot_sounds() override { sound_interface::enable_all_sound_interfaces(true); }
  void SetUp() override
  {
    // The base has to come first, because the section is read into the hero's body.
    webshot_test::SetUp();
    disc.write("hero_sounds.enx", write_sound_interface_section(0, {{"WEB_LOOP", 0, false, {{"SPRAY"}}},
                                                                    {"WEB_SHOT", 0, false, {{"THWIP"}}}}));
    chunk_file f;
    f.open(stringx("hero_sounds.enx"), chunk_file::text_only | 1);
    body->read_enx(f);
  }
  // Asks the sound library by handle and not the shot, so a sound can still be looked up after the
  // shot has forgotten it.
  static bool playing(unsigned int s) { return soxGetSoundStatus(s) == SOX_STATUS_PLAYING; }

  sound_fixture sound;
};
} // namespace

// --- The family ------------------------------------------------------------------------------

TEST_F(webshot_test, shots_reuse_their_object_from_a_pool_of_their_own_and_a_second_release_is_reported)
{
  // The counts belong to the class and not to the test, so this needs a pool that no earlier test
  // has left a shot in.
  EXPECT_EQ(shot::free_count() + shot::used_count(), 0u);
  // Taken before the first shot, because the first acquire is what registers the two lists.
  const std::size_t lists = ai_action::registered_lists();
  shot* first = fire(nullptr);
  EXPECT_EQ(ai_action::registered_lists(), lists + 2) << "one free and used pair for the class";
  done(first);
  shot* second = fire(nullptr);
  EXPECT_EQ(second, first) << "the second shot takes the first back from the free list";
  EXPECT_EQ(ai_action::registered_lists(), lists + 2);
  done(second);
  const std::string out = reports_of([&] { second->release(); });
  EXPECT_NE(out.find("Tried to release an unused ai_action"), std::string::npos) << out;
  // Still one: the refused release did not put the object on the free list a second time.
  EXPECT_EQ(shot::free_count(), 1u);
  EXPECT_EQ(shot::used_count(), 0u);
}

TEST_F(webshot_test, a_shot_of_another_brain_and_goal_runs_without_the_hero_context)
{
  collision_body* guard = character("GUARD", {24.0f, 1.0f, 0.0f});
  goal_driver other(guard);
  shot* s = other.take<shot>();
  s->setup(body);
  other.start(s);
  // The run is capped at 100 frames, so a result below that means the action finished by itself.
  EXPECT_LT(other.run(dt, 100), 100);
  EXPECT_EQ(shot::used_count(), 0u) << "finished and back in its pool";
  EXPECT_EQ(goal->webbing, 100.0f) << "no hero goal's fluid spent";
  EXPECT_FALSE(newest_tie().tube->is_visible()) << "no tie web of the hero's";
}

// A villain's stand-in goal carries the hero goal's name but is no hero goal.
TEST_F(webshot_test, a_shot_under_a_stand_in_of_the_hero_goal_spends_and_requests_nothing)
{
  // The shot has to tell the real hero goal by more than its name, or it would treat this goal's
  // memory as the hero's fluid and request flags.
  auto* stand_in = brain->add_goal(std::make_unique<named_goal>(brain, pstring("TARNOKX")));
  shot* s = shot::acquire(stand_in);
  s->setup(nullptr);
  s->going_into_service();
  EXPECT_TRUE(hero->action_holds_controls) << "the hero locomotion is there all the same";
  // The same push under the real goal asks for web spikes and ends the shot on that frame.
  hero->alt_x_axis.state = -1.0f;
  EXPECT_FALSE(s->frame_advance(dt)) << "no request without the hero goal";
  EXPECT_FALSE(goal->web_spikes_requested);
  EXPECT_FALSE(end_fire(s));
  EXPECT_EQ(goal->webbing, 100.0f);
  done(s);
  EXPECT_FALSE(hero->action_holds_controls);
}

// --- Fire, tie and return --------------------------------------------------------------------

TEST_F(webshot_test, a_shot_into_the_air_spends_its_cost_lets_its_line_go_and_returns)
{
  // The landing cost is 2 times this factor, here 3, which leaves 97 of the 100.
  goal->web_cost_mod = 1.5f;
  goal->web_spikes_left = 3;
  shot* s = fire(nullptr);
  EXPECT_EQ(slot(7), "HERO_WEB_TIE_FIRE");
  EXPECT_TRUE(hero->action_holds_controls);
  EXPECT_TRUE(goal->web_request_flags[0]) << "the shot is being fired";
  // The fire animation is still running, so nothing has been spent or let go yet.
  EXPECT_FALSE(s->frame_advance(dt));
  EXPECT_FALSE(end_fire(s));
  EXPECT_EQ(s->get_state(), shot::RETURNING);
  EXPECT_FLOAT_EQ(goal->webbing, 100.0f - 2.0f * 1.5f);
  EXPECT_EQ(goal->web_spikes_left, 0);
  EXPECT_FALSE(goal->web_request_flags[0]);
  EXPECT_EQ(slot(7), "HERO_WEB_TIE_RETURN");
  EXPECT_FALSE(newest_tie().attached) << "the line into the air is let go at once";
  // Letting go does not hide the line. It stays visible while this half second runs down.
  EXPECT_FLOAT_EQ(newest_tie().time_left, 0.5f);
  EXPECT_TRUE(newest_tie().tube->is_visible());
  finish_slot(7);
  EXPECT_TRUE(s->frame_advance(dt));
  EXPECT_FLOAT_EQ(goal->webbing, 97.0f) << "the cost is spent once";
  done(s);
  // The lock is held until the shot leaves service, and not just until frame_advance reports the
  // end.
  EXPECT_FALSE(hero->action_holds_controls);
}

TEST_F(webshot_test, the_forms_follow_hanging_then_crouching)
{
  brain->set_flag(ai_interface::flag_crouched, true);
  shot* s = fire(nullptr);
  EXPECT_EQ(slot(7), "HERO_CROUCH_WEB_TIE_FIRE");
  done(s);
  // The crouched flag is still set here, so both forms apply and the result shows which one wins.
  hero->mode = loco::LOCO_MODE_HANGING;
  s = fire(nullptr);
  EXPECT_EQ(slot(7), "HERO_HANG_WEB_TIE_FIRE") << "hanging before crouched";
  end_fire(s);
  EXPECT_EQ(slot(7), "HERO_HANG_WEB_TIE_RETURN");
  done(s);
}

TEST_F(webshot_test, a_trappable_enemy_is_tied_while_the_button_is_held_and_released_with_it)
{
  collision_body* t = thug();
  goal->tie_speed_mod = 2.0f;
  // The button must be down when the shot lands, since that is the frame that chooses between
  // tying and returning.
  web().down = true;
  shot* s = fire(t);
  end_fire(s);
  ASSERT_EQ(s->get_state(), shot::TYING);
  EXPECT_EQ(s->get_target(), t);
  EXPECT_EQ(slot(7), "HERO_WEB_TIE_LOOP");
  EXPECT_TRUE(newest_tie().attached);
  EXPECT_NEAR(newest_tie().end_point.z, 6.0f, 1.0f) << "the line ends on the enemy";
  // Read after the landing, so the cost of the shot itself stays out of the sum. Ten frames at 10
  // a second then take 10 / 60 * 10, about 1.67.
  const float before = goal->webbing;
  for (int i = 0; i < 10; ++i)
    EXPECT_FALSE(s->frame_advance(dt));
  EXPECT_NEAR(goal->webbing, before - 10.0f * 10.0f * dt, 1e-3f) << "the tie-up cost per second";
  // Ten frames at double speed make 10 / 60 * 2, about 0.33. The meter started at zero, so the
  // landing frame added nothing to it.
  EXPECT_NEAR(trap->trap_meter, 10.0f * dt * 2.0f, 1e-4f) << "webbing at the tie speed";

  web().down = false;
  // False, because the return animation still has to play.
  EXPECT_FALSE(s->frame_advance(dt));
  EXPECT_EQ(s->get_state(), shot::RETURNING) << "the release ends the tie that frame";
  EXPECT_EQ(slot(7), "HERO_WEB_TIE_RETURN");
  EXPECT_FALSE(newest_tie().attached);
  EXPECT_FLOAT_EQ(newest_tie().time_left, 0.5f);
  EXPECT_FALSE(s->is_loop_sound_playing());
  done(s);
}

TEST_F(webshot_test, the_tie_ends_when_the_fluid_runs_out_the_trap_is_full_or_the_enemy_leaves_the_world)
{
  struct ending
  {
    const char* what;
    std::function<void(entity*)> cause;
  };
  const ending endings[] = {
      {"fluid", [this](entity*) { goal->webbing = 0.1f; }},
      {"full trap", [this](entity*) { trap->trap_meter = trap->trap_time; }},
      {"hidden", [](entity* e) { e->set_visible(false); }},
      {"untargetable", [](entity* e) { e->set_ext_flag(EXFLAG_NOT_TARGETABLE, true); }},
      {"gone", [this](entity* e) { world->destroy_entity(e); }},
  };
  for (const ending& c : endings)
  {
    collision_body* t = thug();
    web().down = true;
    shot* s = fire(t);
    end_fire(s);
    ASSERT_EQ(s->get_state(), shot::TYING) << c.what;
    // A frame without the cause comes first, to show that the tie would have gone on.
    s->frame_advance(dt);
    EXPECT_EQ(s->get_state(), shot::TYING) << c.what;
    c.cause(t);
    s->frame_advance(dt);
    EXPECT_EQ(s->get_state(), shot::RETURNING) << c.what;
    // Compared as a string because == on two char pointers compares addresses. In this case the
    // enemy is already destroyed; in the others it is removed here, so that it does not stand in
    // front of the next one.
    if (std::string(c.what) == "gone")
      EXPECT_EQ(s->get_target(), nullptr) << "a target that left the world is forgotten";
    else
      world->destroy_entity(t);
    done(s);
    // The fluid case leaves almost nothing, and the next tie needs some to start.
    goal->webbing = 100.0f;
  }
}

TEST_F(webshot_test, an_enemy_behind_a_wall_or_without_a_trap_is_shot_not_tied)
{
  stand_at({wall_lane, 1.0f, 0.0f});
  collision_body* hidden = thug({wall_lane, 1.0f, 6.0f});
  web().down = true;
  shot* s = fire(hidden);
  end_fire(s);
  EXPECT_EQ(s->get_state(), shot::RETURNING);
  EXPECT_EQ(s->get_target(), nullptr) << "the blocked line drops the target";
  EXPECT_FLOAT_EQ(goal->webbing, 98.0f);
  finish_slot(7);
  EXPECT_TRUE(s->frame_advance(dt));
  EXPECT_FLOAT_EQ(goal->webbing, 98.0f) << "the shot cost once, no tie-up";
  done(s);

  stand_at({20.0f, 1.0f, 0.0f});
  collision_body* plain = character("PLAIN", {20.0f, 1.0f, 6.0f});
  s = fire(plain);
  end_fire(s);
  EXPECT_EQ(s->get_state(), shot::RETURNING) << "no web-trap goal";
  done(s);
}

// --- Switches and grenades -------------------------------------------------------------------

TEST_F(webshot_test, a_shot_flicks_a_switch_and_intercepts_a_live_grenade)
{
  switch_obj lever(entity_id("LEVER"), EFLAG_VISIBLE);
  place(&lever, {20.0f, 1.0f, 5.0f});
  shot* s = fire(&lever);
  end_fire(s);
  EXPECT_EQ(lever.get_flicked_by(), body);
  EXPECT_EQ(s->get_target(), nullptr);
  EXPECT_EQ(s->get_state(), shot::RETURNING);
  done(s);

  // On the heap, so that it can be destroyed between the firing and the landing.
  auto gone = std::make_unique<switch_obj>(entity_id("GONE"), EFLAG_VISIBLE);
  place(gone.get(), {20.0f, 1.0f, 5.0f});
  s = fire(gone.get());
  gone.reset();
  EXPECT_EQ(s->get_target(), nullptr) << "a switch that left the world is forgotten";
  end_fire(s);
  EXPECT_EQ(s->get_state(), shot::RETURNING) << "and the shot lands as one into the air";
  done(s);

  thrown_item weapon(entity_id("FRAG"), 0);
  grenade live(entity_id("GRENADE"), EFLAG_VISIBLE);
  grenade cleared(entity_id("CLEARED"), EFLAG_VISIBLE);
  // The grenade keeps a link to the weapon. Locals are destroyed in reverse order, so declaring
  // the weapon first makes it outlive the grenade.
  live.set_weapon(&weapon);
  live.available = false;
  // The list is static and holds a pointer to a local, so finding it empty at the end also shows
  // that nothing in it outlives the test. Only the live grenade is entered.
  thrown_item::all_grenades.push_back(&live);
  for (grenade* g : {&live, &cleared})
  {
    place(g, {20.0f, 1.0f, 5.0f});
    s = fire(g);
    end_fire(s);
    EXPECT_EQ(s->get_target(), nullptr);
    EXPECT_EQ(s->get_state(), shot::RETURNING);
    done(s);
  }
  EXPECT_TRUE(thrown_item::all_grenades.empty());
  EXPECT_FALSE(live.is_visible()) << "intercepted";
  EXPECT_TRUE(cleared.is_visible()) << "a cleared grenade is left alone";
}

// --- Requests --------------------------------------------------------------------------------

TEST_F(webshot_test, a_d_pad_push_while_firing_becomes_a_web_attack_request_without_the_return)
{
  struct push
  {
    float dx, dy;
    // A pointer to member lets each row name the flag it expects. In the last row both axes are
    // pushed, and the sideways one wins.
    bool tarnokX_ai_goal::*request;
  };
  const push pushes[] = {
      {-1.0f, 0.0f, &tarnokX_ai_goal::web_spikes_requested},
      {1.0f, 0.0f, &tarnokX_ai_goal::web_dome_requested},
      {0.0f, -1.0f, &tarnokX_ai_goal::impact_web_requested},
      {0.0f, 1.0f, &tarnokX_ai_goal::yank_web_requested},
      {-1.0f, 1.0f, &tarnokX_ai_goal::web_spikes_requested},
  };
  for (const push& p : pushes)
  {
    // All four start out set, so a sum of exactly 1 afterwards proves that the shot also cleared
    // the other three.
    goal->impact_web_requested = goal->yank_web_requested = goal->web_spikes_requested = goal->web_dome_requested =
        true;
    shot* s = fire(nullptr);
    hero->alt_x_axis.state = p.dx;
    hero->alt_y_axis.state = p.dy;
    EXPECT_TRUE(s->frame_advance(dt)) << "the fire animation is cut and nothing returns";
    EXPECT_EQ(slot(7), "");
    EXPECT_TRUE(goal->*p.request);
    EXPECT_EQ(goal->impact_web_requested + goal->yank_web_requested + goal->web_spikes_requested +
                  goal->web_dome_requested,
              1);
    EXPECT_FALSE(goal->web_request_flags[0]);
    EXPECT_EQ(goal->webbing, 100.0f) << "a request spends nothing here";
    done(s);
  }
  hero->alt_x_axis.state = 0.3f;
  // The last row left this axis at 1, which would count as a push of its own.
  hero->alt_y_axis.state = 0.0f;
  shot* s = fire(nullptr);
  EXPECT_FALSE(s->frame_advance(dt)) << "a push within the dead zone keeps firing";
  done(s);
}

TEST_F(webshot_test, classic_controls_take_stick_directions_once_the_stick_was_centred)
{
  hero_settings::values["CLASSIC_CONTROLS"] = 1.0f;
  stick(-1.0f, 0.0f);
  // Long enough to count as held since before the shot, while 0.05 further down is not. Such a
  // stick has to pass through the centre before it can ask for anything.
  hero->stick_held_time = 0.5f;
  shot* s = fire(nullptr);
  EXPECT_FALSE(s->frame_advance(dt)) << "a stick held before the shot asks for nothing";
  stick(0.0f, 0.0f);
  EXPECT_FALSE(s->frame_advance(dt));
  stick(-1.0f, 0.0f);
  EXPECT_TRUE(s->frame_advance(dt));
  EXPECT_TRUE(goal->web_spikes_requested) << "left";
  done(s);

  // Up is +1 here, while on the d-pad axis above -1 asks for the same impact web.
  stick(0.0f, 1.0f);
  hero->stick_held_time = 0.05f;
  s = fire(nullptr);
  s->frame_advance(dt);
  EXPECT_TRUE(goal->impact_web_requested) << "up, held too briefly to count as held";
  done(s);

  goal->classic_controls_off = true;
  stick(1.0f, 0.0f);
  // A fresh push to the right with the setting on would normally count, so the goal's own switch
  // is what stops it.
  hero->stick_held_time = 0.0f;
  s = fire(nullptr);
  EXPECT_FALSE(s->frame_advance(dt)) << "classic controls forced off by the goal";
  done(s);
}

TEST_F(webshot_test, a_zip_started_under_classic_controls_aborts_the_shot_without_a_request)
{
  hero_settings::values["CLASSIC_CONTROLS"] = 1.0f;
  goal->impact_web_requested = goal->yank_web_requested = goal->web_spikes_requested = goal->web_dome_requested =
      false;
  shot* s = fire(nullptr);
  goal->web_request_flags[2] = true;
  // The animation ends on the same frame as the zip is seen. The abort has to be checked first, or
  // the shot would land and spend its fluid.
  finish_slot(7);
  EXPECT_TRUE(s->frame_advance(dt));
  EXPECT_EQ(goal->impact_web_requested + goal->yank_web_requested + goal->web_spikes_requested +
                goal->web_dome_requested,
            0);
  EXPECT_EQ(goal->webbing, 100.0f) << "aborted before the shot landed";
  done(s);
}

// --- Interruption ----------------------------------------------------------------------------

TEST_F(webshot_test, an_interrupted_shot_clears_its_flag_lock_and_line)
{
  collision_body* t = thug();
  web().down = true;
  shot* s = fire(t);
  end_fire(s);
  ASSERT_EQ(s->get_state(), shot::TYING);
  // Nothing has let go of the tie yet, so leaving service has to do all the clearing that the
  // return step would have done.
  done(s);
  EXPECT_FALSE(hero->action_holds_controls);
  EXPECT_FALSE(goal->web_request_flags[0]);
  EXPECT_FALSE(newest_tie().attached);
  EXPECT_EQ(slot(7), "");

  // The landing had already cleared the request flag in the tie above, so a second shot is cut
  // earlier, while the flag is still set.
  s = fire(nullptr);
  EXPECT_TRUE(goal->web_request_flags[0]);
  done(s);
  EXPECT_FALSE(goal->web_request_flags[0]) << "cut while firing";
  EXPECT_FALSE(hero->action_holds_controls);
}

TEST_F(webshot_sounds, the_tie_loops_its_sound_until_the_button_is_let_go)
{
  ASSERT_NE(body->sound_ifc(), nullptr);
  collision_body* t = thug();
  web().down = true;
  shot* s = fire(t);
  end_fire(s);
  ASSERT_EQ(s->get_state(), shot::TYING);
  EXPECT_TRUE(s->is_loop_sound_playing());
  // Kept now, because the shot's own handle goes back to 0 when the tie ends.
  const unsigned int loop = s->get_loop_sound();
  // The tone lasts 0.2 seconds, or 12 frames at 60 a second, so it is the loop flag that keeps it
  // sounding.
  sound.frames(20);
  EXPECT_TRUE(playing(loop)) << "well past its tone's length";
  web().down = false;
  s->frame_advance(dt);
  EXPECT_FALSE(s->is_loop_sound_playing()) << "stopped with the tie";
  EXPECT_EQ(s->get_loop_sound(), 0u);
  EXPECT_FALSE(playing(loop));
  done(s);
}
