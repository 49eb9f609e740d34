#pragma once

#include <cstdint>
#include <string>

// The stand-in console's desktop face: a window that shows the external frame buffer at
// every retrace, the keyboard and game controllers as the controller ports, and the mix
// through the speakers. Nothing of it runs (and no desktop library is initialised) unless
// it is opened; the video interface, the ports and the mixer then feed it from their own
// calls. Its calls come from the thread that opened it, but for the audio queue.
namespace console::window {

struct settings
{
  bool fullscreen = false;
  // False when the scripted input file plays the controllers: the window then sets no port.
  bool pads = true;
};

// Opens the window, the game controllers and the audio device; false with the fault.
// Without an audio device the run goes on silently, with a report.
bool open(const settings& how, std::string& fault);
bool is_open();
// Plays out the queued sound and closes everything the window opened.
void close();

// At a retrace: shows the external frame buffer's picture of width x height (pairs of pixels
// as the video interface keeps them, rows `stride` bytes apart) scaled to the window at 4:3,
// letterboxed; null shows black. Then reads the desktop's events: resizing,
// F11 (full screen), the keys and controllers into the ports, rumble out to the controllers,
// and Escape or closing the window as a press of the reset button.
void show(const unsigned char* xfb, int stride, int width, int height, std::uint32_t retrace_count);

// One audio frame of the mix (left and right interleaved). Frames past a short queue are
// dropped, so the sound never lags the game.
void queue_audio(const std::int16_t* samples, int frames);
// Whether queued audio is played: the window is open with an audio device.
bool plays_audio();

// The keyboard's controls, a line each, for the command line's help.
const char* key_map_text();
// The window's title: "Tarnok", and while the keyboard plays port 0 the same map as the
// help's, a control and its keys after another.
std::string title(const settings& how);

}
