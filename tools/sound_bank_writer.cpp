/*
 * Turns samples into a sound list, an audio image and stereo stream files, and gets samples from a
 * text listing, WAV bytes or generated tones. read_sound_listing parses each line into a source;
 * write_sound_bank takes the sources in order and sends each to write_stream, to encode_adpcm or
 * to a record without data. The encoder runs the decoder's sample step while it searches, so its
 * prediction history holds decoded values, and that history passes from frame to frame. Nothing is
 * shared between calls.
 */
#include "tools/sound_bank_writer.h"

#include "console/audio_stream.h"
#include "console/byte_order.h"
#include "platform/sound/sox_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>

namespace {

using console::audio::adpcm_decode_sample;
using console::audio::adpcm_frame_bytes;
using console::audio::adpcm_frame_samples;

using coefficient_pair = std::array<int, 2>;

constexpr int max_scale = console::audio::adpcm_max_scale;
// The distance between records of the sound list. put_record writes at fixed offsets, which must
// stay inside this size.
constexpr std::uint32_t record_bytes = sizeof(soxSourceInfo);

// Rounds before it clamps, so 32767.6 becomes 32768 and then 32767. Both samples and predictor
// coefficients pass through here, as both are stored in 16 bits.
int clamp16(double v)
{
  return static_cast<int>(std::clamp(std::lround(v), -32768l, 32767l));
}

// The 2nd-order predictor that fits x[n] from x[n-1] and x[n-2] best, in 11-bit fixed point.
coefficient_pair fit_predictor(const std::vector<std::int16_t>& s, std::size_t begin, std::size_t end)
{
  // Sums for the two normal equations, r11 a + r12 b = r01 and r12 a + r22 b = r02, whose solution
  // gives the least squared error.
  double r11 = 0, r12 = 0, r22 = 0, r01 = 0, r02 = 0;
  // The first two samples lack a full history, so a stretch that begins at 0 starts at n = 2. One
  // too short for that leaves the sums at zero.
  for (std::size_t n = std::max<std::size_t>(begin, 2); n < end; ++n) {
    const double x0 = s[n], x1 = s[n - 1], x2 = s[n - 2];
    r11 += x1 * x1;
    r12 += x1 * x2;
    r22 += x2 * x2;
    r01 += x0 * x1;
    r02 += x0 * x2;
  }
  const double det = r11 * r22 - r12 * r12;
  // Silence and a constant signal give det = 0, which cannot be divided by. The bound grows with
  // r11 * r22 to be relative to loudness, and the 1.0 keeps it above zero for silence.
  if (std::fabs(det) < 1e-6 * (r11 * r22 + 1.0))
    return {0, 0};
  const double a = (r01 * r22 - r02 * r12) / det;
  const double b = (r02 * r11 - r01 * r12) / det;
  // 2048 stands for 1.0, so a = 1.9 is stored as 3891.
  return {clamp16(a * 2048.0), clamp16(b * 2048.0)};
}

std::array<coefficient_pair, 8> fit_coefficients(const std::vector<std::int16_t>& samples)
{
  // The fixed pairs predict zero, the last sample again, and the line through the last two, 2 * h1
  // - h2.
  std::array<coefficient_pair, 8> pairs{{{0, 0}, {2048, 0}, {4096, -2048}}};
  // Multiplying before dividing makes the stretches meet without gaps: 14 samples are cut at 2, 5,
  // 8 and 11.
  for (std::size_t k = 0; k < 5; ++k)
    pairs[3 + k] = fit_predictor(samples, samples.size() * k / 5, samples.size() * (k + 1) / 5);
  return pairs;
}

// The best trial so far for one frame. h1 and h2 are the decoded history after its last sample,
// from which the next frame starts.
struct frame_choice
{
  // Infinity lets the first trial win whatever its error.
  double error = std::numeric_limits<double>::infinity();
  int pair = 0;
  int scale = 0;
  int nibbles[adpcm_frame_samples] = {};
  int h1 = 0;
  int h2 = 0;
};

// Only the first `real` samples count: the rest pad the last frame past the samples' end.
void try_frame(const std::int16_t* x, int real, const coefficient_pair& c, int pair, int scale, int h1, int h2,
               frame_choice& best)
{
  frame_choice trial;
  trial.pair = pair;
  trial.scale = scale;
  trial.error = 0.0;
  for (int i = 0; i < adpcm_frame_samples; ++i) {
    const double predicted = (static_cast<double>(c[0]) * h1 + static_cast<double>(c[1]) * h2) / 2048.0;
    // A nibble is a signed 4-bit number, hence -8 to 7. At scale 3 a step is 8, so a difference of
    // 50 gives 6.25 and is stored as 6.
    const int n = std::clamp(static_cast<int>(std::lround((x[i] - predicted) / std::ldexp(1.0, scale))), -8, 7);
    // The next prediction must rest on the decoded value. With x[i] as history, the rounding
    // errors would go unseen here and build up in the decoder.
    const int y = adpcm_decode_sample(n, scale, c[0], c[1], h1, h2);
    if (i < real)
      trial.error += static_cast<double>(x[i] - y) * (x[i] - y);
    trial.nibbles[i] = n;
    h2 = h1;
    h1 = y;
  }
  trial.h1 = h1;
  trial.h2 = h2;
  // On a tie the earlier trial stays, so the lower pair number wins, then the lower scale.
  if (trial.error < best.error)
    best = trial;
}

// The smallest scale whose nibbles reach the frame's largest prediction error.
int scale_for(const std::int16_t* x, int real, const coefficient_pair& c, int h1, int h2)
{
  double largest = 0.0;
  for (int i = 0; i < real; ++i) {
    const double predicted = (static_cast<double>(c[0]) * h1 + static_cast<double>(c[1]) * h2) / 2048.0;
    largest = std::max(largest, std::fabs(x[i] - predicted));
    // The source samples serve as history, because decoded ones depend on the scale still being
    // sought. The result is therefore an estimate, and encode_adpcm also tries the scales next to
    // it.
    h2 = h1;
    h1 = x[i];
  }
  int scale = 0;
  // An error of 100 is beyond 7 * 8 = 56 but within 7 * 16 = 112, which gives scale 4. The factor
  // is 7 because a positive nibble ends there.
  while (scale < max_scale && 7.0 * std::ldexp(1.0, scale) < largest)
    ++scale;
  return scale;
}

}

