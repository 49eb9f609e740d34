// The chase camera riding a camera path: each frame a bisection along the track edge, near
// where the camera was, finds the point whose distance to the hero best matches the wanted
// one; the camera may float off the path to hold the distance, leaves a path that has come
// too far or too close, and turns to look at the hero, optionally leaning along the path.
// The world owns the graphs for the level's life, so the track pointers stay good while the
// camera lives.

#include "camera/camera_world.h"
#include "camera/tarnok_camera.h"
#include "core/stringx.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using track_spline_pos = path_graph_spline::spline_pos_t;

constexpr float track_narrowest_window = 0.05f;
// Compared with a weighted difference of squared distances, not with a length.
constexpr float track_poor_fit = 0.1f;
// Also in squared units: for a wanted distance of 5 the camera floats outside 24.8 to 25.2, about
// 0.02 units either way.
constexpr float track_float_band = 0.2f;
// The square of about 0.07 units, beyond which the weight in track_error stops growing.
constexpr float track_near_camera_sq = 0.005f;
constexpr float track_focus_lock_reach = 1.0f;
constexpr float track_message_time = 2.0f;

const camera_track_params* track_of(const path_graph* g) { return g ? g->get_camera_track() : nullptr; }

const path_graph_spline* track_spline_of(const path_graph_edge& e)
{
  return e.is_spline() ? static_cast<const path_graph_spline*>(&e) : nullptr;
}

// An edge's polyline: a spline's control points, or a straight edge's two ends.
size_t track_polyline_size(const path_graph_edge& e)
{
  const path_graph_spline* s = track_spline_of(e);
  return s ? s->curve.control_pts.size() : 2;
}

vector3d track_polyline_point(const path_graph_edge& e, size_t j)
{
  const path_graph_spline* s = track_spline_of(e);
  return s ? s->curve.control_pts[j] : (j == 0 ? e.a : e.b)->position;
}

float track_section_start(const path_graph_edge& e, size_t j)
{
  const path_graph_spline* s = track_spline_of(e);
  return s && j < s->sections.size() ? s->sections[j].start : 0.0f;
}

float track_end_parameter(const path_graph_edge& e)
{
  const path_graph_spline* s = track_spline_of(e);
  return s ? s->total_length : e.length;
}

int track_last_section(const path_graph_edge& e)
{
  const path_graph_spline* s = track_spline_of(e);
  return s && !s->sections.empty() ? static_cast<int>(s->sections.size()) - 1 : 0;
}

// The edge's point at the position; a straight edge measures from its start node.
vector3d track_point(const path_graph_edge& e, track_spline_pos& pos)
{
  vector3d out = e.a->position + pos.distance * e.direction;
  if (const path_graph_spline* s = track_spline_of(e))
    s->calculate_pos_on_spline(pos, out);
  return out;
}

vector3d track_closest_on_segment(const vector3d& p, const vector3d& a, const vector3d& b)
{
  const vector3d ab = b - a;
  const float l2 = ab.length2();
  // Two equal points make no segment; the inverted test also sends a NaN length here, before the
  // division.
  if (!(l2 > 0.0f))
    return a;
  return a + std::clamp(dot(p - a, ab) / l2, 0.0f, 1.0f) * ab;
}

void post_track_message(const stringx& text)
{
  if (g_camera_world_hooks.post_message)
    g_camera_world_hooks.post_message(text, track_message_time);
}

bool track_strictly_between(float v, float a, float b) { return v > std::min(a, b) && v < std::max(a, b); }

// A zero on either side is not a change of sign, which is why recursive_check_pos tests for exact
// zeros itself.
bool errors_change_sign(float a, float b) { return (a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f); }

