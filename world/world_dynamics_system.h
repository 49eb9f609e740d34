#pragma once

#include "core/path_graph.h"
#include "core/pstring.h"
#include "core/stringx.h"
#include "core/transform.h"
#include "core/vector.h"
#include "entity/anim/scene_anim.h"
#include "entity/entity_flavor.h"
#include "script/script_manager.h"
#include "visual/particle_cleaner.h"
#include "world/collide_grid.h"
#include "world/collision_geometry.h"
#include "world/material_set.h"
#include "world/controller.h"
#include "world/motion_object.h"
#include "world/region.h"
#include "world/render_data.h"
#include "world/slot_list.h"
#include "world/sound_group.h"
#include "world/world_physics.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class ai_polypath;
class camera;
class chunk_file;
class mic;
class collision_proxy;
class entity;
class light_source;
class particle_generator;
class polytube;
class scanner;
class jorby_camera;
class LipSyncMngr;
class ett_manager;
class scene_anim;
class entity_anim_tree;
class entity_id;
class item;
class terrain;

// The switches the render and animation code read; scripts set them by name.
struct RenderOptimizations
{
  bool portal_view_culling = true;
  bool force_view_camera_lighting = false;
  float animation_cull_dist = 75.0f;
  bool distance_fading = false;
  float fade_min_dist = 1000.0f;
  float fade_max_dist = 1001.0f;

  void init_defaults();
  bool set_num(const pstring& name, float value);
  bool get_num(const pstring& name, float& out) const;
};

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

struct ent_time_limit
{
  entity* ent;
  float remaining;
};

// The running level: its entities sorted by kind, its terrain and scripts, and the
// services that add, find, remove and destroy entities. One exists at a time.
class world_dynamics_system
{
public:
  static constexpr int max_players = 4;

  world_dynamics_system();
  ~world_dynamics_system();
  world_dynamics_system(const world_dynamics_system&) = delete;
  world_dynamics_system& operator=(const world_dynamics_system&) = delete;

  // Entity lists.
  void add_to_entities(entity* e);
  void add_dynamic_instanced_entity(entity* e);
  bool is_entity_valid(entity* e) const;
  entity* get_entity(const stringx& name) const;
  void guarantee_active(entity* e);
  void remove_entity_from_misc_lists(entity* e);
  bool remove_entity(entity* e);
  bool remove_entity_fast(entity* e, entity** slot);
  void remove_entity_from_world_processing(entity* e);
  void destroy_entity(entity* e);
  void add_item(entity* it);
  bool remove_item(entity* it);
  // Nulls that slot of the item list; an index past the list does nothing.
  void remove_item(unsigned int index);
  void add_anim(entity_anim_tree* tree);
  void kill_anim(entity_anim_tree* tree);
  void make_time_limited(entity* e, float lifetime);
  // The effect of that name from "fx\", living for the given time; null, with the
  // maker's report, when it cannot be made.
  entity* add_time_limited_effect(const char* name, const po& where, float lifetime);
  // Blast damage (the amount truncated) within the radius of the centre: to the heroes
  // only, or to the visible, living entities with a damage component in the regions the
  // sphere reaches from the centre's, each once.
  void apply_radius_damage(const vector3d& centre, float radius, float damage, bool heroes_only);
  // The world owns the generator from here on.
  void add_generator(force_generator* g);
  // The world owns these from here on too.
  void add_mcs(motion_control_system* m) { motion_controls.emplace_back(m); }
  void add_controller(controller* c) { controllers.emplace_back(c); }
  const std::vector<std::unique_ptr<motion_control_system>>& get_motion_controls() const { return motion_controls; }
  const std::vector<std::unique_ptr<controller>>& get_controllers() const { return controllers; }
  // An entity that is going away leaves every list and every trigger.
  void forget(entity* e);