adpcm_encoding encode_adpcm(const std::vector<std::int16_t>& samples, std::int16_t yn1, std::int16_t yn2)
{
  adpcm_encoding out{};
  out.params.yn1 = yn1;
  out.params.yn2 = yn2;
  const std::array<coefficient_pair, 8> pairs = fit_coefficients(samples);
  for (int p = 0; p < 8; ++p) {
    out.params.coefficients[2 * p] = static_cast<std::int16_t>(pairs[p][0]);
    out.params.coefficients[2 * p + 1] = static_cast<std::int16_t>(pairs[p][1]);
  }
  // Rounds up, so 15 samples take 2 frames.
  const std::size_t frames = (samples.size() + adpcm_frame_samples - 1) / adpcm_frame_samples;
  out.frames.assign(frames * adpcm_frame_bytes, 0);
  int h1 = yn1, h2 = yn2;
  for (std::size_t f = 0; f < frames; ++f) {
    std::int16_t x[adpcm_frame_samples] = {};
    const int real = static_cast<int>(std::min<std::size_t>(adpcm_frame_samples, samples.size() - f * adpcm_frame_samples));
    for (int i = 0; i < real; ++i)
      x[i] = samples[f * adpcm_frame_samples + i];
    frame_choice best;
    for (int p = 0; p < 8; ++p) {
      const int around = scale_for(x, real, pairs[p], h1, h2);
      for (int scale = std::max(0, around - 1); scale <= std::min(max_scale, around + 1); ++scale)
        try_frame(x, real, pairs[p], p, scale, h1, h2, best);
    }
    unsigned char* frame = out.frames.data() + f * adpcm_frame_bytes;
    // The frame's first byte holds both choices: pair 3 with scale 4 gives 0x34.
    frame[0] = static_cast<unsigned char>(best.pair << 4 | best.scale);
    // Even samples take the high half of a byte and odd ones the low half; -3 is masked to 13. The
    // |= relies on the zeros that assign put there.
    for (int i = 0; i < adpcm_frame_samples; ++i)
      frame[1 + i / 2] |= static_cast<unsigned char>((best.nibbles[i] & 15) << (i % 2 ? 0 : 4));
    h1 = best.h1;
    h2 = best.h2;
  }
  // The first frame's header byte, or 0 when there are no samples and so no frame to read.
  const std::uint16_t first = out.frames.empty() ? 0 : out.frames[0];
  out.params.pred_scale = first;
  out.loop = {first, 0, 0};
  return out;
}

