#include "camera/tarnok_camera.h"

void tarnok_camera::set_tracked_mode(float time, path_graph* graph, bool forced)
{
  change_mode(TRACKED_MODE, time);
  track_graph = graph;
  track_forced = forced;
}

bool tarnok_camera::try_to_attach_to_camera_path(path_graph*) { return false; }
bool tarnok_camera::select_target_position() { return true; }

path_graph_spline::spline_pos_t tarnok_camera::recursive_check_pos(path_graph_spline*, path_graph_spline::spline_pos_t& lo,
                                                                   path_graph_spline::spline_pos_t&)
{
  return lo;
}

void tarnok_camera::critical_process_tracked(float) {}
