/*
 * Runs the double-buffered picture. vrxVIInitVideo brings up video and the two external buffers;
 * vrxInit then sets up the graphics processor, default textures, font, root scene and callbacks.
 * vrxFlip copies a frame to the back buffer and raises vrxSwitchBufferOnRetrace, the draw-done
 * callback hands that buffer to the video interface and raises vrxDispBufferReady, and the next
 * retrace callback that sees both flags swaps the buffers and lowers them. vrxFlip,
 * vrxCaptureMotionBlurFrame and vrxResetDisplay wait for that swap before they write the back
 * buffer. Motion blur runs through the same flips, with vrxSignalCopyFrame as its state.
 */
#include "platform/gfx/vrx_display.h"

#include "console/byte_order.h"
#include "console/gx.h"
#include "console/input_file.h"
#include "console/os.h"
#include "core/error.h"
#include "platform/gfx/vrx_font.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_texture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

namespace gx = console::gx;
namespace vi = console::vi;

std::uint32_t vrxTVMode = 1;
vi::render_mode vrxRenderModeObj = vi::ntsc_interlaced;
unsigned char* vrxFrameBuffer1 = nullptr;
unsigned char* vrxFrameBuffer2 = nullptr;
unsigned char* vrxFrameBuffer = nullptr;
std::uint32_t vrxFrameBufferSize = 0;
std::atomic<std::uint32_t> vrxSwitchBufferOnRetrace{0};
std::atomic<std::uint32_t> vrxDispBufferReady{0};
std::atomic<std::uint32_t> vrxFirstFrame{0};
std::uint32_t vrxFrame = 0;
std::uint32_t vrxVBlanks = 0;
std::uint32_t vrxTextureAnimFrame = 0;
std::uint32_t vrxMotionBlurFrame = 0;
std::uint32_t vrxBlurRGBA = 0;
std::uint32_t vrxSignalCopyFrame = 0;
vrxTexture vrxWhiteTex;
vrxTexture vrxPhongTex;
vrxTexture vrxFrameBufferTex;
vrxTexture vrxVCMapTexRG;
vrxTexture vrxVCMapTexBA;
vrxTexture vrxLensFlareTex;