std::vector<std::int16_t> decode_adpcm(const adpcm_encoding& encoded, std::size_t count)
{
  std::vector<std::int16_t> out;
  int h1 = encoded.params.yn1, h2 = encoded.params.yn2;
  // Stops at the end of the frames when count asks for more. Sample 13 still reads the frame at
  // byte 0, sample 14 the one at byte 8. The caller's count is what cuts off the last frame's
  // padding.
  for (std::size_t i = 0; i < count && i / adpcm_frame_samples * adpcm_frame_bytes < encoded.frames.size(); ++i) {
    const int y = console::audio::adpcm_decode_frame_sample(encoded.frames.data(), static_cast<std::uint32_t>(i),
                                                            encoded.params.coefficients, h1, h2);
    out.push_back(static_cast<std::int16_t>(y));
    h2 = h1;
    h1 = y;
  }
  return out;
}

namespace {

// Expects a zeroed record: the name is copied up to 63 bytes, so the zero at byte 63 ends a
// full-length one, and bytes not written here keep their zeros.
void put_record(unsigned char* r, const sound_bank_source& s, std::uint32_t offset, std::uint32_t end,
                const adpcm_encoding& e)
{
  std::strncpy(reinterpret_cast<char*>(r), s.name.c_str(), 63);
  put_be_u32(r + 0x40, s.flags);
  put_be_u32(r + 0x44, offset);
  put_be_u32(r + 0x48, end);
  put_be_u32(r + 0x4C, s.rate);
  put_be_u32(r + 0x50, static_cast<std::uint32_t>(s.type));
  put_be_f32(r + 0x54, s.volume);
  for (int i = 0; i < 16; ++i)
    put_be_u16(r + 0x58 + 2 * i, static_cast<std::uint16_t>(e.params.coefficients[i]));
  put_be_u16(r + 0x78, e.params.gain);
  put_be_u16(r + 0x7A, e.params.pred_scale);
  put_be_u16(r + 0x7C, static_cast<std::uint16_t>(e.params.yn1));
  put_be_u16(r + 0x7E, static_cast<std::uint16_t>(e.params.yn2));
  put_be_u16(r + 0x80, e.loop.pred_scale);
  put_be_u16(r + 0x82, static_cast<std::uint16_t>(e.loop.yn1));
  put_be_u16(r + 0x84, static_cast<std::uint16_t>(e.loop.yn2));
}

}

sound_bank write_sound_bank(const std::vector<sound_bank_source>& sources)
{
  sound_bank bank;
  bank.sound_list.assign(0x40 + record_bytes * sources.size(), '\0');
  auto* list = reinterpret_cast<unsigned char*>(bank.sound_list.data());
  std::memcpy(list, "SOND", 4);
  put_be_u32(list + 4, 0x00030000);
  put_be_u32(list + 0x28, static_cast<std::uint32_t>(sources.size()));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const sound_bank_source& s = sources[i];
    unsigned char* record = list + 0x40 + record_bytes * i;
    // Comes before the has_data test, so a stream source gets its file whatever has_data says. Its
    // record carries zeros for offset, end and coefficients, since each stream file holds its own.
    if (s.flags & SOX_FLAG_STREAM) {
      put_record(record, s, 0, 0, adpcm_encoding{});
      bank.streams.emplace_back(s.name + ".adp", write_stream(s.left, s.right.empty() ? s.left : s.right, s.rate));
      continue;
    }
    // An empty source must not go on, as size() - 1 below would wrap round.
    if (!s.has_data || s.left.empty()) {
      put_record(record, s, SOX_NO_SAMPLE_DATA, 0, adpcm_encoding{});
      continue;
    }
    const adpcm_encoding e = encode_adpcm(s.left);
    const auto offset = static_cast<std::uint32_t>(bank.audio_image.size());
    bank.audio_image.append(reinterpret_cast<const char*>(e.frames.data()), e.frames.size());
    // Padding to 32 bytes keeps the next offset aligned. 70 samples make 5 frames, 40 bytes, so
    // the next source begins 64 bytes on.
    bank.audio_image.resize((bank.audio_image.size() + 31) / 32 * 32, '\0');
    // The end is the index of the last sample, not a count: 69 for 70 samples.
    put_record(record, s, offset, static_cast<std::uint32_t>(s.left.size() - 1), e);
  }
  return bank;
}

