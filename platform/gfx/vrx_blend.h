#pragma once

#include "console/gx.h"

// The blend modes: how one texture-environment stage, and for some modes the frame-buffer
// blend, is set up for a layer's mode and constant. Quads use them directly; materials
// chain them over several stages.

// Stage, texture coordinate and texture map of each row.
struct vrxTevRow
{
  int stage, coord, map;
};
extern const vrxTevRow vrxTevList[11];

// The inputs the modes read as the texture's colour and alpha and the vertex's colour and
// alpha: normally the texture and the rasterised colour; registers while a material is
// set up in material-colour mode or with the colour correction.
extern console::gx::tev_color_in vrxTempSrcClr;
extern console::gx::tev_alpha_in vrxTempSrcAlpha;
extern console::gx::tev_color_in vrxTempSrcVCC;
extern console::gx::tev_alpha_in vrxTempSrcVCA;
extern int vrxTempMC;
// The vertex colour is multiplied in the first stage.
extern int vrxTempVCInFirstTEVStage;
extern float vrxTempMaterialColor[4];
// Raised when the lens-flare test quad is set up.
extern int vrxDoLensFlareTest;

// Any mode not in the table leaves the stage as it was.
void vrxBlendMode(unsigned mode, float k, int stage, int coord, int map);
void vrxBlendDecal(int stage, int coord, int map, float k);
void vrxBlendAdditive(int stage, int coord, int map, float k);
