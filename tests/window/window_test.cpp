/*
 * Runs the console window under SDL's dummy video driver and checks both ways through it: input
 * going into the controller ports and the reset button, and frame buffers coming out as pixels on
 * the window's surface. Input is queued or set on a virtual controller first, takes effect when
 * window::show runs, and is then read back from the ports or the reset button, so a check without
 * a retrace in between sees the old state. The fixture opens the window for each test and closes
 * it afterwards, clearing the ports and the reset button on both sides because that state outlives
 * a test. The picture tests show a fixed noise buffer and compare the surface with a plain
 * conversion of their own, pixel by pixel.
 */
#include "console/window.h"

#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pad = console::pad;
namespace window = console::window;

namespace {

// The window under the desktop library's dummy video driver; events are fed through its
// own queue and the controllers are its virtual ones.
class window_test : public testing::Test
{
protected:
  // The environment has to be set before window::open, since SDL picks its drivers when its
  // subsystems start. A constructor cannot hold a fatal assertion, so a failed open is only
  // recorded in opened, and each test begins by asserting it.
  window_test()
  {
    // The final 0 keeps a value that is already in the environment, so a run can still choose
    // another driver from outside.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The dummy window never has the focus that controller input otherwise needs.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    console::vi::init();
    pad::unplug_all();
    console::os::set_reset_button(false);
    std::string fault;
    opened = window::open({}, fault);
    EXPECT_TRUE(opened) << fault;
  }
  ~window_test() override
  {
    window::close();
    pad::unplug_all();
    console::os::set_reset_button(false);
  }

  // One retrace of the window: its events are read into the ports.
  void retrace() { window::show(nullptr, 0, 0, 0, ++count); }

  // Reads all the ports and returns a copy of one; n must lie below pad::port_count, which is not
  // checked here.
  pad::status port(int n)
  {
    pad::status all[pad::port_count];
    pad::read(all);
    return all[n];
  }

  // Only queues the event; the port changes at the next retrace. SDL_PushEvent returns 1 when the
  // event was queued, 0 when a filter dropped it and a negative value on error. The fatal
  // assertion leaves this helper only, not the test that called it.
  static void key(SDL_Scancode code, bool down)
  {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  bool opened = false;
  // Raised before each show, so the first one gets 1 and no two shows of a test carry the same
  // number.
  std::uint32_t count = 0;
};

struct key_case
{
  std::vector<SDL_Scancode> keys;
  std::uint16_t button;
  // Expected values after the keys are read: the sticks run from -127 to 127, with up and right
  // positive, and the triggers are 0 or 255.
  int stick_x, stick_y, c_x, c_y, left, right;
};

TEST_F(window_test, keys_drive_port_zero_as_the_key_map_says)
{
  ASSERT_TRUE(opened);
  // Opposite keys cancel to 0, and a diagonal is not shortened to a circle: W with D gives 127 on
  // both axes.
  const key_case cases[] = {
      {{}, 0, 0, 0, 0, 0, 0, 0},
      {{SDL_SCANCODE_UP}, 0, 0, 127, 0, 0, 0, 0},
      {{SDL_SCANCODE_S}, 0, 0, -127, 0, 0, 0, 0},
      {{SDL_SCANCODE_W, SDL_SCANCODE_D}, 0, 127, 127, 0, 0, 0, 0},
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_A}, 0, -127, 0, 0, 0, 0, 0},  // one direction twice is not more
      {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, 0, 0, 0, 0, 0, 0, 0},
      {{SDL_SCANCODE_I, SDL_SCANCODE_L}, 0, 0, 0, 127, 127, 0, 0},
      {{SDL_SCANCODE_K, SDL_SCANCODE_J}, 0, 0, 0, -127, -127, 0, 0},
      {{SDL_SCANCODE_SPACE}, pad::button_a, 0, 0, 0, 0, 0, 0},
      {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F, SDL_SCANCODE_R}, pad::button_b | pad::button_x | pad::button_y, 0, 0, 0, 0, 0, 0},
      {{SDL_SCANCODE_TAB, SDL_SCANCODE_RETURN}, pad::trigger_z | pad::button_start, 0, 0, 0, 0, 0, 0},
      {{SDL_SCANCODE_Q}, pad::trigger_l, 0, 0, 0, 0, 255, 0},
      {{SDL_SCANCODE_E, SDL_SCANCODE_RIGHT}, pad::trigger_r, 127, 0, 0, 0, 0, 255},
  };
  for (const key_case& c : cases) {
    for (SDL_Scancode k : c.keys)
      key(k, true);
    // All the keys of a case are queued by now, so this single retrace has to take in every one of
    // them.
    retrace();
    const pad::status s = port(0);
    SCOPED_TRACE(testing::Message() << "case of " << c.keys.size() << " keys, first "
                                    << (c.keys.empty() ? "none" : SDL_GetScancodeName(c.keys[0])));
    EXPECT_EQ(s.err, pad::err_none);
    EXPECT_EQ(s.button, c.button);
    EXPECT_EQ(s.stick_x, c.stick_x);
    EXPECT_EQ(s.stick_y, c.stick_y);
    EXPECT_EQ(s.substick_x, c.c_x);
    EXPECT_EQ(s.substick_y, c.c_y);
    EXPECT_EQ(s.trigger_left, c.left);
    EXPECT_EQ(s.trigger_right, c.right);
    EXPECT_EQ(s.analog_a, (c.button & pad::button_a) ? 255 : 0);
    for (SDL_Scancode k : c.keys)
      key(k, false);
    // Brings the port back to rest, so that the keys of one case do not add to those of the next.
    retrace();
    EXPECT_EQ(port(0).button, 0);
    EXPECT_EQ(port(0).stick_x, 0);
    EXPECT_EQ(port(0).stick_y, 0);
  }
  EXPECT_EQ(port(1).err, pad::err_no_controller);
}

