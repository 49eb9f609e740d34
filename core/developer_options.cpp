/*
 * Holds the program's start-up switches and fills them from an INI text. Constructing the options
 * runs the parser, which first writes the built-in defaults and then overrides them with the keys
 * it finds under the [flags], [ints] and [strings] headings. The parser pulls tokens from the
 * loaded text one at a time, with a single token of push-back, and looks each key up in the name
 * table of its group. The finished root directories are passed to os_file last. Other code reads
 * values through the two fallback functions, which work with or without an instance.
 */
#include "core/developer_options.h"

#include "core/case_compare.h"
#include "core/error_context.h"
#include "core/os_file.h"
#include "core/error.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

// The constructor does not set this pointer; until something does, the developer functions return
// their fallbacks.
os_developer_options* os_developer_options::instance = nullptr;

// The fallback counts only while there is no instance. Afterwards a key absent from the INI file
// gives the value in flag_defaults, whatever the caller passed.
bool developer_flag(os_developer_options::flags_t index, bool fallback)
{
  return os_developer_options::instance ? os_developer_options::instance->get_flag(index) : fallback;
}

int developer_int(os_developer_options::ints_t index, int fallback)
{
  return os_developer_options::instance ? os_developer_options::instance->get_int(index) : fallback;
}

// The position of a name is its flags_t index, so this table and flag_defaults must keep the same
// order. Names must be upper case, since the parser raises each key to upper case before an exact
// comparison.
const char* const os_developer_options::flag_names[NUM_FLAGS] = {
    "IGNORE_FILE_CACHE",
    "BUILD_STASHES",
    "RUN_FROM_STASHES",
    "CD_ONLY",
    "ENVMAP_TOOL",
    "NO_CD",
    "CHATTY_LOAD",
    "WINDOW_DEFAULT",
    "SHOW_FPS",
    "SHOW_STATS",
    "TEXTURES_LORES",
    "SHOW_DEBUG_INFO",
    "SHOW_PROFILE_INFO",
    "SHOW_MEMORY_BUDGET",
    "GRAVITY",
    "DEMO_SOAK_TEST",
    "PAL0_NTSC1",
    "TEST_MEMORY_LEAKS",
    "HALT_ON_ASSERTS",
    "NO_WARNINGS",
    "NO_ANIM_WARNINGS",
    "NO_AUDIO_WARNINGS",
    "NO_AUDIO",
    "PROFILING_ON",
    "MONO_AUDIO",
    "NO_MESSAGES",
    "LOCK_STEP",
    "TEXTURE_DUMP",
    "SOUND_DUMP",
    "LOCKED_HERO",
    "FOG_OVERRIDE",
    "FOG_DISABLE",
    "MOVE_EDITOR",
    "AI_PATH_DEBUG",
    "AI_PATH_COLOR",
    "AI_CRITTER_ACTIVITY",
    "AI_PATH_COLOR_CRITTER",
    "AI_PATH_COLOR_HERO",
    "NO_SOUND",
    "NO_PARTICLES",
    "NO_BILLBOARDS",
    "SHOW_NORMALS",
    "SHOW_SHADOW_BALL",
    "SHOW_LIGHTS",
    "SHOW_PLRCTRL",
    "SHOW_PSX_INFO",
    "FLAT_SHADE",
    "INTERFACE_DISABLE",
    "WIDGET_TOOLS",
    "LIGHTING",
    "FAKE_POINT_LIGHTS",
    "BSP_SPRAY_PAINT",
    "CAMERA_EDITOR",
    "IGNORE_RAMPING",
    "POINT_SAMPLE",
    "DISTANCE_FADING",
    "REPORT_LOAD_SOUND",
    "ALLOW_ITEM_PICKUP",
    "OVERRIDE_CONTROLLER_OPTIONS",
    "FORCE_DC_START_PROCESSES",
    "FORCE_PC_MOUSE_OPERATION",
    "SWAP_CAMERA_BUTTON",
    "FLAG_INVERT_MOUSE_Y",
    "FLAG_INVERT_KEYBOARD_Y",
    "FLAG_INVERT_SNIPER_Y",
    "DISABLE_MOUSE_PLAYER_CONTROL",
    "NO_MOVIES",
    "XBOX_USER_CAM",
    "NO_LOAD_SCREEN",
    "NO_EXCEPTION_HANDLER",
    "NO_CD_CHECK",
    "NO_INTRO",
    "NO_LOAD_METER",
    "NO_MOVIE_BUFFER_WARNING",
    "NO_TIPS",
    "LEVEL_WARP",
    "SMOKE_TEST",
    "USE_TGAS",
    "COMBO_TESTER",
    "DISABLE_ENV_PASS",
    "DISABLE_DECAL_PASS",
    "DISABLE_DETAIL_PASS",
    "DISABLE_SHADOWS",
    "WIREFRAME",
    "LOOKAROUND_RETICLE",
    "FORCE_TIGHTCRAWL",
    "GOD_MODE",
    "DEATH_RAY",
    "COMBOS_ENABLED",
    "FORCE_NONCRAWL",
    "SHOW_DEBUG_TEXT",
    "CAMERA_AUTO_CORRECT",
    "CAMERA_INVERT_LOOKAROUND",
    "SHOW_STYLE_POINTS",
    "CLASSIC_CONTROLS",
    "DEMO_LOOP_ENABLED",
    "SWAP_SWING_ZIP",
    "SWAP_L1_L2",
    "SWAP_DPAD_ANALOG",
    "INVERT_GLIDER_CONTROLS",
    "PARANOID_PATH_CHECK",
    "BONUS_LEVELS_AVAILABLE",
};

