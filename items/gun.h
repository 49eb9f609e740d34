#pragma once

#include "entity/cached_special_effect.h"
#include "items/gun_beam.h"
#include "entity/item.h"
#include "core/vector.h"

#include <cstdint>
#include <list>
#include <vector>

class chunk_file;

// A held firearm. Each trigger pull fires one or more pellets, each cast through the world
// from the muzzle to the first terrain or targetable entity in range; a hit deals damage
// directly or in a blast and spawns flashes, ricochets, bullet holes and body hits. Shots
// may show as beams or fly as blaster bolts, a laser sight may run to the target point, a
// stream may fire while activated, and a clip with its reload pace and safety limits it.
// Owner, target and bolts are held by script handle, so one that leaves the world is
// forgotten.
class gun : public handheld_item
{
public:
  // Gun flags, above the handheld item's own bits.
  static constexpr uint32_t HAS_TARGET_BEAM = 0x100;
  static constexpr uint32_t HAS_BEAM = 0x200;
  static constexpr uint32_t TARGETING_ACTIVE = 0x400;
  static constexpr uint32_t BLASTER = 0x800;
  static constexpr uint32_t CONTINUOUS_FIRE = 0x1000;
  static constexpr uint32_t ACTIVATED = 0x2000;
  static constexpr uint32_t SELF_TARGETING = 0x4000;
  static constexpr uint32_t HIT_ENEMY_ONLY = 0x8000;
  // Counts from files above these are reported and cut.
  static constexpr int max_pellets = 100;
  static constexpr int max_effect_cache = 64;
  // Shot beams every gun kind's pool holds ready.
  static constexpr int shot_beam_pool_size = 10;
  // Frames a new bolt waits where it was fired.
  static constexpr int bolt_delay_frames = 2;

  // One entity struck during one trigger pull.
  struct gun_hit
  {
    uint32_t hit_entity = 0;  // script handle
    int32_t damage = 0;
    vector3d position{0.0f, 0.0f, 0.0f};
    vector3d direction{0.0f, 0.0f, 0.0f};
    int32_t count = 0;
  };
  // A blaster bolt in flight; its beam belongs to the shared pool.
  struct blaster_beam
  {
    uint32_t beam = 0;  // script handle
    float speed = 2.0f;
    vector3d direction{0.0f, 0.0f, 1.0f};
    float range_left = 0.0f;
    int32_t delay_frames = 0;
    float length = 0.0f;
  };

