#pragma once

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
class path_graph;

// The movement controller of one brain and the base of every movement mode. It takes a
// destination with an arrival radius, turns the character toward a facing with "FACING",
// runs the mode's movement every frame and reports arrival as the brain's reached flag.
class ai_locomotion
{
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
  // Slot of the walking, running and "FACING" animations.
  static constexpr int facing_slot = 2;
  static constexpr int jockey_slot = 7;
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

  // A navigation-mesh path to the target into the path being followed; true when one was
  // found. Levels have no navigation mesh yet, so none is.
  virtual bool set_path(const vector3d& target, float clearance, bool b);
  // Asks for a path to the destination (counted in path_requests) and follows it if found.
  virtual bool set_goto_path(float clearance, bool b);
  virtual void invalidate_path_cell() {}
  virtual void update_path_cell(float) {}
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
  virtual void end_drive();
  virtual bool is_driving() const { return driving; }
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
  // Squared distance to the target along the way the character would go; straight here.
  virtual float path_distance2(const vector3d& target) const;
  // Sets up the default movement animations once; forced, they are set up again.
  virtual void init_default_animations(bool force);
  virtual void process_first_frame() {}

  entity* get_my_entity() const;
  int get_type() const { return loco_type; }
  void clear_path() { cur_path.clear(); }
  void stop_jockey() { jockeying = false; }
  // Starts a jockey step along the direction for that time. The step's movement and its
  // animations come with the ground routes; until then the step only runs its time out.
  void jockey_dir_time(const vector3d& dir, float time);
  const vector3d& get_jockey_dir() const { return jockey_dir; }
  bool is_jockeying() const { return jockeying; }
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

protected:
  // Whether a drop lies ahead along the direction. Cliffs are tested with the ground routes;
  // until then none is found.
  bool check_for_cliff(const vector3d&, const vector3d&, float, bool, vector3d*) const { return false; }
  // Recomputes the entity's region after code moved it, now for the token holder, otherwise
  // only when it came near a portal of the region.
  void conditional_compute_sector(region_node* node, const vector3d& new_pos) const;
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

  // Uses the world's vertical rather than the entity's own.
  bool is_upright() const;
  void end_facing();
  // Starts a turn towards `dir`; false (and no turn) when it points along the vertical.
  bool start_facing(const entity& e, const vector3d& dir, float turn_mod);
  void play_facing_anim();

  ai_interface* owner;
  int loco_type;
  vector3d cell_check_pos;
  path cur_path;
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
  vector3d jockey_dir{0.0f, 0.0f, 0.0f};
  float jockey_timer = -1.0f;
  vector3d cur_target{0.0f, 0.0f, 0.0f};
  float stuck_time = 0.0f;
  vector3d stuck_check_pos{0.0f, 0.0f, 0.0f};
  bool on_goto_path = false;
  bool dest_reachable = false;
  int path_requests = 0;
};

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