// How far a point on the track misses the wanted distance to the focus; points away from
// the camera weigh up to eleven times more, so the camera does not jump along the path.
float track_error(const tarnok_camera& cam, const camera_track_params& t, const vector3d& p)
{
  // A negative y_distance in the track record takes height out of the comparison, and a negative
  // xz_distance leaves height alone to count.
  vector3d d = cam.get_focus() - p;
  if (t.y_distance < 0.0f)
    d.y = 0.0f;
  else if (t.xz_distance < 0.0f)
    d.x = d.z = 0.0f;
  const float near = std::min((cam.get_abs_position() - p).length2(), track_near_camera_sq);
  // Positive means too far, negative too close, and the weight never changes the sign. With 5
  // wanted, a point 6 away gives 11 at the camera and 121 from about 0.07 units away.
  return (d.length2() - cam.track_distance_sq) * (1.0f + 10.0f * near / track_near_camera_sq);
}
} // namespace

void tarnok_camera::set_tracked_mode(float time, path_graph* graph, bool forced)
{
  lock_pending = false;
  // Taken before change_mode, as the fallback when the graph's record wants no positive distance.
  track_distance = desired_distance;
  change_mode(TRACKED_MODE, time);
  // The first edge is just a starting point for a camera that rides none; an edge found earlier by
  // try_to_attach_to_camera_path is kept.
  if (graph != track_graph && !track_edge && graph && graph->get_num_edges() > 0)
  {
    track_edge = graph->get_edge(0);
    track_pos = track_spline_pos{};
  }
  track_graph = graph;
  track_forced = forced;
  camera_defining_params& r = mode_params[TRACKED_MODE];
  const camera_track_params* t = track_of(graph);
  if (t)
  {
    const float x = t->xz_distance, y = t->y_distance;
    if (x > 0.0f || y > 0.0f)
    {
      r.xz_distance = std::max(x, 0.0f);
      r.y_distance = std::max(y, 0.0f);
      // Wanted distances of 3 level and 4 up give 5; with 4 and -1 the negative one is ignored and
      // the result is 4.
      track_distance = x > 0.0f && y > 0.0f ? std::sqrt(x * x + y * y) : std::max(x, y);
    }
  }
  r.y_euler_angle.jump_to(current_params.y_euler_angle.value);
  r.y_euler_angle.set(camera_heading(get_abs_po().get_z_facing()), time);
  r.focus_offset = ZEROVEC;
  r.collide = t ? t->correct_collision : true;
  r.shake = true;
}

// Looks for the path point nearest the camera that is within attach_distance and whose distance to
// the focus lies strictly inside the detach limits, so a fresh attachment is not dropped at once.
// When nothing qualifies it returns false and leaves the ridden edge and position alone.
bool tarnok_camera::try_to_attach_to_camera_path(path_graph* graph)
{
  const camera_track_params* t = track_of(graph);
  if (!t || t->type == camera_track_params::SPECIAL)
    return false;
  const vector3d cam = get_abs_position();
  const vector3d& focus_point = get_focus();
  path_graph_edge* best_edge = nullptr;
  size_t best_j = 0;
  float best_distance = 0.0f, best_focus_sq = 0.0f;
  vector3d best_point;
  for (const auto& e : graph->get_edges())
    for (size_t j = 0; j + 1 < track_polyline_size(*e); ++j)
    {
      const vector3d c = track_closest_on_segment(cam, track_polyline_point(*e, j), track_polyline_point(*e, j + 1));
      const float distance = (cam - c).length();
      const float focus_sq = (c - focus_point).length2();
      // The comparison is strict, so of two equally near points the first one met is kept.
      if (distance <= t->attach_distance && focus_sq > t->detach_min_distance_squared &&
          focus_sq < t->detach_max_distance_squared && (!best_edge || distance < best_distance))
      {
        best_edge = e.get();
        best_j = j;
        best_distance = distance;
        best_focus_sq = focus_sq;
        best_point = c;
      }
    }
  if (!best_edge)
    return false;
  track_edge = best_edge;
  const float along = (track_polyline_point(*best_edge, best_j) - best_point).length();
  // The last value is a squared distance to the focus, not a track_error. That is harmless because
  // select_target_position works out the errors anew at both ends of its window.
  track_pos = {track_section_start(*best_edge, best_j) + along, static_cast<int>(best_j), best_focus_sq};
  return true;
}

