#pragma once

#include "world/ai_polypath.h"
#include "core/path.h"
#include "core/pstring.h"
#include "core/stringx.h"
#include "core/region_graph.h"
#include "core/vector.h"

class ai_interface;
class chunk_file;
struct po;
class entity;
class entity_anim_tree;
class line_info;
class path_graph;

// The movement controller of one brain and the base of every movement mode. It takes a
// destination with an arrival radius, turns the character toward a facing with "FACING",
// runs the mode's movement every frame and reports arrival as the brain's reached flag.
class ai_locomotion
{
  // The route commands steer through the locomotion's own state.
  friend class ai_loco_command;
  friend class goto_ai_loco_command;
  friend class pathed_goto_ai_loco_command;
  friend class facing_ai_loco_command;
  friend class zip_ai_loco_command;

public:
  // Locomotion kinds: the base and flying kinds share 0.
  enum type_t : int
  {
    BASE = 0,
    DIRECT = 1,
    WALK = 2,
    WINGED = 3,
    HELICOPTER = 4,
    CRAWL = 5,
    HERO = 6
  };
  // Slot of the walking, running and "FACING" animations (ANIM_PRIMARY_C), of the jockey
  // steps (ANIM_SECONDARY_C), and the slot cleared with them (ANIM_PRIMARY_D).
  static constexpr int facing_slot = 2;
  static constexpr int jockey_slot = 6;
  static constexpr int primary_d_slot = 3;
  // The jockey animations by direction, "FLY_IDLE" last; no_jockey_anim is none.
  static const char* const jockey_anims[9];
  static constexpr int no_jockey_anim = 9;
  // The flags every locomotion animation plays with (looping among them).
  static constexpr unsigned int anim_flags = 0x4805;

  // A mode's constructor passes its kind.
  explicit ai_locomotion(ai_interface* owner, int kind = BASE);
  virtual ~ai_locomotion() = default;
  ai_locomotion(const ai_locomotion&) = delete;
  ai_locomotion& operator=(const ai_locomotion&) = delete;

  // A locomotion of the same class for another brain, with this one's tuning.
  virtual ai_locomotion* make_copy(ai_interface* to) const;
  // Copies the tuning only: speeds, turn rate, stuck distances, patrol and mesh switches.
  void copy(const ai_locomotion& other);

