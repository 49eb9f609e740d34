/*
 * Keeps a thread's value stack within its buffer: before `sp` moves or a byte is copied, push, pop
 * and scratch test the length against the room or the bytes held, and a refused call leaves the
 * contents and `sp` as they were.
 */
#include "script/vm_stack.h"

#include "core/script_handle.h"
#include "core/stringx.h"
#include "core/error.h"
#include "script/vm_thread.h"

#include <cstring>

vm_stack::vm_stack(int size_, vm_thread* owner_)
  : size(size_ > 0 ? size_ : 0), buffer(new char[static_cast<std::size_t>(size)]), owner(owner_)
{
  for (int i = 0; i + 4 <= size; i += 4)
    std::memcpy(&buffer[i], &script_unset_pattern, 4);
}

void vm_stack::report_fault(const char* what)
{
  fault = true;
  if (owner)
    owner->slf_error(stringx(what));
  else
    error("%s", what);
}

bool vm_stack::push(const char* data, int len)
{
  // Subtracting from `size` keeps the test from overflowing, as `sp + len` could for a huge
  // length.
  if (len < 0 || len > size - sp)
  {
    report_fault("stack overflow");
    return false;
  }
  if (len)
    std::memmove(&buffer[sp], data, static_cast<std::size_t>(len));
  sp += len;
  return true;
}

bool vm_stack::pop(char* dst, int len)
{
  if (len < 0 || len > sp)
  {
    report_fault("stack underflow");
    return false;
  }
  sp -= len;
  if (dst && len)
    std::memmove(dst, &buffer[sp], static_cast<std::size_t>(len));
  return true;
}

char* vm_stack::scratch(int len)
{
  if (len < 0 || len > size - sp)
  {
    report_fault("stack overflow");
    return nullptr;
  }
  return &buffer[sp];
}
