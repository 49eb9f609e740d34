#include "entity/chunk_section.h"

#include "core/chunk_file.h"
#include "core/error.h"

bool next_section_label(chunk_file& f, stringx& label)
{
  // Cleared first: a binary file at its end leaves the word as it was.
  label = stringx();
  serial_in(f, &label);
  if (label == "chunkend")
    return false;
  if (label.length() == 0)
  {
    error(f.get_name() + ": the file ends inside a section");
    return false;
  }
  return true;
}

void skip_section(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
  }
}
