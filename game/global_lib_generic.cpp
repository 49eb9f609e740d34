/*
 * Carries out script functions that take four arguments, most of them steered by a code number in
 * the first. The functors pop the arguments last to first, make the code a whole number and hand
 * over to generic_number or generic_text, which work on the saved settings, the game, the storage
 * cache and the console state. Apart from codes 10 to 12 of generic_func1, a single unlockable is
 * addressed by its place in a ranking by required points, which is rebuilt on each call. Two
 * things outlive a call: the stopwatch and the permanent script string.
 */
#include "game/global_lib_generic.h"

#include "console/os.h"
#include "core/stringx.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/global_lib_game_support.h"
#include "game/storage_one.h"
#include "game/unlockables.h"
#include "platform/console_states.h"
#include "platform/master_clock.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace
{

// A code compared exactly with whole numbers; anything else is 0, which no table holds.
int exact_code(float code) { return std::trunc(code) == code && std::fabs(code) < 1000.0f ? static_cast<int>(code) : 0; }

// The purchasable row in place k when those rows are sorted by required points, cheapest
// first and the lower row first between equals; -1 when there is none.
int ranked_row(const game_settings& s, int k)
{
  if (k < 0)
    return -1;
  // Here -1 marks a row that cannot be bought or has already been taken by an earlier pass. Each
  // row that bonus_get_next yields indexes this array directly, so it must lie below g_max_bc.
  std::array<int, g_max_bc> points;
  points.fill(-1);
  for (int row = s.bonus_get_next(-1); row != -1; row = s.bonus_get_next(row))
    points[static_cast<std::size_t>(row)] = s.bonus_get_required_point(row);
  int chosen = -1;
  // Each pass finds the cheapest row left and strikes it out, so pass k ends on the row wanted.
  // With 300, 100 and 100 points in rows 0 to 2, k = 0 gives row 1, k = 1 gives row 2, k = 2 gives
  // row 0 and k = 3 gives -1.
  for (int pass = 0; pass <= k; ++pass)
  {
    chosen = -1;
    // The strict comparison leaves the lower row chosen on a tie; with <= the order of equals
    // would turn round.
    for (int row = 0; row < g_max_bc; ++row)
      if (points[static_cast<std::size_t>(row)] != -1 &&
          (chosen == -1 || points[static_cast<std::size_t>(row)] < points[static_cast<std::size_t>(chosen)]))
        chosen = row;
    // The rows have run out. This also ends the loop early when a script passes a very large k.
    if (chosen == -1)
      return -1;
    points[static_cast<std::size_t>(chosen)] = -1;
  }
  return chosen;
}

// The script stopwatch, in time-base ticks; set by the first call of generic_func1.
struct stopwatch
{
  std::uint64_t start = 0;
  // Set once and not cleared again: code 25 restarts the stopwatch by writing start alone.
  bool ready = false;
};
stopwatch watch;

// Stamps the master clock and gives its time; 0 while it is not running.
std::uint64_t stamped_time()
{
  if (!g_master_clock_is_up || !master_clock::instance)
    return 0;
  // The stamp has to precede the read, so that the time belongs to this call and not to an earlier
  // stamp.
  master_clock::instance->stamp();
  return master_clock::instance->get_time();
}

// Prefers the unit asked for. If that one reports 0, the units are tried from 0 upwards and the
// first non-zero count answers, so 0 means that no unit reported one.
float total_save_blocks(game_settings& s, int unit)
{
  if (const int blocks = s.get_total_save_game_blocks(unit))
    return static_cast<float>(blocks);
  for (int other = 0; other < game_settings::unit_count; ++other)
    if (const int blocks = s.get_total_save_game_blocks(other))
      return static_cast<float>(blocks);
  return 0.0f;
}

// The highest mark over difficulties 1 to 4. Starting from 0 makes 0 the least possible answer,
// even if a difficulty held a negative mark.
float highest_level_mark(const game_settings& s)
{
  std::int32_t highest = 0;
  for (int difficulty = 1; difficulty <= 4; ++difficulty)
    highest = std::max(highest, s.get_current().get_highest_level(difficulty));
  return static_cast<float>(highest);
}

// The meaning of a_in depends on the code: a rank, a unit, a count or a switch. The rank is worked
// out before the switch, and rank >= 0 implies that s is not null; the cases that test only the
// rank rely on this when they use s. Codes that merely act, and unknown codes, give 0.
float generic_number(int code, float a_in, float b_in)
{
  game_settings* s = game_file_settings();
  const int a = slf::to_int(a_in);
  const int rank = s ? ranked_row(*s, a) : -1;
  switch (code)
  {
  case 1:
    return s ? total_save_blocks(*s, a) : 0.0f;
  case 2:
    if (s)
      s->set_num_levels(a);
    return 0.0f;
  case 3:
    return rank >= 0 ? static_cast<float>(s->bonus_get_required_point(rank)) : 0.0f;
  case 4:
    return slf::truth(rank >= 0 && s->bonus_get_state(rank));
  case 5:
    return s ? static_cast<float>(s->bonus_get_total()) : 0.0f;
  case 6:
    if (rank >= 0)
      s->bonus_set_state(rank, slf::is_true(b_in));
    return 0.0f;
  case 7:
    return rank >= 0 ? static_cast<float>(s->bonus_get_group(rank)) : 0.0f;
  case 8:
    return s ? static_cast<float>(s->bonus_count()) : 0.0f;
  case 9:
    return s ? static_cast<float>(s->get_storage_unit_status(a)) : 0.0f;
  case 10:
  case 11:
  case 12:
    // These codes address the table row itself, not a rank: code 11 asks for row 1, whatever that
    // row costs.
    return slf::truth(s && s->bonus_get_state(code - 10));
  case 14:
    return slf::truth(g_game_ptr && g_game_ptr->combos_cheat_enabled());
  case 15:
  case 16:
    // Code 15 raises the flag and code 16 lowers it. Nothing here lowers it by itself, so a script
    // has to send both.
    console_states::is_memcard_save_in_process = code == 15;
    return 0.0f;
  case 17:
    if (s)
      s->prepare_new_game(a != 0);
    return 0.0f;
  case 18:
    return slf::truth(rank >= 0 && s->bonus_is_active(rank));
  case 19:
    return slf::truth(g_game_ptr && g_game_ptr->has_unsaved_progress());
  case 20:
    if (g_game_ptr)
      g_game_ptr->set_unsaved_progress(a != 0);
    return 0.0f;
  case 21:
    return slf::truth(g_game_ptr && g_game_ptr->is_final_level());
  case 22:
    if (storage_one::instance)
      storage_one::instance->update();
    return 0.0f;
  case 23:
    if (storage_one::instance)
      storage_one::instance->enable_cache(a != 0);
    return 0.0f;
  case 24:
    return s ? highest_level_mark(*s) : 0.0f;
  case 25:
    watch.start = stamped_time();
    return 0.0f;
  case 26: {
    const std::uint64_t now = stamped_time();
    // The comparison guards an unsigned subtraction: with the clock stopped now is 0, and the bare
    // difference would wrap to a huge number. Dividing as double keeps the precision of large tick
    // counts; a difference of twice timer_clock gives 2.
    return now > watch.start
             ? static_cast<float>(static_cast<double>(now - watch.start) / static_cast<double>(console::os::timer_clock))
             : 0.0f;
  }
  case 27:
    return slf::truth(storage_one::instance && storage_one::instance->is_one_cache_valid(a, slf::to_int(b_in)));
  default:
    return 0.0f;
  }
}

class slf_generic_func1_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The fourth argument is unused but still has to come off, since it lies on top of the other
    // three.
    stack.pop_num();
    const float b = stack.pop_num();
    const float a = stack.pop_num();
    const float code = stack.pop_num();
    // Done before the dispatch, so that a script whose very first call is code 26 measures from
    // that call and not from tick 0.
    if (!watch.ready)
    {
      watch.start = stamped_time();
      watch.ready = true;
    }
    return stack.push_num(generic_number(exact_code(code), a, b));
  }
};

