#pragma once

#include "core/vector.h"
#include "entity/entity.h"

#include <cstdint>

class beam;
class thrown_item;
class vm_thread;

// The projectile a thrown item launches: a hand grenade, a rocket, a sticky charge, a
// proximity or laser mine, a mirv warhead. It flies under its physics component, arms
// after its weapon's arm time and detonates on contact, proximity, fuse, sticky lifetime,
// a broken laser beam, radio, another explosion, or when carried out of the world. All
// tuning is its weapon's. Grenades are never deleted in play: clearing hides one and hands
// it back to its weapon's pool. The weapon, the visual copy, the laser beam and the radio
// signal are held by script handle, so one that leaves the world is forgotten.
class grenade : public entity
{
public:
  enum eDetonateType : int
  {
    PROXIMITY = 0,
    CONTACT = 1,
    TIME = 2,
    LASER = 3,
    RADIO = 4,
    CHAIN = 5,
    LOST = 6
  };
  static constexpr unsigned num_grenade_signals = 1;
  static const char* const grenade_signal_names[num_grenade_signals];
  enum grenade_signal : unsigned short
  {
    EXPLODE = 38
  };
  static constexpr unsigned short RADIO_DETONATE = 3;
  static constexpr unsigned short BEING_WEBBED = 37;
  // The laser mine's beam reaches this far.
  static constexpr float laser_reach = 100.0f;
  // A laser beam whose length changes by this much, or shrinks to it, is broken.
  static constexpr float laser_break = 0.1f;

  // What a listener is told: a launch, an arming, a detonation (with its type) or a clearing
  // without one.
  enum class life_event
  {
    launched,
    armed,
    detonated,
    cleared
  };
  using life_listener = void (*)(const grenade& g, life_event what, eDetonateType cause);
  // One listener for every grenade (null for none): the game's run report.
  static inline life_listener listener = nullptr;

  grenade(const entity_id& id, unsigned int flags);
  ~grenade() override;
  grenade(const grenade&) = delete;
  grenade& operator=(const grenade&) = delete;

  static void register_signals();
  void construct_signal_list() override;
  const char* get_signal_name(unsigned short id) const override;

  void frame_advance(float t) override;
  // The grenade's own model only when no visual copy draws in its place.
  void render(float detail, unsigned int passes, float alpha) override;
  bool is_a_grenade() const override { return true; }
  bool is_a_rocket() const override;

  // The first valid target this frame's path from..to hits or that lies within reach.
  virtual entity* check_hit(const vector3d& from, const vector3d& to, vector3d& hit, eDetonateType* type);
  // Whether the grenade hits that entity; hit and (when not null) type are written on a hit.
  virtual bool check_if_hit(entity* e, const vector3d& from, const vector3d& to, vector3d& hit,
                            eDetonateType* type);
  // Out of play and back to the pool; unwired: it ended without a detonation.
  virtual void clear(bool unwired);
  // Explodes once; direct is the entity hit directly, or null.
  virtual void detonate(eDetonateType type, entity* direct);
  // The hero's web caught it: the intercept effect, cleared, BEING_WEBBED.
  virtual void intercept();

  bool is_live_grenade() const { return !detonated && !available; }
  void kill_loop_sound();
  // Whether the weapon's target rule lets the grenade hit e.
  bool passes_target_rule(const entity* e) const;
  bool is_laser_mine() const;

  thrown_item* get_weapon() const;
  void set_weapon(thrown_item* item);
  entity* get_visual() const;
  void set_visual(entity* e);
  beam* get_laser_beam() const;
  class signal* get_radio_signal() const;
  // Listens to the radio signal with that callback id; the callback is removed when the
  // grenade ends.
  void set_radio_signal(class signal* s, unsigned callback);

  bool available = true;
  bool armed = false;
  bool detonated = false;
  // A laser mine arms only once it has stuck.
  bool laser_ready = false;
  bool clear_of_owner = false;
  bool first_frame = true;
  float fuse = 0.0f;
  float arm_time = 0.0f;
  float scale = 1.0f;
  float laser_check_time = 0.0f;
  float stuck_time = 0.0f;
  unsigned int flight_sound_handle = 0;
  unsigned int arm_sound_handle = 0;
  unsigned radio_callback = 0;
  float laser_length = -1.0f;
  vm_thread* fly_thread = nullptr;
  uint32_t fly_thread_id = 0;

  void tell(life_event what, eDetonateType cause = PROXIMITY) const
  {
    if (listener)
      listener(*this, what, cause);
  }

private:
  bool is_stuck() const;
  entity* owner() const;
  // Whether e is the owner or rides it.
  bool is_owner_or_rider(const entity* e) const;
  // The owner's radio detonator, if any, loses the count this grenade's launch gave it.
  void unwire_detonator(const thrown_item& item) const;
  // The frame's steps; each returns whether the frame goes on.
  bool keep_stuck(float t);
  void update_clear_of_owner(const thrown_item& item);
  void arm(thrown_item& item);
  bool run_out(thrown_item& item);
  void fly(float t, thrown_item& item, const vector3d& start);
  void bounce_off_first_wall(const vector3d& start, const vector3d& end);
  void collided(thrown_item& item, const vector3d& start, const vector3d& end);
  void check_laser();
  bool laser_tripped(const vector3d& from, const vector3d& to) const;
  bool may_contact_detonate(const thrown_item& item) const;
  void hit_test(const vector3d& start, const vector3d& end, const thrown_item& item);
  void follow_with_visual();
  void make_laser_beam();
  // The detonation's victims, in order: direct first, then the targets in range; the
  // volatile grenades in range go to chain.
  void gather_victims(thrown_item& item, entity* direct, const vector3d& at, std::vector<entity*>& victims,
                      std::vector<grenade*>& chain);
  void damage_victim(thrown_item& item, entity& victim, entity* direct, const vector3d& at) const;
  void release_mirvs(thrown_item& item, eDetonateType type, const vector3d& at);
  // The effect at the grenade, facing its forward axis, on the visual copy or the grenade.
  void spawn_effect_here(class cached_special_effect& fx, thrown_item& item);

  uint32_t weapon = 0;
  uint32_t visual = 0;
  uint32_t laser_beam = 0;
  uint32_t radio_signal = 0;
};

// The weapon's target rule for a candidate: its owner and riders, enemies, heroes, brains
// and special targets as its flags say.
bool grenade_target_rule(const thrown_item& item, const entity& e);
// Takes the grenade off its weapon's live list and off the list of all grenades.
void thrown_item_remove_live_grenade(grenade* g);
