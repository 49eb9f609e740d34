/*
 * Scores combos of moves. style_add_move appends a move at its current worth and then lowers that
 * worth, while style_poll closes the chain after a pause, adds its value to the total, walks the
 * displayed score towards the total and lets worn moves recover. The move table, the open chain
 * and both scores are file-level state shared by all the functions. style_init resets the scores
 * and localises the names, and style_poll has to be called regularly for chains to be banked.
 */
#include "game/style_score.h"

#include "core/error.h"
#include "core/localize_manager.h"
#include "core/pstring.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "ui/interface_widget.h"
#include "ui/screen_widgets.h"
#include "ui/subtitles.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// base is the full worth and the ceiling for current, which falls with use and climbs back. name
// holds the lookup key until it is localised, then the text to show.
struct style_move
{
  char name[32];
  float base;
  float current;
  float last_used;
};

struct style_node
{
  std::uint32_t move = 0;
  std::int32_t amount = 0;
  float points = 0.0f;
};

constexpr float chain_idle_time = 0.5f;
constexpr int node_minimum = 5;
// One recovery step undoes one use: a move worth 2 falls to 1 and then 0.5, and two steps bring it
// back to 2.
constexpr float use_penalty = 0.5f;
constexpr float recovery = 2.0f;
constexpr float recovery_time = 30.0f;

// A move's number is its row here, so the order must agree with the numbers callers pass. A row
// too many fails to compile, but a missing one leaves an empty name worth 0.
style_move s_moves[style_move_count] = {
  {"Airball", 0, 0, 0}, {"Punch", 1, 1, 0}, {"Punch C", 1, 1, 0}, {"Dragon Punch", 1, 1, 0},
  {"Dragon Kick", 1, 1, 0}, {"PP", 1, 1, 0}, {"PPP", 1, 1, 0}, {"PKK", 1, 1, 0},
  {"PKJ", 1, 1, 0}, {"PKP", 1, 1, 0}, {"PKW", 1, 1, 0}, {"PPK", 1, 1, 0},
  {"PPW", 1, 1, 0}, {"PPJ", 1, 1, 0}, {"PJJ", 1, 1, 0}, {"PJP", 2, 2, 0},
  {"PJK", 2, 2, 0}, {"PK", 1.5f, 1.5f, 0}, {"Punch L", 1, 1, 0}, {"Punch R", 1, 1, 0},
  {"Punch B", 1, 1, 0}, {"Kick", 1, 1, 0}, {"KK", 1, 1, 0}, {"Saturday Night Fever", 1.5f, 1.5f, 0},
  {"KPP", 1.5f, 1.5f, 0}, {"KPK", 1.5f, 1.5f, 0}, {"KPJ", 1.5f, 1.5f, 0}, {"KKK", 1, 1, 0},
  {"KKP", 1.5f, 1.5f, 0}, {"KKW", 2, 2, 0}, {"KKJ", 2, 2, 0}, {"KJJ", 2, 2, 0},
  {"KJP", 2, 2, 0}, {"KJK", 1, 1, 0}, {"Kick L", 1, 1, 0}, {"Kick R", 1, 1, 0},
  {"Kick B", 1, 1, 0}, {"Kick C", 1, 1, 0}, {"Grapple Punch", 2, 2, 0}, {"Sacrifice Throw", 3, 3, 0},
  {"Tie Up", 0.5f, 0.5f, 0}, {"Web Ball", 1, 1, 0}, {"Pumpkin Bomb", 1, 1, 0}, {"Web Yank", 2, 2, 0},
  {"Web Dome", 0.5f, 0.5f, 0}, {"Web Zap", 1, 1, 0}, {"Flying Kick", 0.5f, 0.5f, 0},
  {"Flying Punch", 0.5f, 0.5f, 0}, {"Cannonball", 4, 4, 0}, {"High speed dirt", 4, 4, 0},
  {"Boom", 0.5f, 0.5f, 0}, {"Flying Object", 1, 1, 0}, {"Zip Line Smackdown", 2, 2, 0},
};

style_node s_cur_move_chain[style_max_chain];
int s_cur_chain_length = 0;
float s_cur_chain_last_hit = 0.0f;
std::uint32_t s_style_score = 0;
std::uint32_t s_style_score_readout = 0;

}

// The share of the remaining gap that the displayed score closes on each poll.
float g_score_update_multiplier = 0.5f;

namespace {

bool known_move(const char* caller, unsigned int move)
{
  if (move < style_move_count)
    return true;
  error("%s: move %u is not one of the %u style moves; it is ignored", caller, move, style_move_count);
  return false;
}

// The move's name becomes the current language's text of "$" + key, cut to 31 characters;
// without a localisation manager, the key itself.
void localise_name(style_move& m, const char* key)
{
  stringx text(key);
  if (localize_manager::instance)
    localize_manager::instance->get_variable_value(stringx("$") + key, text);
  std::snprintf(m.name, sizeof m.name, "%s", text.c_str());
}

// A node's worth: its points times its amount, truncated, at least the minimum.
long long node_value(const style_node& node)
{
  const double v = std::trunc(static_cast<double>(node.points) * node.amount);
  // Written as a negated test so that NaN gets the minimum too. 1.5 points times 11 is 16.5 and
  // gives 16; 0.5 times 4 is 2 and gives 5.
  if (!(v > node_minimum))
    return node_minimum;
  // Converting a double beyond the integer's range is undefined, so large values stop at INT_MAX.
  return v < static_cast<double>(INT_MAX) ? static_cast<long long>(v) : INT_MAX;
}

}

