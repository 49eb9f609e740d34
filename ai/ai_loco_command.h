#pragma once

#include "ai/ai_hooks.h"
#include "ai/ai_pool.h"
#include "core/pstring.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <cstddef>
#include <list>
#include <vector>

class ai_action;
class ai_locomotion;
class entity;
class mat_fac;

// One pooled step of a crawl route: walk to a point, follow the navigation path, turn, or zip
// on a web line. The crawl runs the first command of its list every frame; commands act only
// through their owner locomotion, its brain and its entity. Consecutive commands of the same
// type hand their animation on instead of restarting it.
class ai_loco_command
{
public:
  explicit ai_loco_command(ai_locomotion* owner_in) : owner(owner_in) {}
  virtual ~ai_loco_command() = default;
  // Pooled: a top-up's commands share one allocation.
  static void* operator new(std::size_t size) { return ai_pool::allocate_one(size); }
  static void operator delete(void* p) { ai_pool::deallocate(p); }
  ai_loco_command(const ai_loco_command&) = delete;
  ai_loco_command& operator=(const ai_loco_command&) = delete;

  // Back to the class's free list; a command not in its used list is reported and kept.
  virtual void release() = 0;
  virtual void set_owner(ai_locomotion* o) { owner = o; }
  // prev is the command that ran before (null for none), next the one to run after.
  virtual void going_into_service(ai_loco_command*) { in_service = true; }
  virtual void going_out_of_service(ai_loco_command*) { in_service = false; }
  // Whether a new route may drop the command while it runs.
  virtual bool interruptable() const { return true; }
  // Advances the command; true when it has finished.
  virtual bool process(float dt) = 0;
  // Debug drawing from the point where the previous command ended; where this one ends.
  virtual vector3d render(const vector3d& from) const { return from; }

  pstring get_type() const { return type_name; }
  bool is_in_service() const { return in_service; }
  ai_locomotion* get_owner() const { return owner; }

  // Tops the pools up to 15 goto, 15 pathed goto and 5 facing commands (no zips).
  static void reserve_ai_caches();
  // Destroys every pooled command; refused with a report while brains exist.
  static void release_ai_caches();
  // How many pool lists are registered (two per class used).
  static std::size_t registered_lists() { return ai_caches.size(); }

protected:
  using command_list = ai_pool_list<ai_loco_command>;
  // The first free command, else (registering both lists on the class's first use) a new one.
  template <class T>
  static T* acquire_from(command_list& free, command_list& used, ai_locomotion* owner)
  {
    return ai_pool::acquire<T>(ai_caches, free, used, owner);
  }
  static void release_to(ai_loco_command* c, command_list& free, command_list& used)
  {
    ai_pool::release(c, free, used);
  }
  // Plays the animation in the walking slot on the character and, prefixed, on its rider,
  // the rider's tree in step when both play; whether the character's played.
  static bool play_command_anim(ai_locomotion* owner, const stringx& name);
  void kill_command_anim() const;
  entity* character() const;

  ai_locomotion* owner;
  bool in_service = false;
  pstring type_name{"BASE"};

  static inline ai_pool_registry<ai_loco_command> ai_caches;
};

// Walks or runs to a point with the floor's or the wall's animation, steering toward it; the
// animation moves the character. Finished on arrival.
class goto_ai_loco_command : public ai_loco_command
{
public:
  explicit goto_ai_loco_command(ai_locomotion* owner);
  static goto_ai_loco_command* acquire(ai_locomotion* owner);
  void release() override;
  void setup(const vector3d& dest, bool run, float radius, bool planar_arrival, const stringx& run_anim,
             const stringx& walk_anim, const stringx& run_wall_anim, const stringx& walk_wall_anim);
  void going_into_service(ai_loco_command* prev) override;
  void going_out_of_service(ai_loco_command* next) override;
  bool process(float dt) override;
  vector3d render(const vector3d& from) const override;

