#pragma once

// The world's data and the steps of its frame, render, collision pass and scene loading,
// which only world/ includes; the world's face is world/world_dynamics_system.h.

#include "core/path_graph.h"
#include "core/stringx.h"
#include "core/vector.h"
#include "entity/anim/scene_anim.h"
#include "script/script_manager.h"
#include "world/particle_cleaner.h"
#include "world/collide_grid.h"
#include "geometry/collision_geometry.h"
#include "world/controller.h"
#include "world/material_set.h"
#include "world/motion_object.h"
#include "geometry/region.h"
#include "world/render_data.h"
#include "world/slot_list.h"
#include "entity/sound_group.h"
#include "visual/light_manager.h"
#include "world/world_dynamics_system.h"
#include "world/world_physics.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class collision_proxy;
class ett_manager;

struct surface_type_info
{
  stringx name;
  std::vector<sound_group> sound_groups;
  stringx effect_name;
  float effect_value = 0.0f;
};

struct crawl_box
{
  int type = 0;
  vector3d position{0.0f, 0.0f, 0.0f};
  convex_box box;
  bool forced = false;
};

struct camera_box
{
  vector3d position{0.0f, 0.0f, 0.0f};
  convex_box box;
  std::vector<region_node*> regions;
  bool enabled = true;
};

// Whether e and o are two capsules, neither a shared mesh's owner, placed at the scale the
// pair check gives them and with bounds apart: the check would then change nothing and find
// nothing, so the pass leaves the pair out.
bool capsules_clear(const entity* e, const entity* o);
// The same, or with bounds that touch but cores out of each other's reach, e's the first of
// the check; the pass leaves such pairs out too.
bool capsules_apart(const entity* e, const entity* o);
// The same with each entity's capsule already looked up (null for another shape).
bool capsules_apart(const entity* e, const collision_capsule* a, const entity* o, const collision_capsule* b);
// Set by every pair check: whether one of the pair is an unmoving mesh resolved as
// terrain, and the world base point of the pair's capsule.
extern bool terrain_collision;
extern vector3d abs_base_point;

// The running level behind its face: its lists, terrain, scripts, cameras and collision
// pass, and the steps that work on them; the face's calls reach it through `world`.
struct world_state
{
  explicit world_state(world_dynamics_system& owner);
  ~world_state();
  world_state(const world_state&) = delete;
  world_state& operator=(const world_state&) = delete;

  static constexpr int max_players = world_dynamics_system::max_players;
  using free_camera_set = world_dynamics_system::free_camera_set;
  using entity_preload_pair = world_dynamics_system::entity_preload_pair;

  // Frame steps, in the order they run (world_frame.cpp).
  void frame_poll_style_and_lip_sync(float dt);
  void frame_advance_clocks(float dt);
  void frame_expire_time_limited(float dt);
  void frame_clear_lists();
  void frame_collect_guaranteed_active();
  void frame_collect_region_entities(float dt);
  void frame_run_scripts(float dt);
  void frame_advance_anim_trees(float dt);
  void frame_advance_ai(float dt);
  void frame_advance_generators(float dt);
  void frame_advance_controllers(float dt);
  void frame_advance_motion_controls(float dt);
  void frame_advance_entities(float dt);
  void frame_check_item_pickups();
  void frame_done_entities();
  void frame_update_triggers();
  void frame_update_child_regions();
  void frame_switch_camera_boxes();
  void frame_update_ai_paths_and_particles(float dt);
  void sort_region_entity(entity* e, float dt);
  // Hands back the entities whose scene track finished and raises the two scene signals.
  void update_entities();

  // Render steps (world_render.cpp).
  // The region walk with the rectangle narrowed at every portal.
  void _build_render_data_regions(render_data& data, region_node* node, const rectf& rect, camera& cam, int player);
  // The walk entering each region once, every record keeping the whole screen.
  void _build_render_data_regions_fast(render_data& data, region_node* node, const rectf& rect, camera& cam,
                                       int player);
  void _build_render_data_ents(render_data& data, camera& cam, int player);
  void _determine_visible_entities(render_data& data, region_node* node, const po& cam_po, camera& cam, int player);
  render_data::region_info& arrive(render_data& data, region_node* node, const rectf& rect);
  void clear_rendered_marks();
  region_node* render_start_region(const camera& cam, int player) const;
  void spray_paint(int player);
  entity* lighting_entity() const;
  void queue_region_meshes();
  void queue_region_lights();
  // Fills the entity's light set (when it has one) with the nearest lights of its regions,
  // up to its maximum, and gives it a light context of them for this render.
  void choose_lights(entity& e);

