// Loads arbitrary bytes as a demo file of the disc and plays it: each poll reads a frame's
// control records and the game's queries of a few controls take their values from it,
// until the stream ends, runs past its bytes or 4,000 frames have played. The first byte
// picks the controls asked each frame (bits 0-3: how many from control 0 on, bit 4 the
// deltas too); the rest is the file.
#include "fuzz/fuzz_disc.h"
#include "core/developer_options.h"
#include "game/demo.h"
#include "game/game.h"
#include "platform/input/input_mgr.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
constexpr int max_frames = 4000;

void set_up()
{
  fuzz_disc::set_up("[.DEM]\n\\\n");
  new input_mgr();
  g_game_ptr = new game();
  // A level counts as loaded from its second loading step on; this one holds nothing.
  g_game_ptr->load_this_level2();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool ready = (set_up(), true);
  (void)ready;
  const std::uint8_t pick = size > 0 ? data[0] : 0;
  const std::string file(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
  fuzz_disc::write_file("DEMO/fuzzdem1.dem", file);
  std::snprintf(g_scene_name, sizeof g_scene_name, "%s", "levels\\fuzzdem");
  os_developer_options::instance->set_int(os_developer_options::PLAYBACK_DEMO, 1);
  demo player;
  player.start_playback();
  for (int frame = 0; frame < max_frames && player.get_mode() == demo::playback; ++frame) {
    player.poll();
    for (int control = 0; control < (pick & 15); ++control) {
      float value = 0.0f;
      player.demo_get_control(control, &value, false);
      if (pick & 16)
        player.demo_get_control(control, &value, true);
    }
  }
  return 0;
}
