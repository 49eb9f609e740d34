#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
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

  // The word-sized ones are inlined into every library function, which all run through them.
  [[gnu::always_inline]] bool push_num(float value) { return push_handle(std::bit_cast<std::uint32_t>(value)); }
  [[gnu::always_inline]] bool push_handle(std::uint32_t handle)
  {
    if (size - sp < 4)
      return push(reinterpret_cast<const char*>(&handle), 4);
    std::memcpy(buffer.get() + sp, &handle, 4);
    sp += 4;
    return true;
  }
  // Underflow gives 0.
  [[gnu::always_inline]] float pop_num() { return std::bit_cast<float>(pop_handle()); }
  [[gnu::always_inline]] std::uint32_t pop_handle()
  {
    std::uint32_t value = 0;
    if (sp < 4)
      pop(nullptr, 4);
    else
    {
      sp -= 4;
      std::memcpy(&value, buffer.get() + sp, 4);
    }
    return value;
  }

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
