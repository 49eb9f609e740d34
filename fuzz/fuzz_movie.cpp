// Feeds arbitrary bytes to the movie library as a movie file and plays it for a while:
// header, blocks, records and the coded pictures and sound.
#include "fuzz/fuzz_disc.h"
#include "console/audio_mixer.h"
#include "console/os.h"
#include "platform/movie/mvx_system.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> output;

void* to_output(mvxMovie*, unsigned long* size, void*)
{
  output.assign(*size, 0);
  return output.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::quiet();
  fuzz_disc::make_root();
  console::os::set_deterministic_time(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > (1u << 16))
    return 0;
  fuzz_disc::write_file("movie.h4m", std::string(reinterpret_cast<const char*>(data), size));
  mvxInit();
  mvxMovieSource* source = mvxLoadMovieSource("movie.h4m", 0, nullptr);
  if (mvxMovie* movie = source ? mvxAddMovie(source, MVX_RGB565) : nullptr) {
    mvxPlayMovie(movie, to_output, nullptr, 1);
    std::int16_t out[2 * console::audio::frame_samples];
    for (int i = 0; i < 30; ++i) {
      console::os::advance_time(console::os::timer_clock / 60);
      mvxAdvance();
      for (int k = 0; k < 4; ++k)
        console::audio::mix_frame(out);
    }
    mvxStopMovie(movie);
  }
  mvxReleaseMovieSource(source);
  mvxShutdown();
  return 0;
}
