/*
 * Keeps the frame limit, the count of screen frames and the host's answer check, and turns a
 * reached limit or an unanswerable wait into a quit request on the game.
 */
#include "game/screen_waits.h"

#include "console/os.h"
#include "game/game.h"
#include "world/world_dynamics_system.h"

namespace {

long frame_limit = 0;
long frames_shown = 0;
answer_check host_check = nullptr;

void ask_to_quit()
{
  if (g_game_ptr)
    g_game_ptr->set_quit(true);
}

}  // namespace

void set_screen_frame_limit(long frames)
{
  frame_limit = frames;
}

long screen_frames_shown()
{
  return frames_shown;
}

void count_screen_frame()
{
  ++frames_shown;
  // With a limit of 100 and a level count of 60, the 40th screen frame asks to quit.
  if (frame_limit > 0 && frames_shown + static_cast<long>(global_frame_counter) >= frame_limit)
    ask_to_quit();
}

void set_answer_check(answer_check check)
{
  host_check = check;
}

bool can_be_answered(const char* what)
{
  if (!host_check || host_check(what))
    return true;
  ask_to_quit();
  return false;
}

bool screens_should_stop()
{
  return (g_game_ptr && g_game_ptr->get_quit()) || console::os::reset_requested();
}
