/*
 * Parses a text description into an anim_desc tree and, separately, turns such a tree into a
 * big-endian image. The image holds a 32-byte header, one 64-byte record per node, then the
 * tracks. Records refer to each other by index and to tracks by byte offset from the start of the
 * image, with 0 meaning none. All records are laid out before any track, so each track's offset
 * can be patched in once it is known.
 */
#include "tools/anim_writer.h"

#include "console/byte_order.h"
#include "core/pstring.h"

#include "core/error.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
// Points into the caller's description, which must outlive the list. Index 0 can mean "none"
// because record 0 is a root and so is nobody's child or sibling; roots are not linked to each
// other, only counted in the header.
struct flat_node
{
  const anim_desc::node* desc;
  std::uint32_t child = 0;
  std::uint32_t sibling = 0;
};

// Roots take the first records, as the format asks; their descendants follow.
void flatten_children(const anim_desc::node& parent, std::uint32_t parent_index, std::vector<flat_node>& out)
{
  std::uint32_t previous = 0;
  std::vector<std::uint32_t> mine;
  for (const auto& child : parent.children)
  {
    const auto index = static_cast<std::uint32_t>(out.size());
    out.push_back({&child});
    if (previous)
      out[previous].sibling = index;
    else
      out[parent_index].child = index;
    previous = index;
    mine.push_back(index);
  }
  // Descends only after all the children are placed, which keeps siblings adjacent. Root A with
  // children B and C, and D under B, gives A0 B1 C2 D3: A's child is 1, B's sibling 2 and B's
  // child 3.
  for (std::uint32_t index : mine)
    flatten_children(*out[index].desc, index, out);
}

void append32(std::vector<unsigned char>& out, std::uint32_t v)
{
  const size_t at = out.size();
  out.resize(at + 4);
  put_be_u32(out.data() + at, v);
}

void appendf(std::vector<unsigned char>& out, float v) { append32(out, std::bit_cast<std::uint32_t>(v)); }

void append16(std::vector<unsigned char>& out, std::int16_t v)
{
  const size_t at = out.size();
  out.resize(at + 2);
  put_be_u16(out.data() + at, static_cast<std::uint16_t>(v));
}

// Expects a component from -1 to 1: 1 becomes 32767 and 0.5 becomes 16384. Larger values would not
// fit 16 bits.
std::int16_t compress(float c) { return static_cast<std::int16_t>(std::lround(c * 32767.0f)); }

// A missing track writes nothing and gives offset 0, whereas a present but empty one writes a
// count of 0 and gives a real offset.
template <class K, class F>
std::uint32_t append_key_track(std::vector<unsigned char>& out, const std::optional<std::vector<K>>& keys, F write_key)
{
  if (!keys)
    return 0;
  const auto at = static_cast<std::uint32_t>(out.size());
  append32(out, static_cast<std::uint32_t>(keys->size()));
  append32(out, 0xDEADBEEF);
  for (const K& key : *keys)
    write_key(key);
  return at;
}

// Takes the record's offset, not a pointer, because appending can move the buffer.
void append_tracks(std::vector<unsigned char>& out, const anim_desc::node& node, std::uint32_t record_at)
{
  if (node.has_prs())
  {
    const auto prs = static_cast<std::uint32_t>(out.size());
    put_be_u32(out.data() + record_at + 40, prs);
    append32(out, 0);
    append32(out, node.root_motion ? 1 : 0);
    // Reserves the three track offsets, which are filled in below once the tracks have been
    // appended.
    out.resize(out.size() + 12);
    const std::uint32_t pos = append_key_track(out, node.positions, [&](const anim_desc::position_key& k) {
      appendf(out, k.time);
      appendf(out, k.value.x);
      appendf(out, k.value.y);
      appendf(out, k.value.z);
    });
    const std::uint32_t rot = append_key_track(out, node.rotations, [&](const anim_desc::rotation_key& k) {
      appendf(out, k.time);
      // Stored w first at two bytes each, so a rotation key takes 12 bytes including its time.
      for (float c : {k.value.w, k.value.x, k.value.y, k.value.z})
        append16(out, compress(c));
    });
    const std::uint32_t scale = append_key_track(out, node.scales, [&](const anim_desc::scale_key& k) {
      appendf(out, k.time);
      appendf(out, k.value);
    });
    put_be_u32(out.data() + prs + 8, pos);
    put_be_u32(out.data() + prs + 12, rot);
    put_be_u32(out.data() + prs + 16, scale);
  }
  if (node.signals)
  {
    put_be_u32(out.data() + record_at + 44, static_cast<std::uint32_t>(out.size()));
    append32(out, 0);
    append32(out, 0);
    append32(out, static_cast<std::uint32_t>(node.signals->size()));
    append32(out, 0xDEADBEEF);
    for (const auto& k : *node.signals)
    {
      appendf(out, k.time);
      append32(out, k.mask);
    }
  }
}
}  // namespace

