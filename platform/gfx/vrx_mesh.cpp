/*
 * Loads meshes by name, shares them through a counted bank and frees them with their textures and
 * file memory. A load looks in the bank first; on a miss the file is read, checked and fixed up,
 * and each mesh whose name is new is rebased, given its textures and banked. A table keyed by the
 * start of the file's memory counts its banked meshes, and free_mesh gives the memory back when
 * that count reaches zero. Loading and releasing first wait until drawing is over, because they
 * change memory that drawing may read.
 */
#include "platform/gfx/vrx_mesh.h"

#include "console/byte_order.h"
#include "core/error.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_scratch.h"
#include "platform/gfx/vrx_skin.h"
#include "platform/gfx/vrx_texture.h"
#include "platform/gfx/vrx_vertex.h"

#include <cstdio>
#include <cstring>
#include <map>

vrxInstanceBank vrxMeshBank;
vrxMaterial vrxWhiteMat;

namespace {

// Set by whichever comes first, a load or release or vrxMeshInit, so that the bank is initialised
// once.
bool bank_ready = false;

// The memory of each file with banked meshes, and how many of them are banked: it goes
// with the last one.
struct mesh_file
{
  vrxFileBuf buf;
  int banked = 0;
};

// The key is the address vrxMeshBase works out from a mesh, which lets free_mesh find the file
// without a pointer in the record.
std::map<const unsigned char*, mesh_file>& files()
{
  static std::map<const unsigned char*, mesh_file> table;
  return table;
}

// Also before the library's start-up: the bank is made on first use.
void wait_for_drawing()
{
  vrxWaitForSender();
  vrxWaitForDisplay();
  if (!bank_ready) {
    vrxMeshBank.Init();
    bank_ready = true;
  }
}

// Needs a fixed-up file, since RecordSize must already be in this machine's byte order.
vrxMesh* next_record(vrxMesh* mesh)
{
  return reinterpret_cast<vrxMesh*>(reinterpret_cast<unsigned char*>(mesh) + mesh->RecordSize);
}

// Loads a layer's texture into its handle word; a texture that does not load, or cannot be
// given a handle, clears the layer's flag.
void load_layer(vrxMaterial& m, const vrxFixedString& name, std::uint32_t& handle, std::uint32_t flag)
{
  if (!(m.Flags & flag))
    return;
  vrxTexture* tex = vrxLoadTexture(name);
  handle = vrxTextureHandle(tex);
  if (handle)
    return;
  // A texture that loaded but got no handle is given back now; with no handle stored, nothing
  // could release it later.
  vrxReleaseTexture(tex);
  m.Flags &= ~flag;
}

void load_textures(vrxMesh* mesh)
{
  const bool skinned = mesh->Flags & vrxMeshSkinned;
  // A prefix test: names that go on after these nine letters match too.
  const bool supersold = std::strncmp(mesh->Name.text, "supersold", 9) == 0;
  vrxMeshSection* sections = vrxMeshSections(mesh);
  for (std::uint32_t i = 0; i < mesh->NSections; ++i) {
    vrxMaterial& m = *vrxSectionMaterial(mesh, &sections[i]);
    if (skinned)
      m.Flags &= ~vrxMatMaterialColor;
    load_layer(m, m.MapName, m.Map, vrxMatMap);
    // By blend mode, 0 gains the dynamic-lights flag below, 1 gains neither flag, and 2 or more
    // gains translucency. A translucent flag already in the file is kept.
    if (m.MapBlendMode != 0 && m.MapBlendMode != 1)
      m.Flags |= vrxMatTranslucent;
    load_layer(m, m.LightMapName, m.LightMap, vrxMatLightMap);
    load_layer(m, m.DetailMapName, m.DetailMap, vrxMatDetailMap);
    // Cleared first so that the flag means just one thing afterwards: the environment layer loaded
    // here and was switched to the vertex normals.
    m.Flags &= ~vrxMatNormalEnvironment;
    if (m.Flags & vrxMatEnvironmentMap) {
      load_layer(m, m.EnvironmentMapName, m.EnvironmentMap, vrxMatEnvironmentMap);
      if (m.EnvironmentMap && supersold && (m.Flags & vrxMatMap))
        m.Flags = (m.Flags & ~vrxMatEnvironmentMap) | vrxMatNormalEnvironment;
    }
    if (m.MapBlendMode == 0)
      m.Flags |= vrxMatDynamicLights;
    else
      m.Flags &= ~vrxMatDynamicLights;
  }
}

// present comes from the layer's flag, which load_layer clears on failure, so a layer that never
// loaded is not released.
void release_layer(std::uint32_t handle, bool present)
{
  if (present)
    vrxReleaseTexture(vrxTextureFromHandle(handle));
}

// The textures of a mesh's sections and, with its last banked mesh, its file.
void free_mesh(vrxMesh* mesh)
{
  vrxForgetSectionBounds(mesh);
  const vrxMeshSection* sections = vrxMeshSections(mesh);
  for (std::uint32_t i = 0; i < mesh->NSections; ++i) {
    const vrxMaterial& m = *vrxSectionMaterial(mesh, &sections[i]);
    // The white material is shared between meshes and outlives them, so its layers do not go with
    // one mesh.
    if (&m == &vrxWhiteMat)
      continue;
    release_layer(m.Map, m.Flags & vrxMatMap);
    release_layer(m.LightMap, m.Flags & vrxMatLightMap);
    release_layer(m.DetailMap, m.Flags & vrxMatDetailMap);
    // A layer taken from the vertex normals was loaded as the environment layer.
    release_layer(m.EnvironmentMap, m.Flags & (vrxMatEnvironmentMap | vrxMatNormalEnvironment));
  }
  auto found = files().find(vrxMeshBase(mesh));
  // Counts this mesh out of its file. A file with three banked meshes stays through two calls and
  // goes on the third.
  if (found == files().end() || --found->second.banked > 0)
    return;
  // Copied out because erase destroys the table entry that holds it. After the release the mesh
  // pointer is dangling.
  vrxFileBuf buf = found->second.buf;
  files().erase(found);
  vrxReleaseFile(&buf);
}

}

