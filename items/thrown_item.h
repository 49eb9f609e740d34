#pragma once

#include "core/pstring.h"
#include "core/held_handle.h"
#include "core/stringx.h"
#include "core/vector.h"
#include "entity/cached_special_effect.h"
#include "items/grenade.h"
#include "entity/item.h"

#include <cstdint>
#include <memory>
#include <vector>

class chunk_file;
class signaller;
struct motion_trail_info;

// The grenades of one weapon kind, shared by every instance of it; they belong to the world.
struct grenade_pool_record
{
  std::vector<script_handles::held<grenade>> grenades;
};

// A hand-held weapon that launches grenades: hand grenades, rockets, mines, radio charges and
// mirvs. It keeps the tuning its grenades read, the effects of their lives, the pool they come
// from and the list of those that are live.
class thrown_item : public handheld_item
{
public:
  // Weapon flags, above the handheld item's own bits.
  static constexpr uint32_t LOCAL_MIRV_SPAWN = 0x100;
  static constexpr uint32_t STICKY_DETONATE = 0x200;
  static constexpr uint32_t BOUNCY = 0x400;
  static constexpr uint32_t AFFECT_SWITCHES = 0x800;
  static constexpr uint32_t TIMED = 0x1000;
  static constexpr uint32_t CONTACT_DETONATE = 0x2000;
  static constexpr uint32_t ROCKET = 0x4000;
  static constexpr uint32_t OWN_MODEL = 0x8000;
  static constexpr uint32_t GUIDED = 0x10000;
  static constexpr uint32_t STICKY_KILL_SOUND = 0x20000;
  static constexpr uint32_t HIT_ENEMY_ONLY = 0x40000;
  static constexpr uint32_t STICKY = 0x80000;
  static constexpr uint32_t RADIO_DETONATED = 0x100000;
  static constexpr uint32_t STICKY_ORIENT = 0x200000;
  static constexpr uint32_t LASER_DETONATED = 0x400000;
  static constexpr uint32_t TRIGGER_RADIUS = 0x800000;
  static constexpr uint32_t VOLATILE = 0x1000000;
  static constexpr uint32_t DONT_HIT_OWNER = 0x2000000;
  static constexpr uint32_t DONT_HIT_HERO = 0x4000000;
  static constexpr uint32_t HIT_SPECIAL_TARGET = 0x8000000;
  static constexpr uint32_t HIT_HERO_ONLY = 0x10000000;
  static constexpr uint32_t HIT_AI_ONLY = 0x20000000;
  static constexpr uint32_t EXPLOSIVE = 0x40000000;
  static constexpr uint32_t POINT_GUIDED = 0x80000000;
  static constexpr uint32_t default_flags = LOCAL_MIRV_SPAWN | STICKY_DETONATE | CONTACT_DETONATE | OWN_MODEL |
                                            VOLATILE | EXPLOSIVE;
  static constexpr float degrees_to_radians = 0.017453292f;
  // Counts from files above these are reported and cut.
  static constexpr int max_mirvs = 64;
  static constexpr int max_effect_cache = 64;
  static constexpr int max_blur_images = 1024;
  // The flags pool grenades and their visual copies are made with.
  static constexpr unsigned int grenade_flags = 0x08020027;
  static constexpr unsigned int visual_copy_flags = 0x08020000;

