/*
 * Turns the command line into a run of the game and reports that run as text. main checks the
 * words, loads the input file, opens the window, installs its listeners and only then starts the
 * game up; the main loop calls watch_pass once per pass, which prints what changed and decides
 * whether to go on. run_record holds what outlives one pass, and small file-level variables
 * remember what was last printed so that only changes appear. After the loop, main collects its
 * results before shutting down and derives the exit status from them.
 */
#include "console/audio_voice.h"
#include "console/card.h"
#include "console/input_file.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "console/window.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/localize_manager.h"
#include "core/os_file.h"
#include "core/stash_builder.h"
#include "game/dialog_widget.h"
#include "game/app.h"
#include "game/game.h"
#include "game/global_lib_system.h"
#include "game/pal_to_ntsc_check.h"
#include "game/player_thug_watch.h"
#include "game/screen_waits.h"
#include "game/stash_creation.h"
#include "game/world_summary.h"
#include "platform/console_states.h"
#include "platform/gfx/vrx_display.h"
#include "platform/input/input_mgr.h"
#include "platform/startup.h"
#include "entity/entity.h"
#include "geometry/terrain.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The host options and the command words with their meaning, a row each: the help prints them
// wrapped, and the README's table of options says the same words (a test compares them).
struct option_help
{
  const char* option;
  const char* meaning;
};

constexpr option_help host_option_rows[] = {
    {"--disc DIR", "the directory that stands for the disc (default: the sample disc of this build, which starts "
                   "in the front end)"},
    {"--host DIR", "the development host's directory; without it every host file call fails, as on a console "
                   "with no development host attached"},
    {"--card DIR", "the memory card in slot A: a directory holding its image, card.img; without it the slot is "
                   "empty"},
    {"--input FILE", "the scripted input file: controllers in ports 0 to 3, the reset button and the disc drive, "
                     "a line per change (its format: docs/options.md); without it no port has a controller"},
    {"--frames N", "stop after N frames, a whole number from 0 (default 600, ten seconds at the default frame "
                   "time); 0 runs until the game quits"},
    {"--frame-time S", "the fixed frame time of a deterministic run in seconds, from 0.001 to 1 (default "
                       "1/60); 0 follows the host's clock instead"},
    {"--audio-out FILE", "write the sound mix to FILE as a 16-bit, 32 kHz stereo WAV file; without it the mix is "
                         "discarded"},
    {"--dump-frames DIR", "write the frame shown at every K-th retrace to DIR as frame_NNNNNN.png (an RGB image, "
                          "numbered by retrace); DIR is made when it does not exist"},
    {"--dump-every K", "with --dump-frames, every K-th retrace, a whole number from 1 (default 1)"},
    {"--window", "play in a desktop window at the console's pace: the picture scaled at 4:3, the keyboard and "
                 "game controllers as the controllers, the mix through the speakers; with --input the file plays "
                 "the controllers instead"},
    {"--fullscreen", "--window, starting full screen"},
    {"--help", "print this text and stop; it takes no other word"},
};

constexpr option_help command_word_rows[] = {
    {"stashcreate SCENE STASH", "load the level SCENE once and write, through the development host, the list of "
                                "files it uses (and with BUILD_STASHES in GAME.INI its archive STASH); needs --host"},
};

