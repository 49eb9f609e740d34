/*
 * Keeps the lists of what stands in a region, an index over its entities sorted by x, and the
 * threads bound to it, and reads its ambient colour and meshes from a file. Entity lists change by
 * leaving and refilling null slots, while version counters tell holders of derived data that
 * something may have changed. The x index is a snapshot: entities added later are absent until the
 * next sort. Bound threads are suspended and resumed along with the region's activity.
 */
#include "geometry/region.h"

#include "core/chunk_file.h"
#include "core/developer_options.h"
#include "core/filespec.h"
#include "geometry/geometry_hooks.h"
#include "core/error.h"
#include "platform/gfx/vrx_mesh.h"
#include "script/vm_thread.h"

#include <algorithm>

// Moving this key on makes all regions unvisited at once. A new region's stamp is 0, so it counts
// as visited while the key is still 0.
std::uint32_t region::visit_key = 0;

namespace
{
// Tables wider than this would come only from nonsense boxes.
constexpr float max_table_width = 1 << 24;
}

void xsort_index::clear()
{
  low.clear();
  high.clear();
  min_x = 0.0f;
  max_x = -3.4028235e38f;
  count = 0;
}

void xsort_index::build(const std::vector<float>& box_min_x, const std::vector<float>& box_max_x)
{
  clear();
  count = static_cast<int>(box_min_x.size());
  if (count == 0)
    return;
  for (float m : box_max_x)
    max_x = std::max(max_x, m);
  min_x = box_min_x.front();
  const float span = 1.0f + (max_x - min_x);
  // A span that is too wide or not a number leaves a single slot.
  const int width = span >= 1.0f && span < max_table_width ? static_cast<int>(span) : 1;
  low.resize(static_cast<size_t>(width));
  high.resize(static_cast<size_t>(width));
  int i = 0;
  // The position i carries over between slots, since the limit moves one way only; the second scan
  // relies on the minimums being sorted.
  for (int k = 0; k < width; ++k)
  {
    while (i < count && box_max_x[static_cast<size_t>(i)] < min_x + static_cast<float>(k))
      ++i;
    low[static_cast<size_t>(k)] = i;
  }
  i = count - 1;
  for (int k = 0; k < width; ++k)
  {
    while (i >= 0 && max_x - static_cast<float>(k) < box_min_x[static_cast<size_t>(i)])
      --i;
    high[static_cast<size_t>(k)] = i;
  }
}

int xsort_index::get_low(float x) const
{
  if (count == 0)
    return -1;
  const float d = x - min_x;
  int entry;
  // An x left of the boxes uses the first slot. The negated test below also catches an x that is
  // not a number, before it could become an index.
  if (d < 0.0f)
    entry = low.front();
  else if (!(d < static_cast<float>(low.size())))
    return -1;
  else
    entry = low[static_cast<size_t>(d)];
  return entry < count ? entry : -1;
}

int xsort_index::get_high(float x) const
{
  // Only an empty index answers -1 here; past the table's end the answer is the last box, where
  // get_low gives -1.
  if (count == 0)
    return -1;
  const float d = max_x - x;
  int entry;
  if (d < 0.0f)
    entry = high.front();
  else if (!(d < static_cast<float>(high.size())))
    return count - 1;
  else
    entry = high[static_cast<size_t>(d)];
  // An entry of -1 (no box reaches that far left) widens to the whole list, as the
  // byte-wide tables did with their stored 255.
  return entry >= 0 && entry < count ? entry : count - 1;
}

region::region(const stringx& name_in) : name(name_in)
{
  view_hull.faces.reserve(6);
  // A region starts inactive, so threads bound before it is activated start suspended.
  set_active(false);
}

// The threads are unbound directly because remove_local_thread would erase from the list being
// walked.
region::~region()
{
  // Threads must not keep a region that is gone.
  for (vm_thread* t : local_threads)
    t->set_local_region(nullptr);
}

void region::set_ambient(float r, float g, float b, float a)
{
  ambient[0] = r;
  ambient[1] = g;
  ambient[2] = b;
  ambient[3] = a;
}

namespace
{
template <class T>
void list_follow(std::vector<T*>& list, T* p, bool wanted)
{
  if (wanted)
    list_add(list, p);
  else
    list_remove(list, p);
}
}

void region::add(entity* e, unsigned lists)
{
  if (!e)
    return;
  list_add(entities, e);
  if (lists & cam_list)
    list_add(cam_coll_ents, e);
  if (lists & active_list)
    list_add(poss_active, e);
  if (lists & render_list)
    list_add(poss_render, e);
  if (lists & collide_list)
  {
    list_add(poss_collide, e);
    ++collide_list_version;
  }
  if (lists & walkable_list)
    list_add(poss_walkable, e);
}

void region::remove(entity* e, unsigned lists)
{
  // An entity missing from the main list is left alone, even if an update call has put it in one
  // of the others.
  if (!e || !list_contains(entities, e))
    return;
  list_remove(entities, e);
  // The x-sorted index keeps its slots until the next sort; the entity may be going away.
  std::replace(x_sorted.begin(), x_sorted.end(), e, static_cast<entity*>(nullptr));
  if (lists & cam_list)
    list_remove(cam_coll_ents, e);
  list_remove(poss_active, e);
  list_remove(poss_render, e);
  if (lists & collide_list)
  {
    list_remove(poss_collide, e);
    list_remove(poss_walkable, e);
    ++collide_list_version;
  }
}

