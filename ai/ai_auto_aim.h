#pragma once

#include "core/pstring.h"
#include "core/vector.h"

class ai_interface;
class chunk_file;

// One aimer of a brain ("HEAD", "CHEST", "R_ARM", "L_ARM", "TURRET"): whether it aims, and at
// what. Turning the bones toward the target comes with the aimers' own work.
class ai_auto_aim
{
public:
  ai_auto_aim(ai_interface* owner_in, const pstring& id_in) : owner(owner_in), id(id_in) {}

  const pstring& get_id() const { return id; }
  ai_interface* get_owner() const { return owner; }
  void set_active(bool on) { active = on; }
  bool is_active() const { return active; }
  void set_cosmetic(bool on) { cosmetic = on; }
  bool is_cosmetic() const { return cosmetic; }
  void set_target(const vector3d& p) { target = p; }
  const vector3d& get_target() const { return target; }
  void frame_advance(float) {}
  // The aimer's data up to its "chunkend". Its keywords come with the aimers' own work;
  // until then they are read past, a "nodes:" block whole.
  void read_data(chunk_file& f);
  ai_auto_aim* make_copy(ai_interface* to) const
  {
    auto* a = new ai_auto_aim(to, id);
    a->cosmetic = cosmetic;
    return a;
  }

private:
  ai_interface* owner;
  pstring id;
  bool active = false;
  bool cosmetic = false;
  vector3d target{0.0f, 0.0f, 0.0f};
};
