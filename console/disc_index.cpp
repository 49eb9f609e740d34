#include "console/disc_index.h"

#include "console/root_path.h"

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include <emmintrin.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace console {

namespace fs = std::filesystem;

int open_beneath(int directory, const char* relative, int flags)
{
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long opened = syscall(SYS_openat2, directory, relative, &how, sizeof how);
  // Some sandboxes refuse the call itself with EPERM rather than ENOSYS.
  if (opened >= 0 || (errno != ENOSYS && errno != EPERM))
    return static_cast<int>(opened);
  return ::openat(directory, relative, flags | O_NOFOLLOW);
}

descriptor& descriptor::operator=(descriptor&& other) noexcept
{
  if (this != &other) {
    const int taken = other.release();
    if (fd >= 0)
      ::close(fd);
    fd = taken;
  }
  return *this;
}

descriptor::~descriptor()
{
  if (fd >= 0)
    ::close(fd);
}

int descriptor::release()
{
  const int held = fd;
  fd = -1;
  return held;
}

namespace {

// Folders whose descriptors the index holds, so that a disc of many folders leaves the
// program descriptors to spare; files in the others open by their path below the directory.
constexpr std::size_t held_folder_limit = 256;

// ASCII letters only, as the C locale the program runs in folds them.
void append_folded(std::string& out, std::string_view part)
{
  const std::size_t from = out.size();
  out.resize(from + part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    out[from + i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
}

// Room after a folded key kept for whole-block stores and whole-word reads.
constexpr std::size_t disc_key_slack = 16;
// Paths up to this long are folded on the stack.
constexpr std::size_t disc_stack_key_room = 512;

constexpr std::uint64_t path_hash_mix = 0xff51afd7ed558ccdULL;

// The state of a folded path's hash after its whole eight-byte words.
std::uint64_t hash_whole_words(const char* key, std::size_t size)
{
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ size;
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, key + at, 8);
    hash = (hash ^ word) * path_hash_mix;
    hash ^= hash >> 32;
  }
  return hash;
}

// The hash given the key's last bytes past its whole words, little-endian, zero above them.
std::uint32_t hash_with_tail(std::uint64_t hash, std::uint64_t tail)
{
  hash = (hash ^ tail) * path_hash_mix;
  return static_cast<std::uint32_t>(hash ^ (hash >> 29));
}

// A hash of a folded path, eight bytes a step.
std::uint32_t hash_of(std::string_view key)
{
  const std::size_t whole = key.size() & ~std::size_t{7};
  std::uint64_t tail = 0;
  for (std::size_t byte = 0; whole + byte < key.size(); ++byte)
    tail |= std::uint64_t{static_cast<unsigned char>(key[whole + byte])} << (8 * byte);
  return hash_with_tail(hash_whole_words(key.data(), key.size()), tail);
}

// As hash_of, for a key followed by disc_key_slack bytes that may be read: the tail is one read.
std::uint32_t hash_of_padded(const char* key, std::size_t size)
{
  const std::size_t whole = size & ~std::size_t{7};
  std::uint64_t tail = 0;
  if (whole < size) {
    std::memcpy(&tail, key + whole, 8);
    tail &= ~std::uint64_t{0} >> (64 - 8 * (size - whole));
  }
  return hash_with_tail(hash_whole_words(key, size), tail);
}

// The folded key of a console path that starts at no root or drive, component by component,
// its components as for_each_console_path_component gives them joined by '/', into `out`,
// which has room for the path and one byte more; its length, 0 for a path holding ".." or
// without components.
std::size_t fold_each_component(std::string_view path, char* out)
{
  // Each component is followed by one '/', which the path's separators (or its end) pay for.
  std::size_t length = 0;
  std::size_t part = 0;  // where the component being read starts
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '/';
    if (c != '/' && c != '\\') {
      out[length++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      continue;
    }
    const std::size_t size = length - part;
    if (size == 2 && out[part] == '.' && out[part + 1] == '.')
      return 0;
    if (size == 0 || (size == 1 && out[part] == '.')) {
      length = part;
      continue;
    }
    out[length++] = '/';
    part = length;
  }
  return length == 0 ? 0 : length - 1;
}

// Where a block of up to 16 path bytes holds separators and dots.
struct block_marks {
  unsigned slashes;
  unsigned dots;
};

// Folds the 16 bytes at `at` where they lie, of which the first `count` are the path's:
// ASCII capitals to lower case, '\\' to '/'.
block_marks fold_block(char* at, std::size_t count)
{
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i back = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  const __m128i slash = _mm_or_si128(back, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')));
  bytes = _mm_xor_si128(bytes, _mm_and_si128(back, _mm_set1_epi8('\\' ^ '/')));
  // 'A'..'Z' moved to the bottom of the signed range, where nothing else lies.
  const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
  const __m128i capital = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + ('Z' - 'A' + 1))));
  bytes = _mm_add_epi8(bytes, _mm_and_si128(capital, _mm_set1_epi8('a' - 'A')));
  const unsigned held = count >= 16 ? 0xffffu : (1u << count) - 1;
  const block_marks marks{static_cast<unsigned>(_mm_movemask_epi8(slash)) & held,
                          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) & held};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
  return marks;
}