bool show_style_score()
{
  float on = 0.0f;
  return g_game_ptr && g_game_ptr->get_gamefile() &&
         g_game_ptr->get_gamefile()->get_num(pstring("SHOW_STYLE_SCORE"), on) && on != 0.0f;
}

void style_init()
{
  s_style_score = 0;
  s_style_score_readout = 0;
  s_cur_chain_length = 0;
  // Restores from base, so points set by style_redefine_move survive a new start.
  for (style_move& m : s_moves)
    m.current = m.base;
  for (style_move& m : s_moves) {
    // localise_name writes into m.name, so the key is copied out first to keep source and
    // destination apart.
    char present[sizeof m.name];
    std::memcpy(present, m.name, sizeof present);
    localise_name(m, present);
    m.last_used = 0.0f;
  }
}

// Resets current along with base, so any wear from earlier uses is gone. A null key is treated as
// an empty one.
void style_redefine_move(unsigned int move, const char* key, float points)
{
  if (!known_move("style_redefine_move", move))
    return;
  style_move& m = s_moves[move];
  localise_name(m, key ? key : "");
  m.base = points;
  m.current = points;
}

// A move that arrives when the chain is full is dropped whole: it neither wears the move nor puts
// off the end of the chain.
void style_add_move(unsigned int move, int amount)
{
  if (!known_move("style_add_move", move) || s_cur_chain_length >= style_max_chain)
    return;
  style_move& m = s_moves[move];
  const float now = get_level_time();
  // The node takes the worth before the penalty below, so a fresh move counts in full.
  s_cur_move_chain[s_cur_chain_length++] = {move, amount, m.current};
  s_cur_chain_last_hit = now;
  m.current *= use_penalty;
  m.last_used = now;
  if (show_style_score())
    style_print_cur_chain();
}

// The chain's value is the sum of its nodes times its length. Punch with amount 20, used twice
// from fresh, gives nodes of 20 and 10, so (20 + 10) * 2 = 60. An empty chain gives 0. The sum is
// a long long because two nodes can already exceed an int.
int style_evaluate_cur_chain()
{
  long long sum = 0;
  for (int i = 0; i < s_cur_chain_length; ++i)
    sum += node_value(s_cur_move_chain[i]);
  return static_cast<int>(std::min<long long>(sum * s_cur_chain_length, INT_MAX));
}

void style_print_cur_chain()
{
  char text[1024] = {};
  std::size_t used = 0;
  const auto append = [&](const char* part) {
    // snprintf returns the length it wanted, not the length it wrote, so used can pass the end.
    // Clamping it to 1023 leaves room for the terminator, and later parts add nothing.
    used += static_cast<std::size_t>(std::snprintf(text + used, sizeof text - used, "%s", part));
    used = std::min(used, sizeof text - 1);
  };
  for (int i = 0; i < s_cur_chain_length; ++i) {
    if (i > 0)
      append(" + ");
    append(s_moves[s_cur_move_chain[i].move].name);
  }
  if (s_cur_chain_length > 0) {
    char value[32];
    std::snprintf(value, sizeof value, " (%d)", style_evaluate_cur_chain());
    append(value);
  }
  if (!(g_game_ptr && g_game_ptr->is_demo_playing()))
    subtitle(text, color(1.0f, 1.0f, 1.0f, 1.0f));
}

void style_poll()
{
  const float now = get_level_time();
  // Resetting right after the sum means a chain is counted once. With no chain open this adds 0,
  // so passing the test on every idle poll does no harm.
  if (now - s_cur_chain_last_hit > chain_idle_time) {
    s_style_score += static_cast<std::uint32_t>(style_evaluate_cur_chain());
    style_reset_cur_chain();
  }
  if (s_style_score_readout < s_style_score) {
    const std::uint32_t gap = s_style_score - s_style_score_readout;
    const double share = static_cast<double>(g_score_update_multiplier) * gap;
    // At least 1 is added, so the readout always arrives, and at most the gap, so a multiplier
    // above 1 cannot overshoot. From 0 towards 60 at 0.5 it shows 30, 45, 52, 56, 58, 59, 60.
    s_style_score_readout += share >= 1.0 ? static_cast<std::uint32_t>(std::min(share, static_cast<double>(gap))) : 1u;
    interface_widget* hud = g_game_ptr ? g_game_ptr->get_interface_widget() : nullptr;
    if (hud && show_style_score()) {
      char text[16];
      std::snprintf(text, sizeof text, "%u", s_style_score_readout);
      hud->get_score_text().set_string(stringx(text));
    }
  }
  for (style_move& m : s_moves)
    if (now - m.last_used >= recovery_time) {
      m.current = std::min(m.current * recovery, m.base);
      // Restarting the wait here allows one doubling per recovery_time. A move worn from 1 to
      // 0.125 needs three such waits to be whole again.
      m.last_used = now;
    }
}

// Drops the chain without scoring it; style_poll adds the value to the total before calling this.
void style_reset_cur_chain()
{
  s_cur_chain_length = 0;
}

std::uint32_t style_get_score()
{
  return s_style_score;
}

// The pointer leads into the move table, so its text changes when the move is redefined or
// style_init runs. An unknown number gives null without an error report.
const char* style_get_move_name(unsigned int move)
{
  return move < style_move_count ? s_moves[move].name : nullptr;
}