void vrxMeshInit()
{
  // A bank already made by an earlier load is kept, since initialising it again would lose its
  // meshes.
  if (!bank_ready) {
    vrxMeshBank.Init();
    bank_ready = true;
  }
  vrxWhiteMat = vrxMaterial{};
  vrxWhiteMat.Flags = vrxMatMap | 0x400 | 0x1000 | 0x8000;
  vrxWhiteMat.MapName = vrxFixedString("white");
  vrxWhiteMat.Map = vrxTextureHandle(&vrxWhiteTex);
  vrxWhiteMat.MapBlendConst = 1.0f;
  vrxWhiteMat.MaterialColor = 0xFFFFFFFF;
  vrxScratchMeshInit();
  vrxSkinWork = nullptr;
}

vrxMaterial* vrxSectionMaterial(const vrxMesh* mesh, const vrxMeshSection* section)
{
  // Tested before the offset is resolved: all ones is a marker and would point far outside the
  // file.
  if (section->Material == vrxWhiteMaterialOffset)
    return &vrxWhiteMat;
  return vrxMeshAt<vrxMaterial>(mesh, section->Material);
}

vrxMesh* vrxLoadMesh(const char* name)
{
  wait_for_drawing();
  if (!name)
    return nullptr;
  if (vrxInstanceBank::Node* found = vrxMeshBank.Search(vrxFixedString(name))) {
    ++found->count;
    return static_cast<vrxMesh*>(found->value);
  }
  const char* prefix = vrxGetMeshPath();
  char path[512];
  const int length = std::snprintf(path, sizeof path, "%s%s.gcmesh", prefix, name);
  // snprintf returns the full length even when it cuts the text, so 511 characters is the longest
  // path accepted.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
    vrxPrintf("vrxLoadMesh: the path of %s%s is too long; the mesh is not loaded.\n", prefix, name);
    return nullptr;
  }
  vrxFileBuf file;
  if (!vrxReadFile(path, &file, 128)) {
    vrxPrintf("vrxLoadMesh: Unable to open %s%s.\n", prefix, name);
    return nullptr;
  }
  const auto* data = static_cast<const unsigned char*>(file.data);
  // The size is tested first so that the tag comparison stays inside the file. Each refusal here
  // releases the file; past these checks vrxProcessMeshFile takes it over.
  if (file.size < 4 || std::memcmp(data, "GCNM", 4) != 0) {
    vrxReleaseFile(&file);
    error("vrxLoadMesh: Bad mesh tag in %s.", path);
    return nullptr;
  }
  if (file.size >= 8 && be_u32(data + 4) != vrxMeshFileVersion) {
    // Taken before the release, because data points into the file's memory.
    const auto version = static_cast<int>(be_u32(data + 4));
    vrxReleaseFile(&file);
    error("vrxLoadMesh: Bad version %d (expected %d) in %s.", version, static_cast<int>(vrxMeshFileVersion), path);
    return nullptr;
  }
  return vrxProcessMeshFile(file, path);
}

