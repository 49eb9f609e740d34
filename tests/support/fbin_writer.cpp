/*
 * Appends big-endian numbers, fixed-width keywords and length-prefixed text to one byte string;
 * each call returns the writer so that calls can be chained.
 */
#include "support/fbin_writer.h"

#include "console/byte_order.h"

fbin_writer::fbin_writer() : out("FBIN") {}

fbin_writer& fbin_writer::flavor(const std::string& keyword)
{
  // The field is exactly 16 bytes: a 4-letter keyword is followed by 12 zeros, and a longer one is
  // cut at 16.
  std::string field(16, '\0');
  field.replace(0, keyword.size() < 16 ? keyword.size() : 16, keyword.substr(0, 16));
  out += field;
  return *this;
}

fbin_writer& fbin_writer::whole(std::uint32_t value)
{
  char bytes[4];
  put_be_u32(bytes, value);
  out.append(bytes, 4);
  return *this;
}

fbin_writer& fbin_writer::real(float value)
{
  char bytes[4];
  put_be_f32(bytes, value);
  out.append(bytes, 4);
  return *this;
}

fbin_writer& fbin_writer::text(const std::string& value)
{
  return text_with_length(static_cast<std::int32_t>(value.size()), value);
}

fbin_writer& fbin_writer::text_with_length(std::int32_t length, const std::string& value)
{
  // The length is written as given and not compared with the value, so the two may differ.
  whole(static_cast<std::uint32_t>(length));
  out += value;
  return *this;
}

fbin_writer& fbin_writer::raw(const std::string& bytes)
{
  out += bytes;
  return *this;
}
