#pragma once

// The brains' calls into the game: the cheat rows, the zip lines' material, the AI's event
// lines and the bosses' camera shakes and pad rumble. Installed with the game, removed when
// it goes.
void install_ai_service_hooks();
void remove_ai_service_hooks();