  // A navigation-mesh path to the target into nav_path; true when one was found. False also
  // when none is needed: dest_reachable tells the target can be walked to straight.
  virtual bool set_path(const vector3d& target, float clearance, bool b);
  // Asks for a path to the destination (counted in path_requests) and follows it if found.
  virtual bool set_goto_path(float clearance, bool b);
  // A route over an auxiliary path graph; only the modes that have one find it.
  virtual bool find_aux_path(const vector3d&) { return false; }
  virtual void invalidate_path_cell() { cur_cell = nullptr; }
  // Before the mesh goes: its cell and its mesh path are dropped.
  void forget_mesh();
  // After the world's collisions: with the cheat of the big egos on, the head and feet of a
  // visible character other than the hero are drawn three times as large.
  virtual void update_path_cell(float dt);
  virtual void going_into_service();
  virtual void going_out_of_service() { in_service = false; }
  // One keyword of the "locomotion:" block, lower case: a keyword with a value reads one
  // float; an unknown keyword is ignored and reads nothing.
  virtual void handle_chunk(chunk_file& f, const stringx& keyword);
  // Named values for scripts; false (nothing changed or written) for an unknown name.
  virtual bool set_num(const pstring& name, float value);
  virtual bool get_num(const pstring& name, float& value) const;
  // Only the flying modes have a velocity to cap.
  virtual void set_max_velocity(float) {}
  // Turns the entity by the angle about its vertical (its own up when it is not upright).
  virtual void apply_rotation(float angle);
  // The same about a vertical line through the pivot, so the entity swings round it.
  virtual void apply_rotation(float angle, const vector3d& pivot);
  // The per-frame step; true when at rest or arrived.
  virtual bool frame_advance(float dt);
  // The mode's own movement; true when arrived.
  virtual bool process_movement(float) { return true; }
  // False when an unforced destination meets a forced one still running.
  virtual bool set_destination(const vector3d& point, float radius, bool run, bool use_path, bool force);
  // True when a turn was started: never while walking, nor when already facing within 5
  // degrees, nor toward a direction close to the entity's up.
  virtual bool set_facing(const vector3d& dir, float turn_mod);
  virtual bool set_facing_point(const vector3d& point, float turn_mod);
  // Driving moves along the drive direction instead of toward a destination.
  virtual void begin_drive(bool run);
  virtual void end_drive();
  virtual bool is_driving() const { return driving; }
  // A new drive direction, turned to while driving.
  virtual void set_drive_dir(const vector3d& dir);
  vector3d get_drive_dir() const { return drive_dir; }
  // Chooses and plays the jockey animation for the direction and, when no animation moves
  // the entity, moves it by code.
  virtual void adjust_jockey_animation(const vector3d& dir, float dt);
  // Bodies that fly under thrust have these; the others neither thrust nor brake.
  virtual void engage_newtonian_physics(bool) {}
  virtual bool newtonian_physics_engaged() const { return false; }
  virtual unsigned int set_thruster(unsigned int, const vector3d&, float, float) { return 0; }
  virtual void engage_brakes(float) {}
  virtual void disengage_brakes() {}
  virtual void kill_velocity() {}
  virtual float get_velocity() const { return 0.0f; }
  // Whether pos has come within the radius of the point or gone past it since prev; heights
  // count unless xz_only, and not at all when the point lies within 1 of pos's height.
  virtual bool crossed_point(vector3d point, const vector3d& pos, const vector3d& prev, float radius,
                             bool xz_only) const;
  // Distance to the target along the way the character would go (squared for the forms
  // ending in 2); straight here.
  virtual float path_distance(const vector3d& target);
  virtual float path_distance2(const vector3d& target);
  virtual float abs_path_distance(const vector3d& target);
  virtual float abs_path_distance2(const vector3d& target);
  // Clears the locomotion's animation slots once; forced, again.
  virtual void init_default_animations(bool force);
  // After the mesh limit moved the entity back.
  virtual void correct_limited_movement() {}
  virtual bool is_transition() const { return false; }
  virtual void process_first_frame() {}
  // Notices that the owner has mounted a vehicle or got off it.
  virtual void loco_mount_vehicle() {}
  virtual void loco_dismount_vehicle() {}
  // Only the hero's locomotion reads action buttons; an action in progress holds them.
  virtual void set_action_holds_controls(bool) {}
  // The developer label of what the locomotion does, drawing its destination beam and, with
  // `paths`, its path-graph and mesh paths (and its cells while g_render_paths is on); the
  // char is for the modes that want one.
  virtual stringx render(char, bool paths);

  entity* get_my_entity() const;
  int get_type() const { return loco_type; }
  // The movement mode of a kind that has modes (the hero's); 0 for the others.
  virtual int current_mode() const { return 0; }
  // Hands the path-graph path back to its graph (not for the helicopter and the crawl) and
  // empties it; the mesh path stays.
  void clear_path();
  // Patrol points of the path graph for patrol_id; without a graph `out` is the point given
  // and the answer false.
  bool get_next_patrol_point(const vector3d& previous, const vector3d& current, vector3d& out) const;
  bool get_nearest_patrol_point(const vector3d& p, vector3d& out) const;
  // Brings cur_cell up to date for the present position.
  void adjust_cur_cell();
  ai_polypath_cell* get_cur_cell() const { return cur_cell; }
  const ai_path& get_nav_path() const { return nav_path; }
  const path& get_cur_path() const { return cur_path; }
  bool is_on_goto_path() const { return on_goto_path; }
  bool is_dest_reachable() const { return dest_reachable; }
  int get_path_requests() const { return path_requests; }
  // Whether a drop lies ahead along the horizontal part of dir, dist away; with check_slope
  // a slope down is told from a steep face, whose normal is written.
  bool check_for_cliff(const vector3d& pos, const vector3d& dir, float dist, bool check_slope,
                       vector3d* normal) const;