TEST_F(window_test, the_title_names_the_keys_as_the_help_does_while_the_keyboard_plays)
{
  ASSERT_TRUE(opened);
  SDL_Window* shown = nullptr;
  // SDL has no call that lists windows, so ids are tried in turn; an id without a window gives
  // null.
  for (Uint32 id = 1; id < 64 && !shown; ++id)
    shown = SDL_GetWindowFromID(id);
  ASSERT_NE(shown, nullptr);
  const std::string title = SDL_GetWindowTitle(shown);
  EXPECT_EQ(title, window::title({}));
  // Each help line is a control, blanks, and its keys: the title says "control: keys".
  std::string help = window::key_map_text();
  int lines = 0;
  // Relies on each line ending in a newline, since the next line is taken to begin right after it.
  for (std::size_t at = 0; at < help.size();) {
    const std::size_t end = help.find('\n', at);
    const std::string line = help.substr(at + 2, end - at - 2);
    // Two blanks in a row end the control's name, so the name itself may hold single ones. With
    // its first two characters cut off, "START   return" has its gap at 5 and becomes "START:
    // return".
    const std::size_t gap = line.find("  ");
    ASSERT_NE(gap, std::string::npos) << line;
    const std::string keys = line.substr(line.find_first_not_of(' ', gap));
    const std::string named = line.substr(0, gap) + ": " + keys;
    EXPECT_NE(title.find(named), std::string::npos) << "the title lacks " << named << " of the help: " << title;
    ++lines;
    at = end + 1;
  }
  // Without this, an empty help text would pass, as the loop above would check nothing.
  EXPECT_GE(lines, 10) << help;
  EXPECT_NE(title.find("START: return"), std::string::npos);
  window::settings scripted;
  scripted.pads = false;
  EXPECT_EQ(window::title(scripted), "Tarnok") << "with the input file playing, the keys play nothing";
}

TEST_F(window_test, escape_and_closing_the_window_press_and_release_the_reset_button)
{
  ASSERT_TRUE(opened);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // The null entry stands for the escape key. It needs the cast because the elements of a braced
  // list in a range-for must all have one type.
  for (SDL_Event* way : {static_cast<SDL_Event*>(nullptr), &close, &quit}) {
    if (way)
      SDL_PushEvent(way);
    else
      key(SDL_SCANCODE_ESCAPE, true);
    retrace();
    EXPECT_TRUE(console::os::get_reset_button_state());
    // Held long enough for the watcher, which looks every other retrace, to see it.
    for (int i = 0; i < 3; ++i) {
      // With the retrace before the loop this makes four in a row that see the button pressed; the
      // fifth, below, sees it released. Escape is still down at that point, so holding the key
      // does not hold the button.
      retrace();
      EXPECT_TRUE(console::os::get_reset_button_state());
    }
    retrace();
    EXPECT_FALSE(console::os::get_reset_button_state());
    if (!way)
      key(SDL_SCANCODE_ESCAPE, false);
  }
  EXPECT_EQ(port(0).button, 0);  // escape is not a button
}

