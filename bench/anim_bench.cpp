/*
 * Times one 60 Hz frame of a looping animation on a skeleton of 40 entities. A generated
 * description is written to a binary image and loaded in place, one entity is made for each track
 * node and parented as the nodes are, and an anim tree bound to the root entity is then advanced
 * in the timed loop.
 */
#include "entity/anim/entity_anim.h"
#include "entity/anim_id_manager.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "tools/anim_writer.h"
#include "level/level_services.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int bone_count = 40;
constexpr int keys_per_track = 31;

// Four limbs of ten bones each, under the root; every bone keyed in position and rotation.
anim_desc rig_animation()
{
  anim_desc desc;
  desc.duration = 1;
  auto keyed = [](int bone) {
    anim_desc::node node;
    char name[8];
    std::snprintf(name, sizeof name, "B%d", bone);
    node.name = name;
    node.positions.emplace();
    node.rotations.emplace();
    for (int k = 0; k < keys_per_track; ++k)
    {
      const float t = static_cast<float>(k) / (keys_per_track - 1);
      // One full sine period over the clip makes the first and last keys agree, so the loop has no
      // jump; the bone number shifts the phase.
      const float a = 0.5f * std::sin(6.2831853f * t + static_cast<float>(bone));
      node.positions->push_back({t, {0.1f * a, 1, 0}});
      node.rotations->push_back({t, {std::cos(a / 2), 0, std::sin(a / 2), 0}});
    }
    return node;
  };
  anim_desc::node root = keyed(0);
  for (int limb = 0; limb < 4; ++limb)
  {
    anim_desc::node* parent = &root;
    // The root counts as a bone, so the first limb is one shorter: 1 + 9 + 3 * 10 = 40.
    for (int i = 0; i < bone_count / 4 - (limb == 0 ? 1 : 0); ++i)
    {
      parent->children.push_back(keyed(static_cast<int>(1 + limb * 10 + i)));
      // Restarting from the root for each limb keeps this pointer valid when the root's child
      // vector grows.
      parent = &parent->children.back();
    }
  }
  desc.roots.push_back(root);
  return desc;
}

void pose_40_bones(benchmark::State& state)
{
  level_services services;
  services.anim_ids.init();
  {
    anim_image_buffer image(write_anim(rig_animation()));
    // The tree lies inside the image's memory, so the image must outlive it.
    auto* tree = reinterpret_cast<entity_track_tree*>(image.data());
    if (!entity_track_tree_from_binary(tree, image.size(), "rig.anmb"))
    {
      state.SkipWithError("the rig animation did not load");
      return;
    }
    std::vector<std::unique_ptr<entity>> bones;
    for (int i = 0; i < tree->get_num_nodes(); ++i)
    {
      const entity_track_node* node = tree->get_node(i);
      bones.push_back(std::make_unique<entity>(ANONYMOUS, 0));
      bones.back()->set_anim_id(node->get_anim_id());
      bones.back()->set_ext_flag(EXFLAG_CONGLOM_MEMBER, i > 0);
    }
    // Parents are linked in a second pass, once every entity exists; a child's index is its offset
    // from node 0.
    for (int i = 0; i < tree->get_num_nodes(); ++i)
      for (const entity_track_node* child = tree->get_node(i)->get_first_child(); child;
           child = child->get_next_sibling())
        bones[static_cast<size_t>(child - tree->get_node(0))]->link_ifc()->set_parent(bones[static_cast<size_t>(i)].get());
    entity_anim_tree anim(bones.front().get());
    anim.construct("rig", *tree, ANIM_LOOPING, 0, 0, -1);
    // No return is needed, as the benchmark loop runs no iterations after SkipWithError.
    if (anim.get_anims().size() != bone_count)
      state.SkipWithError("not every bone was bound");
    for (auto _ : state)
    {
      anim.frame_advance(1.0f / 60.0f, false);
      benchmark::DoNotOptimize(bones.back()->get_abs_po());
    }
    state.SetItemsProcessed(state.iterations() * bone_count);
  }
}
BENCHMARK(pose_40_bones);
}  // namespace
