#pragma once

#include "core/stringx.h"
#include "core/transform.h"
#include "core/vector.h"
#include "entity/entity.h"

#include <memory>
#include <vector>

class chunk_file;
class particle_cleaner;
struct simple_particle_system;
struct locked_particle_system;
struct vrxMesh;

// One ring-buffer entry.
struct particle
{
  vector3d pos{0.0f, 0.0f, 0.0f};
  vector3d vel{0.0f, 0.0f, 0.0f};
  float size = 0.0f;
  // Seconds left, and the whole lifetime.
  float remaining = 0.0f;
  float life = 0.0f;
};

// The spin of one particle, kept beside the ring when the file asks for rotation.
struct parallel_particle_rotation
{
  vector3d axis{0.0f, 1.0f, 0.0f};
  float start_angle = 0.0f;
  float speed_factor = 1.0f;
};

struct particle_force
{
  enum kind_t : int
  {
    CONSTANT = 0,
    RESIST = 1,
    TO_POINT = 2
  };
  vector3d vec{0.0f, 0.0f, 0.0f};
  vector3d world_point{0.0f, 0.0f, 0.0f};
  // Any kind but constant and resist pulls toward the point.
  int kind = CONSTANT;
  float strength = 0.0f;
  float limit = 0.0f;
  float inv_limit = 0.0f;

  void get_new_v(particle& p, float dt) const;
};

int clamp(int value, int low, int high);

// Emits, ages and moves particles defined by a particle file (its name + ".ent"), shared by
// every copy; the particles live in a ring allocated on the first visible frame and freed
// once the generator is hidden and its last particle has died, or by the world's cleaner.
class particle_generator : public entity
{
public:
  enum : unsigned int
  {
    GENERATOR_ORIENTED = 0x01,
    DIRECTION_ORIENTED = 0x02,
    ASYNC_ANIMS = 0x04,
    SYNC_ANIMS = 0x08,
    LOCAL_SPACE = 0x10,
    BSP_COLLISION = 0x20,
    NO_BACKFACE_CULL = 0x80
  };

  struct particle_shared_info
  {
    color start_color{1.0f, 1.0f, 1.0f, 1.0f};
    color end_color{1.0f, 1.0f, 1.0f, 1.0f};
    int ref_count = 0;
    stringx file_name;
    int max_particles = 0;
    float life = 0.0f;
    float life_variance = 0.5f;
    int rate = 0;
    float rate_variance = 0.8f;
    float speed = 1.0f;
    float speed_variance = 0.8f;
    float spread_angle = 1.5708f;
    float tilt_angle = 0.392699f;
    float size_variance = 0.5f;
    float grow_time = 0.0f;
    float shrink_time = 2.0f;
    float fade_in = 0.0f;
    float fade_out = 0.0f;
    float inherit = 1.0f;
    float box_xz = 2.0f;
    float box_y = 2.0f;
    float rotation = 0.0f;
    float inv_rotation = 0.0f;
    float rot_speed_variance = 0.0f;
    float rot_start_variance = 0.0f;
    float on_for = 1e25f;
    float off_for = 0.0f;
    unsigned int flags = 0;
    float inv_grow = 0.0f;
    float inv_shrink = 0.0f;
    float inv_fade_in = 0.0f;
    float inv_fade_out = 0.0f;
    float fade_distance_scale = 1.0f;
  };

  // Advanced by every render of the world, never 0: the render the light managers' contexts
  // belong to.
  static unsigned int& particle_render_id;

  // Reads name + ".ent".
  particle_generator(const stringx& name, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  ~particle_generator() override;
  particle_generator(const particle_generator&) = delete;
  particle_generator& operator=(const particle_generator&) = delete;

  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // Shares the template's file record and copies its forces; no particles.
  void copy_instance_data(const particle_generator& from);
  void acquire(unsigned int flags) override;
  void frame_advance(float dt) override;
  // Draws the live particles: billboards through the particle systems, meshes as instances.
  void render(float, unsigned int, float) override;
  // This frame's camera-facing billboard particles in render-list memory; null when there
  // is nothing to draw.
  simple_particle_system* render_simple_billboards() const;
  // The same for an axis-locked billboard.
  locked_particle_system* render_locked_billboards() const;
  // Queues one mesh instance per drawable particle; returns how many.
  int render_mesh_particles() const;

  // Within the on part of the on/off cycle, by the entity's age.
  bool is_on() const;
  void set_visible(bool on) override;
  bool is_active() const override { return is_visible(); }
  bool is_still_visible() const override;
  bool possibly_active() const override { return is_still_visible(); }
  bool possibly_aging() const override { return is_still_visible(); }
  void set_created_entity_default_active_status() override { set_active(false); }
  vector3d get_visual_center() const override;
  float get_visual_radius() const override { return 2.0f * visual_radius; }
  float get_base_visual_radius() const;
  vector3d get_last_position() const override;
  void frame_done() override { last_position = get_abs_position(); }
  stringx get_filename() const override { return info_ptr->file_name; }
  bool get_distance_fade_ok() const override { return false; }
  bool is_a_particle_generator() const override { return true; }
  unsigned int render_passes_needed() const override { return 2; }
  vrxMesh* get_particle_mesh() const { return particle_mesh; }

  // Frees the particle and rotation buffers and leaves the cleaner's list.
  void destroy_particles();
  // The cleaner's part: frees the buffers without touching its list.
  void free_particle_buffers();

  const particle_shared_info& get_info() const { return *info_ptr; }
  const std::vector<particle_force>& get_forces() const { return forces; }
  // The ring: null until the first visible frame.
  const particle* get_particles() const { return particles.get(); }
  const parallel_particle_rotation* get_rotations() const { return rotations.get(); }
  int get_oldest() const { return oldest; }
  int get_next() const { return next; }
  int live_particle_count() const;

private:
  particle_generator(const entity_id& id, unsigned int flags);
  void load();
  void read_keywords(chunk_file& f);
  void finish_load(const stringx& visrep_name);
  void emit_one(const po& gen_po, const vector3d& here, float dt);
  void update_particles(float dt, vector3d* lo, vector3d* hi, bool* any);
  void update_centres(const po& gen_po, const vector3d& lo, const vector3d& hi, bool any);

  vrxMesh* particle_mesh = nullptr;
  std::unique_ptr<particle[]> particles;
  std::unique_ptr<parallel_particle_rotation[]> rotations;
  int oldest = 0;
  int next = 0;
  float timer = 0.0f;
  std::vector<particle_force> forces;
  vector3d world_center{0.0f, 0.0f, 0.0f};
  vector3d local_center{0.0f, 0.0f, 0.0f};
  float visual_radius = 0.0f;
  vector3d last_position{0.0f, 0.0f, 0.0f};
  bool last_position_valid = false;
  particle_shared_info* info_ptr = nullptr;
  // The cleaner listing this generator while it owns buffers.
  particle_cleaner* cleaner = nullptr;
};

// The generator being advanced or drawn, scale removed.
extern po generator_po;
