#pragma once

#include <utility>

// A counted reference to an object that keeps its own count (`add_ref`, and `release_ref`
// answering the references left); the last reference to go deletes the object.
template <class T>
class refptr
{
public:
  refptr() = default;
  explicit refptr(T* object) : ptr(object)
  {
    if (ptr)
      ptr->add_ref();
  }
  refptr(const refptr& other) : refptr(other.ptr) {}
  refptr(refptr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
  refptr& operator=(refptr other) noexcept
  {
    std::swap(ptr, other.ptr);
    return *this;
  }
  ~refptr() { reset(); }

  void reset()
  {
    if (ptr && ptr->release_ref() == 0)
      delete ptr;
    ptr = nullptr;
  }
  T* get() const { return ptr; }
  T* operator->() const { return ptr; }
  T& operator*() const { return *ptr; }
  explicit operator bool() const { return ptr != nullptr; }

private:
  T* ptr = nullptr;
};
