// Feeds arbitrary bytes to the memory-card readers, as what the first byte picks (its low
// two bits), and then runs the game's card work over the card: counting, loading and
// saving the saved games.
//   0  the card image of slot 0
//   1  the save file "tarnokvg.sav", written through the storage layer onto a fresh card
//      (bit 2 of the first byte: with its checksum made right)
//   2  the storage layer's whole file as the card holds it (icons, data, trailing sum), its
//      first 13 bytes taken for the directory entry's banner, icon and comment fields
//      (bit 2: with its trailing sum made right)
//   3  the disc's icon file, which a save on a fresh card then takes its icons from
#include "fuzz/fuzz_disc.h"
#include "console/byte_order.h"
#include "console/card.h"
#include "game/game_settings.h"
#include "game/save_game_file.h"
#include "game/storage_one.h"
#include "platform/storage/storage_unit.h"
#include "tools/icon_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace card = console::card;

namespace
{
std::filesystem::path slot_dir;
storage_one* cards = nullptr;
alignas(32) std::array<unsigned char, card::work_area_size> work;
// A freshly formatted card's image, made once: each input starts from a copy.
std::string blank_image;

void fresh_card()
{
  fuzz_disc::write_file("slot0/card.img", blank_image);
}

void save_image(const std::string& bytes, bool fix_checksum)
{
  save_game_file image;
  std::memcpy(image.data(), bytes.data(), std::min<std::size_t>(bytes.size(), save_game_file::size));
  if (fix_checksum)
    image.store_checksum();
  fresh_card();
  storage_unit unit(0);
  unit.save_file(save_game_file::file_name, image.data(), save_game_file::size, nullptr, nullptr, nullptr, nullptr,
                 nullptr, true, true);
}

void storage_file(const std::string& bytes, bool fix_sum)
{
  fresh_card();
  if (bytes.size() < 13 || card::mount(0, work.data(), nullptr) != card::ready)
    return;
  const auto* entry = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::vector<std::uint8_t> file(bytes.begin() + 13, bytes.end());
  file.resize((file.size() + 4 + storage_unit::card_sector_size - 1) / storage_unit::card_sector_size *
              storage_unit::card_sector_size);
  if (fix_sum)
    put_be_u32(&file[file.size() - 4], storage_word_sum(file.data(), file.size() - 4));
  card::file_info info;
  card::stat status;
  if (card::create(0, save_game_file::file_name, static_cast<std::uint32_t>(file.size()), &info) == card::ready &&
      card::get_status(0, info.file_no, &status) == card::ready)
  {
    card::write(&info, file.data(), static_cast<std::int32_t>(file.size()), 0);
    status.banner_format = entry[0];
    status.icon_addr = be_u32(entry + 1);
    status.icon_format = be_u16(entry + 5);
    status.icon_speed = be_u16(entry + 7);
    status.comment_addr = be_u32(entry + 9);
    card::set_status(0, info.file_no, &status);
    card::close(&info);
  }
  card::unmount(0);
}

// What the game does with a card: the start-up check, a load of each slot and of the most
// recent game, and a save.
void use_card(unsigned slot)
{
  cards->reload_storage_unit(-2);
  {
    game_settings settings;
    settings.get_storage_info(0);
    settings.does_save_game_exist();
    settings.get_num_saved_games(0);
    settings.check_for_storage_space();
    settings.update_storage_id_selection(0);
    for (int n = 0; n < save_game_file::slot_count; ++n)
      settings.get_game_level(n);
    settings.load_game_settings(0, static_cast<int>(slot % save_game_file::slot_count));
    settings.load_most_recent_game();
    settings.save_settings(0, static_cast<int>(slot % save_game_file::slot_count));
    settings.get_num_saved_games(0);
  }
  cards->release_storage_units();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::quiet();
  fuzz_disc::make_root();
  slot_dir = fuzz_disc::root / "slot0";
  card::set_slot_root(0, slot_dir);
  if (!card::make_image(slot_dir, card::image_layout{}))
    std::abort();
  std::ifstream image(slot_dir / "card.img", std::ios::binary);
  blank_image.assign(std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>());
  if (blank_image.empty())
    std::abort();
  new storage_mgr();
  cards = new storage_one();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool make_right = data[0] & 4;
  fuzz_disc::write_file(storage_unit::icon_file_name, (data[0] & 3) == 3 ? rest : write_icon_file(true, 2, false));
  storage_unit::icon_size = 0;
  switch (data[0] & 3)
  {
  case 0:
    std::filesystem::create_directories(slot_dir);
    fuzz_disc::write_file("slot0/card.img", rest);
    break;
  case 1: save_image(rest, make_right); break;
  case 2: storage_file(rest, make_right); break;
  default: fresh_card(); break;
  }
  use_card(data[0] >> 3);
  return 0;
}
