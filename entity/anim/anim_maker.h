#pragma once

#include "core/stringx.h"

class entity;
class entity_anim_tree;
class entity_track_tree;

// The one place where animation trees are made (or rebuilt) and handed to the world,
// which advances them. It keeps no state. With ANIM_REVERSE the start is counted back
// from the end of the (first) track tree.
class anim_maker
{
public:
  entity_anim_tree* create_anim(const stringx& name, const entity_track_tree& tree, entity* root, unsigned int flags,
                                float start, int priority, short loops);
  entity_anim_tree* create_anim(entity_anim_tree* tree, const stringx& name, const entity_track_tree& track,
                                unsigned int flags, float start, int priority, short loops);
  // Blends: the weights are normalised by the tree.
  entity_anim_tree* create_anim(const stringx& name, const entity_track_tree& a, const entity_track_tree& b,
                                float weight_a, float weight_b, entity* root, unsigned int flags, float start,
                                int priority, short loops);
  entity_anim_tree* create_anim(entity_anim_tree* tree, const stringx& name, const entity_track_tree& a,
                                const entity_track_tree& b, float weight_a, float weight_b, unsigned int flags,
                                float start, int priority, short loops);
};

// Never null: a maker of the program's own until the game installs one.
extern anim_maker* g_anim_maker;
