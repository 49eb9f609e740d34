/*
 * Turns planar pictures and 16-bit sound into a movie file held in a string. A first pass codes
 * each block's records into memory, carrying the sample position and the sound decoders' history
 * from block to block and noting the largest video and audio record. The second writes the header,
 * which needs those maxima and the block count, and then the blocks. Picture samples are kept
 * exactly, so the source pictures themselves serve as prediction references. Each picture must
 * hold width x height x 3 / 2 bytes, since samples are fetched by computed offset.
 */
#include "tools/movie_writer.h"

#include "console/byte_order.h"
#include "console/movie.h"
#include "tools/sound_bank_writer.h"

#include <algorithm>
#include <cstring>

namespace {

using bytes = std::vector<unsigned char>;

void put_u16(std::string& out, std::uint16_t v)
{
  unsigned char b[2];
  put_be_u16(b, v);
  out.append(reinterpret_cast<const char*>(b), 2);
}

void put_u32(std::string& out, std::uint32_t v)
{
  unsigned char b[4];
  put_be_u32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

// Writes pairs of run length and sample. A length takes one byte, so a run stops at 255: 300
// samples equal to v become 255, v, 45, v. Empty input writes nothing.
void put_runs(bytes& out, const std::vector<unsigned char>& samples)
{
  std::size_t i = 0;
  while (i < samples.size()) {
    std::size_t run = 1;
    while (i + run < samples.size() && run < 255 && samples[i + run] == samples[i])
      ++run;
    out.push_back(static_cast<unsigned char>(run));
    out.push_back(samples[i]);
    i += run;
  }
}

// Picture size, with the offsets at which the chroma planes start: at 16 x 16 luma fills bytes 0
// to 255, cb is 256 and cr is 320.
struct geometry
{
  int w;
  int h;
  std::size_t cb;
  std::size_t cr;
};

// Returns 96 samples: 64 of luma, then 16 from each chroma plane. code_blocks depends on this
// order when it cuts the result at 64 and 80.
std::vector<unsigned char> block_samples(const geometry& g, const bytes& pic, int bx, int by)
{
  std::vector<unsigned char> s;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      s.push_back(pic[static_cast<std::size_t>(by * 8 + y) * g.w + bx * 8 + x]);
  for (std::size_t plane : {g.cb, g.cr})
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        s.push_back(pic[plane + static_cast<std::size_t>(by * 4 + y) * (g.w / 2) + bx * 4 + x]);
  return s;
}

// Codes pic against base, block by block along each row. Only whole 8 x 8 blocks are visited, so
// width and height must be multiples of 8. One differing sample of the 96 is enough to send the
// block anew.
bytes code_blocks(const geometry& g, const bytes& base, const bytes& pic)
{
  bytes out;
  for (int by = 0; by < g.h / 8; ++by) {
    for (int bx = 0; bx < g.w / 8; ++bx) {
      const std::vector<unsigned char> want = block_samples(g, pic, bx, by);
      if (want == block_samples(g, base, bx, by)) {
        out.push_back(console::movie::block_same);
        continue;
      }
      out.push_back(console::movie::block_new);
      // Runs stay within a plane's part of the block.
      put_runs(out, {want.begin(), want.begin() + 64});
      put_runs(out, {want.begin() + 64, want.begin() + 80});
      put_runs(out, {want.begin() + 80, want.end()});
    }
  }
  return out;
}

// Halves round up: 10 and 13 give 12. The sum is made in int, so two samples of 255 do not
// overflow.
bytes average(const bytes& a, const bytes& b)
{
  bytes out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    out[i] = static_cast<unsigned char>((a[i] + b[i] + 1) / 2);
  return out;
}

// The two samples a channel's decoder holds: the last decoded one first.
struct channel_history
{
  std::int16_t h1 = 0;
  std::int16_t h2 = 0;
};

// One block's channel, coded on from where the block before left its decoder, so that the
// sound runs on across the join; the history moves on to this block's end.
void put_channel(bytes& out, const std::vector<std::int16_t>& samples, channel_history& history)
{
  const adpcm_encoding e = encode_adpcm(samples, history.h1, history.h2);
  // The coding is lossy, so the history for the next block has to come from the decoded samples,
  // not from the source.
  const std::vector<std::int16_t> decoded = decode_adpcm(e, samples.size());
  unsigned char b[2];
  for (std::int16_t c : e.params.coefficients) {
    put_be_u16(b, static_cast<std::uint16_t>(c));
    out.insert(out.end(), b, b + 2);
  }
  // These are the values the frames were encoded from, so they are written before the history
  // moves on.
  for (std::int16_t h : {history.h1, history.h2}) {
    put_be_u16(b, static_cast<std::uint16_t>(h));
    out.insert(out.end(), b, b + 2);
  }
  const std::size_t frame_bytes = console::movie::audio_channel_bytes(static_cast<std::uint32_t>(samples.size())) -
                                  console::movie::audio_channel_header_bytes;
  bytes frames = e.frames;
  frames.resize(frame_bytes, 0);
  out.insert(out.end(), frames.begin(), frames.end());
  if (decoded.size() >= 2)
    history = {decoded[decoded.size() - 1], decoded[decoded.size() - 2]};
}

// The type is 0 for audio and 1 for video. The word holds the sample count of an audio record, or
// a picture's place within its block.
struct record
{
  std::uint16_t type;
  std::uint16_t kind;
  std::uint32_t word;
  bytes data;
};

// Past the end of v the result stays zero, so sound shorter than the pictures is filled out with
// silence.
std::vector<std::int16_t> slice(const std::vector<std::int16_t>& v, std::size_t from, std::size_t count)
{
  std::vector<std::int16_t> out(count, 0);
  for (std::size_t i = 0; i < count && from + i < v.size(); ++i)
    out[i] = v[from + i];
  return out;
}

}  // namespace

std::string write_movie(const movie_source& movie)
{
  const geometry g{movie.width, movie.height, std::size_t{movie.width} * movie.height,
                   std::size_t{movie.width} * movie.height * 5 / 4};
  const int frames = static_cast<int>(movie.pictures.size());
  std::vector<std::vector<record>> blocks;
  std::uint32_t max_video = 0;
  std::uint32_t max_audio = 0;
  std::size_t sample_at = 0;
  channel_history left_history;
  channel_history right_history;
  for (int first = 0; first < frames; first += movie.frames_per_block) {
    const int count = std::min(movie.frames_per_block, frames - first);
    std::vector<record> block;
    if (movie.rate != 0) {
      // Counting from the start of the movie keeps rounding from building up. With six 16683 us
      // frames a block at 32000, the first block ends at sample 3203 and has 3203 samples; the
      // eighth runs from 22421 to 25625 and has 3204.
      const std::size_t end = static_cast<std::size_t>(
          std::uint64_t(first + count) * movie.frame_us * movie.rate / 1'000'000);
      const std::size_t samples = end - sample_at;
      record a{0, console::movie::kind_audio, static_cast<std::uint32_t>(samples), {}};
      put_channel(a.data, slice(movie.left, sample_at, samples), left_history);
      if (movie.channels == 2)
        put_channel(a.data, slice(movie.right, sample_at, samples), right_history);
      sample_at = end;
      block.push_back(std::move(a));
    }
    const auto& pic = [&](int i) -> const bytes& { return movie.pictures[static_cast<std::size_t>(first + i)]; };
    record intra{1, console::movie::kind_intra, 0, {}};
    put_runs(intra.data, pic(0));
    block.push_back(std::move(intra));
    // Pictures are stored in decoding order, a reference ahead of the picture between. A block of
    // six gives 0, 2, 1, 4, 3, 5; the last has no later neighbour, so it is coded forward from 4.
    for (int i = 1; i < count; i += 2) {
      const int ref = i + 1 < count ? i + 1 : i;
      block.push_back({1, console::movie::kind_forward, static_cast<std::uint32_t>(ref),
                       code_blocks(g, pic(ref == i ? i - 1 : i - 1), pic(ref))});
      if (ref != i)
        block.push_back({1, console::movie::kind_bidirectional, static_cast<std::uint32_t>(i),
                         code_blocks(g, average(pic(i - 1), pic(ref)), pic(i))});
    }
    for (const record& r : block) {
      // The 4 bytes are the record's word, which its size field counts too.
      const std::uint32_t size = static_cast<std::uint32_t>(r.data.size() + 4);
      (r.type == 1 ? max_video : max_audio) = std::max(r.type == 1 ? max_video : max_audio, size);
    }
    blocks.push_back(std::move(block));
  }
  std::string out;
  out.append("HVQM4 1.5");
  out.resize(0x18, '\0');
  put_u32(out, static_cast<std::uint32_t>(blocks.size()));
  put_u32(out, static_cast<std::uint32_t>(frames));
  put_u32(out, 0);
  put_u32(out, movie.frame_us);
  put_u32(out, max_video);
  put_u32(out, 0);
  put_u32(out, max_audio);
  put_u16(out, movie.width);
  put_u16(out, movie.height);
  out.push_back(2);
  out.push_back(2);
  out.append(2, '\0');
  out.push_back(static_cast<char>(movie.rate ? movie.channels : 0));
  out.append(3, '\0');
  // The header gets its own figure for each nominal rate, while the sample counts above are worked
  // out from the nominal one.
  put_u32(out, movie.rate == 48000 ? 48042 : movie.rate == 32000 ? 32028 : 0);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    std::uint32_t videos = 0;
    std::uint32_t audios = 0;
    std::uint32_t size = 0;
    for (const record& r : blocks[b]) {
      (r.type == 1 ? videos : audios)++;
      // The block size also counts each record's 8-byte head, but not the block's own 20 bytes:
      // 100 bytes of data add 112 here, though the record's size field says 104.
      size += static_cast<std::uint32_t>(8 + 4 + r.data.size());
    }
    put_u32(out, size);
    put_u32(out, static_cast<std::uint32_t>(b));
    put_u32(out, videos);
    put_u32(out, audios);
    put_u32(out, 0);
    for (const record& r : blocks[b]) {
      put_u16(out, r.type);
      put_u16(out, r.kind);
      put_u32(out, static_cast<std::uint32_t>(r.data.size() + 4));
      put_u32(out, r.word);
      out.append(reinterpret_cast<const char*>(r.data.data()), r.data.size());
    }
  }
  return out;
}

std::vector<std::vector<unsigned char>> make_movie_pictures(int width, int height, int frames)
{
  std::vector<std::vector<unsigned char>> out;
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  for (int f = 0; f < frames; ++f) {
    std::vector<unsigned char> pic(luma * 3 / 2);
    // At width 64 the square starts at 0, 8, up to 40, then returns to 0, staying inside the
    // picture.
    const int sx = (f * 8) % std::max(8, width - 16);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool square = x >= sx && x < sx + 16 && y >= height / 2 - 8 && y < height / 2 + 8;
        pic[static_cast<std::size_t>(y) * width + x] = square ? 235 : static_cast<unsigned char>(16 + (y * 128) / height);
      }
    for (std::size_t i = luma; i < luma * 5 / 4; ++i)
      pic[i] = 128;
    // This plane changes with every frame, so forward pictures have new blocks everywhere. The
    // average of both neighbours still matches the picture between, except at the wrap after 32
    // frames, so blocks away from the square can be marked the same.
    for (std::size_t i = luma * 5 / 4; i < pic.size(); ++i)
      pic[i] = static_cast<unsigned char>(128 + f % 32);
    out.push_back(std::move(pic));
  }
  return out;
}
