/*
 * Builds an animation tree from one track tree or a blend of two and passes it to whoever will
 * advance it. The overloads that take an entity allocate a tree and go on through those that
 * rebuild an existing one, so both ways share the same steps: count the start time, construct,
 * hand over.
 */
#include "entity/anim/anim_maker.h"

#include "entity/anim/entity_anim.h"
#include "entity/running_world.h"

namespace
{
anim_maker program_maker;

float counted_start(const entity_track_tree& tree, unsigned int flags, float start)
{
  // A reversed track of 2 seconds with start 0.5 begins at 1.5 and plays down towards 0.
  return (flags & ANIM_REVERSE) ? tree.get_duration() - start : start;
}

entity_anim_tree* hand_over(entity_anim_tree* tree, anim_list_owner* widget)
{
  if (widget)
    widget->add_anim(tree);
  else
    running_world::add_anim(tree);
  return tree;
}
} // namespace

// An address fixed before any start-up constructor runs, so even those can use the pointer.
anim_maker* g_anim_maker = &program_maker;

entity_anim_tree* anim_maker::create_anim(const stringx& name, const entity_track_tree& tree, entity* root,
                                          unsigned int flags, float start, int priority, short loops, anim_list_owner* widget)
{
  return create_anim(new entity_anim_tree(root), name, tree, flags, start, priority, loops, widget);
}

entity_anim_tree* anim_maker::create_anim(entity_anim_tree* tree, const stringx& name,
                                          const entity_track_tree& track, unsigned int flags, float start,
                                          int priority, short loops, anim_list_owner* widget)
{
  tree->construct(name, track, flags, counted_start(track, flags, start), priority, loops);
  // The tree is handed over only after construct has bound it, so its receiver gets one ready to
  // advance.
  return hand_over(tree, widget);
}

entity_anim_tree* anim_maker::create_anim(const stringx& name, const entity_track_tree& a, const entity_track_tree& b,
                                          float weight_a, float weight_b, entity* root, unsigned int flags,
                                          float start, int priority, short loops, anim_list_owner* widget)
{
  return create_anim(new entity_anim_tree(root), name, a, b, weight_a, weight_b, flags, start, priority, loops, widget);
}

entity_anim_tree* anim_maker::create_anim(entity_anim_tree* tree, const stringx& name, const entity_track_tree& a,
                                          const entity_track_tree& b, float weight_a, float weight_b,
                                          unsigned int flags, float start, int priority, short loops, anim_list_owner* widget)
{
  // A's duration alone decides a reversed start; B begins at that same time.
  tree->construct(name, a, b, weight_a, weight_b, flags, counted_start(a, flags, start), priority, loops);
  return hand_over(tree, widget);
}
