#include "console/input_file.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "core/stash_builder.h"
#include "game/game.h"
#include "game/stash_creation.h"
#include "game/world_summary.h"
#include "platform/console_states.h"
#include "platform/input/input_mgr.h"
#include "platform/startup.h"
#include "entity/entity.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

void usage()
{
  std::fprintf(stderr,
               "usage: tarnok [--disc DIR] [--host DIR] [--card DIR] [--input FILE] [--frames N] [--frame-time S] "
               "[stashcreate SCENE STASH]\n");
}

template <class T>
bool parse_number(std::string_view text, T& out)
{
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), out);
  return result == std::errc() && end == text.data() + text.size();
}

std::optional<host_options> parse_options(int argc, char** argv)
{
  host_options options;
  options.disc = TARNOK_DEFAULT_DISC;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (!option.starts_with("--"))
      continue;  // the game's own arguments
    if (i + 1 >= argc) {
      std::fprintf(stderr, "tarnok: unknown option or missing value: %s\n", argv[i]);
      return std::nullopt;
    }
    std::string_view value = argv[++i];
    bool good = true;
    if (option == "--disc")
      options.disc = value;
    else if (option == "--host")
      options.host = value;
    else if (option == "--card")
      options.card = value;
    else if (option == "--input")
      options.input = value;
    else if (option == "--frames")
      good = parse_number(value, options.frames) && options.frames >= 0;
    else if (option == "--frame-time")
      good = parse_number(value, options.frame_time) && options.frame_time >= 0.0 && options.frame_time <= 1.0;
    else {
      std::fprintf(stderr, "tarnok: unknown option: %s\n", argv[i - 1]);
      return std::nullopt;
    }
    if (!good) {
      std::fprintf(stderr, "tarnok: bad value for %s: %s\n", argv[i - 1], argv[i]);
      return std::nullopt;
    }
  }
  return options;
}

// The pass the main loop is in, for the lines printed from inside it.
long current_pass = 0;

const char* motor_name(console::pad::motor_command c)
{
  switch (c) {
  case console::pad::motor_rumble:
    return "rumble";
  case console::pad::motor_stop:
    return "stop";
  default:
    return "hard stop";
  }
}

// Motor commands that change a port's motor, from the pad's log.
std::size_t pad_log_read = 0;
bool motor_known[console::pad::port_count] = {};
console::pad::motor_command motor_shown[console::pad::port_count] = {};

void print_motor_changes()
{
  const std::vector<console::pad::log_entry> entries = console::pad::log_since(pad_log_read);
  pad_log_read += entries.size();
  for (const console::pad::log_entry& e : entries) {
    if (e.kind != console::pad::command_kind::motor || (motor_known[e.port] && motor_shown[e.port] == e.motor))
      continue;
    motor_known[e.port] = true;
    motor_shown[e.port] = e.motor;
    std::printf("tarnok: retrace %u  pad %d motor %s\n", e.retrace, e.port, motor_name(e.motor));
  }
}

const char* drive_name(std::int32_t status)
{
  switch (status) {
  case console::dvd::drive_fatal_error:
    return "fatal error";
  case console::dvd::drive_no_disc:
    return "no disc";
  case console::dvd::drive_cover_open:
    return "cover open";
  case console::dvd::drive_wrong_disc:
    return "wrong disc";
  case console::dvd::drive_retry:
    return "read retry";
  default:
    return "ready";
  }
}

void print_watcher_event(console_states::event what, std::int32_t drive_status)
{
  print_motor_changes();
  const std::uint32_t retrace = console::vi::get_retrace_count();
  switch (what) {
  case console_states::event::reset_requested:
    std::printf("tarnok: retrace %u  watcher: reset button released, reset requested\n", retrace);
    break;
  case console_states::event::quit_requested:
    std::printf("tarnok: retrace %u  watcher: the game is asked to quit\n", retrace);
    break;
  case console_states::event::console_reset:
    std::printf("tarnok: retrace %u  watcher: resetting the console (drive %s)\n", retrace, drive_name(drive_status));
    break;
  case console_states::event::disc_not_ready:
    std::printf("tarnok: retrace %u  watcher: disc not ready (%s); media and motors paused, game held\n", retrace,
                drive_name(drive_status));
    break;
  case console_states::event::disc_ready:
    std::printf("tarnok: retrace %u  watcher: disc ready again; media resumed\n", retrace);
    break;
  }
  std::fflush(stdout);
}

