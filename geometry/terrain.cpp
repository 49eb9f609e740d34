/*
 * Loads a level's regions, portals and partition tree from one chunk file and answers ground
 * queries on them. The constructor opens the file and serial_in reads the sections in a fixed
 * order: regions come first, because portals and tree sectors look their regions up by name in
 * region_graph_. The queries take a region node, or find one through the tree's sectors, then
 * probe the tree first and the region's entities second, shortening the probe at each accepted
 * hit.
 */
#include "geometry/terrain.h"

#include "core/chunk_file.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "geometry/geometry_hooks.h"
#include "geometry/collision_geometry.h"
#include "geometry/collision_tests.h"
#include "core/error.h"
#include "platform/gfx/vrx_mesh.h"
#include "geometry/portal.h"

#include <cmath>

entity* terrain::last_elevation_entity = nullptr;

namespace
{

constexpr int default_nodes = 40000;
constexpr int default_sectors = 20000;

bool file_on_disc(const stringx& path)
{
  return file_manager::instance && file_manager::instance->file_exists(path, true);
}

stringx terrain_dir(const stringx& name)
{
  const stringx dir = filespec(name).path;
  return file_manager::instance ? file_manager::instance->hack_off_root_dir(dir) : dir;
}

// Switches a developer flag for the lifetime of the object, then restores it.
class flag_override
{
public:
  flag_override(os_developer_options::flags_t which, bool value) : flag(which)
  {
    if (os_developer_options::instance)
    {
      old = os_developer_options::instance->get_flag(flag);
      os_developer_options::instance->set_flag(flag, value);
    }
  }
  ~flag_override()
  {
    if (os_developer_options::instance)
      os_developer_options::instance->set_flag(flag, old);
  }
  flag_override(const flag_override&) = delete;
  flag_override& operator=(const flag_override&) = delete;

private:
  os_developer_options::flags_t flag;
  bool old = false;
};
}

terrain::terrain(const stringx& level_file)
{
  filespec fspec(level_file);
  file_name = fspec.path + fspec.name + ".terx";
  chunk_file file;
  file.open(file_name, 1);
  // Mode 0 ends the load and leaves the terrain without regions, portals or tree.
  if (file.get_mode() == 0)
    return;
  serial_in(file, this);
}

terrain::~terrain()
{
  // The tree's values point into sectors, so the tree is emptied first.
  tree.clear();
  for (auto it = regions.rbegin(); it != regions.rend(); ++it)
    delete *it;
  sectors.clear();
  for (portal* p : portals)
    delete p;
  // read_portal nulls the entries it claims, so this deletes just the meshes that no portal took.
  for (named_portal& unused : portal_meshes)
    delete unused.first;
}

void terrain::sort_entities_within_each_region()
{
  for (region* r : regions)
    r->x_sort_entities_by_bounding_box_info();
}

namespace
{
// Smallest y of a unit normal that counts as floor: a slope of about 45.6 degrees.
constexpr float min_floor_y = 0.7f;
}

