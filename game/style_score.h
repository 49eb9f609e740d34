#pragma once

#include <cstdint>

// The style score: every hit the hero lands adds a move to the current chain (up to 8);
// a chain idle for half a second is scored into the level's score, which the HUD's
// readout runs up to. A move is worth half as much each time it is used and doubles back
// towards its base value every 30 s it is not.
constexpr unsigned int style_move_count = 53;
constexpr int style_max_chain = 8;
// The share of the gap to the score that the readout closes per frame.
extern float g_score_update_multiplier;

// At every scene load: score, readout and chain cleared, every move back to its base
// value, its name localised again.
void style_init();
// One "STYLE_INFO" entry of a combo file: the move's name key and its points.
void style_redefine_move(unsigned int move, const char* key, float points);
// A hit of the move; a ninth hit of a chain is ignored.
void style_add_move(unsigned int move, int amount);
// Once per world frame: scores an idle chain, moves the readout on, lets unused moves recover.
void style_poll();
int style_evaluate_cur_chain();
// Shows the chain as a subtitle, unless a demo is playing.
void style_print_cur_chain();
void style_reset_cur_chain();
std::uint32_t style_get_score();
// Whether the game file's "SHOW_STYLE_SCORE" asks for the score on the HUD.
bool show_style_score();
// The move's name as shown; null for an index outside the table.
const char* style_get_move_name(unsigned int move);
