#pragma once

#include "platform/gfx/vrx_system.h"

#include <cstdint>

// Mesh files (".gcmesh") and the mesh bank. A file is read whole; one pass checks every
// count, offset and index against it, turns its big-endian numbers into this machine's
// order and marks it fixed up; its meshes are then entered by name in the bank with
// reference counts, and the textures their materials name are loaded. The records below
// are the file's layout and the library's in-memory meshes at once: offsets stay 32-bit
// offsets, resolved through the accessors, and a material layer names its texture by a
// texture handle (vrx_texture.h), never by address. A file's memory goes with the last of
// its banked meshes.

constexpr std::uint32_t vrxMeshFileVersion = 9;

// Mesh flags.
constexpr std::uint32_t vrxMeshExporter1 = 0x00000001;
constexpr std::uint32_t vrxMeshExporter2 = 0x00000002;
constexpr std::uint32_t vrxMeshCleared = 0x00000010;
constexpr std::uint32_t vrxMeshSkinned = 0x00000020;
constexpr std::uint32_t vrxMeshHasLODs = 0x00000100;
constexpr std::uint32_t vrxMeshTriangles = 0x00001000;
constexpr std::uint32_t vrxMeshQuads = 0x00002000;
constexpr std::uint32_t vrxMeshScratch = vrxMeshTriangles | vrxMeshQuads;
constexpr std::uint32_t vrxMeshFixedUp = 0x00100000;
constexpr std::uint32_t vrxMeshOwnsFile = 0x00200000;
constexpr std::uint32_t vrxMeshLightGroups = 0xFF000000;
constexpr int vrxMaxBones = 64;

// Material flags.
constexpr std::uint32_t vrxMatTranslucent = 0x00000001;
constexpr std::uint32_t vrxMatForcedSort = 0x00000002;
constexpr std::uint32_t vrxMatMap = 0x00000010;
constexpr std::uint32_t vrxMatLightMap = 0x00000020;
constexpr std::uint32_t vrxMatDetailMap = 0x00000040;
constexpr std::uint32_t vrxMatEnvironmentMap = 0x00000080;
constexpr std::uint32_t vrxMatLayers = 0x000000F0;
constexpr std::uint32_t vrxMatCull = 0x00000C00;
constexpr std::uint32_t vrxMatBackfaceCull = 0x00000800;
constexpr std::uint32_t vrxMatBilinear = 0x00003000;
constexpr std::uint32_t vrxMatClampU = 0x00010000;
constexpr std::uint32_t vrxMatClampV = 0x00020000;
constexpr std::uint32_t vrxMatDynamicLights = 0x00100000;
constexpr std::uint32_t vrxMatScroll = 0x00200000;
constexpr std::uint32_t vrxMatNormalEnvironment = 0x00400000;
constexpr std::uint32_t vrxMatMaterialColor = 0x10000000;

struct vrxMeshFileHeader
{
  char Tag[4];
  std::uint32_t Version;
  std::uint32_t NMeshes;
  std::uint32_t FileSize;
};
static_assert(sizeof(vrxMeshFileHeader) == 16);

struct vrxMeshLOD
{
  std::uint32_t Reserved;
  // The view depth beyond which the named mesh may stand in.
  float Range;
  vrxFixedString Name;
};
static_assert(sizeof(vrxMeshLOD) == 40);

struct vrxMesh
{
  std::uint32_t Reserved0;
  std::uint32_t Flags;
  // Bytes from this record to the next one of the file.
  std::uint32_t RecordSize;
  // Not read from the file: the fix-up stores the record's own offset from the start of
  // its file (of the render-list arena for scratch meshes), the base of every offset below.
  std::uint32_t Base;
  vrxFixedString Name;
  float SphereCenter[4];
  float SphereRadius;
  std::uint32_t NLODs;
  std::uint32_t LODs;
  std::uint32_t NBones;
  // NBones bind-pose matrices, row vectors with the translation in the fourth row.
  std::uint32_t Bones;
  std::uint32_t NSections;
  std::uint32_t Sections;
};
static_assert(sizeof(vrxMesh) == 0x5C);

struct vrxMeshSection
{
  std::uint32_t Material;
  float Radius;
  float Center[3];
  std::uint32_t Reserved14;
  std::uint32_t NBones;
  std::uint32_t BoneList;
  std::uint32_t NIndices;
  std::uint32_t Indices;
  // Skinned: colour-and-texture records; scratch: 32-byte vertices.
  std::uint32_t NVerts;
  std::uint32_t Verts;
  std::uint32_t BatchCounts;
  std::uint32_t NSkinVerts;
  std::uint32_t Reserved38;
  std::uint32_t VertMap;
  std::uint32_t Reserved40;
  // Rigid: positions; skinned: skin records.
  std::uint32_t Positions;
  std::uint32_t Reserved48;
  std::uint32_t Normals;
  std::uint32_t Reserved50;
  std::uint32_t ColorUVs;
};
static_assert(sizeof(vrxMeshSection) == 88);