  // Builders.
  // Reads name + ".ent" into a plain entity of that flavor and registers it; the fourth
  // bool is not used.
  entity* add_entity(const stringx& name, bool active, bool stationary, bool invisible, bool, bool walkable,
                     bool repulsion, bool may_move, const entity_id& id, entity_flavor_t flavor);
  entity* add_box_trigger(const entity_id& id, const po& where, const convex_box& box,
                          const std::vector<region_node*>* regions, unsigned int status);
  void add_marker(entity* e);
  // A switch whose entity body follows in the open file, finished by the entity maker.
  entity* add_switch_obj(chunk_file& file, const entity_id& id, unsigned int flags);
  // A manipulable object, likewise.
  entity* add_manip_obj(chunk_file& file, const entity_id& id, unsigned int flags);
  // A polytube whose entity body follows in the open file, likewise.
  entity* add_polytube(chunk_file& file, const entity_id& id, unsigned int flags);
  // An empty polytube (a web line, a pooled tube), finished by the entity maker.
  polytube* add_polytube(const entity_id& id, unsigned int flags);
  void add_polytube(polytube* tube);
  // Light kinds whose body follows in the open file, finished by the entity maker.
  entity* add_light_source(chunk_file& file, const entity_id& id, unsigned int flags);
  entity* add_neolight(chunk_file& file, const entity_id& id, unsigned int flags);
  entity* add_lensflare(chunk_file& file, const entity_id& id, unsigned int flags);
  // A lens flare read from its own file.
  entity* add_lensflare(const stringx& file_name, const entity_id& id, unsigned int flags);
  // A particle generator defined by that particle file (its name without ".ent").
  entity* add_particle_generator(const stringx& name, const entity_id& id, unsigned int flags);
  // A generator made elsewhere (a copy), finished by the entity maker.
  void add_particle_generator(particle_generator* g);
  // A light made elsewhere (a copy), finished by the entity maker and listed with the lights.
  void add_light_source(light_source* light);
  // A light of default settings (no file is read for it) under that name's kind, listed
  // likewise.
  light_source* add_light_source(const stringx& name, bool invisible, bool may_move, const entity_id& id);
  // Off the light list, then removed from the world and deleted.
  void remove_light_source(light_source* light);
  const std::vector<light_source*>& get_light_sources() const { return light_sources; }
  // A scanner whose entity body follows in the open file, finished by the entity maker.
  entity* add_scanner(chunk_file& file, const entity_id& id, unsigned int flags);
  void add_scanner(scanner* s);
  entity* create_preloaded_entity_or_subclass(const stringx& name, const stringx&);
  void insert_entfile(const std::pair<const stringx, entity*>& entry) { templates.insert(entry); }
  entity* find_template(const stringx& key) const;

  // Scene records.
  void add_crawl_box(int type, bool forced, const vector3d& pos, const convex_box& box);
  void add_camera_box(const convex_box& box, const vector3d& pos, const std::vector<region_node*>& regions);
  void add_region_ambient_sound(const stringx& region_name, const stringx& sound, float volume);
  void recompute_all_sectors();
  // Loads name + ".mts" once: a set whose name is loaded already is not added again.
  void add_material_set(const stringx& name);
  // The first set of exactly that name, or null.
  material_set* get_material_set(const stringx& name) const;
  // Takes the set off the list and frees it with its name; its materials stay with the bank.
  void delete_material_set(material_set* set);
  const std::vector<std::unique_ptr<material_set>>& get_material_sets() const { return material_sets; }

  // Path graphs, found by their upper-case names.
  path_graph* get_path_graph(const stringx& name) const;
  path_graph* get_camera_path_graph(const stringx& name) const;
  // The world takes the graph, unless it is null or its name is listed already (false:
  // the caller keeps it).
  bool add_path_graph(path_graph* g);
  bool add_camera_path_graph(path_graph* g);
  // Takes a scene's graph: listed, or, when its name is listed already, dropped with a
  // report, unless it is an auxiliary graph ("AUX_FLY_PATH", "AUX_CRAWL_PATH"), which the
  // world keeps unlisted.
  void keep_path_graph(std::unique_ptr<path_graph> g);
  // The graphs flying and crawling characters search for detours; null when the level has none.
  path_graph* get_aux_fly_path() const { return aux_fly.graph; }
  path_graph* get_aux_crawl_path() const { return aux_crawl.graph; }
  const std::vector<std::unique_ptr<path_graph>>& get_path_graphs() const { return path_graphs; }
  const std::vector<std::unique_ptr<path_graph>>& get_camera_path_graphs() const { return camera_path_graphs; }

