#pragma once

#include "core/signal.h"
#include "script/script_budget.h"
#include "script/script_object.h"

#include <cstdint>
#include <vector>

// A script function attached to a signal: each raise starts it in a new thread on its
// instance. A lasting callback is busy while its thread lives and starts no second one.
class script_callback : public signal_callback
{
public:
  script_callback(script_object::instance* inst, const vm_executable* function, const char* args, bool one_shot);
  ~script_callback() override;

  void spawn(signaller* source) override;
  bool is_script_callback() const override { return true; }
  bool runs_script_function(const stringx& full_name) const override;
  bool belongs_to_instance(const stringx& instance_name) const override;
  const vm_executable* get_executable() const { return executable; }

private:
  // Counted against what scripts may make.
  [[no_unique_address]] counted_made<made_kind::callback> made;
  // Held by handle: the instance may be gone before the signal is.
  std::uint32_t instance_handle;
  const vm_executable* executable;
  std::vector<char> arg_copy;
};

// Attaches a script callback to `s`, copying the function's parameter bytes from `args`;
// returns the callback's id.
unsigned add_script_callback(class signal* s, script_object::instance* inst, const vm_executable* function,
                             const char* args, bool one_shot);
