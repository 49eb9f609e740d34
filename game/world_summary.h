#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class ai_locomotion_tarnok;
class camera;
class widget;
class world_dynamics_system;

// What one line of a headless run reports about the running level.
struct world_summary
{
  int entities = 0;
  int script_threads = 0;
  // Live particles of every generator that holds particle buffers.
  int particles = 0;
  // FNV-1a over the terrain's regions, portals and partition tree, the level time, every
  // entity's id and position and every script variable block: equal in two runs exactly
  // when the worlds are in the same state.
  std::uint64_t hash = 0;
  // The first neolight's fade and the first lens flare's occlusion fade; -1 without one.
  float neolight_fade = -1.0f;
  float flare_fade = -1.0f;
  // The game's HUD and script widgets (interface_hash); 0 without a game.
  std::uint64_t interface = 0;
  // The AI brains, the name of the one holding the advanced-processing token (empty for
  // none) and each brain's current goal as "NAME=GOAL", in brain order. They enter the hash
  // with every brain's disable count and every crawler's commands in service.
  int brains = 0;
  std::string token_holder;
  std::string goals;
  // Each head aimer's turn, horizontal and vertical in radians, as "NAME=H,V", or "NAME=off"
  // while it rests; every aimer's turn and aimed bones enter the hash.
  std::string heads;
  // The level's live cues and the AI actions running; every brain's flags and current cue
  // enter the hash too.
  int cues = 0;
  int actions = 0;
  // The level timer while it is shown: its time left, the digits it shows ("M:SS.t") and
  // whether it runs and which way; a negative time when it is hidden or there is none.
  float timer_left = -1.0f;
  std::string timer_digits;
  bool timer_running = false;
  bool timer_counting_down = true;
  // The first hero's locomotion mode (empty without a hero locomotion) and the animation in
  // its slot 2 ("-" for none). The mode, the previous mode and the headings enter the hash.
  std::string hero_mode;
  std::string hero_anim;
  // The hero goal's web fluid and sense level, whether it holds the hero's brain, and the
  // blows he landed with the damage they dealt; a negative fluid without a hero goal. All
  // enter the hash.
  float hero_webbing = -1.0f;
  float hero_sense = 0.0f;
  bool hero_goal_holds = false;
  int hero_hits = 0;
  int hero_damage_dealt = 0;
  // The hero camera's mode (-1 without one), its distance behind the look point and its height above it.
  int camera_mode = -1;
  float camera_distance = 0.0f;
  float camera_height = 0.0f;
  // The camera the view renders from, by its entity name ("JORBY_CAM" for the scripted
  // camera), empty without a game or a view; and the chase camera's effective mode, -1
  // without one. Both enter the hash with the view camera's placement.
  std::string view_camera;
  // While the AI-tracking camera is the view: the character it follows and its view mode.
  std::string tracked_ai;
  int tracking_view = -1;
  int chase_mode = -1;
  // The first hero's hit points (-1 without a damage component), his carried items as
  // "NAME xCOUNT" in the order they came ("none" for none) and the enemy he is locked on to
  // ("-" for none); all three enter the hash.
  int hero_hit_points = -1;
  std::string hero_items;
  std::string lock_target;
  // Grenades in flight or lying armed, of every weapon. Each carried thrown weapon's launch,
  // arming and detonation counts enter the hash.
  int live_grenades = 0;
  // The player grimbo's drones in flight, launched and alive; -1 when the hero is not the
  // player grimbo. The count enters the hash (their placements are there as entities').
  int villain_drones = -1;
  // The player grimbo's glider: its heat, whether it has overheated, and the blade and napalm
  // charges free to fire (-1 each when the hero is not the player grimbo); all enter the hash.
  float villain_glider_heat = 0.0f;
  bool villain_glider_overheated = false;
  int villain_blade_charges = -1;
  int villain_napalm_charges = -1;
  // The zelbore thug the player plays (player_thug_state); empty when the hero is someone
  // else. It enters the hash.
  std::string player_thug;
};

world_summary summarize_world(world_dynamics_system& world);

// FNV-1a over interface trees, each widget before its children: its name, flags, layer and
// sublayer, absolute position, scale, rotation and corner colours, and its sub-rectangle.
// Equal exactly when the trees would show the same; a null root adds nothing.
std::uint64_t interface_hash(const widget* hud, const widget* script_widgets);

// The summary line of a headless run: level frame, level time, entities, script threads,
// playing voices, live particles, the world hash and the interface hash.
std::string summary_line(const world_summary& s, long frame, float level_time, int voices);

// The AI line of a headless run: the brain count, the token holder, the live cues, the
// running actions, the current goals and the head aimers' turns; empty in a level without
// brains.
std::string ai_line(const world_summary& s);

// The HUD's line of a headless run: the shown level timer's digits, time left and state;
// empty while no timer is shown.
std::string hud_line(const world_summary& s);
// The hero's line of a headless run: his locomotion mode and his slot-2 animation; empty
// without a hero locomotion.
std::string hero_line(const world_summary& s);

// The cameras' line of a headless run: the view camera and the chase camera's mode by number
// and name; empty with neither.
std::string camera_line(const world_summary& s);

