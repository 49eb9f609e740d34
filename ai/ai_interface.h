#pragma once

#include "ai/ai_cue.h"
#include "ai/ai_links.h"
#include "ai/ai_locomotion.h"
#include "ai/ai_radio.h"
#include "ai/ai_sense.h"
#include "ai/ai_voice_box.h"
#include "core/pstring.h"
#include "entity/damage_interface.h"
#include "entity/generic_interface.h"
#include "entity/target_info.h"

#include <cstdint>
#include <memory>
#include <vector>

class ai_auto_aim;
class ai_combo_data;
class ai_goal;
class cached_special_effect;
class capsule_alter_sys;
class chunk_file;
class disable_ai_goal;
class grapple_interface;
class item;
class path_graph;
class vehicle_interface;

// One character's AI brain: its senses, radio, voice, locomotion, goals, aimers and drop
// shadows. Every live brain is registered in creation order; each world frame every active
// brain moves its locomotion, perceives, lets its goals vote and runs the winner. Entities
// it points at are held by script handle, so one destroyed meanwhile reads as none.
class ai_interface : public entity_interface
{
public:
  // Flag word bits. The brain runs only while active and with an entity.
  static constexpr uint32_t flag_active = 0x1;
  static constexpr uint32_t flag_new_threat = 0x2;
  static constexpr uint32_t flag_lost_threat = 0x4;
  static constexpr uint32_t flag_threat_changed = 0x8;
  static constexpr uint32_t flag_eyes_detected = 0x10;
  static constexpr uint32_t flag_ears_detected = 0x20;
  static constexpr uint32_t flag_reached_dest = 0x40;
  // Never perceives; skipped by staggering and by disable-all without its switch.
  static constexpr uint32_t flag_cosmetic = 0x80;
  static constexpr uint32_t flag_announce_cue = 0x100;
  static constexpr uint32_t flag_hit_reactions = 0x200;
  static constexpr uint32_t flag_new_cue = 0x400;
  static constexpr uint32_t flag_hit = 0x800;
  // The reaction that laid the character down began while it was already prone.
  static constexpr uint32_t flag_laid_while_prone = 0x1000;
  static constexpr uint32_t flag_wound_restart = 0x2000;
  static constexpr uint32_t flag_prone_front = 0x4000;
  static constexpr uint32_t flag_prone_back = 0x8000;
  static constexpr uint32_t flag_knocked_down = 0x10000;
  static constexpr uint32_t flag_head_forced_on = 0x20000;
  static constexpr uint32_t flag_head_forced_off = 0x40000;
  // An attack action holds the head aimer off while it runs.
  static constexpr uint32_t flag_attacking = flag_head_forced_off;
  // A melee or armed combat goal is in service.
  static constexpr uint32_t flag_combat_goal = 0x80000;
  static constexpr uint32_t flag_detector = 0x100000;
  static constexpr uint32_t flag_threat_locked = 0x400000;
  static constexpr uint32_t flag_threat_in_sight = 0x800000;
  static constexpr uint32_t flag_crouched = 0x1000000;
  static constexpr uint32_t flag_knockdowns = 0x2000000;
  // Eligible for the advanced-processing token: set on every perceiving frame.
  static constexpr uint32_t flag_eligible = 0x4000000;
  static constexpr uint32_t flag_combo_running = 0x8000000;
  static constexpr uint32_t flag_prone_time_requested = 0x20000000;
  // Second word: requests and options.
  static constexpr uint32_t flags2_report_requested = 0x1;
  static constexpr uint32_t flags2_investigate_damage = 0x2;
  static constexpr uint32_t flags2_investigate_pos = 0x4;
  static constexpr uint32_t flags2_keep_damage = 0x8;
  // Wound reactions are suppressed for this frame.
  static constexpr uint32_t flags2_no_wound = 0x10;
  static constexpr uint32_t flags2_wounded = 0x20;
  // Jumping or dodging: an item's explosion does not throw the character.
  static constexpr uint32_t flags2_dodging = 0x40;
  static constexpr uint32_t flags2_exploding = 0x80;
  static constexpr uint32_t flags2_item_explosion = 0x100;
  static constexpr uint32_t flags2_end_prone = 0x200;
  static constexpr uint32_t flags2_mission_critical = 0x400;
  // An investigation is under way.
  static constexpr uint32_t flags2_investigating = 0x800;
  static constexpr uint32_t flags2_combo_hit = 0x1000;
  // "super_col_checks": the terrain pass collides the character thoroughly.
  static constexpr uint32_t flags2_super_col_checks = 0x8000;
  // The character keeps its simple shadow.
  static constexpr uint32_t flags2_force_simple_shadow = 0x2000;
  // Bits that make the terrain collision pass collide the character as thoroughly as the hero.
  static constexpr uint32_t flags2_super_collisions = 0x20 | 0x80 | 0x8000;