// A row: the option in its own column, at least two blanks before the meaning (else on a line of
// its own), the meaning wrapped beside it.
void print_option(std::FILE* to, const option_help& row)
{
  // "--disc DIR" takes 12 characters with its indent and shares the line with its meaning;
  // "stashcreate SCENE STASH" takes 25, which leaves no gap before column 22, so it is printed
  // alone first.
  constexpr std::size_t column = 22, width = 92;
  std::string line = "  " + std::string(row.option);
  if (line.size() + 2 > column) {
    std::fprintf(to, "%s\n", line.c_str());
    line.clear();
  }
  line.resize(column, ' ');
  for (std::string_view rest = row.meaning; !rest.empty();) {
    const std::size_t blank = rest.find(' ');
    const std::string_view word = rest.substr(0, blank);
    // A line breaks only when it already holds a word, so a word wider than the column still gets
    // printed and the loop moves on. At 85 characters a word of 6 just fits (85 + 1 + 6 = 92) and
    // one of 7 wraps.
    if (line.size() > column && line.size() + 1 + word.size() > width) {
      std::fprintf(to, "%s\n", line.c_str());
      line.assign(column, ' ');
    }
    if (line.size() > column)
      line += ' ';
    line += word;
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  std::fprintf(to, "%s\n", line.c_str());
}

// Written to stdout when help was asked for and to stderr when the command line is refused, which
// is why the stream is a parameter.
void usage(std::FILE* to)
{
  std::fprintf(to, "usage: tarnok [host options] [stashcreate SCENE STASH]\n"
                   "\n"
                   "Host options say what the console would have had plugged in:\n");
  for (const option_help& row : host_option_rows)
    print_option(to, row);
  std::fprintf(to, "DIR must be an existing directory, but for --dump-frames.\n"
                   "\n"
                   "Command words:\n");
  for (const option_help& row : command_word_rows)
    print_option(to, row);
  std::fprintf(to,
               "\n"
               "The exit status is 0 when the level reached its running state (for stashcreate: when\n"
               "the scene was recorded) and no error was reported, 1 otherwise, and 2 when the\n"
               "command line is refused.\n"
               "\n"
               "The keyboard in a window:\n"
               "%s",
               console::window::key_map_text());
}

// The whole text must be the number: "60" passes, while "60x", an empty text and a leading plus or
// blank are refused. On a refusal such as "60x" out may already hold 60, so callers must not use
// it after false.
template <class T>
bool parse_number(std::string_view text, T& out)
{
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), out);
  return result == std::errc() && end == text.data() + text.size();
}

// from_chars also reads "nan" and "inf" as floating-point numbers. set_option states which values
// it accepts rather than which it rejects, so both fail its comparisons and are refused.
constexpr double min_frame_time = 0.001;

// The result is false in every case, so that a check can report and fail in one return statement.
bool refuse(const char* what, const char* argument)
{
  std::fprintf(stderr, "tarnok: %s: %s\n", what, argument);
  return false;
}

// The error-code form does not throw for a path that cannot be examined; such a path counts as no
// directory.
bool is_a_directory(const std::filesystem::path& path)
{
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

// Expects an option that known_option has accepted. The last branch does not test for its name:
// whatever is not matched above it is read as --frame-time, so a new option needs its own branch
// here as well as its entry in known_option.
bool set_option(host_options& options, std::string_view option, const char* value)
{
  if (option == "--disc" || option == "--host" || option == "--card") {
    if (!is_a_directory(value))
      return refuse("not a directory", value);
    // Only the card directory is examined further, after it is known to exist; a fault text that
    // is not empty refuses it, and the path is stored only past both checks.
    if (const std::string fault = option == "--card" ? console::card::image_fault(value) : std::string(); !fault.empty())
      return refuse("not a memory card image", fault.c_str());
    (option == "--disc" ? options.disc : option == "--host" ? options.host : options.card) = value;
    return true;
  }
  if (option == "--dump-frames") {
    std::error_code failed;
    // The error code is not read, because what counts is whether a directory is there afterwards;
    // one that already existed is as good as a new one.
    std::filesystem::create_directories(value, failed);
    if (!is_a_directory(value))
      return refuse("cannot make the directory", value);
    options.dump_frames = value;
    return true;
  }
  if (option == "--dump-every") {
    // The number is parsed straight into the options, which is harmless on a refusal since
    // parse_options then discards them all.
    if (!parse_number(value, options.dump_every) || options.dump_every < 1)
      return refuse("--dump-every takes a whole number from 1", value);
    return true;
  }
  if (option == "--audio-out") {
    options.audio_out = value;  // a file that cannot be written is reported at start-up
    return true;
  }
  if (option == "--input") {
    options.input = value;  // read, and refused with the faulty line, before the first frame
    return true;
  }
  if (option == "--frames") {
    if (!parse_number(value, options.frames) || options.frames < 0)
      return refuse("--frames takes a whole number from 0", value);
    return true;
  }
  // A frame time far below a console frame's makes every timed wait take millions of frames
  // (a run held on an open disc cover would not end): a millisecond is the shortest taken.
  if (!parse_number(value, options.frame_time) ||
      !(options.frame_time == 0.0 || (options.frame_time >= min_frame_time && options.frame_time <= 1.0)))
    return refuse("--frame-time takes seconds from 0.001 to 1, or 0", value);
  return true;
}

// What the window needs to know, from the options that take no value.
struct window_options
{
  bool wanted = false;
  bool fullscreen = false;
};

// Both words ask for a window, and --fullscreen is sticky: "--fullscreen --window" still starts
// full screen, whatever the order.
bool window_flag(std::string_view option, window_options& window)
{
  if (option != "--window" && option != "--fullscreen")
    return false;
  window.wanted = true;
  window.fullscreen = window.fullscreen || option == "--fullscreen";
  return true;
}

// These are the options that take a value. parse_options relies on the list to refuse unknown
// words before set_option sees them.
bool known_option(std::string_view option)
{
  return option == "--disc" || option == "--host" || option == "--card" || option == "--frames" ||
         option == "--frame-time" || option == "--audio-out" || option == "--dump-frames" || option == "--dump-every" ||
         option == "--input";
}

// Host options and the command words; anything else refuses the command line.
std::optional<host_options> parse_options(int argc, char** argv, window_options& window)
{
  host_options options;
  options.disc = TARNOK_DEFAULT_DISC;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (is_stashcreate_word(argv[i])) {
      // With the loop's own increment this passes over three words: from i = 1 the next one looked
      // at is i = 4. Passing argc merely ends the loop.
      i += 2;  // its two values; read_game_arguments checks that they are there
      continue;
    }
    // Asked before known_option, since these words take no value and would otherwise be refused as
    // unknown.
    if (window_flag(argument, window))
      continue;
    if (!known_option(argument)) {
      refuse(argument.starts_with("-") ? "unknown option" : "unknown argument", argv[i]);
      return std::nullopt;
    }
    // The next word is taken as the value whatever it looks like, so only the end of the line
    // counts as a missing value.
    if (i + 1 >= argc) {
      refuse("missing value for", argv[i]);
      return std::nullopt;
    }
    if (!set_option(options, argument, argv[i + 1]))
      return std::nullopt;
    ++i;
  }
  // Checked after the loop because the default directory never passed through set_option, and
  // --disc may have replaced it.
  if (!is_a_directory(options.disc)) {
    refuse("no disc directory at", options.disc.c_str());
    return std::nullopt;
  }
  return options;
}