  // Jockey steps: ignored while in service or driving.
  void jockey_to(const vector3d& point);
  void jockey_dir_time(const vector3d& dir, float time);
  void stop_jockey();
  const vector3d& get_jockey_dir() const { return jockey_dir; }
  bool is_jockeying() const { return jockeying; }
  int get_jockey_anim() const { return jockey_anim; }
  int get_prev_jockey_anim() const { return prev_jockey_anim; }
  bool is_in_service() const { return in_service; }
  bool is_facing() const { return facing; }
  bool is_running() const { return running; }
  bool is_dest_forced() const { return dest_forced; }
  float get_turn_speed_mod() const { return turn_speed_mod; }
  const vector3d& get_destination() const { return destination; }
  float get_dest_radius() const { return dest_radius; }
  float get_patrol_radius() const { return patrol_radius; }
  // Values at or below 0 are ignored.
  void set_speed_modifier(float value);

  // Signed angles from the forward axis, in [-pi, pi], negative to the right.
  float get_xz_rotation_to_point(const vector3d& point) const;
  float get_xz_rotation_to_dir(const vector3d& dir) const;
  // Yaw of the direction from the world's +z axis.
  float get_abs_xz_rotation_to_dir(const vector3d& dir) const;
  // Tolerance is the full opening angle.
  bool xz_facing_point(const vector3d& point, float tolerance) const;
  bool xz_facing_dir(const vector3d& dir, float tolerance) const;

  float walk_speed = 2.0f;
  float run_speed = 6.0f;
  float max_turn_rate = 5.0f;
  float run_stuck_distance = 0.5f;
  float walk_stuck_distance = 0.25f;
  float repulsion_radius = 1.25f;
  int patrol_id = 0;
  bool xz_movement = false;
  float patrol_radius = 0.5f;
  float speed_modifier = 1.0f;
  bool ignore_cliffs = false;
  float jockey_speed = 2.0f;
  bool use_45_jockey_anims = true;
  bool blended_jockey = false;
  bool use_poly_paths = true;
  bool path_cache = true;
  bool limit_to_path = false;
  path_graph* graph = nullptr;
  // The mode's state value; 2 is at rest, which the hero camera's should-be-seen view counts
  // as settled.
  int state = 0;

  // Recomputes the entity's region (and the driver's) after code moved it: now for the token
  // holder or without a region, otherwise only when it came near a portal of the region.
  void conditional_compute_sector(region_node* node, const vector3d& new_pos) const;

protected:
  // The entity of the brain riding the owner, or null.
  entity* driver() const;
  // Plays the name on the driver, prefixed by the owner's vehicle name, through its brain;
  // in step with the owner's tree in the slot when both play.
  bool play_on_driver(const pstring& name, int slot, bool owner_played) const;
  // Plays the name as given on the driver through its brain with the flags; the driver's tree,
  // in step with the owner's in the slot when both play, or null.
  entity_anim_tree* play_named_on_driver(const pstring& name, int slot, unsigned int flags, bool kill_if_missing,
                                         bool owner_played) const;
  // Kills the slot on the entity and on the driver.
  void kill_slot(int slot) const;
  // Keeps the movement inside the navigation mesh, pushing it back along border edges.
  void limit_to_mesh();
  // The walk mode's cliff guard after the movement: a jockey step or a walk stopped short of
  // a drop; the frame's result.
  bool guard_walk_cliffs(bool result);
  // One frame of a running jockey step.
  void advance_jockey(float dt);
  // The mesh distance to the target by the measure asked for (0: length, 1: length2, 2: abs,
  // 3: abs2), or false when the straight line serves.
  bool mesh_path_distance(const vector3d& target, int measure, float& out);
  // Whether the movement animation (the jockey slot's while jockeying, else the walking
  // slot's) moves the entity, so that code must not.
  bool movement_anim_drives() const;
  // Plays "RUN" or "WALK" (prefixed when given, falling back to the plain name) in the
  // walking slot; the tree playing, or null.
  entity_anim_tree* play_move_anim(const char* prefix);
  // The turn toward cur_target while moving: beyond 5 degrees, at most the turn rate, faster
  // near the destination and slower when walking.
  void turn_while_moving(float dt);
  // This frame's distance at walking or running speed, not beyond `remaining` unless driving.
  float movement_step(float dt, float remaining) const;
  // Moves the entity by the step, recording it as the frame's movement.
  void move_entity(const vector3d& step, float dt);
  // From the entity toward cur_target (the forward axis when driving), level with xz.
  vector3d movement_direction(bool level) const;
  // The destination part common to the ground modes: the base's, then a fresh stuck test and
  // path requests, and a path when asked.
  bool start_ground_destination(const vector3d& point, float radius, bool run, bool use_path, bool force);

