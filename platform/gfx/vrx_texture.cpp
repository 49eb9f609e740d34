/*
 * Loads textures by name from disk or memory, checks them, and shares them through a bank that
 * counts references. A load first looks in vrxTextureBank; on a miss it reads the file, has
 * vrxLoadTextureImage or vrxLoadTextureFrameList fill a fresh record, and passes that to
 * vrxProcessLoadedTexture, which builds the processor's objects and banks it. A frame list holds a
 * reference to each of its entries, so releasing the list releases them in turn. Handles go
 * through a table whose slot is given up when the record is freed.
 */
#include "platform/gfx/vrx_texture.h"

#include "console/byte_order.h"
#include "console/gx_texture.h"
#include "console/vi.h"
#include "core/error.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace gx = console::gx;

vrxInstanceBank vrxTextureBank;

namespace {

constexpr std::size_t max_path = 256;
// Set while a frame list loads its frames, because each frame goes back through vrxLoadTextureA
// and could itself turn out to be a list file.
bool vrxInLoadTextureIFL = false;

bool power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The record starts value-initialised, and other code leans on that: a Handle of 0 means no slot
// is held, and FileOwned stays false unless vrxLoadTexture sets it. Null when memory runs out.
vrxTexture* new_record()
{
  auto* tex = static_cast<vrxTexture*>(vrxMemAlloc(sizeof(vrxTexture), 4));
  if (tex)
    new (tex) vrxTexture{};
  return tex;
}

// The handle table: slot i + 1 in the low 16 bits, the slot's reuse count above.
constexpr std::uint32_t handle_slots = 16384;
struct handle_slot
{
  vrxTexture* tex = nullptr;
  std::uint16_t uses = 0;
};
handle_slot handle_table[handle_slots];
std::uint32_t handle_search = 0;
bool handle_table_full_reported = false;

// Empties the texture's slot and raises its reuse count, so handles given out earlier no longer
// match. For a texture that never asked for a handle the subtraction wraps to 0xFFFFFFFF, and the
// test after it returns before the table is touched.
void forget_handle(vrxTexture* tex)
{
  const std::uint32_t slot = (tex->Handle & 0xFFFFu) - 1;
  if (tex->Handle == 0 || slot >= handle_slots || handle_table[slot].tex != tex)
    return;
  handle_table[slot].tex = nullptr;
  ++handle_table[slot].uses;
  tex->Handle = 0;
}

void free_record(vrxTexture* tex)
{
  forget_handle(tex);
  vrxMemFree(tex);
}

// The sum wraps at 32 bits and ignores order, so names made of the same words in a different order
// share a key. Words 1 and 2 with the rest zero give 0xFFFFFFFC.
std::uint32_t name_key(const vrxFixedString& name)
{
  std::uint32_t sum = 0;
  for (int i = 0; i < vrxFixedString::length; i += 4)
    sum += be_u32(name.text + i);
  return ~sum;
}

// The bank's name as a terminated string.
std::string name_text(const vrxFixedString& name)
{
  return std::string(name.text, strnlen(name.text, vrxFixedString::length));
}

bool refuse(const char* file, const char* why)
{
  error("vrxLoadTexture: %s: %s; the texture is not loaded.", file, why);
  return false;
}

bool check_size(std::uint32_t width, std::uint32_t height, const char* file)
{
  const auto most = static_cast<std::uint32_t>(gx::max_texture_size);
  if (width < 1 || height < 1 || width > most || height > most)
    return refuse(file, "width or height outside 1 to 1024");
  return true;
}

// Drops the processor's cached copy of the texels and palette before their memory goes back, since
// other data may later sit at the same address. A buffer that came from the caller, as in
// vrxLoadTextureFromMem, is left alone.
void release_image(vrxTexture* tex)
{
  gx::invalidate_texture_region(tex->Pixels, vrxTexturePixelBytes(tex));
  if (tex->Palette)
    gx::invalidate_texture_region(tex->Palette, tex->PaletteSize * 2u);
  if (tex->FileOwned) {
    vrxFileBuf buf{tex->FileData, 0, 0};
    vrxReleaseFile(&buf);
  }
}

// Releases one reference; the texture goes with its last one.
void release(vrxTexture* tex)
{
  if (tex->Flags & vrxTexPermanent || std::strncmp(tex->Name.text, "vrxcustom", 32) == 0)
    return;
  // A nonzero result means references remain and the record must stay. The bank entry goes before
  // the record, since the lookup needs the name stored in it.
  if (vrxTextureBank.Delete(tex->Name) != 0)
    return;
  if (tex->Kind == 1) {
    // The list took one reference per entry, so a frame named twice is released twice.
    for (std::uint32_t i = 0; i < tex->NFrames; ++i)
      release(tex->Frames[i]);
    vrxMemFree(tex->Frames);
  } else {
    release_image(tex);
  }
  free_record(tex);
}

bool read_file_into(const char* path, vrxFileBuf* buf)
{
  return vrxReadFile(path, buf, 128);
}

}

