#pragma once

#include <cstdint>

// Mesh instances in the render list: vrxListAddMesh culls an instance, picks its level of
// detail, copies what drawing needs into the frame's render list and adds a sorted node a
// section (one for all sections of a skinned instance); when the list is sent, the node's
// callback loads the instance's matrices and draws each section through its vertex path,
// lights, texture stages and vertex formats.

struct vrxMesh;
struct vrxMeshSection;
struct vrxLightContext;

// Render-parameter flags.
constexpr std::uint32_t vrxRenderTint = 0x0001;
constexpr std::uint32_t vrxRenderSkinned = 0x0002;
// Set with vrxRenderSkinned by callers that pass the bone matrix array with its count.
constexpr std::uint32_t vrxRenderBoneMatrices = 0x0004;
constexpr std::uint32_t vrxRenderBonesInMeshSpace = 0x0008;
constexpr std::uint32_t vrxRenderHidden = 0x0010;
constexpr std::uint32_t vrxRenderScale = 0x0040;
constexpr std::uint32_t vrxRenderTextureFrame = 0x0080;
constexpr std::uint32_t vrxRenderTexOffset = 0x0100;
constexpr std::uint32_t vrxRenderSectionMask = 0x0200;
constexpr std::uint32_t vrxRenderNoCull = 0x0800;
constexpr std::uint32_t vrxRenderLightContext = 0x1000;
constexpr std::uint32_t vrxRenderNoDynamicLights = 0x2000;
constexpr std::uint32_t vrxRenderNoColorCorrection = 0x8000;

struct vrxRenderParams
{
  std::uint32_t Flags = 0;
  std::uint32_t TextureFrame = 0;
  float TexOffsetU = 0.0f;
  float TexOffsetV = 0.0f;
  // Red, green, blue, alpha multipliers.
  float Tint[4] = {1, 1, 1, 1};
  float Scale[4] = {1, 1, 1, 1};
  // Bit i hides section i.
  std::uint32_t SectionMask = 0;
  std::uint32_t Reserved = 0;
  vrxLightContext* LightContext = nullptr;
  std::uint32_t NBones = 0;
  // The bones' current world transforms (row vectors).
  const float (*Bones)[4][4] = nullptr;
};

struct vrxMeshNode
{
  vrxMesh* mesh;
  float LocalToWorld[4][4];
  float WorldToLocal[4][4];
  vrxRenderParams params;
};

struct vrxMeshSectionNode
{
  vrxMeshNode* node;
  vrxMeshSection* section;
  std::uint32_t sort_flags;
  // The next section of a skinned instance.
  vrxMeshSectionNode* next;
};

// What vrxRenderMesh decides for the section it draws, read by the vertex formats, the
// stages and the lights; all off between sections.
struct vrxSectionSwitches
{
  // The per-vertex colour correction; the second colour is sent also when the correction
  // is off for the mesh's distance or size.
  bool color_correction;
  bool second_color;
  bool skinning;
  bool projected_light;
  // Scratch and skinned sections draw no environment layer of their own coordinates.
  bool skip_environment;
};
extern vrxSectionSwitches vrxSection;

// Meshes not queued because their name begins with "null".
extern int vrxBadMesh;
extern float vrxMeshLocalToWorld[4][4];
extern float vrxMeshWorldToLocal[4][4];
// Bind space to the mesh's current local space, one matrix a bone.
extern float vrxBoneWork[64][4][4];
// The skinned draw's position matrices: mesh to camera, 3x4 for the processor and whole.
extern float vrxSkinPositionMatrix[3][4];
extern float vrxSkinMeshToCamera[4][4];

// Queues one instance; null parameters mean all flags clear.
void vrxListAddMesh(vrxMesh* mesh, const float local_to_world[4][4], vrxRenderParams* params);
void vrxRenderMeshCallback(void* section_node);
// Draws one section with the current matrices.
void vrxRenderMesh(vrxMesh* mesh, vrxMeshSection* section, vrxRenderParams* params);
