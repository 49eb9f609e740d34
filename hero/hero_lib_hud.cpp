// The hero script library's HUD functions: they show and hide the hero's status, aim and
// show the compass and the altimeter, and hand scripts those widgets.
#include "hero/hero_hud.h"
#include "hero/hero_lib_support.h"

#include "script/global_lib_support.h"
#include "script/vm_stack.h"

#include <utility>

// Starts null, and the functions below test it on every call, not when they are registered, so a
// HUD may come or go between calls. Without one, a command still takes its arguments and then does
// nothing, and a part gives handle 0.
hero_hud* g_hero_hud = nullptr;

namespace
{
// A HUD function taking `numbers` number slots (a vector counts three) and leaving nothing.
template <int numbers>
class hud_command : public global_function
{
public:
  using global_function::global_function;
  // The arguments leave the stack before the HUD is tested, so a script's stack ends up the same
  // with or without a HUD.
  bool operator()(vm_stack& stack, entry_t) override
  {
    // C++ has no arrays of length zero, so a command without arguments still gets one slot, which
    // its act leaves unread.
    float a[numbers > 0 ? numbers : 1] = {};
    // The last declared argument is on top of the stack, so the array fills from the back. For a
    // vector the first pop is z into a[2] and the last is x into a[0].
    for (int i = numbers - 1; i >= 0; --i)
      a[i] = stack.pop_num();
    if (g_hero_hud)
      act(*g_hero_hud, a);
    return true;
  }

protected:
  // Runs only when there is a HUD. The array holds `numbers` values and lives only for the call,
  // so an override must not keep the pointer.
  virtual void act(hero_hud& hud, const float* a) const = 0;
};

// Leaves the handle of a HUD part, 0 without a HUD.
template <std::uint32_t (hero_hud::*part)()>
class hud_part : public global_function
{
public:
  using global_function::global_function;
  // Something is pushed on both paths, because the script expects a widget back even when there is
  // none. The result of the push is passed on as the function's own.
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_handle(g_hero_hud ? (g_hero_hud->*part)() : 0); }
};

struct slf_tarnok_show_status_t final : hud_command<0>
{
  using hud_command::hud_command;
  void act(hero_hud& hud, const float*) const override { hud.show_status(true); }
};

struct slf_tarnok_hide_status_t final : hud_command<0>
{
  using hud_command::hud_command;
  void act(hero_hud& hud, const float*) const override { hud.show_status(false); }
};

using slf_tarnok_add_stealth_head_t = hud_part<&hero_hud::stealth_head>;
using slf_tarnok_get_compass_t = hud_part<&hero_hud::compass>;
using slf_tarnok_get_altimeter_t = hud_part<&hero_hud::altimeter>;

struct slf_tarnok_set_compass_dest_t final : hud_command<3>
{
  using hud_command::hud_command;
  void act(hero_hud& hud, const float* a) const override { hud.set_compass_dest({a[0], a[1], a[2]}); }
};

// A distance above 0 replaces the minimum (or the maximum); the two swap when the minimum
// then exceeds the maximum.
template <bool sets_min>
struct compass_dist_setter final : hud_command<1>
{
  using hud_command::hud_command;
  void act(hero_hud& hud, const float* a) const override
  {
    // The HUD takes the two distances as a pair, so both are read, one is replaced and both are
    // written. With 10 and 50 stored, a minimum of 80 gives 80 and 50, which swap to 50 and 80:
    // the value asked for as minimum ends up as the maximum.
    float lo = 0.0f;
    float hi = 0.0f;
    // When the distances can't be read nothing is written, so the placeholder zeros never reach
    // the HUD.
    if (!hud.get_compass_dists(&lo, &hi))
      return;
    if (a[0] > 0.0f)
      (sets_min ? lo : hi) = a[0];
    if (lo > hi)
      std::swap(lo, hi);
    hud.set_compass_dists(lo, hi);
  }
};

using slf_tarnok_set_compass_min_dist_t = compass_dist_setter<true>;
using slf_tarnok_set_compass_max_dist_t = compass_dist_setter<false>;

struct slf_tarnok_show_compass_t final : hud_command<0>
{
  using hud_command::hud_command;
  void act(hero_hud& hud, const float*) const override { hud.show_compass(true); }
};

struct slf_tarnok_hide_compass_t final : hud_command<0>
{
  using hud_command::hud_command;
  void act(hero_hud& hud, const float*) const override { hud.show_compass(false); }
};

struct slf_tarnok_set_altimeter_dest_t final : hud_command<3>
{
  using hud_command::hud_command;
  void act(hero_hud& hud, const float* a) const override { hud.set_altimeter_dest({a[0], a[1], a[2]}); }
};

struct slf_tarnok_show_altimeter_t final : hud_command<0>
{
  using hud_command::hud_command;
  void act(hero_hud& hud, const float*) const override { hud.show_altimeter(true); }
};

struct slf_tarnok_hide_altimeter_t final : hud_command<0>
{
  using hud_command::hud_command;
  void act(hero_hud& hud, const float*) const override { hud.show_altimeter(false); }
};

using hero_lib::global_type;

// The signature must agree with what the class takes: vector3d with hud_command<3>, num with
// hud_command<1>, empty brackets with hud_command<0>. A row returning "widget" needs a hud_part,
// which pushes a handle. A mismatch would leave the script's stack uneven.
const library_entry tarnok_entries[] = {
    {global_type, "tarnok_set_compass_dest(vector3d)", "", make_library_function<slf_tarnok_set_compass_dest_t>},
    {global_type, "tarnok_set_compass_min_dist(num)", "", make_library_function<slf_tarnok_set_compass_min_dist_t>},
    {global_type, "tarnok_set_compass_max_dist(num)", "", make_library_function<slf_tarnok_set_compass_max_dist_t>},
    {global_type, "tarnok_show_compass()", "", make_library_function<slf_tarnok_show_compass_t>},
    {global_type, "tarnok_hide_compass()", "", make_library_function<slf_tarnok_hide_compass_t>},
    {global_type, "tarnok_show_status()", "", make_library_function<slf_tarnok_show_status_t>},
    {global_type, "tarnok_hide_status()", "", make_library_function<slf_tarnok_hide_status_t>},
    {global_type, "tarnok_get_compass()", "widget", make_library_function<slf_tarnok_get_compass_t>},
    {global_type, "tarnok_set_altimeter_dest(vector3d)", "", make_library_function<slf_tarnok_set_altimeter_dest_t>},
    {global_type, "tarnok_show_altimeter()", "", make_library_function<slf_tarnok_show_altimeter_t>},
    {global_type, "tarnok_hide_altimeter()", "", make_library_function<slf_tarnok_hide_altimeter_t>},
    {global_type, "tarnok_get_altimeter()", "widget", make_library_function<slf_tarnok_get_altimeter_t>},
    {global_type, "tarnok_add_stealth_head()", "widget", make_library_function<slf_tarnok_add_stealth_head_t>},
};
} // namespace

std::span<const library_entry> hero_lib::hero_hud_entries() { return tarnok_entries; }
