#pragma once

#include "core/region_graph.h"
#include "core/shapes.h"
#include "core/stringx.h"

#include <cstdint>
#include <list>
#include <vector>

class ai_polypath_cell;
class chunk_file;
struct crawl_box;
class entity;
class light_source;
class portal;
class region;
class terrain;
class trigger;
class vm_thread;
struct vrxMesh;

// Vector-with-holes helpers shared by the region and world lists.
template <class T>
bool list_contains(const std::vector<T*>& list, const T* p)
{
  for (T* q : list)
    if (q == p)
      return true;
  return false;
}

// Fills the first empty slot, else appends.
template <class T>
void list_put(std::vector<T*>& list, T* p)
{
  for (T*& slot : list)
    if (!slot)
    {
      slot = p;
      return;
    }
  list.push_back(p);
}

// Adds once: a null entry or one already listed changes nothing.
template <class T>
void list_add(std::vector<T*>& list, T* p)
{
  if (p && !list_contains(list, p))
    list_put(list, p);
}

// Empties every slot that holds the entry; whether there was one.
template <class T>
bool list_remove(std::vector<T*>& list, const T* p)
{
  bool found = false;
  for (T*& slot : list)
    if (slot == p)
    {
      slot = nullptr;
      found = true;
    }
  return found;
}

using region_graph = graph<stringx, region*, portal*, std::less<stringx>>;
using region_node = region_graph::node;

// The region a node of the graph holds; null for no node.
inline region* region_of(const region_node* node) { return node ? *node->get_data() : nullptr; }

// The x-sorted index of boxed entities: for a point's x, the range of sorted positions
// whose boxes may hold it. Entries are full ints, so any number of entities is indexed.
class xsort_index
{
public:
  // Boxes (minimum x, maximum x) already sorted by minimum x.
  void build(const std::vector<float>& box_min_x, const std::vector<float>& box_max_x);
  void clear();
  int get_low(float x) const;
  int get_high(float x) const;
  float get_min_x() const { return min_x; }
  float get_max_x() const { return max_x; }

private:
  std::vector<int> low;
  std::vector<int> high;
  float min_x = 0.0f;
  float max_x = -3.4028235e38f;
  int count = 0;
};

// One cell of the level: its meshes and ambient colour, and the lists of what stands in
// it. The lists keep their holes: a removal writes null, an addition reuses a null slot.
class region
{
public:
  static constexpr std::uint16_t flag_active = 1;
  static constexpr std::uint16_t flag_locked = 2;
  static constexpr int max_boxed_entities = 255;

  static std::uint32_t visit_key;

  explicit region(const stringx& name_in);
  ~region();
  region(const region&) = delete;
  region& operator=(const region&) = delete;

  const stringx& get_name() const { return name; }
  const float* get_ambient() const { return ambient; }
  const std::vector<vrxMesh*>& get_meshes() const { return meshes; }
  void add_mesh(vrxMesh* mesh) { meshes.push_back(mesh); }
  void set_ambient(float r, float g, float b, float a);

  // The lists beside the entity list that an entity may be kept in; which ones is the
  // entity's to say.
  enum entity_list : unsigned
  {
    cam_list = 0x1,
    active_list = 0x2,
    render_list = 0x4,
    collide_list = 0x8,
    walkable_list = 0x10
  };
  // Registration of an entity in the entity list and in each list named.
  void add(entity* e, unsigned lists);
  // A listed entity leaves the entity, active and render lists, the camera list when named,
  // and the collide and walkable lists when collide_list is named.
  void remove(entity* e, unsigned lists);
  // The entity joins the list or leaves it.
  void update_poss_active(entity* e, bool wanted);
  void update_poss_render(entity* e, bool wanted);
  void update_poss_collide(entity* e, bool collide, bool walkable);
  void add_cam_coll_ent(entity* e) { ::list_add(cam_coll_ents, e); }
  void remove_cam_coll_ent(entity* e) { ::list_remove(cam_coll_ents, e); }
  // Sorts the boxed entities by the minimum x of their boxes and indexes them.
  void x_sort_entities_by_bounding_box_info();

  void add(trigger* t);
  void remove(trigger* t);