  // The surface's animation of the speed, the other surface's when it is missing, at the
  // locomotion's speed modifier (on the rider too).
  static void play_surface_anim(ai_locomotion* owner, bool upright, bool run, const stringx& run_anim,
                                const stringx& walk_anim, const stringx& run_wall_anim, const stringx& walk_wall_anim);

  const vector3d& get_dest() const { return dest; }

  static inline command_list free_goto_ai_loco_command;
  static inline command_list used_goto_ai_loco_command;

protected:
  bool planar_arrival = false;
  vector3d dest{0.0f, 0.0f, 0.0f};
  bool check_arrival = true;
  float radius = 1.0f;
  bool run = false;
  bool upright = true;
  // "RUN", "WALK", "RUN_WALL" and "WALK_WALL" until set up.
  stringx run_anim;
  stringx walk_anim;
  stringx run_wall_anim;
  stringx walk_wall_anim;
};

// Steers from waypoint to waypoint of the owner's navigation path, then to the destination.
class pathed_goto_ai_loco_command : public goto_ai_loco_command
{
public:
  explicit pathed_goto_ai_loco_command(ai_locomotion* owner);
  static pathed_goto_ai_loco_command* acquire(ai_locomotion* owner);
  void release() override;
  bool process(float dt) override;
  vector3d render(const vector3d& from) const override;

  static inline command_list free_pathed_goto_ai_loco_command;
  static inline command_list used_pathed_goto_ai_loco_command;
};

// Turns the character toward a direction or a point at a rate, with "FACING".
class facing_ai_loco_command : public ai_loco_command
{
public:
  explicit facing_ai_loco_command(ai_locomotion* owner);
  static facing_ai_loco_command* acquire(ai_locomotion* owner);
  void release() override;
  void setup_dir(const vector3d& dir, float rate);
  void setup_pos(const vector3d& point, float rate);
  void going_into_service(ai_loco_command* prev) override;
  void going_out_of_service(ai_loco_command* next) override;
  bool process(float dt) override;
  vector3d render(const vector3d& from) const override;

  static inline command_list free_facing_ai_loco_command;
  static inline command_list used_facing_ai_loco_command;

private:
  vector3d target{0.0f, 0.0f, 1.0f};
  float rate = -1.0f;
  bool target_is_point = false;
  bool anim_playing = false;
};

// Zips on a web line to a surface through the hero's zip-line action, taken for the brain's
// current goal while the command is in service. Never interrupted.
class zip_ai_loco_command : public ai_loco_command
{
public:
  explicit zip_ai_loco_command(ai_locomotion* owner);
  static zip_ai_loco_command* acquire(ai_locomotion* owner);
  void release() override;
  // Along a cast line to its landing.
  void setup(const line_info& line, const stringx& attach_member, mat_fac* material, entity* target, float zip_speed,
             float line_speed, bool show_line);
  // To a bare point; the line is cast when the zip starts.
  void setup(const vector3d& point, const stringx& attach_member, mat_fac* material, entity* target, float zip_speed,
             float line_speed, bool show_line);
  void going_into_service(ai_loco_command* prev) override;
  void going_out_of_service(ai_loco_command* next) override;
  bool interruptable() const override { return false; }
  bool process(float dt) override;
  vector3d render(const vector3d& from) const override;

  const line_info& get_line() const { return line; }
  bool aims_at_point() const { return aim_at_point; }
  ai_action* get_action() const { return action; }
  entity* get_zipper() const { return zipper; }

  static inline command_list free_zip_ai_loco_command;
  static inline command_list used_zip_ai_loco_command;

private:
  void pick_zipper(const stringx& attach_member);

  ai_action* action = nullptr;
  line_info line;
  bool aim_at_point = false;
  bool show_line = true;
  entity* zipper = nullptr;
  mat_fac* material = nullptr;
  entity* target = nullptr;
  float zip_speed = 0.0f;
  float line_speed = 0.0f;
};
