#pragma once

// What a hero's goal takes of the items he picks up: web fluid and power-ups. Installed
// with the game, removed when it goes.
void install_hero_item_hooks();
void remove_hero_item_hooks();