// Searches the table from handle_search, wrapping at the end. The first texture gets slot 0 with
// reuse count 0, so handle 1; if slot 0 is later freed and given out again, the handle is
// 0x00010001.
std::uint32_t vrxTextureHandle(vrxTexture* tex)
{
  if (!tex)
    return 0;
  if (tex->Handle)
    return tex->Handle;
  for (std::uint32_t n = 0; n < handle_slots; ++n) {
    const std::uint32_t slot = (handle_search + n) % handle_slots;
    if (handle_table[slot].tex)
      continue;
    handle_table[slot].tex = tex;
    handle_search = slot + 1;
    tex->Handle = (std::uint32_t{handle_table[slot].uses} << 16) | (slot + 1);
    return tex->Handle;
  }
  if (!handle_table_full_reported) {
    handle_table_full_reported = true;
    vrxPrintf("vrxTextureHandle: all %u texture handles are taken; materials draw without %.32s.\n", handle_slots,
              tex->Name.c_str());
  }
  return 0;
}

// The slot is the low 16 bits less one; low bits of zero wrap to 0xFFFFFFFF and fail the range
// test. Handle 0x00010001 finds slot 0 only while its reuse count is 1.
vrxTexture* vrxTextureFromHandle(std::uint32_t handle)
{
  const std::uint32_t slot = (handle & 0xFFFFu) - 1;
  if (handle == 0 || slot >= handle_slots)
    return nullptr;
  const handle_slot& h = handle_table[slot];
  return h.tex && h.uses == (handle >> 16) ? h.tex : nullptr;
}

std::size_t vrxTexturePixelBytes(const vrxTexture* tex)
{
  if (tex->Kind != 0 || !tex->Pixels)
    return 0;
  return gx::texture_size(static_cast<int>(tex->Width), static_cast<int>(tex->Height), tex->Format,
                          static_cast<int>(tex->MipCount));
}

