/*
 * Drives the memory-card dialogs, from choosing the messages to carrying out the answer.
 * game::do_memory_card_check loops: it looks for a corrupt save, lets do_dialog ask the player,
 * then formats, erases or resets as answered, and goes round again while the answer calls for
 * another look. Inside do_dialog one message set adds the lines and rows and sets the offered
 * flags, and the button loop afterwards trusts only those flags. bytes_read and force_dialog_flag
 * are shared by the whole file, so a unit's save must be loaded before its warning text is asked
 * for.
 */
#include "game/mem_card_check.h"

#include "console/debug_output.h"
#include "console/os.h"
#include "core/file_manager.h"
#include "core/localize_manager.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/save_game_file.h"
#include "game/storage_one.h"
#include "platform/console_states.h"
#include "platform/gfx/vrx_display.h"
#include "platform/input/input_mgr.h"
#include "platform/storage/storage_unit.h"

#include <cstdio>

namespace
{
// The force argument of the current call; the generic set may clear it.
int force_dialog_flag = 0;
// The result of the last save-file load of the generic set.
int bytes_read = 0;

constexpr int check_units = 9;

game_settings* settings()
{
  return g_game_ptr ? g_game_ptr->get_gamefile() : nullptr;
}

int storage_info(int unit)
{
  // Without game settings a unit reads as -2, the state the generic set counts as absent.
  return settings() ? settings()->get_storage_info(unit) : -2;
}

int max_units()
{
  // With no storage manager there are 0 units, so the loops over units do nothing.
  return storage_mgr::instance ? storage_mgr::instance->get_max_units() : 0;
}

const char* slot_key(int unit, const char* a, const char* b)
{
  // Only unit 1 gets the second key; every other number falls back to the first.
  return unit == 1 ? b : a;
}

// The B row label of the first of mode bits 9 to 14 set.
const char* continue_label(int mode, bool save)
{
  if (mode & 0x0200)
    return "$Continue WO Save Menu Start";
  if (mode & 0x0400)
    return "$Continue WO Save Menu Continue";
  if (mode & 0x0800)
    return "$Continue WO Save Specials Traning";
  if (mode & 0x1000)
    return "$Continue WO Save Specials Warp";
  if (mode & 0x2000)
    return "$Continue WO Save Bonus";
  // Of these bits only this one has separate wording for saving and loading.
  if (mode & 0x4000)
    return save ? "$Continue WO Save LoadSave" : "$Continue WO Load LoadSave";
  return "$Continue WO Save Bonus";
}


const char* action_name(int action)
{
  switch (action) {
  case mem_card_check::RETRY:
    return "retry";
  case mem_card_check::CONTINUE:
    return "continue without saving";
  case mem_card_check::MANAGE:
    return "manage the card";
  case mem_card_check::FORMAT:
    return "format";
  case mem_card_check::ERASE:
    return "erase the damaged save file";
  default:
    return "OK";
  }
}
} // namespace

mem_card_check::mem_card_check() = default;

mem_card_check::~mem_card_check() = default;

bool mem_card_check::japanese() const
{
  return localize_manager::instance && localize_manager::instance->get_language_id() == 4;
}

void mem_card_check::add_b_row()
{
  // Booting takes precedence over the mode bits, whatever menu they name.
  add_row(booting ? "$Continue WO Save Booting" : continue_label(mode, save), glyph_b);
  b_offered = true;
}

// Shared by the removed and damaged sets, which differ only in the keys passed in. Without
// mode_slot_a the wording is that of slot B. A retries and B continues; neither X nor Y is
// offered.
void mem_card_check::add_removed_or_damaged(const char* line_a, const char* line_b, const char* second_line)
{
  const bool slot_a = (mode & mode_slot_a) != 0;
  add_line(slot_a ? line_a : line_b);
  add_line(second_line);
  add_line(save ? "$Save Failed" : "$Load Failed");
  if (!japanese())
    add_line("$Please Insert 1");
  add_line(slot_a ? "$Please Insert 2A" : "$Please Insert 2B");
  add_row("$Retry", glyph_a);
  a_offered = true;
  a_retries = true;
  add_b_row();
}

