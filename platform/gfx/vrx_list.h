#pragma once

#include <atomic>
#include <cstdint>

// The frame's render list: every item drawn in a frame is queued first, in a fixed arena
// that the next frame's start gives up, as a node filed by its sort key into the 257
// buckets of the scene current when it was added. Scenes nest, each with its own camera,
// projection, clear and optional render target. Sending draws the scene tree and flips,
// on the caller's thread or on the list-sending thread.

struct vrxQuad;
struct vrxTexture;

constexpr std::uint32_t vrxListWorkSize = 0xE0000;
constexpr int vrxBucketCount = 257;

// Sort kind 0: by view distance (translucent work), 1: grouped by key (opaque work),
// anything else: unsorted.
struct vrxSortInfo
{
  std::uint32_t kind = 2;
  float distance = 0.0f;
  std::uint32_t key = 0;
};

// The links of the list; a bucket's sentinel is a link of kind 0.
struct vrxListLink
{
  vrxListLink* next;
  std::uint32_t kind;
};

using vrxNodeCallback = void (*)(void* data);

enum vrxNodeKind : std::uint32_t { vrxNodeSentinel = 0, vrxNodeMesh = 1, vrxNodeQuad = 2, vrxNodeCustom = 5 };

struct vrxListNode : vrxListLink
{
  vrxSortInfo sort;
  vrxNodeCallback callback;
  void* data;
};

struct vrxSceneInfo
{
  vrxSceneInfo* parent;
  vrxSceneInfo* next;
  vrxSceneInfo* first_child;
  vrxSceneInfo* last_child;
  vrxTexture* render_target;
  std::uint8_t render_target_flag;
  // 1 for a scene drawn into a texture, else 0.
  std::int32_t pass;
  float view_to_world[4][4];
  float view_to_screen[4][4];
  float world_to_view[4][4];
  float world_to_screen[4][4];
  float planes[6][4];
  vrxListLink buckets[vrxBucketCount];
  std::int32_t quad_count;
  vrxQuad* first_quad;
  vrxQuad* last_quad;
  float viewport[4];
  // 0x1 clear colour, 0x2 clear depth.
  std::uint32_t clear_flags;
  float clear_depth;
  // 0..255 each.
  float clear_color[4];
  float fog_start;
  float fog_end;
  std::int32_t fog_type;
  std::uint8_t fog_color[4];
  float fov;
  float center_x;
  float center_y;
  float near_plane;
  float far_plane;
  // 0 perspective, 1 orthographic.
  std::int32_t projection_kind;
  float depth_scale;
  float depth_offset;
  float depth_min;
  float depth_max;
};

extern vrxSceneInfo vrxDefaultScene;
// The scene that list building adds to, and the one the sender is drawing.
extern vrxSceneInfo* vrxScene;
extern vrxSceneInfo* vrxDrawScene;

// While set, frames are sent on the caller's thread; the count keeps it set for that
// many frames after a frame whose drawing was skipped.
extern int vrxDoNotThread;
extern int vrxSkipThreadCount;
extern int vrxTotalSkipThread;
extern std::atomic<std::uint32_t> vrxListSendInProgress;
extern int vrxListSendFlip;
extern std::atomic<int> vrxListSendDidTheFlip;

// The view-to-camera matrix of the scene drawn now (camera space looks down -z) and the
// camera's place in the world.
extern float vrxCameraMatrix[4][4];
extern float vrxCameraPosInWorld[3];

// The projections loaded for the scene drawn now: the pixel projection of its quads and
// its own.
struct vrxLoadedProjection
{
  float matrix[4][4];
  bool orthographic;
};
extern vrxLoadedProjection DefaultQuadProjectionForScene;
extern vrxLoadedProjection DefaultProjectionForScene;

// Until no list is being sent.
void vrxWaitForSender();
bool vrxOnListSendThread();

void vrxListInit();
void vrxListBeginScene();
void vrxListEndScene();
// Arena memory from the bottom; null, with a report, when it would meet the top.
void* vrxListAlloc(unsigned int size, unsigned int align);
// Puts the top mark back at the end of the arena (the frame's renderer data is done with).
void vrxListFreeTop();
void vrxListAddNode(std::uint32_t kind, vrxNodeCallback fn, void* data, const vrxSortInfo* sort);
void vrxListAddCustomNode(vrxNodeCallback fn, void* data, const vrxSortInfo* sort);
void vrxListSend(bool flip);
void vrxListSendInit();
void vrxListSender(void*);
void vrxRenderScene(vrxSceneInfo* scene, int pass);

void vrxSetViewport(float x, float y, float w, float h);
void vrxSetClearFlags(std::uint32_t flags);
void vrxSetClearColor(float r, float g, float b, float a);
void vrxSetClearZ(float z);
void vrxSetFogColor(float r, float g, float b);
void vrxSetFogRange(float start, float end, float, float);
void vrxSetRenderTarget(vrxTexture* target, bool flag);

// Room left between the marks, for tests and reports.
std::uint32_t vrxListFreeBytes();
