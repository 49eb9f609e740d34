#pragma once

#include "core/pstring.h"
#include "core/stringx.h"
#include "core/transform.h"
#include "core/vector.h"

#include <vector>

class ai_interface;
class chunk_file;
class entity;

// The names the code looks aimers up by.
extern const pstring r_arm_aimer;  // "R_ARM"
extern const pstring l_arm_aimer;  // "L_ARM"
extern const pstring head_aimer;   // "HEAD"
extern const pstring chest_aimer;  // "CHEST"
extern const pstring turret_aimer; // "TURRET"

// One aimed bone and its shares of an aimer's turn.
struct aim_node
{
  entity* node_bone = nullptr;
  float h_percent = 0.0f;
  float v_percent = 0.0f;
  // The node's own turn in node-vector mode.
  float cur_h_angle = 0.0f;
  float cur_v_angle = 0.0f;

  // Lays a world-axis rotation over the bone's present pose, about the bone's own position.
  void apply_po(const po& rotation) const;
  // About the world's vertical, by angle times the node's horizontal share.
  void apply_h_rotation(float angle) const;
  // About axis, by angle times the node's vertical share.
  void apply_v_rotation(const vector3d& axis, float angle) const;
  // A turn within 1e-4 of none, or about an axis of no length, does nothing.
  void apply_rotation(const vector3d& axis, float angle) const;
};

// A named aimer of a brain ("HEAD", "CHEST", "R_ARM", "L_ARM"): turns its nodes toward a
// target within limits and at a set speed, laid over the animated pose every frame.
class ai_auto_aim
{
public:
  ai_auto_aim(ai_interface* owner_in, const pstring& name_in) : owner(owner_in), name(name_in) {}

  const pstring& get_id() const { return name; }
  ai_interface* get_owner() const { return owner; }
  // A change of state starts the turn again from no offset; switching off also ends cosmetic.
  void set_active(bool on);
  bool is_active() const { return active; }
  // A cosmetic aimer does nothing while its character is in no active region.
  void set_cosmetic(bool on) { cosmetic = on; }
  bool is_cosmetic() const { return cosmetic; }
  bool use_abs_facing() const { return abs_facing; }
  bool invert_facing() const { return inverse_facing; }
  bool use_node_vectors() const { return node_vectors; }
  bool return_on_max() const { return return_at_max; }
  void set_target(const vector3d& p) { target = p; }
  const vector3d& get_target() const { return target; }
  void set_aim_nodes(entity* origin, entity* second);
  void restore_aim_nodes();
  void set_max_h_rot(float r) { max_h_rot = r; }
  float get_max_h_rot() const { return max_h_rot; }
  void set_min_h_rot(float r) { min_h_rot = r; }
  float get_min_h_rot() const { return min_h_rot; }
  void set_rot_speed(float r) { rot_speed = r; }
  float get_rot_speed() const { return rot_speed; }
  void set_rot_speed_mod(float m) { rot_speed_mod = m; }
  float get_rot_speed_mod() const { return rot_speed_mod; }
  const std::vector<aim_node>& get_nodes() const { return nodes; }
  entity* get_root_node() const { return root_node; }
  // Cosine between the facing and the direction to the target after the last advance.
  float get_aim_dot() const { return aim_dot; }
  float get_cur_h_angle() const { return cur_h_angle; }
  float get_cur_v_angle() const { return cur_v_angle; }

  // One turn step; the brain calls it for active aimers only.
  void frame_advance(float dt);
  // The aimer's keywords up to its "chunkend".
  void read_data(chunk_file& f);
  // Whether the keyword (lower case) was one of the aimer's; its values are read.
  bool handle_data(chunk_file& f, const stringx& keyword);
  // A new, inactive aimer for another brain, its bones the same members of that brain's
  // character.
  ai_auto_aim* make_copy(ai_interface* to) const;

private:
  entity* my_entity() const;
  stringx entity_name() const;
  // "SELF" is the character itself, any other name a member of its conglomerate; false
  // when the character is no conglomerate.
  bool find_default_node(const stringx& node_name, entity** out) const;
  void read_nodes(chunk_file& f);
  bool read_node(chunk_file& f, aim_node& n);
  vector3d facing() const;
  vector3d target_dir(const vector3d& f) const;
  float limit(float a, float lo, float hi, bool& beyond) const;
  void advance_node_vectors(float step);
  void turn_node_h(aim_node& n, float step, bool& beyond);
  void turn_node_v(aim_node& n, float step, bool beyond);
  void advance_entity_vectors(float step);
  entity* copy_bone(const entity* bone, ai_interface* to) const;

  ai_interface* owner;
  bool active = false;
  pstring name;
  bool cosmetic = false;
  bool abs_facing = false;
  bool inverse_facing = false;
  bool node_vectors = false;
  bool return_at_max = true;
  float cur_h_angle = 0.0f;
  float cur_v_angle = 0.0f;
  float max_h_rot = 1.5707964f;
  float max_v_rot = 1.5707964f;
  float min_h_rot = -1.5707964f;
  float min_v_rot = -1.5707964f;
  vector3d target{0.0f, 0.0f, 0.0f};
  float rot_speed = 1.5707964f;
  float rot_speed_mod = 1.0f;
  entity* default_nodes[2] = {nullptr, nullptr};
  entity* aim_nodes[2] = {nullptr, nullptr};
  std::vector<aim_node> nodes;
  entity* root_node = nullptr;
  float aim_dot = -1.0f;
};