void mem_card_check::add_card_removed_messages()
{
  add_removed_or_damaged("$Card Removed 1A", "$Card Removed 1B", "$Card Removed 2");
}

void mem_card_check::add_card_damaged_messages()
{
  add_removed_or_damaged("$Memory Stat Msg 6A", "$Memory Stat Msg 6B", "$It Cannot Use");
}

// Offers A alone, so this dialog ends with ERASE, with RETRY when the watched unit's state
// changes, or with NOTHING when the game quits. The first two lines swap places for language 4.
void mem_card_check::add_card_corrupt_messages()
{
  const char* slot_line = (mode & mode_slot_a) ? "$GC Corrupt File 2A" : "$GC Corrupt File 2B";
  if (japanese()) {
    add_line(slot_line);
    add_line("$GC Corrupt File 1");
  } else {
    add_line("$GC Corrupt File 1");
    add_line(slot_line);
  }
  add_line("$GC Corrupt File 3");
  add_row("$OK", glyph_a);
  a_offered = true;
  a_erases = true;
  // do_dialog tests a_retries before a_erases, so it has to be false for A to mean ERASE.
  a_retries = false;
}

// Makes one pass over the units, printing each one's warning and gathering facts about all of
// them, then derives from those facts whether to show anything, which closing lines to add and
// which buttons to offer.
void mem_card_check::add_card_generic_messages()
{
  a_retries = false;
  a_erases = false;
  bool some_not_ok = false, some_ok = false, all_fine_or_absent = true, all_absent = true, some_absent = false;
  bool offer_format = false, some_bad_file = false, some_wrong_device = false;
  int blocks_needed = 0;
  for (int unit = 0; unit < max_units(); ++unit) {
    int state = storage_info(unit);
    // A unit whose format just failed is shown as state -4, whatever it now reports. This also
    // keeps it from switching on the format row below.
    if ((unit == 0 && (mode & mode_format_failed_a)) || (unit == 1 && (mode & mode_format_failed_b)))
      state = -4;
    // Loaded before the warnings are fetched, because get_storage_info_warning_msg lets a result
    // of -1 or -3 override the state.
    bytes_read = settings() ? settings()->load_file(unit) : 0;
    add_line(get_storage_info_warning_msg(state, unit, 0));
    const stringx second = get_storage_info_warning_msg(state, unit, 1);
    if (second.length() > 0) {
      add_line(second);
      const stringx third = get_storage_info_warning_msg(state, unit, 2);
      if (third.length() > 0)
        add_line(third);
    }
    add_line("");
    if (state != 0 || bytes_read < 0)
      some_not_ok = true;
    if (state != -2)
      all_absent = false;
    if (state == -5 || state == -1 || state == -8)
      offer_format = true;
    if (state == 0 && bytes_read >= 0)
      some_ok = true;
    // When several units are in state -3, the block count of the last one is the one shown.
    if (state == -3 && settings())
      blocks_needed = settings()->get_total_save_game_blocks(unit);
    if (!((state == 0 || state == -2) && bytes_read >= 0))
      all_fine_or_absent = false;
    if (state == -2)
      some_absent = true;
    if (state == -5 || state == -6 || bytes_read == -3)
      some_bad_file = true;
    if (state == -7)
      some_wrong_device = true;
  }
  // One good unit with the others good or absent cancels even a forced dialog. With unit 0 in
  // state 0, unit 1 in state -2 and no load below 0, the flag drops to 0 and do_dialog returns
  // NOTHING.
  if (all_fine_or_absent && some_ok)
    force_dialog_flag = 0;
  const bool format_failed = (mode & (mode_format_failed_a | mode_format_failed_b)) != 0;
  // Outside booting a single good unit is enough: state 0 on unit 0 and -5 on unit 1 gives nothing
  // to report. While booting the same pair is shown. A failed format is reported in either case.
  if (!format_failed && (!some_not_ok || (all_fine_or_absent && some_ok) || (some_ok && !booting)))
    nothing_to_report = true;
  if (mode & mode_format_failed_a)
    add_line("$Failed Format 3A");
  if (mode & mode_format_failed_b)
    add_line("$Failed Format 3B");
  if (format_failed)
    add_line("");
  if (blocks_needed != 0) {
    add_line("$Blocks Required 1");
    char number[16];
    std::snprintf(number, sizeof number, "%d", blocks_needed);
    add_line(stringx(number) + localised("$Blocks Required 2"));
    add_line("");
  }
  if (!booting && (some_not_ok || all_absent || format_failed))
    add_line(save ? "$Unable to Save 1" : "$Unable to Load 1");
  // When blocks_needed is set, the absence of a good unit does not by itself ask for another card,
  // as the manage row is offered instead. A bad file on some unit still does.
  if (some_bad_file || (!some_absent && !some_ok && blocks_needed == 0))
    add_line("$Please Insert Another");
  else if (some_wrong_device || all_absent)
    add_line("$Please Insert");
  add_row("$Retry", glyph_a);
  a_offered = true;
  a_retries = true;
  add_b_row();
  // The row only draws the choice; do_dialog reacts to X because of x_offered, so the two must be
  // set together. The same holds for Y below.
  if (blocks_needed != 0) {
    add_row("$Manage Card", glyph_x);
    x_offered = true;
  }
  if (offer_format) {
    add_row("$Format", glyph_y);
    y_offered = true;
  }
}