  // Scene files.
  void load_scene(const stringx& level_path, const stringx& hero_name);
  void parse_scene(chunk_file& file, const stringx& folder, bool is_companion);
  stringx wds_open(chunk_file& file, const stringx& name, const stringx& extension, int mode);
  bool is_loading_from_scn_file() const { return loading_from_scn_file; }
  // Links the level's scripts and starts the global object and the pause menu; the hero,
  // cameras and the rest of the level's setup come with their subsystems.
  void load_hero_and_so_forth(const stringx& hero_name);
  void spawn_misc_preload_scripts();

  // The cameras, microphone and marker effects the hero loading makes; the world holds
  // them as entities. A free camera set flies a camera under the mouse-look controller.
  struct free_camera_set
  {
    camera* cam = nullptr;
    theta_and_psi_mcs* turn = nullptr;
    dolly_and_strafe_mcs* move = nullptr;
    mouselook_controller* control = nullptr;
  };
  void setup_camera();
  // The camera of that player (the first is the hero's chase camera); null when none.
  camera* get_player_camera(int i) const { return i >= 0 && i < max_players ? player_cameras[i] : nullptr; }
  const free_camera_set& get_user_camera_set() const { return user_camera_set; }
  const free_camera_set& get_scene_analyzer_camera_set() const { return scene_analyzer_camera_set; }
  camera* get_mouselook_camera() const { return mouselook_cam; }
  camera* get_ai_camera() const { return ai_cam; }
  camera* get_sniper_camera() const { return sniper_cam; }
  // The free camera's controller, camera and two motion controls, in that order.
  void usercam_frame_advance(float dt);
  // The same for the scene analyser's camera set, only while the analyser is on.
  void scene_analyzer_frame_advance(float dt);

  // Every entity the maker makes waits here with its file's base name (lower case) until
  // its "<name>_auto_preload(entity)" runs; cameras, markers, microphones, lights,
  // particles and box triggers are not queued.
  struct entity_preload_pair
  {
    entity* ent;
    stringx name;
  };
  void add_entity_preload_script(entity* e, const stringx& file);
  // Runs the first hero's pair and takes it out; the others wait.
  void spawn_hero_preload_scripts();
  const std::vector<entity_preload_pair>& get_preload_queue() const { return preload_queue; }
  script_object* get_pause_menu_object() const { return pause_menu_object; }
  script_object::instance* get_pause_menu_instance() const { return pause_menu_instance; }

  // The frame.
  void frame_advance(float dt);
  bool eligible_for_frame_advance(entity_anim_tree* tree) const;

  // Draws the world through the camera: the regions reached from the camera's (or that
  // player's hero's) region through open portals, their meshes, the entities picked in
  // them and their lights. Nothing is drawn without a start region.
  void render(camera& cam, int player);
  const render_data& get_render_data() const { return rdata; }
  // The region walk with the rectangle narrowed at every portal.
  void _build_render_data_regions(render_data& data, region_node* node, const rectf& rect, camera& cam, int player);
  // The walk entering each region once, every record keeping the whole screen.
  void _build_render_data_regions_fast(render_data& data, region_node* node, const rectf& rect, camera& cam,
                                       int player);
  void _build_render_data_ents(render_data& data, camera& cam, int player);
  void _determine_visible_entities(render_data& data, region_node* node, const po& cam_po, camera& cam, int player);

  // The collision pass: entity against entity, then against the terrain.
  void do_all_collisions(float dt);
  void do_entity_to_entity_collisions(float dt);
  // The current entity against the current region's static boxed entities, and against
  // its other colliding entities; whether it touched something that asks for another try.
  bool do_entity_to_entity_collisions_world_phase(float dt);
  bool do_entity_to_entity_collisions_entity_phase(float dt);
  // The shape test of a pair: fills the contact lists, terrain_collision and abs_base_point.
  bool entity_entity_collision_check(entity* e1, entity* e2, float dt);
  // The check and the physical response; the response's answer, false when apart.
  bool entity_entity_collision(entity* e1, entity* e2, float dt);
  void do_entity_to_bsp_collisions(float dt);
  // While the collision pass runs, the list indices, in list order, of the candidates of
  // the region's collide list that may come within their own extent of the segment; null
  // outside the pass or where the grid cannot tell, and then every candidate must be tried.
  const std::vector<int>* collide_candidates_near_segment(const region& r, const vector3d& a, const vector3d& b);

