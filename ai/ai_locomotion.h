#pragma once

// The base of the ways a character moves; a brain has at most one at a time.
class ai_locomotion
{
public:
  ai_locomotion() = default;
  virtual ~ai_locomotion() = default;
  ai_locomotion(const ai_locomotion&) = delete;
  ai_locomotion& operator=(const ai_locomotion&) = delete;
};