namespace {

constexpr std::uint32_t fifo_size = 0x40000;

// The retrace callback found at start-up: vrxVSyncCallback calls it first on each retrace, and
// vrxStopDisplay puts it back.
vi::retrace_callback vrxVSyncCallbackOld = nullptr;
void* fifo = nullptr;
// Stays set across a stop and a second vrxInit, so the texture bank is initialised once.
bool banks_ready = false;
// Until vrxInit there is no display to flip or rebuild: those calls do nothing.
// Cleared by a stop, which the console's reset makes from the watcher.
std::atomic<bool> display_ready{false};
// The console's EURGB60 mode setting.
bool eurgb60_mode = false;
bool only_seen_frames = false;

// An RGBA8 tile is 4 x 4 texels in 64 bytes, so even a 1 x 1 texture needs 64 bytes, and the 8 x 8
// maps need four tiles, 256 bytes. The graphics processor wants texture data on 32-byte
// boundaries.
alignas(32) unsigned char white_pixels[64];
alignas(32) unsigned char phong_pixels[16 * 1024];
alignas(32) unsigned char frame_buffer_pixels[64];
alignas(32) unsigned char vc_map_rg_pixels[256];
alignas(32) unsigned char vc_map_ba_pixels[256];
alignas(32) unsigned char lens_flare_pixels[1024];

const vi::render_mode& mode_record(std::uint32_t mode)
{
  switch (mode) {
  case 2: return vi::pal_interlaced;
  case 3: return vi::mpal_interlaced;
  case 4: return vi::eurgb60_interlaced;
  default: return vi::ntsc_interlaced;
  }
}

// Two bytes a pixel, with the width rounded up to a multiple of 16: 650 would count as 656, while
// 640 x 448 stays as it is and gives 573440 bytes.
std::uint32_t buffer_size()
{
  const std::uint32_t width = (static_cast<std::uint32_t>(vrxGetScreenWidth()) + 15) / 16 * 16;
  return width * static_cast<std::uint32_t>(vrxGetExternalHeight()) * 2;
}

unsigned char* new_frame_buffer(std::uint32_t size)
{
  auto* fb = static_cast<unsigned char*>(vrxMemAlloc((size + 31) & ~31u, 32));
  if (fb)
    vi::fill_black(fb, size);
  return fb;
}

void free_frame_buffer(unsigned char* fb)
{
  if (vrxSystemCallbacks.free)
    vrxSystemCallbacks.free(fb);
  else
    vrxMemFreeToHeap(fb);
}

// Resets every field but the handle, so anything else a caller wants kept, such as flags or
// FileData, must be set after this call. The texture only points at the pixels, which must outlive
// it.
void describe(vrxTexture& tex, const char* name, unsigned char* pixels, int width, int height, unsigned format,
              gx::wrap wrap)
{
  // A texture described again keeps its handle.
  const std::uint32_t handle = tex.Handle;
  tex = vrxTexture{};
  tex.Handle = handle;
  tex.Name = vrxFixedString(name);
  tex.Width = static_cast<std::uint32_t>(width);
  tex.Height = static_cast<std::uint32_t>(height);
  tex.Format = format;
  tex.Pixels = pixels;
  gx::init_texture_object(&tex.TexObj, pixels, width, height, format, wrap, wrap, false);
}

void make_default_resources()
{
  const gx::color white{255, 255, 255, 255};
  gx::encode_level(&white, 1, 1, gx::tex_rgba8, white_pixels);
  describe(vrxWhiteTex, "white", white_pixels, 1, 1, gx::tex_rgba8, gx::wrap::repeat);
  gx::encode_level(&white, 1, 1, gx::tex_rgba8, phong_pixels);
  describe(vrxPhongTex, "white", phong_pixels, 1, 1, gx::tex_rgba8, gx::wrap::repeat);
  gx::encode_level(&white, 1, 1, gx::tex_rgba8, frame_buffer_pixels);
  describe(vrxFrameBufferTex, "FrameBuf", frame_buffer_pixels, 1, 1, gx::tex_rgba8, gx::wrap::clamp);
  gx::color rg[64], ba[64];
  // Two ramps that turn a texture coordinate into a channel value: s drives red (or blue) and t
  // drives green (or alpha), from 0 at texel 0 to 255 at texel 7. Texel 3 gives 255 * 3 / 7 = 109.
  for (int t = 0; t < 8; ++t)
    for (int s = 0; s < 8; ++s) {
      const auto a = static_cast<std::uint8_t>(255 * s / 7), b = static_cast<std::uint8_t>(255 * t / 7);
      rg[t * 8 + s] = {a, b, 0, 0};
      ba[t * 8 + s] = {0, 0, a, b};
    }
  gx::encode_level(rg, 8, 8, gx::tex_rgba8, vc_map_rg_pixels);
  gx::encode_level(ba, 8, 8, gx::tex_rgba8, vc_map_ba_pixels);
  describe(vrxVCMapTexRG, "white", vc_map_rg_pixels, 8, 8, gx::tex_rgba8, gx::wrap::repeat);
  describe(vrxVCMapTexBA, "white", vc_map_ba_pixels, 8, 8, gx::tex_rgba8, gx::wrap::repeat);
  describe(vrxLensFlareTex, "LensFlare", lens_flare_pixels, 32, 32, gx::copy_a8, gx::wrap::clamp);
}

// Derives scissor, copy rectangle, vertical scale and filter from the current render mode, so it
// must run again whenever vrxRenderModeObj changes. With equal embedded and external heights the
// scale is 1. The clear colour goes back to black, which undoes an earlier vrxClearVRAM colour.
void set_copy_state()
{
  const vi::render_mode& m = vrxRenderModeObj;
  const int fbw = vrxGetScreenWidth(), efbh = vrxGetScreenHeight(), xfbh = vrxGetExternalHeight();
  gx::set_scissor(0, 0, fbw, efbh);
  gx::set_display_copy_source(0, 0, fbw, efbh);
  gx::set_display_copy_destination(fbw, xfbh);
  gx::set_display_copy_vertical_scale(static_cast<float>(xfbh) / static_cast<float>(efbh));
  gx::set_copy_filter(m.antialiasing, m.sample_pattern, true, m.vertical_filter);
  gx::set_copy_clear({0, 0, 0, 0}, gx::max_depth);
}

// Takes font8x12 from the texture bank when it is there already, as after a second start-up, and
// otherwise loads the built-in image. vrxLoadFont then fills slot 0, which vrxClearFonts must have
// emptied first, because a loaded slot is skipped.
void load_font()
{
  const vrxFixedString name("font8x12");
  vrxInstanceBank::Node* found = vrxTextureBank.Search(name);
  vrxTexture* font = found ? static_cast<vrxTexture*>(found->value) : nullptr;
  if (!font) {
    vrxFileBuf image{const_cast<unsigned char*>(vrxFont8x12Image), sizeof vrxFont8x12Image, 0};
    font = vrxLoadTextureFromMem(name, 0, image);
  }
  if (font)
    font->Flags |= vrxTexPermanent;
  vrxLoadFont(name, 0);
}

void reset_root_scene()
{
  vrxSceneInfo& root = vrxDefaultScene;
  std::memset(static_cast<void*>(&root), 0, sizeof root);
  vrxIdentityMatrix(root.view_to_world);
  vrxIdentityMatrix(root.view_to_screen);
  vrxIdentityMatrix(root.world_to_view);
  vrxIdentityMatrix(root.world_to_screen);
  root.depth_max = 1.0f;
  root.clear_depth = 1.0f;
  // The viewport holds the last pixel, not the size: 639 for a width of 640.
  root.viewport[2] = static_cast<float>(vrxGetScreenWidth() - 1);
  root.viewport[3] = static_cast<float>(vrxGetScreenHeight() - 1);
  vrxScene = &root;
  vrxDrawScene = &root;
  vrxListInit();
}

// Lowers both flags together with the swap, so one finished frame causes exactly one swap.
void switch_buffers()
{
  vrxFrameBuffer = vrxFrameBuffer == vrxFrameBuffer1 ? vrxFrameBuffer2 : vrxFrameBuffer1;
  vrxSwitchBufferOnRetrace = 0;
  vrxDispBufferReady = 0;
}

// The buffers switch in our retrace callback. Without it (the video interface started again
// or its callback replaced under the display) no retrace will switch them, so this does.
void wait_for_pending_switch()
{
  while (vrxSwitchBufferOnRetrace.load()) {
    if (vi::get_post_retrace_callback() != vrxVSyncCallback) {
      switch_buffers();
      return;
    }
    vi::wait_for_retrace();
  }
}

// Lays the captured last frame over the new one as a full-screen quad tinted with vrxBlurRGBA.
// Depth testing is off so that the scene's depth can't hide it. The texture's pixels lie in the
// back buffer, so this must be drawn before the display copy overwrites them.
void draw_motion_blur_overlay()
{
  const int fbw = vrxGetScreenWidth(), efbh = vrxGetScreenHeight(), xfbh = vrxGetExternalHeight();
  vrxRenderQuadsStart();
  gx::set_depth_mode(false, gx::compare::always, false);
  if (vrxRenderModeObj.field_rendering)
    gx::set_viewport_jitter(0, 0, static_cast<float>(fbw), static_cast<float>(xfbh), 0, 1, vi::get_next_field());
  else
    gx::set_viewport(0, 0, static_cast<float>(fbw), static_cast<float>(xfbh), 0, 1);
  float ortho[4][4];
  vrxOrthoProjection(ortho, 0, static_cast<float>(efbh), 0, static_cast<float>(fbw), 0, 1.0000001f);
  gx::set_projection(ortho, gx::projection::orthographic);
  vrxQuad q;
  vrxInitQuad(&q);
  vrxSetQuadTex(&q, &vrxFrameBufferTex);
  vrxSetQuadRect(&q, 0, 0, static_cast<float>(fbw), static_cast<float>(efbh));
  vrxSetQuadColor(&q, vrxBlurRGBA);
  vrxSetQuadZ(&q, 0.1f);
  vrxSetQuadBlend(&q, 11, 0);
  vrxSendQuad(&q);
  vrxRenderQuadsEnd();
  gx::set_depth_mode(true, gx::compare::lequal, false);
}

}

