#include "script/global_lib_retired.h"

#include "core/error.h"
#include "script/global_library.h"
#include "script/vm_stack.h"

retired_function::retired_function(const char* signature, report_kind kind_in, const char* message_in)
  : global_function(signature), argument_bytes(4 * signature_argument_slots(signature)), kind(kind_in),
    message(message_in)
{
}

bool retired_function::operator()(vm_stack& stack, entry_t)
{
  stack.pop(nullptr, argument_bytes);
  if (kind == report_kind::error)
    error("%s", message);
  else if (kind == report_kind::warning)
    warning("%s", message);
  return true;
}
