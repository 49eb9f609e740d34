#pragma once

// Base of the engine's one-instance objects; each keeps its own static `instance`.
class singleton
{
public:
  virtual ~singleton() = default;
  singleton(const singleton&) = delete;
  singleton& operator=(const singleton&) = delete;

protected:
  singleton() = default;
};
