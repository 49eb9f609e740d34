#pragma once

// Base of the engine-wide managers.
class singleton
{
public:
  singleton() = default;
  virtual ~singleton() = default;
  singleton(const singleton&) = delete;
  singleton& operator=(const singleton&) = delete;
};
