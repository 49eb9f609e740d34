// The world's path graphs: the "paths:" and "camera_paths:" sections of a scene, the lists
// that own the graphs, and the level queries the graphs ask through their hooks.
#include "entity/brain_hooks.h"
#include "world/ai_polypath.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/path_graph.h"
#include "entity/entity.h"
#include "entity/polytube.h"
#include "world/debug_draw.h"
#include "geometry/terrain.h"
#include "world/world_state.h"
#include "world/world_internal.h"

#include <algorithm>
#include <string>

namespace
{
// For names that are looked up in upper case. A word that may end a block has to be tested before
// it is upper-cased, so it cannot be read through here.
stringx next_upper_word(chunk_file& file)
{
  stringx w = next_word(file);
  w.to_upper();
  return w;
}

// Tests for a world and a terrain itself, as it is called through a hook; without either, the
// point lies in no region and the answer is null.
region_node* find_region_in_world(const vector3d& p)
{
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  return t ? t->find_sector_node(p) : nullptr;
}

// Only the yes or no is passed on; the details of the hit are dropped. With no physics world
// nothing blocks a segment and the answer is false.
bool segment_hits_world(const vector3d& from, const vector3d& to, region_node* start, unsigned int flags)
{
  segment_hit hit;
  return g_physics_world && g_physics_world->find_intersection(from, to, start, flags, hit);
}

void render_debug_tube(const std::vector<vector3d>& points, float radius, int sides, color32 c)
{
  render_polytube(points, radius, sides, c, nullptr, 1.0f, po_identity_matrix, -1.0f, 0.0f, false);
}

// Returns the first graph of that name, or null. The list keeps ownership, so the pointer is good
// only while the graph stays listed.
path_graph* find_graph(const std::vector<std::unique_ptr<path_graph>>& list, const stringx& name)
{
  for (const auto& g : list)
    if (g->get_name() == name)
      return g.get();
  return nullptr;
}

// The list takes ownership only when the answer is true. On false, for a null graph or a name
// already listed, the caller still owns the graph, so callers release their own pointer after a
// true answer and not before.
bool add_graph(std::vector<std::unique_ptr<path_graph>>& list, path_graph* g)
{
  if (!g || find_graph(list, g->get_name()))
    return false;
  list.emplace_back(g);
  return true;
}

// Reads pairs of an entity name and a path name and hands each entity's AI its graph. The lookup
// sees only graphs already listed, so a path has to stand before the assignment that names it.
void read_path_assignments(world_dynamics_system& world, chunk_file& file)
{
  // Names are upper-cased after the block's end is looked for, so that its "chunkend" ends it.
  for (stringx name = next_word(file); !at_chunk_end(name); name = next_word(file))
  {
    name.to_upper();
    entity* e = world.get_entity(name);
    const stringx scene = file.get_name();
    if (!e)
      error("%s: Entity '%s' does not exist!", scene.c_str(), name.c_str());
    else if (world.is_hero(e))
      error("%s: Cannot assign paths to the hero!", scene.c_str());
    else if (!e->ai_ifc())
      error("%s: Character '%s' does not have an AI!", scene.c_str(), name.c_str());
    else
    {
      const stringx path_name = next_upper_word(file);
      if (path_graph* g = world.get_path_graph(path_name))
        g_brain_hooks.set_path_graph(e->ai_ifc(), g);
      else
        error("%s: Path '%s' does not exist!", scene.c_str(), path_name.c_str());
    }
  }
}

// A polypath file read whole through its one handle and then in one pass; false, with nothing
// read into the mesh, where the chunk reader must read it: a missing or binary file, a short
// read, or text the one pass does not take.
bool read_plain_polypath_file(const stringx& file_name, ai_polypath* mesh)
{
  file_manager* files = file_manager::instance;
  if (!files)
    return false;
  const int handle = files->acquire_file(files->hack_off_root_dir(file_name));
  if (handle == -1)
    return false;
  // A negative size is taken as 0, so the cast below cannot turn it into a huge length.
  const int size = std::max(files->get_file_size(handle), 0);
  std::string text(static_cast<std::size_t>(size), '\0');
  // The tests run left to right, so the text reaches the parser only once the whole file is in and
  // does not start with the binary mark. If 480 bytes of a 500 byte file arrive, nothing is parsed
  // and the result is false.
  const bool read = files->read_file(handle, text.data(), size) == size && !text.starts_with("FBIN") &&
                    read_plain_polypath(text, mesh, files->get_file_name(handle));
  // Reached on success and failure alike, so the handle is given back before the chunk reader may
  // open the same file.
  files->release_file(handle);
  return read;
}

void print_load_line(const char* kind, const path_graph& g)
{
  vrxPrintf("%s %s: nodes %d, edges %d\n", kind, g.get_name().c_str(), g.get_num_nodes(), g.get_num_edges());
}
} // namespace

void world_state::start_path_graphs()
{
  path_graph_system_construct();
  g_path_graph_hooks.find_region = find_region_in_world;
  g_path_graph_hooks.segment_hits = segment_hits_world;
  g_path_graph_hooks.render_beam = render_beam;
  g_path_graph_hooks.render_capsule = render_capsule;
  g_path_graph_hooks.render_tube = render_debug_tube;
}

