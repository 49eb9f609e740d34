#pragma once

#include "core/singleton.h"
#include "core/stringx.h"

#include <cstdint>

// The developer switches: on/off flags, whole numbers and texts, each with a built-in
// default that "GAME.INI" can override. Read by index through the one instance.
class os_developer_options : public singleton
{
public:
  enum flags_t : int {
    IGNORE_FILE_CACHE,
    BUILD_STASHES,
    RUN_FROM_STASHES,
    CD_ONLY,
    ENVMAP_TOOL,
    NO_CD,
    CHATTY_LOAD,
    WINDOW_DEFAULT,
    SHOW_FPS,
    SHOW_STATS,  // 9
    TEXTURES_LORES,
    SHOW_DEBUG_INFO,
    SHOW_PROFILE_INFO,
    SHOW_MEMORY_BUDGET,
    GRAVITY,
    DEMO_SOAK_TEST,
    PAL0_NTSC1,
    TEST_MEMORY_LEAKS,
    HALT_ON_ASSERTS,
    NO_WARNINGS,  // 19
    NO_ANIM_WARNINGS,
    NO_AUDIO_WARNINGS,
    NO_AUDIO,
    PROFILING_ON,
    MONO_AUDIO,
    NO_MESSAGES,
    LOCK_STEP,
    TEXTURE_DUMP,
    SOUND_DUMP,
    LOCKED_HERO,  // 29
    FOG_OVERRIDE,
    FOG_DISABLE,
    MOVE_EDITOR,
    AI_PATH_DEBUG,
    AI_PATH_COLOR,
    AI_CRITTER_ACTIVITY,
    AI_PATH_COLOR_CRITTER,
    AI_PATH_COLOR_HERO,
    NO_SOUND,
    NO_PARTICLES,  // 39
    NO_BILLBOARDS,
    SHOW_NORMALS,
    SHOW_SHADOW_BALL,
    SHOW_LIGHTS,
    SHOW_PLRCTRL,
    SHOW_PSX_INFO,
    FLAT_SHADE,
    INTERFACE_DISABLE,
    WIDGET_TOOLS,
    LIGHTING,  // 49
    FAKE_POINT_LIGHTS,
    BSP_SPRAY_PAINT,
    CAMERA_EDITOR,
    IGNORE_RAMPING,
    POINT_SAMPLE,
    DISTANCE_FADING,
    REPORT_LOAD_SOUND,
    ALLOW_ITEM_PICKUP,
    OVERRIDE_CONTROLLER_OPTIONS,
    FORCE_DC_START_PROCESSES,  // 59
    FORCE_PC_MOUSE_OPERATION,
    SWAP_CAMERA_BUTTON,
    FLAG_INVERT_MOUSE_Y,
    FLAG_INVERT_KEYBOARD_Y,
    FLAG_INVERT_SNIPER_Y,
    DISABLE_MOUSE_PLAYER_CONTROL,
    NO_MOVIES,
    XBOX_USER_CAM,
    NO_LOAD_SCREEN,
    NO_EXCEPTION_HANDLER,  // 69
    NO_CD_CHECK,
    NO_INTRO,
    NO_LOAD_METER,
    NO_MOVIE_BUFFER_WARNING,
    NO_TIPS,
    LEVEL_WARP,
    SMOKE_TEST,
    USE_TGAS,
    COMBO_TESTER,
    DISABLE_ENV_PASS,  // 79
    DISABLE_DECAL_PASS,
    DISABLE_DETAIL_PASS,
    DISABLE_SHADOWS,
    WIREFRAME,
    LOOKAROUND_RETICLE,
    FORCE_TIGHTCRAWL,
    GOD_MODE,
    DEATH_RAY,
    COMBOS_ENABLED,
    FORCE_NONCRAWL,  // 89
    SHOW_DEBUG_TEXT,
    CAMERA_AUTO_CORRECT,
    CAMERA_INVERT_LOOKAROUND,
    SHOW_STYLE_POINTS,
    CLASSIC_CONTROLS,
    DEMO_LOOP_ENABLED,
    SWAP_SWING_ZIP,
    SWAP_L1_L2,
    SWAP_DPAD_ANALOG,
    INVERT_GLIDER_CONTROLS,  // 99
    PARANOID_PATH_CHECK,
    BONUS_LEVELS_AVAILABLE,
    NUM_FLAGS
  };
  enum ints_t : int {
    DIFFICULTY,
    EMULATE_PLAYTHROUGH,
    CAMERA_STATE,
    FOG_RED,
    FOG_GREEN,
    FOG_BLUE,
    FOG_DISTANCE,
    BIT_DEPTH,
    MONKEY_MODE,
    RANDOM_SEED,  // 9
    FORCE_WIN,
    DEMO_TIMEOUT,
    CONTROLLER_TYPE,
    FRAME_LOCK,
    RECORD_DEMO,
    PLAYBACK_DEMO,
    LANGUAGE,
    SOAK_SMOKE,
    NUM_INTS
  };
  enum strings_t : int {
    SOUND_LIST,
    SCENE_NAME,
    STASH_NAME,
    HERO_NAME,
    GAME_TITLE,
    GAME_LONG_TITLE,
    SAVE_GAME_DESC,
    VIDEO_MODE,
    GFX_DEVICE,
    ROOT_DIR,  // 9
    PRE_ROOT_DIR,
    CONSOLE_EXEC,
    // Where the crash report is mailed: a developer's address, none by default.
    CRASH_REPORT_RECIPIENT,
    NUM_STRINGS
  };

