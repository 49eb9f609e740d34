#pragma once

#include "game/dialog_widget.h"

#include <cstdint>

// On a PAL console, the offer to display at 60 Hz with PAL colour: asked when the console's
// 60 Hz setting is on, or when B is pressed during the detection time.
class pal_to_ntsc_check : public dialog_widget
{
public:
  pal_to_ntsc_check();
  ~pal_to_ntsc_check() override;
  // The whole check; returns when done.
  void do_dialog();

private:
  // Waits 0.5 s from a new stamp, polls and checks B.
  bool wait_and_check_b();

  std::uint64_t wait_stamp = 0;
};

// Whether the start-up step runs; only the program turns it on, as the dialogs wait for
// answers that a unit test does not give.
void enable_startup_checks(bool on);
// The last start-up step: the display frequency check and then the memory-card check,
// with the dialog resources held around them.
void run_startup_checks();