int vrxGetScreenWidth()
{
  return vrxRenderModeObj.fb_width ? vrxRenderModeObj.fb_width : 640;
}

int vrxGetScreenHeight()
{
  return vrxRenderModeObj.efb_height ? vrxRenderModeObj.efb_height : 448;
}

int vrxGetExternalHeight()
{
  return vrxRenderModeObj.xfb_height ? vrxRenderModeObj.xfb_height : 448;
}

// Returning does not mean the buffers have switched: a frame that is finished but not yet shown
// also ends the wait. Callers that need the new back buffer go on to wait_for_pending_switch.
void vrxWaitForDisplay()
{
  // A stopped display (the console's reset) finishes no frame that is still pending.
  while (vrxSwitchBufferOnRetrace.load() && !vrxDispBufferReady.load() && display_ready.load())
    std::this_thread::yield();
}

std::uint32_t vrxVIInitVideo()
{
  vi::init();
  switch (vi::get_tv_format()) {
  case vi::tv_pal: vrxTVMode = 2; break;
  case vi::tv_mpal: vrxTVMode = 3; break;
  case vi::tv_eurgb60: vrxTVMode = 4; break;
  default: vrxTVMode = 1; break;
  }
  vrxRenderModeObj = mode_record(vrxTVMode);
  vrxFrameBufferSize = (buffer_size() + 31) & ~31u;
  vi::configure(vrxRenderModeObj);
  // A repeated call keeps the buffers it already has. New ones are filled with black, so nothing
  // stray shows once blanking is lifted below.
  if (!vrxFrameBuffer1)
    vrxFrameBuffer1 = new_frame_buffer(vrxFrameBufferSize);
  if (!vrxFrameBuffer2)
    vrxFrameBuffer2 = new_frame_buffer(vrxFrameBufferSize);
  vrxFrameBuffer = vrxFrameBuffer2;
  // Video register changes take effect at the retrace after a flush, hence a flush and a wait
  // after each step: mode, then buffer, then the end of blanking.
  vi::flush();
  vi::wait_for_retrace();
  vi::set_next_frame_buffer(vrxFrameBuffer);
  vi::flush();
  vi::wait_for_retrace();
  vi::set_black(false);
  vi::flush();
  vi::wait_for_retrace();
  return vrxFrameBufferSize;
}

