#pragma once

#include "game/dialog_widget.h"

#include <cstdint>
#include <vector>

// The memory-card check screen: one call of do_dialog picks a message set for a check mode,
// shows it with the buttons that set offers and returns the action of the button confirmed.
class mem_card_check : public dialog_widget
{
public:
  // Mode word bits.
  static constexpr int mode_save = 0x0001;
  static constexpr int mode_removed = 0x0004;
  static constexpr int mode_slot_a = 0x0008;
  static constexpr int mode_damaged = 0x0020;
  static constexpr int mode_corrupt = 0x0040;
  static constexpr int mode_format_failed_a = 0x0080;
  static constexpr int mode_format_failed_b = 0x0100;

  // Actions of do_dialog.
  enum action : int { NOTHING = 0, RETRY = 1, CONTINUE = 2, MANAGE = 3, FORMAT = 4, A_OTHER = 5, ERASE = 6 };

  mem_card_check();
  ~mem_card_check() override;

  // 0 without showing anything when nothing needs the player (and no force), or at once
  // when the game quits.
  int do_dialog(int mode, bool booting, int force);
  void add_card_removed_messages();
  void add_card_damaged_messages();
  void add_card_corrupt_messages();
  void add_card_generic_messages();
  // Line 0, 1 or 2 of the warning for a unit's storage state; the last save-file load
  // decides when it failed to read or its checksum did not match.
  stringx get_storage_info_warning_msg(int state, int unit, int line) const;
  // The units whose state is -1, -5 or -8, in unit order.
  std::vector<std::uint32_t> get_slots_to_format() const;

private:
  void add_removed_or_damaged(const char* line_a, const char* line_b, const char* second_line);
  void add_b_row();
  bool japanese() const;

  int mode = 0;
  bool save = true;
  bool booting = false;
  bool nothing_to_report = false;
  bool a_offered = false;
  bool b_offered = false;
  bool x_offered = false;
  bool y_offered = false;
  bool a_retries = false;
  bool a_erases = false;
  int watched_unit = 1;
  int watched_state = 0;
};
