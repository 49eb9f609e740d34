#pragma once

#include "core/stringx.h"

#include <cstdint>
#include <memory>
#include <vector>

class background_widget;
class bitmap_widget;
class font;
class text_widget;

// A modal system dialog: centred text lines, rows of a button glyph and a label, a window
// bitmap sized to the text and a full-screen background. Each pass of a dialog's loop
// draws a whole frame by itself and polls the controllers; the caller gets control back
// once the dialog is answered.
class dialog_widget
{
public:
  // Controller axes of the buttons, their glyphs in the button-icon font and arm bits.
  static constexpr int axis_a = 10, axis_b = 11, axis_x = 13, axis_y = 14;
  static constexpr char glyph_a = '#', glyph_b = '$', glyph_x = '&', glyph_y = '%';
  static constexpr std::uint32_t arm_a = 0x400, arm_b = 0x800, arm_x = 0x2000, arm_y = 0x4000;

  struct button_row
  {
    std::unique_ptr<text_widget> label;
    std::unique_ptr<text_widget> glyph;
  };

  // What a run is told of each dialog: its displayed lines and rows when it opens (answer
  // null), and its answer when it closes.
  using listener = void (*)(const std::vector<stringx>& lines, const char* answer);
  static void set_listener(listener l);

  dialog_widget();
  virtual ~dialog_widget();
  dialog_widget(const dialog_widget&) = delete;
  dialog_widget& operator=(const dialog_widget&) = delete;

  // Appends the localised text of a key as a line.
  void add_line(const stringx& key);
  void add_row(const stringx& label_key, char glyph);
  // Lays the text out and draws one frame.
  void show_window();
  void position_all_text();
  void display_backdrop();
  void render_window();
  // Reads one button axis of the controllers the dialog listens to.
  void get_button_state(int axis, bool* minus, bool* plus) const;
  // Deletes every line, row and backdrop widget.
  void destroy();
  // The check of one button: pressed, and seen released before while the count shared by
  // every dialog was above 10. A confirmed press plays the confirm sound to its end.
  bool confirm_pressed(int axis, std::uint32_t arm_bit);
  // Plays "BUTTON_CONFIRM" to its end (at most 10 s of sound time).
  static void play_confirm_sound();
  // The height of the text block: lines, the gap before the rows and the rows.
  float text_block_height() const;

  static void init_for_stash_use();
  static void shutdown_for_stash_use();
  static void reset_button_ready_count();

  const std::vector<std::unique_ptr<text_widget>>& get_lines() const { return lines; }
  const std::vector<button_row>& get_rows() const { return rows; }
  const bitmap_widget* get_window() const { return window.get(); }
  const background_widget* get_background() const { return background.get(); }

  // Held resident while a level archive is open, and around the start-up dialogs.
  static font* res_dlg_font1;
  static font* res_dlg_font2;
  static font* res_buttons_font;
  static bitmap_widget* res_backdrop_bitmap;
  static background_widget* res_background;

protected:
  void clear_arm_flags() { arm_flags = 0; }
  // Busy-waits on the console clock until `seconds` after the stamp.
  static void wait_since(std::uint64_t stamp, double seconds);
  static std::uint64_t now();
  // Tells the listener that the dialog closes with this answer.
  void report_answer(const char* answer);
  // False once the game quits, the console was reset or nothing can answer the dialog any
  // more (the game is then asked to quit).
  bool keep_waiting() const;

  bool use_held_state = false;
  std::uint64_t press_stamp = 0;

private:
  void report_open();

  std::vector<std::unique_ptr<text_widget>> lines;
  std::vector<button_row> rows;
  std::unique_ptr<bitmap_widget> window;
  std::unique_ptr<background_widget> background;
  std::uint32_t arm_flags = 0;
  bool opened = false;
};

// A question answered Yes (A) or No (B). With the watch set, the answer is No as soon as
// the watched memory-card unit becomes unavailable.
class yesno_dialog : public dialog_widget
{
public:
  yesno_dialog() = default;
  ~yesno_dialog() override = default;
  // 0 Yes, 1 No; 1 at once when the game quits.
  int do_dialog();

  bool watch = false;
  int watched_unit = -1;
};

// A notice closed with OK (A).
class ok_dialog : public dialog_widget
{
public:
  ~ok_dialog() override = default;
  // Returns on a confirmed A, or at once when the game quits.
  void do_dialog();
};

// The dialog text font's name in the current language.
stringx dialog_text_font_name();