  // The level's navigation mesh; null until scenes' meshes are read.
  ai_polypath* get_polypath() const { return polypath.get(); }
  void set_polypath(std::unique_ptr<ai_polypath> mesh);

  // The scripted camera and its switch: on needs at least the priority it holds, off
  // exactly that priority.
  jorby_camera* get_jorby_camera() const { return the_jorby_camera.get(); }
  // The level's lip-sync records; they live as long as the world.
  LipSyncMngr& get_lip_sync_manager() const { return *lip_sync; }
  bool is_jorby_cam_on() const { return jorby_cam_on; }
  void enable_jorby_cam(bool on, float priority);
  // The priority the scripted camera was last switched on with; -1001 while it is off.
  float get_jorby_cam_priority() const;
  float get_jorby_cam_roll() const;
  bool is_scene_anim_playing() const;
  // The entity the scripted camera is in scenes: a scene's "CAMERA" track drives it.
  entity* get_jorby_camera_entity() const { return jorby_cam_entity.get(); }

  // Scene animations, kept by name. A second load under a name frees the first, and hands
  // back every entity still playing one of its tracks.
  void load_scene_anim(const stringx& name);
  scene_anim* get_scene_anim(const stringx& name) const;
  // The play id (counted from 1 in each level); an unknown name reports and gives the last.
  unsigned int play_scene_anim(const stringx& name, unsigned short flags);
  void set_scene_anim_timescale_factor(unsigned int play_id, float factor);
  // Ends the play within the call, at its end (or, reversed, at its start).
  void kill_scene_anim(unsigned int play_id, bool reverse);
  // Hands back the entities whose scene track finished and raises the two scene signals.
  void update_entities();
  const std::vector<scene_anims_info>& get_scene_anims_playing() const { return scene_anims_playing; }
  unsigned int get_scene_anim_play_counter() const { return scene_anim_play_counter; }
  // The dilation in force when the last scene animation started.
  static float s_saved_time_dilation;

  // Settings.
  // Refused while a scene animation plays.
  void set_global_time_dilation(float d);
  float get_global_time_dilation() const { return global_time_dilation; }
  void set_fog_color(const vector4d& c) { fog_color = c; }
  const vector4d& get_fog_color() const { return fog_color; }
  void set_fog_distance(float near_d, float far_d);
  float get_fog_start_distance() const { return fog_near; }
  float get_fog_end_distance() const { return fog_far; }
  void set_fog_range(float low, float high);
  // Hands the fog to the graphics library's current scene.
  void send_fog() const;
  RenderOptimizations& get_render_options() { return render_options; }

  // Heroes.
  int get_num_heroes() const { return num_players; }
  entity* get_hero_ptr(int i) const { return i >= 0 && i < max_players ? heroes[i] : nullptr; }
  void set_hero(int i, entity* e);
  bool is_hero(const entity* e) const;

  terrain* get_the_terrain() const { return the_terrain.get(); }
  void set_the_terrain(std::unique_ptr<terrain> t);
  script_manager& get_script_manager() { return scripts; }
  const stringx& get_script_file_name() const { return script_file_name; }
  float get_frame_time() const { return frame_time; }

  const std::vector<entity*>& get_entities() const { return entities.items(); }
  const std::vector<entity*>& get_active_entities() const { return active_entities; }
  const std::vector<entity*>& get_child_entities() const { return child_entities; }
  const std::vector<entity*>& get_collision_candidates() const { return collision_candidates; }
  const std::vector<entity*>& get_guaranteed_active() const { return guaranteed_active; }
  const std::vector<entity*>& get_items() const { return items.items(); }
  const std::vector<ent_time_limit>& get_time_limited() const { return time_limited; }
  const std::vector<crawl_box*>& get_crawl_boxes() const { return crawl_boxes; }
  const std::vector<camera_box*>& get_camera_boxes() const { return camera_boxes; }
  const std::vector<std::unique_ptr<force_generator>>& get_generators() const { return generators; }
  // The generators owning particle buffers.
  particle_cleaner& get_particle_cleaner() { return particles; }
  const std::map<int, surface_type_info>& get_surface_types() const { return surface_types; }
  // The scene's surface type of that number, made empty when new.
  surface_type_info& surface_type(int number) { return surface_types[number]; }
  // The first of the scene's sound groups (those of its surface types, by number) with
  // that name; null when none has it.
  sound_group* find_sound_group(const pstring& name);

private:
  // Frame steps, in the order they run.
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