// The tree gives a first height, which entities may raise. For p.y 4 the probe runs from 4.1 down
// to -1.9; tree ground at 2 sets result to 2 and moves end there, then a platform at 3 wins and
// lifts end to 3. hit_entity is written only when an entity wins, so the caller must give it a
// starting value.
float terrain::get_elevation(const vector3d& p, vector3d& normal, region_node* where, unsigned char*,
                             entity** hit_entity)
{
  const vector3d start = p + vector3d(0.0f, 0.1f, 0.0f);
  vector3d end = start - 6.0f * YVEC;
  float result = no_ground;
  normal = YVEC;
  if (!where)
  {
    const sector* s = find_sector(start);
    if (!s || !s->node)
      return no_ground;
    where = s->node;
  }
  last_elevation_entity = nullptr;
  vector3d hit, n = normal;
  // A tree hit that is too steep does not shorten the probe, so entities below it can still count.
  if (tree.find_intersection(start, end, hit, n) && n.y >= min_floor_y)
  {
    result = hit.y;
    normal = n;
    end = hit;
  }
  const region* r = *where->get_data();
  auto try_entity = [&](entity* e) {
    if (g_geometry_hooks.segment_hits(start, end, *e, hit, n) && n.y >= min_floor_y && hit.y > result)
    {
      result = hit.y;
      normal = n;
      last_elevation_entity = e;
      if (hit_entity)
        *hit_entity = e;
      end = hit;
    }
  };
  for (entity* e : r->get_possible_walkable_entities())
    if (e)
      try_entity(e);
  // The index range for p.x includes hi, and a negative lo means that there is nothing to try. The
  // box test then spares the remaining entities the segment test.
  const int lo = r->get_low_xsorted_entity(p.x), hi = r->get_high_xsorted_entity(p.x);
  if (lo >= 0)
    for (int i = lo; i <= hi; ++i)
    {
      entity* e = r->get_x_sorted_entities()[static_cast<size_t>(i)];
      if (e && g_geometry_hooks.walkable_box_under(*e, p))
        try_entity(e);
    }
  return result;
}

// Probes along any direction, without a slope limit or a raised start. direction must have unit
// length for the 6 units to hold, and end is computed before a hit overwrites it with the surface
// normal. On a miss direction keeps its value and all three components of the result are
// no_ground.
vector3d terrain::get_elevation_adv(const vector3d& p, vector3d& direction, region_node* where, entity** hit_entity)
{
  vector3d end = p - 6.0f * direction;
  vector3d result{no_ground, no_ground, no_ground};
  if (!where)
  {
    const sector* s = find_sector(p);
    if (!s || !s->node)
      return result;
    where = s->node;
  }
  last_elevation_entity = nullptr;
  vector3d hit, n = direction;
  if (tree.find_intersection(p, end, hit, n))
  {
    result = hit;
    direction = n;
    end = hit;
  }
  for (entity* e : (*where->get_data())->get_possible_collide_entities())
  {
    if (!e || !g_geometry_hooks.probed_solid(*e))
      continue;
    // No distance comparison is needed: end lies on the nearest hit so far, so a new hit cannot be
    // farther.
    if (g_geometry_hooks.segment_hits(p, end, *e, hit, n))
    {
      result = hit;
      direction = n;
      last_elevation_entity = e;
      if (hit_entity)
        *hit_entity = e;
      end = hit;
    }
  }
  return result;
}

void terrain::read_regions(chunk_file& file)
{
  chunk_flavor item;
  for (serial_in(file, &item); item == CHUNK_REGION; serial_in(file, &item))
  {
    stringx name;
    serial_in(file, &name);
    region* r = new region(name);
    regions.push_back(r);
    // A region with a repeated name stays in regions and its body is still read, which keeps the
    // file position in step.
    if (!region_graph_.insert_node(name, r))
      error(file_name + ": region " + name + " is named twice; the second is not joined to any portal");
    ectx context(name);
    serial_in(file, r, this);
  }
  if (item != CHUNK_PORTALS && !file.read_past_end())
    error("%s: '%s' where the portals section begins", file_name.c_str(), item.c_str());
}

void terrain::read_portal_meshes(const stringx& dir, const stringx& level)
{
  const stringx path = dir + level + "P.txtmesh";
  if (!file_on_disc(path))
    return;
  chunk_file file;
  file.open(path, 1);
  if (file.get_mode() == 0)
    return;
  // Set even when the file announces no meshes: from then on read_portal looks in portal_meshes
  // and no longer opens single mesh files.
  have_portal_meshes = true;
  chunk_flavor item;
  serial_in(file, &item);
  int count = 0;
  serial_in(file, &count);
  for (int i = 0; i < count; ++i)
  {
    // A count larger than the records present would otherwise go on reading nothing.
    if (file.at_end())
    {
      error("%s: %d portal meshes announced, %d present", path.c_str(), count, i);
      break;
    }
    serial_in(file, &item);
    serial_in(file, &item);
    stringx name;
    serial_in(file, &name);
    portal_meshes.emplace_back(new portal(file), name);
    serial_in(file, &item);
  }
}