bool is_help_word(const char* word)
{
  return std::string_view(word) == "--help" || std::string_view(word) == "-h";
}

bool asks_for_help(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
    if (is_help_word(argv[i]))
      return true;
  return false;
}

// Frames of level time: the world frames of the level now loaded.
long level_frame()
{
  return static_cast<long>(global_frame_counter);
}

// Whole seconds of level time, taken to the nearest frame so that a sum of frame times
// just short of a second counts as that second.
long whole_seconds()
{
  // With a frame time of 0.0167, a level time of 0.992 gives 0.992 + 0.00835 = 1.00035 and counts
  // as second 1, while 0.990 gives 0.99835 and still counts as second 0.
  return static_cast<long>(std::floor(g_level_time + 0.5f * g_game_ptr->get_last_dt()));
}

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
// False until a port's first motor command, so that this command is printed even when it equals
// the zero value motor_shown starts with.
bool motor_known[console::pad::port_count] = {};
console::pad::motor_command motor_shown[console::pad::port_count] = {};

// Reads the log from where the last call stopped and moves the mark past all entries, printed or
// not, so none is handled twice. Two rumbles and a stop on one port give two lines: the repeated
// rumble is dropped.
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
  // Pending motor lines are printed first, so that the motor commands logged before this event
  // also stand before it in the output.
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

// Called on every pass, it does nothing until a controller has been chosen and nothing again once
// it has been printed. The port reads -1 if device 1 is not a joypad_device.
void print_chosen_pad()
{
  if (pad_shown || !input_mgr::instance || !input_mgr::instance->is_pad_chosen())
    return;
  pad_shown = true;
  const auto* pad = dynamic_cast<const joypad_device*>(input_mgr::instance->get_device(1));
  std::printf("tarnok: frame %ld  controller chosen: the pad in port %d\n", level_frame(), pad ? pad->get_port() : -1);
}

// The game's pause, each time it starts or ends.
bool pause_shown = false;

void print_pause_changes()
{
  // Printing only on a difference from the last shown state gives one line at each edge, however
  // many passes the pause lasts.
  if (g_game_ptr->is_paused() == pause_shown)
    return;
  pause_shown = g_game_ptr->is_paused();
  std::printf("tarnok: frame %ld  game %s\n", level_frame(), pause_shown ? "paused" : "resumed");
}