// As fold_each_component, sixteen bytes a step, into `out`, which has room for the path and
// disc_key_slack bytes more: a path none of whose components is empty or starts with a dot is its
// key folded; any other goes component by component.
std::size_t fold_whole_path(std::string_view path, char* out)
{
  if (path.empty() || path.front() == '/' || path.front() == '\\' || (path.size() >= 2 && path[1] == ':'))
    return 0;
  std::memcpy(out, path.data(), path.size());
  std::memset(out + path.size(), 0, disc_key_slack);
  unsigned starts_next = 1;  // whether the next byte starts a component
  for (std::size_t at = 0; at < path.size(); at += 16) {
    const std::size_t count = std::min<std::size_t>(16, path.size() - at);
    const block_marks marks = fold_block(out + at, count);
    const unsigned starts = marks.slashes << 1 | starts_next;
    if (starts & (marks.slashes | marks.dots))
      return fold_each_component(path, out);
    starts_next = marks.slashes >> (count - 1) & 1;
  }
  return starts_next == 0 ? path.size() : fold_each_component(path, out);
}

std::string folded_path(const std::string& folded_dir, std::string_view name)
{
  std::string out = folded_dir;
  if (!out.empty())
    out.push_back('/');
  append_folded(out, name);
  return out;
}

struct listed_name {
  std::string name;
  fs::file_type type;
  std::int64_t size;  // of a regular file
  file_identity identity;  // of a regular file
};

file_identity identity_of(const struct stat& measured)
{
  return {static_cast<std::uint64_t>(measured.st_dev), static_cast<std::uint64_t>(measured.st_ino)};
}

fs::file_type type_of_mode(mode_t mode)
{
  if (S_ISLNK(mode))
    return fs::file_type::symlink;
  if (S_ISDIR(mode))
    return fs::file_type::directory;
  return S_ISREG(mode) ? fs::file_type::regular : fs::file_type::unknown;
}

// A name as the listing gave it; a file is measured (the disc does not change while it is
// mounted, so opening it needs no look at it), and so is a name the host's listing gave no type.
listed_name listed(int listing, const dirent64& entry)
{
  listed_name out{entry.d_name, fs::file_type::unknown, 0, {}};
  switch (entry.d_type) {
  case DT_LNK:
    out.type = fs::file_type::symlink;
    return out;
  case DT_DIR:
    out.type = fs::file_type::directory;
    return out;
  case DT_REG:
  case DT_UNKNOWN: {
    struct stat measured {};
    if (fstatat(listing, entry.d_name, &measured, AT_SYMLINK_NOFOLLOW) != 0) {
      out.type = fs::file_type::not_found;
      return out;
    }
    out.type = type_of_mode(measured.st_mode);
    out.size = measured.st_size;
    out.identity = identity_of(measured);
    return out;
  }
  default:
    return out;
  }
}

// The names of the directory open as `listing` but "." and "..", in byte order, so that
// entry numbers do not depend on the host's listing order; none when it cannot be read.
// The descriptor is read through: it is kept for opening, never for listing again.
std::vector<listed_name> list_directory(int listing)
{
  std::vector<listed_name> names;
  // Not cleared: only the bytes the host fills are read.
  constexpr std::size_t buffer_size = 32 * 1024;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
  for (;;) {
    const ssize_t got = listing >= 0 ? getdents64(listing, buffer.get(), buffer_size) : -1;
    if (got <= 0)
      break;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      dirent64 entry{};
      constexpr std::size_t fixed = offsetof(dirent64, d_name);
      const std::size_t left = static_cast<std::size_t>(got) - at;
      std::memcpy(&entry, buffer.get() + at, std::min(left, sizeof entry));
      if (entry.d_reclen <= fixed || entry.d_reclen > left || entry.d_reclen > sizeof entry)
        return names;
      entry.d_name[entry.d_reclen - fixed - 1] = 0;
      at += entry.d_reclen;
      const std::string_view name = entry.d_name;
      if (name != "." && name != "..")
        names.push_back(listed(listing, entry));
    }
  }
  std::sort(names.begin(), names.end(), [](const listed_name& a, const listed_name& b) { return a.name < b.name; });
  return names;
}

