#pragma once

#include "ai/ai_hooks.h"
#include "ai/ai_locomotion.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

class ai_loco_command;
class mat_fac;

// Walks and runs on floors, walls and ceilings and zips between surfaces on web lines. A
// destination is planned as a list of pooled commands (walks, path walks, turns, zips) which
// run one after the other; around them the mode turns the body onto a wall met ahead or round
// an edge that falls away, and lets go when the support under it is lost.
class ai_locomotion_crawl : public ai_locomotion
{
public:
  // One waypoint of the navigation path pulled taut: its place in the path (1 or more: the
  // start is 0), the unit step to it from the previous point and the step's length (its
  // square when the step is near zero).
  struct crawl_waypoint
  {
    std::size_t waypoint;
    vector3d dir;
    float length;
  };
  // One point of a trail over surface corners and the surface normal there.
  struct crawl_trail_pt
  {
    vector3d pos;
    vector3d normal;
  };

  explicit ai_locomotion_crawl(ai_interface* owner);
  ~ai_locomotion_crawl() override;

  ai_locomotion* make_copy(ai_interface* to) const override;
  bool find_aux_path(const vector3d& dest) override;
  void going_into_service() override;
  void going_out_of_service() override;
  void handle_chunk(chunk_file& f, const stringx& keyword) override;
  bool process_movement(float dt) override;
  // Refused while driving; a destination inside the running route's radius changes nothing.
  bool set_destination(const vector3d& dest, float radius, bool run, bool b, bool force) override;
  // Accepted only with no route or a lone facing command, which is re-aimed.
  bool set_facing(const vector3d& dir, float turn_mod) override;
  bool set_facing_point(const vector3d& point, float turn_mod) override;
  bool crossed_point(vector3d point, const vector3d& cur, const vector3d& start, float radius,
                     bool flat) const override;
  bool is_transition() const override { return in_transition; }
  // "Cmd List: N", each command drawn from where the one before it ends, then the base's label.
  stringx render(char c, bool paths) override;
  bool is_zipping() const;
  // The first command walks or runs.
  bool is_running() const;

  // The chance of a random zip over a distance: never at or below min_zip_dist, always at or
  // above max_zip_dist, linear between.
  float calc_zip_percent(float d) const;
  // Lets go of a wall or ceiling (or of a floor with the AI flag 0x200000): the route goes,
  // the body stands upright and gravity takes it.
  void detach();

  // The planner: a new route for the destination, handed over from the running command.
  void construct_command_list();
  // Drops the route; without `all` a zip in flight or a facing command at the head stays.
  void dump_command_list(bool all);
  // Fills the crawl info the planner reads.
  void init_crawl_info();
  bool calc_crawl_trail(std::vector<crawl_trail_pt>& trail, const vector3d& from, const vector3d& from_up,
                        const vector3d& to, const vector3d& to_normal);
  void construct_trail(const std::vector<crawl_trail_pt>& trail);
  void construct_aux_zip(const path& route, const vector3d& dest);
  void construct_default();
  void construct_ground_to_ground();
  void construct_ceiling_to_ground();
  void construct_wall_to_ground();
  void construct_ground_to_ceiling() { construct_default(); }
  void construct_ceiling_to_ceiling() { construct_default(); }
  void construct_wall_to_ceiling() { construct_default(); }
  void construct_ground_to_wall() { construct_default(); }
  void construct_ceiling_to_wall() { construct_default(); }
  void construct_wall_to_wall() { construct_default(); }

  const std::list<ai_loco_command*>& get_commands() const { return commands; }
  // Adds a command at the end of the route; the crawl then owns it.
  void append(ai_loco_command* c) { commands.push_back(c); }
  entity* get_zip_hook() const;
  mat_fac* get_zip_material() const { return zip_material.get(); }
  const vector3d& get_dest_normal() const { return dest_normal; }
  bool is_replan_pending() const { return replan; }
  // Set before a new path graph is installed; the next movement frame plans a running route again.
  void mark_path_changed() { path_changed = true; }
  bool is_path_changed() const { return path_changed; }
  bool zip_was_considered() const { return zip_considered; }
  bool aux_path_was_found() const { return aux_path_found; }
  const std::vector<crawl_waypoint>& get_waypoints() const { return waypoints; }