  // A light is listed once, in the first empty slot when there is one; the lights with the
  // counted flag are counted.
  void add(light_source* l);
  void remove(light_source* l);
  const std::vector<light_source*>& get_lights() const { return lights; }
  int get_flagged_light_count() const { return light_count; }

  void add(crawl_box* box) { crawl_boxes.push_back(box); }
  void add(ai_polypath_cell* cell);
  // Lists a cell the caller knows is not listed yet, without looking for it.
  void add_unlisted(ai_polypath_cell* cell) { path_cells.push_back(cell); }
  const std::vector<trigger*>& get_triggers() const { return triggers; }
  const std::list<crawl_box*>& get_crawl_boxes() const { return crawl_boxes; }
  const std::vector<ai_polypath_cell*>& get_path_cells() const { return path_cells; }
  void clear_path_cells() { path_cells.clear(); }

  void add_local_thread(vm_thread* thread);
  void remove_local_thread(vm_thread* thread);
  const std::list<vm_thread*>& get_local_threads() const { return local_threads; }

  bool is_active() const { return flags & flag_active; }
  std::uint16_t get_flags() const { return flags; }
  void set_flags(std::uint16_t f) { flags = f; }
  // Changes the active flag unless locked; the bound threads follow the call either way.
  void set_active(bool on);

  void set_region_ambient_sound(const stringx& sound) { ambient_sound = sound; }
  void set_region_ambient_sound_volume(float volume) { ambient_sound_volume = volume; }
  const stringx& get_region_ambient_sound() const { return ambient_sound; }
  float get_region_ambient_sound_volume() const { return ambient_sound_volume; }

  // The clip planes of the view that reached the region this frame.
  hull& get_hull() { return view_hull; }

  void visit() { visit_stamp = visit_key; }
  // Off the current path of a walk, so that another path may reach it again.
  void unvisit() { visit_stamp = visit_key - 1; }
  bool already_visited() const { return visit_stamp == visit_key; }

  const std::vector<entity*>& get_entities() const { return entities; }
  const std::vector<entity*>& get_cam_coll_ents() const { return cam_coll_ents; }
  const std::vector<entity*>& get_possible_active_entities() const { return poss_active; }
  const std::vector<entity*>& get_possible_render_entities() const { return poss_render; }
  const std::vector<entity*>& get_possible_collide_entities() const { return poss_collide; }
  // Changes whenever an entry of the collide list may have been added or removed.
  std::uint64_t get_collide_list_version() const { return collide_list_version; }
  const std::vector<entity*>& get_possible_walkable_entities() const { return poss_walkable; }
  // Slots of entities that left since the last sort are null.
  const std::vector<entity*>& get_x_sorted_entities() const { return x_sorted; }
  // Changes whenever the x-sorted list is sorted again.
  std::uint64_t get_x_sort_version() const { return x_sort_version; }

  int get_low_xsorted_entity(float x) const { return xsort.get_low(x); }
  int get_high_xsorted_entity(float x) const { return xsort.get_high(x); }

private:
  std::list<vm_thread*> local_threads;
  std::vector<vrxMesh*> meshes;
  stringx name;
  float ambient[4] = {0.25f, 0.25f, 0.25f, 1.0f};
  std::vector<entity*> entities;
  std::vector<entity*> cam_coll_ents;
  std::vector<entity*> poss_active;
  std::vector<entity*> poss_render;
  std::vector<entity*> poss_collide;
  std::uint64_t collide_list_version = 0;
  std::vector<entity*> poss_walkable;
  std::vector<light_source*> lights;
  std::vector<trigger*> triggers;
  std::list<crawl_box*> crawl_boxes;
  std::vector<ai_polypath_cell*> path_cells;
  hull view_hull;
  std::vector<entity*> x_sorted;
  std::uint64_t x_sort_version = 0;
  xsort_index xsort;
  std::uint16_t flags = 0;
  std::uint32_t visit_stamp = 0;
  std::int16_t light_count = 0;
  stringx ambient_sound;
  float ambient_sound_volume = 1.0f;
};

// The ambient colour (r, g, b, a) of the region a node holds; null for no node or region.
inline const float* ambient_of(const region_node* node)
{
  const region* r = region_of(node);
  return r ? r->get_ambient() : nullptr;
}

// Reads a region body of a terrain file: an optional "ambient", then its mesh names.
void serial_in(chunk_file& file, region* r, terrain* t);

