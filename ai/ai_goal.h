#pragma once

#include "core/pstring.h"
#include "core/stringx.h"

#include <cstdint>
#include <list>
#include <typeinfo>

class ai_action;
class ai_interface;
class chunk_file;
class entity;
struct vector3d;
struct combo_move;
enum eComboMoveType : int32_t;
enum eDamageType : int32_t;

// One behaviour of a brain. Every frame each goal states how much it wants to act; the
// brain's vote puts the strongest (priority x priority_mod) in service, and the goal in
// service runs its list of pooled actions.
class ai_goal
{
public:
  explicit ai_goal(ai_interface* owner);
  virtual ~ai_goal();
  ai_goal(const ai_goal&) = delete;
  ai_goal& operator=(const ai_goal&) = delete;

  // Runs the action list; returns priority.
  virtual float frame_advance(float dt);
  // A goal of the same class for another brain, with this goal's tuning only.
  virtual ai_goal* make_copy(ai_interface* owner) const = 0;
  // Each removed action leaves service when in it and goes back to its pool.
  virtual void dump_actions();
  virtual void dump_action(ai_action* a);
  virtual void dump_action(uint32_t id);
  // One tuning keyword, lower case; the goal reads its value itself.
  virtual void handle_chunk(chunk_file& f, stringx& keyword);
  virtual bool running_action(uint32_t id) const;
  // The running action of that id, or null.
  ai_action* find_action(uint32_t id) const;
  virtual bool running_action(const ai_action* a) const;
  virtual void critical_processing(float) {}
  // Computes and stores priority, and returns it.
  virtual float calculate_priority(float dt) = 0;
  virtual void going_into_service() { in_service = true; }
  virtual void going_out_of_service();
  // Puts the action in service and appends it; 0 for none.
  virtual uint32_t add_action(ai_action* a);
  virtual pstring render_string() const { return render_text; }
  // The goal's present state for headless lines and the world hash; 0 for a goal that keeps
  // none.
  virtual int get_state() const { return 0; }
  virtual bool need_hit_info() const { return false; }
  virtual void set_hit_info(entity*, int, int, unsigned) {}
  virtual bool handle_code_combo() const { return false; }
  // A combo move's coded step in the goal's hands; the damage result (above 0 when applied).
  virtual int process_code_combo(int, combo_move&, entity*, int, eDamageType, const vector3d&) { return 0; }
  // What a combo move's damage is multiplied by.
  virtual float calculate_combo_damage_mod(eComboMoveType, combo_move*, entity*) { return 1.0f; }
  // Named values for scripts; false for a name the goal does not know.
  virtual bool set_num(const pstring& name, float value);
  virtual bool get_num(const pstring& name, float& value) const;
  virtual bool set_str(const pstring&, const stringx&) { return false; }
  virtual bool get_str(const pstring&, stringx&) const { return false; }

  // The tuning block up to "chunkend" or the end of the file.
  void read_data(chunk_file& f);
  entity* get_my_entity() const;
  ai_interface* get_owner() const { return owner; }
  bool has_actions() const { return !actions.empty(); }
  const pstring& get_type() const { return type_name; }
  bool is_in_service() const { return in_service; }
  // The score this goal brings to the vote.
  float score() const { return priority * priority_mod; }

  float priority = 0.0f;
  float priority_mod = 1.0f;

protected:
  // The action leaves service when in it and goes back to its pool.
  static void retire(ai_action* a);
  // Stops the animation in slot 0 unless a scene animation drives the entity.
  void stop_slot0_anim() const;
  // "COMBAT_IDLE" in slot 0, or "IDLE" where the character has no combat idle.
  void play_combat_idle() const;

  ai_interface* owner;
  bool in_service = false;
  std::list<ai_action*> actions;
  pstring type_name;
  pstring render_text;
};

// What a character does when nothing else wants to act: it stands (or hangs on a wall, or
// crouches) in a looping idle animation, now and then fidgets or says an idle line, and can
// keep turning toward its threat.
class idle_ai_goal : public ai_goal
{
public:
  explicit idle_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void copy_data(const idle_ai_goal& from);
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  float frame_advance(float dt) override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  // Starts the idle animation for the present posture, wall state and threat.
  virtual void reset_idle();
  // Plays a fidget over the idle, unless the character carries or is carried.
  virtual void fidget();
  // Draws the next fidget time (when fidgets are on).
  virtual void reset_fidget();
  // Ends a fidget that is playing by starting the idle again.
  virtual void kill_fidget();

  bool is_fidgeting() const { return fidgeting; }

  float fidget_countdown = 0.0f;
  float fidget_time = 6.0f;
  float fidget_time_var = 3.0f;
  float vo_countdown = 10.0f;
  float fidget_vo_time = 10.0f;
  bool immobile_idle = false;
  bool face_enemy = false;

private:
  bool fidgeting = false;
  bool idle_crouched = false;
  bool idle_on_wall = false;
  bool idle_had_threat = false;
};

// The private goal of every brain, element 0 of its goals: it wins the vote while the brain
// is disabled, and is the fallback when no other goal wants to act. It stops the character
// and plays its idle animation.
class disable_ai_goal : public idle_ai_goal
{
public:
  explicit disable_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  // Runs the actions only: a disabled character does not fidget.
  float frame_advance(float dt) override { return ai_goal::frame_advance(dt); }
};

// "anim_ai_action into service for GUARD": the class of a goal or an action, its change and
// its character, as an AI event line.
void ai_service_line(const std::type_info& type, const entity* who, const char* change);
