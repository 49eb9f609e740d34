/*
 * Joins a stack of short context texts into one message prefix. An ectx object pushes its text
 * when built and pops when destroyed, so scopes nest; both steps do nothing while no instance is
 * set.
 */
#include "core/error_context.h"

#include <cstring>

error_context* error_context::instance = nullptr;

error_context::error_context()
{
  context_stack.reserve(64);
}

void error_context::push(const stringx& text)
{
  context_stack.push_back(text);
}

void error_context::pop()
{
  if (!context_stack.empty())
    context_stack.pop_back();
}

const char* error_context::get_context() const
{
  static char joined[1024];
  size_t used = 0;
  joined[0] = '\0';
  for (const stringx& entry : context_stack)
  {
    // The '[' and the three characters of "]->" add 4, so a 5-letter entry takes 9. The terminator
    // copied with them is overwritten by the next entry.
    const size_t piece = entry.length() + 4;
    // A stack too deep for the buffer keeps its outer entries whole.
    if (used + piece >= sizeof joined)
      break;
    joined[used] = '[';
    std::memcpy(joined + used + 1, entry.c_str(), entry.length());
    std::memcpy(joined + used + 1 + entry.length(), "]->", 4);
    used += piece;
  }
  return joined;
}

ectx::ectx(const stringx& text)
{
  if (error_context::instance != nullptr)
    error_context::instance->push(text);
}

ectx::~ectx()
{
  if (error_context::instance != nullptr)
    error_context::instance->pop();
}

void hard_log(const char*, const char*, ...) {}

void debug_print(const char*, ...) {}
