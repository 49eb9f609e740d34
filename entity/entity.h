#pragma once

#include "core/refptr.h"
#include "core/spline.h"
#include "core/stringx.h"
#include "core/transform.h"
#include "core/vector.h"
#include "entity/bone.h"
#include "entity/entity_flavor.h"
#include "entity/entity_id.h"
#include "script/script_budget.h"
#include "visual/material.h"
#include "geometry/region.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class ai_interface;
struct instance_render_info;
class anim_list_owner;
class item;
class animation_interface;
class box_trigger_interface;
class chunk_file;
class entity_pool;
class collision_geometry;
class damage_interface;
class entity_anim;
class entity_anim_tree;
class entity_interface;
class entity_track_tree;
class physical_interface;
class script_data_interface;
class sound_interface;
class time_interface;
class portal;
class terrain;
class light_manager;
class visual_rep;
struct vrxRenderParams;
struct capsule;
struct vrxMesh;
class vm_thread;

// The ring of recent relative transforms kept while an entity is motion blurred; nothing
// draws it yet. Its capacity is fixed for its life.
struct motion_blur_info
{
  struct sample
  {
    quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    vector3d translation{0.0f, 0.0f, 0.0f};
  };

  explicit motion_blur_info(int capacity_in);

  int head = 0;
  int recorded = 0;
  int capacity = 0;
  std::vector<sample> samples;
  int value = 0;
  int count = 0;
  float interval = 0.0f;
  float timer = 0.0f;
};

// The ribbon left behind a moving entity: a ring of sampled tip and base points. The
// capacity is fixed for its life.
struct motion_trail_info
{
  struct sample
  {
    vector3d tip{0.0f, 0.0f, 0.0f};
    vector3d base{0.0f, 0.0f, 0.0f};
  };

  explicit motion_trail_info(int capacity_in);

  int capacity = 0;
  int recorded = 0;
  int head = 0;
  std::vector<sample> samples;
  // By script handle, which dies with the entity; base is 0 for a one-entity trail.
  std::uint32_t tip = 0;
  std::uint32_t base = 0;
  bool one_entity = false;
  bool flag = false;
  color32 tip_color{0, 0, 0, 0};
  color32 base_color{0, 0, 0, 0};
  // Only the low byte is used.
  int alpha = 0;
  int count = 0;
  // One-entity trail: the row of the absolute transform (0 x, 1 y, 2 z) the ribbon spans,
  // and half its width.
  int axis = 0;
  float length = 0.0f;
  float timer = 0.0f;
  float interval = 0.0f;
};

// Entity flag word.
enum entity_flag_t : uint32_t
{
  EFLAG_HAS_COLGEOM = 0x1,
  EFLAG_COLLISIONS_ACTIVE = 0x2,
  EFLAG_MOVABLE = 0x4,
  EFLAG_WALKABLE = 0x8,
  EFLAG_CHARACTER_COLLISIONS = 0x10,
  EFLAG_TERRAIN_COLLISIONS = 0x20,
  EFLAG_STICKY = 0x40,
  EFLAG_HAS_VISUAL = 0x100,
  EFLAG_VISIBLE = 0x200,
  EFLAG_MOTION_BLUR = 0x400,
  EFLAG_MOTION_TRAIL = 0x800,
  EFLAG_REPULSION = 0x1000,
  EFLAG_RENDERED = 0x4000,
  EFLAG_IN_USE = 0x10000,
  EFLAG_ACTIVE = 0x20000,
  EFLAG_CAST_SHADOW = 0x80000,
  EFLAG_EXTERNALLY_CONTROLLED = 0x100000,
  EFLAG_MOVING_TERRAIN_ONLY = 0x200000,
  EFLAG_SCANNER = 0x2000000,
  EFLAG_NEVER_CULLED = 0x4000000,
  EFLAG_MAY_MOVE = 0x8000000,
  EFLAG_REGIONS_FORCED = 0x10000000,
  EFLAG_SHARED_COLMESH = 0x20000000,
  EFLAG_SUSPENDED = 0x40000000,
  EFLAG_MEMBER_HIDDEN = 0x80000000
};

// Extended flag word.
enum entity_ext_flag_t : uint32_t
{
  EXFLAG_ENTITY_BLUR = 0x2,
  EXFLAG_ACTIONABLE = 0x4,
  EXFLAG_USE_FACING = 0x8,
  EXFLAG_SCANNABLE = 0x10,
  EXFLAG_BEAMABLE = 0x20,
  EXFLAG_DOOR = 0x40,
  EXFLAG_DOOR_CLOSED = 0x80,
  EXFLAG_COMPANION_PLACED = 0x200,
  EXFLAG_INSTANCE = 0x400,
  EXFLAG_CONGLOM_MEMBER = 0x800,
  EXFLAG_HAS_STATUS = 0x1000,
  EXFLAG_INVULNERABLE = 0x2000,
  EXFLAG_TIME_LIMITED = 0x10000,
  EXFLAG_NOT_TARGETABLE = 0x20000,
  EXFLAG_CLEARED_WHEN_HIDDEN = 0x40000,
  EXFLAG_PRELOAD = 0x80000,
  EXFLAG_WALKABLE_BY_FILE = 0x100000,
  EXFLAG_POOL_FREE = 0x400000,
  EXFLAG_NONCRAWL = 0x800000,
  EXFLAG_COVER = 0x1000000,
  EXFLAG_DONT_OPTIMIZE = 0x2000000,
  EXFLAG_SCENE_ANIM_DRIVEN = 0x4000000,
  EXFLAG_SMALLCRAWL = 0x8000000,
  EXFLAG_AI_SEE_THRU = 0x10000000,
  EXFLAG_NEEDS_COMPUTE_SECTOR = 0x20000000,
  EXFLAG_MUSTCRAWL = 0x40000000,
  EXFLAG_SPECIAL_TARGET = 0x80000000
};