// Gives null when no window is found, which callers must check. Id 0 never names a window in SDL,
// so trying it is harmless.
SDL_Window* the_window()
{
  SDL_Window* shown = nullptr;
  for (Uint32 id = 0; id < 16 && !shown; ++id)
    shown = SDL_GetWindowFromID(id);
  return shown;
}

// Two bytes a pixel, 1280 a row; four bytes hold a pair of neighbouring pixels.
constexpr int picture_stride = 640 * 2;

// The seed is fixed, so every call returns the same 573440 bytes and a failure can be repeated.
// The top byte of the seed is used because the low bits of such a generator repeat after short
// periods.
std::vector<unsigned char> noise_picture()
{
  std::vector<unsigned char> xfb(static_cast<std::size_t>(picture_stride) * 448);
  std::uint32_t seed = 1;
  for (unsigned char& b : xfb) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<unsigned char>(seed >> 24);
  }
  return xfb;
}

// Where the window's surface does not show the 640 by 448 picture in the rectangle `at`, each
// pixel as its pair converts alone, black around it: "x,y" of the first wrong pixel, and how many.
std::string wrong_pixels(SDL_Window* shown, const std::vector<unsigned char>& xfb, const SDL_Rect& at)
{
  // Fetched anew on each call, because SDL makes the old surface invalid when the window is
  // resized.
  SDL_Surface* surface = SDL_GetWindowSurface(shown);
  if (!surface || surface->format->BytesPerPixel != 4)
    return "no surface of four bytes a pixel";
  int wrong = 0;
  std::string first;
  for (int y = 0; y < surface->h; ++y)
    for (int x = 0; x < surface->w; ++x) {
      std::uint32_t raw;
      // Rows are pitch bytes apart, which may be more than four times the width. SDL_GetRGB then
      // applies the surface's own format, so the order of the channels does not matter.
      std::memcpy(&raw, static_cast<unsigned char*>(surface->pixels) + y * surface->pitch + 4 * x, 4);
      Uint8 got[3];
      SDL_GetRGB(raw, surface->format, &got[0], &got[1], &got[2]);
      // Room for both pixels of a pair, three bytes each; it stays zero, which is black, outside
      // the picture.
      unsigned char want[6] = {};
      const int px = x - at.x, py = y - at.y;
      int column = 0;
      if (px >= 0 && py >= 0 && px < at.w && py < at.h) {
        // Rounds down to the source pixel. In a picture 800 wide, px 799 gives 799 * 640 / 800 =
        // 639; its pair begins at column 638, byte 1276 of the row, and the odd column selects the
        // second three bytes of want.
        column = px * 640 / at.w;
        const int row = py * 448 / at.h;
        console::vi::get_pixel_pair(&xfb[static_cast<std::size_t>(row) * picture_stride + 2 * static_cast<std::size_t>(column & ~1)], want);
      }
      const unsigned char* pixel = want + 3 * (column & 1);
      // The count goes up only on a mismatch, as && stops before it otherwise, and the position is
      // kept only when the count was still 0.
      if (!std::equal(got, got + 3, pixel) && wrong++ == 0)
        first = std::to_string(x) + "," + std::to_string(y);
    }
  return wrong ? first + " and " + std::to_string(wrong - 1) + " more" : "";
}

