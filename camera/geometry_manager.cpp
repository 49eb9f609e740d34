#include "camera/geometry_manager.h"

float PROJ_ZOOM = 1.0f;
geometry_manager* geometry_manager::instance = nullptr;

geometry_manager::geometry_manager()
{
  instance = this;
}

geometry_manager::~geometry_manager()
{
  instance = nullptr;
}

void geometry_manager::rebuild_view_frame()
{
  view_frame_zoom = PROJ_ZOOM;
  ++view_frame_builds;
}
