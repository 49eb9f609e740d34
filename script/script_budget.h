#pragma once

#include <string>

class vm_stack;

// The things a script can make and keep, each kind counted while it lives by the class that
// makes it. A script that would make one more than its kind's budget has its thread ended with
// a report naming the script, as lists past their bytes are, so that a thread making them in a
// loop, waiting or not, can neither exhaust the heap nor flood the render list before its
// instruction budget ends it. What the game makes itself is counted too, but never refused.
enum class made_kind
{
  widget,
  entity,
  trigger,
  lip_sync,
  callback,
  focus_manager,
  count
};

// One more (or, with -1, one fewer) of the kind is alive.
void count_made(made_kind kind, int change);
int made_alive(made_kind kind);
int made_budget(made_kind kind);
// Whether one more of the kind fits its budget.
bool made_fits(made_kind kind);
// The report of a thread that would make one more than the budget.
std::string made_refusal(made_kind kind);
// True when one more of the kind fits its budget; else false, with the thread ended and a report.
bool may_make(vm_stack& stack, made_kind kind);

// Counts one object of its kind for its lifetime; a member of the class counted.
template <made_kind K>
class counted_made
{
public:
  counted_made() { count_made(K, 1); }
  counted_made(const counted_made&) { count_made(K, 1); }
  counted_made& operator=(const counted_made&) = default;
  ~counted_made() { count_made(K, -1); }
};
