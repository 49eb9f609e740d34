/*
 * Blends positions and normals on the processor for one section at a time. vrxSkinVerts walks the
 * section's records in storage order and writes each result at the same index in vrxSkinWork,
 * using matrices that must already be in vrxBoneWork. Without a work buffer, records or counts it
 * leaves everything untouched.
 */
#include "platform/gfx/vrx_skin.h"

#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"

#include "console/gx.h"

#include <algorithm>

float (*vrxSkinWork)[8] = nullptr;

namespace {

// position x M (with its translation) and normal x M's 3x3 part, times w, added to out.
inline void add_transformed(const vrxSkinRecord& r, const float (*m)[4], float w, float* out)
{
  const float* p = r.Position;
  const float n[3] = {r.Normal[0] / 16384.0f, r.Normal[1] / 16384.0f, r.Normal[2] / 16384.0f};
  for (int j = 0; j < 3; ++j) {
    // The translation is weighted too, so a vertex lands correctly when its weights sum to 1, as
    // 128 and 127 do over 255. Elements 3 and 7 of out are not written.
    out[j] += w * (p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j]);
    out[4 + j] += w * (n[0] * m[0][j] + n[1] * m[1][j] + n[2] * m[2][j]);
  }
}

float weight(std::uint8_t w)
{
  return static_cast<float>(w) / 255.0f;
}

}

// The groups are separate loops, so that the one- and two-bone ones need no loop over
// their influences.
void vrxSkinVerts(const vrxMesh* mesh, vrxMeshSection* section)
{
  float (*out)[8] = vrxSkinWork;
  const auto* records = vrxMeshAt<const vrxSkinRecord>(mesh, section->Positions);
  const auto* counts = vrxMeshAt<const std::uint32_t>(mesh, section->BatchCounts);
  if (!out || !records || !counts)
    return;
  const std::uint32_t s = section->NBones;
  // With NBones = 5 the three group sizes are entries 6, 7 and 8.
  const std::uint32_t one = counts[s + 1], two = counts[s + 2], counted = counts[s + 3];
  // Runs on through all three loops: with one = 10 and two = 4, the third group starts at record
  // 14.
  std::uint32_t r = 0;
  for (std::uint32_t i = 0; i < one; ++i, ++r) {
    float* o = out[r];
    std::fill(o, o + 8, 0.0f);
    // The stored weight is ignored; a single bone counts in full.
    add_transformed(records[r], vrxBoneWork[records[r].Bones[0]], 1.0f, o);
  }
  for (std::uint32_t i = 0; i < two; ++i, ++r) {
    float* o = out[r];
    std::fill(o, o + 8, 0.0f);
    const vrxSkinRecord& rec = records[r];
    add_transformed(rec, vrxBoneWork[rec.Bones[0]], weight(rec.Weights[0]), o);
    add_transformed(rec, vrxBoneWork[rec.Bones[1]], weight(rec.Weights[1]), o);
  }
  for (std::uint32_t i = 0; i < counted; ++i, ++r) {
    float* o = out[r];
    std::fill(o, o + 8, 0.0f);
    const vrxSkinRecord& rec = records[r];
    for (int j = 0; j < rec.NInfluences && j < 4; ++j)
      add_transformed(rec, vrxBoneWork[rec.Bones[j]], weight(rec.Weights[j]), o);
  }
  // The vertex cache may still hold what these addresses contained before.
  console::gx::invalidate_vertex_cache();
}
