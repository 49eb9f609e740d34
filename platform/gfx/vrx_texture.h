#pragma once

#include "console/gx.h"
#include "platform/gfx/vrx_system.h"

#include <cstdint>

// Textures: ".gct" images and ".ifl" frame lists loaded by name, shared through the
// texture bank with reference counts, and turned into the processor's texture objects.
//
// ".gct" (big-endian; the pixels in the processor's layout, console/gx_texture.h, used in
// place): "GCNT", then a u32 type. Type 2: u32 width at 0x08, u32 height at 0x0C, a byte at
// 0x10 (0 RGBA8, else compressed), pixels at 0x20. Type 3: u16 pixel offset at 0x08, u32
// palette offset from the pixels at 0x0C, u16 width at 0x10, u16 height at 0x12, texture
// format at 0x14, palette format at 0x15, mip levels beyond the first at 0x16.
// ".ifl": frame names separated by white space, each loaded as a texture of its own.

extern vrxInstanceBank vrxTextureBank;

constexpr std::uint16_t vrxTexClampU = 0x0001;
constexpr std::uint16_t vrxTexClampV = 0x0002;
constexpr std::uint16_t vrxTexPermanent = 0x8000;
constexpr int vrxMaxFrames = 256;

struct vrxTexture
{
  // 0 image, 1 animated frame list.
  std::uint16_t Kind;
  std::uint16_t Flags;
  std::uint32_t Width;
  std::uint32_t Height;
  unsigned char* FileData;
  unsigned char* Pixels;
  std::uint32_t PaletteSize;
  unsigned char* Palette;
  std::uint32_t MipCount;
  std::uint32_t Format;
  std::uint32_t PaletteFormat;
  std::uint32_t NFrames;
  vrxTexture** Frames;
  // The complement of the sum of the name's eight big-endian words.
  std::uint32_t Key;
  vrxFixedString Name;
  console::gx::texture_object TexObj;
  console::gx::palette_object PalObj;
  // FileData came from the library's file reader and goes back through it.
  bool FileOwned;
  // The texture's handle (vrxTextureHandle), 0 until one is asked for.
  std::uint32_t Handle;
};

// Materials name their textures by a 32-bit handle, a slot of a table and the slot's reuse
// count, never by address. A handle is made on the first request (0 for null, or when
// every slot is taken) and goes stale when its texture is freed.
std::uint32_t vrxTextureHandle(vrxTexture* tex);
// Null for 0 and for a stale handle.
vrxTexture* vrxTextureFromHandle(std::uint32_t handle);

// Null on failure (also before vrxInit), with a report naming the file; a banked texture gets
// one more reference.
// A name longer than 32 characters is refused.
vrxTexture* vrxLoadTexture(const vrxFixedString& name);
vrxTexture* vrxLoadTextureA(const char* name);
vrxTexture* vrxLoadTextureLock(const char* name);
// kind 0 reads the buffer as ".gct", kind 1 as ".ifl"; an image stays in the caller's
// buffer.
vrxTexture* vrxLoadTextureFromMem(const vrxFixedString& name, int kind, vrxFileBuf& data);
// Both check every size and offset against the data and fill the record only when it
// holds; file names the data in reports.
bool vrxLoadTextureImage(vrxTexture* tex, unsigned char* data, unsigned int size, const char* file);
// A frame list is refused when none of its frames loads; a frame that does not load is
// reported and left out.
bool vrxLoadTextureFrameList(vrxTexture* tex, const unsigned char* text, unsigned int size, const char* file);
// Makes the processor's objects and enters the texture in the bank.
void vrxProcessLoadedTexture(vrxTexture* tex);
void vrxAddTextureRef(vrxTexture* tex);
void vrxReleaseTexture(vrxTexture* tex);
// Every banked texture that is not permanent.
void vrxReleaseAllTextures();
// A texture of vrxCreateTexture, with its pixels; null does nothing.
void vrxDestroyTexture(vrxTexture* tex);
void vrxUnlockAllTextures();
void vrxRelockAllTextures();
// The frame of an animated list to draw: the given frame, else the library's animation
// frame, modulo the frame count; an image itself.
vrxTexture* vrxTextureFrame(vrxTexture* tex, int frame);
// Bytes of the pixels, all levels.
std::size_t vrxTexturePixelBytes(const vrxTexture* tex);
