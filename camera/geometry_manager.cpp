#include "camera/geometry_manager.h"

geometry_manager* geometry_manager::instance = nullptr;

geometry_manager::geometry_manager()
{
  instance = this;
}

geometry_manager::~geometry_manager()
{
  instance = nullptr;
}
