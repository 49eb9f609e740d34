#pragma once

#include "core/signal.h"
#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// The game's signal source for scripts: 32 numbered signals that scripts raise and wait
// on, and two music signals nothing raises. The game owns the one instance; scripts name
// it "MFG".
class script_mfg : public signaller
{
public:
  static constexpr unsigned numbered_signals = 32;
  static constexpr unsigned signal_total = 34;

  script_mfg();
  ~script_mfg() override;
  void construct_signal_list() override;
  const char* get_signal_name(unsigned short id) const override;
  // Gives the signal manager the 34 names in id order.
  static void register_signals();
  // The game's instance while it lives, else null.
  static script_mfg* get_instance() { return instance; }

private:
  static script_mfg* instance;
};

// "script_mfg": the script value naming the game's signal source ("MFG"; "NULL" and any
// other name are the null value).
class slc_mfg_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  script_referent* find_instance(const stringx& name) const override;
  // The name is upper-cased before the lookup.
  void read_value(chunk_file& file, char* dst) override;
};

// The type and its one function, "raise_signal(num)".
void register_mfg_lib();
// The functions it registers, in order.
std::span<const library_entry> mfg_library_entries();