// The base of every placed object of a level. On a cache line boundary, so that what the
// collision pass reads of it fills its first four lines.
class alignas(64) entity : public bone
{
public:
  static constexpr unsigned num_entity_signals = 38;
  // Raised on the scripted camera by scripts and scene animations to pick the scene
  // rumble presets.
  enum rumble_signal : unsigned { RUMBLE_LOW = 11, RUMBLE_MEDIUM = 12, RUMBLE_HIGH = 13, RUMBLE_STOP = 14 };
  static const char* const entity_signal_names[num_entity_signals];
  enum entity_signal : unsigned short
  {
    DAMAGED = 1,
    DESTROYED = 2,
    USE_ITEM = 4,
    FOOTSTEP_L = 9,
    FOOTSTEP_R = 10,
    FADED_OUT = 29,
    SCENE_ANIM_FINISHED = 30,
    SCENE_ANIM_ENDING = 31,
    AI_NEW_THREAT = 33,
    AI_LOST_THREAT = 34,
    PICKED_UP = 35,
    PUT_DOWN = 36
  };
  static uint32_t visit_key;
  static uint32_t visit_key2;

  // The frame-delta record, made on first use: what movers reported this frame, and
  // where the entity and its capsule were when the world last cleared it.
  struct movement_info
  {
    // The delta's position row, its time, the last position and the flags lie together.
    po frame_delta;
    float frame_delta_time = 0.0f;
    vector3d last_position{0.0f, 0.0f, 0.0f};
    bool frame_delta_valid = false;
    bool last_frame_delta_valid = false;
    std::unique_ptr<capsule> last_capsule;

    movement_info();
    ~movement_info();
  };

  struct render_settings
  {
    color32 color{255, 255, 255, 255};
    vector3d scale{1.0f, 1.0f, 1.0f};
    float zbias = 1.0f;
  };

  // World-space box, made empty.
  struct bounding_box
  {
    vector3d vmin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    vector3d vmax{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  };

  // Carried items in the order they came, and the one used last.
  struct item_list
  {
    std::vector<item*> items;
    item* last_used = nullptr;
  };

  static constexpr int num_anim_slots = 15;
  static const char* const anim_slot_names[num_anim_slots];
  enum anim_slot_t : int
  {
    ANIM_PRIMARY_A = 0,
    ANIM_SCENE = 13
  };

  // The trees playing in the slots, and the stopped ones whose storage the next play in
  // any slot reuses. The record owns every tree it holds.
  struct anim_slot_record
  {
    anim_slot_record();
    ~anim_slot_record();
    anim_slot_record(const anim_slot_record&) = delete;
    anim_slot_record& operator=(const anim_slot_record&) = delete;

    entity_anim_tree* slots[num_anim_slots] = {};
    std::vector<entity_anim_tree*> released;
  };

  // Made by the first activation of a trail or a blur.
  struct motion_effect_struct
  {
    bool trail_ending = false;
    std::unique_ptr<motion_blur_info> blur;
    std::unique_ptr<motion_trail_info> trail;
    // Shared by every entity's trail drawing; they live while any entity does.
    static std::unique_ptr<spline> trail_spline;
    static std::unique_ptr<spline> trail_spline2;
  };

  // Extras that most entities never need.
  struct advanced_entity_ptrs
  {
    std::unique_ptr<render_settings> render;
    entity_anim* attached_anim = nullptr;
    std::unique_ptr<item_list> items;
    std::unique_ptr<anim_slot_record> anim_slots;
    portal* door_portal = nullptr;
    std::vector<const entity*> collision_ignore;
    std::unique_ptr<motion_effect_struct> motion;
  };

  // The regions reached by the flood in progress.
  static std::vector<region_node*> new_regions;

