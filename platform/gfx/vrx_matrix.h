#pragma once

// Each scene's camera and projection, the matrices and culling planes kept with them,
// projecting world points to the screen, and the library's 4x4 matrix functions.
// Matrices are row by row. The world-to-view and view-to-world matrices take a point as
// a row vector on the left (view space looks down +z); the projection takes a column
// vector on the right and camera space looking down -z.

extern float vrxAspectRatio;

void vrxIdentityMatrix(float m[4][4]);
// dst = a x b; dst may be a or b.
void vrxMulMatrix(float dst[4][4], const float a[4][4], const float b[4][4]);
// Gauss-Jordan elimination; dst is left alone when m is singular.
void vrxInverseMatrix(float dst[4][4], const float m[4][4]);

// Both set the current scene's projection; the perspective one also its culling planes
// and world-to-screen matrix. fov is the horizontal field of view in degrees.
void vrxSetPerspectiveMatrix(float fov, float cx, float cy, float near, float far, float zmin, float zmax);
void vrxSetOrthoMatrix(float cx, float cy, float near, float far, float zmin, float zmax);
void vrxSetWorldToViewMatrix(const float m[4][4]);
// 0 view-to-world, 1 view-to-screen, 2 world-to-view, 3 world-to-screen; any other
// index copies nothing.
void vrxGetMatrix(float out[4][4], unsigned which);
void vrxGetProjectionParams(float* fov, float* cx, float* cy, float* near, float* far);
void vrxSetAspectRatio(float ratio);
float vrxGetAspectRatio();
// A world point (its fourth value set to 1) to screen pixels and depth.
void vrxProjectPoint(float out[3], float in[4]);

// Projections as the graphics processor takes them.
void vrxOrthoProjection(float m[4][4], float top, float bottom, float left, float right, float near, float far);
// fovy is the vertical field of view in degrees.
void vrxPerspectiveProjection(float m[4][4], float fovy, float aspect, float near, float far);