  // Render steps (world_render.cpp).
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

  // The path-graph system and the level queries it asks through its hooks.
  void start_path_graphs();
  void end_path_graphs();

  void list_remove_entity(std::vector<entity*>& list, entity* e);
  void delete_or_release(entity* e);

  // Collision pass helpers (world_collision.cpp).
  void collide_with_regions(entity* e, int pass, float dt);
  void revert_after_unresolved_attempts(entity* e);
  void collide_with_terrain(entity* e);
  void forget_in_collisions(entity* e);
  // The entity maker's finishing step, or the entity list alone without a maker.
  void finish_built(entity* e);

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
  std::vector<entity*> guaranteed_active;
  std::vector<ent_time_limit> time_limited;
  std::map<int, surface_type_info> surface_types;
  std::unique_ptr<terrain> the_terrain;
  entity* heroes[max_players] = {};
  int num_players = 0;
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
  std::unique_ptr<jorby_camera> the_jorby_camera;
  std::unique_ptr<LipSyncMngr> lip_sync;
  std::unique_ptr<entity> jorby_cam_entity;
  std::map<std::string, std::unique_ptr<scene_anim>> scene_anims;
  unsigned int scene_anim_play_counter = 0;
  std::vector<scene_anims_info> scene_anims_playing;
  void free_scene_anim(scene_anim& s);
  void hand_back(scene_anims_info& record);
  bool jorby_cam_on = false;
  std::unique_ptr<ai_polypath> polypath;
  script_object* pause_menu_object = nullptr;
  camera* player_cameras[max_players] = {};
  camera* mouselook_cam = nullptr;
  camera* ai_cam = nullptr;
  camera* sniper_cam = nullptr;
  free_camera_set user_camera_set;
  free_camera_set scene_analyzer_camera_set;
  std::vector<entity_preload_pair> preload_queue;
  void run_preload_pair(const entity_preload_pair& pair);
  // A camera or queued entity that goes away leaves the slots and the queue.
  void forget_camera(entity* e);
  // A camera that may move at that place, its turn and move controls and the mouse-look
  // controller driving them, all joined to the world.
  free_camera_set make_free_camera_set(const char* id, const vector3d& where);
  static void advance_free_camera_set(const free_camera_set& set, float dt);
  // The hero loading's script steps: link, the global object and its first scripts; the
  // pause menu.
  void link_level_scripts();
  void start_pause_menu();
  script_object::instance* pause_menu_instance = nullptr;
  world_physics physics{*this};
  std::unique_ptr<collision_proxy> proxy_entity;
  std::unique_ptr<entity> origin_entity;
  // Working state of the collision pass; other is the last entity the current one touched.
  struct collision_scratch
  {
    entity* current = nullptr;
    region* current_region = nullptr;
    float search_radius = 0.0f;
    entity* other = nullptr;
  } scratch;
  // The region's grid of the collision pass, caught up with what moved; null outside the pass
  // or for a list too short to bucket.
  collide_grid* current_grid(const region& r);
  // The region's boxed entities bucketed for the collision pass.
  box_grid* current_box_grid(const region& r);
  // The regions' collide lists bucketed for the collision pass, the bones' change log they
  // follow while it runs, and the candidates of the latest searches.
  std::unordered_map<const region*, collide_grid> collide_grids;
  std::unordered_map<const region*, box_grid> box_grids;
  std::vector<const bone*> moved_bones;
  bool in_collision_pass = false;
  unsigned collision_pass = 0;
  std::vector<int> near_candidates;
  std::vector<int> near_segment_candidates;
  std::vector<int> near_boxes;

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

// Set by every pair check: whether one of the pair is an unmoving mesh resolved as
// terrain, and the world base point of the pair's capsule.
extern bool terrain_collision;
extern vector3d abs_base_point;

extern world_dynamics_system* g_world_ptr;
extern float g_level_time;
extern unsigned int global_frame_counter;
float get_level_time();
// Warns about scaling the engine does not support on the entity.
void check_po(entity* e);
