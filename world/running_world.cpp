/*
 * Forwards the calls of the running_world_face interface to whichever world g_world_ptr points at
 * when the call is made. The class holds no data of its own, so a change of world needs no new
 * face. Most methods pass their arguments and result straight through; a few supply an argument
 * the interface does not take, or cast a pointer down. The two line queries go to the intersection
 * code instead and do not read g_world_ptr.
 */
#include "world/running_world.h"

#include "core/stringx.h"
#include "entity/running_world.h"
#include "world/intersection_queries.h"
#include "world/particle_generator.h"
#include "world/world_dynamics_system.h"

namespace
{
// The running world's answers to its entities; every call but the queries is made only while
// g_world_ptr is set.
class world_face final : public running_world_face
{
public:
  // The world calls below dereference g_world_ptr without a test, so a caller unsure of a world
  // has to ask this first.
  bool exists() const override { return g_world_ptr != nullptr; }
  terrain* get_the_terrain() override { return g_world_ptr->get_the_terrain(); }
  const std::vector<entity*>& get_entities() override { return g_world_ptr->get_entities(); }
  const std::vector<entity*>& get_items() override { return g_world_ptr->get_items(); }
  bool is_entity_valid(entity* e) override { return g_world_ptr->is_entity_valid(e); }
  bool is_hero(const entity* e) override { return g_world_ptr->is_hero(e); }
  int get_num_heroes() override { return g_world_ptr->get_num_heroes(); }
  entity* get_hero(int player) override { return g_world_ptr->get_hero_ptr(player); }
  float get_frame_time() override { return g_world_ptr->get_frame_time(); }
  void guarantee_active(entity* e) override { g_world_ptr->guarantee_active(e); }
  void add_item(entity* it) override { g_world_ptr->add_item(it); }
  void remove_item(entity* it) override { g_world_ptr->remove_item(it); }
  void forget(entity* e) override { g_world_ptr->forget(e); }
  void destroy_entity(entity* e) override { g_world_ptr->destroy_entity(e); }
  void remove_entity_from_world_processing(entity* e) override { g_world_ptr->remove_entity_from_world_processing(e); }
  void make_time_limited(entity* e, float lifetime) override { g_world_ptr->make_time_limited(e, lifetime); }
  void add_dynamic_instanced_entity(entity* e) override { g_world_ptr->add_dynamic_instanced_entity(e); }
  void add_anim(entity_anim_tree* tree) override { g_world_ptr->add_anim(tree); }
  void kill_anim(entity_anim_tree* tree) override { g_world_ptr->kill_anim(tree); }
  float get_global_time_dilation() override { return g_world_ptr->get_global_time_dilation(); }
  void set_global_time_dilation(float dilation) override { g_world_ptr->set_global_time_dilation(dilation); }
  void enable_jorby_cam(bool on, float priority) override { g_world_ptr->enable_jorby_cam(on, priority); }
  entity* get_jorby_camera_entity() override { return g_world_ptr->get_jorby_camera_entity(); }
  entity* create_preloaded_entity_or_subclass(const stringx& name) override
  {
    // The interface takes a name alone, so the world's second string is a default-constructed one.
    return g_world_ptr->create_preloaded_entity_or_subclass(name, stringx());
  }
  entity* add_time_limited_effect(const char* name, const po& where, float lifetime) override
  {
    return g_world_ptr->add_time_limited_effect(name, where, lifetime);
  }
  entity* add_switch_obj(chunk_file& file, const entity_id& id, unsigned int flags) override
  {
    return g_world_ptr->add_switch_obj(file, id, flags);
  }
  entity* add_box_trigger(const entity_id& id, const po& where, const convex_box& box, unsigned int status) override
  {
    // The world's call has one more parameter, between the box and the status; triggers made
    // through this interface leave it null.
    return g_world_ptr->add_box_trigger(id, where, box, nullptr, status);
  }
  entity* add_light_source(chunk_file& file, const entity_id& id, unsigned int flags) override
  {
    return g_world_ptr->add_light_source(file, id, flags);
  }
  entity* add_neolight(chunk_file& file, const entity_id& id, unsigned int flags) override
  {
    return g_world_ptr->add_neolight(file, id, flags);
  }
  entity* add_lensflare(chunk_file& file, const entity_id& id, unsigned int flags) override
  {
    return g_world_ptr->add_lensflare(file, id, flags);
  }
  entity* add_lensflare(const stringx& file_name, const entity_id& id, unsigned int flags) override
  {
    return g_world_ptr->add_lensflare(file_name, id, flags);
  }
  entity* add_polytube(chunk_file& file, const entity_id& id, unsigned int flags) override
  {
    return g_world_ptr->add_polytube(file, id, flags);
  }
  entity* add_particle_generator(const stringx& name, const entity_id& id, unsigned int flags) override
  {
    return g_world_ptr->add_particle_generator(name, id, flags);
  }
  void add_light_source(light_source* light) override { g_world_ptr->add_light_source(light); }
  // Unlike the overload that takes a name and returns an entity, this one hands the world a
  // generator that already exists.
  void add_particle_generator(entity* generator) override
  {
    // The cast is unchecked, so the entity must really be a particle_generator. It also needs that
    // class's full definition, which is why its header is included here.
    g_world_ptr->add_particle_generator(static_cast<particle_generator*>(generator));
  }
  void add_scanner(entity* s) override { g_world_ptr->add_scanner(s); }
  void add_beam(entity* b) override { g_world_ptr->add_beam(b); }
  void add_marker(entity* e) override { g_world_ptr->add_marker(e); }

  bool find_intersection(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags, vector3d* hit,
                         vector3d* normal, region_node** hit_region, entity** hit_entity) override
  {
    // The leading :: picks the free function. Without it the name would resolve to this method,
    // which takes the same arguments, and the call would recurse without end.
    return ::find_intersection(a, b, region, flags, hit, normal, hit_region, hit_entity);
  }
  bool line_meets(const vector3d& start, const vector3d& end, region_node* start_region, int flags) override
  {
    // The line lives only for this call: the caller learns whether something was met, and must use
    // find_intersection to get the point, normal or entity.
    line_info line;
    line.start = start;
    line.end = end;
    line.start_region = start_region;
    return line.check_collision(flags, false);
  }
};

// Static storage keeps the installed pointer valid after the installing call returns.
world_face the_face;
} // namespace

// Repeating this for a later world is harmless, since the same address is handed over each time.
void install_running_world_face() { set_running_world_face(&the_face); }
