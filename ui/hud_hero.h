#pragma once

class entity;

// What the HUD reads of the world's first hero and of the characters it shows.

// The world's first hero; null without a world or a hero.
entity* hud_hero();
// Hit points over full hit points; false, leaving the fraction, for a null entity, one
// without a damage component or one whose full hit points are 0 or less.
bool hit_point_fraction(const entity* e, float* fraction);
// (webbing - minimum) / (maximum - minimum) of the hero goal "TARNOKX"; 0 without AI, goal or
// a maximum above the minimum.
float webbing_fraction(const entity* hero);
// The hero locomotion's height range; false when the hero has none.
bool hero_height_range(const entity* hero, float* lowest, float* highest);