  thrown_item(const entity_id& id, unsigned int flags);
  // The entity body from the open file; the sections come with the extension file.
  thrown_item(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  ~thrown_item() override;
  thrown_item(const thrown_item&) = delete;
  thrown_item& operator=(const thrown_item&) = delete;

  bool is_a_thrown_item() const override { return true; }
  bool is_sticky() const override { return has(STICKY); }
  vector3d get_detonate_position() const override { return detonate_position; }
  // "motion_trail:" and "thrown_item_effects:"; the rest is the item's.
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  // Shares the pool, the effect caches and the visual entity; its own mirv item and trail.
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  void init_defaults() override;
  // The mirv item shares the thrower.
  void set_owner(entity* e) override;
  // A spent detonator leaves the hero's hand; the effects' caches run; the item's frame.
  void frame_advance(float t) override;
  // A detonator sets off its charges; any other launches one grenade along the launch vector.
  void apply_effects(entity* user) override;

  using handheld_item::copy_instance_data;
  virtual void copy_instance_data(const thrown_item& source);
  // One grenade along dir at impulse force, from position when at_position, else from the
  // held model or the owner.
  virtual void spawn_grenade(vector3d dir, float force, bool at_position, const vector3d& position);

  // The first available grenade of the pool, a new one when none is; ready for launch.
  grenade* get_new_grenade();
  // The launch velocity that brings this weapon's grenade from from to target.
  vector3d calculate_target_vector(const vector3d& target, const vector3d& from) const;
  // World into the frame of the held model (else the owner); unchanged with neither.
  vector3d invert_launch_vec(const vector3d& v) const;
  // That frame back into the world.
  vector3d transform_launch_vec(const vector3d& v) const;
  // The mirv grenades of a detonation of that type, fanned about its direction.
  void spawn_mirvs(grenade::eDetonateType type, const vector3d& position, const vector3d& direction, const entity* target,
                   const vector3d& target_hit, const vector3d& target_norm);
  // The owner's carried detonator of this weapon's grenades, or null.
  thrown_item* get_radio_detonator() const;
  // Own grenades, and with with_mirvs those of the mirv chain.
  int get_num_live_grenades(bool with_mirvs) const;
  const std::vector<grenade*>& get_live_grenades() const { return live_grenades; }
  const grenade_pool_record* get_grenade_pool() const { return grenade_pool.get(); }
  long grenade_pool_users() const { return grenade_pool.use_count(); }
  const motion_trail_info* get_motion_trail_settings() const { return motion_trail.get(); }
  bool has(uint32_t f) const { return (get_weapon_flags() & f) != 0; }

  // Clears every live grenade of every weapon.
  static void clear_all();
  // Forgets every live grenade without touching it: for a world whose entities are going.
  static void forget_all_grenades();

  int32_t damage = 50;
  float direct_hit_modifier = 1.0f;
  float radius = 5.0f;
  float timer = 3.0f;
  float timer_var = 0.0f;
  float arm_timer = 0.0f;
  float bounce_factor = 0.5f;
  float slide_factor = 0.65f;
  cached_special_effect explode_effect;
  cached_special_effect bounce_effect;
  cached_special_effect throw_effect;
  cached_special_effect arm_effect;
  cached_special_effect intercept_effect;
  stringx radio_detonator_name;
  stringx radio_item_name;
  vector3d launch_vec{0.0f, 0.70710677f, 0.70710677f};
  float launch_force = 5.0f;
  vector3d detonate_position{0.0f, 0.0f, 0.0f};
  script_handles::held<grenade> last_grenade_spawned;
  script_handles::held<grenade> last_grenade_detonated;
  script_handles::held<grenade> last_grenade_armed;
  script_handles::held<entity> visual_entity;
  float guided_percent = 1.0f;
  float guided_accuracy = 1.0f;
  float turn_factor = 0.35f;
  float accel_factor = 0.0f;
  float wobble_timer = 2.0f;
  float guidance_delay = 0.0f;
  float accel_delay = 0.0f;
  float wobble_timer_var = 0.0f;
  float guidance_delay_var = 0.0f;
  float accel_delay_var = 0.0f;
  float thrust_duration = -1.0f;
  float sticky_offset = 0.025f;
  float trigger_radius = 3.0f;
  thrown_item* mirv_item = nullptr;
  int32_t num_mirvs = 5;
  float side_weight = 1.0f;
  float forward_weight = 1.0f;
  float sticky_lifetime = -1.0f;
  // Full cone angle, radians.
  float launch_spread = 0.0f;
  // Script function started for each grenade, without its signature.
  stringx fly_script;
  // This instance's grenades launched, armed and detonated.
  int launch_count = 0;
  int arm_count = 0;
  int detonation_count = 0;

  // Every live grenade of every weapon, in launch order.
  // This weapon's grenades in flight or lying armed, in launch order.
  std::vector<grenade*> live_grenades;
  static inline std::vector<grenade*> all_grenades;
  // The target of the next launch, set by whoever launches and cleared by every use.
  static inline script_handles::held<entity> target_ent;
  static inline vector3d target_hit{0.0f, 0.0f, 0.0f};
  static inline vector3d target_norm{0.0f, 0.0f, 0.0f};
  static inline bool target_valid = false;
  // Non-zero while make_instance runs.
  static inline int making_instance = 0;

  static const pstring explode_sound;
  static const pstring throw_sound;
  static const pstring bounce_sound;
  static const pstring arm_sound;
  static const pstring intercept_sound;
  static const pstring grenade_loop_sound;
  static const pstring arm_loop_sound;

private:
  // The held model, else the owner: the frame launch vectors are given in.
  const entity* launch_frame() const;
  vector3d spread(const vector3d& v, float cone) const;
  void prepare_grenade(grenade& g);
  void launch_rocket(grenade& g, const vector3d& dir);
  void show_visual_copy(grenade& g);
  void wire_to_radio(grenade& g);
  void start_fly_script(grenade& g);

  // Section readers.
  void read_motion_trail(chunk_file& f);
  void read_effects_section(chunk_file& f);
  void read_damage(chunk_file& f);
  void read_effect(chunk_file& f, const char* section, cached_special_effect& fx);
  void read_rocket(chunk_file& f);
  void read_mirv(chunk_file& f);
  void make_radio_detonator(chunk_file& f, const stringx& word);
  void load_visual_entity(const stringx& word);
  void make_mirv_item(chunk_file& f, const stringx& word);

  std::shared_ptr<grenade_pool_record> grenade_pool;
  std::unique_ptr<motion_trail_info> motion_trail;
};

// Takes the grenade out of its weapon's live list and then out of the global one.
void thrown_item_remove_live_grenade(grenade* g);
// The code callback of a radio-wired grenade: the parameter is the grenade.
void radio_detonate_callback(signaller* source, const char* parameter);