// Colours are red in the lowest byte of MaterialColor; texture words are handles.
struct vrxMaterial
{
  std::uint32_t Flags;
  std::uint32_t Reserved04[3];
  vrxFixedString MapName;
  std::uint32_t Map;
  std::uint32_t MapBlendMode;
  float MapBlendConst;
  vrxFixedString LightMapName;
  std::uint32_t LightMap;
  std::uint32_t LightMapBlendMode;
  float LightMapBlendConst;
  vrxFixedString DetailMapName;
  std::uint32_t DetailMap;
  std::uint32_t DetailMapBlendMode;
  float DetailMapBlendConst;
  float DetailMapUScale;
  float DetailMapVScale;
  float DetailMapRange;
  std::uint32_t ReservedA0;
  vrxFixedString EnvironmentMapName;
  std::uint32_t EnvironmentMap;
  std::uint32_t EnvironmentMapBlendMode;
  float EnvironmentMapBlendConst;
  std::uint32_t MaterialColor;
  std::uint32_t ReservedD4[2];
  float ForcedSortDistance;
  float ScrollU;
  float ScrollV;
};
static_assert(sizeof(vrxMaterial) == 232);

struct vrxColorUV
{
  std::uint8_t Color[4];
  std::int16_t UV[2];
  std::int16_t LightMapUV[2];
};
static_assert(sizeof(vrxColorUV) == 12);

struct vrxSkinRecord
{
  float Position[3];
  std::int16_t Normal[3];
  std::int16_t NInfluences;
  std::uint8_t Bones[4];
  std::uint8_t Weights[4];
};
static_assert(sizeof(vrxSkinRecord) == 28);

// A section's Material of this value is the library's white material.
constexpr std::uint32_t vrxWhiteMaterialOffset = 0xFFFFFFFF;

extern vrxInstanceBank vrxMeshBank;
// Zeroed but for flags 0x10, 0x400, 0x1000 and 0x8000, name "white", the white texture in
// mode 0 with constant 1, material colour all ones.
extern vrxMaterial vrxWhiteMat;

// What the library's start-up resets: the bank, the white material, the scratch mesh.
void vrxMeshInit();

// The record at a mesh's offset (null for 0); the accessors below for each array.
inline unsigned char* vrxMeshBase(const vrxMesh* mesh)
{
  return const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(mesh)) - mesh->Base;
}
template <typename T>
T* vrxMeshAt(const vrxMesh* mesh, std::uint32_t offset)
{
  return offset ? reinterpret_cast<T*>(vrxMeshBase(mesh) + offset) : nullptr;
}
inline vrxMeshSection* vrxMeshSections(const vrxMesh* m) { return vrxMeshAt<vrxMeshSection>(m, m->Sections); }
inline vrxMeshLOD* vrxMeshLODs(const vrxMesh* m) { return vrxMeshAt<vrxMeshLOD>(m, m->LODs); }
inline const float (*vrxMeshBones(const vrxMesh* m))[4][4] { return vrxMeshAt<const float[4][4]>(m, m->Bones); }
vrxMaterial* vrxSectionMaterial(const vrxMesh* mesh, const vrxMeshSection* section);

// Null for a null name, an unreadable file or one that is not a checked version-9 mesh
// file (each reported with its path); else the banked mesh of that name, or the first
// mesh of the newly read file, with one more reference.
vrxMesh* vrxLoadMesh(const char* name);
// Checks, fixes up and banks a file read whole into memory the library's file release
// takes back; the first mesh, or null when the file is refused (and released).
vrxMesh* vrxProcessMeshFile(vrxFileBuf& file, const char* path);
// Checks every count, offset, index and record of a file image and turns it into this
// machine's byte order, once: false, reported with the path, when anything does not fit.
bool vrxFixUpMeshFile(unsigned char* data, std::uint32_t size, const char* path);
// Whether the check claims and swaps every element of an array on its own, the reference
// for the whole-array pass it makes otherwise; the same files pass, in the same bytes.
void vrxCheckMeshFilesByElement(bool by_element);
// Makes the mesh's offsets resolvable from the start of its file; a fixed-up mesh is left.
void vrxRebaseMesh(const unsigned char* file, vrxMesh* mesh);
void vrxReleaseMesh(vrxMesh* mesh);
// Every banked mesh, whatever its count.
void vrxReleaseAllMeshes();
