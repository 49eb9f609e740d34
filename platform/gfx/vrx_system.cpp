/*
 * Routes file, memory and fatal-error requests to the host's callbacks, or to the console where an
 * entry is empty, and keeps the two path prefixes. It also implements the name-keyed bank as a
 * skip list: walk finds a name's place and the links before it, and Insert, Delete and Search
 * build on that. Each bank needs Init before any of these three. Entries hold a caller's pointer
 * and a count, and the bank frees its own nodes but not the values.
 */
#include "platform/gfx/vrx_system.h"

#include "console/dvd.h"
#include "console/os.h"
#include "core/error.h"
#include "core/memory.h"
#include "core/random.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

vrxSystemCallbackStruct vrxSystemCallbacks;

vrxInstanceBank::alloc_func vrxInstanceBank::AllocFunc = nullptr;
vrxInstanceBank::free_func vrxInstanceBank::FreeFunc = nullptr;

namespace {

// Includes the terminating zero, so the longest accepted path has 255 characters.
constexpr std::size_t path_size = 256;

char mesh_path[path_size];
char texture_path[path_size];

void set_path(char* buffer, const char* path, const char* what)
{
  // A null path clears the prefix.
  if (!path)
    path = "";
  const std::size_t length = std::strlen(path);
  if (length >= path_size) {
    error("%s: path of %zu characters refused: %.64s...", what, length, path);
    return;
  }
  std::memcpy(buffer, path, length + 1);
}

// The disc read behind an empty read entry: the file whole, in a block of the library's.
bool read_from_disc(const char* path, vrxFileBuf* buf)
{
  console::dvd::file_info info;
  if (!console::dvd::open(path, &info))
    return false;
  const std::uint32_t length = info.length;
  // Disc reads take whole 32-byte units into a 32-byte aligned buffer, so 100 bytes are read as
  // 128. The record still reports the true length, 100.
  const std::uint32_t rounded = (length + 31) & ~31u;
  void* data = rounded ? vrxMemAlloc(rounded, 32) : nullptr;
  if (rounded && !data) {
    console::dvd::close(&info);
    return false;
  }
  // An empty file skips the read and succeeds with null data.
  const bool read = rounded == 0 || console::dvd::read_prio(&info, data, static_cast<std::int32_t>(rounded), 0, 2) >= 0;
  console::dvd::close(&info);
  if (!read) {
    vrxMemFree(data);
    return false;
  }
  buf->data = data;
  buf->size = length;
  return true;
}

int compare_names(const vrxFixedString& a, const vrxFixedString& b)
{
  // The limit matters because a 32-character key has no terminating zero.
  return std::strncmp(a.text, b.text, vrxFixedString::length);
}

}

void vrxSetSystemCallbacks(const vrxSystemCallbackStruct& callbacks)
{
  vrxSystemCallbacks = callbacks;
}

void vrxFatal(const char* format, ...)
{
  char text[1024];
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(text, sizeof text, format, args) < 0)
    text[0] = '\0';
  va_end(args);
  // If the host's handler returns, so does vrxFatal, and callers must be able to carry on from
  // there.
  if (vrxSystemCallbacks.fatal_error) {
    vrxSystemCallbacks.fatal_error(text);
    return;
  }
  console::os::panic("vrx", __LINE__, text);
}

void* vrxMemAlloc(unsigned int size, unsigned int align)
{
  // The alignment reaches only the host's entry. Allocate and free fall back separately, so a host
  // that installs one must install the other, or blocks go back to the wrong heap.
  if (vrxSystemCallbacks.allocate)
    return vrxSystemCallbacks.allocate(size, align);
  return os_malloc32(static_cast<int>(size));
}

void vrxMemFree(void* p)
{
  if (vrxSystemCallbacks.free)
    vrxSystemCallbacks.free(p);
  else if (p)
    os_free(p);
}

void vrxMemFreeToHeap(void* p)
{
  if (p)
    os_free(p);
}

bool vrxReadFile(const char* path, vrxFileBuf* buf, unsigned int align)
{
  *buf = vrxFileBuf{};
  // A host read that reports success without data counts as failure, unlike an empty file read
  // from the disc.
  if (vrxSystemCallbacks.read_file)
    return vrxSystemCallbacks.read_file(path, buf, align) != 0 && buf->data;
  return read_from_disc(path, buf);
}

void vrxReleaseFile(vrxFileBuf* buf)
{
  vrxWaitForSender();
  vrxWaitForDisplay();
  if (vrxSystemCallbacks.release_file) {
    // Here the record is left to the host and is not zeroed.
    vrxSystemCallbacks.release_file(buf);
    return;
  }
  vrxReleaseOwnFile(buf);
}

void vrxReleaseOwnFile(vrxFileBuf* buf)
{
  vrxWaitForSender();
  vrxWaitForDisplay();
  vrxMemFree(buf->data);
  *buf = vrxFileBuf{};
}

void vrxSetMeshPath(const char* path) { set_path(mesh_path, path, "vrxSetMeshPath"); }
void vrxSetTexturePath(const char* path) { set_path(texture_path, path, "vrxSetTexturePath"); }
const char* vrxGetMeshPath() { return mesh_path; }
const char* vrxGetTexturePath() { return texture_path; }

vrxFixedString::vrxFixedString(const char* name)
{
  // A null name gives 32 zeros, the same key as an empty name.
  for (int i = 0; name && i < length && name[i]; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // The unsigned cast keeps bytes above 0x7F in the range tolower accepts; 0xFF passes through
    // unchanged.
    text[i] = static_cast<char>(c == 0xFF ? c : std::tolower(c));
  }
}

bool vrxFixedString::operator==(const vrxFixedString& other) const
{
  // Comparing all 32 bytes works because shorter names are padded with zeros.
  return std::memcmp(text, other.text, length) == 0;
}

