#pragma once

#include <cstdint>

// The graphics library's system interface: the services the host installs (files,
// memory, reports, the fatal stop), the resource name and the name-keyed bank of
// reference-counted resources, and the folder prefixes of mesh and texture files.

// A file's memory image.
struct vrxFileBuf
{
  void* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t host = 0;
};

// The six services, in the order the host fills them. An empty entry falls back to the
// console: the disc, the heap, the debug output and the console's halt.
struct vrxSystemCallbackStruct
{
  // True when the file was read whole into the buffer; the last value is an alignment
  // request.
  int (*read_file)(const char* path, vrxFileBuf* buf, unsigned int align) = nullptr;
  void (*release_file)(vrxFileBuf* buf) = nullptr;
  void (*fatal_error)(const char* message) = nullptr;
  void (*debug_print)(const char* text) = nullptr;
  // A non-zero alignment asks for an aligned block.
  void* (*allocate)(unsigned int size, unsigned int align) = nullptr;
  void (*free)(void* p) = nullptr;
};

extern vrxSystemCallbackStruct vrxSystemCallbacks;
void vrxSetSystemCallbacks(const vrxSystemCallbackStruct& callbacks);

// Formats into a buffer of its own (a longer text is cut) and hands the text to the
// fatal entry, or halts the console with it.
void vrxFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void* vrxMemAlloc(unsigned int size, unsigned int align);
void vrxMemFree(void* p);
// Always the console's heap; for blocks the library took from it itself.
void vrxMemFreeToHeap(void* p);
// Reads a file whole through the read entry, or from the disc into a block of the
// library's own.
bool vrxReadFile(const char* path, vrxFileBuf* buf, unsigned int align);
// Both wait until no list is sent and no frame is waiting to be shown.
void vrxReleaseFile(vrxFileBuf* buf);
// For a buffer the library filled itself: frees it and zeroes the record.
void vrxReleaseOwnFile(vrxFileBuf* buf);

// The folders put in front of mesh and texture file names. A path of 256 characters or
// more is refused with a report and the prefix kept.
void vrxSetMeshPath(const char* path);
void vrxSetTexturePath(const char* path);
const char* vrxGetMeshPath();
const char* vrxGetTexturePath();

// A resource name: exactly 32 bytes, lower case, zero padded; a longer name is cut, so a
// name of 32 characters has no terminating zero.
struct vrxFixedString
{
  static constexpr int length = 32;

  vrxFixedString() = default;
  explicit vrxFixedString(const char* name);
  bool operator==(const vrxFixedString& other) const;
  char* value() { return text; }
  const char* value() const { return text; }
  const char* c_str() const { return text; }
  // Whether a name fits without being cut.
  static bool fits(const char* name);

  char text[length] = {};
};
static_assert(sizeof(vrxFixedString) == 32);

// A skip list of named, reference-counted entries; keys ordered as strncmp orders them.
class vrxInstanceBank
{
public:
  static constexpr int max_level = 15;

  struct Node
  {
    vrxFixedString key;
    void* value;
    std::int32_t count;
    // level + 1 forward pointers follow the node.
    Node** forward() { return reinterpret_cast<Node**>(this + 1); }
  };

  using alloc_func = void* (*)(unsigned int size, unsigned int align);
  using free_func = void (*)(void* p);
  static alloc_func AllocFunc;
  static free_func FreeFunc;
  // Both return the function they replace.
  static alloc_func SetAllocFunc(alloc_func f);
  static free_func SetFreeFunc(free_func f);

  void Init();
  Node* NewNodeOfLevel(int level);
  // One more reference: the node already holding the name, or null for a new entry.
  Node* Insert(const vrxFixedString& name, void* value);
  // One reference less: the count left, -1 for an absent name; at 0 the entry goes.
  int Delete(const vrxFixedString& name);
  Node* Search(const vrxFixedString& name) const;
  // The entries in name order: the first, and the one after a node; null at the end.
  Node* First() const;
  Node* Next(Node* node) const;

private:
  Node* walk(const vrxFixedString& name, Node** update) const;
  int random_level();

  Node* sentinel = nullptr;
  Node* header = nullptr;
  std::int32_t random_bits = 0;
  std::int32_t pairs_left = 0;
  std::int32_t current_level = 0;
};
