/*
 * Decodes movie pictures and sound from memory into buffers the caller owns. An intra picture is
 * run-length data throughout; forward and bidirectional ones first build a base in the output from
 * one or two reference pictures, and decode_blocks then replaces the blocks the data marks. The
 * picture functions need a sequence that init_sequence accepted, and a false result can leave the
 * output partly written. decode_audio stands apart and fills a ring of interleaved 16-bit pairs.
 */
#include "console/movie.h"

#include "console/audio_voice.h"
#include "console/byte_order.h"

#include <cstring>

namespace console::movie {

namespace {

// Reads run-length data into `count` samples, placed by `put(i, value)`.
class run_reader
{
public:
  run_reader(const unsigned char* data, std::size_t size) : data(data), size(size) {}

  template <typename Put>
  bool fill(std::size_t count, Put put)
  {
    // The data is pairs of run length and value: for a count of 5, the bytes 3, 16, 2, 32 give
    // three samples of 16 and two of 32. A run may not be zero or pass count, so put never gets an
    // index out of range.
    std::size_t done = 0;
    while (done < count) {
      if (pos + 2 > size)
        return false;
      const std::size_t run = data[pos];
      const unsigned char value = data[pos + 1];
      pos += 2;
      if (run == 0 || done + run > count)
        return false;
      for (std::size_t i = 0; i < run; ++i)
        put(done + i, value);
      done += run;
    }
    return true;
  }

  bool byte(unsigned char& out)
  {
    if (pos >= size)
      return false;
    out = data[pos++];
    return true;
  }

  bool at_end() const { return pos == size; }

private:
  const unsigned char* data;
  std::size_t size;
  std::size_t pos = 0;
};

struct plane
{
  std::size_t offset;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t block_w;
  std::uint32_t block_h;
};

// For 640 by 480 with both factors 2, the planes start at 0, 307200 and 384000, and the last two
// are 320 by 240. The divisions need factors that are not zero.
void planes_of(const sequence& seq, plane out[3])
{
  const std::uint32_t cw = seq.width / seq.h_sub;
  const std::uint32_t ch = seq.height / seq.v_sub;
  out[0] = {0, seq.width, seq.height, block_size, block_size};
  out[1] = {std::size_t{seq.width} * seq.height, cw, ch, block_size / seq.h_sub, block_size / seq.v_sub};
  out[2] = {out[1].offset + std::size_t{cw} * ch, cw, ch, out[1].block_w, out[1].block_h};
}

// The blocks of a forward or bidirectional picture over `out`, which holds its base.
bool decode_blocks(const sequence& seq, unsigned char* work, const unsigned char* data, std::size_t size,
                   unsigned char* out)
{
  plane planes[3];
  planes_of(seq, planes);
  run_reader in(data, size);
  const std::uint32_t bw = seq.width / block_size;
  const std::uint32_t bh = seq.height / block_size;
  for (std::uint32_t by = 0; by < bh; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      unsigned char flag = 0;
      if (!in.byte(flag) || flag > block_new)
        return false;
      work[by * bw + bx] = flag;
      if (flag == block_same)
        continue;
      for (const plane& p : planes) {
        unsigned char* origin = out + p.offset + std::size_t{by} * p.block_h * p.width + std::size_t{bx} * p.block_w;
        // Each plane's part of a block is its own fill, so a run cannot carry on into the next
        // plane. In decode_intra one fill covers the whole picture, and runs may cross planes.
        const bool ok = in.fill(std::size_t{p.block_w} * p.block_h, [&](std::size_t i, unsigned char v) {
          origin[(i / p.block_w) * p.width + i % p.block_w] = v;
        });
        if (!ok)
          return false;
      }
    }
  }
  return in.at_end();
}

}  // namespace

bool init_sequence(sequence& seq, const unsigned char fields[6])
{
  // Filled aside, so a refused header leaves the caller's sequence unchanged.
  sequence s;
  s.width = be_u16(fields);
  s.height = be_u16(fields + 2);
  s.h_sub = fields[4];
  s.v_sub = fields[5];
  const auto factor_ok = [](std::uint32_t f) { return f == 1 || f == 2; };
  if (s.width == 0 || s.height == 0 || s.width % block_size != 0 || s.height % block_size != 0 ||
      !factor_ok(s.h_sub) || !factor_ok(s.v_sub))
    return false;
  seq = s;
  return true;
}