  // A threat candidate: its entity by script handle, squared distance (at least 1), score, level.
  struct ai_threat
  {
    uint32_t target = 0;
    float distance2 = 1.0f;
    float score = 0.0f;
    int level = 0;
    entity* get_entity() const;
    ai_interface* get_brain() const;
  };

  // A shadow entity kept under a node (the character or one of its members).
  struct ai_dropshadow
  {
    uint32_t node = 0;
    uint32_t shadow = 0;
    float size = 1.0f;
    // Places and shows the shadow on the ground below the node, or hides it.
    void update(bool visible, const color32& color) const;
  };

  explicit ai_interface(entity* owner);
  ~ai_interface() override;

  // Makes this freshly built brain a working copy of a template brain.
  void copy(const ai_interface* source);

  bool get_flag(uint32_t f) const { return (flags & f) != 0; }
  void set_flag(uint32_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
  bool reached_dest() const { return get_flag(flag_reached_dest); }
  void set_reached_dest(bool on) { set_flag(flag_reached_dest, on); }
  bool is_active() const { return get_flag(flag_active) && my_entity; }
  bool is_cosmetic() const { return get_flag(flag_cosmetic); }
  bool is_prone() const { return get_flag(flag_prone_front | flag_prone_back); }
  // Lying prone on its front (the front animations) or its back.
  void lay_prone(bool front)
  {
    set_flag(flag_prone_front, front);
    set_flag(flag_prone_back, !front);
  }
  bool threat_locked() const { return get_flag(flag_threat_locked); }
  bool holds_token() const { return has_advanced_processing; }

  // Every live brain, in creation order.
  static const std::vector<ai_interface*>& get_all() { return all_ai_interfaces; }
  // Start-up and shutdown of the brains' shared data; there is none to make yet.
  static void init_static_data() {}
  static void destroy_static_data() {}
  // Destroys every brain through its entity (the level's end).
  static void destroy_all_ai_interfaces();
  // Every brain's frame, in registry order, with the token handed on.
  static void frame_advance_ai_interfaces(float dt);
  // Spreads the periodic work of the perceiving brains evenly over time.
  static void stagger_ai_interfaces();
  // Every brain's locomotion cell and voice records, after the world's collisions.
  static void update_locomotion(float dt);
  // The developer view of every brain with a character: its locomotion's label over it, with
  // the destination, paths and routes drawn.
  static void render_debug();
  // The owners of the active brains, in brain order.
  static std::vector<entity*> active_characters();
  // Whether the entity's brain is marked as ignored by triggers (false without one).
  static bool ignores_triggers(const entity* e);
  // The brain that holds the advanced-processing token, or null.
  static const ai_interface* token_holder();
  // Whether the melee hit effects and the drop-shadow entity are in place.
  static bool shared_effects_ready() { return small_melee_hit_fx != nullptr; }
  // The shared melee hit effects the combat goals copy; null before they are made.
  static const cached_special_effect* generic_large_melee_hit_fx() { return large_melee_hit_fx; }
  static const cached_special_effect* generic_small_melee_hit_fx() { return small_melee_hit_fx; }

  // One brain's frame: locomotion, aimers, perception, the goal vote and the winner's frame.
  virtual void frame_advance(float dt);

  // The disable stack: a pushed brain stays where it stands and falls back to its disable goal.
  void push_disable();
  void pop_disable()
  {
    if (disable_count > 0)
      --disable_count;
  }
  int32_t get_disable_count() const { return disable_count; }
  // The same for every brain; with false the cosmetic brains other than the hero's are spared.
  static void push_disable_all(bool include_cosmetic);
  static void pop_disable_all(bool include_cosmetic);
  // Whether a disable of every brain is in force (a count of pushes not yet popped).
  static bool is_all_disabled() { return disable_all_count > 0; }
  static void reset_disable_all() { disable_all_count = 0; }

  // Movement services. A brain that rides another hands each request down the riding chain
  // to the brain that moves; one that is carried refuses the requests that would move it
  // (false). A chain deeper than max_riding_depth, which is how one that loops back shows,
  // is reported and refuses every request. Without a locomotion the last brain does what an
  // idle body does.
  static constexpr int max_riding_depth = 8;
  // Also updates the reached flag of every brain it passes, before any locomotion is asked.
  bool goto_position(const vector3d& point, float radius, bool run, bool use_path, bool force);
  void stop_movement(bool force);
  bool face_point(const vector3d& p, float speed_mod);
  bool face_dir(const vector3d& dir, float speed_mod);
  void jockey_to(const vector3d& p);
  void jockey_dir_time(const vector3d& dir, float time);
  void begin_drive(bool run);
  void set_drive_dir(const vector3d& dir);
  float get_xz_rotation_to_point(const vector3d& p) const;
  // Tolerance is the full opening angle.
  bool xz_facing_point(const vector3d& p, float tolerance) const;
  // Refused while slot 12 plays unless forced; a ridden brain is never forced.
  void apply_rotation(float angle, bool force);
  void stop_jockey();
  bool is_jockeying() const;
  float get_patrol_radius() const;
  float path_distance2(const vector3d& p) const;
  // Acts on this brain's own locomotion, never the ridden one's.
  void invalidate_path_cell();
  void end_drive();
  bool is_driving() const;
  void engage_newtonian_physics(bool on);
  bool newtonian_physics_engaged() const;
  // The thruster's id for the next call; 0 without a locomotion that has thrusters.
  unsigned int set_thruster(unsigned int id, const vector3d& dir, float force, float time);
  void engage_brakes(float brake);
  void disengage_brakes();
  void kill_loco_velocity();
  float get_velocity() const;

  // Plays a weighted random variant of the name in the slot, the flags adjusted by its bits;
  // false when the entity's animation table lacks the name (the slot is killed if asked).
  // The variant's damage value goes to damage when given.
  bool play_animation(const pstring& name, int slot, unsigned int flags, int* variant_flags, bool kill_if_missing,
                      int* damage = nullptr);
  bool play_animation(const char* name, int slot, unsigned int flags, int* variant_flags, bool kill_if_missing,
                      int* damage = nullptr)
  {
    return play_animation(pstring(name), slot, flags, variant_flags, kill_if_missing, damage);
  }
  // Whether one of the slots 0 to 14 holds a tree the world advances this frame.
  bool has_eligible_animation() const;
  // The first goal of that type name, or null.
  ai_goal* get_goal(const pstring& type) const;
  // The first aimer with that id, or null.
  ai_auto_aim* get_aimer(const pstring& id) const;
  const std::vector<std::unique_ptr<ai_auto_aim>>& get_aimers() const { return aimers; }
  void set_aimer_active(const pstring& id, bool on);
  // Points the head aimer at the target's chest (left inactive while it is forced off) and
  // marks the head as forced on.
  void force_lookat(entity* target, bool cosmetic);
  // The same at a point.
  void force_lookat_point(const vector3d& p, bool cosmetic);
  // Ends a forced look: the head aimer aims for real again and the head is no longer forced.
  void end_forced_look();

  // The brains the carry and ride links name; a brain without them carries, rides and is
  // ridden by none.
  ai_interface* get_grapple_owner() const;
  ai_interface* get_grapple_slave() const;
  ai_interface* get_vehicle_slave() const;

  ai_locomotion* get_locomotion() const { return locomotion.get(); }
  void set_locomotion(std::unique_ptr<ai_locomotion> l) { locomotion = std::move(l); }
  // Appends a goal the brain then owns; the voting order is the order of adding.
  ai_goal* add_goal(std::unique_ptr<ai_goal> g);
  const std::vector<std::unique_ptr<ai_goal>>& get_goals() const { return goals; }
  ai_goal* get_current_goal() const { return current_goal; }
  disable_ai_goal* get_disable_goal() const { return disable_goal; }
  void set_forced_goal(ai_goal* g) { forced_goal = g; }
  ai_goal* get_forced_goal() const { return forced_goal; }
  // Appends an aimer the brain then owns.
  ai_auto_aim* add_aimer(std::unique_ptr<ai_auto_aim> a);
  // A drop shadow under the node (the character when null), from the shared shadow entity;
  // false when none could be had.
  bool add_drop_shadow(entity* node, float size);
  const std::vector<ai_dropshadow>& get_drop_shadows() const { return drop_shadows; }

  // Reads one AI block into this brain up to its "chunkend" or the end of its file; later
  // entries override earlier ones, and every bad entry is reported and read past.
  void read_data(chunk_file& f);
  // Reads the AI file of that name (".ai" appended) as a further AI block; a missing file,
  // or one included too deep or by itself, is reported and not read.
  void read_ai_file(const stringx& name);
  // Reads the goal pack of that name (".gpk" appended): its goal blocks build or retune
  // this brain's goals.
  void read_goal_pack(const stringx& name);
  // One aimer entry after its leading word: the id, then the aimer's data; an aimer of that
  // id already held reads it again, otherwise a new inactive one is appended.
  void read_aimer(chunk_file& f, const stringx& leading_word);
  // The goal block after its keyword: builds the keyword's goal unless the brain has one of
  // its lookup name, then lets the goal read its block. An unknown keyword is reported and
  // the block's words are left to the caller.
  void read_goal(chunk_file& f, const stringx& keyword);
  // Empty combo tables, made once.
  ai_combo_data* create_combo_data();
  ai_combo_data* get_combo_data() const { return combo_data.get(); }

  // Made for the entity on the first "capsule_alter:" section; the brain owns it.
  capsule_alter_sys* create_capsule_alter();
  capsule_alter_sys* get_capsule_alter() const { return capsule_alter.get(); }

  // The locomotion's path graph (the world owns it); without a locomotion there is none
  // and setting one does nothing. Setting it clears the locomotion's path.
  void set_current_path_graph(path_graph* g);
  path_graph* get_current_path_graph() const;

  // The carry and ride links, made on their first use.
  grapple_interface* create_grapple_ifc();
  vehicle_interface* create_vehicle_ifc();
  grapple_interface* get_grapple_ifc() const { return grapple_ifc.get(); }
  vehicle_interface* get_vehicle_ifc() const { return vehicle_ifc.get(); }
  // The link's name; empty without the link.
  stringx get_grapple_name() const;
  stringx get_vehicle_name() const;
  // With a grapple link carrying and carried by none, and a "GRAPPLE" goal willing.
  bool can_be_carried() const;
  // With a vehicle link ridden by none, and a "VEHICLE" goal willing.
  bool can_be_mounted() const;
  // Picks the slave up: it stops colliding, cannot be targeted or hurt and stops moving, its
  // brain held by its grapple goal; with snap it is placed on the carrier's node at once.
  // False, changing nothing, for a slave that cannot be carried or a carrier already full.
  bool set_grapple_slave(ai_interface* slave, bool snap);
  // Lets the slave go and gives back what the pick-up took; nothing without one.
  void release_grapple_slave(bool kill_extra, bool unparent);
  // This brain rides the vehicle at the offset its table keeps under the vehicle's name, both
  // in their riding idles; what rode this brain gets off first. A mount that would close the
  // riding chain, or the bodies' parents, into a loop is reported and refused.
  bool mount_vehicle(ai_interface* vehicle);
  // Gets off what it rides, after whatever rides it; both are restored. A vehicle that has left
  // the world is forgotten and only this brain's side restored.
  void dismount_vehicle();
  // The offset record chosen at the last mount.
  const vehicle_offset_info& get_mount_info() const { return mount_info; }

  // Team word: bits 0-7 the team id (0 none), above them the side bits, one per team.
  // The other brain is an enemy unless both share a non-zero id, when its side bits
  // meet this brain's enemy mask.
  bool is_enemy(const ai_interface* other) const;
  uint32_t get_enemy_team() const { return enemy_mask & ~0xFFu; }
  // The team searches' sight flag: the brain's eyes must see the other.
  static constexpr unsigned find_in_sight = 0x4;

  ai_voice_box& get_voice_box() { return voice_box; }
  const ai_voice_box& get_voice_box() const { return voice_box; }
  ai_radio& get_radio() { return radio; }
  ai_sight_sense& get_eyes() { return eyes; }
  ai_sound_sense& get_ears() { return ears; }
  ai_cue& get_current_cue() { return current_cue; }
  const ai_cue& get_current_cue() const { return current_cue; }

  // A hit the brain reacts to: its record, and the hit flag.
  void receive_hit(const damage_info& hit)
  {
    last_damage = hit;
    set_flag(flag_hit, true);
  }
  const damage_info& get_hit_info() const { return last_damage; }
  bool was_hit_received() const { return get_flag(flag_hit); }

  // The threat, a threat a script or message imposes, and the brains whose threat this is.
  const ai_threat& get_current_threat() const { return current_threat; }
  // Makes the entity the current threat and joins its brain's attackers.
  void set_current_threat(entity* e);
  entity* get_desired_threat() const;
  void set_desired_threat(entity* e);
  const std::vector<ai_interface*>& get_attackers() const { return attackers; }
  // The candidates of the last assessment, best first.
  const std::vector<ai_threat>& get_threats() const { return threats; }
  const vector3d& get_last_threat_pos() const { return last_threat_pos; }

  // The frame's threat update: drops a dead threat, reassesses when due (at once after a hit,
  // a first sighting or a new desired threat), sets the new, lost and changed flags and raises
  // AI_NEW_THREAT and AI_LOST_THREAT, then the in-sight flag and the hit's investigation.
  void process_threat(float dt);
  // Counts the reassessment down by dt and, when due, picks the threat: the desired one, else
  // the best candidate. A negative period only takes up or drops the desired threat.
  void threat_assesment(float dt);
  // Rebuilds the candidates among the active, living, visible enemies, sensed by the eyes (or
  // within their maximum range without them), scored by strength, or 1 unweighted; sorted
  // best first; their number.
  int calc_all_threats(float dt, const ai_threat* current, bool weighted, bool use_eyes);
  // The order of candidates: higher score first, scores within 0.001 nearer first.
  static int compare_threats(const ai_threat& a, const ai_threat& b);
  // Called on the threat's brain with the brain that now targets it / no longer does.
  void add_attacker(ai_interface* attacker);
  void remove_attacker(ai_interface* attacker);
  // Fear from attackers and the sides' strengths, pain from hits; both decay.
  void calculate_fear(float dt);
  // Threat reports to allies and the received message acted on.
  void process_radio(float dt);
  bool send_message(ai_interface* to, const ai_radio_message& m) { return radio.send_message(to, m); }
  int broadcast_message(int audience, const ai_radio_message& m) { return radio.broadcast_message(audience, m); }

  // Named values for scripts and other subsystems; false for a name the brain does not know.
  bool get_ifc_num(const pstring& name, float& value) override;
  bool set_ifc_num(const pstring& name, float value) override;
  bool get_ifc_str(const pstring& name, stringx& value) override;
  bool set_ifc_str(const pstring& name, const stringx& value) override;
  // The named values of the first goal of that type name, or of the locomotion; false
  // without one.
  bool set_goal_num(const pstring& goal, const pstring& name, float value);
  bool get_goal_num(const pstring& goal, const pstring& name, float& value) const;
  bool set_goal_str(const pstring& goal, const pstring& name, const stringx& value);
  bool get_goal_str(const pstring& goal, const pstring& name, stringx& value) const;
  bool set_loco_num(const pstring& name, float value);
  bool get_loco_num(const pstring& name, float& value) const;
  // The bits a team name stands for (the side names "GOOD", "NEUT", "EVIL" only with
  // sides); 0 for none.
  static uint32_t team_bits(const stringx& name, bool sides);
  // Whether both team words have a bit of one side: GOOD, NEUT or EVIL.
  static bool on_one_side(uint32_t a, uint32_t b);
  // Side strength: the three side bytes of a team word added, 0 to 765.
  static int side_strength(uint32_t team_word);

  // The record of the last hit, for the reaction goals; its direction is normalised by fear.
  damage_info& get_last_damage() { return last_damage; }
  // The brain riding this one, or null.
  ai_interface* get_vehicle_driver() const;
  // A prone duration a combo hit asks for, read and cleared by the prone goal.
  float requested_prone_time = 0.0f;
  entity* get_attack_target() const;
  void set_attack_target(entity* e);

  // Where to look after a hit: the attacker when seen, else the hit's position, or for a shot
  // a point back along it.
  vector3d calculate_investigate_pos(const damage_info& info) const;

  // Spatial, team and combat queries. None moves anything; each says what it gives when
  // nothing suits. The cover and ambush searches write `out` only when they answer true.
  // Cover from the threat behind the "cover" entities of the character's region, else at
  // its path graph's nodes hidden from the threat: one of the four best, drawn at random.
  bool find_cover_pt(const vector3d& threat, vector3d& out) const;
  // One of the three best path nodes in sight of the character (or of the target, flag
  // 0x40), ordered by the flags' distance key within the bounds (negative: none).
  bool find_ambush_pt(unsigned flags, const vector3d& target, vector3d& out, float min_dist, float max_dist) const;
  // Among the active, visible brains whose team word meets the mask's side bits, within the
  // radius (flags: 0x1 nearer than all before, 0x2 farther, 0x4/0x8 seen by these eyes):
  // the last that passed every test; this brain is not skipped.
  ai_interface* find_ai_by_team(unsigned team_mask, unsigned flags, float radius) const;
  // Every other such brain within the radius (and seen, with 0x4/0x8), in registry order.
  int find_ais_by_team(std::vector<ai_interface*>* out, unsigned team_mask, unsigned flags, float radius) const;
  // The brains of the mask within the radius that these eyes see with 1000 more range.
  int find_num_ais_within_radius(unsigned team_mask, float radius) const;
  // The last marker that passes the flags' tests (0x1 nearest so far, 0x2 farthest so far,
  // 0x4 0x8 0x10 0x20 clear lines to the point), its index in `index`; null and -1 for none.
  static entity* find_marker(vector3d point, const std::vector<entity*>& markers, unsigned flags, int* index);
  // Where a shot at the aim point lands, spread by the accuracy below 1: from the weapon's
  // muzzle (the first brain weapon carried when none is given), or the character.
  bool compute_combat_target(const vector3d& aim, entity** hit_entity, vector3d* hit_pos, vector3d* hit_normal,
                             item* weapon, float accuracy);
  // A ballistic launch at the horizontal speed; the zero vector for a speed of 0 or below,
  // and straight up to the target's height when it stands directly above.
  vector3d calculate_jump_vector_xzvel(const vector3d& target, float xz_speed) const;
  // A launch over the ledge between the character and the target; zero when there is none.
  vector3d calculate_jump_vector(const vector3d& target, float* time) const;

  // With pass_on the owner's damage component takes the value too.
  void set_target_priority(float priority, bool pass_on);
  float get_target_priority() const { return target_priority; }

  uint32_t flags = 0x200 | flag_knockdowns | flag_eligible;
  uint32_t flags2 = 0;
  uint32_t goal_flags = 0;
  uint32_t team = 0;
  uint32_t enemy_mask = 0;
  float threat_period = 0.5f;
  float threat_countdown = 0.0f;
  float threat_switch_timer = 0.0f;
  float bark_interval = 5.0f;
  float bark_spread = 2.0f;
  float bark_timer = 0.0f;
  float fear_countdown = 0.0f;
  float fear = 0.0f;
  float pain = 0.0f;
  float fear_factor = 1.0f;
  float fear_decay = 5.0f;
  float melee_distance = 0.0f;
  float visibility_mod = 1.0f;
  float visibility_factor = 1.0f;
  // The character sets off no trigger (the villain's glider and drones).
  bool ignored_by_triggers = false;
  vector3d investigate_pos{0.0f, 0.0f, 0.0f};
  damage_info investigate_damage;

private:
  void run_aimers(float dt);
  void perceive(float dt);
  void bark();
  // Says the current cue's name as a voice line or a sound file, or, nameless, the
  // investigation line for a cue that was seen or heard.
  void announce_cue();
  void take_investigation_request();
  void stop_perceiving();
  void keep_timers_in_phase(float dt);
  void vote(float dt);
  // Headless lines, for goals that keep a state: the new winner (also one that follows such a
  // goal), and the current goal's state when it changed.
  void show_goal_change(bool new_winner, bool left_a_state);
  // The threat's candidate test and score of one other brain, given the current threat's
  // entity and the attacker of a hit it may turn on (either may be null); false for none.
  bool threat_candidate(ai_interface* o, const entity* current, const entity* retaliated, bool weighted,
                        bool use_eyes, ai_threat& out) const;
  // Acts on the mailbox's message.
  void act_on_message(const ai_radio_message& m);
  // The threat becomes the desired entity, with the full score.
  void take_desired_threat(entity* desired);
  void run_capsule_alter();
  void update_drop_shadows();
  // The brain at the end of the riding chain, each brain on the way first shown to `pass`;
  // null when `pass` refuses one or the chain is too deep.
  template <class F>
  ai_interface* riding_chain_end(F&& pass) const;
  // The brain that serves a request: with `carried_refuses`, null at a carried brain.
  ai_interface* mover(bool carried_refuses) const;
  // Leaves the attackers of the current threat's brain and forgets the threat.
  void drop_threat();
  // The readers of the AI block's sections. A locomotion block that finds no locomotion
  // to tune leaves its words, from `left` on, to the enclosing block and answers true.
  void read_goals(chunk_file& f);
  void read_aimers(chunk_file& f);
  bool read_locomotion(chunk_file& f, stringx& left);
  void read_teams(chunk_file& f);
  void read_weapons(chunk_file& f);
  void read_weapon(chunk_file& f);
  void read_drop_shadow(chunk_file& f);
  void read_vehicle(chunk_file& f);
  void read_grapple(chunk_file& f);
  // Before the brain goes: its partners are put down or got off, so none keeps a link to it.
  void unlink_partners();
  // The brain of the character a "mount" (vehicle) or "carry" entry names; null, reported,
  // when it is missing, has no brain or refuses.
  ai_interface* link_partner(const stringx& name, bool vehicle) const;
  // The rider's side of a dismount whose vehicle has left the world.
  void forget_lost_vehicle();
  // The "mount" and "carry" entries: after getting off, or putting the old slave down.
  void mount_named(const stringx& name);
  void carry_named(const stringx& name);
  // "hack_rotate_deg": the carried slave turned about x, then y, then z, in place.
  void turn_slave(const vector3d& degrees);

  static void reserve_shared();
  static void release_shared();

  static inline int32_t disable_all_count = 0;
  static inline std::vector<ai_interface*> all_ai_interfaces;
  static inline cached_special_effect* small_melee_hit_fx = nullptr;
  static inline cached_special_effect* large_melee_hit_fx = nullptr;

  bool first_frame = true;
  bool has_advanced_processing = false;
  int32_t disable_count = 0;
  ai_radio radio;
  ai_voice_box voice_box;
  ai_sight_sense eyes;
  ai_sound_sense ears;
  std::unique_ptr<ai_locomotion> locomotion;
  std::vector<std::unique_ptr<ai_auto_aim>> aimers;
  ai_cue current_cue;
  std::vector<std::unique_ptr<ai_goal>> goals;
  ai_goal* current_goal = nullptr;
  // The current goal's state last printed.
  int shown_goal_state = 0;
  ai_goal* forced_goal = nullptr;
  disable_ai_goal* disable_goal = nullptr;
  uint32_t attack_target = 0;
  ai_threat current_threat;
  uint32_t desired_threat = 0;
  vector3d last_threat_pos{0.0f, 0.0f, 0.0f};
  float radio_report_timer = 0.0f;
  std::vector<ai_interface*> attackers;
  std::vector<ai_threat> threats;
  damage_info last_damage;
  std::vector<ai_dropshadow> drop_shadows;
  std::unique_ptr<capsule_alter_sys> capsule_alter;
  std::unique_ptr<ai_combo_data> combo_data;
  std::unique_ptr<grapple_interface> grapple_ifc;
  std::unique_ptr<vehicle_interface> vehicle_ifc;
  vehicle_offset_info mount_info;
  mutable bool riding_chain_reported = false;
  float target_priority = 1.0f;
};

// The brain's first goal of the class; null when it has none.
template <class goal_class> const goal_class* first_goal_of(const ai_interface& brain)
{
  for (const auto& g : brain.get_goals())
    if (const auto* goal = dynamic_cast<const goal_class*>(g.get()))
      return goal;
  return nullptr;
}

// Gives an entity taken from the entity maker back: one of no pool is destroyed, one of a
// pool released to it unless the pool marks it free already.
void give_back_entity(entity* e);
// The launch of a parabola through the three points, the middle one beside the start
// horizontally; the flight time in `time` when given; zero when no parabola fits.
vector3d three_point_parabola_maker(const vector3d& start, vector3d middle, const vector3d& end, float* time);