  // Beams from the entity to its cell and to the nearest cell when that is another.
  void render_cells(entity& e) const;
  // Uses the world's vertical rather than the entity's own.
  bool is_upright() const;
  void end_facing();
  // Starts a turn towards `dir`; false (and no turn) when it points along the vertical.
  bool start_facing(const entity& e, const vector3d& dir, float turn_mod);
  void play_facing_anim();

  ai_interface* owner;
  int loco_type;
  ai_polypath_cell* cur_cell = nullptr;
  vector3d cell_check_pos;
  path cur_path;
  ai_path nav_path;
  vector3d leg_start{0.0f, 0.0f, 0.0f};
  vector3d last_pos{0.0f, 0.0f, 0.0f};
  vector3d destination{0.0f, 0.0f, 0.0f};
  float dest_radius = 1.0f;
  bool running = false;
  bool dest_forced = false;
  bool face_before_move = false;
  bool driving = false;
  vector3d drive_dir{0.0f, 0.0f, 1.0f};
  bool in_service = false;
  bool default_anims_set = false;
  bool facing = false;
  bool facing_anim_playing = false;
  vector3d facing_dir{0.0f, 0.0f, 1.0f};
  float turn_speed_mod = 1.0f;
  bool jockeying = false;
  float jockey_time = -1.0f;
  float jockey_stuck_time = 0.0f;
  vector3d jockey_stuck_pos{0.0f, 0.0f, 0.0f};
  vector3d jockey_target{0.0f, 0.0f, 0.0f};
  vector3d jockey_dir{0.0f, 0.0f, 1.0f};
  int jockey_anim = no_jockey_anim;
  int prev_jockey_anim = no_jockey_anim;
  vector3d cur_target{0.0f, 0.0f, 0.0f};
  float stuck_time = 0.0f;
  vector3d stuck_check_pos{0.0f, 0.0f, 0.0f};
  bool on_goto_path = false;
  bool dest_reachable = false;
  int path_requests = 0;
};

// The developer switch that adds the navigation-mesh cells to the locomotions' drawing.
extern bool g_render_paths;

// A line query from `from` to `to` against the terrain and colliding entities (capsules
// skipped), the results left in q; allow_reverse casts a segment that starts outside the world
// from its end.
bool ai_line_probe(line_info& q, const vector3d& from, const vector3d& to, bool allow_reverse);
// Whether the segment from a to b, cast from the region, hits what the query flags select.
bool ai_segment_blocked(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags);
// The yaw of a direction from the world's +z axis: atan2(-x, z), with the near-vertical cases
// settled as the engine's safe arc tangent does.
float yaw_of(const vector3d& v);
// A difference of two yaws brought into [-pi, pi] by one turn.
float wrap_angle(float a);
// Raises the yaw of an upright entity without a parent by the angle, in its relative
// placement; an angle below 1e-4 turns nothing but still marks the transforms dirty.
void rotate_about_vertical(entity& e, float angle);
// Applies the pure rotation to the entity's absolute placement about the pivot, stored as its
// absolute placement.
void turn_about_pivot(entity& e, const po& turn, const vector3d& pivot);