std::vector<unsigned char> write_anim(const anim_desc& desc)
{
  std::vector<flat_node> nodes;
  for (const auto& root : desc.roots)
    nodes.push_back({&root});
  // The list grows during this loop, so the bound is the root count. The node passed by reference
  // lives in desc and stays valid when the list reallocates.
  for (std::uint32_t i = 0; i < desc.roots.size(); ++i)
    flatten_children(*nodes[i].desc, i, nodes);

  std::vector<unsigned char> out{'A', 'N', 'M', 'X'};
  append32(out, desc.version);
  append32(out, static_cast<std::uint32_t>(desc.roots.size()));
  appendf(out, desc.floor_offset);
  appendf(out, desc.duration);
  append32(out, static_cast<std::uint32_t>(nodes.size()));
  // The fields so far take 24 bytes; this zero-fills the rest of the header and every record,
  // leaving unused offsets at 0. With 3 nodes the tracks start at 32 + 192 = 224.
  out.resize(32 + 64 * nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i)
  {
    unsigned char* record = out.data() + 32 + 64 * i;
    pstring(nodes[i].desc->name.c_str()).store_be(record);
    put_be_u32(record + 32, nodes[i].child);
    put_be_u32(record + 36, nodes[i].sibling);
  }
  for (size_t i = 0; i < nodes.size(); ++i)
    append_tracks(out, *nodes[i].desc, static_cast<std::uint32_t>(32 + 64 * i));
  return out;
}

namespace
{
// Nested nodes are parsed by recursion over one shared line stream: an inner node consumes lines
// up to its own "end", then its parent carries on from there.
class desc_parser
{
public:
  explicit desc_parser(const std::string& text) : lines(text) {}

  bool failed = false;

  anim_desc parse()
  {
    anim_desc desc;
    std::string line;
    while (next(line))
    {
      std::istringstream in(line);
      std::string word;
      in >> word;
      // Read as hexadecimal with or without the 0x prefix. Each line has its own stream, so the
      // setting does not affect later numbers.
      if (word == "version")
        in >> std::hex >> desc.version;
      else if (word == "duration")
        in >> desc.duration;
      else if (word == "floor")
        in >> desc.floor_offset;
      else if (word == "node")
        desc.roots.push_back(parse_node(in));
      else
        bad("unknown line '" + line + "'");
    }
    return desc;
  }

private:
  void bad(const std::string& what)
  {
    error("animation description: %s", what.c_str());
    failed = true;
  }

  bool next(std::string& line)
  {
    while (std::getline(lines, line))
    {
      // Without a '#', find gives npos and the whole line is kept.
      line = line.substr(0, line.find('#'));
      if (line.find_first_not_of(" \t\r") != std::string::npos)
        return true;
    }
    return false;
  }

  anim_desc::node parse_node(std::istringstream& head)
  {
    anim_desc::node node;
    std::string flag;
    head >> node.name >> flag;
    if (node.name == "-")
      node.name.clear();
    node.root_motion = flag == "root_motion";
    std::string line;
    while (next(line))
    {
      std::istringstream in(line);
      std::string word;
      in >> word;
      if (word == "end")
        return node;
      // Parsing continues after an unknown line, so one run can report several mistakes.
      if (!parse_item(word, in, node))
        bad("unknown line '" + line + "'");
    }
    // Reached only when the text runs out before "end".
    bad("node '" + node.name + "' has no end");
    return node;
  }

  bool parse_item(const std::string& word, std::istringstream& in, anim_desc::node& node)
  {
    if (word == "node")
      node.children.push_back(parse_node(in));
    else if (word == "position")
    {
      anim_desc::position_key k{};
      in >> k.time >> k.value.x >> k.value.y >> k.value.z;
      with(node.positions).push_back(k);
    }
    else if (word == "rotation")
    {
      anim_desc::rotation_key k{};
      in >> k.time >> k.value.w >> k.value.x >> k.value.y >> k.value.z;
      with(node.rotations).push_back(k);
    }
    else if (word == "scale")
    {
      anim_desc::scale_key k{};
      in >> k.time >> k.value;
      with(node.scales).push_back(k);
    }
    else if (word == "signal")
    {
      // The mask is read as decimal, unlike the version.
      anim_desc::signal_key k{};
      in >> k.time >> k.mask;
      with(node.signals).push_back(k);
    }
    else if (word == "positions")
      with(node.positions);
    else if (word == "rotations")
      with(node.rotations);
    else if (word == "scales")
      with(node.scales);
    else if (word == "signals")
      with(node.signals);
    else
      return false;
    return true;
  }

  template <class T>
  static std::vector<T>& with(std::optional<std::vector<T>>& keys)
  {
    // Creates the track on first use. The plural keywords call this without adding a key, which is
    // how an empty track differs from an absent one.
    if (!keys)
      keys.emplace();
    return *keys;
  }

  std::istringstream lines;
};
}  // namespace

std::optional<anim_desc> parse_anim_desc(const std::string& text)
{
  desc_parser parser(text);
  anim_desc desc = parser.parse();
  // One bad line discards the whole description, including the parts that parsed.
  if (parser.failed)
    return std::nullopt;
  return desc;
}

// Rounds up to whole words: 5 bytes take 2 words with zero padding, while size() still answers 5.
anim_image_buffer::anim_image_buffer(const std::vector<unsigned char>& bytes)
    : words((bytes.size() + 3) / 4), byte_size(static_cast<int>(bytes.size()))
{
  std::memcpy(words.data(), bytes.data(), bytes.size());
}
