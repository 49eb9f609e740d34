#include "ai/ai_combo_data.h"

#include "core/error.h"

#include <cstring>

combo_move ai_combo_data::get_move_from_lock_name(const char* lock_name) const
{
  for (const auto& [name, move] : moves)
    if (lock_name && std::strcmp(move.lock_name.c_str(), lock_name) == 0)
      return move;
  error("Nonexistent lock name for combo.");
  return combo_move{};
}