std::uint32_t work_area_size(const sequence& seq)
{
  if (seq.width == 0 || seq.height == 0)
    return 0;
  return (seq.width / block_size) * (seq.height / block_size);
}

std::size_t picture_bytes(const sequence& seq)
{
  if (seq.h_sub == 0 || seq.v_sub == 0)
    return 0;
  const std::size_t luma = std::size_t{seq.width} * seq.height;
  return luma + 2 * (luma / (seq.h_sub * seq.v_sub));
}

bool decode_intra(const sequence& seq, unsigned char*, const unsigned char* data, std::size_t size,
                  unsigned char* out)
{
  run_reader in(data, size);
  if (!in.fill(picture_bytes(seq), [out](std::size_t i, unsigned char v) { out[i] = v; }))
    return false;
  return in.at_end();
}

bool decode_forward(const sequence& seq, unsigned char* work, const unsigned char* data, std::size_t size,
                    const unsigned char* reference, unsigned char* out)
{
  // Decoding in place over the reference is allowed; the copy is skipped then because memcpy must
  // not get overlapping buffers.
  if (out != reference)
    std::memcpy(out, reference, picture_bytes(seq));
  return decode_blocks(seq, work, data, size, out);
}

bool decode_bidirectional(const sequence& seq, unsigned char* work, const unsigned char* data, std::size_t size,
                          const unsigned char* forward, const unsigned char* backward, unsigned char* out)
{
  const std::size_t bytes = picture_bytes(seq);
  // The average rounds up: 10 and 13 give 12. The output may be the same buffer as either input,
  // since both samples at i are read before it is written.
  for (std::size_t i = 0; i < bytes; ++i)
    out[i] = static_cast<unsigned char>((forward[i] + backward[i] + 1) / 2);
  return decode_blocks(seq, work, data, size, out);
}

std::size_t audio_channel_bytes(std::uint32_t samples)
{
  // Rounds up, so a partly used last frame takes its full bytes.
  const std::size_t frames = (std::size_t{samples} + audio::adpcm_frame_samples - 1) / audio::adpcm_frame_samples;
  return audio_channel_header_bytes + frames * audio::adpcm_frame_bytes;
}

std::int64_t decode_audio(const unsigned char* data, std::size_t size, int channels, std::uint16_t kind,
                          std::uint32_t samples, audio_state states[2], unsigned char* ring, std::size_t ring_bytes,
                          std::size_t write)
{
  const std::size_t per_channel = audio_channel_bytes(samples);
  // Testing write against ring_bytes also refuses an empty ring, which would make the remainder at
  // the end divide by zero. The last test keeps one call from overwriting its own first samples.
  if (kind != kind_audio || (channels != 1 && channels != 2) || size != per_channel * channels ||
      ring_bytes % 4 != 0 || write % 4 != 0 || write >= ring_bytes || std::size_t{samples} * 4 > ring_bytes)
    return -1;
  for (int c = 0; c < channels; ++c) {
    const unsigned char* in = data + per_channel * c;
    std::int16_t coefficients[16];
    for (int i = 0; i < 16; ++i)
      coefficients[i] = be_s16(in + 2 * i);
    audio_state& state = states[c];
    // The history is loaded afresh from each channel's header, where it follows the 16
    // coefficients in bytes 0 to 31.
    state.h1 = be_s16(in + 32);
    state.h2 = be_s16(in + 34);
    const unsigned char* frames = in + audio_channel_header_bytes;
    std::size_t pos = write;
    for (std::uint32_t s = 0; s < samples; ++s) {
      const std::int16_t sample = audio::adpcm_decode_frame_sample(frames, s, coefficients, state.h1, state.h2);
      state.h2 = state.h1;
      state.h1 = sample;
      // Mono writes each sample to both sides; with two channels, each pass fills only its own
      // side.
      for (int side = 0; side < 2; ++side) {
        if (channels == 2 && side != c)
          continue;
        std::memcpy(ring + pos + 2 * side, &sample, 2);
      }
      pos += 4;
      if (pos == ring_bytes)
        pos = 0;
    }
  }
  // In a 16-byte ring, two samples written from 12 land at 12 and 0, and the result is 4.
  return static_cast<std::int64_t>((write + std::size_t{samples} * 4) % ring_bytes);
}

}  // namespace console::movie