  // Collision pass steps (world_collision.cpp).
  void do_entity_to_entity_collisions(float dt);
  // The current entity against the current region's static boxed entities, and against
  // its other colliding entities; whether it touched something that asks for another try.
  bool do_entity_to_entity_collisions_world_phase(float dt);
  bool do_entity_to_entity_collisions_entity_phase(float dt);
  void do_entity_to_bsp_collisions(float dt);
  // While a world frame or the collision pass runs, the list indices, in list order, of the
  // candidates of the region's collide list that may come within their own extent of the
  // segment, but those of the kinds of collide_grid `leave_out` names (those the query never
  // takes); null where no grid can tell, and then every candidate must be tried. In the pass
  // only a query that leaves capsules out asks, and no brain is left out.
  const std::vector<int>* collide_candidates_near_segment(const region& r, const vector3d& a, const vector3d& b,
                                                          unsigned leave_out);
  void collide_with_regions(entity* e, int pass, float dt);
  // One attempt of the current entity in its regions, up to the first that asks for another.
  bool collide_in_regions(const std::set<region_node*>& regions, int pass, float dt);
  bool collide_in_region(region_node* node, int pass, float dt);
  void revert_after_unresolved_attempts(entity* e);
  void collide_with_terrain(entity* e);
  void forget_in_collisions(entity* e);
  // The region's grid of the collision pass, caught up with what moved; null outside the pass
  // or for a list too short to bucket.
  collide_grid* current_grid(const region& r);
  // The region's grid of the frame's searches outside the collision pass, caught up with
  // what moved or changed its reach; null outside a world frame or for a short list.
  collide_grid* frame_grid(const region& r);
  // A new stretch of the frame's change log: the frame's grids are built again.
  void begin_frame_epoch();
  // The region's boxed entities bucketed for the collision pass.
  box_grid* current_box_grid(const region& r);

  // Scene files (world_scene.cpp, world_level.cpp).
  void parse_scene(chunk_file& file, const stringx& folder, bool is_companion);
  // Opens name + extension; an empty name, with a report, when the file is not there.
  stringx wds_open(chunk_file& file, const stringx& name, const stringx& extension, int mode);
  // Links the level's scripts and starts the global object and the pause menu; the hero,
  // cameras and the rest of the level's setup come with their subsystems.
  void load_hero_and_so_forth(const stringx& hero_name);
  // The hero loading's script steps: link, the global object and its first scripts; the
  // pause menu.
  void link_level_scripts();
  void start_pause_menu();
  void add_entity_preload_script(entity* e, const stringx& file);
  // Runs the first hero's pair and takes it out; the others wait.
  void spawn_hero_preload_scripts();
  void run_preload_pair(const entity_preload_pair& pair);
  // A camera that may move at that place, its turn and move controls and the mouse-look
  // controller driving them, all joined to the world.
  free_camera_set make_free_camera_set(const char* id, const vector3d& where);
  static void advance_free_camera_set(const free_camera_set& set, float dt);
  // A camera or queued entity that goes away leaves the slots and the queue.
  void forget_camera(entity* e);

  // The path-graph system and the level queries it asks through its hooks.
  void start_path_graphs();
  void end_path_graphs();

  void free_scene_anim(scene_anim& s);
  void hand_back(scene_anims_info& record);
  void delete_or_release(entity* e);
  // The entity maker's finishing step, or the entity list alone without a maker.
  void finish_built(entity* e);

  world_dynamics_system& world;

