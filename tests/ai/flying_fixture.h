#pragma once

#include "ai/ai_interface.h"
#include "ai/ai_locomotion_fly.h"
#include "entity/anim/ett_manager.h"
#include "entity/entity.h"
#include "support/brain_files.h"
#include "support/collision_level.h"
#include "support/world_fixture.h"
#include "tools/world_writer.h"

#include <memory>
#include <vector>

// A flying mode of the class with its run-time state open to the test.
template <class L>
class open_flyer : public L
{
public:
  using L::L;
  using L::avoid_side_flip;
  using L::avoid_up;
  using L::cur_target;
  using L::destination;
  using L::last_pos;
  using L::speed;
  using L::target_bank;
  using L::target_pitch;
  using L::velocity;
};

// A hall open inside [-40, 40] x [0, 60] x [-40, 40], with solid blocks standing in it, and
// flyers in it: capsule bodies with active brains and a flying mode.
class flying_hall : public collision_level
{
protected:
  flying_hall() : collision_level("[.ENT]\n\\\n[.ENX]\n\\\n[.ANI]\n\\\n[.ANMB]\n\\\n[.TXT]\n\\\n") { write_brain_files(disc); }
  // The brains go before the world that holds their characters.
  ~flying_hall() override { ai_interface::destroy_all_ai_interfaces(); }

  void hall(const std::vector<solid_block>& blocks = {}) { load(hall_terrain({-40, 0, -40}, {40, 60, 40}, blocks)); }
  // A flyer at the point facing along the direction.
  template <class L>
  open_flyer<L>* flyer(const char* name, const vector3d& at, const vector3d& facing = {0.0f, 0.0f, 1.0f})
  {
    collision_body* e = add_body(name, at, 0.4f, 1.8f);
    e->set_rel_po(po(normalized(facing), {0.0f, 1.0f, 0.0f}, at));
    place(e, at);
    ai_interface* ai = e->create_ai_ifc();
    ai->set_flag(ai_interface::flag_active, true);
    ai->set_locomotion(std::make_unique<open_flyer<L>>(ai));
    return static_cast<open_flyer<L>*>(ai->get_locomotion());
  }

  ett_manager anim_cache;
};
