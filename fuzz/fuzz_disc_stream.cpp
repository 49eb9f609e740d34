// Feeds arbitrary bytes to the disc-stream player as a stream file and plays it, once
// through and repeating.
#include "console/audio_mixer.h"
#include "console/audio_stream.h"
#include "console/debug_output.h"
#include "console/dvd.h"
#include "tools/sound_bank_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path root;

void put_file(const fs::path& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void remove_root()
{
  std::error_code ec;
  fs::remove_all(root, ec);
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
  console::debug_output::set_enabled(false);
  std::string pattern = (fs::temp_directory_path() / "tarnok-fuzz-stream-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    std::abort();
  root = pattern;
  std::atexit(remove_root);
  console::dvd::set_root(root);
  const std::string seed =
      write_stream(make_tone({300.0f}, 0.02f, 32000, 8000.0f), make_tone({600.0f}, 0.02f, 32000, 8000.0f), 32000);
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-' && fs::is_directory((*argv)[i])) {
      put_file(fs::path((*argv)[i]) / "writer_seed.adp", seed);
      break;
    }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > (1u << 16))
    return 0;
  put_file(root / "stream.adp", std::string(reinterpret_cast<const char*>(data), size));
  std::int16_t out[2 * console::audio::frame_samples];
  console::audio::stream_track track{};
  for (std::uint32_t repeat : {console::audio::stream_repeat_none, console::audio::stream_repeat_all}) {
    console::audio::stream_init();
    if (!console::audio::stream_queue_track("stream.adp", &track, 63, nullptr))
      continue;
    console::audio::stream_set_volume(200, 100);
    console::audio::stream_set_repeat_mode(repeat);
    console::audio::stream_set_state(console::audio::stream_running);
    for (int i = 0; i < 20; ++i)
      console::audio::mix_frame(out);
    console::audio::stream_remove_track(&track);
  }
  return 0;
}
