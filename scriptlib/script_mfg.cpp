/*
 * Gives scripts a signal source, found under the name "MFG", on which they raise numbered signals.
 * The constructor records the instance, the name lookup returns it, and a value read from a file
 * holds its handle. One name list, in id order, serves both the signal manager and
 * get_signal_name, so an id means the same signal in both.
 */
#include "scriptlib/script_mfg.h"

#include "core/chunk_file.h"
#include "entity/generic_interface.h"
#include "script/global_library.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"

#include <cstring>
#include <string>
#include <vector>

script_mfg* script_mfg::instance = nullptr;

namespace
{
// "script_mfg::SIGNAL_0" .. "script_mfg::SIGNAL_31", then the two music signals.
const std::string& mfg_signal_name(unsigned id)
{
  // Built on the first call and never changed afterwards, so the c_str() pointers that
  // get_signal_name hands out stay usable.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (unsigned i = 0; i < script_mfg::numbered_signals; ++i)
      all.push_back("script_mfg::SIGNAL_" + std::to_string(i));
    all.emplace_back("script_mfg::MUSIC_TRACK_SWITCH");
    all.emplace_back("script_mfg::MUSIC_FINISHED");
    return all;
  }();
  static const std::string none;
  return id < names.size() ? names[id] : none;
}

// Only the 32 numbered signals can be raised; a null value raises nothing.
class slf_mfg_raise_signal_t : public object_function
{
public:
  slf_mfg_raise_signal_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The number lies above the object and is popped first. Both are taken before the test, so a
    // refused call also clears its arguments: 31 is raised, while 32 and 33, the music ids, are
    // not.
    const int n = num_to_int(stack.pop_num());
    auto* mfg = pop_object<script_mfg>(stack, "script_mfg");
    if (mfg && n >= 0 && n < static_cast<int>(script_mfg::numbered_signals))
      mfg->raise_signal(static_cast<unsigned>(n));
    return true;
  }
};

const library_entry mfg_entries[] = {
  {"script_mfg", "raise_signal(num)", "", make_library_function<slf_mfg_raise_signal_t>},
};
} // namespace

script_mfg::script_mfg() { instance = this; }

script_mfg::~script_mfg()
{
  // Destroying an instance that a later one has replaced must not hide the later one.
  if (instance == this)
    instance = nullptr;
}

void script_mfg::construct_signal_list() { make_signal_list(signal_total); }

const char* script_mfg::get_signal_name(unsigned short id) const { return mfg_signal_name(id).c_str(); }

void script_mfg::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short id = 0; id < signal_total; ++id)
    signal_manager::instance->insert(stringx(mfg_signal_name(id).c_str()), id);
}

script_referent* slc_mfg_t::find_instance(const stringx& name) const
{
  return name == stringx("MFG") ? script_mfg::get_instance() : nullptr;
}

void slc_mfg_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  name.to_upper();
  const std::uint32_t handle = script_handles::of(find_instance(name));
  // Writes four bytes, the size given when the type is registered.
  std::memcpy(dst, &handle, 4);
}

void register_mfg_lib()
{
  new slc_mfg_t("script_mfg", 4, "signaller");
  register_library_entries(mfg_entries);
}

std::span<const library_entry> mfg_library_entries() { return mfg_entries; }
