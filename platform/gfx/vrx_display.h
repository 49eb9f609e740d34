#pragma once

#include "console/vi.h"

#include <atomic>
#include <cstdint>

// The video side of the graphics library: the video interface and the two external frame
// buffers, the library's start-up, the frame flip kept in step by the retrace and
// draw-done callbacks, the motion-blur overlay, TV modes, and textures that scenes render
// into. Until vrxInit, flips and display rebuilds do nothing.

struct vrxTexture;

// TV modes: 1 NTSC, 2 PAL, 3 MPAL, 4 EURGB60.
extern std::uint32_t vrxTVMode;
extern console::vi::render_mode vrxRenderModeObj;
extern unsigned char* vrxFrameBuffer1;
extern unsigned char* vrxFrameBuffer2;
// The back buffer: the one the next display copy writes.
extern unsigned char* vrxFrameBuffer;
extern std::uint32_t vrxFrameBufferSize;

// A frame was copied to the back buffer and waits to be shown; the processor has finished
// it; no frame has been finished since start-up.
extern std::atomic<std::uint32_t> vrxSwitchBufferOnRetrace;
extern std::atomic<std::uint32_t> vrxDispBufferReady;
extern std::atomic<std::uint32_t> vrxFirstFrame;

extern std::uint32_t vrxFrame;
extern std::uint32_t vrxVBlanks;
// The frame number of animated textures: 30 a second of retraces.
extern std::uint32_t vrxTextureAnimFrame;
constexpr float vrxAnimFramesPerSecond = 30.0f;

// Motion blur: asked for this frame, its colour (red in the top byte), and 0 nothing
// pending, 1 the last frame left to be captured, 2 captured and ready to lay over.
extern std::uint32_t vrxMotionBlurFrame;
extern std::uint32_t vrxBlurRGBA;
extern std::uint32_t vrxSignalCopyFrame;

extern vrxTexture vrxWhiteTex;
extern vrxTexture vrxPhongTex;
extern vrxTexture vrxFrameBufferTex;
extern vrxTexture vrxVCMapTexRG;
extern vrxTexture vrxVCMapTexBA;
extern vrxTexture vrxLensFlareTex;

// Video start-up before vrxInit; returns the frame-buffer size.
std::uint32_t vrxVIInitVideo();
void vrxInit();
// Whether vrxInit has run (and vrxStopDisplay has not since): until then there is no
// display and no texture bank.
bool vrxIsStarted();
// Stops the display, as a reset does: its draw-done and retrace callbacks are taken away
// (the retrace callback it chained is given back), so no buffer switch comes after it. A
// pending switch is dropped and, until vrxInit, the display counts as not started.
void vrxStopDisplay();
// Presents the frame in the embedded frame buffer.
void vrxFlip();
// On, a sent frame fills its pixels only when one of the next two retraces, which show it,
// is seen (console::vi::is_seen), or, when anything is seen, while motion blur lays each
// frame over the next or the input file is about to hold the game (console::input_file::
// holds_picture); the pixels that a read-back needs are filled either way. A frame left on
// the screen longer for another reason (a file being read) is not filled late. Off (the
// default), every frame is filled.
void draw_only_seen_frames(bool on);
// At the start of a frame: whether it fills its pixels, told to the graphics processor.
void choose_pixel_drawing();
void vrxMotionBlur(std::uint32_t rgba);
// The capture half of motion blur, at the start of a send.
void vrxCaptureMotionBlurFrame();
// The back buffer, for pictures written straight into it.
unsigned char* vrxGetFrameBuffer();
// Shows a picture written straight into the back buffer when asked, then waits a retrace.
void vrxFlipEFB(bool show);
void vrxClearVRAM(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// Rebuilds the display for the current render mode.
void vrxResetDisplay();
// Takes effect with the next vrxResetDisplay; a mode outside 1 to 4 is refused.
void vrxSetTVMode(std::uint32_t mode);
std::uint32_t vrxGetTVMode();
void vrxSetEURGB60VerificationFlag(bool on);
bool vrxGetEURGB60VerificationFlag();
// The render mode's frame width, embedded and external frame-buffer heights; 640 and 448
// when the record holds 0.
int vrxGetScreenWidth();
int vrxGetScreenHeight();
int vrxGetExternalHeight();
// A texture a scene can render into: RGBA8 for format 1, else RGB565. Not banked.
vrxTexture* vrxCreateTexture(unsigned format, unsigned width, unsigned height);

// Until no frame waits to be shown, or the waiting one is finished.
void vrxWaitForDisplay();
void vrxVSyncCallback(std::uint32_t retrace);
void vrxDrawDoneCallback();