void print_trigger_entry(signaller* s, const char*)
{
  // The cast is not checked at run time. It holds because listen_to_triggers registers this
  // callback only on signals taken from triggers; it must not be added to signals of other
  // objects.
  const trigger* t = static_cast<const trigger*>(s);
  const entity* who = t->get_triggering_entity();
  std::printf("tarnok: frame %ld  trigger %s entered by %s\n", level_frame(), escaped(t->get_name().c_str()).c_str(),
              who ? escaped(who->get_name().c_str()).c_str() : "nobody");
}

void print_script_console_line(const char* line)
{
  std::printf("tarnok: frame %ld  script: %s\n", level_frame(), escaped(line).c_str());
}

// Runs once for each announced level and covers the triggers in the list at that moment; one added
// later gets no callback from here.
void listen_to_triggers()
{
  if (!trigger_manager::inst())
    return;
  // The word class in the loop makes signal mean the type, since the C library has a function of
  // the same name that would otherwise hide it.
  for (trigger* t = trigger_manager::inst()->get_head(); t; t = t->next)
    if (class signal* enter = t->signal_ptr(trigger::ENTER))
      enter->add_callback(print_trigger_entry, nullptr, false);
}

// Zero takes the plural as well: "0 errors", "1 error", "2 errors".
const char* plural(std::size_t count, const char* one, const char* many)
{
  return count == 1 ? one : many;
}

void print_level_loaded()
{
  world_dynamics_system* world = g_game_ptr->get_world();
  const world_summary s = summarize_world(*world);
  const terrain* t = world->get_the_terrain();
  // A level without terrain is reported with counts of 0 and the name "(none)" instead of being an
  // error.
  const std::size_t regions = t ? t->get_regions().size() : 0;
  const std::size_t portals = t ? t->get_portals().size() : 0;
  const std::size_t sectors = t ? t->get_sectors().size() : 0;
  const stringx& script = world->get_script_file_name();
  std::printf("tarnok: level loaded: terrain %s with %zu %s, %zu %s, %zu %s; %d entities; script %s\n",
              t ? escaped(t->get_name().c_str()).c_str() : "(none)", regions, plural(regions, "region", "regions"),
              portals, plural(portals, "portal", "portals"), sectors, plural(sectors, "sector", "sectors"), s.entities,
              script.length() ? escaped(script.c_str()).c_str() : "(none)");
}

// The first line is always printed; each further one appears only when its part of the summary has
// something to say.
void print_summary()
{
  world_dynamics_system* world = g_game_ptr->get_world();
  const world_summary s = summarize_world(*world);
  std::printf("tarnok: %s\n",
              summary_line(s, level_frame(), g_level_time, console::audio::count_running_voices()).c_str());
  if (const std::string lights = lights_line(s); !lights.empty())
    std::printf("tarnok: %s\n", lights.c_str());
  if (const std::string ai = ai_line(s); !ai.empty())
    std::printf("tarnok: %s\n", ai.c_str());
  if (const std::string hud = hud_line(s); !hud.empty())
    std::printf("tarnok: %s\n", hud.c_str());
  if (const std::string hero = hero_line(s); !hero.empty())
    std::printf("tarnok: %s\n", hero.c_str());
  if (const std::string cameras = camera_line(s); !cameras.empty())
    std::printf("tarnok: %s\n", cameras.c_str());
  if (!s.player_thug.empty())
    std::printf("tarnok: thug: %s\n", s.player_thug.c_str());
}

// Each system dialog's lines once when it opens, and its answer when it closes.
void print_dialog(const std::vector<stringx>& lines, const char* answer)
{
  // A null answer marks the opening of a dialog, and any other value its closing, when the lines
  // are not printed again.
  if (answer) {
    std::printf("tarnok: frame %ld  dialog answered: %s\n", level_frame(), answer);
    return;
  }
  std::printf("tarnok: frame %ld  dialog shown:\n", level_frame());
  for (const stringx& line : lines)
    std::printf("tarnok:   | %s\n", escaped(line.c_str()).c_str());
}

// A headless run whose input file has had its last line a second ago can press nothing
// any more; a screen waiting for a press would wait for ever, so the run ends, saying on
// what it waited. A window can always be answered.
constexpr std::uint32_t last_line_grace = 60;
bool gave_up_waiting = false;

