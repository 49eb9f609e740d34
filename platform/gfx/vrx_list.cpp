/*
 * Builds a frame as callbacks in a fixed work buffer and draws them later. vrxListInit empties the
 * buffer, the add and set functions fill the scene in vrxScene, and vrxListSend passes the result
 * to vrxListSender, on the calling thread or on the send thread. The sender draws the tree of
 * scenes with vrxRenderScene in two passes. Nodes and scenes grow from the bottom of the buffer
 * and other blocks from the top, until the two marks would cross. vrxListSendInProgress keeps the
 * threads apart, so vrxListAddNode and the vrxSet functions wait for it first.
 */
#include "platform/gfx/vrx_list.h"

#include "console/gx.h"
#include "console/os.h"
#include "console/vi.h"
#include "core/error.h"
#include "platform/gfx/vrx_blend.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_lens_flare.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_scratch.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gx = console::gx;

vrxSceneInfo vrxDefaultScene;
vrxSceneInfo* vrxScene = nullptr;
// The scene being drawn, while vrxScene is the one being filled. Callbacks run by the sender have
// to look here for their camera and planes.
vrxSceneInfo* vrxDrawScene = &vrxDefaultScene;
// While this is not zero, vrxListSend draws on the calling thread even when the send thread
// exists.
int vrxDoNotThread = 1;
int vrxSkipThreadCount = 0;
int vrxTotalSkipThread = 200;
std::atomic<std::uint32_t> vrxListSendInProgress{0};
int vrxListSendFlip = 0;
// Holds 1 only while the sender is inside vrxFlip.
std::atomic<int> vrxListSendDidTheFlip{0};
float vrxCameraMatrix[4][4];
float vrxCameraPosInWorld[3];
vrxLoadedProjection DefaultQuadProjectionForScene;
vrxLoadedProjection DefaultProjectionForScene;

