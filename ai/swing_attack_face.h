#pragma once

class entity;

// What the machines ask of the hero's goal (the goal named "TARNOKX"): whether its swing
// attack runs. The hero's behaviour provides it.
class swing_attack_face
{
public:
  virtual ~swing_attack_face() = default;
  virtual bool swing_attack_running() const = 0;
};

// Whether the entity is the hero and the swing attack of its hero goal runs.
bool hero_swing_attack_running(const entity* e);