  stringx zip_attach_node;
  float min_zip_dist = 5.0f;
  float max_zip_dist = 50.0f;
  float zip_speed = 25.0f;
  float line_speed = 15.0f;
  bool allow_zip = true;
  bool show_zip_line = true;
  float int_start_dist = 1.0f;
  float int_finish_dist = 1.0f;
  float ext_start_dist = 1.0f;
  float ext_finish_dist = 1.0f;
  bool force_zip_use_path = false;

private:
  void copy_crawl(const ai_locomotion_crawl& from);
  void set_zipline_texture(const stringx& file);
  void set_zip_hook(const stringx& file);
  void give_back_zip_hook();
  // The movement animation for the surface, as a goto command plays it.
  void start_drive_anim();
  // Stands the body upright, gravity on, its region recomputed: the posture of a fall.
  void let_go();
  // Runs the first command; true when the route completed or was dropped. `finished` tells
  // whether the command that ran finished.
  bool run_first_command(float dt, bool& finished);
  // Looks for a wall ahead or an edge falling away and starts the transition onto it.
  void check_surfaces();
  bool start_inner_transition(const vector3d& p0, const vector3d& fwd, const vector3d& up);
  void start_outer_transition(const vector3d& p0, const vector3d& fwd, const vector3d& up);
  // The common start of both transitions onto a surface of normal n.
  void begin_transition(const vector3d& n, const vector3d& fwd_hint, const vector3d& face_point, const vector3d& start,
                        const char* anim);
  // Moves and turns the body during a transition; ends it when its animation is over.
  void advance_transition(float dt);
  void end_transition();

  // Building blocks of the planner.
  // Empties the list for a new plan; the running command is set aside in `old`.
  void dump_route_for_plan(ai_loco_command*& old);
  void construct_surface_pair();
  void pull_waypoints_taut();
  vector3d waypoint_pos(std::size_t entry) const;
  // The path steers to the waypoint next, or past it where the way is free.
  void steer_from(const crawl_waypoint& w);
  // The optional turn, then a pathed goto (on the navigation path) or a goto to the destination.
  void append_final_goto(bool big, const vector3d& turn_target);
  // After a zip down: the path restarts at its first waypoint; whether a big turn follows,
  // toward the second waypoint when there is one.
  bool restart_after_drop_zip(vector3d& turn_target);
  bool zip_draw(float chance) const;
  // The landing point for a target on a surface of the normal, the arrivals spread.
  vector3d landing_point(const vector3d& target, const vector3d& n) const;
  // Whether a zip from `from` along the landing line can be made; appends it when it can.
  bool try_zip(const vector3d& from, const vector3d& land_from, const vector3d& land_to);
  void append_goto(const vector3d& point, float radius, bool pathed);
  void append_turn(const vector3d& point);
  void append_zip_to_point(const vector3d& point);
  // Whether the straight way from one point to another on a surface of that up shows a gap.
  bool gap_between(const vector3d& from, const vector3d& to, const vector3d& up) const;
  // The waypoint legs from the leg start, then the final leg to the destination.
  void construct_waypoint_legs(std::size_t reached, vector3d leg_start_at);
  // The zip target near q along the line from `from`, placed on what the cast hits.
  vector3d aux_zip_target(const vector3d& from, const vector3d& q, bool shorten, vector3d& normal) const;

  std::list<ai_loco_command*> commands;
  bool replan = false;
  bool path_changed = false;
  bool first_frame = true;
  vector3d dest_normal{0.0f, 1.0f, 0.0f};
  vector3d start_right{1.0f, 0.0f, 0.0f};
  vector3d start_up{0.0f, 1.0f, 0.0f};
  vector3d start_fwd{0.0f, 0.0f, 1.0f};
  vector3d start_pos{0.0f, 0.0f, 0.0f};
  float dest_up_y = 1.0f;
  float start_up_y = 1.0f;
  vector3d route_dir{0.0f, 0.0f, 1.0f};
  float route_len = 0.0f;
  float floor_offset = 0.0f;
  std::vector<crawl_waypoint> waypoints;
  int waypoint_count = 0;
  float first_turn = 0.0f;
  vector3d dest_offset{0.0f, 0.0f, 0.0f};
  bool aux_path_found = false;
  bool zip_considered = false;
  bool in_transition = false;
  vector3d trans_fwd{0.0f, 0.0f, 1.0f};
  vector3d trans_up{0.0f, 1.0f, 0.0f};
  vector3d trans_start{0.0f, 0.0f, 0.0f};
  vector3d trans_dir{0.0f, 0.0f, 0.0f};
  vector3d trans_face_point{0.0f, 0.0f, 0.0f};
  float trans_remaining = 0.0f;
  float trans_duration = 0.0f;
  float trans_speed = 0.0f;
  float trans_time = 0.0f;
  ai_service_hooks::owned_material zip_material{nullptr, nullptr};
  stringx zipline_texture;
  // Held by script handle: the world may destroy it first.
  uint32_t zip_hook = 0;
  stringx zip_hook_file;
  bool upright = true;
};

// An approximate test of a sphere against the world: six axis probes of the terrain, then the
// world's sphere test from the region for entities; the nearest surface point and normal.
bool find_hack_sphere_intersection(const vector3d& centre, float radius, region_node* start, unsigned int flags,
                                   vector3d* hit, vector3d* normal, region_node** hit_region, entity** hit_entity);
