// The HUD's script functions: the level timer, health and enemy widgets, the style score,
// the retired HUD functions, and the notices of new combos and powers, which wait.
#include "ai/ai_combo_data.h"
#include "ai/ai_interface.h"
#include "core/error.h"
#include "core/localize_manager.h"
#include "entity/entity.h"
#include "script/script_budget.h"
#include "ui/hud_hero.h"
#include "ui/interface_widget.h"
#include "ui/screen_widgets.h"
#include "ui/script_widget_holder.h"
#include "ui/status_widgets.h"
#include "ui/text_with_buttons_widget.h"
#include "ui/timer_widget.h"
#include "ui/ui_hooks.h"
#include "ui/widget_lib_support.h"

#include <array>
#include <cctype>
#include <limits>
#include <string>

namespace
{
// Null when the hook is missing or gives no HUD; the functions below report both as no level being
// loaded.
interface_widget* level_hud() { return g_ui_hooks.hud ? g_ui_hooks.hud() : nullptr; }

// --- the timer

struct slf_create_timer_widget_t final : widget_function
{
  using widget_function::widget_function;
  // Makes no new widget: the handle is that of the timer the holder already has, so repeated calls
  // give the same timer and a change through one value shows through the others. For the same
  // reason may_make is not asked here.
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The cast also gives null for a null holder or one of another class, and the script then gets
    // handle 0 after the report.
    auto* holder = dynamic_cast<script_widget_holder_t*>(script_widget_holder());
    if (!holder)
      report(stack, "there is no script widget holder: no level is loaded");
    return stack.push_handle(holder ? script_handles::of(&holder->get_timer()) : 0);
  }
};

struct slf_timer_widget_get_time_left_t final : widget_query<timer_widget>
{
  using widget_query::widget_query;
  float answer(const timer_widget& t) const override { return t.get_time_left(); }
};

struct slf_timer_widget_is_timer_halted_t final : widget_query<timer_widget>
{
  using widget_query::widget_query;
  // Reads halted, a field apart from the running flag that freeze() and run() write.
  float answer(const timer_widget& t) const override { return slf::truth(t.halted); }
};

struct slf_timer_widget_set_time_left_t final : widget_call<timer_widget, 1>
{
  using widget_call::widget_call;
  void act(timer_widget& t, const float* a) const override { t.set_time_left(a[0]); }
};

struct slf_timer_widget_freeze_t final : widget_call<timer_widget, 0>
{
  using widget_call::widget_call;
  // Only the running flag changes here. The time left and the counting direction keep their
  // values, so run() can carry on from them.
  void act(timer_widget& t, const float*) const override { t.running = false; }
};

struct slf_timer_widget_run_t final : widget_call<timer_widget, 0>
{
  using widget_call::widget_call;
  void act(timer_widget& t, const float*) const override { t.running = true; }
};

struct slf_timer_widget_inc_time_left_t final : widget_call<timer_widget, 1>
{
  using widget_call::widget_call;
  void act(timer_widget& t, const float* a) const override { t.inc_time_left(a[0]); }
};

struct slf_timer_widget_add_function_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Arguments leave the stack last to first: the time, the name, then the timer itself. All
    // three are popped before anything is tested, so a bad one does not leave the others behind on
    // the stack.
    const float time = stack.pop_num();
    const stringx* name = pop_str(stack);
    timer_widget* t = pop_widget<timer_widget>(stack);
    // Nothing is added when the timer or the name is null, yet the call still completes.
    if (t && name)
      t->add_script_function(*name, time);
    return true;
  }
};

struct slf_timer_widget_remove_function_t final : widget_call<timer_widget, 2>
{
  using widget_call::widget_call;
  void act(timer_widget& t, const float* a) const override { t.remove_script_function(a[0], a[1]); }
};

