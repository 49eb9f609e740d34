#pragma once

#include "core/pstring.h"
#include "core/region_graph.h"
#include "core/transform.h"
#include "core/vector.h"
#include "entity/generic_interface.h"
#include "entity/guidance_system.h"
#include "entity/physics_world.h"

#include <cstdint>

class chunk_file;
class entity;


inline constexpr float g_gravity = 9.8f;

// The velocity of a lob over d at the horizontal speed under 0.45 of the world's gravity: it
// comes back to its height within a rise or drop of 2, reaches a higher point (straight up:
// the arc's top is there), or leaves at a fixed upward speed for one well below.
vector3d lob_velocity(const vector3d& d, float horizontal_speed);

// Set whenever a capsule is moved through the level.
extern bool first_hit_this_frame;

// Velocity, gravity, standing, collision response, bouncing and sticking of an entity.
class physical_interface : public entity_interface
{
public:
  enum flag_bits : unsigned int
  {
    ENABLED = 0x1,
    SUSPENDED = 0x2,
    GRAVITY = 0x4,
    NO_INTEGRATE = 0x8,
    FROM_ENTITY_FILE = 0x10,
    COLLIDED_THIS_FRAME = 0x20,
    EXT_COLLIDED_LAST_FRAME = 0x40,
    HAS_BOUNCED = 0x80,
    IMMOVABLE = 0x100,
    ADV_STANDING = 0x200,
    ALWAYS_STANDING = 0x400,
    KEEP_HORIZONTAL_VELOCITY = 0x800,
    ALLOW_MANAGE_STANDING = 0x1000,
    ENTITY_COLLIDED = 0x2000,
    FORCE_ADD_POSITION_INCREMENT = 0x4000,
    SKIP_GRAVITY = 0x8000,
    BOUNCY = 0x10000000,
    STICKY = 0x20000000,
    STICKY_ORIENT = 0x40000000,
    IS_STUCK = 0x80000000,
  };

  // 0 is a force applied over the step; any other value is an impulse.
  enum force_type
  {
    CONTINUOUS_FORCE = 0,
    IMPULSE_FORCE = 1,
  };

  explicit physical_interface(entity* owner);
  ~physical_interface() override;

  bool get_ifc_num(const pstring& name, float& out) override;
  bool set_ifc_num(const pstring& name, float value) override;
  bool get_ifc_vec(const pstring& name, vector3d& out) override;
  bool set_ifc_vec(const pstring& name, const vector3d& value) override;

  virtual void frame_advance(float dt);
  virtual void apply_force_increment(const vector3d& force, force_type type, const vector3d& point, int n);

  void read_data(chunk_file& file);
  // The settings an instance takes from its template.
  void copy_settings(const physical_interface& from);

  // Replaces the system there is; an unknown type keeps it.
  guidance_system* create_guidance_sys(guidance_system::eGuidanceSysType type);
  void destroy_guidance_sys();
  guidance_system* get_guidance_sys() const { return guidance; }
  // Velocity, angular velocity and the accumulated increments zeroed.
  void clear_motion();

  void do_physics(float dt);
  void manage_standing(bool force);
  float get_floor_offset();
  void set_control_parent(entity* e);
  entity* get_control_parent() const { return control_parent; }
  void update_unused_velocity(float dt);

  bool add_position_increment(vector3d& move, bool force);
  // Whether it responded to the pair's contacts.
  static bool resolve_collision(entity* a, entity* b, float dt, bool make_joint);
  static bool resolve_collision_with_terrain(entity* e, float dt, const po& ground, const vector3d& point);
  void bounce(const vector3d& point, const vector3d& normal, entity* hit);