// Uses the same ranking as generic_number, so with unchanged settings one place names the same
// unlockable in both. A place outside the ranking gives the empty text.
stringx generic_text(int code, int a)
{
  game_settings* s = game_file_settings();
  const int rank = s ? ranked_row(*s, a) : -1;
  switch (code)
  {
  case 1:
    return rank >= 0 ? s->bonus_get_name(rank) : stringx();
  case 2:
    return rank >= 0 ? s->bonus_get_description(rank) : stringx();
  case 6:
    return stringx("\xAE");
  case 7:
    return rank >= 0 ? s->bonus_get_passive_desc(rank) : stringx();
  default:
    // 3 to 5: the location and storage names, which are always empty.
    return stringx();
  }
}

class slf_generic_funca_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    stack.pop_num();
    stack.pop_num();
    const float a = stack.pop_num();
    const float code = stack.pop_num();
    return push_script_string(stack, generic_text(exact_code(code), slf::to_int(a)));
  }
};

// Changes the ASCII letters only and ignores the locale; other bytes stay as they are.
std::string upper_case(const char* text)
{
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string trimmed(const std::string& text)
{
  const char* const blanks = " \n\t";
  const std::size_t first = text.find_first_not_of(blanks);
  // A text of blanks alone ends here. Without this test substr would be called with npos, which
  // throws.
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The first token and the rest: a token is a button mark, from "~" to the next blank, or
// plain text up to the next "~" (trimmed). Only blanks are skipped before it.
std::pair<std::string, std::string> first_token(const std::string& text)
{
  const std::size_t p = text.find_first_not_of(' ');
  if (p == std::string::npos)
    return {};
  const bool mark = text[p] == '~';
  // The search starts behind p, so a mark does not find its own "~". The text "~A jump ~B" splits
  // into "~A" and " jump ~B"; that rest splits into "jump" and "~B", and the last one into "~B"
  // and nothing.
  const std::size_t q = text.find(mark ? ' ' : '~', p + 1);
  const std::string token = text.substr(p, q == std::string::npos ? std::string::npos : q - p);
  const std::string rest = q == std::string::npos ? std::string() : text.substr(q);
  return {mark ? token : trimmed(token), rest};
}

// "$$" and "$" open localisation keys: such a text gets its opening doubled.
std::string escaped_for_lookup(const std::string& text)
{
  // The longer opening is tested first, because such a text also begins with a single "$". "$$x"
  // becomes "$$$$x" and "$x" becomes "$$x"; a "$" further in is left alone.
  if (text.rfind("$$", 0) == 0)
    return "$$" + text;
  if (text.rfind('$', 0) == 0)
    return "$" + text;
  return text;
}

stringx as_stringx(const std::string& text) { return stringx(text.c_str(), static_cast<int>(text.size())); }

// Codes 5 and 6 use the one permanent string, index 0; another index is reported and gives
// the empty text, writing nothing.
class slf_generic_funcb_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    stack.pop_num();
    const int n = slf::to_int(stack.pop_num());
    const stringx* text = pop_str(stack);
    const int code = slf::to_int(stack.pop_num());
    // The test waits until the code has been popped as well; returning sooner would leave an
    // argument behind.
    if (!text)
      return push_script_string(stack, stringx());
    const std::string t(text->c_str(), static_cast<std::size_t>(text->length()));
    switch (code)
    {
    case 1:
      return push_script_string(stack, as_stringx(upper_case(t.c_str())));
    case 2:
      return push_script_string(stack, as_stringx(first_token(t).first));
    case 3:
      return push_script_string(stack, as_stringx(first_token(t).second));
    case 4:
      return push_script_string(stack, as_stringx(escaped_for_lookup(t)));
    case 5:
    case 6:
      if (n != 0)
      {
        report(stack, "the permanent string has only index 0, not " + std::to_string(n));
        return push_script_string(stack, stringx());
      }
      // Code 5 stores the text and then gives the handle just as code 6 does; code 6 leaves the
      // stored text alone.
      if (code == 5)
        script_strings_permanent.text = *text;
      return stack.push_handle(script_strings_permanent.script_handle());
    default:
      return push_script_string(stack, stringx());
    }
  }
};