bool vrxLoadTextureImage(vrxTexture* tex, unsigned char* data, unsigned int size, const char* file)
{
  if (size < 0x20 || std::memcmp(data, "GCNT", 4) != 0)
    return refuse(file, "not a texture image (no \"GCNT\" header)");
  const std::uint32_t type = be_u32(data + 4);
  // Offsets are summed in 64 bits so that a large file value cannot wrap: 0x20 + 0xFFFFFFF0 is
  // 0x100000010 here and fails the size test, where 32 bits would leave 0x10.
  std::uint64_t pixel_offset = 0x20;
  std::uint32_t width = 0, height = 0, format = 0, palette_format = 0, mips = 0;
  std::uint64_t palette_offset = 0;
  if (type == 2) {
    width = be_u32(data + 0x08);
    height = be_u32(data + 0x0C);
    format = data[0x10] ? gx::tex_cmpr : gx::tex_rgba8;
  } else if (type == 3) {
    pixel_offset = be_u16(data + 0x08);
    palette_offset = be_u32(data + 0x0C);
    width = be_u16(data + 0x10);
    height = be_u16(data + 0x12);
    format = data[0x14];
    palette_format = data[0x15];
    mips = data[0x16];
  } else {
    return refuse(file, "unknown image type");
  }
  if (!gx::is_texture_format(format))
    return refuse(file, "unknown texture format");
  if (!check_size(width, height, file))
    return false;
  // Ten halvings take the largest side, 1024, down to 1. The format, size and level tests all come
  // before gx::texture_size, which is handed their values.
  if (mips > 10)
    return refuse(file, "more than 10 mipmap levels");
  if (pixel_offset < 0x17 && type == 3)
    return refuse(file, "pixel data inside the header");
  const std::uint64_t pixel_bytes =
      gx::texture_size(static_cast<int>(width), static_cast<int>(height), format, static_cast<int>(mips));
  if (pixel_offset + pixel_bytes > size)
    return refuse(file, "pixel data past the end of the file");
  const int entries = gx::palette_entries(format);
  if (entries > 0) {
    if (!gx::is_palette_format(palette_format))
      return refuse(file, "unknown palette format");
    if (pixel_offset + palette_offset + static_cast<std::uint64_t>(entries) * 2 > size)
      return refuse(file, "palette past the end of the file");
  }
  tex->Kind = 0;
  tex->Width = width;
  tex->Height = height;
  tex->Format = format;
  tex->MipCount = mips;
  tex->Pixels = data + pixel_offset;
  tex->PaletteSize = static_cast<std::uint32_t>(entries);
  tex->Palette = entries > 0 ? tex->Pixels + palette_offset : nullptr;
  tex->PaletteFormat = palette_format;
  tex->FileData = data;
  tex->NFrames = 0;
  tex->Frames = nullptr;
  return true;
}

// Splits the text at white space and loads each name, stopping at an empty name or after
// vrxMaxFrames frames. The text is not referred to afterwards, so the caller may free it on
// return.
bool vrxLoadTextureFrameList(vrxTexture* tex, const unsigned char* text, unsigned int size, const char* file)
{
  if (vrxInLoadTextureIFL)
    return refuse(file, "a frame list inside a frame list");
  vrxInLoadTextureIFL = true;
  vrxTexture* frames[vrxMaxFrames];
  std::uint32_t count = 0;
  unsigned int at = 0;
  auto space = [&](unsigned int i) { return std::isspace(text[i]) != 0; };
  while (at < size && count < vrxMaxFrames) {
    char name[max_path] = {};
    std::size_t length = 0;
    bool cut = false;
    for (; at < size && text[at] && !space(at); ++at) {
      // Everything from the first dot on is dropped, as the loader adds its own extension: both
      // fire01.bmp and fire01.a.b load fire01.
      if (text[at] == '.')
        cut = true;
      if (!cut && length < max_path - 1)
        name[length++] = static_cast<char>(text[at]);
    }
    if (length == 0)
      break;
    while (at < size && space(at))
      ++at;
    if (vrxTexture* frame = vrxLoadTextureA(name))
      frames[count++] = frame;
    else
      error("vrxLoadTexture: %s: its frame %s does not load; the list goes on without it.", file, name);
  }
  vrxInLoadTextureIFL = false;
  if (count == 0)
    return refuse(file, "no frame of the list loads");
  auto* list = static_cast<vrxTexture**>(vrxMemAlloc(count * sizeof(vrxTexture*), 4));
  if (!list) {
    for (std::uint32_t i = 0; i < count; ++i)
      vrxReleaseTexture(frames[i]);
    return false;
  }
  std::memcpy(list, frames, count * sizeof(vrxTexture*));
  tex->Kind = 1;
  tex->NFrames = count;
  tex->Frames = list;
  tex->Width = frames[0]->Width;
  tex->Height = frames[0]->Height;
  return true;
}

