/*
 * Makes a memory-card image in a directory, puts it in a slot and, for two kinds, adds a file to
 * it. Unformatted and foreign cards differ only in the layout flags, so they are finished once the
 * slot is set.
 */
#include "support/card_images.h"

#include "console/card.h"
#include "game/save_game_file.h"
#include "platform/storage/storage_unit.h"

#include <vector>

namespace
{
bool fill_card(int slot)
{
  alignas(32) static unsigned char work[console::card::work_area_size];
  if (console::card::mount(slot, work, nullptr) != console::card::ready)
    return false;
  std::int32_t free_bytes = 0, free_files = 0;
  console::card::file_info info;
  // One file takes all the free bytes reported. The result is kept so that the card is unmounted
  // whether or not the file was made.
  const bool filled = console::card::free_blocks(slot, &free_bytes, &free_files) == console::card::ready &&
                      console::card::create(slot, "other game", static_cast<std::uint32_t>(free_bytes), &info) ==
                          console::card::ready;
  console::card::unmount(slot);
  return filled;
}
} // namespace

bool insert_card_image(int slot, const std::filesystem::path& directory, card_image_kind kind)
{
  console::card::image_layout layout;
  layout.formatted = kind != card_image_kind::unformatted;
  layout.is_memory_card = kind != card_image_kind::other_device;
  if (!console::card::make_image(directory, layout))
    return false;
  // Both the filling and the save below reach the card by slot number, so the slot must point at
  // the new image first.
  console::card::set_slot_root(slot, directory);
  if (kind == card_image_kind::full)
    return fill_card(slot);
  if (kind != card_image_kind::damaged_save)
    return true;
  // A save file of the right size whose checksum cannot match.
  std::vector<unsigned char> bytes(save_game_file::size, 0x5A);
  storage_unit unit(slot);
  return unit.save_file(save_game_file::file_name, bytes.data(), static_cast<unsigned>(bytes.size()), nullptr, nullptr,
                        nullptr, nullptr, nullptr, true, true);
}
