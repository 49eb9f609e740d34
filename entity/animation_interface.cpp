#include "entity/animation_interface.h"

void animation_interface::read_anim_info_file(const stringx& name, bool append)
{
  auto next = append && table ? std::make_shared<std::vector<stringx>>(*table)
                              : std::make_shared<std::vector<stringx>>();
  next->push_back(name);
  table = next;
}