// The shown frame buffer lands in the window's surface scaled to the largest 4:3 rectangle,
// each pixel as its pair converts alone, the rest black; no picture is all black.
TEST_F(window_test, the_picture_fills_the_window_at_four_to_three_as_its_pairs_convert)
{
  ASSERT_TRUE(opened);
  SDL_Window* shown = the_window();
  ASSERT_NE(shown, nullptr);
  const int stride = console::vi::xfb_stride(640);
  ASSERT_EQ(stride, picture_stride);
  const std::vector<unsigned char> xfb = noise_picture();
  struct size_case
  {
    int width, height;
    SDL_Rect picture;
  };
  // Height limits the second size: 480 * 4 / 3 = 640, leaving (800 - 640) / 2 = 80 black on each
  // side. Width limits the last: 400 * 3 / 4 = 300, leaving (500 - 300) / 2 = 100 above and below.
  const size_case cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {800, 480, {80, 0, 640, 480}},
      {1000, 600, {100, 0, 800, 600}},
      {400, 500, {0, 100, 400, 300}},
  };
  for (const size_case& c : cases) {
    SDL_SetWindowSize(shown, c.width, c.height);
    window::show(xfb.data(), stride, 640, 448, ++count);
    SDL_Surface* surface = SDL_GetWindowSurface(shown);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, c.width);
    ASSERT_EQ(surface->h, c.height);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    EXPECT_EQ(wrong_pixels(shown, xfb, c.picture), "") << c.width << " x " << c.height;
  }
  window::show(nullptr, 0, 0, 0, ++count);
  SDL_Surface* surface = SDL_GetWindowSurface(shown);
  ASSERT_NE(surface, nullptr);
  const auto* bytes = static_cast<const unsigned char*>(surface->pixels);
  for (int y = 0; y < surface->h; ++y)
    for (int x = 0; x < surface->w; ++x) {
      std::uint32_t raw;
      std::memcpy(&raw, bytes + y * surface->pitch + 4 * x, 4);
      Uint8 r, g, b;
      SDL_GetRGB(raw, surface->format, &r, &g, &b);
      // Fatal, so that a wrong surface reports one pixel and not each of them.
      ASSERT_EQ(r | g | b, 0) << x << "," << y;
    }
}

// Rows shown again unchanged are left as the surface shows them; every row that changed, in
// one byte or many, shows its new pixels, as does every row after a black picture.
TEST_F(window_test, a_picture_shown_again_shows_what_changed_in_it)
{
  ASSERT_TRUE(opened);
  SDL_Window* shown = the_window();
  ASSERT_NE(shown, nullptr);
  for (const SDL_Rect window_size : {SDL_Rect{0, 0, 640, 480}, SDL_Rect{0, 0, 1000, 600}}) {
    SDL_SetWindowSize(shown, window_size.w, window_size.h);
    const SDL_Rect at = window_size.w == 640 ? SDL_Rect{0, 0, 640, 480} : SDL_Rect{100, 0, 800, 600};
    std::vector<unsigned char> xfb = noise_picture();
    window::show(xfb.data(), picture_stride, 640, 448, ++count);
    // Same buffer, same bytes: the surface must still hold the whole picture even if no row is
    // drawn again.
    window::show(xfb.data(), picture_stride, 640, 448, ++count);
    EXPECT_EQ(wrong_pixels(shown, xfb, at), "") << "shown twice at " << window_size.w;
    xfb[0] ^= 0x40;                                     // the first byte of the first row
    xfb[447 * picture_stride + 1279] ^= 0x10;           // the last byte of the last row
    // A step of 7 is far shorter than a row, so each of the rows 200 to 259 changes; adding 33
    // modulo 256 never gives back the old byte.
    for (std::size_t i = 200 * picture_stride; i < 260u * picture_stride; i += 7)
      xfb[i] = static_cast<unsigned char>(xfb[i] + 33);  // a band of rows
    window::show(xfb.data(), picture_stride, 640, 448, ++count);
    EXPECT_EQ(wrong_pixels(shown, xfb, at), "") << "changed rows at " << window_size.w;
    // Black overwrites the surface, so the same picture shown next must be drawn in full although
    // none of its bytes changed.
    window::show(nullptr, 0, 0, 0, ++count);
    window::show(xfb.data(), picture_stride, 640, 448, ++count);
    EXPECT_EQ(wrong_pixels(shown, xfb, at), "") << "after black at " << window_size.w;
  }
}

// A virtual controller with every button and axis, recording its rumble.
struct virtual_pad
{
  int device = -1;
  SDL_Joystick* joystick = nullptr;
  // Stays -1 until the first callback, so a later 0 proves that a stop really arrived.
  int rumble = -1;