bool vrxFixedString::fits(const char* name)
{
  return name && std::strlen(name) <= static_cast<std::size_t>(length);
}

vrxInstanceBank::alloc_func vrxInstanceBank::SetAllocFunc(alloc_func f)
{
  const alloc_func old = AllocFunc;
  AllocFunc = f;
  return old;
}

vrxInstanceBank::free_func vrxInstanceBank::SetFreeFunc(free_func f)
{
  const free_func old = FreeFunc;
  FreeFunc = f;
  return old;
}

vrxInstanceBank::Node* vrxInstanceBank::NewNodeOfLevel(int level)
{
  // A node of level 2 gets three pointers. Only the Node part is initialised, so the caller must
  // fill the pointers before linking it.
  const unsigned size = static_cast<unsigned>(sizeof(Node) + sizeof(Node*) * static_cast<unsigned>(level + 1));
  void* p = AllocFunc ? AllocFunc(size, 4) : arch_malloc(size);
  return p ? new (p) Node{} : nullptr;
}

void vrxInstanceBank::Init()
{
  sentinel = NewNodeOfLevel(0);
  header = NewNodeOfLevel(16);
  if (!sentinel || !header) {
    vrxFatal("vrxInstanceBank: no memory for the bank\n");
    return;
  }
  std::memset(sentinel->key.text, 0xFF, vrxFixedString::length);
  sentinel->forward()[0] = nullptr;
  random_bits = tarnok::rand();
  pairs_left = 7;
  current_level = 0;
  // Every level starts as an empty list running straight from header to sentinel.
  for (int i = 0; i <= max_level; ++i)
    header->forward()[i] = sentinel;
  header->forward()[16] = nullptr;
}

vrxInstanceBank::Node* vrxInstanceBank::walk(const vrxFixedString& name, Node** update) const
{
  // Goes right while the next key is smaller, then drops a level, noting in update the last node
  // passed. The result is the first key not below the name, or the sentinel: among "axe" and
  // "cat", "bat" gives "cat", so callers must still compare. Levels above current_level are not
  // written to update.
  Node* at = header;
  for (int level = current_level; level >= 0; --level) {
    while (at->forward()[level] != sentinel && compare_names(at->forward()[level]->key, name) < 0)
      at = at->forward()[level];
    if (update)
      update[level] = at;
  }
  return at->forward()[0];
}

int vrxInstanceBank::random_level()
{
  int level = 0;
  for (;;) {
    // Each zero pair raises the level by one, so evenly spread bits give level 0 three times in
    // four. Bits 10000 yield pairs 0, 0, 1 and thus level 2. One random number serves seven pairs.
    const int pair = random_bits & 3;
    random_bits >>= 2;
    if (--pairs_left == 0) {
      random_bits = tarnok::rand();
      pairs_left = 7;
    }
    if (pair != 0)
      return level;
    ++level;
  }
}

vrxInstanceBank::Node* vrxInstanceBank::Insert(const vrxFixedString& name, void* value)
{
  Node* update[max_level + 1];
  Node* candidate = walk(name, update);
  if (candidate != sentinel && candidate->key == name) {
    // The value passed in is ignored; the entry keeps its first one.
    ++candidate->count;
    return candidate;
  }
  int level = std::min(random_level(), max_level);
  // The list grows by one level at a time: at current level 2, a draw of 5 becomes 3. walk did not
  // reach that level, so its predecessor is the header.
  if (level > current_level) {
    level = ++current_level;
    update[level] = header;
  }
  Node* node = NewNodeOfLevel(level);
  if (!node) {
    error("vrxInstanceBank: no memory for the entry %.32s", name.text);
    // Null is also what a new entry returns, so the result alone does not tell the two apart.
    return nullptr;
  }
  node->key = name;
  node->value = value;
  node->count = 1;
  for (int i = 0; i <= level; ++i) {
    // The new node must take over the old link before its predecessor is redirected to it.
    node->forward()[i] = update[i]->forward()[i];
    update[i]->forward()[i] = node;
  }
  return nullptr;
}

int vrxInstanceBank::Delete(const vrxFixedString& name)
{
  Node* update[max_level + 1];
  Node* candidate = walk(name, update);
  if (candidate == sentinel || !(candidate->key == name))
    return -1;
  if (--candidate->count > 0)
    return candidate->count;
  // A node occupies every level from 0 up to its own, so the first level where the predecessor
  // does not point to it ends the unlinking.
  for (int i = 0; i <= current_level && update[i]->forward()[i] == candidate; ++i)
    update[i]->forward()[i] = candidate->forward()[i];
  // FreeFunc must match the AllocFunc in force when the node was made.
  if (FreeFunc)
    FreeFunc(candidate);
  else
    arch_free(candidate);
  // Drops levels left empty, so later walks start no higher than needed.
  while (current_level > 0 && header->forward()[current_level] == sentinel)
    --current_level;
  return 0;
}

vrxInstanceBank::Node* vrxInstanceBank::Search(const vrxFixedString& name) const
{
  Node* candidate = walk(name, nullptr);
  return candidate != sentinel && candidate->key == name ? candidate : nullptr;
}

vrxInstanceBank::Node* vrxInstanceBank::First() const
{
  // A bank not yet initialised has no header and reads as empty.
  Node* first = header ? header->forward()[0] : nullptr;
  return first && first != sentinel ? first : nullptr;
}

vrxInstanceBank::Node* vrxInstanceBank::Next(Node* node) const
{
  // Reads the node itself, so when deleting during a pass, fetch the next entry first.
  Node* next = node->forward()[0];
  return next && next != sentinel ? next : nullptr;
}
