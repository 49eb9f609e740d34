#pragma once

class entity;

// What the enemies ask of the hero's goal (the goal named "TARNOKX"): whether an attack that
// lights his limb trails runs. The hero's behaviour provides it.
class trail_attack_face
{
public:
  virtual ~trail_attack_face() = default;
  virtual bool trail_attack_running() const = 0;
};

// Whether the entity is the hero and its hero goal performs a trailing attack.
bool hero_trail_attack_running(const entity* e);