vrxMesh* vrxProcessMeshFile(vrxFileBuf& file, const char* path)
{
  auto* data = static_cast<unsigned char*>(file.data);
  if (!vrxFixUpMeshFile(data, file.size, path)) {
    vrxReleaseFile(&file);
    return nullptr;
  }
  const auto* header = reinterpret_cast<const vrxMeshFileHeader*>(data);
  auto* first = reinterpret_cast<vrxMesh*>(data + sizeof(vrxMeshFileHeader));
  first->Flags |= vrxMeshOwnsFile;
  // A copy, because the name is looked up again at the end, when the file holding the original may
  // have been released.
  const vrxFixedString first_name = first->Name;
  int banked = 0;
  vrxMesh* mesh = first;
  for (std::uint32_t i = 0; i < header->NMeshes; ++i, mesh = next_record(mesh)) {
    // A name already banked, from another file or from earlier in this one, keeps its first mesh;
    // this record gets no textures and is not counted.
    if (vrxMeshBank.Search(mesh->Name))
      continue;
    mesh->Flags &= ~vrxMeshCleared;
    if ((mesh->Flags & vrxMeshSkinned) && (mesh->Flags & vrxMeshExporter1))
      mesh->Flags = (mesh->Flags & ~vrxMeshExporter1) | vrxMeshExporter2;
    // The order matters: load_textures finds the sections through Base, and vrxRebaseMesh does
    // nothing once the fixed-up flag is set.
    vrxRebaseMesh(data, mesh);
    load_textures(mesh);
    mesh->Flags |= vrxMeshFixedUp;
    vrxMeshBank.Insert(mesh->Name, mesh);
    ++banked;
  }
  if (banked > 0) {
    // Counts just the meshes banked now: if one of three names was taken, the count is 2 and the
    // second free releases the file.
    files()[data] = {file, banked};
    // Tells whether this file's first record or an older mesh holds the name. In the second case
    // the file stays for its other meshes and the older one is returned.
    if (vrxMeshBank.Search(first_name)->value == first)
      return first;
  } else {
    // Every mesh of the file was banked from another file before: none of this one is kept.
    vrxReleaseFile(&file);
  }
  // The first mesh was banked before: that one, with one more reference.
  vrxInstanceBank::Node* found = vrxMeshBank.Search(first_name);
  ++found->count;
  return static_cast<vrxMesh*>(found->value);
}

void vrxRebaseMesh(const unsigned char* file, vrxMesh* mesh)
{
  if (mesh->Flags & vrxMeshFixedUp)
    return;
  // Subtracting Base from the mesh's address gives the file's start. The first mesh follows the
  // 16-byte header, so its Base is 16 and an offset of 200 lies 184 bytes past the record.
  mesh->Base = static_cast<std::uint32_t>(reinterpret_cast<const unsigned char*>(mesh) - file);
}

void vrxReleaseMesh(vrxMesh* mesh)
{
  if (!mesh)
    return;
  wait_for_drawing();
  // A result other than 0 leaves the mesh, its textures and its file alone.
  if (vrxMeshBank.Delete(mesh->Name) != 0)
    return;
  free_mesh(mesh);
}

void vrxReleaseAllMeshes()
{
  wait_for_drawing();
  while (vrxInstanceBank::Node* node = vrxMeshBank.First()) {
    auto* mesh = static_cast<vrxMesh*>(node->value);
    // Forces the count to one so that a single Delete removes the entry, however many references
    // were held.
    node->count = 1;
    // Delete must come before free_mesh, since the name it reads lies in memory that free_mesh may
    // release.
    vrxMeshBank.Delete(mesh->Name);
    free_mesh(mesh);
  }
}
