#pragma once

#include "core/shapes.h"
#include "core/stringx.h"
#include "core/vector.h"

class chunk_file;
class collision_capsule;
class entity;

// Reshapes a character's collision capsule to follow its body: fixed alternative ends in
// the static mode, ends averaged from weighted skeleton nodes in the dynamic mode, the
// capsule it was made with in the disabled mode. An owner without a capsule is reported
// once and then left untouched in every mode.
class capsule_alter_sys
{
public:
  enum eAlterMode : int
  {
    DISABLED = 0,
    STATIC = 1,
    DYNAMIC_AVERAGE = 2
  };
  static constexpr int max_nodes = 5;

  explicit capsule_alter_sys(entity* owner);
  virtual ~capsule_alter_sys() = default;
  capsule_alter_sys(const capsule_alter_sys&) = delete;
  capsule_alter_sys& operator=(const capsule_alter_sys&) = delete;

  // The "capsule_alter:" section up to its "chunkend".
  void read_data(chunk_file& f);
  void set_mode(eAlterMode m);
  eAlterMode get_mode() const { return mode; }
  // Takes the other's settings, its nodes mapped onto this owner's members by node name.
  void copy(const capsule_alter_sys* other);
  // Entries outside 0 to 4 are refused with a report.
  void set_base_avg_node(int i, entity* node, float weight);
  void set_end_avg_node(int i, entity* node, float weight);
  void set_avg_radius(float r) { avg_radius = r; }
  void set_avoid_floor(bool on) { avoid_floor = on; }
  void set_render_scaled(bool on) { render_scaled = on; }
  bool is_render_scaled() const { return render_scaled; }
  void set_offsets(float base, float end);
  void set_static_capsule(const capsule& c) { static_capsule = c; }
  // Each node list's weights divided by their sum when it is above 0.
  void compute_avg_values();
  // Modes 0 and 1 rewrite only when forced; mode 2 always.
  void adjust_colgeom(bool force);

  bool is_usable() const { return cap != nullptr; }
  const capsule& get_initial_capsule() const { return initial; }
  float get_base_weight(int i) const { return base_weights[i]; }
  float get_end_weight(int i) const { return end_weights[i]; }

private:
  void read_node_list(chunk_file& f, entity** nodes, float* weights, const char* too_many);
  entity* node_named(const stringx& name) const;
  entity* map_node(const capsule_alter_sys& other, entity* node) const;
  bool set_node(entity** nodes, float* weights, int i, entity* node, float weight, const char* which);
  vector3d average(entity* const* nodes, const float* weights, float offset, const vector3d& up, bool scaled,
                   const vector3d& scale, bool floor, const vector3d& floor_point, float lifted_radius) const;

  entity* owner;
  eAlterMode mode = DISABLED;
  collision_capsule* cap = nullptr;
  capsule initial{};
  capsule static_capsule{};
  entity* base_nodes[max_nodes] = {};
  entity* end_nodes[max_nodes] = {};
  float base_weights[max_nodes] = {1, 1, 1, 1, 1};
  float end_weights[max_nodes] = {1, 1, 1, 1, 1};
  float base_offset = 0.0f;
  float end_offset = 0.0f;
  float avg_radius = 0.25f;
  bool avoid_floor = false;
  bool dirty = true;
  bool render_scaled = false;
};
