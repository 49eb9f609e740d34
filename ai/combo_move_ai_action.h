#pragma once

#include "ai/ai_action.h"
#include "ai/ai_combo_data.h"
#include "core/vector.h"

#include <cstdint>
#include <deque>
#include <vector>

class entity;

// A melee combo: plays one move of the brain's combo tables after another in slot 7, lands
// each move's blows on enemies within reach and arc, and chains to the moves that add_move
// queued. Queued transitions are copies, so the tables may be read again meanwhile; the
// entities hit are held by script handle, so one gone meanwhile reads as none. The run
// tells the melee target's brain when moves begin (radio kind 8) and when the combo is over
// for it (kind 9).
class combo_move_ai_action : public pooled_ai_action<combo_move_ai_action>
{
public:
  // Animation slot of the moves.
  static constexpr int combo_slot = 7;

  explicit combo_move_ai_action(ai_goal* owner);

  // The opening kind and the run's options; the entity is not used (the target is the
  // brain's melee target).
  void setup(eComboMoveType kind, entity* unused, bool allow_wounds, bool allow_knockdown);
  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // Queues the move that the input chains to from the last queued (or current) move.
  void add_move(eComboMoveType kind, bool in_button_window);
  bool already_hit(const entity* e) const;
  // Lands the current move's blow; the damage result, above 0 when damage was applied.
  int apply_hit_entity(entity* target, const vector3d& direction);

  const combo_move& get_current_move() const { return current_move; }
  const std::deque<combo_transition>& get_queue() const { return queue; }
  int get_move_count() const { return move_count; }
  eComboMoveType get_move_type() const { return move_type; }

private:
  void start_move(bool opening);
  void blows(entity& me, ai_interface& ai, float dt);
  // The live, visible, damageable entities in reach of the scan centre and in sight of it
  // that this brain may hit; with skip_reacting, those whose brain is in a hit reaction go.
  std::vector<entity*> scan_candidates(entity& me, ai_interface& ai, bool skip_reacting) const;
  entity* best_target(entity& me, const std::vector<entity*>& candidates) const;
  // The arc test; lands the blow on the first arc that passes.
  bool strike_in_arc(entity& me, entity* target, const vector3d& d);
  bool within_reach(entity& me, entity& target, vector3d& d) const;
  void chain(entity& me, ai_interface& ai);
  bool code_combo_handled() const;
  void tell_target(ai_interface& ai, int kind) const;
  void clear_hits();

  combo_move current_move;
  eComboMoveType move_type = COMBO_PUNCH;
  std::deque<combo_transition> queue;
  int move_count = 0;
  bool allow_wounds = true;
  bool allow_knockdown = true;
  bool saved_wound_flag = false;
  bool saved_knockdown_flag = false;
  bool move_hit = false;
  float multi_hit_timer = 0.0f;
  // Script handles of the entities the current move hit.
  std::vector<uint32_t> hit_list;
};
