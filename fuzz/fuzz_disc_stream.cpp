// Feeds arbitrary bytes to the disc-stream player as a stream file and plays it, once
// through and repeating.
#include "fuzz/fuzz_disc.h"
#include "console/audio_mixer.h"
#include "console/audio_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One disc root serves the whole run: each input overwrites the same stream file there, then plays
// it in two passes that differ only in repeat mode.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::quiet();
  fuzz_disc::make_root();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > (1u << 16))
    return 0;
  fuzz_disc::write_file("stream.adp", std::string(reinterpret_cast<const char*>(data), size));
  std::int16_t out[2 * console::audio::frame_samples];
  console::audio::stream_track track{};
  for (std::uint32_t repeat : {console::audio::stream_repeat_none, console::audio::stream_repeat_all}) {
    console::audio::stream_init();
    // A refused file leaves nothing queued here, so the pass skips both playing and removal.
    if (!console::audio::stream_queue_track("stream.adp", &track, 63, nullptr))
      continue;
    console::audio::stream_set_volume(200, 100);
    console::audio::stream_set_repeat_mode(repeat);
    console::audio::stream_set_state(console::audio::stream_running);
    // The fixed count ends the repeating pass too, which has no end of its own.
    for (int i = 0; i < 20; ++i)
      console::audio::mix_frame(out);
    // Both passes queue the same track record, so it is taken out before the next pass or the
    // return.
    console::audio::stream_remove_track(&track);
  }
  return 0;
}
