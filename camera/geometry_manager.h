#pragma once

#include "core/singleton.h"

// The global projection zoom (1.0 at start), read whenever the view frame is rebuilt.
extern float PROJ_ZOOM;

// The view-transform manager. Nothing is projected yet; it keeps its reset state and the
// zoom of the last view frame it built.
class geometry_manager : public singleton
{
public:
  static geometry_manager* instance;
  geometry_manager();
  ~geometry_manager() override;

  // Back to the start-up transforms.
  void restore() { ++restores; }
  int get_restore_count() const { return restores; }

  // Rebuilds the projection from the current zoom.
  void rebuild_view_frame();
  float get_view_frame_zoom() const { return view_frame_zoom; }
  int get_view_frame_builds() const { return view_frame_builds; }

private:
  int restores = 0;
  float view_frame_zoom = 1.0f;
  int view_frame_builds = 0;
};