// The controller the input manager settled on, once.
bool pad_shown = false;

void print_chosen_pad()
{
  if (pad_shown || !input_mgr::instance || !input_mgr::instance->is_pad_chosen())
    return;
  pad_shown = true;
  const auto* pad = dynamic_cast<const joypad_device*>(input_mgr::instance->get_device(1));
  std::printf("tarnok: frame %ld  controller chosen: the pad in port %d\n", current_pass, pad ? pad->get_port() : -1);
}

void print_trigger_entry(signaller* s, const char*)
{
  const trigger* t = static_cast<const trigger*>(s);
  const entity* who = t->get_triggering_entity();
  std::printf("tarnok: frame %ld  trigger %s entered by %s\n", current_pass, t->get_name().c_str(),
              who ? who->get_name().c_str() : "nobody");
}

void listen_to_triggers()
{
  if (!trigger_manager::inst())
    return;
  for (trigger* t = trigger_manager::inst()->get_head(); t; t = t->next)
    if (class signal* enter = t->signal_ptr(trigger::ENTER))
      enter->add_callback(print_trigger_entry, nullptr, false);
}

void print_summary(long pass)
{
  world_dynamics_system* world = g_game_ptr->get_world();
  const world_summary s = summarize_world(*world);
  std::printf("tarnok: frame %ld  level time %.3f s  entities %d  script threads %d  world %016llx\n", pass,
              static_cast<double>(g_level_time), s.entities, s.script_threads, static_cast<unsigned long long>(s.hash));
}

}

int main(int argc, char** argv)
{
  std::optional<host_options> options = parse_options(argc, argv);
  if (!options || !read_game_arguments(argc, argv)) {
    usage();
    return 2;
  }
  std::error_code ignored;
  if (!std::filesystem::is_directory(options->disc, ignored)) {
    std::fprintf(stderr, "tarnok: no disc directory at %s\n", options->disc.c_str());
    return 1;
  }

  if (!options->input.empty()) {
    std::string fault;
    if (!console::input_file::load(options->input, fault)) {
      std::fprintf(stderr, "tarnok: %s\n", fault.c_str());
      return 1;
    }
  }

  std::printf("tarnok: disc %s, %s\n", options->disc.c_str(),
              options->frame_time > 0.0 ? "deterministic frame time" : "host clock");
  if (!options->input.empty())
    std::printf("tarnok: input %s\n", options->input.c_str());
  console_states::set_listener(print_watcher_event);
  start_up(*options);
  std::printf("tarnok: started; level %s (archive %s)\n", g_scene_name, g_stash_name);

  // One line per second of level time, and one for the last frame.
  long last_second = 0;
  long last_printed = 0;
  bool listening = false;
  const long passes = run_main_loop(options->frames, [&](long pass) {
    current_pass = pass + 1;
    print_motor_changes();
    print_chosen_pad();
    if (!g_game_ptr->is_level_loaded())
      return;
    if (!listening) {
      listen_to_triggers();
      listening = true;
    }
    const long second = static_cast<long>(std::floor(g_level_time));
    if (second > last_second) {
      last_second = second;
      last_printed = pass;
      print_summary(pass);
    }
  });
  const bool loaded = g_game_ptr->is_level_loaded();
  if (loaded && last_printed != passes)
    print_summary(passes);
  const bool quit = g_game_ptr->get_quit();
  const bool reset = console::os::reset_requested();
  int result = 0;
  if (g_stash_creator) {
    result = run_stash_creation() ? 0 : 1;
    std::printf("tarnok: stashcreate %s %s: %s\n", g_stash_creator_scene, g_stash_creator_stash,
                result == 0 ? "scene recorded; its file list (and archive, with BUILD_STASHES) written through the development host"
                            : "scene not found");
  }
  shut_down();
  print_motor_changes();
  std::printf("tarnok: end after %ld frames (%s); level %s; shut down cleanly\n", passes,
              quit ? "the game quit" : reset ? "the console was reset" : "frame limit reached",
              loaded ? "was running" : "was not loaded");
  return result;
}