// Waits out the sender, the display and a pending buffer switch before it touches the processor
// from this thread. Name must already be set, since the key and the bank entry are made from it; a
// frame list gets only those two.
void vrxProcessLoadedTexture(vrxTexture* tex)
{
  vrxWaitForSender();
  vrxWaitForDisplay();
  while (vrxSwitchBufferOnRetrace.load())
    console::vi::wait_for_retrace();
  gx::claim_for_current_thread();
  if (tex->Kind == 0) {
    // Repeating and mipmaps need power of 2 sides, so other sizes are clamped: a 640 by 512 image
    // gains the clamp in u but not in v. MipCount is cleared before the byte count below, which
    // then covers the first level alone.
    if (!power_of_two(tex->Width) || !power_of_two(tex->Height)) {
      if (tex->MipCount) {
        vrxPrintf("Mipmapped texture with non power of 2 dimensions\n");
        tex->MipCount = 0;
      }
      if (!power_of_two(tex->Width))
        tex->Flags |= vrxTexClampU;
      if (!power_of_two(tex->Height))
        tex->Flags |= vrxTexClampV;
    }
    gx::invalidate_texture_region(tex->Pixels, vrxTexturePixelBytes(tex));
    const gx::wrap s = tex->Flags & vrxTexClampU ? gx::wrap::clamp : gx::wrap::repeat;
    const gx::wrap t = tex->Flags & vrxTexClampV ? gx::wrap::clamp : gx::wrap::repeat;
    const int w = static_cast<int>(tex->Width), h = static_cast<int>(tex->Height);
    if (tex->Palette) {
      gx::init_palette_object(&tex->PalObj, tex->Palette, tex->PaletteFormat, static_cast<int>(tex->PaletteSize));
      gx::init_texture_object_indexed(&tex->TexObj, tex->Pixels, w, h, tex->Format, s, t, tex->MipCount != 0, 0);
    } else {
      gx::init_texture_object(&tex->TexObj, tex->Pixels, w, h, tex->Format, s, t, tex->MipCount != 0);
    }
  }
  tex->Key = name_key(tex->Name);
  vrxTextureBank.Insert(tex->Name, tex);
}

vrxTexture* vrxLoadTexture(const vrxFixedString& name)
{
  // Levels load headless too: without the library there is no bank to keep a texture in.
  if (!vrxIsStarted()) {
    vrxPrintf("vrxLoadTexture: %s: the graphics library is not started; the texture is not loaded.\n",
              name_text(name).c_str());
    return nullptr;
  }
  if (vrxInstanceBank::Node* found = vrxTextureBank.Search(name)) {
    ++found->count;
    return static_cast<vrxTexture*>(found->value);
  }
  const std::string bare = name_text(name);
  char base[max_path + 8];
  const int length = std::snprintf(base, sizeof base, "%s%s", vrxGetTexturePath(), bare.c_str());
  // snprintf returns the full length even when it cuts the text, so an overlong path is caught
  // here. A base of 251 characters passes, making 255 with its extension; 252 does not.
  if (length < 0 || static_cast<std::size_t>(length) + 4 >= max_path) {
    vrxPrintf("vrxLoadTexture: the path of %s%s is too long; the texture is not loaded.\n", vrxGetTexturePath(),
              bare.c_str());
    return nullptr;
  }
  vrxTexture* tex = new_record();
  if (!tex)
    return nullptr;
  tex->Name = name;
  const std::string image = std::string(base) + ".gct";
  vrxFileBuf buf;
  bool usable = false;
  // A file that is there but refused has been reported by name already.
  bool found = true;
  // The image file wins over a frame list of the same name, and an image that is refused does not
  // fall back to the list.
  if (read_file_into(image.c_str(), &buf)) {
    usable = vrxLoadTextureImage(tex, static_cast<unsigned char*>(buf.data), buf.size, image.c_str());
    tex->FileOwned = usable;
    if (!usable)
      vrxReleaseFile(&buf);
  } else if (const std::string list = std::string(base) + ".ifl"; read_file_into(list.c_str(), &buf)) {
    usable = vrxLoadTextureFrameList(tex, static_cast<const unsigned char*>(buf.data), buf.size, list.c_str());
    vrxReleaseFile(&buf);
  } else {
    found = false;
  }
  if (!usable) {
    if (!found)
      vrxPrintf("vrxLoadTexture: Unable to open %s%s.\n", vrxGetTexturePath(), bare.c_str());
    free_record(tex);
    return nullptr;
  }
  vrxProcessLoadedTexture(tex);
  return tex;
}