  unsigned int get_flags() const { return flags; }
  bool is_flagged(unsigned int mask) const { return (flags & mask) != 0; }
  void set_flag(unsigned int mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); }

  bool is_enabled() const { return is_flagged(ENABLED); }
  bool is_suspended() const { return is_flagged(SUSPENDED); }
  void set_gravity(bool on) { set_flag(GRAVITY, on); }
  void set_adv_standing(bool on) { set_flag(ADV_STANDING, on); }
  void set_always_standing(bool on) { set_flag(ALWAYS_STANDING, on); }
  void set_allow_manage_standing(bool on) { set_flag(ALLOW_MANAGE_STANDING, on); }
  void set_force_add_position_increment(bool on) { set_flag(FORCE_ADD_POSITION_INCREMENT, on); }
  void set_ext_collided_last_frame(bool on) { set_flag(EXT_COLLIDED_LAST_FRAME, on); }
  // Before an entity advances: no collision this frame or last, and no partner.
  void clear_collision_marks();

  float get_mass() const { return mass; }
  void set_mass(float m) { mass = m; }
  const vector3d& get_velocity() const { return velocity; }
  void set_velocity(const vector3d& v) { velocity = v; }
  const vector3d& get_angular_velocity() const { return angular_velocity; }
  void set_angular_velocity(const vector3d& v) { angular_velocity = v; }
  const vector3d& get_acceleration_factor() const { return acceleration_factor; }
  void set_acceleration_factor(const vector3d& v) { acceleration_factor = v; }
  const vector3d& get_acceleration_correction_factor() const { return acceleration_correction_factor; }
  void set_acceleration_correction_factor(const vector3d& v, int) { acceleration_correction_factor = v; }
  const vector3d& get_last_acceleration_correction_factor() const { return last_acceleration_correction_factor; }
  void set_last_acceleration_correction_factor(const vector3d& v) { last_acceleration_correction_factor = v; }
  const vector3d& get_last_collision_normal() const { return last_collision_normal; }
  void set_last_collision_normal(const vector3d& n) { last_collision_normal = n; }
  // The capsule entity the owner last touched, held by its handle: null once it is gone.
  entity* get_last_collided_entity() const;
  void set_last_collided_entity(entity* e);

  bool is_effectively_standing() const { return effectively_standing != 0; }
  // Clears both standing records until the physics finds its ground again.
  void forget_standing() { effectively_standing = was_standing = 0; }
  bool get_was_standing() const { return was_standing != 0; }
  float get_elevation() const { return elevation; }
  float get_previous_elevation() const { return previous_elevation; }
  const vector3d& get_ground_normal() const { return ground_normal; }

  float get_slide_factor() const { return slide_factor; }
  float get_bounce_factor() const { return bounce_factor; }
  float get_sticky_offset() const { return sticky_offset; }
  void set_slide_factor(float f) { slide_factor = f; }
  void set_bounce_factor(float f) { bounce_factor = f; }
  void set_sticky_offset(float f) { sticky_offset = f; }
  float get_volume() const { return volume; }
  void set_volume(float v) { volume = v; }
  float get_gravity_multiplier() const { return gravity_multiplier; }
  void set_gravity_multiplier(float m) { gravity_multiplier = m; }
  float get_floor_offset_scale() const { return floor_offset_scale; }
  bool get_floor_offset_use_render_scale() const { return floor_offset_use_render_scale != 0; }
  void set_floor_offset_use_render_scale(bool on) { floor_offset_use_render_scale = on ? 1 : 0; }
  const vector3d& get_bounce_pos() const { return bounce_pos; }
  const vector3d& get_bounce_norm() const { return bounce_norm; }
  entity* get_bounce_entity() const { return bounce_entity; }

  bool standing_on_up_facing(const vector3d& normal, const vector3d& up) const;
  // Nudges an object that landed on something flat off the edge it touches.
  void step_off(const vector3d& n, const vector3d& centre, bool is_a, const vector3d& axis, const vector3d& up,
                vector3d& move);

private:
  enum class contact_result
  {
    ignored,
    resolved,
    stopped,
  };

  void run_stuck_check();
  void sweep_for_hits(float dt);
  void store_abs_po(po placement);
  void apply_rotation_increment(po placement, float dt);

  void simple_standing_check(const vector3d& p, const vector3d& probe, region_node* probe_region, bool far_reach);
  void advanced_standing_check(const vector3d& p, const vector3d& probe, region_node* probe_region, bool far_reach);
  void ceiling_guard(const capsule_shape& before);
  void standing_result(entity* stood_on);
  void not_standing_result();

  contact_result resolve_sphere_contact(const vector3d& centre, bool is_a, float r, const vector3d& axis,
                                        const vector3d& up, const vector3d& normal, const vector3d& point,
                                        vector3d& move);
  void finish_capsule_move(const vector3d& position, const vector3d& requested, bool resolved, bool at_limit,
                           vector3d& move);

  unsigned int flags = ALLOW_MANAGE_STANDING;
  float mass = 0.0f;
  float volume = 0.0f;
  vector3d velocity{0.0f, 0.0f, 0.0f};
  vector3d angular_velocity{0.0f, 0.0f, 0.0f};
  vector3d acceleration_factor{0.0f, 0.0f, 0.0f};
  vector3d acceleration_correction_factor{0.0f, 0.0f, 0.0f};
  vector3d last_acceleration_correction_factor{0.0f, 0.0f, 0.0f};
  vector3d last_collision_normal{0.0f, 0.0f, 0.0f};
  unsigned char stuck_parent_alive = 1;
  entity* control_parent = nullptr;
  std::uint32_t last_collided_entity = 0;
  float slide_factor = 0.65f;
  float bounce_factor = 0.5f;
  float sticky_offset = 0.025f;
  vector3d bounce_pos{0.0f, 0.0f, 0.0f};
  vector3d bounce_norm{0.0f, 0.0f, 0.0f};
  entity* bounce_entity = nullptr;
  float floor_offset_scale = 1.0f;
  unsigned char floor_offset_use_render_scale = 0;
  float gravity_multiplier = 1.0f;
  guidance_system* guidance = nullptr;
  float previous_elevation = 0.0f;
  float elevation = 0.0f;
  unsigned char effectively_standing = 0;
  unsigned char was_standing = 0;
  vector3d ground_normal{0.0f, 1.0f, 0.0f};
  float floor_offset = 0.0f;
};