// Any non-zero entry means true. An entry left out would shift those after it onto the wrong flags
// without a compile error, as the array would be filled up with zeros.
const std::int32_t os_developer_options::flag_defaults[NUM_FLAGS] = {
    0,  // IGNORE_FILE_CACHE
    0,  // BUILD_STASHES
    1,  // RUN_FROM_STASHES
    0,  // CD_ONLY
    0,  // ENVMAP_TOOL
    0,  // NO_CD
    0,  // CHATTY_LOAD
    1,  // WINDOW_DEFAULT
    0,  // SHOW_FPS
    0,  // SHOW_STATS
    0,  // TEXTURES_LORES
    0,  // SHOW_DEBUG_INFO
    0,  // SHOW_PROFILE_INFO
    0,  // SHOW_MEMORY_BUDGET
    1,  // GRAVITY
    0,  // DEMO_SOAK_TEST
    1,  // PAL0_NTSC1
    0,  // TEST_MEMORY_LEAKS
    1,  // HALT_ON_ASSERTS
    1,  // NO_WARNINGS
    1,  // NO_ANIM_WARNINGS
    1,  // NO_AUDIO_WARNINGS
    0,  // NO_AUDIO
    1,  // PROFILING_ON
    0,  // MONO_AUDIO
    0,  // NO_MESSAGES
    0,  // LOCK_STEP
    0,  // TEXTURE_DUMP
    0,  // SOUND_DUMP
    0,  // LOCKED_HERO
    0,  // FOG_OVERRIDE
    0,  // FOG_DISABLE
    0,  // MOVE_EDITOR
    1,  // AI_PATH_DEBUG
    0,  // AI_PATH_COLOR
    0,  // AI_CRITTER_ACTIVITY
    0,  // AI_PATH_COLOR_CRITTER
    0,  // AI_PATH_COLOR_HERO
    0,  // NO_SOUND
    0,  // NO_PARTICLES
    0,  // NO_BILLBOARDS
    0,  // SHOW_NORMALS
    0,  // SHOW_SHADOW_BALL
    0,  // SHOW_LIGHTS
    0,  // SHOW_PLRCTRL
    0,  // SHOW_PSX_INFO
    0,  // FLAT_SHADE
    0,  // INTERFACE_DISABLE
    0,  // WIDGET_TOOLS
    1,  // LIGHTING
    1,  // FAKE_POINT_LIGHTS
    0,  // BSP_SPRAY_PAINT
    0,  // CAMERA_EDITOR
    0,  // IGNORE_RAMPING
    0,  // POINT_SAMPLE
    0,  // DISTANCE_FADING
    0,  // REPORT_LOAD_SOUND
    1,  // ALLOW_ITEM_PICKUP
    0,  // OVERRIDE_CONTROLLER_OPTIONS
    0,  // FORCE_DC_START_PROCESSES
    0,  // FORCE_PC_MOUSE_OPERATION
    0,  // SWAP_CAMERA_BUTTON
    0,  // FLAG_INVERT_MOUSE_Y
    0,  // FLAG_INVERT_KEYBOARD_Y
    0,  // FLAG_INVERT_SNIPER_Y
    0,  // DISABLE_MOUSE_PLAYER_CONTROL
    0,  // NO_MOVIES
    0,  // XBOX_USER_CAM
    0,  // NO_LOAD_SCREEN
    0,  // NO_EXCEPTION_HANDLER
    0,  // NO_CD_CHECK
    0,  // NO_INTRO
    0,  // NO_LOAD_METER
    1,  // NO_MOVIE_BUFFER_WARNING
    0,  // NO_TIPS
    0,  // LEVEL_WARP
    0,  // SMOKE_TEST
    0,  // USE_TGAS
    0,  // COMBO_TESTER
    0,  // DISABLE_ENV_PASS
    0,  // DISABLE_DECAL_PASS
    0,  // DISABLE_DETAIL_PASS
    0,  // DISABLE_SHADOWS
    0,  // WIREFRAME
    1,  // LOOKAROUND_RETICLE
    0,  // FORCE_TIGHTCRAWL
    0,  // GOD_MODE
    0,  // DEATH_RAY
    0,  // COMBOS_ENABLED
    0,  // FORCE_NONCRAWL
    1,  // SHOW_DEBUG_TEXT
    1,  // CAMERA_AUTO_CORRECT
    0,  // CAMERA_INVERT_LOOKAROUND
    0,  // SHOW_STYLE_POINTS
    1,  // CLASSIC_CONTROLS
    1,  // DEMO_LOOP_ENABLED
    0,  // SWAP_SWING_ZIP
    0,  // SWAP_L1_L2
    0,  // SWAP_DPAD_ANALOG
    0,  // INVERT_GLIDER_CONTROLS
    0,  // PARANOID_PATH_CHECK
    0,  // BONUS_LEVELS_AVAILABLE
};

