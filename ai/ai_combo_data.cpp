#include "ai/ai_combo_data.h"

void ai_combo_data::read_data(const stringx&, bool append)
{
  if (append)
    return;
  moves.clear();
  transitions.clear();
}
