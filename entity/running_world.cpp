/*
 * Passes the calls that entities make on the world to one installed running_world_face, and
 * answers with neutral values when none is installed or its exists() is false.
 * set_running_world_face stores the face in a file-wide pointer; the services fetch it afresh
 * through current(), so installing or removing a world takes effect with the next call. The two
 * segment queries go round current() and need only the face itself. check_po stands apart: it
 * reads an entity's absolute transform and warns about its scale.
 */
#include "entity/running_world.h"

#include "core/error.h"
#include "entity/entity.h"

#include <cmath>

namespace
{
// Not owned: nothing here deletes it. Whoever installs a face must keep it alive, or install null
// before destroying it, since current() already calls exists() through this pointer.
running_world_face* face = nullptr;

// The face while a world runs.
running_world_face* current() { return face && face->exists() ? face : nullptr; }

// get_entities and get_items return references, so their answer without a world has to be an
// object that outlives the call; one static list serves both.
const std::vector<entity*>& none()
{
  static const std::vector<entity*> empty;
  return empty;
}

// A pure rotation has rows of length 1, so the length shows the scale along that row. The fourth
// column is left out.
float row_length(const po& p, int row) { return vector3d(p.m[row][0], p.m[row][1], p.m[row][2]).length(); }
} // namespace

unsigned int global_frame_counter = 0;

// Null is accepted and brings back the answers for no world. The face installed before is simply
// replaced, neither told nor deleted.
void set_running_world_face(running_world_face* f) { face = f; }