// With a last input line at retrace 300, a headless run gets true up to retrace 359 and false from
// 360 on. An open window gets true at any time.
bool input_can_answer(const char* what)
{
  if (console::window::is_open() ||
      console::vi::get_retrace_count() < console::input_file::last_retrace() + last_line_grace)
    return true;
  // The question may be asked again before the run has ended, so the message appears only the
  // first time. The flag it tests stays set, and main turns it into the reason for the end and a
  // failing exit status.
  if (!gave_up_waiting)
    std::printf("tarnok: retrace %u  waiting on %s, which the input can no longer give; the run ends\n",
                console::vi::get_retrace_count(), escaped(what).c_str());
  gave_up_waiting = true;
  return false;
}

// A level that waits for the player: paused, or asking for its controller back.
bool level_can_go_on()
{
  // The pause is tested first, so when both conditions hold it is START that is named as the thing
  // waited for.
  if (g_game_ptr->is_paused())
    return can_be_answered("START to resume the paused game");
  if (g_game_ptr->get_controller_unplugged_msg())
    return can_be_answered("the controller to be plugged in again");
  return true;
}

// Whether the disc holds the level the game is to load: its archive when the level runs
// from archives, else its scene file, found as the level's load finds it.
bool level_on_disc()
{
  // Without developer options the game counts as running from its scene file.
  const bool from_archive =
      os_developer_options::instance && os_developer_options::instance->get_flag(os_developer_options::RUN_FROM_STASHES);
  if (from_archive) {
    os_file archive(stringx(g_stash_name) + ".gcs", 1);  // mode 1: read from the disc
    if (archive.is_file_open())
      return true;
    error("The level's archive %s.gcs (STASH_NAME in GAME.INI) is not on the disc; the level cannot run", g_stash_name);
    return false;
  }
  if (file_manager::instance && file_manager::instance->file_exists(filespec(stringx(g_scene_name) + ".scn"), false))
    return true;
  error("The level's scene %s.scn (SCENE_NAME in GAME.INI) is not on the disc; the level cannot run", g_scene_name);
  // False makes main leave out the main loop altogether, so the level is never marked as having
  // run.
  return false;
}

// What the main loop saw of the level.
struct run_record
{
  // Once set it stays set, unlike level_running, which drops back while no level is loaded; main
  // bases the exit status on it.
  bool reached_running = false;
  // The level now loaded has been announced; a level loaded again is announced anew.
  bool level_running = false;
  // Frames of the levels loaded before the one now loaded, and of that one so far.
  long earlier_frames = 0;
  long level_frames = 0;
  // What --frames counts: frames of level time and frames the start-up screens and the
  // system dialogs showed.
  long frames_run() const { return earlier_frames + level_frames + screen_frames_shown(); }
  // Starting at 0 means that the first periodic summary comes at second 1 and not on the first
  // frame.
  long last_second = 0;
  // No frame has the number -1, so the closing summary is printed when no periodic one was.
  long last_printed = -1;
  hero_mode_watch hero_modes;
  brain_event_watch brain_events;
  camera_event_watch camera_events;
  hero_event_watch hero_events;
  gun_event_watch gun_events;
  grenade_event_watch grenade_events;
  player_thug_watch player_thug_events;
};