std::string write_stream(const std::vector<std::int16_t>& left, const std::vector<std::int16_t>& right,
                         std::uint32_t rate)
{
  const std::size_t samples = std::max(left.size(), right.size());
  std::vector<std::int16_t> l = left, r = right;
  // The shorter channel is filled up with silence, so both encode to the same number of frames and
  // can be interleaved below.
  l.resize(samples);
  r.resize(samples);
  const adpcm_encoding el = encode_adpcm(l), er = encode_adpcm(r);
  std::string out(console::audio::stream_header_bytes, '\0');
  auto* h = reinterpret_cast<unsigned char*>(out.data());
  std::memcpy(h, console::audio::stream_signature, 4);
  put_be_u32(h + 4, console::audio::stream_version);
  put_be_u32(h + 8, rate);
  put_be_u32(h + 12, static_cast<std::uint32_t>(samples));
  for (int i = 0; i < 16; ++i) {
    put_be_u16(h + 0x10 + 2 * i, static_cast<std::uint16_t>(el.params.coefficients[i]));
    put_be_u16(h + 0x30 + 2 * i, static_cast<std::uint16_t>(er.params.coefficients[i]));
  }
  // Frames alternate, 8 bytes of the left channel and then 8 of the right.
  for (std::size_t f = 0; f < el.frames.size() / adpcm_frame_bytes; ++f) {
    out.append(reinterpret_cast<const char*>(el.frames.data() + f * adpcm_frame_bytes), adpcm_frame_bytes);
    out.append(reinterpret_cast<const char*>(er.frames.data() + f * adpcm_frame_bytes), adpcm_frame_bytes);
  }
  return out;
}

std::vector<std::int16_t> make_tone(const std::vector<float>& frequencies, float seconds, std::uint32_t rate,
                                    float amplitude, float decay)
{
  const auto count = static_cast<std::size_t>(std::lround(static_cast<double>(seconds) * rate));
  std::vector<std::int16_t> out(count);
  // Equal shares keep the sum within -1 to 1, so amplitude bounds the peak however many tones
  // there are. No frequencies give silence of the asked length.
  const double share = frequencies.empty() ? 0.0 : 1.0 / static_cast<double>(frequencies.size());
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0.0;
    for (float f : frequencies)
      v += std::sin(2.0 * std::numbers::pi * f * t) * share;
    out[i] = static_cast<std::int16_t>(clamp16(v * amplitude * std::exp(-static_cast<double>(decay) * t)));
  }
  return out;
}

sound_bank_source short_tone_source(const char* name, std::uint32_t flags, float frequency, float amplitude)
{
  sound_bank_source s;
  s.name = name;
  s.flags = flags;
  // At the default 32,000 Hz this is 1,600 samples.
  s.left = make_tone({frequency}, 0.05f, s.rate, amplitude);
  return s;
}

namespace {

std::uint32_t le32(const unsigned char* p)
{
  // The top byte is cast first, since shifting it as an int could reach the sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t le16(const unsigned char* p)
{
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}

bool read_wav(const std::string& bytes, std::vector<std::int16_t>& left, std::vector<std::int16_t>& right,
              std::uint32_t& rate, std::string& error)
{
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  int channels = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = le32(b + at + 4);
    const std::size_t body = at + 8;
    // Compares with what is left, not body + size, so a huge size cannot overflow the sum. The
    // loop condition ensures body is within the file.
    if (size > bytes.size() - body) {
      error = "a chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(b + at, "fmt ", 4) == 0 && size >= 16) {
      channels = le16(b + body + 2);
      rate = le32(b + body + 4);
      if (le16(b + body) != 1 || le16(b + body + 14) != 16 || (channels != 1 && channels != 2)) {
        error = "only 16-bit PCM, mono or stereo, is read";
        return false;
      }
    } else if (std::memcmp(b + at, "data", 4) == 0) {
      if (channels == 0) {
        error = "the data comes before its format";
        return false;
      }
      // Division drops an incomplete last frame: 10 bytes of stereo give 2 frames.
      const std::size_t frames = size / (2 * channels);
      left.resize(frames);
      // An empty right channel is how callers recognise mono.
      right.resize(channels == 2 ? frames : 0);
      for (std::size_t i = 0; i < frames; ++i) {
        left[i] = static_cast<std::int16_t>(le16(b + body + 2 * channels * i));
        if (channels == 2)
          right[i] = static_cast<std::int16_t>(le16(b + body + 4 * i + 2));
      }
      return true;
    }
    // Chunks are padded to an even length, so one of 5 bytes moves on by 6.
    at = body + size + (size & 1);
  }
  error = "no data chunk";
  return false;
}

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
  std::vector<std::string> parts;
  std::stringstream in(text);
  // A trailing separator adds no empty part, but two in a row do, and parse_flags refuses an empty
  // flag.
  for (std::string part; std::getline(in, part, separator);)
    parts.push_back(part);
  return parts;
}