// Reserved: four arguments off, one number on.
class reserved_function : public global_function
{
public:
  reserved_function(const char* signature, float result_in) : global_function(signature), result(result_in) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Numbers and strings both take 4 bytes here, so 16 bytes clear the four arguments of each of
    // the three signatures.
    stack.pop(nullptr, 16);
    return stack.push_num(result);
  }

private:
  float result;
};

class slf_generic_func2_t : public reserved_function
{
public:
  explicit slf_generic_func2_t(const char* signature) : reserved_function(signature, 1.0f) {}
};

class slf_generic_func3_t : public reserved_function
{
public:
  explicit slf_generic_func3_t(const char* signature) : reserved_function(signature, 1.0f) {}
};

class slf_generic_funcc_t : public reserved_function
{
public:
  explicit slf_generic_funcc_t(const char* signature) : reserved_function(signature, 0.0f) {}
};

// A signature must agree with its functor: the argument list with what is popped, last one first,
// and the second column with the one value pushed.
const global_function_entry generic_function_entries[] = {
  {"generic_func1(num,num,num,num)", "num", make_global_function<slf_generic_func1_t>},
  {"generic_func2(num,str,num,num)", "num", make_global_function<slf_generic_func2_t>},
  {"generic_func3(num,str,str,num)", "num", make_global_function<slf_generic_func3_t>},
  {"generic_funca(num,num,num,num)", "str", make_global_function<slf_generic_funca_t>},
  {"generic_funcb(num,str,num,num)", "str", make_global_function<slf_generic_funcb_t>},
  {"generic_funcc(num,str,str,num)", "num", make_global_function<slf_generic_funcc_t>},
};
} // namespace

std::span<const global_function_entry> global_generic_functions() { return generic_function_entries; }
