// Reads an arbitrary scene-animation file as a loose file and as an archive member copied
// into a resident buffer, then walks every track tree it kept.
#include "fuzz/fuzz_disc.h"
#include "entity/anim/entity_track_tree.h"
#include "entity/anim/scene_anim.h"
#include "entity/anim_id_manager.h"
#include "level/level_services.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void walk(const scene_anim& s)
{
  for (const auto& [name, tree] : s.get_trees())
    for (int i = 0; i < tree->get_num_nodes(); ++i)
      (void)tree->get_node(i)->get_prs_track();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static level_services services;
  anim_id_manager& anim_ids = services.anim_ids;
  if (size > (1u << 20))
    return 0;
  anim_ids.init();
  {
    scene_anim loose;
    loose.binary_fixup(data, static_cast<std::uint32_t>(size), "fuzz.snmb");
    walk(loose);
  }
  // The resident buffer is word-aligned and holds at most what fits; the rest is never read.
  std::vector<std::uint32_t> resident(1024, 0u);
  const std::size_t kept = size < resident.size() * 4 ? size : resident.size() * 4;
  std::memcpy(resident.data(), data, kept);
  {
    scene_anim member;
    member.binary_fixup(reinterpret_cast<const unsigned char*>(resident.data()), static_cast<std::uint32_t>(kept),
                        "SNMBRESIDENT-UNKNOWN");
    walk(member);
  }
  anim_ids.purge();
  return 0;
}