bool parse_flags(const std::string& text, std::uint32_t& flags)
{
  flags = 0;
  if (text == "-")
    return true;
  for (const std::string& flag : split(text, ',')) {
    if (flag == "loop")
      flags |= SOX_FLAG_LOOP;
    else if (flag == "stream")
      flags |= SOX_FLAG_STREAM;
    else
      return false;
  }
  return true;
}

bool read_file(const std::filesystem::path& path, std::string& bytes)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return static_cast<bool>(in);
}

// The samples of a "tone" or "wav" line, after its first five fields.
bool read_samples(std::istringstream& fields, const std::filesystem::path& folder, sound_bank_source& s,
                  std::string& why)
{
  std::string kind;
  fields >> kind;
  if (kind == "tone") {
    std::string frequencies;
    float seconds = 0, amplitude = 0, decay = 0;
    if (!(fields >> frequencies >> seconds >> amplitude) || seconds <= 0 || seconds > 600) {
      why = "a tone needs its frequencies, seconds (up to 600) and amplitude";
      return false;
    }
    // Optional: a line that ends here leaves decay at 0, a steady tone.
    fields >> decay;
    std::vector<float> hz;
    // stof throws on text that is no number; read_sound_listing catches it and reports the line.
    for (const std::string& f : split(frequencies, ','))
      hz.push_back(std::stof(f));
    s.left = make_tone(hz, seconds, s.rate, amplitude, decay);
    return true;
  }
  if (kind == "wav") {
    std::string file, bytes;
    fields >> file;
    std::uint32_t rate = 0;
    // s.rate already holds the listed rate, so the file's own goes into a local for the comparison
    // below.
    if (!read_file(folder / file, bytes) || !read_wav(bytes, s.left, s.right, rate, why)) {
      why = "cannot read WAV file '" + file + "'" + (why.empty() ? "" : ": " + why);
      return false;
    }
    if (rate != s.rate) {
      why = "the WAV file '" + file + "' is not at the listed rate";
      return false;
    }
    // Only a stream keeps two channels; others are averaged to mono. The sum is an int, so 30000
    // and 20000 give 25000 without overflow.
    if (!(s.flags & SOX_FLAG_STREAM) && !s.right.empty()) {
      for (std::size_t i = 0; i < s.left.size(); ++i)
        s.left[i] = static_cast<std::int16_t>((s.left[i] + s.right[i]) / 2);
      s.right.clear();
    }
    return true;
  }
  why = "the source is neither \"tone\" nor \"wav\"";
  return false;
}

}

bool read_sound_listing(const std::string& text, const std::filesystem::path& folder,
                        std::vector<sound_bank_source>& sources, std::string& error)
{
  int number = 0;
  for (const std::string& line : split(text, '\n')) {
    // Counts blank and comment lines too, so the error names the line as an editor shows it.
    ++number;
    std::istringstream fields(line);
    std::string name, type, flags;
    if (!(fields >> name) || name[0] == '#')
      continue;
    sound_bank_source s;
    s.name = name;
    std::string why;
    try {
      // Each test runs only if those before it passed. The fields must be read in this order, as
      // read_samples continues from the same stream.
      if (!(fields >> type >> flags >> s.rate >> s.volume))
        why = "a source needs a name, type, flags, rate and volume";
      else if (name.size() > 63)
        why = "the name is longer than 63 characters";
      else if ((s.type = soxSourceTypeStringToEnum(type.c_str())) == SOX_TYPE_NA)
        why = "unknown source type '" + type + "'";
      else if (!parse_flags(flags, s.flags))
        why = "unknown flags '" + flags + "'";
      else if (s.rate < 8000 || s.rate > 48000)
        why = "the rate is outside 8,000 to 48,000 Hz";
      else
        read_samples(fields, folder, s, why);
    } catch (const std::exception&) {
      why = "a number does not read";
    }
    // A non-empty reason is the sole sign of failure here, so each failing path in read_samples
    // has to set one.
    if (!why.empty()) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    // Sources are appended to what the caller passed, and those of earlier lines stay there when a
    // later line fails.
    sources.push_back(std::move(s));
  }
  return true;
}
