#pragma once

#include "console/gx.h"

#include <cstdint>

// Lights of one frame: directional, point and projector lights queued in the render list
// and linked into the current light context under the light groups of their mask (bits 24
// to 31, groups 0 to 7). A mesh section drawn takes at most one projector light whose
// volume holds it, and the lights of its groups as up to eight hardware lights; a point
// light is attenuated once per mesh and then handed over as a very distant light.

struct vrxMesh;
struct vrxMeshSection;
struct vrxRenderParams;
struct vrxTexture;

constexpr int vrxLightGroups = 8;

enum vrxLightType : std::uint32_t { vrxFakePointLight = 0, vrxPointLight = 1, vrxDirLight = 2, vrxDirProjectorLight = 3 };

// A light in up to eight group lists at once; within a group the newest comes first.
struct vrxLightNode
{
  vrxLightNode* next[vrxLightGroups];
  std::uint32_t type;
  void* info;
  std::uint32_t mask;
};

// Two sentinels heading the group lists of ordinary and of projector lights; an empty
// list points back at its sentinel.
struct vrxLightContext
{
  vrxLightNode lights;
  vrxLightNode projectors;
  float unused[4];
};

struct vrxDirLightInfo
{
  float dir[4];
  float color[4];
};

struct vrxPointLightInfo
{
  float pos[4];
  float color[4];
  float near_range;
  float far_range;
};

struct vrxFrustum
{
  // Normal x, y, z and distance d of each face; the normals point into the volume.
  float planes[6][4];
};

struct vrxDirProjectorLightInfo
{
  float WorldToUV[4][4];
  float BoxToWorld[4][4];
  std::uint32_t Value;
  float Strength;
  vrxTexture* Texture;
  float Size[4];
  float Position[4];
  float AxisX[4];
  float AxisY[4];
  float AxisZ[4];
  vrxFrustum Frustum;
};

// The light record of the game's light sources.
struct vrxLightInfo
{
  std::uint32_t type;
  std::uint32_t mask;
  float color[4];
  std::uint32_t unused[4];
  float near_range;
  float far_range;
};

extern vrxLightContext* vrxDefaultLightContext;
extern vrxLightContext* vrxCurLightContext;
extern console::gx::light_object vrxLights[8];
extern const unsigned vrxLightIDs[8];
// The projector light of the section being drawn, or null.
extern vrxDirProjectorLightInfo* TheProjLight;
extern float ScaleCullOffset;

// A new context from the render list, made current; null when the list is full.
vrxLightContext* vrxCreateLightContext();
void vrxListAddDirLight(unsigned int mask, float* dir, float* color);
// Not added when the sphere of the far range is out of the current scene's view.
void vrxListAddPointLight(unsigned int mask, float* pos, float near_range, float far_range, float* color);
void vrxListAddFakePointLight(unsigned int mask, float* pos, float near_range, float far_range, float* color);
void vrxListAddLight(vrxLightInfo* info, float* pos, float* dir);
void vrxListAddDirProjectorLight(unsigned int mask, float matrix[4][4], float* size, float strength, float* offset,
                                 unsigned int value, unsigned int, vrxTexture* texture);
// The six inward faces of the unit box (0..1 on each axis) carried by box_to_world.
void vrxBuildFrustum(vrxFrustum* frustum, const float box_to_world[4][4]);
// Whether a view-space sphere may be seen by the current scene.
bool vrxSphereInFrustum(const float* view_pos, float radius);
// Chooses the section's projector light (opaque sections only).
void vrxSetupMeshProjLighting(vrxMesh* mesh, vrxMeshSection* section, vrxRenderParams* params);
// Loads the hardware lights of the section and sets up its colour channels.
void vrxSetupMeshLighting(vrxMesh* mesh, vrxMeshSection* section, vrxRenderParams* params);
