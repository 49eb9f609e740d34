#include "platform/gfx/vrx_system.h"

#include "console/vi.h"

#include <cstring>

int vrxDoNotThread = 1;
int vrxSkipThreadCount = 0;
int vrxTotalSkipThread = 200;

namespace {

vrxSystemCallbackStruct system_callbacks;
bool initialised = false;
std::uint32_t flips = 0;

constexpr std::size_t frame_buffer_bytes = std::size_t{console::vi::xfb_width} * console::vi::xfb_height * 2;
alignas(32) unsigned char frame_buffers[2][frame_buffer_bytes];
std::size_t back_buffer = 0;

}

void vrxSetSystemCallbacks(const vrxSystemCallbackStruct& callbacks)
{
  system_callbacks = callbacks;
}

const vrxSystemCallbackStruct& vrxGetSystemCallbacks()
{
  return system_callbacks;
}

void vrxVIInitVideo()
{
  console::vi::init();
  console::vi::set_black(true);
  std::memset(frame_buffers, 0, sizeof frame_buffers);
  back_buffer = 0;
}

void* vrxGetFrameBuffer()
{
  return frame_buffers[back_buffer];
}

int vrxGetScreenWidth()
{
  return console::vi::xfb_width;
}

int vrxGetScreenHeight()
{
  return console::vi::xfb_height;
}

void vrxInit()
{
  initialised = true;
  flips = 0;
}

bool vrxIsInitialised()
{
  return initialised;
}

void vrxListInit()
{
}

void vrxListSend(bool flip)
{
  if (flip)
    vrxFlip();
}

void vrxFlip()
{
  console::vi::set_black(false);
  console::vi::set_next_frame_buffer(vrxGetFrameBuffer());
  back_buffer = 1 - back_buffer;
  console::vi::flush();
  console::vi::wait_for_retrace();
  ++flips;
}

std::uint32_t vrxGetFlipCount()
{
  return flips;
}

void vrxRelockAllTextures()
{
}

void vrxReleaseAllTextures()
{
}
