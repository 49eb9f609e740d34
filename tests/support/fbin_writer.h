#pragma once

#include <cstdint>
#include <string>

// Builds the bytes of a binary chunk file: the tag "FBIN", then big-endian items.
class fbin_writer
{
public:
  fbin_writer();

  fbin_writer& flavor(const std::string& keyword);
  fbin_writer& whole(std::uint32_t value);
  fbin_writer& real(float value);
  // A signed length, then the characters with no terminator.
  fbin_writer& text(const std::string& value);
  fbin_writer& text_with_length(std::int32_t length, const std::string& value);
  fbin_writer& raw(const std::string& bytes);

  const std::string& bytes() const { return out; }

private:
  std::string out;
};
