#pragma once

// Lets the AI readers build the hero's goal ("tarnokx:"), the playable villain's
// ("player_grimbo:") and the hero's locomotion
// ("tarnok"), and the crawl's zip commands take the hero's zip-line actions. Called once at
// start-up.
void install_hero_ai_makers();
