#pragma once

// The base of an AI's locomotion modes; so far only the number that names the mode.
class ai_locomotion
{
public:
  // Type numbers: the base and flying kinds share 0.
  enum type_t : int
  {
    BASE = 0,
    DIRECT = 1,
    WALK = 2,
    WINGED = 3,
    HELICOPTER = 4,
    CRAWL = 5,
    HERO = 6
  };

  explicit ai_locomotion(int type_in) : type(type_in) {}
  virtual ~ai_locomotion() = default;
  ai_locomotion(const ai_locomotion&) = delete;
  ai_locomotion& operator=(const ai_locomotion&) = delete;

  int get_type() const { return type; }

private:
  int type;
};
