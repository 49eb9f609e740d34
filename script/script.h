#pragma once

#include "core/script_handle.h"
#include "core/stringx.h"
#include "core/vector.h"
#include "script/script_object.h"

class vm_thread;

// How native code starts functions of the level's script: find the function by its full
// signature, prepare a thread on the level script's instance, push the arguments, hand the
// thread over.
class script
{
public:
  static script_object* gso;
  static script_object::instance* gsoi;
  static vm_thread* thread;

  static int find_function(const stringx& full_name);
  static vm_thread* new_thread(int index);
  // Entities and other script objects go on the stack as their handles.
  static bool push_arg(script_referent* object);
  static bool push_arg(float value);
  static bool push_arg(const vector3d& value);
  static bool exec_thread(bool run_now);
  static bool kill_thread(vm_thread* t, unsigned int id);
  static bool function(const stringx& full_name, script_referent* e);
  static bool function(const stringx& full_name, script_referent* e1, script_referent* e2, script_referent* e3,
                       script_referent* e4, script_referent* e5, script_referent* e6, script_referent* e7,
                       script_referent* e8, script_referent* e9, float f1, float f2);
};

// Prepares a script call now and pushes its arguments later.
class protected_script
{
public:
  virtual ~protected_script() = default;
  virtual void push_args() {}
};

class protected_entity_script : public protected_script
{
public:
  explicit protected_entity_script(script_referent* e) : ent(e) {}
  void push_args() override { script::push_arg(ent); }

private:
  script_referent* ent;
};

