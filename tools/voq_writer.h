#pragma once

#include <string>
#include <vector>

// Writes a lip-sync VOQ file: "VOQ" and a zero, the version byte, the sample rate, then one
// mouth opening 0-255 per sample.
std::string write_voq(int sample_rate, const std::vector<unsigned char>& openings, unsigned char version = 0x10);
