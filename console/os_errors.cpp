#include "console/os.h"

#include <csignal>
#include <cstddef>
#include <iterator>

namespace console::os {

namespace {

struct fatal_signal
{
  int host_signal;
  unsigned short error;
};

constexpr fatal_signal fatal_signals[] = {
  {SIGSEGV, error_data_storage},
  {SIGBUS, error_machine_check},
  {SIGILL, error_program},
  {SIGFPE, error_floating_point},
};

// Read in signal context: plain pointers, written only by set_error_handler.
volatile error_handler error_handlers[error_count] = {};
struct sigaction host_defaults[std::size(fatal_signals)];
bool caught[std::size(fatal_signals)] = {};

// A fault may come from a stack that has run out: the handler runs on this one.
alignas(16) char handler_stack[64 * 1024];

void on_fatal_signal(int host_signal, siginfo_t*, void* context)
{
  for (const fatal_signal& f : fatal_signals)
    if (f.host_signal == host_signal && error_handlers[f.error]) {
      error_handlers[f.error](f.error, context);
      break;
    }
  // A handler that returns leaves the signal's default action, which the fault meets again.
}

void use_handler_stack()
{
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, nullptr);
}

// Catches or releases the host signal that stands for the error number, if any.
void follow_error(unsigned short error, bool catch_it)
{
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i) {
    if (fatal_signals[i].error != error || caught[i] == catch_it)
      continue;
    if (catch_it) {
      use_handler_stack();
      struct sigaction action{};
      action.sa_sigaction = on_fatal_signal;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
      sigemptyset(&action.sa_mask);
      sigaction(fatal_signals[i].host_signal, &action, &host_defaults[i]);
    } else {
      sigaction(fatal_signals[i].host_signal, &host_defaults[i], nullptr);
    }
    caught[i] = catch_it;
  }
}

}

error_handler set_error_handler(unsigned short error, error_handler handler)
{
  if (error >= error_count)
    return nullptr;
  error_handler old = error_handlers[error];
  error_handlers[error] = handler;
  follow_error(error, handler != nullptr);
  return old;
}

error_handler get_error_handler(unsigned short error)
{
  return error < error_count ? error_handlers[error] : nullptr;
}

}
