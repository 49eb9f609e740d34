#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class world_dynamics_system;

// The zelbore thug the player plays, when the first hero's goal is his: the guns drawn, the
// arms aiming, the pistol whose turn it is and the four clips by item id ("drawn l_pistol
// r_pistol  aiming L_ARM R_ARM  next pistol right  clips l_pistol 8 r_pistol 8 l_mp5 30 r_mp5
// 30"); empty when the hero is someone else.
std::string player_thug_state(const world_dynamics_system& world);

// Watches the zelbore thug the player plays: a line for each gun he draws or puts away
// ("thug HERO draws r_pistol"), each arm that starts aiming, with its aim animation, or stops
// ("thug HERO aims L_ARM playing zelthug_aim_l", "thug HERO lowers L_ARM"), each machine-gun
// stream that starts or ends ("thug HERO streams l_mp5", "thug HERO stops l_mp5: clip 21"),
// each pistol shot with its clip and every entity whose hit points fell since the last call
// ("thug HERO fires r_pistol: clip 7, TARGET_A hit points 55") and each reload ("thug HERO
// reloads r_pistol: clip 8"). The first call, the first after he was away and the first that
// finds a gun only look.
class player_thug_watch
{
public:
  std::vector<std::string> poll(const world_dynamics_system& world);

private:
  struct gun_seen
  {
    bool known = false;
    bool drawn = false;
    bool streaming = false;
    std::uint32_t shots = 0;
    int clip = 0;
  };
  // ", NAME hit points N" for each entity whose hit points fell since the last call.
  std::string struck_since(const world_dynamics_system& world);

  bool looked = false;
  gun_seen guns[4];
  bool aiming[2] = {};
  // Every entity's hit points, by script handle.
  std::map<std::uint32_t, int> hit_points;
};
