#include "ai/ai_auto_aim.h"

#include "core/chunk_file.h"

void ai_auto_aim::read_data(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    word.to_lower();
    if (word == "nodes:")
      for (stringx node = next_word(f); !at_chunk_end(node); node = next_word(f))
      {
      }
  }
}
