#pragma once

#include "core/stringx.h"

class entity;
class entity_anim_tree;
class entity_track_tree;

// What advances the trees made for an interface element instead of the world (an entity
// widget's animation list).
class anim_list_owner
{
public:
  virtual ~anim_list_owner() = default;
  virtual void add_anim(entity_anim_tree* tree) = 0;
  // The tree is stopped: it is cleared from its entity and leaves the list.
  virtual void kill_anim(entity_anim_tree* tree) = 0;
};

// The one place where animation trees are made (or rebuilt) and handed to whoever advances
// them: the widget given, else the world. It keeps no state. With ANIM_REVERSE the start is
// counted back from the end of the (first) track tree.
class anim_maker
{
public:
  entity_anim_tree* create_anim(const stringx& name, const entity_track_tree& tree, entity* root, unsigned int flags,
                                float start, int priority, short loops, anim_list_owner* widget = nullptr);
  entity_anim_tree* create_anim(entity_anim_tree* tree, const stringx& name, const entity_track_tree& track,
                                unsigned int flags, float start, int priority, short loops, anim_list_owner* widget = nullptr);
  // Blends: the weights are normalised by the tree.
  entity_anim_tree* create_anim(const stringx& name, const entity_track_tree& a, const entity_track_tree& b,
                                float weight_a, float weight_b, entity* root, unsigned int flags, float start,
                                int priority, short loops, anim_list_owner* widget = nullptr);
  entity_anim_tree* create_anim(entity_anim_tree* tree, const stringx& name, const entity_track_tree& a,
                                const entity_track_tree& b, float weight_a, float weight_b, unsigned int flags,
                                float start, int priority, short loops, anim_list_owner* widget = nullptr);
};

// Never null: a maker of the program's own until the game installs one.
extern anim_maker* g_anim_maker;
