/*
 * Loads, finds, copies and draws visual reps, sending each request to the mesh bank or the
 * billboard bank by a kind taken from the file name or from the rep. Drawing is deferred: records
 * are queued first, then render_queued_visual_reps groups them by rep, hands them over in batches
 * and empties the queue. The queue holds bare pointers, so a queued rep has to live until then.
 */
#include "visual/visual_rep.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/error_context.h"
#include "platform/gfx/vrx_quad.h"
#include "visual/vr_billboard.h"
#include "visual/vr_pmesh.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Private copies; nothing else frees them.
std::vector<std::unique_ptr<vr_billboard>>& copies()
{
  // Held through pointers so that a copy keeps its address when the list grows.
  static std::vector<std::unique_ptr<vr_billboard>> kept;
  return kept;
}

// The record is held by value, so the caller may reuse its own after queueing.
struct queued_instance
{
  visual_rep* rep;
  instance_render_info record;
};

// The most records handed to a rep at once.
constexpr int queued_batch_size = 512;

std::vector<queued_instance>& queued_instances()
{
  static std::vector<queued_instance> queued;
  return queued;
}

bool contains(const stringx& text, const char* part) { return text.find(part) >= 0; }

// The same test without the report.
visrep_t quiet_type(const stringx& lower)
{
  // Looks for the extension anywhere in the name and expects lower case, which the caller has to
  // provide. Mesh extensions are tried first.
  if (contains(lower, ".tpm") || contains(lower, ".txtmesh") || contains(lower, ".ter"))
    return VISREP_PMESH;
  return contains(lower, ".tbb") ? VISREP_BILLBOARD : -1;
}
} // namespace

void visual_rep::render_batch(unsigned int flags, instance_render_info* first, int count, short*)
{
  for (int i = 0; i < count; ++i)
    render_instance(flags, first + i, nullptr);
}

void queue_visual_rep_instance(visual_rep* rep, const instance_render_info& record)
{
  if (rep)
    queued_instances().push_back({rep, record});
}

void render_queued_visual_reps()
{
  std::vector<queued_instance>& queued = queued_instances();
  if (queued.empty())
    return;
  // Grouped by rep in the order each was first queued, and within a rep in queued order; the
  // list of reps is kept from frame to frame so that a frame allocates nothing.
  static std::vector<visual_rep*> order;
  order.clear();
  for (const queued_instance& q : queued)
    if (std::find(order.begin(), order.end(), q.rep) == order.end())
      order.push_back(q.rep);
  // Allocated once and refilled for each batch, so render_batch gets records that are overwritten
  // later.
  static std::vector<instance_render_info> batch(queued_batch_size);
  instance_render_info* records = batch.data();
  // Walks the whole queue once per rep. render_batch must not queue anything, since growing the
  // vector would invalidate this walk.
  for (visual_rep* rep : order)
  {
    int count = 0;
    for (const queued_instance& q : queued)
    {
      if (q.rep != rep)
        continue;
      records[count++] = q.record;
      // 1200 records of one rep go out as 512, 512 and, after the loop, 176.
      if (count == queued_batch_size)
      {
        rep->render_batch(0, records, count, nullptr);
        count = 0;
      }
    }
    // Skips the call when the count was an exact multiple of the batch size.
    if (count > 0)
      rep->render_batch(0, records, count, nullptr);
  }
  queued.clear();
}

visrep_t visual_rep_name_to_type(const stringx& file)
{
  stringx lower = file;
  lower.to_lower();
  const visrep_t t = quiet_type(lower);
  // An unknown extension is reported, and the caller gets -1.
  if (t < 0)
    error("Unknown 3D file extension: " + lower);
  return t;
}

visual_rep* load_new_visual_rep(const stringx& file, unsigned int flags)
{
  const ectx context(file);
  switch (visual_rep_name_to_type(file))
  {
  case VISREP_PMESH:
    return vr_pmesh_bank.new_instance(file, flags);
  case VISREP_BILLBOARD:
    return vr_billboard_bank.new_instance(file, flags);
  default:
    return nullptr;
  }
}

visual_rep* load_new_visual_rep(chunk_file& file, const stringx& name, visrep_t kind, unsigned int flags)
{
  const ectx context(name);
  if (kind == VISREP_PMESH)
    return vr_pmesh_bank.new_instance(file, name, flags);
  if (kind == VISREP_BILLBOARD)
    return vr_billboard_bank.new_instance(file, name, flags);
  return nullptr;
}

visual_rep* find_visual_rep(const stringx& file)
{
  visual_rep* found = nullptr;
  if (visual_rep_name_to_type(file) == VISREP_PMESH)
  {
    // The bank is asked for an instance only if it already has the file, so a missing one is
    // reported and not loaded.
    if (vr_pmesh_bank.find_instance_by_filename(file))
      found = vr_pmesh_bank.new_instance(file, 0);
  }
  else if (vr_billboard_bank.find_instance_by_filename(file))
    found = vr_billboard_bank.new_instance(file, 0);
  if (!found)
    error("3D Animation hasn't been loaded: " + file);
  return found;
}

visual_rep* new_visrep_instance(visual_rep* rep)
{
  if (!rep)
    return nullptr;
  // The kind decides the cast, so get_kind has to match the real class.
  if (rep->get_kind() == VISREP_PMESH)
    return vr_pmesh_bank.new_instance(static_cast<vr_pmesh*>(rep));
  if (rep->get_kind() == VISREP_BILLBOARD)
    return vr_billboard_bank.new_instance(static_cast<vr_billboard*>(rep));
  return nullptr;
}

visual_rep* new_visrep_copy(visual_rep* rep)
{
  // Only billboards can be copied; a mesh gives null, which callers must expect.
  if (!rep || rep->get_kind() != VISREP_BILLBOARD)
    return nullptr;
  copies().push_back(std::make_unique<vr_billboard>(*static_cast<vr_billboard*>(rep)));
  copies().back()->set_shared(false);
  // The list keeps ownership; the pointer is good until purge_visual_reps.
  return copies().back().get();
}

void purge_visual_reps()
{
  // The queue goes first, as its records point to reps about to be freed.
  queued_instances().clear();
  copies().clear();
  vr_billboard_bank.purge();
  vr_pmesh_bank.purge();
}

// Larger z gives a smaller result, one less for each 0.02: z 0 gives 16777215 and z 1 gives
// 16777165. Worked out in double because a float of this size has no room for fractions.
float z_to_vrx_z(float z) { return static_cast<float>(16777214.0 + (1.0 - static_cast<double>(z) / 0.02)); }

void gfx_quad::render() const
{
  vrxQuad q;
  vrxInitQuad(&q);
  for (int i = 0; i < 4; ++i)
  {
    // Scales 0..1 to 0..255; the mask keeps a component from spilling into its neighbours when the
    // four are packed.
    const auto byte = [&](int c) { return static_cast<unsigned int>(color[i][c] * 255.0f) & 0xffu; };
    vrxSetQuadVPos(&q, i, x[i], y[i]);
    vrxSetQuadVColor(&q, i, byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
  }
  vrxSetQuadUV(&q, 0.0f, 0.0f, 1.0f, 1.0f);
  vrxSetQuadZ(&q, z);
  vrxListAddQuad(&q);
}