  entity(const entity_id& id, unsigned int flags);
  entity(const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // Reads the body of an ".ent" file.
  entity(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // The old-style file name + ".ent"; left open in my_fs for a derived reader unless closed.
  entity(const stringx& name, const entity_id& id, entity_flavor_t flavor, bool close_file);
  ~entity() override;

  virtual entity* make_instance(const entity_id& id, unsigned int flags) const;
  // Makes this entity an instance of the template.
  void copy_instance_data(const entity& from);

  // Entity files: the ".enx" to its end, one of its sections, one scene instance section.
  virtual void read_enx(chunk_file& f);
  virtual bool handle_enx_chunk(chunk_file& f, stringx& label);
  virtual bool parse_instance(const stringx& section, chunk_file& f);

  // Kept open by the old-style constructor for a derived class to go on reading.
  static chunk_file my_fs;
  // Nested "enx_include" files stop at this depth.
  static constexpr int max_enx_includes = 256;
  entity_pool* get_owning_pool() const { return owning_pool; }
  void set_owning_pool(entity_pool* p) { owning_pool = p; }

  // Signals.
  bool is_an_entity() const override { return true; }
  void construct_signal_list() override;
  const char* get_signal_name(unsigned short id) const override;
  static void register_signals();

  // Named values: the components are asked in a fixed order; the first that knows wins.
  virtual bool get_ifc_num(const pstring& name, float& out);
  virtual bool set_ifc_num(const pstring& name, float value);
  virtual bool get_ifc_vec(const pstring& name, vector3d& out);
  virtual bool set_ifc_vec(const pstring& name, const vector3d& value);
  virtual bool get_ifc_str(const pstring& name, stringx& out);
  virtual bool set_ifc_str(const pstring& name, const stringx& value);

  virtual void frame_advance(float dt);

  // Identity and kind.
  const entity_id& get_id() const { return id; }
  stringx get_name() const { return id.get_val(); }
  entity_flavor_t get_flavor() const { return flavor; }
  short get_anim_id() const { return anim_id; }
  void set_anim_id(short a) { anim_id = a; }
  short get_bone_idx() const { return bone_idx; }
  void set_bone_idx(short b) { bone_idx = b; }

  // Flag words.
  uint32_t get_flags() const { return flags; }
  uint32_t get_ext_flags() const { return ext_flags; }
  uint32_t get_lighting_flags() const { return lighting_flags; }
  bool get_flag(uint32_t f) const { return (flags & f) != 0; }
  bool get_ext_flag(uint32_t f) const { return (ext_flags & f) != 0; }
  void set_flag(uint32_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
  void set_ext_flag(uint32_t f, bool on) { ext_flags = on ? (ext_flags | f) : (ext_flags & ~f); }
  // The two animation-event flags, 0 and 1, that attack and handling animations raise at
  // their event point and the actions waiting on them clear.
  bool get_anim_event(int which) const { return (anim_events >> (which & 1)) & 1u; }
  void set_anim_event(int which, bool on)
  {
    const uint8_t bit = static_cast<uint8_t>(1u << (which & 1));
    anim_events = static_cast<uint8_t>(on ? (anim_events | bit) : (anim_events & ~bit));
  }
  void set_lighting_flag(uint32_t f, bool on) { lighting_flags = on ? (lighting_flags | f) : (lighting_flags & ~f); }
  virtual void set_flag_recursive(unsigned int mask, bool on) { set_flag(mask, on); }
  virtual void set_ext_flag_recursive(unsigned int mask, bool on) { set_ext_flag(mask, on); }
  void copy_flags(const entity& other);
  void copy_flags_from_flags(unsigned int f);

  virtual void set_created_entity_default_active_status();
  virtual void set_radius(float r)
  {
    if (r != radius)
      note_reach_changed();
    radius = r;
  }
  virtual float get_radius() const { return radius; }
  virtual bool is_time_limited() const { return get_ext_flag(EXFLAG_TIME_LIMITED); }
  virtual void set_time_limited(bool on) { set_ext_flag(EXFLAG_TIME_LIMITED, on); }
  virtual bool is_active() const { return get_flag(EFLAG_ACTIVE); }
  virtual void set_active(bool on) { set_flag(EFLAG_ACTIVE, on); }
  virtual bool get_forced_active() const { return false; }
  virtual bool are_collisions_active() const { return get_flag(EFLAG_COLLISIONS_ACTIVE); }
  virtual void set_collisions_active(bool on, bool update);
  virtual bool are_character_collisions_active() const;
  virtual bool are_terrain_collisions_active() const;
  virtual bool are_moving_terrain_only_collisions_active() const;
  virtual void set_character_collisions_active(bool on) { set_flag(EFLAG_CHARACTER_COLLISIONS, on); }
  virtual void set_terrain_collisions_active(bool on) { set_flag(EFLAG_TERRAIN_COLLISIONS, on); }
  virtual void set_moving_terrain_only_collisions_active(bool on) { set_flag(EFLAG_MOVING_TERRAIN_ONLY, on); }
  virtual bool is_sticky() const { return get_flag(EFLAG_STICKY); }
  virtual void set_sticky(bool on) { set_flag(EFLAG_STICKY, on); }
  virtual bool is_stationary() const { return !get_flag(EFLAG_MOVABLE); }
  virtual void set_stationary(bool on) { set_flag(EFLAG_MOVABLE, !on); }
  virtual bool is_walkable() const { return get_flag(EFLAG_WALKABLE); }
  virtual void set_walkable(bool on) { set_flag(EFLAG_WALKABLE, on); }
  virtual bool is_repulsion() const { return get_flag(EFLAG_REPULSION); }
  virtual void set_repulsion(bool on) { set_flag(EFLAG_REPULSION, on); }
  virtual bool is_visible() const { return get_flag(EFLAG_VISIBLE); }
  virtual void set_visible(bool on);
  virtual bool is_still_visible() const { return is_visible(); }
  virtual bool is_motion_blurred() const { return get_flag(EFLAG_MOTION_BLUR) && get_motion_blur(); }
  // Samples the relative transform every interval seconds into a ring of count (at most
  // the capacity of a record made earlier); value is kept with the record.
  virtual void activate_motion_blur(int value, int count, float interval);
  virtual void deactivate_motion_blur();
  const motion_blur_info* get_motion_blur() const { return motion_effects() ? motion_effects()->blur.get() : nullptr; }
  void release_motion_blur()
  {
    if (motion_effect_struct* fx = motion_effects())
      fx->blur.reset();
  }
  // One blur sample and one trail sample.
  virtual void record_motion();
  virtual bool is_motion_trailed() const { return get_flag(EFLAG_MOTION_TRAIL) && get_motion_trail(); }
  // A ribbon between two entities sampled every interval seconds into a ring of count (at
  // most the capacity of a record made earlier); flag does not change the drawing.
  virtual void activate_motion_trail(entity* tip, entity* base, color32 colour, int alpha, float interval, int count,
                                     bool flag);
  virtual void activate_motion_trail(entity* tip, entity* base, color32 tip_colour, color32 base_colour, int alpha,
                                     float interval, int count, bool flag);
  // A ribbon spanned length either side of e along a row of its transform (0 x, 1 y, 2 z;
  // x for any other).
  virtual void activate_motion_trail(entity* e, float length, int axis, color32 colour, int alpha, float interval,
                                     int count, bool flag);
  // The trail stops sampling and shrinks by one sample a render until it is gone.
  void deactivate_motion_trail();
  void kill_motion_trail();
  const motion_trail_info* get_motion_trail() const { return motion_effects() ? motion_effects()->trail.get() : nullptr; }
  bool is_motion_trail_ending() const { return motion_effects() && motion_effects()->trail_ending; }
  // The shared tip (0) and base (1) splines the last trail drawing filled.
  static const spline* get_trail_spline(int which);
  virtual bool get_externally_controlled() const { return get_flag(EFLAG_EXTERNALLY_CONTROLLED); }
  virtual bool get_in_use() const { return get_flag(EFLAG_IN_USE); }
  virtual void set_in_use(bool on) { set_flag(EFLAG_IN_USE, on); }
  virtual bool get_member_hidden() const { return get_flag(EFLAG_MEMBER_HIDDEN); }
  virtual void set_member_hidden(bool on) { set_flag(EFLAG_MEMBER_HIDDEN, on); }
  bool is_conglom_member() const { return get_ext_flag(EXFLAG_CONGLOM_MEMBER); }
  bool is_special_target() const { return get_ext_flag(EXFLAG_SPECIAL_TARGET); }
  void set_needs_compute_sector(bool on) { set_ext_flag(EXFLAG_NEEDS_COMPUTE_SECTOR, on); }
  void set_family_visible(bool visible, bool);

  // Neutral answers that physical kinds and cameras override.
  virtual capsule* get_damage_capsule() { return nullptr; }
  virtual capsule* get_updated_damage_capsule() { return nullptr; }
  virtual float get_inter_capsule_radius_scale() const { return 1.0f; }
  virtual float get_water_dist() const { return 1000.0f; }
  virtual float get_underwater_pct() const { return 0.0f; }
  virtual vector3d get_water_normal() const { return {0.0f, 0.0f, 0.0f}; }
  virtual float get_underwater_time() const { return 0.0f; }
  // The physics velocity plus this frame's reported movement; a child adds the motion
  // of its parent chain.
  virtual void get_velocity(vector3d* out) const;
  virtual void get_angular_velocity(vector3d* out) const;
  // The forward (third) axis of the absolute transform.
  void get_direction(vector3d* out) const;
  virtual void get_effective_collision_velocity(vector3d* out, const vector3d&) const { *out = {0.0f, 0.0f, 0.0f}; }
  virtual float get_effective_collision_mass(const vector3d&) const { return 0.0f; }
  virtual bool is_picked_up() const { return false; }
  virtual void phys_render() {}
  virtual void set_fade_away(bool) {}
  virtual bool get_fade_away() const { return false; }
  virtual bool add_position_increment(const vector3d&) { return false; }
  virtual void frame_done() {}
  // The scripted camera's operations; every other entity ignores them (the slides never
  // arrive). Slides: position, target, roll, speed; orbits: centre, radius, yaw, pitch.
  virtual void camera_set_target(const vector3d&) {}
  virtual void camera_set_roll(float) {}
  virtual void camera_set_collide_with_world(bool) {}
  virtual bool camera_slide_to(const vector3d&, const vector3d&, float, float) { return false; }
  virtual bool camera_slide_to_orbit(const vector3d&, float, float, float, float) { return false; }
  virtual void camera_orbit(const vector3d&, float, float, float) {}

  // Data.
  virtual vrxMesh* get_mesh() const { return mesh; }
  virtual visual_rep* get_vrep() const { return vrep; }
  // The visual rep's ending time; 0 without one.
  virtual float get_visrep_ending_time() const;
  bool has_mesh() const { return get_mesh() != nullptr; }
  region_node* get_region() const { return primary_region; }
  const std::set<region_node*>& get_regions() const { return regions; }
  virtual stringx get_filename() const { return stringx("\n"); }
  virtual stringx get_dirname() const { return stringx("\n"); }
  virtual bool has_dirname() const { return false; }
  virtual void set_recursive_age(float age) { info.age = age; }
  const frame_info& get_frame_info() const { return info; }
  // Texture-animation frame control: a visual rep's frame is locked only within its
  // animation; without one a mesh's frame is locked as given (-1 runs). Playing resumes
  // from the locked frame.
  virtual void ifl_lock(int frame);
  virtual void ifl_play();
  virtual void ifl_pause();
  // The bank's visual rep of that name (null when it is not loaded); the former rep is
  // left to its bank.
  void change_visrep(const stringx& name);
  int32_t get_mesh_ifl_frame() const { return mesh_ifl_frame; }

  collision_geometry* get_colgeom() const { return colgeom; }
  // Places the geometry at p, or at the collision root without one.
  virtual void update_colgeom(const po* p);
  // The geometry placed once per frame on first use (a shared-bank mesh never moves),
  // with the radius scale applied; null without one.
  virtual collision_geometry* get_updated_colgeom(const po* p, float radius_scale);
  virtual void invalidate_colgeom();
  virtual void get_closest_point_along_dir(vector3d* out, const vector3d& dir) const;
  vector3d get_updated_closest_point_along_dir(const vector3d& dir);
  bool has_entity_collision() const;
  bool has_camera_collision() const;
  virtual const po& get_colgeom_root_po() const { return get_abs_po(); }
  virtual const entity* get_colgeom_root() const { return this; }
  virtual vector3d terrain_position() const { return get_abs_position(); }
  virtual float terrain_radius() const { return get_visual_radius(); }
  virtual vector3d get_visual_center() const;
  virtual float get_visual_radius() const;

  // Regions and sectors.
  virtual void compute_sector(terrain& t, bool precise);
  void _intersect(region_node* node, bool precise);
  void _update_regions();
  void add_region(region_node* node);
  virtual void add_me_to_region(region* r);
  virtual void remove_me_from_region(region* r);
  void remove_from_regions();
  void remove_from_terrain();
  virtual void force_region(region_node* node);
  virtual void force_current_region();
  virtual void unforce_regions();
  virtual void force_regions(entity* other);
  void _set_region_forced_status();
  region_node* get_primary_region() const;
  // For a bone, which takes its region from its parent.
  void set_primary_region(region_node* r) { primary_region = r; }
  region_node* update_region(bool parent_current);
  bool is_in_active_region() const;
  bool are_regions_forced() const { return get_flag(EFLAG_REGIONS_FORCED); }
  float get_last_sector_key() const { return last_sector_key; }

  // Doors fill a portal and open and close it.
  bool is_door() const { return get_ext_flag(EXFLAG_DOOR); }
  bool is_door_closed() const { return get_ext_flag(EXFLAG_DOOR_CLOSED); }
  void set_door(bool on);
  void set_door_closed(bool closed);
  // Finds the portal a door fills; called when the level starts.
  void find_door_portal(terrain& t);
  portal* get_door_portal() const { return adv_ptrs ? adv_ptrs->door_portal : nullptr; }

  // What the region lists keep the entity for.
  virtual bool possibly_active() const;
  // A visual whose textures animate; frame counts of visuals come with the visual reps.
  virtual bool possibly_aging() const;
  virtual void region_update_poss_active();
  virtual void region_update_poss_render();
  virtual void region_update_poss_collide();

  const bounding_box* get_bounding_box() const { return bbox.get(); }
  // Widens the box by the collision mesh's vertices at the present pose.
  virtual void compute_bounding_box();
  virtual vector3d get_detonate_position() const { return get_abs_position(); }
  bool is_on_floor() const { return get_abs_po().m[1][1] > 0.8f; }

  // Animation: at most one attached binding, which a binding of higher priority displaces.
  bool attach_anim(entity_anim* a);
  void detach_anim();
  entity_anim* get_attached_anim() const { return adv_ptrs ? adv_ptrs->attached_anim : nullptr; }

  // Animation slots. A tree's priority is its slot number; loops is its loop count (-1
  // endless). A slot outside 0 to 14 is refused with a report. Playing by name needs the
  // animation loaded into the world's cache first.
  // Loads the file, under the entity's directory name when it has one.
  void load_anim(const stringx& name) const;
  entity_anim_tree* play_anim(int slot, const stringx& name, float start, unsigned int flags, short loops);
  entity_anim_tree* play_anim(const stringx& name, float start, unsigned int flags, short loops);
  // Slot 0, starting a quarter of a second early.
  entity_anim_tree* play_loop_anim(const stringx& name, unsigned int flags, short loops);
  entity_anim_tree* play_anim(int slot, const stringx& name_a, const stringx& name_b, float weight_a, float weight_b,
                              float start, unsigned int flags, short loops);
  // The cores, for callers that hold their track trees. The same tree replayed while it
  // runs restarts in place (turning round where it stands when only the direction
  // changed); anything else rebuilds the slot's tree, or a stopped one, in place.
  entity_anim_tree* play_anim(int slot, const stringx& name, const entity_track_tree& tree, float start,
                              unsigned int flags, short loops);
  entity_anim_tree* play_anim(int slot, const stringx& name, const entity_track_tree& a, const entity_track_tree& b,
                              float weight_a, float weight_b, float start, unsigned int flags, short loops);
  // The slot's tree while it is attached, else null.
  entity_anim_tree* get_anim_tree(int slot) const;
  void kill_anim(int slot);
  // True without an attached tree.
  bool anim_finished(int slot) const;
  // An attached tree within its fade time of its end.
  bool anim_fading(int slot) const;
  // Takes a stopped tree out of its slot onto the released list; the lower slots take
  // back the channels it had.
  void clear_anim(entity_anim_tree* tree);
  const anim_slot_record* get_anim_slots() const { return adv_ptrs ? adv_ptrs->anim_slots.get() : nullptr; }
  // What advances the entity's trees in place of the world (the widget that shows it);
  // null for the world.
  void set_anim_owner(anim_list_owner* owner) { anim_owner = owner; }
  anim_list_owner* get_anim_owner() const { return anim_owner; }

  // Movement record. A report follows any earlier one of the frame and keeps the last
  // time step; reports with dt <= 0 are ignored.
  virtual void set_frame_delta(const po& delta, float dt);
  virtual void set_frame_delta_trans(const vector3d& t, float dt);
  virtual bool is_frame_delta_valid() const { return movement && movement->frame_delta_valid; }
  virtual bool is_last_frame_delta_valid() const { return movement && movement->last_frame_delta_valid; }
  virtual const po& get_frame_delta() const { return movement ? movement->frame_delta : po_identity_matrix; }
  float get_frame_delta_time() const { return movement ? movement->frame_delta_time : 0.0f; }
  virtual const capsule* get_last_capsule() const { return movement ? movement->last_capsule.get() : nullptr; }
  // Starts the frame: the delta is cleared and the present pose becomes the last one.
  virtual void invalidate_frame_delta();
  // Where the entity stood when the record was last cleared; its position without one.
  virtual vector3d get_last_position() const;
  // Takes back the part of this frame's delta that runs into a surface of normal n.
  void cancel_animated_movement(const vector3d& n, float amount);
  // Turns the forward axis towards the target, keeping the position and no roll.
  void look_at(const vector3d& target);

  // Render settings.
  vector3d get_render_scale() const;
  virtual void set_render_color(color32 c);
  virtual void set_render_scale(const vector3d& s);
  virtual void set_render_zbias(float z);
  const render_settings* get_render_settings() const { return adv_ptrs ? adv_ptrs->render.get() : nullptr; }
  // The render colour in channels of 0 to 1; white without render settings.
  color get_render_tint() const;
  bool has_advanced_ptrs() const { return adv_ptrs != nullptr; }

  // Kind predicates: each kind answers its own.
  virtual bool is_a_beam() const { return false; }
  virtual bool is_a_camera() const { return false; }
  virtual bool is_a_station_camera() const { return false; }
  virtual bool is_a_game_camera() const { return false; }
  virtual bool is_a_jorby_camera() const { return false; }
  virtual bool is_a_mouselook_camera() const { return false; }
  virtual bool is_a_sniper_camera() const { return false; }
  virtual bool is_a_conglomerate() const { return false; }
  virtual bool is_a_turret() const { return false; }
  virtual bool is_a_ladder() const { return false; }
  virtual bool is_a_light_source() const { return false; }
  virtual bool is_a_limb_body() const { return false; }
  virtual bool is_a_marker() const { return false; }
  virtual bool is_a_rectangle_marker() const { return false; }
  virtual bool is_a_cube_marker() const { return false; }
  virtual bool is_a_crawl_marker() const { return false; }
  virtual bool is_a_particle_generator() const { return false; }
  virtual bool is_a_physical_entity() const { return false; }
  virtual bool is_a_crate() const { return false; }
  virtual bool is_an_item() const { return false; }
  virtual bool is_a_switch() const { return false; }
  virtual bool is_a_visual_item() const { return false; }
  virtual bool is_a_handheld_item() const { return false; }
  virtual bool is_a_gun() const { return false; }
  virtual bool is_a_thrown_item() const { return false; }
  virtual bool is_a_melee_item() const { return false; }
  virtual bool is_a_morphable_item() const { return false; }
  virtual bool is_a_projectile() const { return false; }
  virtual bool is_a_rigid_body() const { return false; }
  virtual bool is_a_grenade() const { return false; }
  virtual bool is_a_rocket() const { return false; }
  virtual bool is_a_scanner() const { return false; }
  virtual bool is_a_sky() const { return false; }

  // Once after the level is loaded.
  virtual void initialize();
  // After the level is loaded: a level-of-detail mesh lets go of the data only its build
  // needed.
  virtual void optimize();
  // Takes a pooled entity back into use with new flags.
  virtual void acquire(unsigned int flags);
  // Before a pooled entity goes back to its pool: its single animation lets go and it
  // leaves every region.
  virtual void release();
  // Kept for the kinds; the entity itself does nothing here.
  void check_nonstatic() {}
  virtual void render_heart(float, unsigned int, light_manager*, unsigned int, float) {}
  // Queues the graphics mesh with the render colour (times alpha), scale, z bias and
  // locked texture frame; passes: 0x1 opaque, 0x2 translucent.
  virtual void render(float detail, unsigned int passes, float alpha);
  // The parameters and the transform render queues the mesh with.
  void make_render_params(float alpha, vrxRenderParams& params, po& at) const;
  instance_render_info instance_record(float alpha) const;
  // The passes (0x1 opaque, 0x2 translucent) the entity is drawn in.
  virtual unsigned int render_passes_needed() const;
  // Draws the trail into a scratch mesh in the translucent pass; an ending trail shrinks here.
  virtual void render_trail(float detail, unsigned int passes, float alpha);
  // One triangle of the scratch mesh being built; a takes ca, b takes cc and c takes cb.
  virtual void render_trail(vector3d a, vector3d b, vector3d c, color32 ca, color32 cb, color32 cc, bool flag);

  // The entity's light set; without one its parent's, up the chain; null when none.
  virtual light_manager* get_light_set() const;
  // Made once, with one light at most; an existing set is kept.
  light_manager* create_light_set();
  // The entity's own light set, not a parent's; null when it has none.
  light_manager* get_own_light_set() const { return light_set.get(); }
  // The light set's maximum becomes the smaller of n and 3; nothing without a light set.
  void set_max_lights(unsigned int n);
  // Light-source settings: an entity that is no light source refuses them with a report
  // naming it, the queries answering black or 0.
  virtual const color& get_color() const;
  virtual void set_color(const color& c);
  virtual const color& get_additive_color() const;
  virtual void set_additive_color(const color& c);
  virtual float get_near_range() const;
  virtual void set_near_range(float r);
  virtual float get_cutoff_range() const;
  virtual void set_cutoff_range(float r);
  virtual void add_light_category(int c);
  virtual void remove_light_category(int c);

  // The age that drives the entity's texture animations, in seconds.
  float get_age() const { return info.age; }
  void set_age(float age) { info.age = age; }
  void rebirth() { info.age = 0.0f; }
  virtual void advance_age(float dt) { info.age += dt; }
  // Whether the entity may fade with distance: never while the developer option is off or
  // without a visual rep.
  virtual bool get_distance_fade_ok() const;
  // Forgets the visual rep; its bank keeps it.
  void delete_visrep() { vrep = nullptr; }
  // The sound component's emitter; the component is made when missing.
  unsigned int get_emitter();

  // Carried items; the entity disposes of them. add_item is false when the item merged
  // into a like item already carried (its count then moves there) or is carried already.
  virtual bool add_item(item* it);
  int get_num_items() const { return has_item_list() ? static_cast<int>(adv_ptrs->items->items.size()) : 0; }
  // Null past the end.
  item* get_item(unsigned int i) const;
  item* find_like_item(item* it) const;
  item* find_item_by_name(const stringx& name) const;
  // The first hand-held item of that id.
  item* find_item_by_id(const stringx& id) const;
  item* get_last_item_used() const { return has_item_list() ? adv_ptrs->items->last_used : nullptr; }
  // The same for callers that know items only as entities: the item at the index (null
  // when it names none), its count (0 then), the first of that name.
  entity* get_item_entity(unsigned int i) const;
  int get_item_count(unsigned int i) const;
  entity* find_item_entity_by_name(const stringx& name) const;
  entity* find_item_entity_by_id(const stringx& id) const;
  entity* get_last_item_entity_used() const;
  // Gives the entity as an item; false when it is none, merged into a like item or was carried.
  bool add_item_entity(entity* e);
  // Hands each item with a count (or a radio detonator) to the receiver, or drops it
  // around the entity without one; brain weapons and used-up items go back to their pool
  // or are destroyed. The list is left empty.
  void disgorge_items(entity* receiver);
  // Applies the item's effects to this entity and raises USE_ITEM.
  virtual void use_item(item* it);
  // The same for an item known as an entity; an entity that is no item is not used.
  void use_item_entity(entity* e);

  void set_colgeom(collision_geometry* g);

  // Damage reaches entities through their damage component; kinds may override this.
  virtual void apply_damage(int, const vector3d&, const vector3d&, int, entity*, int) {}
  // Whether a blow from p0 to p1 hits the entity; hit point and normal (either may be
  // null) on a hit.
  virtual bool test_combat_target(const vector3d& p0, const vector3d& p1, vector3d* hit, vector3d* normal,
                                  float min_radius, bool accurate) const;
  bool is_hero() const;

  // Applies the bits of a placement's creation status word that the maker leaves.
  void process_extra_scene_flags(unsigned int status);
  // Takes the other's mesh as its own.
  void copy_visrep(entity* other);
  // Marks the entity for preloading.
  virtual void preload();
  // Sets or clears bits of a mesh collision geometry's flags; kinds with members pass it on.
  virtual void set_colgeom_flag_recursive(unsigned int bits, bool on);
  // The entity, or the first ancestor that is no conglomerate member.
  entity* get_conglom_owner();
  void signal_error(unsigned id, const stringx& message) const override;
  // Footsteps play the sound component's groups.
  virtual void add_signal_callbacks();

  // Search bits that ask for a clear line of sight from the point, and the query bit
  // each adds to it; the last only joins a test another one asks for.
  enum search_sight_bit : uint32_t
  {
    SEARCH_SIGHT_SKIP_CAPSULES = 0x8000000,
    SEARCH_SIGHT_TERRAIN = 0x10000000,
    SEARCH_SIGHT_ENTITIES = 0x20000000,
    SEARCH_SIGHT_BEAMABLE = 0x40000000,
    SEARCH_SIGHT_BLOCKERS = 0x80000000
  };
  // Searches. The entities found stay in found_entities, in the order found, until the
  // next search from any entity: searches do not nest.
  static std::unique_ptr<std::vector<entity*>> found_entities;
  // Within the radius of the point through the regions the sphere reaches from start
  // (the point's region when null), each once; respect_closed stops at closed portals.
  // The line-of-sight bits drop an entity whose line from the point is blocked by
  // something else. The count found.
  int find_entities(int search_flags, const vector3d& point, float radius, region_node* start,
                    bool respect_closed);
  // Every entity of the world's list that matches.
  int find_entities(int search_flags);
  static void destroy_static_entity_pointers();

  // Life.
  virtual void suspend();
  virtual void unsuspend();
  virtual bool is_alive() const;
  virtual bool is_dying() const { return false; }
  virtual bool is_alive_or_dying() const { return is_alive() || is_dying(); }
  virtual float get_hit_points() const;
  virtual float get_full_hit_points() const;
  bool match_search_flags(int f) const;
  virtual bool allow_targeting() const { return !get_ext_flag(EXFLAG_NOT_TARGETABLE); }

  // Entities this one never collides with; each is listed once.
  void add_collision_ignorance(const entity* e);
  void remove_collision_ignorance(const entity* e);
  void clear_collision_ignorance();
  bool ignores_collisions_with(const entity* e) const;

  // Components, owned by the entity. A new one replaces and frees the former. The brain is
  // the AI's: made where the caller knows the AI's class, or by the AI for an entity file.
  template <class A = ai_interface>
  A* create_ai_ifc()
  {
    destroy_ai_ifc();
    A* brain = new A(this);
    adopt_brain(brain, brain);
    return brain;
  }
  // Takes the brain just made as the entity's own: one object, as the AI's class and as
  // the component the entity frees.
  void adopt_brain(ai_interface* brain, entity_interface* component);
  animation_interface* create_animation_ifc();
  damage_interface* create_damage_ifc();
  physical_interface* create_physical_ifc();
  script_data_interface* create_script_data_ifc();
  sound_interface* create_sound_ifc();
  time_interface* create_time_ifc();
  box_trigger_interface* create_box_trigger_ifc();
  void destroy_ai_ifc();

  ai_interface* ai_ifc() const { return ai; }
  animation_interface* animation_ifc() const { return animation; }
  damage_interface* damage_ifc() const { return damage; }
  physical_interface* physical_ifc() const { return physical; }
  script_data_interface* script_data_ifc() const { return script_data; }
  sound_interface* sound_ifc() const { return sound; }
  time_interface* time_ifc() const { return time; }
  box_trigger_interface* box_trigger_ifc() const { return box_trigger; }
  bool has_ai_ifc() const { return ai != nullptr; }
  bool has_damage_ifc() const { return damage != nullptr; }
  bool has_physical_ifc() const { return physical != nullptr; }
  bool has_time_ifc() const { return time != nullptr; }

  // Starts the level script's global function "<name>(entity)" (lower case) for this
  // entity; the new thread, or null.
  vm_thread* spawn_entity_script_function(const stringx& name) const;
  // Starts the level script's function of that full signature ("name(entity)", lower-cased)
  // with this entity as its argument, at once when asked, else with the next script pass;
  // the thread's id, 0 when none started (a missing function is reported).
  uint32_t start_script_thread(const stringx& signature, bool run_now) const;
  // Whether the level script's thread of that id still runs.
  static bool script_thread_running(uint32_t id);

  // The factor this entity's time runs at: its time component's, else the world's.
  float get_time_dilation() const;

  // The shared trail splines exist while any entity does.
  static int trail_spline_refs() { return b_spline_ref; }

protected:
  vm_thread* start_script_function(const stringx& signature) const;
  void _construct(const entity_id& id, entity_flavor_t flavor, short animation_id, unsigned int flags, const po& p);
  void destruct();
  advanced_entity_ptrs& advanced_ptrs();
  motion_effect_struct* motion_effects() const { return adv_ptrs ? adv_ptrs->motion.get() : nullptr; }
  motion_effect_struct& motion_effects_record();
  motion_trail_info& start_motion_trail(int count);
  void record_trail_sample(motion_trail_info& t);
  // The trail's live tip and base points; false when an entity it hangs on has left the world.
  bool trail_end_points(const motion_trail_info& t, vector3d& tip, vector3d& base) const;
  movement_info& movement_record();
  void open_movement_record();
  void release_colgeom();
  void read_ent_body(chunk_file& f);
  void read_collide(chunk_file& f);
  void read_old_style_file(const stringx& name, bool close_file);
  void attach_collision_mesh(const stringx& path);
  void finish_loading_geometry();
  void switch_collisions_on();
  void include_enx(chunk_file& f);
  void refuse_light_operation() const;
  void read_collision_flags(chunk_file& f);
  void read_collision_data(chunk_file& f);
  void read_capsule_data(chunk_file& f, bool effective);
  void read_flag_section(chunk_file& f, const char* section, bool lower_case,
                         bool (entity::*apply)(const stringx& label));
  bool apply_action_flag(const stringx& label);
  bool apply_entity_flag(const stringx& label);
  bool apply_door_flag(const stringx& label);
  void read_scan_flags(chunk_file& f);
  void read_min_detail(chunk_file& f);
  void read_animation_section(chunk_file& f);
  void read_lighting(chunk_file& f);
  void read_items(chunk_file& f);
  void read_flags_section(chunk_file& f);
  void read_non_ai_weapons(chunk_file& f);
  bool read_instance_entity(chunk_file& f);
  void read_instance_items(chunk_file& f);
  void add_weapon(entity* made, const stringx& name, const char* what, const chunk_file& f, bool common);
  void copy_items(const entity& from);
  stringx collision_error_prefix(const chunk_file& f) const;
  void make_physics_from_file();
  bool has_item_list() const { return adv_ptrs && adv_ptrs->items; }
  void dispose_items();
  void drop_item(item* it);
  anim_slot_record& anim_slots_record();
  entity_anim_tree* play_in_slot(int slot, const stringx& name, const entity_track_tree& a,
                                 const entity_track_tree* b, float weight_a, float weight_b, float start,
                                 unsigned int flags, short loops, bool* restarted);
  entity_anim_tree* play_by_names(int slot, const stringx& name_a, const stringx* name_b, float weight_a,
                                  float weight_b, float start, unsigned int flags, short loops);
  void stop_anim_tree(entity_anim_tree* tree);
  void kill_anim_slots();
  bool valid_anim_slot(int slot, const char* what) const;
  int get_random_ifl_frame_boost() const;

public:
  // Equal to visit_key once the pass in progress (the world's frame, an animation
  // binding, a query) has handled the entity.
  uint32_t visit_stamp = 0;
  // Equal to visit_key2 once the search or collision attempt in progress has examined it.
  uint32_t search_stamp = 0;

protected:
  // What the collision pass reads of every entity comes first, right after the bone's
  // placement; the rest follows.
  uint32_t flags = 0;
  uint32_t ext_flags = 0;
  float radius = 0.0f;
  collision_geometry* colgeom = nullptr;
  std::unique_ptr<bounding_box> bbox;
  physical_interface* physical = nullptr;
  std::unique_ptr<movement_info> movement;
  ai_interface* ai = nullptr;
  std::unique_ptr<advanced_entity_ptrs> adv_ptrs;
  uint32_t lighting_flags = 0;
  entity_flavor_t flavor = ENTITY;
  entity_id id;
  int32_t mesh_ifl_frame = -1;
  frame_info info;
  float last_sector_key = 3.4028235e38f;
  short bone_idx = -1;
  short anim_id = -1;
  uint8_t anim_events = 0;
  vrxMesh* mesh = nullptr;
  visual_rep* vrep = nullptr;
  region_node* primary_region = nullptr;
  std::set<region_node*> regions;
  entity_interface* ai_part = nullptr;
  animation_interface* animation = nullptr;
  damage_interface* damage = nullptr;
  script_data_interface* script_data = nullptr;
  sound_interface* sound = nullptr;
  time_interface* time = nullptr;
  box_trigger_interface* box_trigger = nullptr;
  refptr<light_manager> light_set;
  entity_pool* owning_pool = nullptr;
  anim_list_owner* anim_owner = nullptr;

private:
  static int b_spline_ref;
  static int include_depth;
  // Counted against what scripts may make.
  [[no_unique_address]] counted_made<made_kind::entity> made;
};

// The image-file-list boosts new entities start their animated textures at.
extern int random_ifl_frame_boost_table[256];
extern unsigned int g_iflrand_counter;
void init_random_ifl_frame_boost_table();

// While false no conglomerate (the hero among them) draws its shadow.
extern bool player_shadows_enabled;
