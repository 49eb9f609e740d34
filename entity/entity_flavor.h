#pragma once

// The kind of an entity; the names are its text form in messages and old entity files.
enum entity_flavor_t : int
{
  CAMERA = 0,
  ENTITY,
  MARKER,
  MIC,
  LIGHT_SOURCE,
  PARTICLE,
  PHYSICAL,
  ITEM,
  LIGHT,
  MOBILE,
  CONGLOMERATE,
  TURRET,
  BEAM,
  SCANNER,
  MORPHABLE_ITEM,
  SKY,
  MANIP,
  SWITCH,
  BOX_TRIGGER,
  POLYTUBE,
  LENSFLARE,
  NEOLIGHT,
  GAME_CAMERA,
  INTERP_CAMERA,
  TARNOK_CAMERA,
  JORBY_CAMERA,
  MOUSELOOK_CAMERA,
  SNIPER_CAMERA,
  AI_CAMERA,
  NULL_FLAVOR,
  IGNORE_FLAVOR,
  NUM_ENTITY_FLAVORS
};

extern const char* const entity_flavor_names[NUM_ENTITY_FLAVORS];

// The name of a flavor, "?" for a number outside the table.
const char* flavor_name(entity_flavor_t flavor);