namespace running_world
{
bool exists() { return current() != nullptr; }

terrain* get_the_terrain()
{
  running_world_face* f = current();
  return f ? f->get_the_terrain() : nullptr;
}

const std::vector<entity*>& get_entities()
{
  running_world_face* f = current();
  return f ? f->get_entities() : none();
}

const std::vector<entity*>& get_items()
{
  running_world_face* f = current();
  return f ? f->get_items() : none();
}

// Without a world even a live entity counts as not valid, so false alone does not prove that the
// entity is gone.
bool is_entity_valid(entity* e)
{
  running_world_face* f = current();
  return f && f->is_entity_valid(e);
}

bool is_hero(const entity* e)
{
  running_world_face* f = current();
  return f && f->is_hero(e);
}

int get_num_heroes()
{
  running_world_face* f = current();
  return f ? f->get_num_heroes() : 0;
}

entity* get_hero(int player)
{
  running_world_face* f = current();
  return f ? f->get_hero(player) : nullptr;
}

float get_frame_time()
{
  running_world_face* f = current();
  return f ? f->get_frame_time() : 0.0f;
}

void guarantee_active(entity* e)
{
  if (running_world_face* f = current())
    f->guarantee_active(e);
}

void add_item(entity* it)
{
  if (running_world_face* f = current())
    f->add_item(it);
}

void remove_item(entity* it)
{
  if (running_world_face* f = current())
    f->remove_item(it);
}

void forget(entity* e)
{
  if (running_world_face* f = current())
    f->forget(e);
}

// Without a world nothing is deleted here, and the entity stays allocated.
void destroy_entity(entity* e)
{
  if (running_world_face* f = current())
    f->destroy_entity(e);
}

void remove_entity_from_world_processing(entity* e)
{
  if (running_world_face* f = current())
    f->remove_entity_from_world_processing(e);
}

void make_time_limited(entity* e, float lifetime)
{
  if (running_world_face* f = current())
    f->make_time_limited(e, lifetime);
}

void add_dynamic_instanced_entity(entity* e)
{
  if (running_world_face* f = current())
    f->add_dynamic_instanced_entity(e);
}

void add_anim(entity_anim_tree* tree)
{
  if (running_world_face* f = current())
    f->add_anim(tree);
}

void kill_anim(entity_anim_tree* tree)
{
  if (running_world_face* f = current())
    f->kill_anim(tree);
}

// The fallback is 1 because this is a factor: a time step multiplied by it stays as it was.
float get_global_time_dilation()
{
  running_world_face* f = current();
  return f ? f->get_global_time_dilation() : 1.0f;
}

void set_global_time_dilation(float dilation)
{
  if (running_world_face* f = current())
    f->set_global_time_dilation(dilation);
}

void enable_jorby_cam(bool on, float priority)
{
  if (running_world_face* f = current())
    f->enable_jorby_cam(on, priority);
}

entity* get_jorby_camera_entity()
{
  running_world_face* f = current();
  return f ? f->get_jorby_camera_entity() : nullptr;
}

entity* create_preloaded_entity_or_subclass(const stringx& name)
{
  running_world_face* f = current();
  return f ? f->create_preloaded_entity_or_subclass(name) : nullptr;
}

entity* add_time_limited_effect(const char* name, const po& where, float lifetime)
{
  running_world_face* f = current();
  return f ? f->add_time_limited_effect(name, where, lifetime) : nullptr;
}

bool find_intersection(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags, vector3d* hit,
                       vector3d* normal, region_node** hit_region, entity** hit_entity)
{
  // Tests the pointer and not exists(), because the face answers its queries whether a world runs
  // or not. With no face the result is false and the output pointers are not written, so read them
  // only after true.
  return face && face->find_intersection(a, b, region, flags, hit, normal, hit_region, hit_entity);
}

bool line_meets(const vector3d& start, const vector3d& end, region_node* start_region, int flags)
{
  return face && face->line_meets(start, end, start_region, flags);
}

// Without a world nothing is read from the file, which stays where it was, before the body; a
// caller that goes on parsing must allow for that. The same holds for the other makers that take a
// chunk_file.
entity* add_switch_obj(chunk_file& file, const entity_id& id, unsigned int flags)
{
  running_world_face* f = current();
  return f ? f->add_switch_obj(file, id, flags) : nullptr;
}

entity* add_box_trigger(const entity_id& id, const po& where, const convex_box& box, unsigned int status)
{
  running_world_face* f = current();
  return f ? f->add_box_trigger(id, where, box, status) : nullptr;
}

entity* add_light_source(chunk_file& file, const entity_id& id, unsigned int flags)
{
  running_world_face* f = current();
  return f ? f->add_light_source(file, id, flags) : nullptr;
}

entity* add_neolight(chunk_file& file, const entity_id& id, unsigned int flags)
{
  running_world_face* f = current();
  return f ? f->add_neolight(file, id, flags) : nullptr;
}

entity* add_lensflare(chunk_file& file, const entity_id& id, unsigned int flags)
{
  running_world_face* f = current();
  return f ? f->add_lensflare(file, id, flags) : nullptr;
}

entity* add_lensflare(const stringx& file_name, const entity_id& id, unsigned int flags)
{
  running_world_face* f = current();
  return f ? f->add_lensflare(file_name, id, flags) : nullptr;
}

entity* add_polytube(chunk_file& file, const entity_id& id, unsigned int flags)
{
  running_world_face* f = current();
  return f ? f->add_polytube(file, id, flags) : nullptr;
}

entity* add_particle_generator(const stringx& name, const entity_id& id, unsigned int flags)
{
  running_world_face* f = current();
  return f ? f->add_particle_generator(name, id, flags) : nullptr;
}

void add_light_source(light_source* light)
{
  if (running_world_face* f = current())
    f->add_light_source(light);
}

void add_particle_generator(entity* generator)
{
  if (running_world_face* f = current())
    f->add_particle_generator(generator);
}

void add_scanner(entity* s)
{
  if (running_world_face* f = current())
    f->add_scanner(s);
}

void add_beam(entity* b)
{
  if (running_world_face* f = current())
    f->add_beam(b);
}

void add_marker(entity* e)
{
  if (running_world_face* f = current())
    f->add_marker(e);
}
} // namespace running_world

// Gives at most one warning; the entity must not be null. Rows of lengths 1, 1 and 1.02 differ by
// more than 0.01 and get the first. Rows of 2, 2 and 2 pass that test and get the second, but only
// with collision geometry.
void check_po(entity* e)
{
  const po& p = e->get_abs_po();
  const float x = row_length(p, 0), y = row_length(p, 1), z = row_length(p, 2);
  // The tolerance of 0.01 absorbs rounding in the transform. Once this test has passed, y and z
  // lie within 0.01 of x, so the next one can look at x alone.
  if (std::fabs(x - y) > 0.01f || std::fabs(x - z) > 0.01f)
    warning(e->get_name() + ": non-uniform scaling is not supported");
  else if (e->get_colgeom() && (x < 0.99f || x > 1.01f))
    warning(e->get_name() + ": scaling is not supported on entities with collision geometry");
}
