#pragma once

#include "entity/anim/anim_maker.h"

#include <vector>

// An interface element that shows an animated entity. It advances the trees made for it,
// which the world never sees. The trees belong to the entity's slots: the widget drops its
// list when it lets the entity go.
class entity_widget : public anim_list_owner
{
public:
  void add_anim(entity_anim_tree* tree) override;
  void frame_advance(float dt);
  void clear_anims() { anims.clear(); }
  const std::vector<entity_anim_tree*>& get_anims() const { return anims; }

private:
  std::vector<entity_anim_tree*> anims;
};
