#include "platform/sound/sox_system.h"

namespace {

soxSystemCallbackStruct system_callbacks;
bool initialised = false;

}

void soxSetSystemCallbacks(const soxSystemCallbackStruct& callbacks)
{
  system_callbacks = callbacks;
}

const soxSystemCallbackStruct& soxGetSystemCallbacks()
{
  return system_callbacks;
}

void soxInit()
{
  initialised = true;
}

void soxShutdown()
{
  initialised = false;
}

bool soxIsInitialised()
{
  return initialised;
}

void soxFrameAdvance(float)
{
}

void soxxReset(const char*)
{
}

void soxPauseAllSounds()
{
}

void soxUnpauseAllSounds()
{
}

void soxReleaseAllSounds()
{
}
