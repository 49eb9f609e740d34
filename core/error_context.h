#pragma once

#include "core/stringx.h"

#include <vector>

// The stack of short texts that say where the program is; readers prefix their messages with it.
class error_context
{
public:
  static error_context* instance;

  error_context();

  void push(const stringx& text);
  void pop();
  // "[entry]->" for each entry, bottom first, in one shared buffer that every call overwrites.
  const char* get_context() const;

private:
  std::vector<stringx> context_stack;
};

// A scoped context entry: pushed for the lifetime of the object.
class ectx
{
public:
  explicit ectx(const stringx& text);
  ~ectx();
  ectx(const ectx&) = delete;
  ectx& operator=(const ectx&) = delete;
};

// Development logging hooks; they write nothing.
void hard_log(const char* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
