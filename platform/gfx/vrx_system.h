#pragma once

#include <cstdint>

// A file's memory image handed to the graphics library.
struct vrxFileBuf
{
  void* data = nullptr;
  std::uint32_t size = 0;
};

// The services the graphics library asks of the game, installed at start-up.
struct vrxSystemCallbackStruct
{
  int (*read_file)(const char* path, vrxFileBuf* buf, unsigned int flags) = nullptr;
  void (*release_file)(vrxFileBuf* buf) = nullptr;
  void (*fatal_error)(const char* message) = nullptr;
  void (*debug_print)(const char* text) = nullptr;
  void* (*allocate)(unsigned int size, unsigned int flags) = nullptr;
  void (*free)(void* p) = nullptr;
};

void vrxSetSystemCallbacks(const vrxSystemCallbackStruct& callbacks);
const vrxSystemCallbackStruct& vrxGetSystemCallbacks();

// Video interface and frame buffers; then the library itself.
void vrxVIInitVideo();
// The back buffer: the external frame buffer (YUV, two bytes a pixel) that the next flip
// shows and that pictures may be written into directly. Nothing draws into it yet.
void* vrxGetFrameBuffer();
int vrxGetScreenWidth();
int vrxGetScreenHeight();
void vrxInit();
bool vrxIsInitialised();

// A frame's render list: opened, filled, then sent, which draws it and flips at the
// next retrace. Nothing is drawn yet: sending only flips.
void vrxListInit();
void vrxListSend(bool flip);
void vrxFlip();
// Frames flipped since start-up.
std::uint32_t vrxGetFlipCount();

// While set the list is sent on the caller's thread; the count keeps it set for that
// many frames after a frame whose drawing was skipped.
extern int vrxDoNotThread;
extern int vrxSkipThreadCount;
extern int vrxTotalSkipThread;

void vrxRelockAllTextures();
void vrxReleaseAllTextures();