struct slf_timer_widget_clear_functions_t final : widget_call<timer_widget, 0>
{
  using widget_call::widget_call;
  void act(timer_widget& t, const float*) const override
  {
    // Uses the removal by two numbers with limits wide enough for the whole timer: -1 lies below a
    // function set at time 0, and the upper limit is the largest finite float.
    t.remove_script_function(-1.0f, std::numeric_limits<float>::max());
  }
};

struct slf_timer_widget_set_digit_color_t final : widget_call<timer_widget, 4>
{
  using widget_call::widget_call;
  // The four numbers fill the colour in the order of the signature, with no clamping at this
  // level.
  void act(timer_widget& t, const float* a) const override { t.set_digit_color(color{a[0], a[1], a[2], a[3]}); }
};

struct slf_timer_widget_count_up_t final : widget_call<timer_widget, 0>
{
  using widget_call::widget_call;
  // The direction is one flag, which this and count_down() set to opposite values. Neither starts
  // the timer, so the direction can be changed while it is frozen.
  void act(timer_widget& t, const float*) const override { t.counting_down = false; }
};

struct slf_timer_widget_count_down_t final : widget_call<timer_widget, 0>
{
  using widget_call::widget_call;
  void act(timer_widget& t, const float*) const override { t.counting_down = true; }
};

struct slf_timer_widget_set_bg_color_t final : widget_call<timer_widget, 4>
{
  using widget_call::widget_call;
  void act(timer_widget& t, const float* a) const override { t.set_bg_color(color{a[0], a[1], a[2], a[3]}); }
};

// --- health widgets

struct slf_set_head_icon_t final : widget_string_call<health_widget>
{
  using widget_string_call::widget_string_call;
  void act(health_widget& w, const stringx& text) const override { w.set_head_object(text.c_str()); }
};

struct slf_set_max_armor_t final : widget_call<health_widget, 1>
{
  using widget_call::widget_call;
  void act(health_widget& w, const float* a) const override { w.set_max_armor(a[0]); }
};

struct slf_set_current_armor_t final : widget_call<health_widget, 1>
{
  using widget_call::widget_call;
  void act(health_widget& w, const float* a) const override { w.set_current_armor(a[0]); }
};

struct slf_scale_head_icon_t final : widget_call<health_widget, 1>
{
  using widget_call::widget_call;
  void act(health_widget& w, const float* a) const override { w.set_head_object_scale(a[0]); }
};

struct slf_flip_horiz_t final : widget_call<health_widget, 0>
{
  using widget_call::widget_call;
  void act(health_widget& w, const float*) const override { w.flip_horiz(); }
};

struct slf_set_critter_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The entity is the last argument and so comes off first. A null one is passed on to
    // set_critter and not filtered here.
    entity* critter = pop_entity(stack);
    // The pop sits in the condition, so the widget's slot is consumed whether or not it yields a
    // usable widget.
    if (health_widget* w = pop_widget<health_widget>(stack))
      w->set_critter(critter);
    return true;
  }
};

// A bar for a character under the HUD; null, reported, without a HUD or for a character
// without hit points to show.
template <class W>
struct enemy_widget_creation : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Popped before the HUD is looked at, so the argument is gone from the stack on the failing
    // paths as well.
    entity* critter = pop_entity(stack);
    interface_widget* hud = level_hud();
    // Needed only as the place hit_point_fraction writes to; what matters here is whether the call
    // succeeds.
    float fraction = 0.0f;
    if (!hud)
      report(stack, "there is no HUD: no level is loaded");
    else if (critter && !hit_point_fraction(critter, &fraction))
      report(stack, "the entity '" + std::string(critter->get_name().c_str()) + "' has no hit points to show");
    // Tests everything again because the reports above do not return. A null character has no
    // report of its own here, but still ends with null. may_make stands last so that the script's
    // allowance is asked about only when the widget could really be built.
    if (!hud || !critter || !hit_point_fraction(critter, &fraction) || !may_make(stack, made_kind::widget))
      return stack.push_handle(0);
    // The HUD is passed as the parent, and a parent owns its children: the script's handle does
    // not keep the widget alive once the HUD's tree is deleted.
    return stack.push_handle(script_handles::of(new W(label(), hud, 0.0f, 0.0f, critter)));
  }
  // The name given to the new widget. Being pure, it makes each creation function state its own.
  virtual const char* label() const = 0;
};