namespace {

// Allocations align their offset, not their address, so the buffer's own 32 bytes are the largest
// alignment they can promise.
alignas(32) unsigned char vrxListWork[vrxListWorkSize];
// First free offset from the bottom. Allocations only raise it, and vrxListInit alone puts it back
// to 0.
std::uint32_t vrxListWorkPos = 0;
// The top mark is shared with the draw-done callback, which only ever puts it back at
// the end.
std::atomic<std::uint32_t> vrxListWorkGXPos{vrxListWorkSize};
std::uint32_t vrxListSendVBlank = 0;

console::os::message_queue* send_queue = nullptr;
console::os::thread* send_thread = nullptr;
constexpr int send_queue_size = 16;
constexpr std::size_t send_stack_size = 32 * 1024;
constexpr int send_priority = 8;

// The send is done: whoever waits for the sender goes on.
void end_send()
{
  // The release pairs with the acquire in vrxWaitForSender, so a waiting thread sees all that the
  // sender wrote. The store must precede the notify, or a waiter could wake, find the old value
  // and sleep on.
  vrxListSendInProgress.store(0, std::memory_order_release);
  vrxListSendInProgress.notify_all();
}

std::uint32_t align_up(std::uint32_t v, std::uint32_t align)
{
  // Works by division, so align need not be a power of two: 70 at 32 gives 96. An align of 0 or 1
  // changes nothing.
  return align > 1 ? (v + align - 1) / align * align : v;
}

// Distance-sorted nodes fill buckets 129 (far plane) to 256 (near plane).
constexpr int first_distance_bucket = 129;

int distance_bucket(float distance, float near, float far)
{
  const float range = far - near;
  // An empty, reversed or NaN range and a distance that is not finite go to the far bucket, so no
  // NaN reaches the rounding below.
  if (!(range > 0.0f) || !std::isfinite(distance))
    return first_distance_bucket;
  const float d = std::clamp(distance, near, far);
  // With near 1 and far 101, a distance of 26 gives 129 + 127 * 0.75 = 224.25, so bucket 224.
  // Buckets are drawn in rising order, which makes this back to front.
  return static_cast<int>(std::lround(129.0f + 127.0f * (1.0f - (d - near) / range)));
}

void insert_after(vrxListLink* at, vrxListNode* node)
{
  node->next = at->next;
  at->next = node;
}

// The node filed last in each distance bucket of one scene. Every node before it in its
// bucket is at least as far as it, so a node no farther is filed by walking on from it:
// the place found is the one a walk from the bucket's start finds, without going over the
// nodes queued before at the same distance (a frame's text quads, by the hundred).
struct distance_tails
{
  const vrxSceneInfo* scene = nullptr;
  vrxListNode* last[vrxBucketCount - first_distance_bucket] = {};
};

distance_tails tails;

void forget_tails()
{
  tails = distance_tails{};
}

vrxListNode*& tail_of(const vrxSceneInfo* scene, int bucket)
{
  if (tails.scene != scene) {
    forget_tails();
    tails.scene = scene;
  }
  return tails.last[bucket - first_distance_bucket];
}

void insert_by_distance(vrxSceneInfo* scene, int bucket, vrxListNode* node)
{
  vrxListNode*& tail = tail_of(scene, bucket);
  vrxListLink* at = &scene->buckets[bucket];
  if (tail && tail->sort.distance >= node->sort.distance)
    at = tail;
  // The >= files a node behind those of equal distance, so they are drawn in the order queued. The
  // walk must stop at the next bucket's sentinel, which is a bare link without a distance to read;
  // in the last bucket it stops at null.
  while (at->next && at->next->kind != vrxNodeSentinel &&
         static_cast<vrxListNode*>(at->next)->sort.distance >= node->sort.distance)
    at = at->next;
  insert_after(at, node);
  tail = node;
}

void reset_scene(vrxSceneInfo* scene, vrxSceneInfo* parent)
{
  // A scene made anew may lie where the last frame's did: its nodes are gone.
  forget_tails();
  // Camera matrices, near and far planes, field of view and clear colour are not touched: the
  // default scene carries them from frame to frame, and a child keeps those copied from it.
  scene->projection_kind = 0;
  scene->render_target = nullptr;
  scene->render_target_flag = 0;
  scene->pass = 0;
  scene->first_child = scene->last_child = scene->next = nullptr;
  scene->depth_min = 0.0f;
  scene->depth_max = 1.0f;
  scene->fog_type = 0;
  scene->clear_flags = 0;
  scene->parent = parent;
  for (int i = 0; i < vrxBucketCount; ++i) {
    scene->buckets[i].kind = vrxNodeSentinel;
    // The buckets form one chain through their sentinels, so drawing is a single walk and an
    // insertion needs no search for the next filled bucket.
    scene->buckets[i].next = i + 1 < vrxBucketCount ? &scene->buckets[i + 1] : nullptr;
  }
  scene->quad_count = 0;
  scene->first_quad = scene->last_quad = nullptr;
}

void* send_thread_main(void*)
{
  // One message starts one send; the message's value is passed on but not used.
  for (;;) {
    console::os::message msg = nullptr;
    console::os::receive_message(send_queue, &msg, console::os::msg_block);
    vrxListSender(msg);
  }
}

void set_vertex_formats()
{
  using gx::attr_color0;
  using gx::attr_normal;
  using gx::attr_position;
  using gx::component;
  gx::set_vertex_attribute_format(0, attr_position, 3, component::f32, 0);
  // Integers with fractional bits: with 14 of them, 16384 is 1.0 in a normal, and with the 9 of
  // the texture coordinates below, 512 is 1.0.
  gx::set_vertex_attribute_format(0, attr_normal, 3, component::s16, 14);
  gx::set_vertex_attribute_format(0, attr_color0, 4, component::rgba8, 0);
  gx::set_vertex_attribute_format(0, gx::attr_color1, 4, component::rgbx8, 0);
  for (int t = 0; t < 4; ++t)
    gx::set_vertex_attribute_format(0, static_cast<gx::attribute>(gx::attr_tex0 + t), 2, component::s16, 9);
  gx::set_vertex_attribute_format(1, attr_position, 3, component::f32, 0);
  gx::set_vertex_attribute_format(1, attr_normal, 3, component::f32, 0);
  gx::set_vertex_attribute_format(1, attr_color0, 4, component::rgba8, 0);
  gx::set_vertex_attribute_format(1, gx::attr_tex0, 2, component::f32, 0);
  for (int t = 0; t < 4; ++t)
    gx::set_tex_coord_gen(t, static_cast<gx::tex_gen_source>(t), gx::identity_matrix);
  const float scale[2][4] = {{1.0f / 512.0f, 0, 0, 0}, {0, 1.0f / 512.0f, 0, 0}};
  gx::load_texture_matrix(scale, 0);
}

void set_frame_viewport(float near, float far)
{
  const console::vi::render_mode& mode = vrxRenderModeObj;
  const auto w = static_cast<float>(vrxGetScreenWidth());
  const auto h = static_cast<float>(mode.xfb_height ? mode.xfb_height : vrxGetScreenHeight());
  if (mode.field_rendering)
    gx::set_viewport_jitter(0, 0, w, h, near, far, console::vi::get_next_field());
  else
    gx::set_viewport(0, 0, w, h, near, far);
}

void clear_at_scene_start(const vrxSceneInfo* scene)
{
  if (!(scene->clear_flags & 0x3))
    return;
  gx::set_display_copy_source(0, 0, vrxGetScreenWidth(), vrxGetScreenHeight());
  gx::set_display_copy_destination(0, 0);
  gx::set_depth_mode(true, gx::compare::always, (scene->clear_flags & 0x2) != 0);
  gx::set_color_update((scene->clear_flags & 0x1) != 0);
  // The copy has no destination and is made for its clear, which reaches colour and depth only as
  // far as the two write settings above allow.
  gx::copy_display(nullptr, true);
  gx::set_color_update(true);
}

void load_projection(const vrxLoadedProjection& p)
{
  gx::set_projection(p.matrix, p.orthographic ? gx::projection::orthographic : gx::projection::perspective);
}

void load_scene_projection(const vrxSceneInfo* scene)
{
  const int fbw = vrxGetScreenWidth(), efbh = vrxGetScreenHeight();
  const float xfbh = vrxGetExternalHeight();
  if (scene->projection_kind == 0) {
    // The quad projection counts in pixels with y growing downwards. It is only stored here, for
    // whoever draws quads; the scene's own projection is the one loaded at the end.
    vrxOrthoProjection(DefaultQuadProjectionForScene.matrix, 0, static_cast<float>(efbh), 0,
                       static_cast<float>(fbw), 0.0f, 1.0000001f);
    DefaultQuadProjectionForScene.orthographic = true;
    // The scene's angle is horizontal and the projection takes a vertical one. At 90 degrees and
    // an aspect of 4/3, tan 45 is 1, divided 0.75, and twice its arc tangent is about 73.7
    // degrees.
    const double fov = 2.0 * std::atan(std::tan(scene->fov * 3.14159265358979323846 / 360.0) / vrxAspectRatio);
    vrxPerspectiveProjection(DefaultProjectionForScene.matrix, static_cast<float>(fov * 180.0 / 3.14159265358979323846),
                             vrxAspectRatio, scene->near_plane, scene->far_plane);
    DefaultProjectionForScene.orthographic = false;
  } else {
    vrxOrthoProjection(DefaultQuadProjectionForScene.matrix, 0, static_cast<float>(efbh), 0,
                       static_cast<float>(fbw), scene->near_plane, scene->far_plane);
    DefaultQuadProjectionForScene.orthographic = true;
    const vrxTexture* target = scene->render_target;
    const int w = target ? static_cast<int>(target->Width) : fbw;
    const int h = target ? static_cast<int>(target->Height) : static_cast<int>(xfbh);
    const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
    // The centre's shift in half widths: for a width of 640, center_x 320 gives 0 and bounds of -1
    // to 1, while 480 gives 0.5 and bounds of -0.5 to 1.5.
    const float ox = (scene->center_x - hw) / hw, oy = (scene->center_y - hh) / hh;
    float sx = 1.0f, sy = 1.0f, near = scene->near_plane;
    // A target is drawn in the middle of the larger frame buffer, so the bounds widen to match:
    // 320 wide on a 640 screen gives sx = 2, and -1 to 1 then covers just the target's 320 pixels.
    if (target) {
      sx = static_cast<float>(fbw / std::max(w, 1));
      sy = static_cast<float>(static_cast<int>(xfbh) / std::max(h, 1));
      near = -1000.0f;
    }
    vrxOrthoProjection(DefaultProjectionForScene.matrix, oy + sy, oy - sy, ox - sx, ox + sx, near, scene->far_plane);
    DefaultProjectionForScene.orthographic = true;
  }
  load_projection(DefaultProjectionForScene);
}

// The centred region of a render target, and the target's copy format.
struct target_region
{
  int left, top, width, height;
};

target_region region_of(const vrxTexture* target)
{
  const int w = static_cast<int>(target->Width), h = static_cast<int>(target->Height);
  // For a 640 wide screen and a 256 wide target, left is 320 - 128 = 192.
  return {vrxGetScreenWidth() / 2 - w / 2, static_cast<int>(vrxGetExternalHeight()) / 2 - h / 2, w, h};
}

void begin_render_target(const vrxSceneInfo* scene)
{
  const target_region r = region_of(scene->render_target);
  gx::set_scissor(r.left, r.top, r.width, r.height);
  gx::set_texture_copy_source(r.left, r.top, r.width, r.height);
  gx::set_texture_copy_destination(0, 0, scene->render_target->Format);
  // Nothing is kept from this copy; it clears the region before the scene is drawn.
  gx::copy_texture(nullptr, true);
  // Drawing stays one pixel inside the region, so the target keeps a border of the clear colour.
  gx::set_scissor(r.left + 1, r.top + 1, r.width - 2, r.height - 2);
}

void end_render_target(const vrxSceneInfo* scene)
{
  vrxTexture* target = scene->render_target;
  const target_region r = region_of(target);
  gx::set_texture_copy_source(r.left, r.top, r.width, r.height);
  gx::set_texture_copy_destination(r.width, r.height, target->Format);
  // The copy forgets what was decoded from the target's memory itself.
  gx::copy_texture(target->Pixels, true);
  gx::set_scissor(0, 0, vrxGetScreenWidth(), static_cast<int>(vrxGetExternalHeight()));
}

void set_camera(const vrxSceneInfo* scene)
{
  static constexpr float negate_z[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
  // The scene's view space has z growing away from the camera, while the hardware looks down
  // negative z, so z is flipped as the last step.
  vrxMulMatrix(vrxCameraMatrix, scene->world_to_view, negate_z);
  // Row 3 of the inverse view matrix is its translation, which is the camera's place in the world.
  for (int i = 0; i < 3; ++i)
    vrxCameraPosInWorld[i] = scene->view_to_world[3][i];
}

}

namespace
{
// A list that overflows says so once: every item after that is left out of the frame too.
bool overflow_reported = false;

void report_overflow(unsigned int size, int free_bytes)
{
  if (overflow_reported)
    return;
  overflow_reported = true;
  vrxPrintf("Render list allocation overflow. Reserved=%d Requested=%d Free=%d. What does not fit is left out of "
            "this frame.\n",
            static_cast<int>(vrxListWorkSize), static_cast<int>(size), free_bytes);
}
}

bool vrxOnListSendThread()
{
  // False before vrxListSendInit has run, and also during a send that is drawn on the ordinary
  // calling thread.
  return send_thread && console::os::get_current_thread() == send_thread;
}

// Must not be reached from a callback on the send thread: the flag is cleared only after the
// callbacks return, so the thread would wait for itself for ever. That rules out vrxListAddNode
// and the vrxSet functions there.
void vrxWaitForSender()
{
  // Asleep rather than spinning: a headless run would spend a third of its time here.
  for (std::uint32_t v; (v = vrxListSendInProgress.load(std::memory_order_acquire)) != 0;)
    vrxListSendInProgress.wait(v, std::memory_order_acquire);
}

void* vrxListAlloc(unsigned int size, unsigned int align)
{
  std::uint32_t bottom = align_up(vrxListWorkPos, align);
  // Summed in 64 bits, so a huge size cannot wrap round and seem to fit.
  const std::uint64_t end = std::uint64_t{bottom} + size;
  const std::uint32_t top = vrxListWorkGXPos.load();
  // Top blocks may still serve a frame waiting to be shown. When they alone stand in the way,
  // waiting for the display lets them be freed; a request too big for the whole buffer does not
  // wait in vain.
  if (vrxSwitchBufferOnRetrace.load() && end > top && end <= vrxListWorkSize && top != vrxListWorkSize) {
    vrxWaitForDisplay();
    vrxListFreeTop();
  }
  // Read again, as the top mark may have moved since the first look.
  const std::uint32_t room = vrxListWorkGXPos.load();
  if (end > room || bottom > room) {
    report_overflow(size, static_cast<int>(room) - static_cast<int>(std::min(bottom, room)));
    return nullptr;
  }
  vrxListWorkPos = static_cast<std::uint32_t>(end);
  // The memory is not cleared and may hold bytes of an earlier frame, so the caller has to set
  // each field it will read.
  return vrxListWork + bottom;
}

void* vrxListAllocTop(unsigned int size, unsigned int align)
{
  const std::uint32_t top = vrxListWorkGXPos.load();
  const std::uint32_t mask = align > 1 ? ~(align - 1) : ~0u;
  // align has to be a power of two here, as it is used as a mask: from top 1000, 100 bytes at 32
  // start at 900 rounded down to 896. Testing size against top first keeps the subtraction from
  // wrapping. Unlike vrxListAlloc this does not wait for the display.
  if (size > top || ((top - size) & mask) < vrxListWorkPos) {
    report_overflow(size, static_cast<int>(vrxListFreeBytes()));
    return nullptr;
  }
  const std::uint32_t at = (top - size) & mask;
  vrxListWorkGXPos.store(at);
  return vrxListWork + at;
}

unsigned char* vrxListArena()
{
  return vrxListWork;
}

void vrxListFreeTop()
{
  // Gives back all top blocks at once, so no pointer from vrxListAllocTop may be used after it.
  vrxListWorkGXPos.store(vrxListWorkSize);
}

std::uint32_t vrxListFreeBytes()
{
  const std::uint32_t top = vrxListWorkGXPos.load();
  return top > vrxListWorkPos ? top - vrxListWorkPos : 0;
}

void vrxListBeginScene()
{
  // The first scene after vrxListInit is the default one, which lives outside the list and so
  // cannot fail for want of room.
  if (!vrxScene) {
    reset_scene(&vrxDefaultScene, nullptr);
    vrxScene = &vrxDefaultScene;
    return;
  }
  auto* scene = static_cast<vrxSceneInfo*>(vrxListAlloc(sizeof(vrxSceneInfo), 16));
  if (!scene) {
    return;
  }
  // A child starts from the default scene's settings, not its parent's. reset_scene must follow at
  // once, because the copied bucket links still lead to the default scene's nodes.
  std::memcpy(static_cast<void*>(scene), &vrxDefaultScene, sizeof(vrxSceneInfo));
  vrxSceneInfo* parent = vrxScene;
  reset_scene(scene, parent);
  // Appended at the end, so sibling scenes are drawn in the order they were begun.
  if (parent->last_child)
    parent->last_child->next = scene;
  else
    parent->first_child = scene;
  parent->last_child = scene;
  vrxScene = scene;
}

void vrxListEndScene()
{
  // The default scene has no parent, so ending it does nothing and it stays current for the send.
  if (vrxScene && vrxScene->parent)
    vrxScene = vrxScene->parent;
}

void vrxListAddNode(std::uint32_t kind, vrxNodeCallback fn, void* data, const vrxSortInfo* sort)
{
  vrxWaitForSender();
  auto* node = static_cast<vrxListNode*>(vrxListAlloc(sizeof(vrxListNode), 16));
  if (!node) {
    vrxPrintf("vrxListAddNode: couldn't allocate new vrxListNode.\n");
    return;
  }
  node->kind = kind;
  node->sort = sort ? *sort : vrxSortInfo{};
  node->callback = fn;
  // Only the pointer is kept, so the data must stay valid until the sender has run the callback.
  node->data = data;
  vrxSceneInfo* scene = vrxScene;
  switch (node->sort.kind) {
  case 0:
    // The bucket is worked out now from the scene's planes; changing near or far afterwards does
    // not move nodes already queued.
    insert_by_distance(scene, distance_bucket(node->sort.distance, scene->near_plane, scene->far_plane), node);
    break;
  case 1:
    // Keyed nodes fill buckets 0 to 127 and so come before all distance-sorted ones: key 5 goes to
    // bucket 6, and key 127 wraps to bucket 0. Within a bucket the newest is drawn first.
    insert_after(&scene->buckets[(node->sort.key + 1) % 128], node);
    break;
  default:
    insert_after(&scene->buckets[0], node);
    break;
  }
}

void vrxListAddCustomNode(vrxNodeCallback fn, void* data, const vrxSortInfo* sort)
{
  vrxWaitForSender();
  vrxListAddNode(vrxNodeCustom, fn, data, sort);
}

void vrxListInit()
{
  // The buffer is about to be reused, so a send that still reads it has to end first. Pointers
  // into the list from the last frame are dead after this.
  vrxWaitForSender();
  vrxListWorkPos = 0;
  overflow_reported = false;
  gx::claim_for_current_thread();
  vrxDefaultLightContext = vrxCreateLightContext();
  // Null makes vrxListBeginScene take the default scene instead of opening a child of the old one.
  vrxScene = nullptr;
  vrxListBeginScene();
  set_frame_viewport(0.05f, 1.0f);
  set_vertex_formats();
}

void vrxListSendInit()
{
  if (send_thread)
    return;
  // The queue has to exist before the thread is resumed, as the thread waits on it at once.
  send_queue = console::os::init_message_queue(send_queue_size);
  send_thread = console::os::create_thread(send_thread_main, nullptr, send_stack_size, send_priority, true);
  console::os::resume_thread(send_thread);
}

void vrxListSend(bool flip)
{
  vrxListSendFlip = flip ? 1 : 0;
  vrxWaitForSender();
  // When the last send began in this same retrace and its frame is still to be shown, waiting here
  // keeps sends from outrunning the display.
  if (console::vi::get_retrace_count() == vrxListSendVBlank && vrxSwitchBufferOnRetrace.load())
    console::vi::wait_for_retrace();
  vrxWaitForDisplay();
  // A send without a flip is drawn right here, so its result is finished when the call returns.
  if (!flip || vrxDoNotThread || !send_thread) {
    vrxListSender(nullptr);
    return;
  }
  // Every retrace of a deterministic run happens on this thread: a frame still waiting
  // to be shown is shown before the sender could wait for it.
  if (console::os::is_deterministic_time())
    while (vrxSwitchBufferOnRetrace.load())
      console::vi::wait_for_retrace();
  // Raised before the message goes out; otherwise the caller could go on to change the list before
  // the sender had marked it as busy.
  vrxListSendInProgress.store(1, std::memory_order_release);
  console::os::send_message(send_queue, nullptr, console::os::msg_block);
}

void vrxListSender(void*)
{
  gx::claim_for_current_thread();
  choose_pixel_drawing();
  keep_lens_flare_test_pixels();
  // Sums the copy made during the previous send, so it has to run before this send's scenes make a
  // new one.
  vrxComputeLensFlareFade();
  // Blocks taken from the top before this point are given up; those taken while drawing last until
  // the top is next freed.
  vrxListFreeTop();
  vrxCaptureMotionBlurFrame();
  vrxListSendVBlank = console::vi::get_retrace_count();
  if (vrxScene != &vrxDefaultScene) {
    vrxFatal("vrxListSend called while one or more scenes were still active (need to call vrxListEndScene).\n");
    // Should vrxFatal return, the flag still has to drop, or the next vrxWaitForSender would never
    // end.
    end_send();
    return;
  }
  // Scenes given a render target are in pass 1 and are drawn first, so their textures are ready
  // for the scenes of pass 0.
  vrxRenderScene(&vrxDefaultScene, 1);
  vrxRenderScene(&vrxDefaultScene, 0);
  if (vrxListSendFlip) {
    vrxListSendDidTheFlip = 1;
    vrxFlip();
    vrxListSendDidTheFlip = 0;
  }
  vrxScratchMeshReset();
  end_send();
}

void vrxRenderScene(vrxSceneInfo* scene, int pass)
{
  // Children come before their parent and are visited even when the parent belongs to the other
  // pass. vrxDrawScene is set only after this loop, since each child leaves it pointing at itself.
  for (vrxSceneInfo* child = scene->first_child; child; child = child->next)
    vrxRenderScene(child, pass);
  if (scene->pass != pass)
    return;
  vrxDrawScene = scene;
  set_frame_viewport(scene->depth_min, scene->depth_max);
  clear_at_scene_start(scene);
  load_scene_projection(scene);
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
  // Has to come before begin_render_target, whose copy clears the target's region with this
  // colour.
  gx::set_copy_clear({byte(scene->clear_color[0]), byte(scene->clear_color[1]), byte(scene->clear_color[2]),
                      byte(scene->clear_color[3])},
                     gx::max_depth);
  // The fog type is clamped to 0 to 5 so that the cast gives one of that range whatever the scene
  // holds.
  gx::set_fog(static_cast<gx::fog_type>(std::clamp(scene->fog_type, 0, 5)), scene->fog_start, scene->fog_end,
              scene->near_plane, scene->far_plane,
              {scene->fog_color[0], scene->fog_color[1], scene->fog_color[2], scene->fog_color[3]});
  if (scene->render_target)
    begin_render_target(scene);
  set_camera(scene);
  // One walk covers all the buckets in order; sentinels are stepped over because they have no
  // callback.
  for (vrxListLink* link = scene->buckets[0].next; link; link = link->next)
    if (link->kind != vrxNodeSentinel) {
      auto* node = static_cast<vrxListNode*>(link);
      if (node->callback)
        node->callback(node->data);
    }
  // Quads are drawn after the scene's nodes and so land on top, still inside the render target if
  // there is one.
  if (scene->quad_count > 0)
    vrxRenderQuads();
  if (scene->render_target)
    end_render_target(scene);
  if (vrxDoLensFlareTest)
    vrxGetLensFlareOcclusionTexture();
}

void vrxSetViewport(float x, float y, float w, float h)
{
  vrxWaitForSender();
  const float v[4] = {x, y, w, h};
  std::copy(v, v + 4, vrxScene->viewport);
}

void vrxSetClearFlags(std::uint32_t flags)
{
  vrxWaitForSender();
  vrxScene->clear_flags = flags;
}

void vrxSetClearColor(float r, float g, float b, float a)
{
  vrxWaitForSender();
  const float c[4] = {r, g, b, a};
  // Rounded to the nearest step, so 0.5 is stored as 128; vrxRenderScene limits it to a byte
  // later.
  for (int i = 0; i < 4; ++i)
    vrxScene->clear_color[i] = std::round(c[i] * 255.0f);
}

void vrxSetClearZ(float z)
{
  vrxWaitForSender();
  vrxScene->clear_depth = z;
}

void vrxSetFogColor(float r, float g, float b)
{
  vrxWaitForSender();
  const float c[3] = {r, g, b};
  // Unlike the clear colour this is cut off, so 0.5 becomes 127, and it is limited here because it
  // is stored as a byte.
  for (int i = 0; i < 3; ++i)
    vrxScene->fog_color[i] = static_cast<std::uint8_t>(std::clamp(c[i] * 255.0f, 0.0f, 255.0f));
}

void vrxSetFogRange(float start, float end, float, float)
{
  vrxWaitForSender();
  vrxScene->fog_start = start;
  vrxScene->fog_end = end;
}

void vrxSetRenderTarget(vrxTexture* target, bool flag)
{
  vrxWaitForSender();
  vrxScene->render_target = target;
  vrxScene->render_target_flag = flag ? 1 : 0;
  // Any call moves the scene to the pass drawn first, even one with a null target; reset_scene
  // puts it back to 0.
  vrxScene->pass = 1;
}
