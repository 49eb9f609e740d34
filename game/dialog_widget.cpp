/*
 * Runs a modal dialog from its first frame to its answer. The text is gathered with add_line and
 * add_row, then a do_dialog loop checks whether it may go on waiting, lays out and draws a
 * complete frame, polls the controllers and tests its buttons. Layout works in screen fractions
 * around the centre at 0.5, and the window is sized from the same height sum that places the text.
 * A press counts only after the button was seen released late enough in a check count that all
 * dialogs share. A second set of static fonts and bitmaps is held apart from any one dialog,
 * between init_for_stash_use and shutdown_for_stash_use.
 */
#include "game/dialog_widget.h"

#include "visual/geometry_manager.h"
#include "console/os.h"
#include "core/localize_manager.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/screen_waits.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/input/input_mgr.h"
#include "platform/master_clock.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/soxx_wrapper.h"
#include "visual/font_mgr.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "world/world_dynamics_system.h"

#include <algorithm>

font* dialog_widget::res_dlg_font1 = nullptr;
font* dialog_widget::res_dlg_font2 = nullptr;
font* dialog_widget::res_buttons_font = nullptr;
bitmap_widget* dialog_widget::res_backdrop_bitmap = nullptr;
background_widget* dialog_widget::res_background = nullptr;

namespace
{
const char text_widget_name[] = "dlg wdg";
const char buttons_font[] = "interface\\font\\E_button_icons_gc_36px";
const char window_name[] = "mem check bm wdg";
const char window_texture[] = "dialog_back";
const char background_name[] = "dlg bkg";
const char background_picture[] = "M0MENU\\TGA\\BKG A0";
const char confirm_sound[] = "BUTTON_CONFIRM";
// A line with no characters still takes this much height, so an empty string can serve as a spacer
// between lines.
constexpr float empty_line_height = 0.03f;
constexpr float rows_gap = 0.05f;
constexpr float glyph_gap = 0.01f;
constexpr float row_spacing = 0.02f;
constexpr color border_color{0.7f, 0.7f, 0.7f, 1.0f};
constexpr int background_layer = 9;
constexpr int window_layer = 10;
constexpr int text_layer = 11;
constexpr float border_width = 2.0f;
// The confirm sound is advanced at most this many steps of 0.1 s.
constexpr int max_sound_steps = 100;

// Shared by every dialog: every button check adds one.
int button_ready_count = 0;
// Null means nobody is listening, so both report methods test it before calling.
dialog_widget::listener dialog_listener = nullptr;


// The layout and the height sum both go through this, which keeps an empty line equally tall in
// each.
float line_height(const text_widget& line)
{
  return line.get_string().length() == 0 ? empty_line_height : line.get_height();
}

// A glyph 0.04 wide beside a label 0.10 wide gives 0.01 + 0.04 + 0.10 = 0.15.
float row_width(const dialog_widget::button_row& row)
{
  return glyph_gap + row.glyph->get_width() + row.label->get_width();
}

float row_height(const dialog_widget::button_row& row)
{
  return std::max(row.glyph->get_height(), row.label->get_height());
}

// The widget is visible just for this one render and is left hidden, so a later pass that draws
// shown widgets does not pick it up.
void draw_once(widget& w)
{
  w.show();
  w.render();
  w.hide();
}

// Builds the bordered window both for a single dialog and for the resident copy; the caller owns
// the result and sets its layer and size.
std::unique_ptr<bitmap_widget> make_window()
{
  auto w = std::make_unique<bitmap_widget>(window_name, nullptr, 0.0f, 0.0f, 1);
  w->open(window_texture);
  w->add_border(border_color, border_width);
  return w;
}
} // namespace

stringx dialog_text_font_name()
{
  // Without a localize manager the ordinary font is used, so a dialog can name its font before
  // localisation is up.
  const bool japanese = localize_manager::instance && localize_manager::instance->get_language_id() == 4;
  return stringx(japanese ? "interface\\font\\frontendfont_jpn" : "interface\\font\\frontendfont");
}

void dialog_widget::set_listener(listener l)
{
  dialog_listener = l;
}

void dialog_widget::reset_button_ready_count()
{
  // From zero, the next ten button checks cannot arm a button; the eleventh is the first that can.
  button_ready_count = 0;
}

std::uint64_t dialog_widget::now()
{
  // Yields 0 until the master clock is up, so a dialog built that early carries a zero press
  // stamp.
  return g_master_clock_is_up ? console::os::get_time() : 0;
}

