#pragma once

#include <cstdint>

// Scratch meshes: one-frame meshes built vertex by vertex in the render list and queued
// like loaded ones, drawn as separate triangles or quads. Building acts on the current
// scratch mesh, the one created last; every setter and vertex adder does nothing without
// one.

struct vrxMesh;
struct vrxMaterial;
struct vrxRenderParams;

// A scratch vertex: position, normal (16384 = 1.0), colour bytes red to alpha, texture
// coordinates and second coordinates (512 = 1.0).
struct vrxScratchVertex
{
  float position[3];
  std::int16_t normal[3];
  std::uint16_t unused;
  std::uint8_t color[4];
  std::int16_t uv[2];
  std::int16_t uv2[2];
};
static_assert(sizeof(vrxScratchVertex) == 32);

void vrxScratchMeshInit();
void vrxScratchMeshReset();
// Room for n vertices, made current; null, with a report, when the list is full.
vrxMesh* vrxCreateScratchMesh(int n);
// A copy of the material; a base blend mode other than 0 and 1 makes it translucent.
void vrxScratchSetMaterial(vrxMaterial* material);
// 3: separate triangles, 4: quads; any other length stops the program.
void vrxScratchAddStrip(unsigned length);
// Vertices past the capacity are not added (reported once a mesh).
void vrxScratchAddVertexPC(float x, float y, float z, unsigned color);
void vrxScratchAddVertexPCUV(float x, float y, float z, unsigned color, float u, float v);
void vrxScratchAddVertexPNCUV(float x, float y, float z, float nx, float ny, float nz, unsigned color, float u,
                              float v);
void vrxScratchSetSphere(float centre[4], float radius);
// Centre (0, 0, 0, 1), radius 0.
void vrxScratchCalcSphere();
// Queues a scratch mesh of this frame; the corners of each quad come in strip order.
void vrxListAddScratchMesh(vrxMesh* mesh, const float local_to_world[4][4], vrxRenderParams* params);
