/*
 * Turns a flavor number into its text by a range-checked table lookup.
 */
#include "entity/entity_flavor.h"

// The flavor's value is the index, so entries must keep the enum's order: NULL_FLAVOR is 29 and
// picks "null".
const char* const entity_flavor_names[NUM_ENTITY_FLAVORS] = {
    "CAMERA",        "ENTITY",        "MARKER",         "MIC",         "LIGHT_SOURCE",  "PARTICLE",
    "PHYSICAL",      "ITEM",          "LIGHT",          "MOBILE",      "CONGLOMERATE",  "TURRET",
    "BEAM",          "SCANNER",       "MORPHABLE_ITEM", "SKY",         "MANIP",         "SWITCH",
    "BOX_TRIGGER",   "POLYTUBE",      "LENSFLARE",      "NEOLIGHT",    "GAME_CAMERA",   "INTERP_CAMERA",
    "TARNOK_CAMERA", "JORBY_CAMERA",  "MOUSELOOK_CAMERA", "SNIPER_CAMERA", "AI_CAMERA", "null",
    "IGNORE_FLAVOR",
};

const char* flavor_name(entity_flavor_t flavor)
{
  return flavor >= 0 && flavor < NUM_ENTITY_FLAVORS ? entity_flavor_names[flavor] : "?";
}