void dialog_widget::wait_since(std::uint64_t stamp, double seconds)
{
  // The time that already went by since the stamp counts: with a stamp 0.4 s old and a wait of 1.0
  // s, 0.6 s are left. A stamp further back than the wait returns at once, and the comparison
  // below also keeps the unsigned subtraction from wrapping.
  const auto ticks = static_cast<std::uint64_t>(seconds * static_cast<double>(console::os::timer_clock));
  const std::uint64_t t = console::os::get_time();
  if (t < stamp + ticks)
    console::os::wait_ticks(stamp + ticks - t);
}

dialog_widget::dialog_widget() : press_stamp(now()) {}

dialog_widget::~dialog_widget()
{
  destroy();
}

void dialog_widget::add_line(const stringx& key)
{
  // The y of 0 is provisional; position_all_text moves the line before each frame.
  auto line = std::make_unique<text_widget>(text_widget_name, nullptr, 0.5f, 0.0f, 1.0f, localised(key),
                                            dialog_text_font_name(), 0.0f);
  line->x_align = 2;
  line->y_align = 0;
  line->set_color(color{1.0f, 1.0f, 1.0f, 1.0f});
  line->set_layer(text_layer);
  lines.push_back(std::move(line));
}

void dialog_widget::add_row(const stringx& label_key, char glyph)
{
  button_row row;
  // The label key goes to the widget as it is, whereas add_line hands over text that is already
  // localised.
  row.label = std::make_unique<text_widget>(text_widget_name, nullptr, 0.5f, 0.0f, 1.0f, label_key,
                                            dialog_text_font_name(), 0.0f);
  row.label->set_color(color{1.0f, 1.0f, 1.0f, 1.0f});
  row.label->set_layer(text_layer);
  // The glyph is one character, so it needs its own terminator to become a string.
  const char glyph_text[2] = {glyph, '\0'};
  row.glyph = std::make_unique<text_widget>(text_widget_name, nullptr, 0.5f, 0.0f, 1.0f, stringx(glyph_text),
                                            stringx(buttons_font), 0.0f);
  row.glyph->set_layer(text_layer);
  row.glyph->scale_to(0.8f, 0.8f);
  rows.push_back(std::move(row));
}

float dialog_widget::text_block_height() const
{
  // The gap is counted even without rows, and each row adds its spacing, the last one included.
  // Two lines of 0.04 and one row of 0.05 give 0.05 + 0.08 + 0.05 + 0.02 = 0.20. position_all_text
  // must step by the same amounts, or the text drifts out of the window.
  float h = rows_gap;
  for (const auto& line : lines)
    h += line_height(*line);
  for (const button_row& row : rows)
    h += row_height(row) + row_spacing;
  return h;
}

void dialog_widget::position_all_text()
{
  // The window is 0.02 taller than the text, which starts 0.01 below its top edge. For a block of
  // 0.20 the window runs from 0.39 to 0.61 and the first line sits at 0.40.
  float y = 0.5f - (text_block_height() + 0.02f) / 2.0f + 0.01f;
  for (const auto& line : lines) {
    line->move_to(0.5f, y);
    y += line_height(*line);
  }
  y += rows_gap;
  for (const button_row& row : rows) {
    // Glyph and label are centred as one unit: a row 0.15 wide starts at 0.425, and with a glyph
    // of 0.04 its label starts at 0.475.
    const float x = 0.5f - row_width(row) / 2.0f;
    row.glyph->move_to(x, y);
    row.label->move_to(x + glyph_gap + row.glyph->get_width(), y + 0.003f);
    y += row_height(row) + row_spacing;
  }
}

void dialog_widget::display_backdrop()
{
  // The window is made on the first frame and kept, but resized each frame to the current text.
  if (!window) {
    window = make_window();
    window->set_layer(window_layer);
  }
  float widest = 0.0f;
  for (const auto& line : lines)
    widest = std::max(widest, line->get_width());
  for (const button_row& row : rows)
    widest = std::max(widest, row_width(row));
  // The window is a tenth wider than the widest line or row: 0.40 of text gives 0.44, spanning
  // 0.28 to 0.72.
  const float w = 1.1f * widest;
  const float h = text_block_height() + 0.02f;
  window->resize(w, h);
  window->move_to(0.5f - w / 2.0f, 0.5f - h / 2.0f);
  window->show();
  if (!background) {
    background = std::make_unique<background_widget>(background_name, nullptr, 0.0f, 0.0f, stringx(background_picture));
    background->set_layer(background_layer);
  }
  background->show();
}