void vrxInit()
{
  // No retrace callback runs during the set-up below, so the back-buffer pointer and the flags
  // can't change halfway through it.
  const vi::retrace_callback before = vi::set_post_retrace_callback(nullptr);
  // A second start-up keeps the callback the first one found.
  if (before != vrxVSyncCallback)
    vrxVSyncCallbackOld = before;
  if (!fifo)
    fifo = vrxMemAlloc(fifo_size, 32);
  gx::init(fifo, 0x10000);
  vrxListSendInit();
  vrxSwitchBufferOnRetrace = 0;
  vrxDispBufferReady = 0;
  vrxMotionBlurFrame = 0;
  vrxSignalCopyFrame = 0;
  const int fbw = vrxGetScreenWidth(), xfbh = vrxGetExternalHeight();
  gx::set_viewport(0, 0, static_cast<float>(fbw), static_cast<float>(xfbh), 0.05f, 1.0f);
  set_copy_state();
  gx::set_pixel_format(vrxRenderModeObj.antialiasing ? gx::pixel_format::rgb565_z16 : gx::pixel_format::rgb8_z24);
  vrxFrameBuffer = vrxFrameBuffer1;
  // The clear comes after the copy, so the first copy may carry leftovers from the embedded
  // buffer; the second overwrites them with the cleared picture.
  gx::copy_display(vrxFrameBuffer, true);
  gx::copy_display(vrxFrameBuffer, true);
  vi::set_next_frame_buffer(vrxFrameBuffer1);
  vrxFrameBuffer = vrxFrameBuffer2;
  vi::flush();
  vi::wait_for_retrace();
  if (vrxRenderModeObj.tv_mode_word & 1)
    vi::wait_for_retrace();
  gx::invalidate_texture_cache();
  make_default_resources();
  // Makes the first draw-done callback lift the blanking.
  vrxFirstFrame = 1;
  vrxInstanceBank::SetAllocFunc(vrxMemAlloc);
  vrxInstanceBank::SetFreeFunc(vrxMemFree);
  vrxSetMeshPath("");
  vrxSetTexturePath("");
  if (!banks_ready) {
    vrxTextureBank.Init();
    banks_ready = true;
  }
  vrxMeshInit();
  vrxClearFonts();
  load_font();
  reset_root_scene();
  gx::set_draw_done_callback(vrxDrawDoneCallback);
  vi::set_post_retrace_callback(vrxVSyncCallback);
  // Both callbacks must be in place before this: the calls below do nothing while it is false, and
  // once it is true a flip relies on the callbacks to get its frame shown.
  display_ready = true;
  vrxClearVRAM(0, 0, 0, 0);
  vrxListFreeTop();
  // The buffers alternate, so two more flips put the cleared picture into both.
  vrxFlip();
  vrxFlip();
}