void region::update_poss_active(entity* e, bool wanted)
{
  if (e)
    list_follow(poss_active, e, wanted);
}

void region::update_poss_render(entity* e, bool wanted)
{
  if (e)
    list_follow(poss_render, e, wanted);
}

void region::update_poss_collide(entity* e, bool collide, bool walkable)
{
  if (!e)
    return;
  list_follow(poss_collide, e, collide);
  list_follow(poss_walkable, e, walkable);
  // The version moves even when neither list changed, which at worst costs a needless refresh.
  ++collide_list_version;
}

void region::x_sort_entities_by_bounding_box_info()
{
  // Clearing first means a region without boxes ends with an empty index, not an old one.
  x_sorted.clear();
  xsort.clear();
  ++x_sort_version;
  struct boxed
  {
    entity* e;
    float lo, hi;
  };
  std::vector<boxed> boxes;
  for (entity* e : entities)
  {
    boxed b{e, 0.0f, 0.0f};
    if (e && g_geometry_hooks.box_x_extent(*e, b.lo, b.hi))
      boxes.push_back(b);
  }
  if (boxes.empty())
    return;
  // 255 boxes pass, 256 raise the error.
  if (boxes.size() > max_boxed_entities)
    error(name + ": region has more than 255 static entities.  You must be insane!");
  // This exchange sort compares every pair, 32385 times for 255 boxes, and may reorder boxes with
  // equal minimums.
  for (size_t i = 0; i + 1 < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j)
      if (boxes[j].lo < boxes[i].lo)
        std::swap(boxes[i], boxes[j]);
  // The three lists share positions, so an index answer is also a position in x_sorted.
  std::vector<float> lo, hi;
  for (const boxed& b : boxes)
  {
    x_sorted.push_back(b.e);
    lo.push_back(b.lo);
    hi.push_back(b.hi);
  }
  xsort.build(lo, hi);
}

void region::add(trigger* t)
{
  list_add(triggers, t);
}

void region::remove(trigger* t)
{
  list_remove(triggers, t);
}

void region::add(ai_polypath_cell* cell)
{
  list_add(path_cells, cell);
}

void region::add_local_thread(vm_thread* thread)
{
  vm_thread::leave_region = [](region* r, vm_thread* t) { r->remove_local_thread(t); };
  // Leaving comes first because it resumes the thread; done last, it would undo the suspension set
  // below. It also keeps a thread bound twice to this region from being listed twice.
  if (region* old = thread->get_local_region())
    old->remove_local_thread(thread);
  local_threads.push_back(thread);
  thread->set_local_region(this);
  thread->set_suspended(!is_active());
}

void region::remove_local_thread(vm_thread* thread)
{
  local_threads.remove(thread);
  thread->set_suspended(false);
  // A thread keeps no record of a region it has left, so none can outlive the region.
  if (thread->get_local_region() == this)
    thread->set_local_region(nullptr);
}

void region::set_active(bool on)
{
  if (!(flags & flag_locked))
    flags = on ? (flags | flag_active) : (flags & ~flag_active);
  // With a locked, inactive region, turning it on resumes the threads already bound, yet is_active
  // stays false and a thread added afterwards is suspended.
  for (vm_thread* t : local_threads)
    t->set_suspended(!on);
}

void serial_in(chunk_file& file, region* r, terrain*)
{
  chunk_flavor item;
  serial_in(file, &item);
  if (item == chunk_flavor("ambient"))
  {
    float c[4];
    for (float& v : c)
      serial_in(file, &v);
    r->set_ambient(c[0], c[1], c[2], c[3]);
    serial_in(file, &item);
  }
  const stringx dir = file.get_dir();
  const stringx textures = dir + "gct\\";
  // The word before the first name is not compared, so a body needs at least one mesh.
  do
  {
    stringx mesh_name;
    serial_in(file, &mesh_name);
    // Both paths are set before loading because vrxLoadMesh is given only the bare name.
    vrxSetMeshPath(dir.c_str());
    vrxSetTexturePath(textures.c_str());
    const stringx base = filespec(mesh_name).name;
    r->add_mesh(vrxLoadMesh(base.c_str()));
    // Names and indices only: addresses differ from run to run.
    if (os_developer_options::instance &&
        os_developer_options::instance->get_flag(os_developer_options::CHATTY_LOAD))
      vrxPrintf("Loading mesh %s - mesh %zu of region %s\n", base.c_str(), r->get_meshes().size() - 1,
                r->get_name().c_str());
    serial_in(file, &item);
  } while (item == chunk_flavor("meshfile"));
  // Past the end was the file's fault, reported by the terrain; another word is damage here.
  if (item != CHUNK_END)
    error("%s: '%s' where the chunkend of region %s belongs", file.get_name().c_str(), item.c_str(),
          r->get_name().c_str());
}