  explicit virtual_pad()
  {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    d.name = "test pad";
    // SDL keeps this pointer for the callback, so the object must stay where it is until it is
    // detached; that is why copying is deleted and the destructor unplugs.
    d.userdata = this;
    // A lambda without captures converts to the C function pointer SDL wants. Only the
    // low-frequency motor is recorded, and returning 0 reports success.
    d.Rumble = [](void* self, Uint16 low, Uint16) {
      static_cast<virtual_pad*>(self)->rumble = low;
      return 0;
    };
    device = SDL_JoystickAttachVirtualEx(&d);
    joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
  }
  ~virtual_pad() { unplug(); }
  virtual_pad(const virtual_pad&) = delete;
  virtual_pad& operator=(const virtual_pad&) = delete;

  // Can be called again without effect, because joystick is null after the first time; the
  // destructor relies on that after an explicit unplug.
  void unplug()
  {
    if (!joystick)
      return;
    // Has to be read before the close, which ends the use of the handle. Device indices shift as
    // controllers come and go, so the one to detach is found by this id and not by the index
    // stored at attaching.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id)
        SDL_JoystickDetachVirtual(i);
  }
};

TEST_F(window_test, controllers_fill_the_ports_as_they_are_plugged_in_and_rumble)
{
  ASSERT_TRUE(opened);
  virtual_pad first;
  ASSERT_NE(first.joystick, nullptr) << SDL_GetError();
  SDL_JoystickSetVirtualButton(first.joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(first.joystick, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
  SDL_JoystickSetVirtualAxis(first.joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // SDL counts down as positive on a stick's vertical axis and the port counts up, so -32768 is
  // expected as 127, and the right stick's 32767 as -127.
  SDL_JoystickSetVirtualAxis(first.joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
  SDL_JoystickSetVirtualAxis(first.joystick, SDL_CONTROLLER_AXIS_RIGHTY, 32767);
  SDL_JoystickSetVirtualAxis(first.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  // A trigger spans the upper half of the controller's range, which a virtual axis maps whole.
  SDL_JoystickSetVirtualAxis(first.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  // This key and the next are never released, so the checks after the first controller is
  // unplugged find them still held.
  key(SDL_SCANCODE_SPACE, true);  // the keyboard gives port 0 up to the controller
  key(SDL_SCANCODE_UP, true);
  retrace();
  retrace();
  pad::status s = port(0);
  EXPECT_EQ(s.err, pad::err_none);
  // The right shoulder arrives as trigger_z, and the left trigger's full pull sets trigger_l
  // besides its analog value.
  EXPECT_EQ(s.button, pad::button_a | pad::trigger_z | pad::trigger_l);
  EXPECT_EQ(s.stick_x, 127);
  EXPECT_EQ(s.stick_y, 127);
  EXPECT_EQ(s.substick_y, -127);  // pulled down
  EXPECT_EQ(s.trigger_left, 255);
  EXPECT_EQ(s.trigger_right, 127);  // half way: no click
  EXPECT_EQ(port(1).err, pad::err_no_controller);

  // The request reaches the controller by the following retrace, so the callback's value is
  // checked only after it.
  pad::control_motor(0, pad::motor_rumble);
  retrace();
  EXPECT_GT(first.rumble, 0);
  pad::control_motor(0, pad::motor_stop_hard);
  retrace();
  EXPECT_EQ(first.rumble, 0);

  // The first controller still holds port 0, so this one is expected on port 1.
  virtual_pad second;
  ASSERT_NE(second.joystick, nullptr) << SDL_GetError();
  SDL_JoystickSetVirtualButton(second.joystick, SDL_CONTROLLER_BUTTON_B, 1);
  retrace();
  retrace();
  EXPECT_EQ(port(1).err, pad::err_none);
  EXPECT_EQ(port(1).button, pad::button_b);

  // Unplugged: the keyboard has port 0 again, and the second controller keeps its port.
  first.unplug();
  retrace();
  retrace();
  EXPECT_EQ(port(0).button, pad::button_a);
  EXPECT_EQ(port(0).stick_y, 127);
  EXPECT_EQ(port(1).button, pad::button_b);
  second.unplug();
  retrace();
  retrace();
  EXPECT_EQ(port(1).err, pad::err_no_controller);
}

}
