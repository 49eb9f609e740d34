// Models and entities in the interface: the model widget, the entity widget and the
// spinning logo, drawn in the interface scene and read back from the frame.
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "support/gfx_fixture.h"
#include "support/golden_crop.h"
#include "ui/vrep_widget.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace gx = console::gx;

namespace
{
constexpr gx::color background{30, 30, 40, 255};

class models : public gfx_fixture
{
protected:
  static void draw_tree(widget& root)
  {
    for (int i = 0; i < 2; ++i) {
      vrxListInit();
      vrxSetClearFlags(0);
      vrxSetClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1.0f);
      widget::begin_interface_scene(3);
      root.render();
      widget::end_interface_scene();
      draw();
      vrxWaitForSender();
    }
  }

  widget root{"root", nullptr, 0.0f, 0.0f};
};

TEST_F(models, probe)
{
  disc.write("models/cube.gcmesh", write_mesh_file({box_mesh_source("cube", 0.5f)}));
  auto* model = new vrep_widget("models\\cube.gcmesh", "model", &root, 0.5f, 0.5f);
  ASSERT_NE(model->get_mesh(), nullptr);
  model->scale_to(0.5f);
  model->rotate_to(0.5f);
  root.show();
  draw_tree(root);
  for (int y = 0; y < 448; y += 16) {
    for (int x = 0; x < 640; x += 10) {
      gx::color c = pixel(x, y);
      std::printf("%c", c.r == background.r && c.g == background.g ? '.' : '#');
    }
    std::printf("\n");
  }
}
} // namespace
