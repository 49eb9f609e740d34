#pragma once

#include <cstdint>

// Vertex formats and vertex sending of mesh sections: vrxSetupVtxFmt describes a
// section's attributes, arrays and texture-coordinate generation to the graphics processor
// and says which the vertices carry; vrxSendVerts then sends them through one of a table
// of send functions, one for each combination of attributes and way of addressing them.

struct vrxMesh;
struct vrxMeshSection;
struct vrxMaterial;
struct vrxRenderParams;

// Send selector bits.
constexpr int vrxSendBase = 0x01;
constexpr int vrxSendDetail = 0x02;
constexpr int vrxSendEnvironment = 0x04;
constexpr int vrxSendLightMap = 0x08;
constexpr int vrxSendNoIndex = 0x10;
constexpr int vrxSendTwoColors = 0x20;

using vrxSendFunc = void (*)(int count, const std::uint16_t* indices);
// Indexed by the selector; null where no combination is sent.
extern const vrxSendFunc vrxSendFuncs[48];

// The section's vertex map (skinned), the rigid arrays vrxGenEnvCoords reads, and the first
// coordinate of the colour correction.
extern const std::uint16_t* VertMap;
extern const float* vrxEnvMapVertP;
extern const std::int16_t* vrxEnvMapVertN;
extern int vrxVCMapCoordInd;

// The selector bits T, D, E and L; 0 when no layer of the material needs coordinates.
int vrxSetupVtxFmt(vrxMesh* mesh, vrxMeshSection* section, vrxMaterial* material, vrxRenderParams* params);
void vrxSendVerts(vrxMesh* mesh, vrxMeshSection* section, int selector, unsigned int mesh_flags,
                  vrxRenderParams* params);
// Drops what was kept of the mesh's sections for bounding their vertices: before its memory
// is given back.
void vrxForgetSectionBounds(const vrxMesh* mesh);
// One normal-binormal-tangent: the rigid vertex's normal and its sphere-map reflection.
void vrxGenEnvCoords(unsigned short position_index, unsigned short normal_index);
