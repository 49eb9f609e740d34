// Feeds arbitrary bytes to the sound library as a level's sound list, over a small level
// audio image, then loads every source it kept and plays each a few frames.
#include "fuzz/fuzz_disc.h"
#include "console/audio_mixer.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/sox_system.h"
#include "tools/sound_bank_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void ignore(const char*) {}

// The seeds in fuzz/seeds/ are this bank's own list.
sound_bank_source source(const char* name, std::uint32_t flags, std::int32_t type)
{
  sound_bank_source s;
  s.name = name;
  s.flags = flags;
  s.type = type;
  s.left = make_tone({400.0f}, 0.05f, s.rate, 10000.0f);
  return s;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::quiet();
  fuzz_disc::make_root();
  const sound_bank bank = write_sound_bank(
      {source("ONE", 0, 0), source("LOOP", 4, 1), source("MUSIC", 6, 2), source("ODD", 0, 9)});
  fuzz_disc::write_file("ENGLISH/level.gsw", bank.audio_image);
  for (const auto& [name, bytes] : bank.streams)
    fuzz_disc::write_file("ENGLISH/" + name, bytes);
  soxSetSystemCallbacks({nullptr, nullptr, ignore, ignore, nullptr, nullptr});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > (1u << 16))
    return 0;
  fuzz_disc::write_file("ENGLISH/level.snd", std::string(reinterpret_cast<const char*>(data), size));
  soxReset("level", SOX_ENGLISH);
  std::int16_t out[2 * console::audio::frame_samples];
  for (std::uint32_t i = 0; soxIsActive() && i < sox.source_info_count && i < 16; ++i) {
    const unsigned int s = soxAddSound(soxLoadSource(sox.source_infos[i].name));
    const float at[3] = {static_cast<float>(i), 0.0f, 2.0f};
    soxPlaySound3D(s, at);
    soxSetSoundParam(s, SOX_PARAM_PITCH, 1.5f);
  }
  for (int frame = 0; frame < 4; ++frame) {
    soxFrameAdvance(0.02f);
    for (int i = 0; i < 4; ++i)
      console::audio::mix_frame(out);
  }
  soxShutdown();
  return 0;
}