void dialog_widget::render_window()
{
  widget::prepare_to_render();
  geometry_manager* gm = geometry_manager::instance;
  matrix4x4 saved_projection = identity_matrix;
  matrix4x4 saved_screen = identity_matrix;
  // The projection and screen transforms are kept and put back after the scene, because the dialog
  // draws in its own space in the middle of whatever the game was showing.
  if (gm) {
    saved_projection = gm->get_xform(geometry_manager::xform_view_to_projection);
    saved_screen = gm->get_xform(geometry_manager::xform_projection_to_screen);
    gm->set_cop(static_cast<float>(vrxGetScreenWidth()) / 2.0f, static_cast<float>(vrxGetScreenHeight()) / 2.0f, 0.0f,
                0.0495f);
    gm->set_xform(geometry_manager::xform_world_to_view, identity_matrix);
    gm->set_xform(geometry_manager::xform_view_to_projection, identity_matrix);
    matrix4x4 aspect = identity_matrix;
    // Stretches y by the 4:3 screen shape, so a height of 0.75 reaches 1.0.
    aspect.m[1][1] = 4.0f / 3.0f;
    gm->set_xform(geometry_manager::xform_projection_to_screen, aspect);
  }
  vrxListInit();
  vrxSetClearFlags(0);
  widget::begin_interface_scene(3);
  // Must come before the two draws below, since it creates the window and background on the first
  // frame.
  display_backdrop();
  draw_once(*window);
  draw_once(*background);
  for (const auto& line : lines)
    draw_once(*line);
  for (const button_row& row : rows) {
    draw_once(*row.glyph);
    draw_once(*row.label);
  }
  widget::end_interface_scene();
  if (gm) {
    gm->set_xform(geometry_manager::xform_projection_to_screen, saved_screen);
    gm->set_xform(geometry_manager::xform_view_to_projection, saved_projection);
  }
  widget::finish_render();
  vrxListSend(true);
  count_screen_frame();
}

// The listener hears of the dialog before its first frame is drawn, and the text is placed before
// the window is drawn around it.
void dialog_widget::show_window()
{
  report_open();
  position_all_text();
  render_window();
}

void dialog_widget::report_open()
{
  // show_window runs once a frame, so this latch lets the opening be told once; destroy clears it
  // for a dialog that is used again.
  if (opened)
    return;
  opened = true;
  if (!dialog_listener)
    return;
  std::vector<stringx> texts;
  for (const auto& line : lines)
    texts.push_back(line->get_string());
  // A row is told as its glyph character, a space and its label, so an A row begins with "# ".
  for (const button_row& row : rows)
    texts.push_back(row.glyph->get_string() + " " + row.label->get_string());
  dialog_listener(texts, nullptr);
}

bool dialog_widget::keep_waiting() const
{
  if (screens_should_stop())
    return false;
  // The first line's text identifies the dialog in the wait's description; a dialog without lines
  // gives an empty name.
  const std::string what =
      "an answer to the dialog \"" + std::string(lines.empty() ? "" : lines.front()->get_string().c_str()) + "\"";
  return can_be_answered(what.c_str());
}

void dialog_widget::report_answer(const char* answer)
{
  if (dialog_listener)
    dialog_listener({}, answer);
}

void dialog_widget::get_button_state(int axis, bool* minus, bool* plus) const
{
  *minus = false;
  *plus = false;
  input_mgr* inputs = input_mgr::instance;
  if (!inputs)
    return;
  // In the front end, or when any pad may play, controllers 1 to 8 are searched; otherwise just
  // the current one is read.
  const bool any = g_game_ptr && (g_game_ptr->is_front_end() || g_game_ptr->is_any_pad());
  const int first = any ? 1 : inputs->get_current_pad();
  const int last = any ? 8 : first;
  for (int id = first; id <= last; ++id) {
    input_device* device = id >= 1 && id <= input_mgr::max_table_id ? inputs->get_device(id) : inputs->get_device_from_map(id);
    if (!device || device->get_id() == -1)
      continue;
    const int present_axis = device->get_axis_id(22);
    if (present_axis >= 0 && device->get_axis_state(present_axis, 0) == 1.0f)
      continue;
    const int axis_id = device->get_axis_id(axis);
    if (axis_id < 0)
      continue;
    // By default the change since the last scan is read, so a press shows as 1 and a release as
    // -1; with use_held_state the axis position itself counts. Values in between are ignored.
    const float v = use_held_state ? device->get_axis_state(axis_id, 0) : device->get_axis_delta(axis_id, 0);
    if (v != 1.0f && v != -1.0f)
      continue;
    (v == 1.0f ? *plus : *minus) = true;
    // The first controller to answer ends the search and becomes the current pad, so play goes on
    // with the one the player picked up.
    if (any)
      inputs->set_current_pad(id);
    return;
  }
}