struct slf_create_enemy_health_widget_t final : enemy_widget_creation<enemy_health_widget>
{
  using enemy_widget_creation::enemy_widget_creation;
  const char* label() const override { return "Enemy Health Widget"; }
};

struct slf_create_enemy_status_widget_t final : enemy_widget_creation<enemy_status_widget>
{
  using enemy_widget_creation::enemy_widget_creation;
  const char* label() const override { return "interface-enemy_status"; }
};

// Shares its label with the function above, and its signature also returns enemy_status_widget, as
// there is no script type for the one-bar kind. Neither the name nor the script type tells the two
// apart.
struct slf_create_one_bar_enemy_status_widget_t final : enemy_widget_creation<one_bar_enemy_status_widget>
{
  using enemy_widget_creation::enemy_widget_creation;
  const char* label() const override { return "interface-enemy_status"; }
};

// --- the score and the retired functions

// Takes its arguments, reports the text through `error` (or `warning`) when it has one and
// leaves the number when it leaves one.
template <int slots, bool as_error, bool leaves>
struct retired_hud_function : widget_function
{
  // Keeps the pointer and does not copy the characters, so the text has to last as long as the
  // function object. The callers below pass string literals, a constant array or null.
  retired_hud_function(script_library_class* type, const char* signature, const char* text_in)
      : widget_function(type, signature), text(text_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // One pop_handle per slot, whatever the argument's type: the values are thrown away, so the
    // two numbers of give_color_clue can be popped the same way as a handle.
    for (int i = 0; i < slots; ++i)
      stack.pop_handle();
    // A null text makes the function silent. The "%s" keeps a percent sign in a text from being
    // read as a format.
    if (text)
      as_error ? error("%s", text) : warning("%s", text);
    // leaves has to agree with the result type in the table: a function declared to return num
    // must put a number on the stack, here 0.
    return leaves ? stack.push_num(0.0f) : true;
  }
  // "character" is no type of this program: the bytes are the slots'.
  int argument_bytes() const override { return 4 * slots; }
  const char* text;
};

// Shared by the two boss bar functions, whose objects point at it.
constexpr char out_of_date[] = "This script function is out of date";

// Takes one slot for its character and reports as an error; the score functions further down only
// warn.
struct slf_activate_boss_bar_t final : retired_hud_function<1, true, false>
{
  slf_activate_boss_bar_t(script_library_class* type, const char* signature)
      : retired_hud_function(type, signature, out_of_date)
  {
  }
};

struct slf_hide_boss_bar_t final : retired_hud_function<0, true, false>
{
  slf_hide_boss_bar_t(script_library_class* type, const char* signature) : retired_hud_function(type, signature, out_of_date)
  {
  }
};

// Swallows its two numbers without a word, as its text is null.
struct slf_give_color_clue_t final : retired_hud_function<2, false, false>
{
  slf_give_color_clue_t(script_library_class* type, const char* signature) : retired_hud_function(type, signature, nullptr)
  {
  }
};

struct slf_clear_color_clues_t final : retired_hud_function<0, false, false>
{
  slf_clear_color_clues_t(script_library_class* type, const char* signature)
      : retired_hud_function(type, signature, nullptr)
  {
  }
};

struct slf_show_clues_while_letterboxed_t final : retired_hud_function<0, false, false>
{
  slf_show_clues_while_letterboxed_t(script_library_class* type, const char* signature)
      : retired_hud_function(type, signature, nullptr)
  {
  }
};

// The one retired function that leaves a value: it warns and then pushes 0, matching the num in
// its signature.
struct slf_get_level_high_score_t final : retired_hud_function<0, false, true>
{
  slf_get_level_high_score_t(script_library_class* type, const char* signature)
      : retired_hud_function(type, signature, "This function is DEAD [get_level_high_score()]")
  {
  }
};

