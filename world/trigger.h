#pragma once

#include "core/signal.h"
#include "core/singleton.h"
#include "core/stringx.h"
#include "core/vector.h"
#include "script/script_budget.h"

#include <list>
#include <set>
#include <vector>

class chunk_file;
class entity;
class region;

// An invisible volume that raises ENTER when a hero (or, when asked, any AI character)
// comes inside and LEAVE when it goes out again.
class trigger : public signaller
{
public:
  enum signal_id : unsigned
  {
    ENTER = 0,
    LEAVE = 1
  };

  explicit trigger(const stringx& name_in) : name(name_in) {}
  ~trigger() override;

  bool is_a_trigger() const override { return true; }
  void construct_signal_list() override;
  static void register_signals();

  virtual void read(chunk_file&) {}
  virtual bool triggered(entity*) { return false; }
  virtual void update_region() {}
  virtual vector3d get_abs_position() const { return {0.0f, 0.0f, 0.0f}; }

  void update();
  void set_active(bool on);
  bool is_active() const { return active; }
  bool is_occupied() const { return occupied; }
  bool contained(entity* e, bool also_single) const;
  void force_region(const stringx& region_name);
  bool add_region(region* r);
  // An entity that is going away leaves the occupants and the triggering slot.
  void forget(entity* e);

  const stringx& get_name() const { return name; }
  entity* get_triggering_entity() const { return triggering_entity; }
  const std::list<entity*>& get_occupants() const { return occupants; }
  const std::set<region*>& get_regions() const { return regions; }
  trigger* next = nullptr;
  bool use_any_char = false;
  bool multiple_entrance = false;
  // Made while the frame runs: it takes part in the updates from the next frame on.
  bool joins_next_frame = false;

protected:
  // Replaces the region set by the manager's scratch list.
  void set_update();
  bool is_region_forced() const { return region_forced; }

private:
  void test(entity* e, bool& entered, bool& left);

  // Counted against what scripts may make.
  [[no_unique_address]] counted_made<made_kind::trigger> made;
  entity* triggering_entity = nullptr;
  stringx name;
  std::set<region*> regions;
  bool region_forced = false;
  bool active = true;
  bool occupied = false;
  std::list<entity*> occupants;
};

class point_trigger : public trigger
{
public:
  explicit point_trigger(const stringx& n) : trigger(n) {}
  point_trigger(const stringx& n, const vector3d& c, float r) : trigger(n), center(c), radius(r) {}

  void read(chunk_file& f) override;
  bool triggered(entity* e) override;
  void update_region() override;
  vector3d get_abs_position() const override { return center; }

private:
  vector3d center{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
};

class plane_trigger : public trigger
{
public:
  explicit plane_trigger(const stringx& n) : trigger(n) {}
  plane_trigger(const stringx& n, const vector3d& p, const vector3d& nrm) : trigger(n), point(p), normal(nrm) {}

  void read(chunk_file& f) override;
  bool triggered(entity* e) override;
  void update_region() override;
  vector3d get_abs_position() const override { return point; }

private:
  vector3d point{0.0f, 0.0f, 0.0f};
  vector3d normal{0.0f, 0.0f, 0.0f};
};

class box_trigger : public trigger
{
public:
  box_trigger(const stringx& n, entity* owner_in) : trigger(n), owner(owner_in) {}

  void read(chunk_file& f) override;
  bool triggered(entity* e) override;
  void update_region() override;
  vector3d get_abs_position() const override;
  void forget_owner(entity* e);

private:
  entity* owner;
};

class region_trigger : public trigger
{
public:
  explicit region_trigger(const stringx& n) : trigger(n) {}

  void read(chunk_file& f) override;
  bool triggered(entity* e) override;
};

class entity_trigger : public trigger
{
public:
  explicit entity_trigger(const stringx& n) : trigger(n) {}
  entity_trigger(const stringx& n, entity* owner_in, float r) : trigger(n), owner(owner_in), radius(r) {}

  void read(chunk_file& f) override;
  bool triggered(entity* e) override;
  void update_region() override;
  vector3d get_abs_position() const override;
  void forget_owner(entity* e);

private:
  entity* owner = nullptr;
  float radius = 0.0f;
  float last_position_key = 3.4028235e38f;
};

// Owns every trigger of the running level, newest first.
class trigger_manager : public singleton
{
public:
  static trigger_manager* instance;
  static trigger_manager* inst() { return instance; }

  trigger_manager();
  ~trigger_manager() override;

  void init();
  void purge();
  // Null, with a report, for an unknown kind.
  trigger* new_trigger(const stringx& name, const stringx& kind, chunk_file& file);
  trigger* new_point_trigger(const vector3d& centre, float radius);
  trigger* new_plane_trigger(const vector3d& point, const vector3d& normal);
  trigger* new_entity_trigger(entity* owner, float radius);
  // Null, with a report, for an owner without a box-trigger component.
  trigger* new_box_trigger(entity* owner);
  void add(trigger* t);
  // At the start of a world frame: the triggers made in the last one take part from now on.
  void begin_frame();
  trigger* find_instance(const stringx& name) const;
  trigger* get_head() const { return head; }
  // Drops every reference the triggers hold to an entity that is going away.
  void forget(entity* e);

  std::vector<region*>* get_scratch() { return scratch; }

private:
  std::vector<region*>* scratch = nullptr;
  trigger* head = nullptr;
};
