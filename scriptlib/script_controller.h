#pragma once

#include "core/signal.h"
#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// A signal source that turns the game pad's buttons and directions into 28 press and
// release signals for scripts. Two exist while the game does ("CONTROLLER_1" and
// "CONTROLLER_2"); the game updates the first once a frame, the second never raises.
class script_controller : public signaller
{
public:
  static constexpr unsigned signal_total = 28;

  void construct_signal_list() override;
  const char* get_signal_name(unsigned short id) const override;
  // Gives the signal manager the 28 names in id order.
  static void register_signals();
  // Raises the first press or release the examined devices show, in the fixed test order:
  // one signal an update at most, the rest of the frame's changes are lost. In a menu level
  // the device that made it becomes the active one.
  void update();
};

// The two controllers, made by the game as it is built and destroyed with it.
void construct_script_controllers();
void destruct_script_controllers();
// The first (0) or second (1) controller; null while none exist.
script_controller* get_script_controller(int which);
// The game's once-a-pass update of the first controller, before the devices are read again.
void update_first_script_controller();

// "script_controller": "CONTROLLER_1" and "CONTROLLER_2"; "NULL" and any other name are null.
class slc_controller_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  script_referent* find_instance(const stringx& name) const override;
  // The name is upper-cased before the lookup.
  void read_value(chunk_file& file, char* dst) override;
};

// The type and its five functions.
void register_controller_lib();
// The functions it registers, in order.
std::span<const library_entry> controller_library_entries();