struct slf_set_level_score_t final : retired_hud_function<1, false, false>
{
  slf_set_level_score_t(script_library_class* type, const char* signature)
      : retired_hud_function(type, signature, "This function is DEAD [set_level_score()]")
  {
  }
};

// 0 to 59999.
struct slf_get_style_points_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Without the hook the score counts as 0.
    float points = static_cast<float>(g_ui_hooks.style_score ? g_ui_hooks.style_score() : 0);
    if (points < 0.0f)
      points = 0.0f;
    // The limit is applied after the conversion to float: 59999 passes unchanged, while 60000 and
    // 75000 both become 59999.
    if (points >= 60000.0f)
      points = 59999.0f;
    return stack.push_num(points);
  }
};

// --- the notices

stringx hud_localised(const stringx& text)
{
  // Starts as a copy of the text, so when there is no localize manager the key itself is shown,
  // for example "$New Combo".
  stringx out = text;
  if (localize_manager::instance)
    localize_manager::instance->get_variable_value(text, out);
  return out;
}

// The glyph tokens of a combo's lock name: its seventh to ninth letters name the buttons.
// A name of another length, and each letter that names no button or lies past the end of
// a short name, is reported.
stringx combo_buttons_of(const stringx& lock_name)
{
  // For "abcdefjkp" the letters j, k and p are used, giving "~cross , ~ ~ ~circle , ~ ~ ~square".
  // The first six letters play no part. A ten-letter name is reported for its length, but its
  // seventh to ninth letters are still used.
  const int length = lock_name.length();
  if (length != 9)
    error("Combo with bad name: %s", lock_name.c_str());
  stringx buttons;
  for (int i = 6; i < 9; ++i) {
    // The index is tested before the letter is read, so a short name gives 0, which matches no
    // button. The cast to unsigned char is needed because tolower is undefined for negative char
    // values; lowering the case lets J and j name the same button.
    const char c = i < length ? static_cast<char>(std::tolower(static_cast<unsigned char>(lock_name.c_str()[i]))) : 0;
    const char* token = c == 'j' ? "~cross" : c == 'k' ? "~circle" : c == 'p' ? "~square" : c == 'w' ? "~triangle" : nullptr;
    if (token)
      buttons += token;
    else
      error("Combo with bad name: %s", lock_name.c_str());
    // The separator follows the first two places even when a letter there gave no token, so the
    // remaining buttons keep their places in the line.
    if (i < 8)
      buttons += " , ~ ~ ";
  }
  return buttons;
}

// The shown name of the combo the hero's tables unlock by that name; without a hero, AI or
// combo tables the empty move's.
stringx combo_move_name(const stringx& lock_name)
{
  // Each link is tested before the next is followed. When one is missing, the value-initialised
  // combo_move goes on to the name lookup in place of a real one.
  const entity* hero = hud_hero();
  const ai_interface* ai = hero ? hero->ai_ifc() : nullptr;
  const ai_combo_data* combos = ai ? ai->get_combo_data() : nullptr;
  const combo_move move = combos ? combos->get_move_from_lock_name(lock_name.c_str()) : combo_move{};
  const char* key = g_ui_hooks.style_move_name ? g_ui_hooks.style_move_name(move.style_move) : nullptr;
  // A missing hook or a null key becomes an empty string, because a stringx is built from the
  // result.
  return hud_localised(stringx(key ? key : ""));
}

