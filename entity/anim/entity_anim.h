#pragma once

#include "core/script_handle.h"
#include "core/stringx.h"
#include "core/transform.h"
#include "entity/anim/anim.h"
#include "entity/anim/entity_track_tree.h"
#include "entity/anim/key_anim.h"

#include <memory>
#include <vector>

class entity;
class entity_anim_tree;

// Recomputes the region of a parentless entity at once after posing (ANIM_COMPUTE_SECTOR).
// The world sets it, since it owns the terrain; null: nothing is done.
extern void (*anim_compute_sector)(entity& e);

// One track node bound to one entity: its keyed-track players, and its claim on the entity.
class entity_anim : public anim<entity*>
{
public:
  using anim<entity*>::set_flag;
  using anim<entity*>::frame_advance;

  entity_anim() = default;
  ~entity_anim() override;
  entity_anim(const entity_anim&) = delete;
  entity_anim& operator=(const entity_anim&) = delete;

  virtual void skip_passed_signals();

  bool attach(const anim_control_t& control);
  void detach();
  void set_time(float t) override;
  // The single path: poses the entity from its transform track and raises its signal keys.
  void frame_advance(const anim_control_t& control, entity_anim_tree* tree, bool root_only);

  entity* ent = nullptr;
  std::unique_ptr<po_anim> prs;
  std::unique_ptr<signal_anim> signals;
  int priority = 0;
  quaternion tween_start{1, 0, 0, 0};
  float tween_elapsed = 0;
  float tween_duration = 0;
  float floor_offset = 0;

  bool has_active_prs() const { return prs && prs->is_active(); }
  bool has_active_signals() const { return signals && signals->is_active(); }
  bool is_attached() const { return has(ANIM_ATTACHED); }
  // Forgets the entity's claim and the tween, keeping the players.
  void let_go();
  void advance_tween(const anim_control_t& control, bool root_only);
  bool tweening(const anim_control_t& control) const
  {
    return control.has(ANIM_TWEEN) && tween_elapsed < tween_duration;
  }
  void raise_fired(const anim_control_t& control);
};

// One playing animation: a track tree, or two blended ones (A and B), bound to the hierarchy
// of the root entity. Made empty for a root entity, then constructed and advanced every frame.
// Scripts hold it by handle; a tree that stops (to be used again for another play) takes a new
// one, so a script's hold on the animation it stopped reads as gone.
class entity_anim_tree : public entity_anim, public script_referent
{
public:
  using entity_anim::frame_advance;

  explicit entity_anim_tree(entity* root);
  ~entity_anim_tree() override;

  void construct(const stringx& tree_name, const entity_track_tree& tree, unsigned int new_flags, float start,
                 int new_priority, short loops);
  void construct(const stringx& tree_name, const entity_track_tree& a, const entity_track_tree& b, float weight_a,
                 float weight_b, unsigned int new_flags, float start, int new_priority, short loops);
  bool _recursive_construct(entity* e, const entity_track_node& node);

  void attach();
  void detach();
  void deconstruct();
  void clear_anims();
  void clear_anims_b();

  void set_time(float t) override;
  void set_timescale_factor(float s);
  // Normalised to a sum of 1; weights that sum to 0 (or to no number) play A alone.
  void set_blend(float a, float b);
  void set_priority(int p);
  void set_flag(anim_flags_t f) override;
  void clear_flag(anim_flags_t f) override;
  void set_flag(anim_flags_t f, bool on) override;

  void skip_passed_signals() override;
  void reset_root_position();
  void get_current_root_relpos(vector3d* out) const;
  bool is_root(const entity* e) const;
  bool is_finished() const { return control_a.is_finished(); }

  void frame_advance(float dt, bool root_only);

  const stringx& get_name() const { return name; }
  entity* get_root() const { return ent; }
  float get_floor_offset() const { return tree_floor_offset; }
  float get_weight_a() const { return weight_a; }
  float get_weight_b() const { return weight_b; }
  bool is_blended() const { return tree_b != nullptr; }
  const entity_track_tree* get_tree_a() const { return tree_a; }
  const entity_track_tree* get_tree_b() const { return tree_b; }
  const anim_control_t& get_control_a() const { return control_a; }
  const anim_control_t& get_control_b() const { return control_b; }
  anim_control_t& get_control_a() { return control_a; }
  const std::vector<std::unique_ptr<entity_anim>>& get_anims() const { return anims_a; }
  const std::vector<std::unique_ptr<entity_anim>>& get_anims_b() const { return anims_b; }
  const std::vector<entity_anim*>& get_signal_anims() const { return signal_anims; }

private:
  void start(const stringx& tree_name, const entity_track_tree& tree, unsigned int new_flags, float start_time,
             short loops);
  bool bind(const entity_track_tree& tree, bool into_b);
  entity_anim& next_binding();
  void release_trees();
  void pair_advance(entity_anim& a, entity_anim& b, bool root_only, bool full);
  void root_only_signals(const entity_anim* skipped);
  void root_only_frame();
  void full_frame(bool root_only);

  stringx name;
  const entity_track_tree* tree_a = nullptr;
  float weight_a = 1;
  anim_control_t control_a;
  std::vector<std::unique_ptr<entity_anim>> anims_a;
  float tree_floor_offset = 0;
  const entity_track_tree* tree_b = nullptr;
  float weight_b = 0;
  std::vector<std::unique_ptr<entity_anim>> anims_b;
  anim_control_t control_b;
  std::vector<entity_anim*> signal_anims;
  bool root_only_last_frame = false;

  // Construction cursor: the next binding to reuse, and which list is being filled.
  size_t next_reuse = 0;
  bool filling_b = false;
};
