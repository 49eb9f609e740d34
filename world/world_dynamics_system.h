#pragma once

#include "core/region_graph.h"
#include "core/stringx.h"
#include "entity/entity_flavor.h"
#include "script/script_object.h"
#include "entity/running_world.h"

#include <map>
#include <memory>
#include <vector>

class ai_polypath;
class camera;
struct camera_box;
class chunk_file;
class controller;
class convex_box;
struct crawl_box;
class dolly_and_strafe_mcs;
class entity;
class entity_anim_tree;
class entity_id;
class force_generator;
class jorby_camera;
class light_source;
class LipSyncMngr;
struct material_set;
class motion_control_system;
class mouselook_controller;
class particle_cleaner;
class particle_generator;
class path_graph;
struct po;
class beam;
class bone;
class polytube;
class pstring;
struct render_data;
class scanner;
class turret;
class scene_anim;
struct scene_anims_info;
class script_manager;
class sound_group;
struct surface_type_info;
class terrain;
class theta_and_psi_mcs;
struct vector3d;
struct vector4d;
struct world_state;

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

// An entity on a time limit and the time it has left, counted down at its own dilation.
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
  void add_mcs(motion_control_system* m);
  void add_controller(controller* c);
  const std::vector<std::unique_ptr<motion_control_system>>& get_motion_controls() const;
  const std::vector<std::unique_ptr<controller>>& get_controllers() const;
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
  const std::vector<light_source*>& get_light_sources() const;
  // A scanner or a beam made by the kinds above the world, finished by the entity maker.
  void add_scanner(entity* s);
  void add_beam(entity* b);
  // A turret made so, finished likewise and on the turret list.
  void add_turret(entity* t);
  const std::vector<entity*>& get_turrets() const;
  // An item whose entity body follows in the open file, on the item list.
  entity* add_item(chunk_file& file, const entity_id& id, unsigned int flags);
  // An item, or a morphable item, from the old-format file name + ".ent", on the item list;
  // it may move and is shown unless invisible. The other flags are not used.
  entity* add_item(const stringx& name, bool active, bool stationary, bool invisible, bool, const entity_id& id,
                   entity_flavor_t flavor);
  entity* add_morphable_item(const stringx& name, bool active, bool stationary, bool invisible, bool,
                             const entity_id& id, entity_flavor_t flavor);
  entity* create_preloaded_entity_or_subclass(const stringx& name, const stringx&);
  // The entity read from that template key's file, which copies are made from; null when none.
  entity* find_template(const stringx& key) const;
  // The entity maker's: a template kept by its key (the first kept stays), each entity made
  // waiting for its file's preload script, and whether a scene file is being read.
  void add_template(const stringx& key, entity* e);
  void add_entity_preload_script(entity* e, const stringx& file);
  bool loading_from_scene_file() const;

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
  const std::vector<std::unique_ptr<material_set>>& get_material_sets() const;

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
  path_graph* get_aux_fly_path() const;
  path_graph* get_aux_crawl_path() const;
  const std::vector<std::unique_ptr<path_graph>>& get_path_graphs() const;
  const std::vector<std::unique_ptr<path_graph>>& get_camera_path_graphs() const;

  // Reads the level's scene (level_path + ".scn"), then its instance file (".sin"), and
  // loads the hero of that name with the level's scripts.
  void load_scene(const stringx& level_path, const stringx& hero_name);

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
  camera* get_player_camera(int i) const;
  const free_camera_set& get_user_camera_set() const;
  const free_camera_set& get_scene_analyzer_camera_set() const;
  camera* get_mouselook_camera() const;
  camera* get_ai_camera() const;
  camera* get_sniper_camera() const;
  // The interpolating camera behind the hero, made only for the camera editor; null otherwise.
  camera* get_interp_camera() const;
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
  // Runs every waiting pair, first come first.
  void spawn_misc_preload_scripts();
  const std::vector<entity_preload_pair>& get_preload_queue() const;
  script_object* get_pause_menu_object() const;
  script_object::instance* get_pause_menu_instance() const;

  // The frame.
  void frame_advance(float dt);
  bool eligible_for_frame_advance(entity_anim_tree* tree) const;

  // Draws the world through the camera: the regions reached from the camera's (or that
  // player's hero's) region through open portals, their meshes, the entities picked in
  // them and their lights. Nothing is drawn without a start region.
  void render(camera& cam, int player);
  const render_data& get_render_data() const;

  // The collision pass: entity against entity, then against the terrain.
  void do_all_collisions(float dt);
  // The shape test of a pair: fills the contact lists, terrain_collision and abs_base_point.
  bool entity_entity_collision_check(entity* e1, entity* e2, float dt);
  // The check and the physical response; the response's answer, false when apart.
  bool entity_entity_collision(entity* e1, entity* e2, float dt);
  // For tests: every check against a shared mesh carries the other shape through the proxy
  // entity, the reference the direct placement of a capsule is held to.
  void check_pairs_through_proxy(bool on);

  // The level's navigation mesh; null until the scene's mesh is read.
  ai_polypath* get_polypath() const;
  // A mesh put in place of another waits until no region or character holds an old cell.
  void set_polypath(std::unique_ptr<ai_polypath> mesh);
  // Reads the ".path" file and registers its cells with the terrain; a second mesh of a
  // level is reported and replaces the first.
  void load_polypath(const stringx& file_name);

  // The scripted camera and its switch: on needs at least the priority it holds, off
  // exactly that priority.
  jorby_camera* get_jorby_camera() const;
  // The level's lip-sync records; they live as long as the world.
  LipSyncMngr& get_lip_sync_manager() const;
  bool is_jorby_cam_on() const;
  void enable_jorby_cam(bool on, float priority);
  // The priority the scripted camera was last switched on with; -1001 while it is off.
  float get_jorby_cam_priority() const;
  float get_jorby_cam_roll() const;
  bool is_scene_anim_playing() const;
  // The entity the scripted camera is in scenes: a scene's "CAMERA" track drives it.
  entity* get_jorby_camera_entity() const;

  // Scene animations, kept by name. A second load under a name frees the first, and hands
  // back every entity still playing one of its tracks.
  void load_scene_anim(const stringx& name);
  scene_anim* get_scene_anim(const stringx& name) const;
  // The play id (counted from 1 in each level); an unknown name reports and gives the last.
  unsigned int play_scene_anim(const stringx& name, unsigned short flags);
  void set_scene_anim_timescale_factor(unsigned int play_id, float factor);
  // Ends the play within the call, at its end (or, reversed, at its start).
  void kill_scene_anim(unsigned int play_id, bool reverse);
  const std::vector<scene_anims_info>& get_scene_anims_playing() const;
  unsigned int get_scene_anim_play_counter() const;

  // Settings.
  // Refused while a scene animation plays.
  void set_global_time_dilation(float dilation);
  float get_global_time_dilation() const;
  void set_fog_color(const vector4d& c);
  const vector4d& get_fog_color() const;
  void set_fog_distance(float near_d, float far_d);
  float get_fog_start_distance() const;
  float get_fog_end_distance() const;
  void set_fog_range(float low, float high);
  // Hands the fog to the graphics library's current scene.
  void send_fog() const;
  RenderOptimizations& get_render_options();

  // Heroes.
  int get_num_heroes() const;
  // The hero of that player; null past the players or where none is set.
  entity* get_hero_ptr(int i) const;
  void set_hero(int i, entity* e);
  bool is_hero(const entity* e) const;

  terrain* get_the_terrain() const;
  void set_the_terrain(std::unique_ptr<terrain> t);
  script_manager& get_script_manager();
  const stringx& get_script_file_name() const;
  // The time the last frame advanced by.
  float get_frame_time() const;

  const std::vector<entity*>& get_entities() const;
  const std::vector<entity*>& get_active_entities() const;
  const std::vector<entity*>& get_child_entities() const;
  const std::vector<entity*>& get_collision_candidates() const;
  const std::vector<entity*>& get_guaranteed_active() const;
  const std::vector<entity*>& get_items() const;
  const std::vector<ent_time_limit>& get_time_limited() const;
  const std::vector<crawl_box*>& get_crawl_boxes() const;
  const std::vector<camera_box*>& get_camera_boxes() const;
  // The first enabled camera box holding the point, or null.
  const camera_box* find_camera_box(const vector3d& point) const;
  const std::vector<std::unique_ptr<force_generator>>& get_generators() const;
  // The generators owning particle buffers.
  particle_cleaner& get_particle_cleaner();
  const std::map<int, surface_type_info>& get_surface_types() const;
  // The first of the scene's sound groups (those of its surface types, by number) with
  // that name; null when none has it.
  sound_group* find_sound_group(const pstring& name);

  // The world's data and its own steps, which only world/ reads (world/world_state.h).
  world_state& internals();

private:
  // Owned: deleted last in the destructor, so that what goes with it still reaches the world.
  world_state* d;
};

// For as long as it lives, a world frame: what moves or changes its collision reach is logged
// for the grids of the frame's searches. Nested in another, it does nothing.
class world_frame_log
{
public:
  explicit world_frame_log(world_state& d_in);
  explicit world_frame_log(world_dynamics_system& world) : world_frame_log(world.internals()) {}
  ~world_frame_log();
  world_frame_log(const world_frame_log&) = delete;
  world_frame_log& operator=(const world_frame_log&) = delete;

private:
  world_state& d;
  const bool nested;
  std::vector<const bone*>* saved_changes;
  std::vector<const bone*>* saved_reach;
};

extern world_dynamics_system* g_world_ptr;
// A step of a system above the world run as any world ends, before the world takes its
// entities down; the system adds it once, as it first needs it, and steps run in that order.
void run_at_world_end(void (*step)());
extern float g_level_time;
float get_level_time();