// Turning it off also turns pixel drawing back on, since the last choice may have left it off.
void draw_only_seen_frames(bool on)
{
  only_seen_frames = on;
  if (!on)
    gx::set_pixel_drawing(true);
}

void choose_pixel_drawing()
{
  if (!only_seen_frames)
    return;
  // Shown from the next retrace on, and at the one after when it is late.
  const std::uint32_t now = vi::get_retrace_count();
  // With the retrace count at 100 this asks about retraces 101 and 102.
  const bool shown = vi::is_seen(now + 1) || vi::is_seen(now + 2);
  // Laid over the next frame, or left on the screen while the host's disc drive or reset
  // button holds the game.
  const bool kept_on = vrxMotionBlurFrame || vrxSignalCopyFrame ||
                       console::input_file::holds_picture(now > 0 ? now - 1 : 0, now + 3);
  // The disc and reset check covers retraces 99 to 103 in the same example; its start is held at 0
  // so that the unsigned subtraction can't wrap at count 0. A frame kept for these reasons is
  // filled only if anything is seen at all.
  gx::set_pixel_drawing(shown || (kept_on && vi::any_seen()));
}

void vrxFlip()
{
  if (!display_ready)
    return;
  // The send thread flips too, and would wait for itself forever without the second test.
  if (vrxListSendInProgress.load() && !vrxOnListSendThread())
    vrxWaitForSender();
  wait_for_pending_switch();
  gx::claim_for_current_thread();
  // A flip outside a send copies a frame buffer that only clears touched since the last
  // one: cheap, and filled whatever is seen. A send chose for its own frame.
  if (!vrxListSendDidTheFlip.load())
    gx::set_pixel_drawing(true);
  vrxVBlanks = vi::get_retrace_count();
  ++vrxFrame;
  // Follows retraces rather than flips, so texture animation keeps its speed when frames are
  // dropped: 120 retraces give frame 60.
  vrxTextureAnimFrame = static_cast<std::uint32_t>(static_cast<float>(vrxVBlanks) * vrxAnimFramesPerSecond / 60.0f);
  gx::set_display_copy_destination(vrxGetScreenWidth(), vrxGetExternalHeight());
  // The clear that goes with a copy obeys the depth and colour write switches, so both are turned
  // on first.
  gx::set_depth_mode(true, gx::compare::lequal, true);
  gx::set_color_update(true);
  // Needs a captured frame, a new blur request for this frame, and a flip made by a list send.
  if (vrxSignalCopyFrame == 2 && vrxMotionBlurFrame && vrxListSendDidTheFlip.load())
    draw_motion_blur_overlay();
  // The request lasts one flip and has to be made again for each blurred frame. On such a flip the
  // embedded buffer is not cleared, because vrxCaptureMotionBlurFrame still has to read it; a flip
  // without a request drops the state to 0.
  if (vrxMotionBlurFrame) {
    vrxMotionBlurFrame = 0;
    vrxSignalCopyFrame = 1;
    gx::copy_display(vrxFrameBuffer, false);
  } else {
    vrxSignalCopyFrame = 0;
    gx::copy_display(vrxFrameBuffer, true);
  }
  // Raised before the draw-done command, whose callback starts the second half of the handshake.
  vrxSwitchBufferOnRetrace = 1;
  gx::set_draw_done();
}