// The graphs go before the system under them is taken down. The aux records are reset too, since
// each may point at a graph the list has just destroyed or own one the list refused.
void world_state::end_path_graphs()
{
  path_graphs.clear();
  camera_path_graphs.clear();
  aux_fly = aux_path();
  aux_crawl = aux_path();
  path_graph_system_destruct();
}

path_graph* world_dynamics_system::get_path_graph(const stringx& name) const
{
  return find_graph(d->path_graphs, name);
}

path_graph* world_dynamics_system::get_camera_path_graph(const stringx& name) const
{
  return find_graph(d->camera_path_graphs, name);
}

bool world_dynamics_system::add_path_graph(path_graph* g) { return add_graph(d->path_graphs, g); }

bool world_dynamics_system::add_camera_path_graph(path_graph* g) { return add_graph(d->camera_path_graphs, g); }

path_graph* world_dynamics_system::get_aux_fly_path() const { return d->aux_fly.graph; }

path_graph* world_dynamics_system::get_aux_crawl_path() const { return d->aux_crawl.graph; }

const std::vector<std::unique_ptr<path_graph>>& world_dynamics_system::get_path_graphs() const
{
  return d->path_graphs;
}

const std::vector<std::unique_ptr<path_graph>>& world_dynamics_system::get_camera_path_graphs() const
{
  return d->camera_path_graphs;
}

void world_dynamics_system::load_polypath(const stringx& file_name)
{
  if (d->polypath)
    error("Only one polypath allowed per level!");
  // The mesh is filled before the world gets it, so the world does not hold a half-read one. The
  // chunk reader can go on with the same mesh because the plain reader leaves it untouched on
  // false.
  auto mesh = std::make_unique<ai_polypath>();
  if (!read_plain_polypath_file(file_name, mesh.get()))
  {
    chunk_file file;
    file.open(file_name);
    serial_in(file, mesh.get());
    file.close();
  }
  // The world owns the mesh from here and the local pointer is empty, so the steps below go
  // through d->polypath.
  set_polypath(std::move(mesh));
  d->polypath->optimize();
  vrxPrintf("Polypath %s: cells %d, shared edges %d\n", file_name.c_str(), static_cast<int>(d->polypath->get_cells().size()),
            d->polypath->count_links());
}

// Every graph the world points to is owned by it; one it cannot list is dropped.
void world_dynamics_system::keep_path_graph(std::unique_ptr<path_graph> g)
{
  // Refers to the name inside the graph, so it is valid only while the graph lives. Releasing or
  // moving the pointer below does not end that life.
  const stringx& name = g->get_name();
  world_state::aux_path* aux =
      name == "AUX_FLY_PATH" ? &d->aux_fly : name == "AUX_CRAWL_PATH" ? &d->aux_crawl : nullptr;
  if (aux)
  {
    if (aux->graph)
      error(name == "AUX_FLY_PATH" ? "Only one AUX_FLY_PATH allowed per level!"
                                   : "Only one AUX_CRAWL_PATH allowed per level!");
    // The newest graph becomes the aux path. An earlier one that the list refused is owned here
    // alone and is freed now; a listed one stays in the list.
    aux->unlisted.reset();
    aux->graph = g.get();
  }
  print_load_line("Path graph", *g);
  path_graph* raw = g.get();
  // Release follows a true answer, or the graph would have two owners. A second AUX_FLY_PATH is
  // refused because its name is taken, and moves into unlisted so that the aux pointer set above
  // stays valid.
  if (add_path_graph(raw))
    g.release();
  else if (aux)
    aux->unlisted = std::move(g);
  else
    error(stringx("Path graph '") + name + "' is listed already; the second one is dropped");
}

// A word here starts a polypath, an assignment block or else a path graph; read_data is given that
// word because it has already been taken from the file. A polypath entry naming "yard" loads
// "yard.path".
section_end read_paths(scene_section& section)
{
  chunk_file& file = section.file;
  for (stringx word = next_word(file); !at_chunk_end(word); word = next_word(file))
  {
    if (word == "polypath" || word == "POLYPATH")
    {
      section.world.load_polypath(next_word(file) + ".path");
    }
    else if (word == "assign:" || word == "ASSIGN:")
      read_path_assignments(section.world, file);
    else
    {
      auto g = std::make_unique<path_graph>();
      g->read_data(file, word);
      section.world.keep_path_graph(std::move(g));
    }
  }
  return section_end::closed;
}

section_end read_camera_paths(scene_section& section)
{
  chunk_file& file = section.file;
  for (stringx word = next_word(file); !at_chunk_end(word); word = next_word(file))
  {
    auto g = std::make_unique<path_graph>();
    // Set before the data is read, so that read_data already works on a camera path.
    g->make_camera_path();
    g->read_data(file, word);
    print_load_line("Camera path graph", *g);
    if (section.world.add_camera_path_graph(g.get()))
      g.release();
    else
      error(stringx("Camera path graph '") + g->get_name() + "' is listed already; the second one is dropped");
  }
  return section_end::closed;
}