std::string joined(const std::string& dir, const std::string& name)
{
  return dir.back() == '/' ? dir + name : dir + '/' + name;
}

}  // namespace

disc_index::disc_index(const fs::path& root)
{
  std::error_code ec;
  if (root.empty())
    return;
  const fs::path listed = fs::canonical(root, ec);
  if (ec || !fs::is_directory(listed, ec))
    return;
  descriptor top(::open(listed.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.get() < 0)
    return;
  base = listed;
  folders.push_back(std::move(top));
  std::vector<std::string> walking{base.native()};
  walk(base.native(), root_descriptor(), 0, 0, "", walking);
}

std::string disc_index::relative(const std::string& host) const
{
  const std::string& root = base.native();
  return host.substr(root.size() + (root.back() == '/' ? 0 : 1));
}

void disc_index::walk(const std::string& dir, int listing, std::int32_t folder, std::int32_t at,
                      const std::string& folded_dir, std::vector<std::string>& walking)
{
  for (const listed_name& entry : list_directory(listing)) {
    std::string real = joined(dir, entry.name);
    fs::file_type type = entry.type;
    std::int64_t size = entry.size;
    file_identity identity = entry.identity;
    std::int32_t held_in = folder;
    // Links are looked through.
    if (type == fs::file_type::symlink) {
      std::error_code ec;
      const fs::path resolved = fs::canonical(real, ec);
      struct stat measured {};
      if (ec || !lies_below(base, resolved) || ::stat(resolved.c_str(), &measured) != 0)
        continue;
      type = type_of_mode(measured.st_mode);
      size = measured.st_size;
      identity = identity_of(measured);
      real = resolved.native();
      held_in = -1;
    }
    const std::string folded = folded_path(folded_dir, entry.name);
    if (type == fs::file_type::directory) {
      if (std::find(walking.begin(), walking.end(), real) != walking.end())
        continue;
      const std::int32_t sub = add(at, entry.name, -1, folded);
      // Opened as listed, through no link: the folder stays the one listed.
      descriptor opened(open_beneath(root_descriptor(), relative(real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      const int sub_listing = opened.get();
      std::int32_t sub_folder = -1;
      if (sub_listing >= 0 && folders.size() < held_folder_limit) {
        sub_folder = static_cast<std::int32_t>(folders.size());
        folders.push_back(std::move(opened));
      }
      walking.push_back(real);
      walk(real, sub_listing, sub_folder, sub, folded, walking);
      walking.pop_back();
    } else if (type == fs::file_type::regular) {
      add_file(at, entry.name, std::move(real), size, identity, held_in, folded);
    }
  }
}

void disc_index::add_file(std::int32_t parent, const std::string& name, std::string host, std::int64_t size,
                          file_identity identity, std::int32_t folder, const std::string& folded)
{
  const auto entry = static_cast<std::int32_t>(files.size());
  add(parent, name, entry, folded);
  // Folding keeps a name's length, so its folded form ends the folded path.
  add_name(std::string_view(folded).substr(folded.size() - name.size()), entry);
  const auto name_at = static_cast<std::uint32_t>(host.rfind('/') + 1);
  files.push_back(listed_file{std::move(host), size, identity, folder, name_at});
}

std::int32_t disc_index::add(std::int32_t parent, const std::string& name, std::int32_t entry,
                             const std::string& folded)
{
  const auto id = static_cast<std::int32_t>(nodes.size());
  nodes.push_back(node{parent, name, entry, -1});
  if ((taken_slots + 1) * 2 > slots.size())
    grow_slots(slots);
  const std::uint32_t hash = hash_of(folded);
  slot& named = slots[slot_of(slots, folded, hash)];
  if (named.first < 0) {
    named = slot{hash, id, entry, static_cast<std::uint32_t>(keys.size()), static_cast<std::uint32_t>(folded.size())};
    keys += folded;
    ++taken_slots;
    return id;
  }
  std::int32_t last = named.first;
  while (nodes[static_cast<size_t>(last)].twin >= 0)
    last = nodes[static_cast<size_t>(last)].twin;
  nodes[static_cast<size_t>(last)].twin = id;
  case_twins = true;
  return id;
}

void disc_index::add_name(std::string_view folded_name, std::int32_t entry)
{
  if ((taken_name_slots + 1) * 2 > name_slots.size())
    grow_slots(name_slots);
  const std::uint32_t hash = hash_of(folded_name);
  slot& named = name_slots[slot_of(name_slots, folded_name, hash)];
  if (named.first >= 0)
    return;
  named = slot{hash, entry, entry, static_cast<std::uint32_t>(keys.size()), static_cast<std::uint32_t>(folded_name.size())};
  keys += folded_name;
  ++taken_name_slots;
}

std::size_t disc_index::slot_of(const std::vector<slot>& table, std::string_view folded, std::uint32_t hash) const
{
  const std::size_t mask = table.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const slot& here = table[at];
    if (here.first < 0 || (here.hash == hash && here.key_length == folded.size() &&
                           std::memcmp(keys.data() + here.key_at, folded.data(), folded.size()) == 0))
      return at;
  }
}

std::int32_t disc_index::first_named(std::string_view folded) const
{
  return slots[slot_of(slots, folded, hash_of(folded))].first;
}

void disc_index::grow_slots(std::vector<slot>& table)
{
  std::vector<slot> grown(table.size() * 2);
  const std::size_t mask = grown.size() - 1;
  for (const slot& taken : table) {
    if (taken.first < 0)
      continue;
    std::size_t at = taken.hash & mask;
    while (grown[at].first >= 0)
      at = (at + 1) & mask;
    grown[at] = taken;
  }
  table = std::move(grown);
}

bool disc_index::add_written(const fs::path& file)
{
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  if (ec || base.empty() || !lies_below(base, real) || !fs::is_regular_file(real, ec))
    return false;
  std::int32_t at = 0;
  std::string folded;
  const fs::path relative = real.lexically_relative(base);
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    const std::string name = part->string();
    folded = folded_path(folded, name);
    const bool last = std::next(part) == relative.end();
    const std::int32_t found = child(at, name, folded);
    if (found >= 0 && last) {
      const std::int32_t entry = nodes[static_cast<size_t>(found)].entry;
      if (entry >= 0) {
        listed_file& written = files[static_cast<size_t>(entry)];
        written.size = -1;
        written.identity = {};
      }
      return false;
    }
    if (found >= 0) {
      at = found;
    } else if (last) {
      add_file(at, name, real.native(), -1, {}, -1, folded);
    } else {
      at = add(at, name, -1, folded);
    }
  }
  return true;
}

std::int32_t disc_index::child(std::int32_t parent, const std::string& name, const std::string& folded) const
{
  for (std::int32_t id = first_named(folded); id >= 0; id = nodes[static_cast<size_t>(id)].twin)
    if (nodes[static_cast<size_t>(id)].parent == parent && nodes[static_cast<size_t>(id)].name == name)
      return id;
  return -1;
}

std::int32_t disc_index::find(std::string_view path) const
{
  if (case_twins) {
    const std::optional<std::vector<std::string_view>> parts = console_path_components(path);
    return parts && !parts->empty() ? find_by_components(*parts) : -1;
  }
  // Built in place, for the look-up that every file open makes.
  if (path.size() <= disc_stack_key_room) {
    char key[disc_stack_key_room + disc_key_slack];
    return find_folded(path, key);
  }
  std::string key(path.size() + disc_key_slack, '\0');
  return find_folded(path, key.data());
}

std::int32_t disc_index::find_folded(std::string_view path, char* key) const
{
  const std::size_t length = fold_whole_path(path, key);
  if (length == 0)
    return -1;
  return slots[slot_of(slots, {key, length}, hash_of_padded(key, length))].entry;
}

bool disc_index::holds_file_named(std::string_view name) const
{
  if (name.empty() || name == "." || name == "..")
    return true;
  if (name.size() <= disc_stack_key_room) {
    char key[disc_stack_key_room + disc_key_slack];
    return holds_folded_name(name, key);
  }
  std::string key(name.size() + disc_key_slack, '\0');
  return holds_folded_name(name, key.data());
}

bool disc_index::holds_folded_name(std::string_view name, char* key) const
{
  std::memcpy(key, name.data(), name.size());
  std::memset(key + name.size(), 0, disc_key_slack);
  for (std::size_t at = 0; at < name.size(); at += 16)
    if (fold_block(key + at, name.size() - at).slashes)
      return true;
  return name_slots[slot_of(name_slots, {key, name.size()}, hash_of_padded(key, name.size()))].first >= 0;
}

// Directory by directory, as a listing would be searched.
std::int32_t disc_index::find_by_components(const std::vector<std::string_view>& parts) const
{
  std::int32_t at = 0;
  std::string key;
  for (std::string_view part : parts) {
    key = folded_path(key, part);
    std::int32_t best = -1;
    for (std::int32_t id = first_named(key); id >= 0; id = nodes[static_cast<size_t>(id)].twin) {
      const node& n = nodes[static_cast<size_t>(id)];
      if (n.parent != at)
        continue;
      if (n.name == part) {
        best = id;
        break;
      }
      if (best < 0 || n.name < nodes[static_cast<size_t>(best)].name)
        best = id;
    }
    if (best < 0)
      return -1;
    at = best;
  }
  return nodes[static_cast<size_t>(at)].entry;
}

}  // namespace console
