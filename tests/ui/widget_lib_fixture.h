// The widget script library's tests: a running level with its HUD and script widget holder,
// in which assembled scripts call the library.
#pragma once

#include "library_fixture.h"

#include "tools/texture_writer.h"
#include "ui/script_widget_holder.h"

#include <cstdio>
#include <cstring>
#include <string>

// A level's HUD and holder, and the textures its scripts open.
class widget_functions : public library_fixture
{
protected:
  widget_functions()
  {
    disc.write("gct\\gradient.gct", write_texture(gradient_image(64, 32), {}));
    disc.write("gct\\alpha.gct", write_texture(solid_image(4, 4, {255, 255, 255, 255}), {}));
    for (int i = 0; i < 6; ++i)
      disc.write("gct\\tiles" + std::to_string(i) + ".gct", write_texture(solid_image(8, 8, {90, 90, 90, 255}), {}));
    the_game->hud_init();
  }

  template <class W = widget>
  W* widget_at(int offset) const
  {
    float f = num(offset);
    std::uint32_t handle;
    std::memcpy(&handle, &f, 4);
    return dynamic_cast<W*>(script_handles::find(handle));
  }
  widget& holder() const { return *the_game->get_script_widget_holder(); }

  graphics_started graphics;
};

inline std::string push_handle(widget& w)
{
  char line[32];
  std::snprintf(line, sizeof line, "psh imm 0x%08X\n", static_cast<unsigned>(w.script_handle()));
  return line;
}

