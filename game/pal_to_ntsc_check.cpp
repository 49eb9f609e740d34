/*
 * Offers a 60 Hz picture to a player on a PAL display and runs the start-up checks in their fixed
 * order. The offer has two stages: a detection loop that samples the B button and the console's
 * setting, then a yes/no question whose answer updates the setting and, for yes, the TV mode.
 * Nothing is asked unless the TV mode is PAL both at the start and in the deciding pass.
 */
#include "game/pal_to_ntsc_check.h"

#include "game/game.h"
#include "platform/gfx/vrx_display.h"
#include "platform/input/input_mgr.h"

namespace
{
// At most 20 passes of 0.5 s, so detection gives up after about 10 seconds.
constexpr int detection_passes = 20;
constexpr double pass_time = 0.5;
constexpr std::uint32_t tv_pal = 2;
constexpr std::uint32_t tv_eurgb60 = 4;
} // namespace

pal_to_ntsc_check::pal_to_ntsc_check() : wait_stamp(now()) {}

pal_to_ntsc_check::~pal_to_ntsc_check() = default;

bool pal_to_ntsc_check::wait_and_check_b()
{
  wait_stamp = now();
  wait_since(wait_stamp, pass_time);
  if (input_mgr::instance) {
    input_mgr::instance->scan_devices();
    input_mgr::instance->poll_devices();
  }
  return confirm_pressed(axis_b, arm_b);
}

void pal_to_ntsc_check::do_dialog()
{
  const bool setting_on = vrxGetEURGB60VerificationFlag();
  if (vrxGetTVMode() != tv_pal)
    return;
  // B held down counts during detection; the flag is dropped again before the question is asked.
  use_held_state = true;
  clear_arm_flags();
  bool decided = false;
  for (int pass = 0; pass < detection_passes && !decided; ++pass) {
    const bool b = wait_and_check_b();
    // With the setting already on, the first pass decides without B.
    decided = (setting_on || b) && vrxGetTVMode() == tv_pal;
  }
  if (!decided)
    return;
  yesno_dialog question;
  ok_dialog confirmation;
  question.add_line("$Display In 60");
  // Still held from the detection, B would answer the question at once.
  while (confirm_pressed(axis_b, arm_b)) {
    question.show_window();
    wait_stamp = now();
    wait_since(wait_stamp, pass_time);
    if (input_mgr::instance) {
      input_mgr::instance->scan_devices();
      input_mgr::instance->poll_devices();
    }
  }
  use_held_state = false;
  const int answer = question.do_dialog();
  // A quit is no answer: the console's setting stays as it was.
  const bool quit = g_game_ptr && g_game_ptr->get_quit();
  if (answer == 0) {
    confirmation.add_line("$Set To 60");
    confirmation.do_dialog();
    vrxSetEURGB60VerificationFlag(true);
    vrxSetTVMode(tv_eurgb60);
    vrxResetDisplay();
  } else {
    confirmation.add_line("$Set To 50");
    confirmation.do_dialog();
    if (!quit)
      vrxSetEURGB60VerificationFlag(false);
  }
}

namespace
{
bool startup_checks = false;
} // namespace

void enable_startup_checks(bool on)
{
  startup_checks = on;
}

void run_startup_checks()
{
  if (!g_game_ptr || !startup_checks)
    return;
  dialog_widget::init_for_stash_use();
  g_game_ptr->set_any_pad(true);
  {
    // The inner block destroys this dialog before the memory-card check opens its own.
    pal_to_ntsc_check frequency;
    frequency.do_dialog();
  }
  g_game_ptr->do_memory_card_check(0x0001, true, 0);
  g_game_ptr->set_any_pad(false);
  dialog_widget::shutdown_for_stash_use();
}