// One main-loop pass of a headless run; false once enough level time has run.
bool watch_pass(run_record& run, long pass, long frames)
{
  print_motor_changes();
  print_chosen_pad();
  print_pause_changes();
  if (!g_game_ptr->is_level_loaded()) {
    // Dropping the flag is what makes the next loaded level take the announcing path below, even
    // when it is the same level again.
    run.level_running = false;
    return frames <= 0 || run.reached_running || pass < frames;  // a level that never runs ends the run
  }
  if (!run.level_running) {
    run.reached_running = run.level_running = true;
    // level_frames still holds the final count of the previous level and must be added before the
    // end of this pass overwrites it. A level of 200 frames followed by 50 of the next gives 200 +
    // 50 = 250; on the first load the addition is 0.
    run.earlier_frames += run.level_frames;
    run.last_second = 0;
    // Fresh watches replace those that followed the previous level, so its last state is not
    // compared with the new one.
    run.brain_events = brain_event_watch();
    run.camera_events = camera_event_watch();
    run.hero_events = hero_event_watch();
    run.gun_events = gun_event_watch();
    run.player_thug_events = player_thug_watch();
    print_level_loaded();
    // The callbacks go on the triggers of the level just loaded, so this has to follow every load.
    listen_to_triggers();
    set_script_console_listener(print_script_console_line);
  }
  if (const std::string change = run.hero_modes.poll(*g_game_ptr->get_world()); !change.empty())
    std::printf("tarnok: frame %ld  %s\n", level_frame(), change.c_str());
  for (const std::string& event : run.brain_events.poll())
    std::printf("tarnok: frame %ld  %s\n", level_frame(), event.c_str());
  for (const std::string& event : run.hero_events.poll(*g_game_ptr->get_world()))
    std::printf("tarnok: frame %ld  %s\n", level_frame(), event.c_str());
  for (const std::string& event : run.gun_events.poll(*g_game_ptr->get_world()))
    std::printf("tarnok: frame %ld  %s\n", level_frame(), event.c_str());
  for (const std::string& event : run.grenade_events.poll())
    std::printf("tarnok: frame %ld  %s\n", level_frame(), event.c_str());
  for (const std::string& event : run.player_thug_events.poll(*g_game_ptr->get_world()))
    std::printf("tarnok: frame %ld  %s\n", level_frame(), event.c_str());
  const camera* view = g_game_ptr->get_current_view_camera(0);
  for (const std::string& event : run.camera_events.poll(*g_game_ptr->get_world(), view))
    std::printf("tarnok: frame %ld  %s\n", level_frame(), event.c_str());
  const long second = whole_seconds();
  // At most one summary per pass: if a long frame skips from second 3 to second 6, only the
  // summary for 6 is printed. Remembering the frame lets main leave out an identical one at the
  // end.
  if (second > run.last_second) {
    run.last_second = second;
    run.last_printed = level_frame();
    print_summary();
  }
  // Stored before the limit is tested, so that frames_run includes the frame just finished; main
  // also reads it after the loop.
  run.level_frames = level_frame();
  // A limit of 0 or less never ends the run. With a limit of 600, the pass that brings the count
  // to 600 is the last.
  return level_can_go_on() && (frames <= 0 || run.frames_run() < frames);
}

}

