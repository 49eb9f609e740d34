#include "platform/console_states.h"

#include "game/game.h"

#include <atomic>

gx_font* console_states::font = nullptr;
console::os::thread* console_states::thread = nullptr;
console::vi::retrace_callback console_states::vi_old_callback = nullptr;

namespace {

std::atomic<int> passes{0};

}

void* console_states::thread_func(void*)
{
  for (;;) {
    ++passes;
    if (console::os::get_reset_button_state() && g_game_ptr)
      g_game_ptr->set_quit(true);
    console::os::suspend_thread(console::os::get_current_thread());
  }
}

void console_states::vi_callback(std::uint32_t retrace_count)
{
  if (thread && retrace_count % 2 == 0)
    console::os::resume_thread(thread);
  if (vi_old_callback)
    vi_old_callback(retrace_count);
}

void console_states::do_reset(bool hot)
{
  console::os::reset_system(hot ? console::os::reset_hotreset : console::os::reset_restart, 0, false);
}

int console_states::get_pass_count()
{
  return passes;
}