// Bisects the window for the smallest error and expects lo and hi to carry theirs already. A
// window narrower than track_narrowest_window ends the search with its lower end.
path_graph_spline::spline_pos_t tarnok_camera::recursive_check_pos(const path_graph_edge* edge, track_spline_pos& lo,
                                                                   track_spline_pos& hi)
{
  // Written so that a NaN window ends the search too.
  if (!(std::fabs(lo.distance - hi.distance) >= track_narrowest_window))
    return lo;
  // The section is carried over from lo as the place where the spline lookup starts.
  track_spline_pos mid{0.5f * (lo.distance + hi.distance), lo.section, 0.0f};
  // An infinite window, or ends too far out for their midpoint to lie between them.
  if (!track_strictly_between(mid.distance, lo.distance, hi.distance))
    return lo;
  const camera_track_params* t = track_of(track_graph);
  mid.error = t ? track_error(*this, *t, track_point(*edge, mid)) : 0.0f;
  bool lower = true, upper = true;
  // With a change of sign anywhere both halves are searched. Otherwise the half at the far larger
  // end is dropped: errors 9, 4, 1 search only the upper half and 1, 4, 9 only the lower, while 1,
  // 9, 4 search both.
  if (!errors_change_sign(lo.error, mid.error) && !errors_change_sign(mid.error, hi.error))
  {
    if (lo.error == 0.0f)
      return lo;
    if (mid.error == 0.0f)
      return mid;
    if (hi.error == 0.0f)
      return hi;
    const float l = std::fabs(lo.error), m = std::fabs(mid.error), h = std::fabs(hi.error);
    if (l < h && h > m)
      upper = false;
    else
      lower = !(l > m && l > h);
  }
  // A half that is skipped keeps the largest possible error and so loses to the one searched.
  constexpr float unsearched = std::numeric_limits<float>::max();
  track_spline_pos below{0.0f, 0, unsearched}, above{0.0f, 0, unsearched};
  if (lower)
    below = recursive_check_pos(edge, lo, mid);
  if (upper)
    above = recursive_check_pos(edge, mid, hi);
  return std::fabs(below.error) < std::fabs(above.error) ? below : above;
}

bool tarnok_camera::select_target_position()
{
  // Without an edge there is nothing to search, which is not a failure: desired_position stays as
  // it was and the mode goes on.
  if (!track_edge)
    return true;
  const camera_track_params* t = track_of(track_graph);
  if (!t)
  {
    // Without its camera-track record the camera has no path to ride.
    track_edge = nullptr;
    return false;
  }
  const float search = t->search_distance;
  const float end = track_end_parameter(*track_edge);
  track_spline_pos lo = track_pos, hi = track_pos;
  // The window is centred on the last position, so along one edge the camera moves at most
  // search_distance in a frame.
  lo.distance -= search;
  hi.distance += search;
  path_graph_node* at_node = nullptr;
  if (lo.distance < 0.0f)
  {
    lo.distance = 0.0f;
    at_node = track_edge->a;
  }
  if (hi.distance > end)
  {
    hi.distance = end;
    at_node = track_edge->b;
  }
  lo.error = track_error(*this, *t, track_point(*track_edge, lo));
  hi.error = track_error(*this, *t, track_point(*track_edge, hi));
  track_pos = recursive_check_pos(track_edge, lo, hi);

  // Neighbouring edges are tried only when the window ran over an end of this edge and the best
  // point in it still fits badly.
  if (at_node && std::fabs(track_pos.error) > track_poor_fit)
  {
    // Remembered because track_edge may change inside the loop, while the edge already searched
    // must still be skipped.
    const path_graph_edge* searched = track_edge;
    for (path_graph_edge* other : at_node->edges)
    {
      if (other == searched)
        continue;
      track_spline_pos from = lo, to = hi;
      if (other->a == at_node)
      {
        from.distance = 0.0f;
        to.distance = 0.5f * search;
        from.section = to.section = 0;
      }
      else
      {
        from.distance = search;
        to.distance = track_end_parameter(*other);
        from.section = to.section = track_last_section(*other);
      }
      const track_spline_pos found = recursive_check_pos(other, from, to);
      if (std::fabs(found.error) < std::fabs(track_pos.error))
      {
        // Later edges have to beat this one, so the best fit of all at the node wins.
        track_pos = found;
        track_edge = other;
      }
    }
  }

  desired_position = track_point(*track_edge, track_pos);
  const vector3d& focus_point = get_focus();
  // Measured on the path before any floating, so the detach test below judges the path itself and
  // not the corrected position.
  const float s = (desired_position - focus_point).length2();
  if (t->floating && (s > track_distance_sq + track_float_band || s < track_distance_sq - track_float_band))
  {
    desired_position = focus_point + desired_distance * normalized(desired_position - focus_point);
    track_floated = true;
  }
  // While the mode is still blending in, or when tracking is forced, the camera stays on the path
  // whatever its distance.
  const bool blending = 1.0f - blend_rate * blend_time_left < 1.0f;
  // Written so that a distance that is not finite is out of range as well.
  if (track_forced || blending || (s <= t->detach_max_distance_squared && s >= t->detach_min_distance_squared))
    return true;
  const double distance = std::sqrt(static_cast<double>(s));
  // Another stretch of the same graph is tried before the path is given up. desired_position keeps
  // this frame's value, and the next search starts from the new edge.
  if (try_to_attach_to_camera_path(track_graph))
  {
    post_track_message(stringx(stringx::fmtd, "Re-attached %g", distance));
    return true;
  }
  post_track_message(stringx(stringx::fmtd, "Detach %g%s", distance,
                             s > t->detach_max_distance_squared ? " too far" : " too close"));
  track_edge = nullptr;
  return false;
}