void terrain::read_portal(chunk_file& file, const stringx& dir)
{
  stringx first, second, mesh;
  chunk_flavor item;
  serial_in(file, &first);
  serial_in(file, &second);
  serial_in(file, &item);
  serial_in(file, &mesh);
  // The whole record has been read by now, so refusing a portal does not put the next one out of
  // step.
  region_node* front = region_graph_.find(first);
  region_node* back = region_graph_.find(second);
  if (!front || !back)
  {
    error(file_name + ": Couldn't find region " + (front ? second : first));
    return;
  }
  portal* p = nullptr;
  if (have_portal_meshes)
  {
    for (named_portal& pair : portal_meshes)
      if (pair.first && pair.second == mesh)
      {
        // Clearing the entry makes a second portal with the same mesh name take the next match,
        // and keeps the destructor from deleting this portal twice.
        p = pair.first;
        pair.first = nullptr;
        pair.second = stringx();
        break;
      }
    if (!p)
    {
      error(file_name + ": no portal mesh " + mesh + " for the portal between " + first + " and " + second);
      return;
    }
    p->set_nodes(front, back);
  }
  else
  {
    p = new portal(front, back);
    chunk_file mesh_file;
    mesh_file.open(dir + mesh + ".txtmesh", 1);
    ectx context(stringx("NOWARN"));
    if (mesh_file.get_mode() != 0)
      p->internal_serial_in(mesh_file);
    else
      p->compute_info();
  }
  portals.push_back(p);
  // One portal serves both directions, so a walk can cross it from either region.
  front->add_edge(p, back);
  back->add_edge(p, front);
}

// On entry item holds the word that ended the portal list. When a count section is missing, item
// is not advanced, so the same word is tested for the next section.
void terrain::read_tree_sections(chunk_file& file, chunk_flavor& item)
{
  // The counts only sized fixed storage; nodes and sectors now grow as they are read.
  int count = 0;
  if (item == CHUNK_BSP_NODES)
  {
    serial_in(file, &count);
    serial_in(file, &item);
  }
  else
  {
    warning("bsp_node chunk missing from TER file.\nRe-export terrain to remove this warning.");
    count = default_nodes;
  }
  if (item == CHUNK_BSP_SECTORS)
  {
    serial_in(file, &count);
    serial_in(file, &item);
  }
  else
  {
    warning("bsp_sect chunk missing from TER file.\nRe-export terrain to remove this warning.");
    count = default_sectors;
  }
  if (item != CHUNK_BSP_TREE)
  {
    error("%s: no bsp_tree section: the level has no sectors, so nothing in it finds its region",
          file_name.c_str());
    return;
  }
  _load_tree(file);
  if (!ends_early(file, "partition tree"))
  {
    serial_in(file, &item);
    return;
  }
  // Half a tree would place things in the wrong regions: none is kept.
  tree.clear();
  sectors.clear();
}

bool terrain::ends_early(const chunk_file& file, const char* section) const
{
  if (!file.read_past_end())
    return false;
  error("%s: the file ends early, in its %s", file_name.c_str(), section);
  return true;
}

void terrain::_load_tree(chunk_file& file)
{
  sectors.clear();
  tree.clear();
  std::vector<tree_t::branch> pending;
  pending.reserve(500);
  // The root has no parent and uses side 2; children use side 0 for right and 1 for left.
  pending.push_back({nullptr, 2, 0});
  _recursive_load_tree(file, pending);
}