void vrxMotionBlur(std::uint32_t rgba)
{
  vrxMotionBlurFrame = 1;
  vrxBlurRGBA = rgba;
}

// Moves the blur state from 1 to 2. The back buffer serves as the texture's memory, so a pending
// switch has to finish first, or the copy would land in the buffer about to be shown.
void vrxCaptureMotionBlurFrame()
{
  if (vrxSignalCopyFrame != 1)
    return;
  wait_for_pending_switch();
  const int fbw = vrxGetScreenWidth(), efbh = vrxGetScreenHeight();
  describe(vrxFrameBufferTex, "FrameBuf", vrxFrameBuffer, fbw, efbh, gx::tex_rgb565, gx::wrap::clamp);
  gx::set_texture_copy_source(0, 0, fbw, efbh);
  gx::set_texture_copy_destination(fbw, efbh, gx::tex_rgb565);
  // Clears the embedded buffer as well, making up for the clear that the last flip left out.
  gx::copy_texture(vrxFrameBuffer, true);
  vrxSignalCopyFrame = 2;
}

unsigned char* vrxGetFrameBuffer()
{
  return vrxFrameBuffer;
}

// Raises the switch flag without a display copy, which would overwrite the picture the caller
// wrote into the back buffer.
void vrxFlipEFB(bool show)
{
  if (!display_ready)
    return;
  vrxWaitForSender();
  vrxWaitForDisplay();
  gx::claim_for_current_thread();
  if (show) {
    vrxSwitchBufferOnRetrace = 1;
    gx::set_draw_done();
  }
  vi::wait_for_retrace();
}

// The colour fills the embedded buffer after the copy, so the flip made here still presents the
// old contents and the next frame starts on the new colour. It stays the clear colour for later
// flips too.
void vrxClearVRAM(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
  if (!display_ready)
    return;
  vrxWaitForSender();
  vrxWaitForDisplay();
  wait_for_pending_switch();
  gx::claim_for_current_thread();
  gx::set_copy_clear({r, g, b, a}, gx::max_depth);
  vrxFlip();
}

void vrxResetDisplay()
{
  if (!display_ready)
    return;
  vrxWaitForSender();
  vrxWaitForDisplay();
  wait_for_pending_switch();
  gx::claim_for_current_thread();
  vi::configure(vrxRenderModeObj);
  const std::uint32_t size = buffer_size();
  // The buffers only grow. Going from 640 x 448 to 640 x 574 raises the need from 573440 to 734720
  // bytes; going back keeps the larger ones.
  if (size > vrxFrameBufferSize) {
    vrxFrameBufferSize = size;
    for (unsigned char** fb : {&vrxFrameBuffer1, &vrxFrameBuffer2}) {
      if (!*fb)
        continue;
      unsigned char* replacement = new_frame_buffer(size);
      if (!replacement)
        continue;
      // The back-buffer pointer must follow the replacement before the old block is freed.
      if (vrxFrameBuffer == *fb)
        vrxFrameBuffer = replacement;
      free_frame_buffer(*fb);
      *fb = replacement;
    }
  }
  const int fbw = vrxGetScreenWidth(), xfbh = vrxGetExternalHeight();
  gx::set_viewport(0, 0, static_cast<float>(fbw), static_cast<float>(xfbh), 0.05f, 1.0f);
  set_copy_state();
  gx::copy_display(vrxFrameBuffer, true);
  vrxFlip();
  vrxFlip();
}

// Changes the mode record but not the video interface. The size getters answer for the new mode at
// once, so vrxResetDisplay should follow before more frames are drawn.
void vrxSetTVMode(std::uint32_t mode)
{
  if (mode < 1 || mode > 4) {
    error("vrxSetTVMode: no TV mode %u", mode);
    return;
  }
  vrxTVMode = mode;
  vrxWaitForSender();
  vrxWaitForDisplay();
  vrxRenderModeObj = mode_record(mode);
}

