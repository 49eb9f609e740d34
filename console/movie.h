#pragma once

#include <cstddef>
#include <cstdint>

// The console's movie decoder, for the movie container's coded pictures and sound. The
// player reads the container itself and hands each record's coded data here.
//
// The coded data is this console's own:
// - A picture is planar: the luma plane (width x height), then the blue and the red chroma
//   planes (width / h x height / v each, h and v the sub-sampling factors, 1 or 2).
// - Run-length data is pairs of bytes (count 1..255, value) filling samples in order.
// - An intra picture (kind 16) holds its three planes as run-length data, one after the
//   other, each in raster order.
// - A forward picture (kind 32) holds, for every 8x8 luma block in raster order, a byte:
//   0 "as in the reference", or 1 followed by run-length data of the block's 64 luma
//   samples and then its two chroma blocks (8 / h x 8 / v samples each, raster order).
// - A bidirectional picture (kind 48) starts from the rounded average of its two
//   references; its blocks are coded as a forward picture's.
// - An audio record (kind 0) holds, per channel (left, then right): 16 big-endian 16-bit
//   coefficients, the two 16-bit history samples before its first sample, then 8-byte
//   ADPCM frames of 14 samples each, as the voices play them.
// Every decode checks its data against the sizes it was given and refuses what does not fit.
namespace console::movie {

constexpr int block_size = 8;
constexpr std::uint16_t kind_intra = 16;
constexpr std::uint16_t kind_forward = 32;
constexpr std::uint16_t kind_bidirectional = 48;
constexpr std::uint16_t kind_audio = 0;
constexpr std::uint8_t block_same = 0;
constexpr std::uint8_t block_new = 1;
constexpr int audio_channel_header_bytes = 36;

struct sequence
{
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t h_sub = 0;
  std::uint32_t v_sub = 0;
};

// From the header's picture fields (width and height big-endian 16-bit, then the two
// sub-sampling bytes). False when the size is 0 or not whole 8x8 blocks, or a factor is
// not 1 or 2.
bool init_sequence(sequence& seq, const unsigned char fields[6]);
// The decoder's work area for one movie (one byte per block); 0 for a bad sequence.
std::uint32_t work_area_size(const sequence& seq);
// Bytes of one planar picture.
std::size_t picture_bytes(const sequence& seq);

// Each decodes into `out` (picture_bytes) and is false on data that is not ours or does
// not fill the picture exactly; `work` is the work area.
bool decode_intra(const sequence& seq, unsigned char* work, const unsigned char* data, std::size_t size,
                  unsigned char* out);
bool decode_forward(const sequence& seq, unsigned char* work, const unsigned char* data, std::size_t size,
                    const unsigned char* reference, unsigned char* out);
bool decode_bidirectional(const sequence& seq, unsigned char* work, const unsigned char* data, std::size_t size,
                          const unsigned char* forward, const unsigned char* backward, unsigned char* out);

// One channel's decoder state: the last two samples decoded.
struct audio_state
{
  std::int16_t h1 = 0;
  std::int16_t h2 = 0;
};

// The bytes of coded data an audio record of `samples` needs per channel.
std::size_t audio_channel_bytes(std::uint32_t samples);

// Decodes `samples` stereo samples (16-bit, host order, left then right; one channel is
// played on both) into the ring [ring, ring + ring_bytes) from byte `write`, wrapping.
// Returns the write position after them, or -1 on data that is not ours, a channel count
// other than 1 or 2, or a ring too small for them.
std::int64_t decode_audio(const unsigned char* data, std::size_t size, int channels, std::uint16_t kind,
                          std::uint32_t samples, audio_state states[2], unsigned char* ring, std::size_t ring_bytes,
                          std::size_t write);

}  // namespace console::movie