vrxTexture* vrxLoadTextureA(const char* name)
{
  if (!vrxFixedString::fits(name)) {
    vrxPrintf("vrxLoadTexture: the name %.40s... is longer than 32 characters; the texture is not loaded.\n",
              name ? name : "");
    return nullptr;
  }
  return vrxLoadTexture(vrxFixedString(name));
}

vrxTexture* vrxLoadTextureLock(const char* name)
{
  return vrxLoadTextureA(name);
}

// The record keeps FileOwned false, so releasing it leaves the caller's buffer alone; for an image
// the caller must keep that buffer until the texture is gone.
vrxTexture* vrxLoadTextureFromMem(const vrxFixedString& name, int kind, vrxFileBuf& data)
{
  vrxTexture* tex = new_record();
  if (!tex)
    return nullptr;
  tex->Name = name;
  const std::string file = name_text(name);
  const bool usable = kind == 0
                          ? vrxLoadTextureImage(tex, static_cast<unsigned char*>(data.data), data.size, file.c_str())
                          : vrxLoadTextureFrameList(tex, static_cast<const unsigned char*>(data.data), data.size,
                                                    file.c_str());
  if (!usable) {
    free_record(tex);
    return nullptr;
  }
  vrxProcessLoadedTexture(tex);
  return tex;
}

void vrxAddTextureRef(vrxTexture* tex)
{
  if (!tex)
    return;
  if (vrxInstanceBank::Node* found = vrxTextureBank.Search(tex->Name))
    ++found->count;
}

void vrxReleaseTexture(vrxTexture* tex)
{
  if (tex)
    release(tex);
}

void vrxReleaseAllTextures()
{
  vrxWaitForSender();
  vrxWaitForDisplay();
  for (;;) {
    vrxInstanceBank::Node* node = vrxTextureBank.First();
    while (node && static_cast<vrxTexture*>(node->value)->Flags & vrxTexPermanent)
      node = vrxTextureBank.Next(node);
    if (!node)
      break;
    node->count = 1;
    release(static_cast<vrxTexture*>(node->value));
  }
  gx::invalidate_texture_cache();
}

void vrxDestroyTexture(vrxTexture* tex)
{
  if (!tex)
    return;
  vrxWaitForSender();
  vrxWaitForDisplay();
  gx::invalidate_texture_region(tex->Pixels, vrxTexturePixelBytes(tex));
  // Freed straight through vrxMemFree and without a bank lookup, so this is not for textures whose
  // data came from the file reader or that are still banked.
  vrxMemFree(tex->FileData);
  free_record(tex);
}

void vrxUnlockAllTextures() {}
void vrxRelockAllTextures() {}

vrxTexture* vrxTextureFrame(vrxTexture* tex, int frame)
{
  if (!tex || tex->Kind != 1 || tex->NFrames == 0)
    return tex;
  // With 8 frames, frame 10 gives entry 2; a negative frame follows vrxTextureAnimFrame.
  const std::uint32_t f = frame >= 0 ? static_cast<std::uint32_t>(frame) : vrxTextureAnimFrame;
  return tex->Frames[f % tex->NFrames];
}
