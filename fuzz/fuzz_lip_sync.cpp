// Loads an arbitrary lip-sync file from the disc and plays it to its end.
#include "fuzz/fuzz_disc.h"
#include "entity/anim/lip_sync.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::set_up("[.VOQ]\n\\\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > (1u << 16))
    return 0;
  // Written as FUZZ.voq but requested below as fuzz.voq, so finding it depends on how names' case
  // is handled on the way.
  fuzz_disc::write_file("FUZZ.voq", std::string(reinterpret_cast<const char*>(data), size));
  LipSyncMngr manager;
  const int id = manager.LoadLipSyncData(LipSyncData(nullptr, stringx("mouth"), stringx("fuzz.voq")));
  // The frame cap ends playback after 4096 steps, about 136 seconds at 30 a second, even if the
  // record stays active.
  if (manager.PlayLipSync(id))
    for (int frame = 0; frame < 4096 && manager.get_record(id)->is_active(); ++frame)
      manager.frame_advance(1.0f / 30.0f);
  return 0;
}