  gun(const entity_id& id, unsigned int flags);
  gun(const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // The entity body from the open file; the gun's sections come with the extension file.
  gun(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  ~gun() override;
  gun(const gun&) = delete;
  gun& operator=(const gun&) = delete;

  bool is_a_gun() const override { return true; }
  // "gun_effects:"; the rest is the handheld item's.
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  using handheld_item::copy_instance_data;
  // The handheld part, the settings, the effects and beams sharing the source's caches;
  // a fresh clip, ready, safety on.
  virtual void copy_instance_data(const gun& source);
  void init_defaults() override;

  // Effects, reload pace, self-aimed sight, the stream's shots and the bolts in flight.
  void frame_advance(float dt) override;
  // One trigger pull by the owner, else by user.
  void apply_effects(entity* user) override;
  void holster(bool show) override;
  void draw(bool show) override;
  void hide() override;
  void show() override;
  void set_visibility(bool v) override;

  // Damage and effects where a shot lands; nothing without a shooter.
  virtual void do_effects(entity* shooter, entity* hit, const vector3d& point, const vector3d& normal);
  // Keeps the stream's beam and flash on the muzzle while it runs.
  virtual void update_continuous_fire();
  virtual void deactivate_continuous_fire();

  // The gun's position plus the muzzle offset, turned by the model when there is one.
  vector3d calculate_fire_pos() const;
  // The same from the laser sight's offset.
  vector3d calculate_laser_pos() const;
  // Aims one pellet (spread in radians; firing starts behind the muzzle; a short aim_dir
  // aims along the gun's facing) and stores where it lands.
  void calculate_target(float spread, bool firing, const vector3d& aim_dir);
  // Where the next shot goes, as a script or an AI sets it.
  void set_target(entity* hit, const vector3d& point, const vector3d& normal);

  // Refills the clip, safety on ("RELOAD").
  void reload_clip();
  // Takes the safety off when it is on ("COCK").
  void remove_safety();
  void activate_targeting();
  void deactivate_targeting();
  // The live sight from the laser origin to the target point.
  void update_targeting();

  float get_reload_time() const { return reload_time; }
  bool is_activated() const { return has(ACTIVATED); }
  // Its targeting beam is switched on.
  bool is_targeting() const { return has(TARGETING_ACTIVE); }
  bool is_continuous_fire() const { return has(CONTINUOUS_FIRE); }
  bool is_self_targeting() const { return has(SELF_TARGETING); }
  void set_self_targeting(bool on) { set_handheld_flag(SELF_TARGETING, on); }
  bool is_blaster() const { return has(BLASTER); }
  bool is_reloaded() const { return reload_timer <= 0.0f; }
  // A limited clip with no shot left.
  bool is_clip_empty() const { return ammo_per_clip > 0 && ammo_in_clip <= 0; }
  // Needs cocking after every shot (the AI's weapon hint).
  bool is_pump_action() const { return (ai_flags & AI_PUMP_ACTION) != 0; }
  // The beam of the bolt fired last, while one flies.
  entity* get_blaster_beam() const;
  entity* get_target_entity() const;
  const std::vector<gun_hit>& get_hits() const { return hits; }
  const std::list<blaster_beam>& get_blasters() const { return blasters; }

  int32_t damage = 10;
  // Shots in a full clip; 0 or less never runs dry.
  int32_t ammo_per_clip = -1;
  int32_t ammo_in_clip = -1;
  int32_t shots_fired = 0;
  // Every shot since the gun was made: the fire actions restart shots_fired.
  uint32_t shots_ever = 0;
  // Seconds between two shots, and left before the next; 0 is ready.
  float reload_time = 0.0f;
  float reload_timer = 0.0f;
  bool safety_on = true;
  bool clicked_empty = false;
  // 0 or less: 1000 for aimed shots, no limit for bolts.
  float max_fire_range = -1.0f;
  // Full width of the cone about the aim, radians.
  float spread = 0.0f;
  int32_t pellets = 1;
  // When positive, an entity struck by this many pellets of one pull takes blast damage.
  int32_t pellets_for_explosive = -1;
  vector3d target_point{0.0f, 0.0f, 0.0f};
  vector3d target_normal{0.0f, 0.0f, 0.0f};
  bool target_hit = false;
  vector3d muzzle_offset{0.0f, 0.0f, 0.0f};
  // Full signature of the script started on every shot.
  stringx fire_script;
  cached_special_effect muzzle_flash;
  cached_special_effect ricochet;
  cached_special_effect bullet_hole;
  cached_special_effect bodyhit;
  // 0 or less: direct damage only.
  float damage_radius = -1.0f;
  float direct_hit_modifier = 1.0f;
  gun_beam shot_beam;
  gun_beam targeting_beam;

private:
  bool has(uint32_t f) const { return (get_weapon_flags() & f) != 0; }
  void init_gun_defaults();
  void play_gun_sound(const char* group);
  vector3d gun_position() const;
  vector3d offset_from_gun(const vector3d& offset) const;
  void fire_stream(entity* shooter);
  void fire_pellets(entity* shooter);
  // The pellet's beam or bolt from p to the target point, the fire script, and the hit's
  // effects unless it is a bolt.
  void fire_one(entity* shooter, const vector3d& p, bool persistent);
  void run_fire_script();
  void apply_merged_hits();
  // The owner is never hurt; with hit_enemy_only nor a brain the owner's is not hostile to.
  bool may_damage(entity* target) const;
  void direct_hit(entity* shooter, entity* hit, const vector3d& point, const vector3d& normal);
  void blast(entity* hit, const vector3d& point, const vector3d& normal);
  void record_pellet(entity* hit, const vector3d& point, const vector3d& direction);
  void spawn_effect(cached_special_effect& fx, entity* hit, const vector3d& point, const vector3d& normal);
  void spawn_bullet_hole(entity* hit, const vector3d& point, const vector3d& normal);
  void advance_stream();
  void fly_bolts(float dt);
  // True when the bolt is done: it hit or ran out of range.
  bool fly_bolt(blaster_beam& bolt, float dt);

  // Section readers.
  void read_gun_effects(chunk_file& f);
  void read_targeting_chunk(chunk_file& f);
  void read_beam_chunk(chunk_file& f);
  void read_ammo_chunk(chunk_file& f);
  void read_damage_chunk(chunk_file& f);
  void read_effect_chunk(chunk_file& f, const char* section, cached_special_effect& fx);
  void read_ricochet_chunk(chunk_file& f);

  std::vector<gun_hit> hits;
  uint32_t target_entity = 0;  // script handle
  std::list<blaster_beam> blasters;
};