void tarnok_camera::critical_process_tracked(float dt)
{
  // Has to be set before select_target_position, since track_error and the floating test read it.
  track_distance_sq = desired_distance * desired_distance;
  track_floated = false;
  if (!select_target_position())
  {
    if (chase_camera_locomotion* loco = get_locomotion())
      loco->lock_control_orientation(true);
    // Normal mode takes over within this same frame, so the frame does not pass without a valid
    // view.
    set_normal_mode(0.2f, false);
    process_normal_mode(dt, false);
    return;
  }
  const vector3d& focus_point = get_focus();
  vector3d d = focus_point - (desired_position + current_params.focus_offset);
  const camera_track_params* t = track_of(track_graph);
  const float lock = t ? t->focus_lock : 0.0f;
  if (lock > 0.0f && track_edge && track_edge->is_spline())
  {
    const float end = track_end_parameter(*track_edge);
    track_spline_pos ahead = track_pos;
    ahead.distance += track_focus_lock_reach;
    if (ahead.distance > end)
      ahead.distance = end + 0.00009f;
    vector3d along = track_point(*track_edge, ahead) - desired_position;
    // The lean follows the path whichever way leads toward the hero: forward here, otherwise
    // backward.
    if (dot(d, along) > 0.0f)
      along.normalize();
    else
    {
      // At the very start of the edge the point behind would be the same point and give no
      // direction, so the camera is first moved a little way along.
      if (track_pos.distance == 0.0f)
      {
        track_pos.distance = 0.001f;
        desired_position = track_point(*track_edge, track_pos);
      }
      track_spline_pos behind = track_pos;
      behind.distance = std::max(0.0f, track_pos.distance - track_focus_lock_reach);
      along = normalized(track_point(*track_edge, behind) - desired_position);
    }
    // A focus_lock of 0.25 takes a quarter of the path's direction and three quarters of the
    // hero's; from 1 up the hero's direction no longer counts.
    d = lock >= 1.0f ? lock * along : lock * along + (1.0f - lock) * normalized(d);
  }
  else
    d.normalize();
  camera_defining_params& r = mode_params[TRACKED_MODE];
  r.y_euler_angle.jump_to(camera_heading(d));
  // Splits the wanted distance along the view: with 5 and a direction of (0.6, -0.8, 0) the record
  // gets 3 level and 4 up.
  d *= track_distance;
  r.xz_distance = std::sqrt(d.x * d.x + d.z * d.z);
  r.y_distance = std::fabs(d.y);
}
