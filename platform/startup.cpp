/*
 * Brings the engine up, runs its main loop and takes it down again. start_up sets the clocks and
 * host folders first, builds the engine's shared objects and calls application.make last;
 * run_main_loop ticks that application in step with the retrace, and shut_down destroys it before
 * the objects beneath it. They must run in that order, since the loop stamps the clock that
 * start_up makes and shut_down deletes. read_game_arguments stands apart and only fills the
 * archive builder's settings.
 */
#include "platform/startup.h"

#include "console/audio_mixer.h"
#include "console/card.h"
#include "console/dvd.h"
#include "console/host.h"
#include "console/os.h"
#include "console/vi.h"
#include "core/aram_mgr.h"
#include "core/case_compare.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/localize_manager.h"
#include "core/memory.h"
#include "core/stash.h"
#include "core/stash_builder.h"
#include "core/error.h"
#include "platform/crash_report.h"
#include "platform/console_states.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_system.h"
#include "platform/master_clock.h"
#include "platform/system_callbacks.h"


namespace {

constexpr std::size_t watcher_stack_size = 4096;
constexpr int watcher_priority = 6;

// The error numbers the smoke-test handler takes, in the order it is installed.
constexpr unsigned short smoke_test_errors[] = {9, 0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13};

}

bool is_stashcreate_word(const char* word)
{
  return stricmp(word, "stashcreate") == 0;
}

// Other words are passed over. With the arguments game, -x, StashCreate, a, b (argc 5) the word is
// found at 2; 2 + 2 is below 5, so a and b are taken and i moves to 5. A later command overwrites
// an earlier one.
bool read_game_arguments(int argc, char** argv)
{
  for (int i = 1; i < argc;) {
    if (!is_stashcreate_word(argv[i])) {
      ++i;
      continue;
    }
    if (i + 2 >= argc) {
      error("stashcreate needs a scene path and an archive path");
      return false;
    }
    g_stash_creator = true;
    g_stash_creator_scene = argv[i + 1];
    g_stash_creator_stash = argv[i + 2];
    i += 3;
  }
  return true;
}

void start_up(const host_options& options, const application_calls& application)
{
  console::os::set_deterministic_time(options.frame_time > 0.0);
  if (options.frame_time > 0.0)
    console::vi::set_frame_time(options.frame_time);
  console::dvd::set_root(options.disc);
  console::host::set_root(options.host);
  console::card::set_slot_root(0, options.card);
  console::vi::set_frame_dump(options.dump_frames.string(), options.dump_every);
  if (!console::audio::start_mixer(options.audio_out))
    error("The mix cannot be written to '%s'", options.audio_out.c_str());
  membudget_t::instance = new membudget_t;
  vrxSetSystemCallbacks(vrx_system_callbacks());
  vrxVIInitVideo();
  console_states::font = make_console_states_font();
  console_states::init();
  console_states::thread = console::os::create_thread(console_states::thread_func, nullptr, watcher_stack_size,
                                                 watcher_priority, true);
  // The old callback is kept for shut_down to put back.
  console_states::vi_old_callback = console::vi::set_post_retrace_callback(console_states::vi_callback);
  soxSetSystemCallbacks(sox_system_callbacks());
  aram_mgr::init();
  os_developer_options::instance = new os_developer_options;
  error_context::instance = new error_context;
  // shut_down tests the same flag to release this space, so the flag must not change during the
  // run.
  if (developer_flag(os_developer_options::RUN_FROM_STASHES))
    stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  set_exception_recipient(os_developer_options::instance->get_string(os_developer_options::CRASH_REPORT_RECIPIENT).c_str());
  if (developer_flag(os_developer_options::SMOKE_TEST))
    for (unsigned short e : smoke_test_errors)
      console::os::set_error_handler(e, processor_exception_handler);
  new file_manager();
  file_manager::instance->set_root_dir("");
  file_manager::instance->set_search_paths("tk_paths.txt");
  localize_manager::instance = new localize_manager;
  vrxInit();
  low_level_console_init();
  low_level_console_print("Tarnok");
  master_clock::instance = new master_clock;
  g_master_clock_is_up = true;
  application.make();
}

// The end conditions are tested before a pass, so a game already quitting gives 0 passes.
long run_main_loop(const application_calls& application, const std::function<bool(long pass)>& each_pass)
{
  long pass = 0;
  bool go_on = true;
  // A reset made by the watcher ends the run as well: on the console it never returns.
  while (go_on && !application.quitting() && !console::os::reset_requested()) {
    // Taken before the tick to tell whether a retrace passed meanwhile. From 100, a count of 101
    // afterwards lets the loop go straight on, while a count still at 100 makes it wait.
    const std::uint32_t retraces = console::vi::get_retrace_count();
    master_clock::instance->stamp();
    application.tick();
    // A deterministic run shows each frame at its own retrace, whichever thread drew it.
    if (console::os::is_deterministic_time())
      vrxWaitForSender();
    if (console::vi::get_retrace_count() == retraces)
      console::vi::wait_for_retrace();
    ++pass;
    go_on = each_pass(pass);
  }
  return pass;
}

void shut_down(const application_calls& application)
{
  application.destroy();
  delete master_clock::instance;
  g_master_clock_is_up = false;
  low_level_console_release();
  // Tested while the developer options still exist; they are deleted below.
  if (developer_flag(os_developer_options::RUN_FROM_STASHES))
    stash::release_stash_bufferspace();
  delete file_manager::instance;
  delete error_context::instance;
  error_context::instance = nullptr;
  delete os_developer_options::instance;
  delete localize_manager::instance;
  delete membudget_t::instance;
  membudget_t::instance = nullptr;
  delete console_states::font;
  console_states::font = nullptr;
  // The callback is put back first, so no retrace calls vi_callback once its thread is gone.
  console::vi::set_post_retrace_callback(console_states::vi_old_callback);
  console::os::suspend_thread(console_states::thread);
  console::os::cancel_thread(console_states::thread);
  console_states::thread = nullptr;
  // The reset's first step stops the audio; its waits mix nothing more.
  console::audio::stop_mixer();
  // Output the run was asked to write and could not is a failed run.
  for (const std::string& fault : {console::audio::mix_file_fault(), console::vi::frame_dump_fault()})
    if (!fault.empty())
      error("%s", fault.c_str());
  // A reset already requested, as by the watcher during the loop, is not made a second time.
  if (!console::os::reset_requested())
    console_states::do_reset(false);
  alloc_initialized = 0;
}