  std::vector<entity*> child_entities;
  std::vector<std::unique_ptr<force_generator>> generators;
  particle_cleaner particles;
  std::vector<std::unique_ptr<motion_control_system>> motion_controls;
  std::vector<std::unique_ptr<controller>> controllers;
  std::vector<std::unique_ptr<material_set>> material_sets;
  std::vector<entity_anim_tree*> anim_trees;
  // The level's animation track trees; it outlives every entity's trees.
  std::unique_ptr<ett_manager> anim_track_manager;
  slot_list<entity> entities;
  std::vector<crawl_box*> crawl_boxes;
  std::vector<camera_box*> camera_boxes;
  slot_list<entity> items;
  // Every light source, also on the entity list.
  std::vector<light_source*> light_sources;
  // Every turret, also on the entity list.
  std::vector<entity*> turrets;
  std::vector<entity*> guaranteed_active;
  std::vector<ent_time_limit> time_limited;
  std::map<int, surface_type_info> surface_types;
  std::unique_ptr<terrain> the_terrain;
  entity* heroes[max_players] = {};
  int num_players = 0;
  // The entities read from files, by template key, which copies are made from.
  std::map<stringx, entity*> templates;
  script_manager scripts;
  bool loading_from_scn_file = false;
  stringx script_file_name;
  std::vector<entity*> active_entities;
  std::vector<entity*> collision_candidates;
  float frame_time = -999.0f;
  RenderOptimizations render_options;
  render_data rdata;
  vector4d fog_color{1.0f, 1.0f, 1.0f, 1.0f};
  float fog_near = 10000.0f;
  float fog_far = 10000.0f;
  float fog_range_low = 0.0f;
  float fog_range_high = 1.0f;
  float global_time_dilation = 1.0f;
  std::unique_ptr<LipSyncMngr> lip_sync;
  std::unique_ptr<jorby_camera> jorby_cam_entity;
  std::map<std::string, std::unique_ptr<scene_anim>> scene_anims;
  unsigned int scene_anim_play_counter = 0;
  std::vector<scene_anims_info> scene_anims_playing;
  // The dilation in force when the last scene animation started.
  static float s_saved_time_dilation;
  bool jorby_cam_on = false;
  std::unique_ptr<ai_polypath> polypath;
  script_object* pause_menu_object = nullptr;
  camera* player_cameras[max_players] = {};
  camera* mouselook_cam = nullptr;
  camera* ai_cam = nullptr;
  camera* sniper_cam = nullptr;
  camera* interp_cam = nullptr;
  free_camera_set user_camera_set;
  free_camera_set scene_analyzer_camera_set;
  std::vector<entity_preload_pair> preload_queue;
  script_object::instance* pause_menu_instance = nullptr;
  world_physics physics{world};
  std::unique_ptr<collision_proxy> proxy_entity;
  std::unique_ptr<entity> origin_entity;
  bool proxy_pair_checks = false;
  // Which entity of the pair last checked is resolved as terrain: 1 the first, 2 the
  // second, 0 neither. A check changes nothing the terrain test reads.
  int terrain_side = 0;
  // Working state of the collision pass; other is the last entity the current one touched.
  struct collision_scratch
  {
    entity* current = nullptr;
    region* current_region = nullptr;
    float search_radius = 0.0f;
    entity* other = nullptr;
    // Whether the current entity meets the boxed entities in this pass: its
    // are_terrain_collisions_active() in the first pass, which no response changes.
    bool terrain_active = false;
    // The speed the pass read for velocity_owner, kept until a check finds a touch, after
    // which a response may change it.
    const entity* velocity_owner = nullptr;
    float speed = 0.0f;
  } scratch;
  // The length of the entity's velocity: the one kept in the scratch while it holds, else
  // read afresh.
  float speed_of(const entity& e) const;
  // The regions' collide lists bucketed for one kind of search, and the grid of the region
  // searched last, which the next search most often asks for again.
  struct grid_cache
  {
    std::unordered_map<const region*, collide_grid> grids;
    const region* last_region = nullptr;
    collide_grid* last = nullptr;
    // The region's grid, caught up with the log while it holds the region's list as bucketed
    // in `epoch`, else bucketed afresh.
    collide_grid& caught_up(const region& r, const std::vector<const bone*>& log, unsigned epoch);
  };
  // The grids of the collision pass, the bones' change log they follow while it runs, and the
  // candidates of the latest searches.
  grid_cache collide_grids;
  std::unordered_map<const region*, box_grid> box_grids;
  const region* last_box_grid_region = nullptr;
  box_grid* last_box_grid = nullptr;
  std::vector<const bone*> moved_bones;
  bool in_collision_pass = false;
  // While a world frame runs outside the collision pass: the regions' collide lists
  // bucketed for its segment queries, and the log of the bones that moved or changed
  // their reach, which they follow. The pass logs in its own, so the frame's grids do not
  // outlive it: each stretch of the frame the log covers is an epoch of its own.
  grid_cache frame_grids;
  std::vector<const bone*> frame_changes;
  bool in_world_frame = false;
  unsigned frame_epoch = 0;
  // Off, every search walks its whole list: the reference the grids' answers are held to.
  bool bucketed_searches = true;
  unsigned collision_pass = 0;
  std::vector<int> near_candidates;
  std::vector<int> near_segment_candidates;
  std::vector<int> near_boxes;
  // The lights choose_lights gathers for one entity, its storage kept from entity to entity.
  scan_light_context light_scan;

  // An auxiliary path is listed too, unless its name was taken; then the world keeps it here.
  struct aux_path
  {
    path_graph* graph = nullptr;
    std::unique_ptr<path_graph> unlisted;
  };
  std::vector<std::unique_ptr<path_graph>> path_graphs;
  std::vector<std::unique_ptr<path_graph>> camera_path_graphs;
  aux_path aux_fly;
  aux_path aux_crawl;
};