// Indexed by ints_t in step with int_defaults; the parser finds a key's slot by its position here.
const char* const os_developer_options::int_names[NUM_INTS] = {
    "DIFFICULTY",
    "EMULATE_PLAYTHROUGH",
    "CAMERA_STATE",
    "FOG_RED",
    "FOG_GREEN",
    "FOG_BLUE",
    "FOG_DISTANCE",
    "BIT_DEPTH",
    "MONKEY_MODE",
    "RANDOM_SEED",
    "FORCE_WIN",
    "DEMO_TIMEOUT",
    "CONTROLLER_TYPE",
    "FRAME_LOCK",
    "RECORD_DEMO",
    "PLAYBACK_DEMO",
    "LANGUAGE",
    "SOAK_SMOKE",
};

const std::int32_t os_developer_options::int_defaults[NUM_INTS] = {
    2,  // DIFFICULTY
    0,  // EMULATE_PLAYTHROUGH
    0,  // CAMERA_STATE
    255,  // FOG_RED
    255,  // FOG_GREEN
    255,  // FOG_BLUE
    255,  // FOG_DISTANCE
    16,  // BIT_DEPTH
    0,  // MONKEY_MODE
    0,  // RANDOM_SEED
    0,  // FORCE_WIN
    30,  // DEMO_TIMEOUT
    2,  // CONTROLLER_TYPE
    0,  // FRAME_LOCK
    -1,  // RECORD_DEMO
    -1,  // PLAYBACK_DEMO
    0,  // LANGUAGE
    0,  // SOAK_SMOKE
};

