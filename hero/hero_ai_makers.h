#pragma once

// Lets the AI readers build the hero's goal ("tarnokx:"), the playable villains' goals
// ("player_grimbo:", "player_zelborethug:") and the hero's locomotion ("tarnok"), and the
// crawl's zip commands take the hero's zip-line actions. Called once at start-up.
void install_hero_ai_makers();
