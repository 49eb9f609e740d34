#include "console/window.h"

#include "console/audio_voice.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace console::window {

namespace {

constexpr int default_width = 640;
constexpr int default_height = 480;
// A quarter of a second of sound at most waits for the speakers.
constexpr Uint32 audio_queue_limit = audio::output_rate * 4 / 4;
// The reset button is held this many retraces, so that the watcher sees it pressed.
constexpr std::uint32_t reset_hold_retraces = 4;
// A rumble is renewed this often while the game keeps the motor on.
constexpr std::uint32_t rumble_renew_retraces = 30;
constexpr Uint32 rumble_ms = 1000;
// An analog trigger pressed this far also clicks its button.
constexpr int trigger_click = 230;

struct key_button
{
  SDL_Scancode key;
  std::uint16_t button;
};

struct key_direction
{
  SDL_Scancode key;
  int x;
  int y;
};

constexpr key_button button_keys[] = {
    {SDL_SCANCODE_SPACE, pad::button_a},  {SDL_SCANCODE_LSHIFT, pad::button_b}, {SDL_SCANCODE_F, pad::button_x},
    {SDL_SCANCODE_R, pad::button_y},      {SDL_SCANCODE_TAB, pad::trigger_z},   {SDL_SCANCODE_Q, pad::trigger_l},
    {SDL_SCANCODE_E, pad::trigger_r},     {SDL_SCANCODE_RETURN, pad::button_start},
};

constexpr key_direction main_stick_keys[] = {
    {SDL_SCANCODE_UP, 0, 1},   {SDL_SCANCODE_DOWN, 0, -1}, {SDL_SCANCODE_LEFT, -1, 0}, {SDL_SCANCODE_RIGHT, 1, 0},
    {SDL_SCANCODE_W, 0, 1},    {SDL_SCANCODE_S, 0, -1},    {SDL_SCANCODE_A, -1, 0},    {SDL_SCANCODE_D, 1, 0},
};

constexpr key_direction c_stick_keys[] = {
    {SDL_SCANCODE_I, 0, 1}, {SDL_SCANCODE_K, 0, -1}, {SDL_SCANCODE_J, -1, 0}, {SDL_SCANCODE_L, 1, 0}};

// What the keyboard works and with which keys, for the help and the window's title alike.
struct key_label
{
  const char* control;
  const char* keys;
};

constexpr key_label key_labels[] = {
    {"main stick", "arrow keys, or W A S D"},
    {"C stick", "I J K L"},
    {"A", "space"},
    {"B", "left shift"},
    {"X, Y", "F, R"},
    {"Z", "tab"},
    {"L, R", "Q, E (pressed fully)"},
    {"START", "return"},
    {"full screen", "F11"},
    {"reset (the end)", "escape, or closing the window"},
};

struct controller_port
{
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  pad::motor_command motor = pad::motor_stop;
  std::uint32_t rumble_renew_at = 0;
};

// Where a picture lands: the surface, the rectangle on it, and the picture's layout.
struct picture_place
{
  void* pixels = nullptr;
  int pitch = 0, surface_w = 0, surface_h = 0;
  int x = 0, y = 0, w = 0, h = 0;
  int stride = 0, width = 0, height = 0;
  bool operator==(const picture_place&) const = default;
};

struct window_state
{
  std::atomic<bool> open{false};
  settings how;
  SDL_Window* window = nullptr;
  // The picture at the window's size, blitted to its surface when that has another format.
  SDL_Surface* canvas = nullptr;
  // The picture column each window column shows, for a picture columns_width wide.
  std::vector<int> columns;
  int columns_width = 0;
  // A picture row converted, for a window of another width.
  std::vector<Uint32> row;
  // The picture rows the surface shows, as they were when converted, and where: a row that
  // comes again unchanged to the same place is not converted again.
  std::vector<unsigned char> shown_rows;
  std::vector<bool> shown_row_known;
  picture_place shown_place{};
  bool fullscreen = false;
  std::array<bool, SDL_NUM_SCANCODES> keys{};
  std::array<controller_port, pad::port_count> ports{};
  std::array<pad::status, pad::port_count> shown{};
  std::array<bool, pad::port_count> shown_known{};
  bool reset_held = false;
  std::uint32_t reset_release_at = 0;
  std::mutex audio_lock;
  SDL_AudioDeviceID audio = 0;
};

window_state state;

// The surface may no longer show the picture rows converted last.
void forget_shown_rows()
{
  state.shown_place = {};
}

int clamp_axis(int v)
{
  return std::clamp(v, -128, 127);
}

std::int8_t stick_axis(int v)
{
  return static_cast<std::int8_t>(clamp_axis(v));
}

template <std::size_t n>
void add_direction(const key_direction (&keys)[n], std::int8_t& x, std::int8_t& y)
{
  int dx = 0, dy = 0;
  for (const key_direction& k : keys)
    if (state.keys[k.key]) {
      dx += k.x;
      dy += k.y;
    }
  x = stick_axis(std::clamp(dx, -1, 1) * 127);
  y = stick_axis(std::clamp(dy, -1, 1) * 127);
}

pad::status keyboard_status()
{
  pad::status s;
  s.err = pad::err_none;
  for (const key_button& k : button_keys)
    if (state.keys[k.key])
      s.button |= k.button;
  add_direction(main_stick_keys, s.stick_x, s.stick_y);
  add_direction(c_stick_keys, s.substick_x, s.substick_y);
  s.trigger_left = (s.button & pad::trigger_l) ? 255 : 0;
  s.trigger_right = (s.button & pad::trigger_r) ? 255 : 0;
  return s;
}

std::uint8_t trigger_value(SDL_GameController* c, SDL_GameControllerAxis axis)
{
  const int v = std::max<int>(SDL_GameControllerGetAxis(c, axis), 0);
  return static_cast<std::uint8_t>(v * 255 / 32767);
}

// The desktop's axes grow downwards; the console's sticks grow upwards.
std::int8_t controller_axis(SDL_GameController* c, SDL_GameControllerAxis axis, bool up)
{
  const int v = SDL_GameControllerGetAxis(c, axis) / 256;
  return stick_axis(up ? -v : v);
}

pad::status controller_status(SDL_GameController* c)
{
  struct mapped { SDL_GameControllerButton from; std::uint16_t to; };
  static constexpr mapped buttons[] = {
      {SDL_CONTROLLER_BUTTON_A, pad::button_a},          {SDL_CONTROLLER_BUTTON_B, pad::button_b},
      {SDL_CONTROLLER_BUTTON_X, pad::button_x},          {SDL_CONTROLLER_BUTTON_Y, pad::button_y},
      {SDL_CONTROLLER_BUTTON_START, pad::button_start},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad::trigger_z},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, pad::button_up},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad::button_down},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad::button_left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad::button_right},
  };
  pad::status s;
  s.err = pad::err_none;
  for (const mapped& b : buttons)
    if (SDL_GameControllerGetButton(c, b.from))
      s.button |= b.to;
  s.stick_x = controller_axis(c, SDL_CONTROLLER_AXIS_LEFTX, false);
  s.stick_y = controller_axis(c, SDL_CONTROLLER_AXIS_LEFTY, true);
  s.substick_x = controller_axis(c, SDL_CONTROLLER_AXIS_RIGHTX, false);
  s.substick_y = controller_axis(c, SDL_CONTROLLER_AXIS_RIGHTY, true);
  s.trigger_left = trigger_value(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  s.trigger_right = trigger_value(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  if (s.trigger_left >= trigger_click)
    s.button |= pad::trigger_l;
  if (s.trigger_right >= trigger_click)
    s.button |= pad::trigger_r;
  return s;
}

bool same_status(const pad::status& a, const pad::status& b)
{
  return a.button == b.button && a.stick_x == b.stick_x && a.stick_y == b.stick_y && a.substick_x == b.substick_x &&
         a.substick_y == b.substick_y && a.trigger_left == b.trigger_left && a.trigger_right == b.trigger_right &&
         a.err == b.err;
}

// A port is set only when what it holds changes: setting it counts as plugging in.
void update_ports()
{
  for (int port = 0; port < pad::port_count; ++port) {
    const auto i = static_cast<std::size_t>(port);
    pad::status s;  // nothing plugged in
    if (state.ports[i].controller)
      s = controller_status(state.ports[i].controller);
    else if (port == 0)
      s = keyboard_status();
    if (state.shown_known[i] && same_status(state.shown[i], s))
      continue;
    pad::set_status(port, s);
    state.shown[i] = s;
    state.shown_known[i] = true;
  }
}

void update_rumble(std::uint32_t retrace)
{
  for (int port = 0; port < pad::port_count; ++port) {
    controller_port& p = state.ports[static_cast<std::size_t>(port)];
    if (!p.controller)
      continue;
    const pad::motor_command motor = pad::get_motor(port);
    const bool on = motor == pad::motor_rumble;
    if (on && (p.motor != motor || retrace >= p.rumble_renew_at)) {
      SDL_GameControllerRumble(p.controller, 0xc000, 0xc000, rumble_ms);
      p.rumble_renew_at = retrace + rumble_renew_retraces;
    } else if (!on && p.motor == pad::motor_rumble) {
      SDL_GameControllerRumble(p.controller, 0, 0, 0);
    }
    p.motor = motor;
  }
}

void plug_controller(int device_index)
{
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  for (const controller_port& p : state.ports)
    if (p.controller && p.id == id)
      return;
  for (controller_port& p : state.ports) {
    if (p.controller)
      continue;
    p = controller_port{};
    p.controller = SDL_GameControllerOpen(device_index);
    p.id = id;
    return;
  }
}

void unplug_controller(SDL_JoystickID id)
{
  for (controller_port& p : state.ports)
    if (p.controller && p.id == id) {
      SDL_GameControllerClose(p.controller);
      p = controller_port{};
    }
}

void press_reset(std::uint32_t retrace)
{
  if (state.reset_held)
    return;
  os::set_reset_button(true);
  state.reset_held = true;
  state.reset_release_at = retrace + reset_hold_retraces;
}

void toggle_fullscreen()
{
  state.fullscreen = !state.fullscreen;
  SDL_SetWindowFullscreen(state.window, state.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void read_events(std::uint32_t retrace)
{
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
    case SDL_QUIT:
      press_reset(retrace);
      break;
    case SDL_WINDOWEVENT:
      forget_shown_rows();
      if (e.window.event == SDL_WINDOWEVENT_CLOSE)
        press_reset(retrace);
      break;
    case SDL_KEYDOWN:
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
        press_reset(retrace);
      else if (e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat)
        toggle_fullscreen();
      if (e.key.keysym.scancode < SDL_NUM_SCANCODES)
        state.keys[e.key.keysym.scancode] = true;
      break;
    case SDL_KEYUP:
      if (e.key.keysym.scancode < SDL_NUM_SCANCODES)
        state.keys[e.key.keysym.scancode] = false;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      plug_controller(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      unplug_controller(e.cdevice.which);
      break;
    default:
      break;
    }
  }
  if (state.reset_held && retrace >= state.reset_release_at) {
    os::set_reset_button(false);
    state.reset_held = false;
  }
}

// Window column x shows picture column columns[x], for a picture `width` wide in `at_width`
// columns; the table is kept while both stay.
const std::vector<int>& column_table(int width, int at_width)
{
  std::vector<int>& column = state.columns;
  if (column.size() == static_cast<std::size_t>(at_width) && state.columns_width == width)
    return column;
  column.resize(static_cast<std::size_t>(at_width));
  for (int x = 0; x < at_width; ++x)
    column[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long>(x) * width / at_width);
  state.columns_width = width;
  return column;
}

// One row of pairs into a window row `at_width` wide: converted straight into it when it is as
// wide as the picture, else converted aside and each column taken from there.
void scale_row(const unsigned char* pairs, int width, int at_width, Uint32* out)
{
  if (at_width == width) {
    vi::pairs_to_xrgb(pairs, out, width);
    return;
  }
  state.row.resize(static_cast<std::size_t>(width));
  vi::pairs_to_xrgb(pairs, state.row.data(), width);
  const std::vector<int>& column = column_table(width, at_width);
  for (std::size_t x = 0; x < column.size(); ++x)
    out[x] = state.row[static_cast<std::size_t>(column[x])];
}

// Whether picture row y differs from what the surface shows of it; if so it is kept as shown.
bool row_changed(const unsigned char* row, std::size_t bytes, int y)
{
  unsigned char* kept = state.shown_rows.data() + static_cast<std::size_t>(y) * bytes;
  if (state.shown_row_known[static_cast<std::size_t>(y)] && std::memcmp(kept, row, bytes) == 0)
    return false;
  std::memcpy(kept, row, bytes);
  state.shown_row_known[static_cast<std::size_t>(y)] = true;
  return true;
}

// The picture scaled to the rectangle `at` of the surface; the surface's rows that show the same
// picture row are copies of the first, and those of a row shown there unchanged are left.
void scale_picture(const unsigned char* xfb, int stride, int width, int height, SDL_Surface* to, const SDL_Rect& at)
{
  const picture_place place{to->pixels, to->pitch, to->w, to->h, at.x, at.y, at.w, at.h, stride, width, height};
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 2;
  if (!(place == state.shown_place)) {
    state.shown_place = place;
    state.shown_rows.resize(row_bytes * static_cast<std::size_t>(height));
    state.shown_row_known.assign(static_cast<std::size_t>(height), false);
  }
  const auto row_of = [&](int y) {
    auto* line = static_cast<unsigned char*>(to->pixels) + static_cast<std::size_t>(at.y + y) * to->pitch;
    return reinterpret_cast<Uint32*>(line) + at.x;
  };
  long shown = -1;
  bool changed = false;
  for (int y = 0; y < at.h; ++y) {
    const long source = static_cast<long>(y) * height / at.h;
    const unsigned char* row = xfb + static_cast<std::size_t>(source) * static_cast<std::size_t>(stride);
    if (source == shown) {
      if (changed)
        std::memcpy(row_of(y), row_of(y - 1), static_cast<std::size_t>(at.w) * sizeof(Uint32));
    } else if ((changed = row_changed(row, row_bytes, static_cast<int>(source)))) {
      scale_row(row, width, at.w, row_of(y));
    }
    shown = source;
  }
}


// Black over the surface outside the picture's rectangle.
void fill_borders(SDL_Surface* to, const SDL_Rect& at)
{
  const SDL_Rect borders[4] = {{0, 0, to->w, at.y},
                               {0, at.y + at.h, to->w, to->h - at.y - at.h},
                               {0, at.y, at.x, at.h},
                               {at.x + at.w, at.y, to->w - at.x - at.w, at.h}};
  SDL_FillRects(to, borders, 4, 0);
}

// The picture scaled to the largest 4:3 rectangle in the window, the rest black. A window
// surface of the canvas's own format is drawn on directly, without the canvas and its blit.
void draw(const unsigned char* xfb, int stride, int width, int height)
{
  SDL_Surface* screen = SDL_GetWindowSurface(state.window);
  if (!screen)
    return;
  SDL_Surface* target = screen;
  if (screen->format->format != SDL_PIXELFORMAT_XRGB8888) {
    if (!state.canvas || state.canvas->w != screen->w || state.canvas->h != screen->h) {
      SDL_FreeSurface(state.canvas);
      state.canvas = SDL_CreateRGBSurfaceWithFormat(0, screen->w, screen->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (!state.canvas)
        return;
    }
    target = state.canvas;
  }
  const int cw = target->w, ch = target->h;
  const int w = std::min(cw, ch * 4 / 3), h = std::min(ch, cw * 3 / 4);
  const SDL_Rect picture{(cw - w) / 2, (ch - h) / 2, w, h};
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
    return;
  if (xfb && width > 0 && height > 0 && w > 0 && h > 0) {
    fill_borders(target, picture);
    scale_picture(xfb, stride, width, height, target, picture);
  } else {
    SDL_FillRect(target, nullptr, 0);
    forget_shown_rows();
  }
  if (SDL_MUSTLOCK(target))
    SDL_UnlockSurface(target);
  if (target != screen)
    SDL_BlitSurface(target, nullptr, screen, nullptr);
  SDL_UpdateWindowSurface(state.window);
}

void open_audio()
{
  SDL_AudioSpec want{};
  want.freq = audio::output_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  SDL_AudioSpec have{};
  std::lock_guard guard(state.audio_lock);
  state.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!state.audio) {
    std::fprintf(stderr, "tarnok: no sound: %s\n", SDL_GetError());
    return;
  }
  SDL_PauseAudioDevice(state.audio, 0);
}

void close_audio()
{
  std::lock_guard guard(state.audio_lock);
  if (!state.audio)
    return;
  // What was mixed reaches the speakers before the device goes.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (SDL_GetQueuedAudioSize(state.audio) > 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  SDL_CloseAudioDevice(state.audio);
  state.audio = 0;
}

}

bool open(const settings& how, std::string& fault)
{
  if (state.open)
    return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is drawn in software; the window's surface needs no graphics driver.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    fault = SDL_GetError();
    return false;
  }
  // With no display the library falls back to drawing nowhere; only a driver asked for by
  // name may do that.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string_view(driver) == "offscreen" && !SDL_getenv("SDL_VIDEODRIVER")) {
    fault = "there is no display to open it on (is DISPLAY or WAYLAND_DISPLAY set?)";
    SDL_Quit();
    return false;
  }
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (how.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  state.window = SDL_CreateWindow(title(how).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, default_width,
                                  default_height, flags);
  if (!state.window) {
    fault = SDL_GetError();
    SDL_Quit();
    return false;
  }
  state.how = how;
  state.fullscreen = how.fullscreen;
  state.keys.fill(false);
  state.shown_known.fill(false);
  state.reset_held = false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    open_audio();
  else
    std::fprintf(stderr, "tarnok: no sound: %s\n", SDL_GetError());
  state.open = true;
  return true;
}

