#pragma once

#include "script/global_lib_support.h"

// How a retired function reports its text.
enum class report_kind
{
  none,
  error,
  warning
};

// A function kept for old scripts: it removes its declared arguments, reports its text when
// it has one, and does nothing else.
class retired_function : public global_function
{
public:
  explicit retired_function(const char* signature, report_kind kind = report_kind::none, const char* message = "");
  bool operator()(vm_stack& stack, entry_t entry) override;

private:
  int argument_bytes;
  report_kind kind;
  const char* message;
};