// The name a headless run gives the chase camera's mode ("tracked" for 8); "unknown" past them.
const char* chase_mode_name(int mode);

// Watches the view and the chase camera: a line when the chase camera's effective mode
// changes ("camera mode normal -> tracked", naming the camera path it rides) and one when the
// view passes to another camera ("view CHASE_CAM -> JORBY_CAM"). The first call only looks.
class camera_event_watch
{
public:
  std::vector<std::string> poll(const world_dynamics_system& world, const camera* view);

private:
  bool looked = false;
  int mode = -1;
  std::string view;
};

// Watches the first hero's locomotion mode: the line naming its change since the last call
// ("hero mode standing -> falling"), empty when it stayed. The first call only looks.
class hero_mode_watch
{
public:
  std::string poll(const world_dynamics_system& world);

private:
  int last = -2;
};

// Watches every brain's threat and goal: a line for each threat change since the last call
// ("GUARD threat none -> HERO"), for each reaction goal taking over ("GUARD reacts:
// FOLLOW -> EXPLODED") and for each other change to or from a behaviour goal ("HIDER goal:
// IDLE -> HIDE"). The first call after a brain appears only looks at it.
class brain_event_watch
{
public:
  std::vector<std::string> poll();

private:
  struct seen
  {
    std::string threat;
    std::string goal;
  };
  // A name's first brain at the last two calls that saw the name.
  struct named
  {
    seen before;
    seen after;
    std::uint64_t call = 0;    // the call that last saw it, from 1
    bool seen_before = false;  // the call before that one saw it too
  };
  // Every name seen, kept from call to call so that a call makes nothing afresh.
  std::unordered_map<std::string, named> brains;
  std::uint64_t calls = 0;
};

// Watches the first hero and the items: a line for each item he picks up ("HERO picks up
// KEY (INVENTORY)") and for each change of his lock-on target ("lock-on none -> GUARD_A").
// A player grimbo also gets a line when his energy moves to another whole number ("grimbo
// energy 100 -> 95"), when his drones in flight change ("grimbo drones in flight 0 -> 1")
// and when his speed attack burns an enemy ("grimbo's speed attack burns THUG"); and his
// glider's: when its heat moves to another ten ("grimbo's glider heat 20 -> 30"), when it
// overheats and when it has cooled ("grimbo's glider overheats", "grimbo's glider has
// cooled"), and when its blade or napalm charges free to fire change ("grimbo's glider blade
// charges 8 -> 7").
// The first call only looks.
class hero_event_watch
{
public:
  std::vector<std::string> poll(const world_dynamics_system& world);

private:
  void poll_items(const world_dynamics_system& world, std::vector<std::string>& lines);
  void poll_lock(const world_dynamics_system& world, std::vector<std::string>& lines);
  void poll_villain(const world_dynamics_system& world, std::vector<std::string>& lines);
  void poll_glider(const ai_locomotion_tarnok& l, std::vector<std::string>& lines);

  bool looked = false;
  // Script handles of the items lying in the level, each with its name and usage word.
  std::map<std::uint32_t, std::string> lying;
  std::string lock = "none";
  // The player grimbo's energy in whole numbers and his drones in flight, as last printed;
  // -1 before he is seen.
  long energy = -1;
  int drones = -1;
  // His glider's heat in tens, overheating (0 or 1) and free charges, as last printed; -1
  // before he is seen.
  long glider_heat_tens = -1;
  int glider_overheated = -1;
  long blade_charges = -1;
  long napalm_charges = -1;
  // The speed attack's burnt list, by script handle, as last seen.
  std::vector<std::uint32_t> burnt;
};

// Watches the guns: a line for each gun that fired since the last call, naming its holder,
// its item name, the entity its target record holds, its clip and that entity's hit points
// ("GUARD fires SECURITY_PISTOL at CRATE: clip 11, CRATE hit points 70"). A gun seen for the
// first time only is looked at. Also a line when a gun's laser sight goes on or off, when what
// an AI's radar scanner sees changes, and once the level's turrets with their damages.
class gun_event_watch
{
public:
  std::vector<std::string> poll(const world_dynamics_system& world);

private:
  // Shots each gun has ever fired, and the guns whose laser sight is on, by script handle;
  // whether the level's turrets and their damages have been told.
  std::map<std::uint32_t, std::uint32_t> fired;
  std::set<std::uint32_t> sighted;
  // What each AI's radar scanner has in its beam, by the scanner's script handle.
  std::map<std::uint32_t, std::string> radar_targets;
  bool turrets_told = false;
};

// Reports every grenade's launch ("GRENADIER launches WEAPONS_GRENADE from <x, y, z>"), arming
// ("WEAPONS_GRENADE of GRENADIER arms at <x, y, z>"), detonation with its cause
// ("WEAPONS_GRENADE of GRENADIER detonates (chain) at <x, y, z>") and clearing without one,
// in the order they happened since the last call. The first call starts listening.
class grenade_event_watch
{
public:
  std::vector<std::string> poll();
};

// The lights' line of a headless run: the neolight's fade and the lens flare's occlusion
// fade, each when the level has one; empty when it has neither.
std::string lights_line(const world_summary& s);