// Indexed in step with string_defaults. ROOT_DIR and PRE_ROOT_DIR are the entries the constructor
// processes further.
const char* const os_developer_options::string_names[NUM_STRINGS] = {
    "SOUND_LIST",
    "SCENE_NAME",
    "STASH_NAME",
    "HERO_NAME",
    "GAME_TITLE",
    "GAME_LONG_TITLE",
    "SAVE_GAME_DESC",
    "VIDEO_MODE",
    "GFX_DEVICE",
    "ROOT_DIR",
    "PRE_ROOT_DIR",
    "CONSOLE_EXEC",
    "CRASH_REPORT_RECIPIENT",
};

// The directories may be written without a closing backslash because the constructor adds it after
// parsing.
const char* const os_developer_options::string_defaults[NUM_STRINGS] = {
    "kivora.snd",  // SOUND_LIST
    "M0menu\\menu",  // SCENE_NAME
    "bonus\\menu",  // STASH_NAME
    "",  // HERO_NAME
    "Tarnok",  // GAME_TITLE
    "Tarnok",  // GAME_LONG_TITLE
    "Tarnok saved game",  // SAVE_GAME_DESC
    "640x480",  // VIDEO_MODE
    "display",  // GFX_DEVICE
    "c:\\tk\\data",  // ROOT_DIR
    "c:\\tk",  // PRE_ROOT_DIR
    "",  // CONSOLE_EXEC
    "",  // CRASH_REPORT_RECIPIENT
};

namespace {

// GROUP_NONE matches no case in read_value, so keys before the first heading or under an unknown
// one are read and dropped.
enum group_t { GROUP_NONE = -1, GROUP_FLAGS = 0, GROUP_INTS = 1, GROUP_STRINGS = 2 };

bool same_ignoring_case(const char* a, const char* b)
{
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  // At least one string has ended, so the two characters are equal only if both have.
  return *a == *b;
}

// The decimal reading of a value: optional sign, digits, stop at anything else.
std::int32_t decimal_value(const char* text)
{
  // Text without leading digits reads as 0, so a flag written as "true" turns off, while "12abc"
  // reads as 12. The checks below matter where long is wider than 32 bits: 3000000000 becomes
  // INT32_MAX.
  long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX)
    return INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// Compares exactly, case included, and returns -1 for an unknown name.
int find_name(const char* const* names, int count, const char* key)
{
  for (int i = 0; i < count; ++i)
    if (std::strcmp(names[i], key) == 0)
      return i;
  return -1;
}

void add_trailing_backslash(stringx& dir)
{
  // The length is tested first, since an empty string has no last character to look at; it becomes
  // a lone backslash.
  if (dir.length() == 0 || dir.c_str()[dir.length() - 1] != '\\')
    dir += "\\";
}

}  // namespace

// The order matters: the INI file is opened before the root directories are set, because they come
// from it, and they get their backslash before os_file receives them.
os_developer_options::os_developer_options()
{
  ini_parser parser("GAME.INI");
  parser.parse(this);
  add_trailing_backslash(strings[ROOT_DIR]);
  add_trailing_backslash(strings[PRE_ROOT_DIR]);
  os_file::set_root_dir(strings[ROOT_DIR]);
  os_file::set_pre_root_dir(strings[PRE_ROOT_DIR]);
}

os_developer_options::~os_developer_options()
{
  // Destroying an object that is not the current instance leaves the pointer alone.
  if (instance == this)
    instance = nullptr;
}