stringx mem_card_check::get_storage_info_warning_msg(int state, int unit, int line) const
{
  if (line == 2)
    return stringx("");
  const bool first = line == 0;
  if (bytes_read == -1)
    return stringx(first ? slot_key(unit, "$Memory Stat Msg 6A", "$Memory Stat Msg 6B") : "$It Cannot Use");
  if (bytes_read == -3)
    return stringx(first ? slot_key(unit, "$GC Corrupt File 2A", "$GC Corrupt File 2B") : "$GC Corrupt File 1");
  switch (state) {
  case -1:
    return stringx(first ? slot_key(unit, "$Memory Stat Msg 3A", "$Memory Stat Msg 3B") : "$Memory Stat Msg 3_2");
  case -2:
    return stringx(first ? slot_key(unit, "$Memory Stat Msg 4A", "$Memory Stat Msg 4B") : "");
  // State -3 has different texts for saving and loading, and when loading the order depends on the
  // language. Unit 1 while loading gives "5AL1" then "5BL2", or the reverse for language 4.
  case -3:
    if (save)
      return stringx(first ? slot_key(unit, "$Memory Stat Msg 5A", "$Memory Stat Msg 5B") : "$Memory Stat Msg 5_2");
    if (japanese())
      return stringx(first ? slot_key(unit, "$Memory Stat Msg 5AL2", "$Memory Stat Msg 5BL2") : "$Memory Stat Msg 5AL1");
    return stringx(first ? "$Memory Stat Msg 5AL1" : slot_key(unit, "$Memory Stat Msg 5AL2", "$Memory Stat Msg 5BL2"));
  case -4:
    return stringx(first ? slot_key(unit, "$Memory Stat Msg 6A", "$Memory Stat Msg 6B") : "$It Cannot Use");
  case -5:
    return stringx(first ? slot_key(unit, "$Memory Stat Msg 7A", "$Memory Stat Msg 7B") : "$It Needs Format");
  case -6:
    return stringx(first ? slot_key(unit, "$Memory Stat Msg 8A", "$Memory Stat Msg 8B") : "$Memory Stat Msg 8A2");
  case -7:
    return stringx(first ? slot_key(unit, "$Memory Stat Msg 10A1", "$Memory Stat Msg 10B1") : "$Memory Stat Msg 10");
  case -8:
    return stringx(first ? slot_key(unit, "$Memory Stat Msg 9A", "$Memory Stat Msg 9B") : "$Memory Stat Msg 9A2");
  // State 0 lands here too and has no second line.
  default:
    return stringx(first ? slot_key(unit, "$Memory Stat Msg 2A", "$Memory Stat Msg 2B") : "");
  }
}

