#pragma once

#include <filesystem>

// Memory-card images for the card checks: each kind written into a slot's directory. A full
// card holds another game's file in every free block.
enum class card_image_kind { blank, unformatted, other_device, damaged_save, full };

// Writes the image and puts it in the slot; false when it could not be written.
bool insert_card_image(int slot, const std::filesystem::path& directory, card_image_kind kind);
