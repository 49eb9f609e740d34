// Loads an arbitrary animation image, fixes it up and plays every track of it.
#include "fuzz/fuzz_disc.h"
#include "entity/anim_id_manager.h"
#include "entity/anim/entity_track_tree.h"
#include "entity/anim/key_anim.h"
#include "level/level_services.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Nodes are visited by index, so no recursion is needed; the child links are walked only to read
// their ids.
void play(const entity_track_tree& tree)
{
  // The first two records end at the tree's own duration, while the third pairs a huge first value
  // with a fixed 1.
  const anim_control_t controls[] = {{0, 0.1f, tree.get_duration(), 0.5f, 1, 0, -1},
                                     {0.5f, 0.1f, tree.get_duration(), 0.5f, 1, ANIM_WRAPPED | ANIM_LOOPING, -1},
                                     {1e9f, 0.1f, 1, 0.5f, 1, ANIM_REVERSE | ANIM_LOOPING, -1}};
  std::vector<unsigned short> fired;
  for (int i = 0; i < tree.get_num_nodes(); ++i)
  {
    const entity_track_node* node = tree.get_node(i);
    for (const entity_track_node* child = node->get_first_child(); child; child = child->get_next_sibling())
      (void)child->get_anim_id();
    // Each track is constructed under both flag sets and then run through all three controls,
    // whose own flags may disagree with them: six pairings per track.
    for (unsigned int flags : {0u, ANIM_REVERSE | ANIM_LOOPING})
    {
      if (const PRS_track* prs = node->get_prs_track())
      {
        // One player takes all the controls in turn, so state left by one carries into the next.
        po_anim player;
        player.construct(po(), *prs, static_cast<unsigned short>(flags));
        for (const anim_control_t& c : controls)
        {
          po out;
          player.frame_advance(c, &out);
          player.reset_start(c, out);
          player.reset_start_for_loop(c);
        }
      }
      if (const signal_track* signals = node->get_signal_track())
      {
        signal_anim player;
        player.construct(*signals, static_cast<unsigned short>(flags));
        for (const anim_control_t& c : controls)
          player.frame_advance(c, &fired);
      }
    }
  }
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
  // As the cache does: only an image that still carries the file tag is fixed up.
  if (size < 4 || size > (1u << 20) || std::memcmp(data, "ANMX", 4) != 0)
    return 0;
  // Rounds up to whole words, which gives the image 4-byte alignment and zero padding: 5 bytes
  // take 2 words, the last 3 bytes zero.
  std::vector<std::uint32_t> words((size + 3) / 4);
  std::memcpy(words.data(), data, size);
  // The tree is a view into the words, so it must not outlive them.
  auto* tree = reinterpret_cast<entity_track_tree*>(words.data());
  anim_ids.init();
  if (entity_track_tree_from_binary(tree, static_cast<int>(size), "fuzz.anmb"))
  {
    play(*tree);
    // The same buffer goes in again, now as the first call and the playing left it.
    entity_track_tree_from_binary(tree, static_cast<int>(size), "fuzz.anmb");
  }
  // Reached whether or not the image was accepted, so each init is paired with a purge before the
  // next input.
  anim_ids.purge();
  return 0;
}