std::vector<std::uint32_t> mem_card_check::get_slots_to_format() const
{
  std::vector<std::uint32_t> units;
  for (int unit = 0; unit < max_units(); ++unit) {
    // Asks the storage afresh instead of using the -4 shown after a failed format, so a unit that
    // still reports one of these states can be tried again.
    const int state = storage_info(unit);
    if (state == -1 || state == -5 || state == -8)
      units.push_back(static_cast<std::uint32_t>(unit));
  }
  return units;
}

// Picks the message set by the first matching bit in the order removed, damaged, corrupt, and
// falls back to the generic set. It then polls until an offered button is confirmed, the watched
// card changes or the game quits.
int mem_card_check::do_dialog(int check_mode, bool is_booting, int force)
{
  mode = check_mode;
  booting = is_booting;
  // do_memory_card_check reuses one object for all its passes, so flags left by the previous
  // dialog would offer buttons that this one does not show.
  nothing_to_report = a_offered = b_offered = x_offered = y_offered = false;
  a_retries = a_erases = false;
  force_dialog_flag = force;
  destroy();
  clear_arm_flags();
  // Set before any message set runs, since they choose between save and load wording by it.
  save = (mode & mode_save) != 0;
  if (mode & mode_removed) {
    add_card_removed_messages();
  } else if (mode & mode_damaged) {
    add_card_damaged_messages();
  } else if (mode & mode_corrupt) {
    watched_unit = (mode & mode_slot_a) ? 0 : 1;
    if (settings())
      settings()->reload_storage_unit(watched_unit);
    // The state is taken after a reload so that the comparison in the loop starts from current
    // information. Without a fresh base the first pass could mistake an old difference for a card
    // change.
    watched_state = storage_info(watched_unit);
    add_card_corrupt_messages();
  } else {
    add_card_generic_messages();
  }
  // A nonzero force keeps the dialog open even with nothing to report, unless the generic set
  // cleared it.
  if (nothing_to_report && force_dialog_flag == 0) {
    destroy();
    return NOTHING;
  }
  for (;;) {
    if (!keep_waiting()) {
      report_answer("nothing (the game quits)");
      return NOTHING;
    }
    show_window();
    poll_controllers();
    // The actions chosen below are all above 0, so -1 can stand for no button yet. X is tested
    // first, then B, Y and A, and only the first confirmed one counts.
    int result = -1;
    if (x_offered && confirm_pressed(axis_x, arm_x)) {
      result = MANAGE;
    } else if (b_offered && confirm_pressed(axis_b, arm_b)) {
      vrxResetDisplay();
      result = CONTINUE;
    } else if (y_offered && confirm_pressed(axis_y, arm_y)) {
      result = FORMAT;
    } else if (a_offered && confirm_pressed(axis_a, arm_a)) {
      vrxResetDisplay();
      result = a_retries ? RETRY : a_erases ? ERASE : A_OTHER;
    }
    if (result >= 0) {
      // Keeps the dialog up until 1.0 seconds after the press before taking it down.
      wait_since(press_stamp, 1.0);
      destroy();
      report_answer(action_name(result));
      return result;
    }
    // In the corrupt case the card itself can end the dialog: a new state returns RETRY, and the
    // caller starts its search again.
    if (mode & mode_corrupt) {
      if (settings())
        settings()->reload_storage_unit(watched_unit);
      if (storage_info(watched_unit) != watched_state) {
        destroy();
        report_answer("retry (the card changed)");
        return RETRY;
      }
    }
  }
}