// Unlike the parser's lookup, this one ignores case on both sides. An unknown name is reported and
// reads as false.
bool os_developer_options::get_flag_from_name(const stringx& name) const
{
  for (int i = 0; i < NUM_FLAGS; ++i)
    if (same_ignoring_case(flag_names[i], name.c_str()))
      return flags[i];
  error("Nonexistent option flag");
  return false;
}

ini_parser::ini_parser(const char* name)
{
  // A name longer than the buffer is cut, with its terminator kept.
  std::snprintf(file_name, sizeof file_name, "%s", name);
  token[0] = '\0';
}

void ini_parser::set_defaults(os_developer_options* options)
{
  for (int i = 0; i < os_developer_options::NUM_FLAGS; ++i)
    options->flags[i] = os_developer_options::flag_defaults[i] != 0;
  for (int i = 0; i < os_developer_options::NUM_INTS; ++i)
    options->ints[i] = os_developer_options::int_defaults[i];
  for (int i = 0; i < os_developer_options::NUM_STRINGS; ++i)
    options->strings[i] = os_developer_options::string_defaults[i];
}

// Returns true on every path, so the result does not tell whether the file was read; a failure
// shows only as a reported error and untouched defaults.
bool ini_parser::parse(os_developer_options* options)
{
  // Defaults go in before the file is opened, so each early return leaves a complete set of
  // options.
  set_defaults(options);
  os_file file(stringx(file_name), 1);
  const int size = file.is_file_open() ? file.get_size() : -1;
  if (size < 0) {
    error("Error.  Could not open ini file %s; every developer option takes its default", file_name);
    return true;
  }
  if (size == 0)
    warning("The ini file %s is empty; every developer option takes its default", file_name);
  const file_block buffer = make_file_block(static_cast<size_t>(size));
  const int got = file.read(buffer.get(), size);
  file.close();
  // A partial read is thrown away whole, so the options never mix defaults with half a file.
  if (got != size) {
    error("Error.  Could not open ini file %s; every developer option takes its default", file_name);
    return true;
  }
  // The scanner stops at a zero byte, so the block must have room for one byte more than the file.
  buffer[static_cast<size_t>(size)] = '\0';
  new_line(buffer.get());
  parse_text(options);
  // The buffer is freed on return, so the parser must let go of its pointers into it.
  new_line(nullptr);
  return true;
}

// Points the scanner at new text and cancels a pushed-back token, which would belong to the old
// text.
void ini_parser::new_line(char* line)
{
  text = line;
  at = line;
  pushed_back = false;
}

// Returns the characters consumed, which can exceed those kept: overlong text is cut to
// buffer_size - 1, but the scanner still passes all of it. For "FOG_RED = 12" successive calls
// consume "FOG_RED ", then "=", then "12" once get_token has skipped the blank.
int ini_parser::build_token(char* from, char* token_out)
{
  if (*from == '=') {
    std::strcpy(token_out, "=");
    return 1;
  }
  int used = 0;
  int kept = 0;
  // A semicolon does not stop a token, so a comment after a value becomes part of it. An '=' does,
  // so a value cannot contain one.
  for (; from[used] && from[used] != '\n' && from[used] != '\r' && from[used] != '='; ++used)
    if (kept < buffer_size - 1)
      token_out[kept++] = from[used];
  token_out[kept] = '\0';
  return used;
}

