#pragma once

// Lets the AI readers build the enemies' and bosses' goals by their goal keywords. Called
// once at start-up.
void install_enemy_ai_makers();
