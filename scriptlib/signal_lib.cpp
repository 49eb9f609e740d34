/*
 * Lets scripts switch a signaller's signals on and off and remove callbacks from it. Each function
 * pops its arguments from the last to the first, the object at the end, then acts only if the
 * object is not null, and pushes no result. Registration creates the type first and then enters
 * the functions that refer to it by name.
 */
#include "scriptlib/signal_lib.h"

#include "core/signal.h"
#include "script/global_library.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"

namespace
{
// "enable_signals()" and "disable_signals()": while disabled, raising any signal of the
// signaller does nothing.
class slf_signaller_enable_signals_t : public object_function
{
public:
  slf_signaller_enable_signals_t(script_library_class* type, const char* signature, bool enable_in)
    : object_function(type, signature), enable(enable_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    signaller* s = pop_object<signaller>(stack, "signaller");
    // Changes the one bit and keeps the signaller's other flags; repeating the same call changes
    // nothing further.
    if (s)
      s->flags = enable ? (s->flags & ~signaller::signals_disabled) : (s->flags | signaller::signals_disabled);
    return true;
  }

private:
  // Fixed by the table entry, so one class serves both script functions.
  bool enable;
};

// Script callbacks go; native ones stay.
class slf_signaller_clear_callbacks_t : public object_function
{
public:
  slf_signaller_clear_callbacks_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (signaller* s = pop_object<signaller>(stack, "signaller"))
      s->clear_script_callbacks();
    return true;
  }
};

// On each signal, the first callback of the script object instance of that name.
class slf_signaller_clear_callback_t : public object_function
{
public:
  slf_signaller_clear_callback_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Both slots are popped before either is tested, so a null name or object still leaves the
    // stack level.
    const stringx* instance_name = pop_str(stack);
    signaller* s = pop_object<signaller>(stack, "signaller");
    if (s && instance_name)
      s->clear_instance_callback(*instance_name);
    return true;
  }
};

const library_entry signal_entries[] = {
  {"signaller", "enable_signals()", "", make_set_function<slf_signaller_enable_signals_t, true>},
  {"signaller", "disable_signals()", "", make_set_function<slf_signaller_enable_signals_t, false>},
  {"signaller", "clear_callbacks()", "", make_library_function<slf_signaller_clear_callbacks_t>},
  {"signaller", "clear_callback(str)", "", make_library_function<slf_signaller_clear_callback_t>},
};
} // namespace

void register_signal_lib()
{
  // The null is the parent: this type has none, whereas script_mfg names "signaller" there.
  new slc_signaller_t("signaller", 4, nullptr);
  register_library_entries(signal_entries);
}

std::span<const library_entry> signal_library_entries() { return signal_entries; }