ini_parser::token_t ini_parser::get_token(char** token_text, int* token_kind, int*)
{
  if (pushed_back) {
    // The token buffer and kind still hold the last token, so handing it out again needs no
    // rescanning.
    pushed_back = false;
  } else {
    // Loops because a comment line may be followed by blank lines and further comments. Line ends
    // count as white space, so a key, its '=' and its value may stand on separate lines.
    for (;;) {
      while (at && is_space(*at))
        ++at;
      if (!at || *at != ';')
        break;
      while (*at && *at != '\n' && *at != '\r')
        ++at;
    }
    if (!at || !*at) {
      kind = NO_TOKEN;
    } else {
      at += build_token(at, token);
      // The token runs up to the '=' or the line end, so blanks before either are trimmed here;
      // blanks inside it stay.
      for (size_t end = std::strlen(token); end > 0 && is_space(token[end - 1]); --end)
        token[end - 1] = '\0';
      if (token[0] == '[') {
        kind = GROUP;
        // Lower-casing lets "[Flags]" match the names parse_text compares with.
        for (char* c = token; *c; ++c)
          *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      } else {
        kind = std::strcmp(token, "=") == 0 ? EQUALS : TEXT;
      }
    }
  }
  *token_text = kind == NO_TOKEN ? nullptr : token;
  *token_kind = kind;
  return kind;
}

void ini_parser::parse_text(os_developer_options* options)
{
  // The group lasts from one heading to the next, so a repeated heading simply resumes its group
  // and a repeated key overwrites the earlier value.
  int group = GROUP_NONE;
  char* found = nullptr;
  int found_kind = NO_TOKEN;
  for (;;) {
    const token_t next = get_token(&found, &found_kind, nullptr);
    if (next == NO_TOKEN)
      return;
    if (next == EQUALS) {
      // A stray '=' is skipped and parsing goes on with the next token as a key.
      vrxPrintf("Mangled INI file, expected a key value, but found '=', trying to salvage things...\n");
    } else if (next == GROUP) {
      group = std::strcmp(found, "[flags]") == 0     ? GROUP_FLAGS
              : std::strcmp(found, "[ints]") == 0    ? GROUP_INTS
              : std::strcmp(found, "[strings]") == 0 ? GROUP_STRINGS
                                                     : GROUP_NONE;
      if (group == GROUP_NONE)
        debug_print("Mangled INI file, unknown group '%s', attempting to salvage things...", found);
    } else if (!read_value(options, group)) {
      return;
    }
  }
}

// Expects the key in token and reads the '=' and value after it. With [flags] in force, "show_fps
// = 1" becomes SHOW_FPS, is found at index 8 and sets flags[8] to true. False means the text ran
// out and parsing must stop.
bool ini_parser::read_value(os_developer_options* options, int group)
{
  char key[buffer_size];
  // The key is copied because the next get_token overwrites the shared buffer. It fits, as
  // build_token keeps at most buffer_size - 1 characters.
  std::strcpy(key, token);
  for (char* c = key; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));

  char* found = nullptr;
  int found_kind = NO_TOKEN;
  const token_t after = get_token(&found, &found_kind, nullptr);
  // A file cut after a key loses the key's value and all that followed it.
  if (after == NO_TOKEN) {
    error("%s: the file ends after the key %s, before its value", file_name, key);
    return false;
  }
  if (after != EQUALS) {
    vrxPrintf("Mangled INI file, expected '=' but found '%s', trying to salvage things...\n", found);
    // The unexpected token may be the next key or a heading, so it is put back for parse_text to
    // judge.
    unget_token();
    return true;
  }
  if (get_token(&found, &found_kind, nullptr) == NO_TOKEN) {
    error("%s: the file ends after the key %s, before its value", file_name, key);
    return false;
  }

  // A key its group does not know leaves this at -1, and its value is dropped without a message.
  int index = -1;
  switch (group) {
  case GROUP_FLAGS:
    index = find_name(os_developer_options::flag_names, os_developer_options::NUM_FLAGS, key);
    if (index >= 0)
      options->flags[index] = decimal_value(found) != 0;
    break;
  case GROUP_INTS:
    index = find_name(os_developer_options::int_names, os_developer_options::NUM_INTS, key);
    if (index >= 0)
      options->ints[index] = decimal_value(found);
    break;
  case GROUP_STRINGS:
    index = find_name(os_developer_options::string_names, os_developer_options::NUM_STRINGS, key);
    if (index >= 0)
      options->strings[index] = found;
    break;
  }
  return true;
}