std::uint32_t vrxGetTVMode() { return vrxTVMode; }
bool vrxIsStarted() { return display_ready; }

void vrxStopDisplay()
{
  if (!display_ready)
    return;
  // Lowered first, so that a thread in vrxWaitForDisplay leaves its loop and new flips return at
  // once.
  display_ready = false;
  gx::set_draw_done_callback(nullptr);
  // Setting a callback is also how the current one is learned, so the old one goes in first and is
  // replaced again if the current one was not ours.
  const vi::retrace_callback current = vi::set_post_retrace_callback(vrxVSyncCallbackOld);
  // A callback installed over ours stays.
  if (current != vrxVSyncCallback)
    vi::set_post_retrace_callback(current);
  vrxVSyncCallbackOld = nullptr;
  vrxSwitchBufferOnRetrace = 0;
  vrxDispBufferReady = 0;
}
void vrxSetEURGB60VerificationFlag(bool on) { eurgb60_mode = on; }
bool vrxGetEURGB60VerificationFlag() { return eurgb60_mode; }

// Waits for the display and claims the graphics processor even when the size is then refused. The
// caller gets null for a bad size or when either allocation fails.
vrxTexture* vrxCreateTexture(unsigned format, unsigned width, unsigned height)
{
  vrxWaitForSender();
  vrxWaitForDisplay();
  wait_for_pending_switch();
  gx::claim_for_current_thread();
  if (width < 1 || height < 1 || width > gx::max_texture_size || height > gx::max_texture_size) {
    error("vrxCreateTexture: no texture of %u x %u", width, height);
    return nullptr;
  }
  const unsigned pixel_format = format == 1 ? gx::tex_rgba8 : gx::tex_rgb565;
  const auto size = static_cast<std::uint32_t>(
      gx::texture_size(static_cast<int>(width), static_cast<int>(height), pixel_format, 0));
  auto* tex = static_cast<vrxTexture*>(vrxMemAlloc(sizeof(vrxTexture), 0));
  // One block holds a 32-byte header and then the pixels, which keeps the pixels on a 32-byte
  // boundary. A 64 x 64 RGB565 texture takes 8192 + 32 = 8224 bytes.
  auto* image = static_cast<unsigned char*>(vrxMemAlloc(size + 32, 32));
  if (!tex || !image) {
    vrxMemFree(tex);
    vrxMemFree(image);
    return nullptr;
  }
  // The memory is raw until here, and describe reads the old handle before it resets the texture.
  new (tex) vrxTexture{};
  std::memset(image, 0, 32);
  // The header is written big-endian byte by byte, so it comes out the same on any host.
  std::memcpy(image, "GCNT", 4);
  put_be_u32(image + 4, 3);
  put_be_u16(image + 8, 32);
  put_be_u32(image + 12, size);
  put_be_u16(image + 16, static_cast<std::uint16_t>(width));
  put_be_u16(image + 18, static_cast<std::uint16_t>(height));
  image[20] = static_cast<unsigned char>(pixel_format);
  describe(*tex, "vrxCustom", image + 32, static_cast<int>(width), static_cast<int>(height), pixel_format,
           gx::wrap::clamp);
  // Set after describe, which would reset it. It points at the start of the block, not at the
  // pixels.
  tex->FileData = image;
  return tex;
}

void vrxDrawDoneCallback()
{
  // The buffer must be handed over and flushed before vrxDispBufferReady is raised: a retrace in
  // between would otherwise swap vrxFrameBuffer, and the wrong buffer would be shown.
  vi::set_next_frame_buffer(vrxFrameBuffer);
  if (vrxFirstFrame.load()) {
    vi::set_black(false);
    vrxFirstFrame = 0;
  }
  vi::flush();
  vrxDispBufferReady = 1;
  vrxListFreeTop();
}

void vrxVSyncCallback(std::uint32_t retrace)
{
  if (vrxVSyncCallbackOld)
    vrxVSyncCallbackOld(retrace);
  // A retrace that falls between a flip and its draw-done callback leaves the buffers alone, and
  // the frame waits for a later one.
  if (vrxSwitchBufferOnRetrace.load() && vrxDispBufferReady.load())
    switch_buffers();
}
