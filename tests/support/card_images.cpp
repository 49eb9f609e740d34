#include "support/card_images.h"

#include "console/card.h"
#include "game/save_game_file.h"
#include "platform/storage/storage_unit.h"

#include <vector>

bool insert_card_image(int slot, const std::filesystem::path& directory, card_image_kind kind)
{
  console::card::image_layout layout;
  layout.formatted = kind != card_image_kind::unformatted;
  layout.is_memory_card = kind != card_image_kind::other_device;
  if (!console::card::make_image(directory, layout))
    return false;
  console::card::set_slot_root(slot, directory);
  if (kind != card_image_kind::damaged_save)
    return true;
  // A save file of the right size whose checksum cannot match.
  std::vector<unsigned char> bytes(save_game_file::size, 0x5A);
  storage_unit unit(slot);
  return unit.save_file(save_game_file::file_name, bytes.data(), static_cast<unsigned>(bytes.size()), nullptr, nullptr,
                        nullptr, nullptr, nullptr, true, true);
}