bool dialog_widget::confirm_pressed(int axis, std::uint32_t arm_bit)
{
  bool minus = false;
  bool plus = false;
  get_button_state(axis, &minus, &plus);
  // The count runs across buttons and dialogs. A Yes/No pass without a press makes two checks, so
  // from zero it passes 10 on the sixth pass. A button not pressed then gets its arm bit, and a
  // later press is accepted; a press on an unarmed button is ignored.
  ++button_ready_count;
  if (!plus && button_ready_count > 10)
    arm_flags |= arm_bit;
  if (!plus || !(arm_flags & arm_bit))
    return false;
  button_ready_count = 0;
  // Stamped before the sound plays, so the time the sound takes is part of the one-second wait in
  // do_dialog.
  press_stamp = now();
  play_confirm_sound();
  return true;
}

void dialog_widget::play_confirm_sound()
{
  const unsigned int sound = soxxAddSound(soxxLoadSource(confirm_sound));
  soxFrameAdvance(0.1f);
  int status = soxGetSoundStatus(sound);
  if (status == SOX_STATUS_NOT_READY || status == SOX_STATUS_READY) {
    soxPlaySound(sound);
    // Nothing else advances the sound system while this runs, so the loop does it by hand until
    // the sound is gone or the step limit is reached.
    for (int step = 0; step < max_sound_steps && status != SOX_STATUS_NONE; ++step) {
      soxFrameAdvance(0.1f);
      status = soxGetSoundStatus(sound);
    }
  }
}

void dialog_widget::destroy()
{
  lines.clear();
  rows.clear();
  window.reset();
  background.reset();
  opened = false;
}

void dialog_widget::init_for_stash_use()
{
  // Dropping the old set first lets this be called again without leaking fonts or widgets.
  shutdown_for_stash_use();
  if (font_mgr::instance) {
    res_dlg_font1 = font_mgr::instance->acquire_font(dialog_text_font_name());
    // The same font is acquired twice, so the two pointers are two holds and each is released
    // separately.
    res_dlg_font2 = font_mgr::instance->acquire_font(dialog_text_font_name());
    res_buttons_font = font_mgr::instance->acquire_font(stringx(buttons_font));
  }
  // Ownership passes to the static pointer, which shutdown_for_stash_use deletes.
  res_backdrop_bitmap = make_window().release();
  res_background = new background_widget(background_name, nullptr, 0.0f, 0.0f, stringx(background_picture));
}

void dialog_widget::shutdown_for_stash_use()
{
  // Each pointer is nulled after its release, so a second call does nothing.
  for (font** f : {&res_dlg_font1, &res_dlg_font2, &res_buttons_font}) {
    if (*f && font_mgr::instance)
      font_mgr::instance->release_font(*f);
    *f = nullptr;
  }
  delete res_backdrop_bitmap;
  res_backdrop_bitmap = nullptr;
  delete res_background;
  res_background = nullptr;
}

int yesno_dialog::do_dialog()
{
  add_row("$Yes", glyph_a);
  add_row("$No", glyph_b);
  // Arming starts over, so each button must be seen released in this dialog before it can answer.
  clear_arm_flags();
  for (;;) {
    if (!keep_waiting()) {
      report_answer("No (the game quits)");
      return 1;
    }
    show_window();
    poll_controllers();
    int answer = -1;
    // A is tested first, and B is skipped when A is confirmed, so pressing both gives Yes.
    if (confirm_pressed(axis_a, arm_a))
      answer = 0;
    else if (confirm_pressed(axis_b, arm_b))
      answer = 1;
    if (answer >= 0) {
      // Holds the last frame until one second after the press, then frees the widgets before
      // telling the listener.
      wait_since(press_stamp, 1.0);
      destroy();
      report_answer(answer == 0 ? "Yes" : "No");
      return answer;
    }
    if (watch && watched_unit >= 0 && g_game_ptr && g_game_ptr->get_gamefile()) {
      game_settings* settings = g_game_ptr->get_gamefile();
      // The watched unit is read again on each unanswered pass, and a status of -2 ends the dialog
      // as No.
      settings->reload_storage_unit(watched_unit);
      if (settings->get_storage_info(watched_unit) == -2) {
        destroy();
        report_answer("No (the card was taken out)");
        return 1;
      }
    }
  }
}

// Runs the same loop as the Yes/No dialog with a single button, and resets the display before the
// closing wait.
void ok_dialog::do_dialog()
{
  add_row("$OK", glyph_a);
  clear_arm_flags();
  for (;;) {
    if (!keep_waiting()) {
      report_answer("OK (the game quits)");
      return;
    }
    show_window();
    poll_controllers();
    if (confirm_pressed(axis_a, arm_a)) {
      vrxResetDisplay();
      wait_since(press_stamp, 1.0);
      destroy();
      report_answer("OK");
      return;
    }
  }
}
