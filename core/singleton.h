#pragma once

// The base of the engine-wide managers.
class singleton
{
public:
  virtual ~singleton() = default;
};