// Shows a notice on the HUD's combo text and button line for its seconds of frame time,
// the elapsed time kept in the slot above the arguments, then hides them. Its texts are
// made on the first call only; a repeated call finds its arguments again and counts time.
class notice_function : public widget_function
{
public:
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    // Must be opened before the arguments are popped, since its one slot lies above them on the
    // stack.
    slf::waiting_state state(stack, 1);
    // The seconds are the last argument in both signatures, so they come off before the strings,
    // which differ between the two functions.
    const float seconds = stack.pop_num();
    const std::array<const stringx*, 2> texts = pop_texts(stack);
    interface_widget* hud = level_hud();
    // Tested only after the pops, so the arguments have left the stack even when the call ends
    // here.
    if (!state)
      return true;
    // Looked up on each call and not only the first, because the HUD may disappear while the
    // script waits. Returning true then ends the wait early instead of leaving the script stuck.
    if (!hud) {
      report(stack, "there is no HUD: no level is loaded");
      return true;
    }
    // Entry 0 is the first call. Composing here alone also means that a badly formed combo name is
    // reported when the notice starts and not once per frame.
    if (entry == 0) {
      stringx line;
      stringx buttons;
      compose(texts, line, buttons);
      hud->assemble_text_with_buttons(buttons);
      hud->get_text_with_buttons().show();
      hud->get_combo_text().set_string(line);
      hud->get_combo_text().show();
      // Time counts from the next call on. Returning false keeps the function waiting, so even a
      // notice of 0 seconds stays up until it is called again.
      state.set(0, 0.0f);
      return false;
    }
    // With 1 second and frames of 0.4 the slot goes 0.4, 0.8, 1.2, and the third repeated call
    // ends the notice. The total lives in the slot and not in this object, so each waiting call
    // keeps its own count.
    state.set(0, state.get(0) + slf::pass_frame_time());
    if (state.get(0) < seconds)
      return false;
    // Both parts shown at the start are hidden together; until this point the function has not
    // returned true, unless the HUD or the state was missing.
    hud->get_combo_text().hide();
    hud->get_text_with_buttons().hide();
    return true;
  }

protected:
  // Turns the null of an unusable string argument into an empty text, so compose can join its
  // parts without testing them.
  static stringx text_or_empty(const stringx* s) { return s ? *s : stringx(""); }
  // The string arguments below the seconds, in declaration order.
  virtual std::array<const stringx*, 2> pop_texts(vm_stack& stack) const = 0;
  // Receives the array exactly as pop_texts returned it, so the two overrides of a class have to
  // agree on which place holds which text.
  virtual void compose(const std::array<const stringx*, 2>& texts, stringx& line, stringx& buttons) const = 0;
};

struct slf_wait_pretty_combo_text_t final : notice_function
{
  using notice_function::notice_function;
  // There is one string only; the second place stays null and compose below does not read it.
  std::array<const stringx*, 2> pop_texts(vm_stack& stack) const override { return {pop_str(stack), nullptr}; }
  void compose(const std::array<const stringx*, 2>& texts, stringx& line, stringx& buttons) const override
  {
    // The one lock name serves twice: its letters give the button line and the hero's combo tables
    // give the move's name. If no name is found, the line ends after the colon.
    const stringx lock_name = text_or_empty(texts[0]);
    buttons = combo_buttons_of(lock_name);
    line = hud_localised(stringx("$New Combo")) + ": " + combo_move_name(lock_name);
  }
};

struct slf_wait_web_power_text_t final : notice_function
{
  using notice_function::notice_function;
  std::array<const stringx*, 2> pop_texts(vm_stack& stack) const override
  {
    // The button text was pushed last and is popped first, so it is held in a variable while the
    // power's text is fetched; the array then has the two in the order of the signature.
    const stringx* button_text = pop_str(stack);
    return {pop_str(stack), button_text};
  }
  void compose(const std::array<const stringx*, 2>& texts, stringx& line, stringx& buttons) const override
  {
    // The buttons are shown as the script wrote them, with no letters to decode. Of the line, only
    // the heading goes through hud_localised here; the power's text is joined on unchanged.
    buttons = text_or_empty(texts[1]);
    line = hud_localised(stringx("$New Power")) + ": " + text_or_empty(texts[0]);
  }
};

