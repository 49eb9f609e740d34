#pragma once

// Skinning: the vertices of a skinned section weighted to more than one bone, and the
// one-bone vertices stored with them, are transformed by vrxBoneWork into the skin work
// buffer, which the section's first draw reads; the rest go in per-bone batches.

struct vrxMesh;
struct vrxMeshSection;

// 32 bytes an output vertex: position at 0, normal at 16 (three floats each); null but
// while a skinned section is drawn.
extern float (*vrxSkinWork)[8];

// Fills the skin work buffer from the section's skin records, in their three groups; the
// section's offsets resolve from its mesh.
void vrxSkinVerts(const vrxMesh* mesh, vrxMeshSection* section);