namespace
{
// Asks for each unit that can be formatted and formats it; a failure sets its mode bit.
void format_flow(const mem_card_check& check, int& mode, bool japanese)
{
  for (const std::uint32_t u : check.get_slots_to_format()) {
    const int unit = static_cast<int>(u);
    yesno_dialog question;
    question.watch = true;
    question.watched_unit = unit;
    question.add_line(unit == 0 ? "$Format Warn 1A" : "$Format Warn 1B");
    question.add_line("$Format Warn 2");
    const char* really = unit == 0 ? "$Really Format A2" : "$Really Format B2";
    if (japanese) {
      question.add_line(really);
      question.add_line("$Really Format A");
    } else {
      question.add_line("$Really Format A");
      question.add_line(really);
    }
    // An answer of 0 means go ahead. Any other leaves this unit alone and moves on to the next.
    if (question.do_dialog() != 0)
      continue;
    dialog_widget notice;
    notice.add_line(unit == 0 ? "$Formatting1A" : "$Formatting1B");
    notice.add_line("$Formatting2");
    notice.add_line("$Formatting3");
    // Shown before the format call, which runs between this and destroy().
    notice.show_window();
    // Missing settings count as a failed format. mode is the caller's variable, so the next pass
    // of its loop shows the failure through the generic set.
    if (!settings() || !settings()->format_storage_unit(unit))
      mode |= unit == 0 ? mem_card_check::mode_format_failed_a : mem_card_check::mode_format_failed_b;
    notice.destroy();
  }
}

// The first usable unit that holds a save file whose checksum fails, or -1.
int unit_with_corrupt_save()
{
  storage_one* cache = storage_one::instance;
  if (!cache || !settings())
    return -1;
  // The tests run from left to right, so a save is loaded only from a unit that is okay and has
  // the file. The lowest matching unit wins.
  for (int u = 0; u < check_units; ++u)
    if (cache->is_storage_unit_okay(u) && cache->file_exists(u, save_game_file::file_name) &&
        settings()->load_file(u) == -3)
      return u;
  return -1;
}
} // namespace

void game::do_memory_card_check(int check_mode, bool is_booting, int force)
{
  // Recorded even when the check returns early below.
  last_memory_card_check = check_mode;
  console::debug_output::print("[do_memory_card_check:in]\n");
  if (!file_manager::instance || file_manager::instance->get_context_name().length() == 0)
    return;
  mem_card_check check;
  int mode = check_mode;
  bool again = true;
  while (again) {
    console::debug_output::print("[do_memory_card_check:loop]\n");
    // Inside game this name finds the class's own pointer, not the helper function of the same
    // name above.
    if (settings)
      settings->reload_storage_unit(-2);
    const int corrupt = unit_with_corrupt_save();
    int action = 0;
    // A corrupt save comes before the requested mode. 0x004A contains mode_corrupt (0x0040) and
    // mode_slot_a (0x0008), while 0x0052 has mode_corrupt without the slot A bit, so do_dialog
    // watches unit 0 or unit 1.
    if (corrupt == 0)
      action = check.do_dialog(0x004A, false, 0);
    else if (corrupt == 1)
      action = check.do_dialog(0x0052, false, 0);
    else
      action = check.do_dialog(mode, is_booting, force);
    // These bits describe a single event, so the next pass gets the generic set: 0x0005 becomes
    // 0x0001. They must be cleared before format_flow runs, or the failures it records would be
    // lost.
    mode &= ~(0x0004 | 0x0020 | 0x0040 | 0x0080 | 0x0100);
    again = action == mem_card_check::RETRY || action == mem_card_check::MANAGE || action == mem_card_check::FORMAT;
    if (action == mem_card_check::MANAGE) {
      yesno_dialog question;
      question.add_line("$Continue Will Exit Game");
      question.add_line("$Sure To Exit");
      // Any answer but 0 returns to the card dialog, as MANAGE has already set again.
      if (question.do_dialog() == 0)
        console_states::do_reset(true);
    } else if (action == mem_card_check::FORMAT) {
      format_flow(check, mode, localize_manager::instance && localize_manager::instance->get_language_id() == 4);
    } else if (action == mem_card_check::ERASE && corrupt >= 0 && storage_one::instance) {
      storage_one::instance->erase_file(corrupt, save_game_file::file_name);
    }
    // The stand-in console's reset returns; the game then goes no further.
    if (get_quit() || console::os::reset_requested())
      again = false;
  }
  console::debug_output::print("[do_memory_card_check:out]\n");
}