// For the retired rows, the slot count in the class has to equal the number of arguments in the
// signature, or the stack would be left uneven. The two waiting functions need num as their last
// argument, because notice_function pops the seconds first.
const library_entry hud_entries[] = {
    {"timer_widget", "get_time_left()", "num", make_library_function<slf_timer_widget_get_time_left_t>},
    {"timer_widget", "is_timer_halted()", "num", make_library_function<slf_timer_widget_is_timer_halted_t>},
    {"timer_widget", "set_time_left(num)", "", make_library_function<slf_timer_widget_set_time_left_t>},
    {"timer_widget", "freeze()", "", make_library_function<slf_timer_widget_freeze_t>},
    {"timer_widget", "run()", "", make_library_function<slf_timer_widget_run_t>},
    {"timer_widget", "inc_time_left(num)", "", make_library_function<slf_timer_widget_inc_time_left_t>},
    {"timer_widget", "add_function(str,num)", "", make_library_function<slf_timer_widget_add_function_t>},
    {"timer_widget", "remove_function(num,num)", "", make_library_function<slf_timer_widget_remove_function_t>},
    {"timer_widget", "clear_functions()", "", make_library_function<slf_timer_widget_clear_functions_t>},
    {"timer_widget", "set_digit_color(num,num,num,num)", "", make_library_function<slf_timer_widget_set_digit_color_t>},
    {"timer_widget", "count_up()", "", make_library_function<slf_timer_widget_count_up_t>},
    {"timer_widget", "count_down()", "", make_library_function<slf_timer_widget_count_down_t>},
    {"timer_widget", "set_bg_color(num,num,num,num)", "", make_library_function<slf_timer_widget_set_bg_color_t>},
    {"health_widget", "set_head_icon(str)", "", make_library_function<slf_set_head_icon_t>},
    {"health_widget", "set_max_armor(num)", "", make_library_function<slf_set_max_armor_t>},
    {"health_widget", "set_current_armor(num)", "", make_library_function<slf_set_current_armor_t>},
    {"health_widget", "scale_head_icon(num)", "", make_library_function<slf_scale_head_icon_t>},
    {"health_widget", "flip_horiz()", "", make_library_function<slf_flip_horiz_t>},
    {"health_widget", "set_critter(entity)", "", make_library_function<slf_set_critter_t>},
    {widget_global_type, "create_timer_widget()", "timer_widget", make_library_function<slf_create_timer_widget_t>},
    {widget_global_type, "create_enemy_health_widget(entity)", "enemy_health_widget",
     make_library_function<slf_create_enemy_health_widget_t>},
    {widget_global_type, "create_enemy_status_widget(entity)", "enemy_status_widget",
     make_library_function<slf_create_enemy_status_widget_t>},
    {widget_global_type, "create_one_bar_enemy_status_widget(entity)", "enemy_status_widget",
     make_library_function<slf_create_one_bar_enemy_status_widget_t>},
    {widget_global_type, "activate_boss_bar(character)", "", make_library_function<slf_activate_boss_bar_t>},
    {widget_global_type, "hide_boss_bar()", "", make_library_function<slf_hide_boss_bar_t>},
    {widget_global_type, "give_color_clue(num,num)", "", make_library_function<slf_give_color_clue_t>},
    {widget_global_type, "clear_color_clues()", "", make_library_function<slf_clear_color_clues_t>},
    {widget_global_type, "show_clues_while_letterboxed()", "", make_library_function<slf_show_clues_while_letterboxed_t>},
    {widget_global_type, "get_level_high_score()", "num", make_library_function<slf_get_level_high_score_t>},
    {widget_global_type, "set_level_score(num)", "", make_library_function<slf_set_level_score_t>},
    {widget_global_type, "get_style_points()", "num", make_library_function<slf_get_style_points_t>},
    {widget_global_type, "wait_pretty_combo_text(str,num)", "", make_library_function<slf_wait_pretty_combo_text_t>},
    {widget_global_type, "wait_web_power_text(str,str,num)", "", make_library_function<slf_wait_web_power_text_t>},
};
} // namespace

// A view of the constant table, whose rows all_entries copies in as the last family.
std::span<const library_entry> hud_widget_entries() { return hud_entries; }