  static os_developer_options* instance;

  // Fills the options from their defaults and "GAME.INI".
  os_developer_options();
  ~os_developer_options() override;

  bool get_flag(flags_t index) const { return flags[index]; }
  void set_flag(flags_t index, bool value) { flags[index] = value; }
  int get_int(ints_t index) const { return ints[index]; }
  void set_int(ints_t index, int value) { ints[index] = value; }
  const stringx& get_string(strings_t index) const { return strings[index]; }
  void set_string(strings_t index, const stringx& value) { strings[index] = value; }

  // The flag named so, ignoring case; an unknown name is reported and reads as false.
  bool get_flag_from_name(const stringx& name) const;

  static const char* const flag_names[NUM_FLAGS];
  static const std::int32_t flag_defaults[NUM_FLAGS];
  static const char* const int_names[NUM_INTS];
  static const std::int32_t int_defaults[NUM_INTS];
  static const char* const string_names[NUM_STRINGS];
  static const char* const string_defaults[NUM_STRINGS];

private:
  friend class ini_parser;

  bool flags[NUM_FLAGS];
  stringx strings[NUM_STRINGS];
  std::int32_t ints[NUM_INTS];
};

// The loaded option, or `fallback` before the options exist.
bool developer_flag(os_developer_options::flags_t index, bool fallback = false);
int developer_int(os_developer_options::ints_t index, int fallback);
// Whether loads are traced (CHATTY_LOAD).
inline bool chatty_load() { return developer_flag(os_developer_options::CHATTY_LOAD); }

// Reads the ini text into the options. Built on the stack for one parse.
class ini_parser
{
public:
  enum token_t { NO_TOKEN = 0, GROUP = 1, TEXT = 2, EQUALS = 3 };

  explicit ini_parser(const char* file_name);

  // Defaults first, then what the file says. Always true.
  bool parse(os_developer_options* options);
  void new_line(char* text);
  token_t get_token(char** token_text, int* kind, int* unused);
  int build_token(char* text, char* token_out);
  void unget_token() { pushed_back = true; }

private:
  static constexpr int buffer_size = 256;

  void set_defaults(os_developer_options* options);
  void parse_text(os_developer_options* options);
  // A key was read; takes its "=" and value. False when the text ends first.
  bool read_value(os_developer_options* options, int group);

  char file_name[buffer_size];
  char token[buffer_size];
  char* text = nullptr;
  char* at = nullptr;
  bool pushed_back = false;
  token_t kind = NO_TOKEN;
};
