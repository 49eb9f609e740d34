#pragma once

#include <vector>

class chunk_file;
class convex_box;
class entity;
class entity_anim_tree;
class entity_id;
class light_source;
class particle_generator;
struct po;
class scanner;
class stringx;
class terrain;

// The running level's world (`g_world_ptr`) as entities see it: the few services they ask
// of it. Without a world each call does nothing and gives null, false, an empty list or,
// for the time dilation, 1.
namespace running_world
{
bool exists();
terrain* get_the_terrain();
const std::vector<entity*>& get_entities();
bool is_entity_valid(entity* e);
bool is_hero(const entity* e);
void guarantee_active(entity* e);
void add_item(entity* it);
void remove_item(entity* it);
// An entity that is going away leaves every list and every trigger.
void forget(entity* e);
// Parks the entity far away, out of every region and inactive.
void remove_entity_from_world_processing(entity* e);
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

// Members of a conglomerate that the world makes; those given the open file read their body
// from it.
entity* add_switch_obj(chunk_file& file, const entity_id& id, unsigned int flags);
// A box trigger with that box, in the region its place lies in.
entity* add_box_trigger(const entity_id& id, const po& where, const convex_box& box, unsigned int status);
entity* add_scanner(chunk_file& file, const entity_id& id, unsigned int flags);
entity* add_light_source(chunk_file& file, const entity_id& id, unsigned int flags);
entity* add_neolight(chunk_file& file, const entity_id& id, unsigned int flags);
entity* add_lensflare(chunk_file& file, const entity_id& id, unsigned int flags);
entity* add_lensflare(const stringx& file_name, const entity_id& id, unsigned int flags);
entity* add_polytube(chunk_file& file, const entity_id& id, unsigned int flags);
// A particle generator defined by that particle file (its name without ".ent").
entity* add_particle_generator(const stringx& name, const entity_id& id, unsigned int flags);
// Copies made elsewhere, finished by the entity maker; lights are listed with the lights.
void add_light_source(light_source* light);
void add_scanner(scanner* s);
void add_particle_generator(particle_generator* g);
} // namespace running_world

// Warns about scaling the engine does not support on the entity.
void check_po(entity* e);
