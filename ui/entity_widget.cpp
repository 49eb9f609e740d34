#include "ui/entity_widget.h"

#include "entity/anim/entity_anim.h"

#include <algorithm>

// A tree rebuilt in place is handed over again: it is listed once.
void entity_widget::add_anim(entity_anim_tree* tree)
{
  if (tree && std::find(anims.begin(), anims.end(), tree) == anims.end())
    anims.push_back(tree);
}

void entity_widget::frame_advance(float dt)
{
  for (entity_anim_tree* tree : anims)
    tree->frame_advance(dt, false);
}
