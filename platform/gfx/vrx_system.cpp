#include "platform/gfx/vrx_system.h"

#include "console/vi.h"

int vrxDoNotThread = 1;
int vrxSkipThreadCount = 0;
int vrxTotalSkipThread = 200;

namespace {

vrxSystemCallbackStruct system_callbacks;
bool initialised = false;
std::uint32_t flips = 0;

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
  console::vi::flush();
  console::vi::wait_for_retrace();
  ++flips;
}

std::uint32_t vrxGetFlipCount()
{
  return flips;
}


