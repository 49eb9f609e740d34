#include "scriptlib/signal_lib.h"

#include "core/signal.h"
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
    : object_function(type, signature, 0), enable(enable_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    signaller* s = pop_object<signaller>(stack, "signaller");
    if (s)
      s->flags = enable ? (s->flags & ~signaller::signals_disabled) : (s->flags | signaller::signals_disabled);
    return true;
  }

private:
  bool enable;
};

// Script callbacks go; native ones stay.
class slf_signaller_clear_callbacks_t : public object_function
{
public:
  slf_signaller_clear_callbacks_t(script_library_class* type, const char* signature)
    : object_function(type, signature, 0)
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
    : object_function(type, signature, 0)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* instance_name = pop_str(stack);
    signaller* s = pop_object<signaller>(stack, "signaller");
    if (s && instance_name)
      s->clear_instance_callback(*instance_name);
    return true;
  }
};
} // namespace

void register_signal_lib()
{
  auto* type = new slc_signaller_t("signaller", 4, nullptr);
  new slf_signaller_enable_signals_t(type, "enable_signals()", true);
  new slf_signaller_enable_signals_t(type, "disable_signals()", false);
  new slf_signaller_clear_callbacks_t(type, "clear_callbacks()");
  new slf_signaller_clear_callback_t(type, "clear_callback(str)");
}
