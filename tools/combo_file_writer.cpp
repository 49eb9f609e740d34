/*
 * Builds a combo file's text in one string. A "chunkend" closes each move, each combo and each of
 * the two lists, so a file without moves or combos still has both list ends.
 */
#include "tools/combo_file_writer.h"

std::string write_combo_file(const std::string& anim_base, const std::vector<combo_move_source>& moves,
                             const std::vector<combo_chain_source>& chains)
{
  std::string out = anim_base + "\nMOVES:\n";
  for (const combo_move_source& m : moves)
  {
    out += "MOVE " + m.name + "\n";
    if (!m.anim.empty())
      out += "  ANIM " + m.anim + "\n";
    if (!m.keywords.empty())
      out += "  " + m.keywords + "\n";
    out += "chunkend\n";
  }
  out += "chunkend\nCOMBOS:\n";
  for (const combo_chain_source& c : chains)
  {
    out += "COMBO " + c.from + " TO " + c.to + "\n";
    if (!c.keywords.empty())
      out += "  " + c.keywords + "\n";
    out += "chunkend\n";
  }
  return out + "chunkend\n";
}
