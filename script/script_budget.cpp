#include "script/script_budget.h"

#include "script/vm_stack.h"

#include <array>

namespace
{
struct budget
{
  const char* name;
  int most;
};

// Far above what a level holds (its widgets in the hundreds, its entities and sounds in the
// low hundreds), far below what fills the heap or the render list.
constexpr std::array<budget, static_cast<std::size_t>(made_kind::count)> budgets{{
    {"widgets", 2048},
    {"entities", 2048},
    {"triggers", 1024},
    {"lip-sync records", 256},
    {"signal callbacks", 4096},
    {"focus managers", 256},
}};

std::array<int, static_cast<std::size_t>(made_kind::count)> alive{};

std::size_t index(made_kind kind) { return static_cast<std::size_t>(kind); }
} // namespace

void count_made(made_kind kind, int change) { alive[index(kind)] += change; }

int made_alive(made_kind kind) { return alive[index(kind)]; }

int made_budget(made_kind kind) { return budgets[index(kind)].most; }

bool made_fits(made_kind kind) { return alive[index(kind)] < budgets[index(kind)].most; }

std::string made_refusal(made_kind kind)
{
  const budget& b = budgets[index(kind)];
  return std::to_string(b.most) + " " + b.name + " are alive, the most scripts may make; the thread is ended";
}

bool may_make(vm_stack& stack, made_kind kind)
{
  if (made_fits(kind))
    return true;
  stack.report_fault(made_refusal(kind).c_str());
  return false;
}
