#pragma once

#include <cstdint>
#include <memory>

class vm_thread;

// A script thread's value stack: 4-byte slots growing towards higher addresses. Every
// access is checked against the buffer; a fault is reported through the owning thread and
// remembered, and the interpreter ends the thread.
class vm_stack
{
public:
  vm_stack(int size, vm_thread* owner);

  int get_size() const { return size; }
  // The first free byte, counted from the bottom.
  int get_sp() const { return sp; }
  vm_thread* get_owner() const { return owner; }
  bool faulted() const { return fault; }
  // All `get_size()` bytes, for inspection.
  const char* bytes() const { return buffer.get(); }

  // Copies `len` bytes on top; false, copying nothing, when they do not fit.
  bool push(const char* data, int len);
  // Takes the top `len` bytes into `dst` (may be null); false, taking nothing, on underflow.
  bool pop(char* dst, int len);

  bool push_num(float value);
  bool push_handle(std::uint32_t handle);
  // Underflow gives 0.
  float pop_num();
  std::uint32_t pop_handle();

  // The `len` bytes above the stack top. Taken before the arguments, they are the bytes just
  // above them, where a waiting function keeps its state between calls: nothing else writes
  // there while the thread waits. Null (reported) when they do not fit.
  char* scratch(int len);

  // Reports `what` through the owning thread and marks the stack faulted: the interpreter
  // ends the thread.
  void report_fault(const char* what);

private:
  friend class vm_thread;

  int size;
  std::unique_ptr<char[]> buffer;
  int sp = 0;
  vm_thread* owner;
  bool fault = false;
};