// Runs as a loop over an explicit stack, so the depth of the tree does not use up the call stack.
void terrain::_recursive_load_tree(chunk_file& file, std::vector<tree_t::branch>& pending)
{
  while (!pending.empty() && !file.read_past_end())
  {
    const tree_t::branch at = pending.back();
    pending.pop_back();
    if (at.depth > tree_t::max_depth)
    {
      error("%s: the partition tree is deeper than %d levels; the tree is refused", file_name.c_str(),
            tree_t::max_depth);
      tree.clear();
      sectors.clear();
      return;
    }
    vector3d point, normal;
    serial_in(file, &point);
    serial_in(file, &normal);
    chunk_flavor a;
    serial_in(file, &a);
    if (a == CHUNK_FACEREFS)
    {
      // Face references are read just to get past them: n of 3 skips 6 values.
      unsigned short n = 0, ignored = 0;
      serial_in(file, &n);
      for (int i = 0; i < 2 * n; ++i)
        serial_in(file, &ignored);
      serial_in(file, &a);
    }
    partition3 value;
    if (a == CHUNK_SECTOR)
    {
      stringx name;
      serial_in(file, &name);
      region_node* node = region_graph_.find(name);
      if (!node)
        error("Unable to locate region " + name);
      // An unknown region still gets a sector, with a null node, which is why the ground queries
      // test s->node.
      sectors.push_back({node});
      value.sect = &sectors.back();
      serial_in(file, &a);
    }
    chunk_flavor b;
    serial_in(file, &b);
    // A word that is no child's mark, or a plane without a direction, would misshape the tree.
    const bool marks = (a == CHUNK_LEFT || a == CHUNK_NULL) && (b == CHUNK_RIGHT || b == CHUNK_NULL);
    const bool plane = normal.length2() > 0.0f && within_level_reach(point) && within_level_reach(normal);
    if (!file.read_past_end() && (!marks || !plane))
    {
      error("%s: a partition tree node %s; the tree is refused", file_name.c_str(),
            marks ? "has a plane without a direction or beyond any level's reach"
                  : "is written wrong where its children are marked");
      tree.clear();
      sectors.clear();
      return;
    }
    // d must come from the unit normal: normal (0, 2, 0) at point (5, 3, 1) becomes (0, 1, 0) with
    // d 3.
    normal.normalize();
    value.normal = normal;
    value.d = dot(normal, point);
    tree_t::node* added = tree.insert(at, value);
    // Left is pushed last and popped first, so the whole left subtree is read before the right
    // one, in the order of the file.
    if (b == CHUNK_RIGHT)
      pending.push_back({added, 0, at.depth + 1});
    if (a == CHUNK_LEFT)
      pending.push_back({added, 1, at.depth + 1});
  }
}

void serial_in(chunk_file& file, terrain* t)
{
  const stringx dir = terrain_dir(t->file_name);
  const stringx level = filespec(t->file_name).name;
  const stringx render_mesh = dir + level + "R.gcmesh";
  if (file_on_disc(render_mesh))
  {
    vrxSetMeshPath(dir.c_str());
    vrxSetTexturePath((dir + "gct\\").c_str());
    vrxLoadMesh((level + "R").c_str());
  }
  chunk_flavor item;
  serial_in(file, &item);
  if (item != CHUNK_REGIONS && !file.read_past_end())
    error("%s: '%s' where the regions section begins", t->file_name.c_str(), item.c_str());
  t->read_regions(file);
  if (t->ends_early(file, "regions"))
    return;
  if (t->regions.empty())
    error("%s: no regions: the level needs at least one", t->file_name.c_str());
  {
    // The block limits the silence to the portals; warnings from read_tree_sections come after the
    // flag is restored.
    flag_override quiet(os_developer_options::NO_WARNINGS, true);
    t->read_portal_meshes(dir, level);
    for (serial_in(file, &item); item == CHUNK_PORTAL; serial_in(file, &item))
      t->read_portal(file, dir);
  }
  if (!t->ends_early(file, "portals"))
    t->read_tree_sections(file, item);
}
