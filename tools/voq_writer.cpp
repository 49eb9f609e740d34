/*
 * Puts a six-byte header before the mouth openings.
 */
#include "tools/voq_writer.h"

std::string write_voq(int sample_rate, const std::vector<unsigned char>& openings, unsigned char version)
{
  // The count 4 includes the literal's closing zero.
  std::string out("VOQ", 4);
  out.push_back(static_cast<char>(version));
  out.push_back(static_cast<char>(sample_rate));
  out.append(openings.begin(), openings.end());
  return out;
}