bool is_open()
{
  return state.open;
}

void close()
{
  if (!state.open)
    return;
  state.open = false;
  close_audio();
  for (controller_port& p : state.ports)
    if (p.controller) {
      SDL_GameControllerClose(p.controller);
      p = controller_port{};
    }
  SDL_FreeSurface(state.canvas);
  state.canvas = nullptr;
  forget_shown_rows();
  SDL_DestroyWindow(state.window);
  state.window = nullptr;
  SDL_Quit();
}

void show(const unsigned char* xfb, int stride, int width, int height, std::uint32_t retrace_count)
{
  if (!state.open)
    return;
  draw(xfb, stride, width, height);
  read_events(retrace_count);
  if (state.how.pads)
    update_ports();
  update_rumble(retrace_count);
}

void queue_audio(const std::int16_t* samples, int frames)
{
  if (!state.open)
    return;
  std::lock_guard guard(state.audio_lock);
  const auto bytes = static_cast<Uint32>(frames) * 4;
  if (state.audio && SDL_GetQueuedAudioSize(state.audio) + bytes <= audio_queue_limit)
    SDL_QueueAudio(state.audio, samples, bytes);
}

bool plays_audio()
{
  if (!state.open)
    return false;
  std::lock_guard guard(state.audio_lock);
  return state.audio != 0;
}

const char* key_map_text()
{
  static const std::string text = [] {
    std::string lines;
    for (const key_label& k : key_labels) {
      const std::string control = k.control;
      lines += "  " + control + std::string(control.size() < 18 ? 18 - control.size() : 1, ' ') + k.keys + "\n";
    }
    return lines;
  }();
  return text.c_str();
}

std::string title(const settings& how)
{
  std::string text = "Tarnok";
  if (!how.pads)
    return text;
  const char* separator = " - ";
  for (const key_label& k : key_labels) {
    text += separator + std::string(k.control) + ": " + k.keys;
    separator = " | ";
  }
  return text;
}

}
