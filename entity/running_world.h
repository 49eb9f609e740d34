#pragma once

#include "core/region_graph.h"
#include "core/vector.h"

#include <vector>

class chunk_file;
class convex_box;
class entity;
class entity_anim_tree;
class entity_id;
class light_source;
struct po;
class stringx;
class terrain;

// World frames run since the level started.
extern unsigned int global_frame_counter;

// The running level's world (`g_world_ptr`) as entities see it: the few services they ask
// of it. Without a world each call does nothing and gives null, false, 0, an empty list or,
// for the time dilation, 1.
namespace running_world
{
bool exists();
terrain* get_the_terrain();
const std::vector<entity*>& get_entities();
// The items lying in the level or carried.
const std::vector<entity*>& get_items();
bool is_entity_valid(entity* e);
bool is_hero(const entity* e);
int get_num_heroes();
entity* get_hero(int player);
// Length of the current world frame.
float get_frame_time();
void guarantee_active(entity* e);
void add_item(entity* it);
void remove_item(entity* it);
// An entity that is going away leaves every list and every trigger.
void forget(entity* e);
// Out of the world and deleted.
void destroy_entity(entity* e);
// Parks the entity far away, out of every region and inactive.
void remove_entity_from_world_processing(entity* e);
// The entity goes away after that many seconds (at once for 0 or less).
void make_time_limited(entity* e, float lifetime);
// A model that follows its holder, drawn with the instanced meshes.
void add_dynamic_instanced_entity(entity* e);
void add_anim(entity_anim_tree* tree);
void kill_anim(entity_anim_tree* tree);
float get_global_time_dilation();
// Refused while a scene animation plays.
void set_global_time_dilation(float dilation);
// The scripted camera's switch: on needs at least the priority it holds, off exactly that.
void enable_jorby_cam(bool on, float priority);
// The entity the scripted camera is in scenes.
entity* get_jorby_camera_entity();
// The template of that entity file, made and parked when not loaded yet.
entity* create_preloaded_entity_or_subclass(const stringx& name);
// The effect of that name from "fx\", living for the given time; null when it cannot be made.
entity* add_time_limited_effect(const char* name, const po& where, float lifetime);

// The first hit of the segment a to b against the level and the entities the query flags
// name, from that region on (the world's find_intersection; the pointers as there).
bool find_intersection(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags,
                       vector3d* hit, vector3d* normal, region_node** hit_region, entity** hit_entity);
// Whether a fresh line from start to end, starting in that region, meets anything the flags
// name (the world's line_info::check_collision without reversal).
bool line_meets(const vector3d& start, const vector3d& end, region_node* start_region, int flags);

// Members of a conglomerate that the world makes; those given the open file read their body
// from it.
entity* add_switch_obj(chunk_file& file, const entity_id& id, unsigned int flags);
// A box trigger with that box, in the region its place lies in.
entity* add_box_trigger(const entity_id& id, const po& where, const convex_box& box, unsigned int status);
entity* add_light_source(chunk_file& file, const entity_id& id, unsigned int flags);
entity* add_neolight(chunk_file& file, const entity_id& id, unsigned int flags);
entity* add_lensflare(chunk_file& file, const entity_id& id, unsigned int flags);
entity* add_lensflare(const stringx& file_name, const entity_id& id, unsigned int flags);
entity* add_polytube(chunk_file& file, const entity_id& id, unsigned int flags);
// A particle generator defined by that particle file (its name without ".ent").
entity* add_particle_generator(const stringx& name, const entity_id& id, unsigned int flags);
// Copies made elsewhere, finished by the entity maker; lights, particle generators, scanners,
// beams and markers are listed with their kind as well.
void add_light_source(light_source* light);
void add_particle_generator(entity* generator);
void add_scanner(entity* s);
void add_beam(entity* b);
void add_marker(entity* e);
} // namespace running_world

// The world's side of running_world: each call but the queries answers from the running
// world, which exists. The world puts its answers in place as it is made.
class running_world_face
{
public:
  virtual ~running_world_face() = default;

  virtual bool exists() const = 0;
  virtual terrain* get_the_terrain() = 0;
  virtual const std::vector<entity*>& get_entities() = 0;
  virtual const std::vector<entity*>& get_items() = 0;
  virtual bool is_entity_valid(entity* e) = 0;
  virtual bool is_hero(const entity* e) = 0;
  virtual int get_num_heroes() = 0;
  virtual entity* get_hero(int player) = 0;
  virtual float get_frame_time() = 0;
  virtual void guarantee_active(entity* e) = 0;
  virtual void add_item(entity* it) = 0;
  virtual void remove_item(entity* it) = 0;
  virtual void forget(entity* e) = 0;
  virtual void destroy_entity(entity* e) = 0;
  virtual void remove_entity_from_world_processing(entity* e) = 0;
  virtual void make_time_limited(entity* e, float lifetime) = 0;
  virtual void add_dynamic_instanced_entity(entity* e) = 0;
  virtual void add_anim(entity_anim_tree* tree) = 0;
  virtual void kill_anim(entity_anim_tree* tree) = 0;
  virtual float get_global_time_dilation() = 0;
  virtual void set_global_time_dilation(float dilation) = 0;
  virtual void enable_jorby_cam(bool on, float priority) = 0;
  virtual entity* get_jorby_camera_entity() = 0;
  virtual entity* create_preloaded_entity_or_subclass(const stringx& name) = 0;
  virtual entity* add_time_limited_effect(const char* name, const po& where, float lifetime) = 0;
  virtual entity* add_switch_obj(chunk_file& file, const entity_id& id, unsigned int flags) = 0;
  virtual entity* add_box_trigger(const entity_id& id, const po& where, const convex_box& box,
                                  unsigned int status) = 0;
  virtual entity* add_light_source(chunk_file& file, const entity_id& id, unsigned int flags) = 0;
  virtual entity* add_neolight(chunk_file& file, const entity_id& id, unsigned int flags) = 0;
  virtual entity* add_lensflare(chunk_file& file, const entity_id& id, unsigned int flags) = 0;
  virtual entity* add_lensflare(const stringx& file_name, const entity_id& id, unsigned int flags) = 0;
  virtual entity* add_polytube(chunk_file& file, const entity_id& id, unsigned int flags) = 0;
  virtual entity* add_particle_generator(const stringx& name, const entity_id& id, unsigned int flags) = 0;
  virtual void add_light_source(light_source* light) = 0;
  virtual void add_particle_generator(entity* generator) = 0;
  virtual void add_scanner(entity* s) = 0;
  virtual void add_beam(entity* b) = 0;
  virtual void add_marker(entity* e) = 0;
  // These two answer whether a world runs or not.
  virtual bool find_intersection(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags,
                                 vector3d* hit, vector3d* normal, region_node** hit_region, entity** hit_entity) = 0;
  virtual bool line_meets(const vector3d& start, const vector3d& end, region_node* start_region, int flags) = 0;
};

void set_running_world_face(running_world_face* face);

// Warns about scaling the engine does not support on the entity.
void check_po(entity* e);