int main(int argc, char** argv)
{
  // Output to a file or a pipe would otherwise be held back in large blocks; by lines it keeps
  // better step with stderr, and finished lines survive an abrupt end.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Looked for before any parsing, so that a request for help is not answered with a complaint
  // about another word.
  if (asks_for_help(argc, argv)) {
    if (argc == 2) {
      usage(stdout);
      return 0;
    }
    // Reaching this point means at least two words were given. The one named in the message is the
    // word beside the help word: for "--window --help" it is "--window", for "--help --window"
    // again "--window".
    const int other = is_help_word(argv[1]) ? 2 : 1;
    refuse("--help takes no other word", argv[other]);
    usage(stderr);
    return 2;
  }
  window_options window;
  std::optional<host_options> options = parse_options(argc, argv, window);
  // The game's own words are read only once the host options have been accepted, and
  // g_stash_creator is consulted only after that reading.
  bool accepted = options && read_game_arguments(argc, argv);
  if (accepted && g_stash_creator && options->host.empty())
    accepted = refuse("stashcreate writes through the development host", "give it --host DIR");
  if (!accepted) {
    // A refused command line ends here with status 2, before any file is loaded or window opened.
    usage(stderr);
    return 2;
  }

  if (!options->input.empty()) {
    std::string fault;
    // Loading comes before the window and the start-up, so a faulty input file ends the run with
    // status 1 while there is nothing yet to shut down.
    if (!console::input_file::load(options->input, fault)) {
      std::fprintf(stderr, "tarnok: %s\n", escaped(fault).c_str());
      return 1;
    }
  }

  if (window.wanted) {
    console::window::settings how;
    how.fullscreen = window.fullscreen;
    // The window supplies the controllers only when no input file does, so the two never compete
    // for the ports.
    how.pads = options->input.empty();
    std::string fault;
    if (!console::window::open(how, fault)) {
      std::fprintf(stderr, "tarnok: cannot open the window: %s\n", fault.c_str());
      return 1;
    }
  }

  std::printf("tarnok: disc %s, %s\n", options->disc.c_str(),
              options->frame_time > 0.0 ? "deterministic frame time" : "host clock");
  if (!options->input.empty())
    std::printf("tarnok: input %s\n", options->input.c_str());
  // The listeners, the frame limit and the answer check are installed before start_up, so that
  // they already apply to screens and dialogs shown during it.
  console_states::set_listener(print_watcher_event);
  dialog_widget::set_listener(print_dialog);
  set_screen_frame_limit(options->frames);
  set_answer_check(input_can_answer);
  // An archive build without an input file runs unattended: it skips the start-up checks as
  // it skips the press-start screen. With one it shows them, so that the archives of the
  // contexts they run in hold what they read.
  enable_startup_checks(!g_stash_creator || !options->input.empty());
  // Only the frames dumped or shown in the window are seen.
  draw_only_seen_frames(true);
  // None of these functions captures anything; they reach the program through its globals. The
  // pointer from new is not kept, as ticking and deletion go through app::instance, and a missing
  // game counts as a wish to quit.
  const application_calls application{
      [] { new app; },
      [] { delete app::instance; },
      [] { return !g_game_ptr || g_game_ptr->get_quit(); },
      [] { app::instance->tick(); },
  };
  start_up(*options, application);
  // Without a localize_manager the line reports language number 0 and 0 texts.
  const localize_manager* texts = localize_manager::instance;
  std::printf("tarnok: started; language %s, %d texts; level %s (archive %s)\n",
              localize_manager::get_language_name(texts ? texts->get_language_id() : 0),
              texts ? texts->get_var_count() : 0, escaped(g_scene_name).c_str(), escaped(g_stash_name).c_str());

  run_record run;
  const long frames = options->frames;
  // The pass function refers to run and frames in this scope, so both must live until the loop
  // returns.
  if (level_on_disc())
    run_main_loop(application, [&](long pass) { return watch_pass(run, pass, frames); });
  const bool loaded = g_game_ptr->is_level_loaded();
  // Adds the final state unless the last periodic summary was already printed for this very frame.
  if (loaded && run.last_printed != level_frame())
    print_summary();
  // The frame counter may have moved since watch_pass last stored it, or the loop may have ended
  // without storing it, so it is read once more for the total.
  if (loaded)
    run.level_frames = level_frame();
  // The count and the two reasons are copied out now, because shut_down is handed the call that
  // deletes the app and the game should not be asked afterwards.
  const long frames_run = run.frames_run();
  const bool quit = g_game_ptr->get_quit();
  const bool reset = console::os::reset_requested();
  bool built = true;
  if (g_stash_creator) {
    // The file list is written before shut_down, while the run that recorded it is still up.
    built = run_stash_creation();
    std::printf("tarnok: stashcreate %s %s: %s\n", escaped(g_stash_creator_scene).c_str(),
                escaped(g_stash_creator_stash).c_str(),
                built ? "scene recorded; its file list (and archive, with BUILD_STASHES) written through the development host"
                      : "scene not found");
  }
  shut_down(application);
  console::window::close();
  // Read after the shutdown, so that errors and warnings reported during it are counted too.
  const int errors = reported_errors();
  const int warnings = reported_warnings();
  // Several reasons can hold at once and the first one wins: a reset that also made the game quit
  // is reported as a reset.
  const char* why_it_ended = gave_up_waiting ? "nothing could answer"
                             : reset         ? "the console was reset"
                             : quit          ? "the game quit"
                                             : "frame limit reached";
  std::printf("tarnok: end after %ld frames (%s); level %s; %d %s, %d %s reported; shut down cleanly\n", frames_run,
              why_it_ended,
              run.reached_running ? "was running" : g_stash_creator ? "was recorded" : "never ran", errors,
              plural(static_cast<std::size_t>(errors), "error", "errors"), warnings,
              plural(static_cast<std::size_t>(warnings), "warning", "warnings"));
  // A stashcreate run is judged by whether its scene was recorded, since it need not reach a
  // running level; any other run by whether a level ever ran.
  const bool level_ok = g_stash_creator ? built : run.reached_running;
  // Warnings do not affect the status: a run with 0 errors and 5 warnings gives 0, while a single
  // error gives 1 even if the level ran to its limit.
  return level_ok && errors == 0 && !gave_up_waiting ? 0 : 1;
}
