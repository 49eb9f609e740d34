/*
 * Checks the matrix module by setting the camera and projection through global calls, then reading
 * the results back by index, from vrxScene, or through a projected point. Matrices hold their
 * translation in the last row, while a projection is read with its depth offset at [2][3]. Setters
 * must run before the reads, since the getters report the state last set. The inverse and product
 * work only on arrays passed in.
 */
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "support/gfx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class vrx_matrix_test : public gfx_fixture
{
};

// Each differing element is reported with its row and column, and the test goes on. The tolerance
// is absolute, so 0 demands equal values.
void expect_matrix(const float a[4][4], const float b[4][4], float tolerance = 1e-5f)
{
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(a[i][j], b[i][j], tolerance) << i << ", " << j;
}

}

TEST_F(vrx_matrix_test, perspective_gives_the_projection_planes_and_depth_terms)
{
  vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 1.0f, 101.0f, 0.0f, 1.0f);
  float p[4][4];
  vrxGetMatrix(p, 1);
  // Horizontal 90 degrees at 4:3: the vertical half-angle's tangent is 3/4.
  EXPECT_NEAR(p[0][0], 1.0f, 1e-5f);
  EXPECT_NEAR(p[1][1], 4.0f / 3.0f, 1e-5f);
  // The depth terms are -near / (far - near) = -1 / 100 and -far * near / (far - near) = -101 /
  // 100, which take near to -1 and far to 0.
  EXPECT_NEAR(p[2][2], -0.01f, 1e-7f);
  EXPECT_NEAR(p[2][3], -1.01f, 1e-6f);
  EXPECT_EQ(p[3][2], -1.0f);
  EXPECT_EQ(p[3][3], 0.0f);
  EXPECT_EQ(vrxScene->depth_scale, p[2][2]);
  EXPECT_EQ(vrxScene->depth_offset, p[2][3]);
  const float c = std::cos(3.14159265f / 2.0f), s = std::sin(3.14159265f / 2.0f);
  const float planes[6][4] = {{0, 0, 1, 1}, {0, 0, -1, -101}, {c, 0, s, 0}, {-c, 0, s, 0}, {0, c, s, 0}, {0, -c, s, 0}};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(vrxScene->planes[i][j], planes[i][j], 1e-5f);
}

TEST_F(vrx_matrix_test, a_point_ahead_projects_to_the_centre_from_near_to_far)
{
  float identity[4][4];
  vrxIdentityMatrix(identity);
  vrxSetWorldToViewMatrix(identity);
  vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.5f, 50.0f, 0.0f, 1.0f);
  float out[3];
  // The fourth component starts at 7 to show that projecting overwrites it with 1 in the caller's
  // array.
  float near_point[4] = {0, 0, 0.5f, 7.0f};
  vrxProjectPoint(out, near_point);
  EXPECT_EQ(near_point[3], 1.0f);
  EXPECT_NEAR(out[0], 320.0f, 1e-3f);
  EXPECT_NEAR(out[1], 224.0f, 1e-3f);
  EXPECT_NEAR(out[2], -1.0f, 1e-5f);
  float far_point[4] = {0, 0, 50.0f, 1.0f};
  vrxProjectPoint(out, far_point);
  EXPECT_NEAR(out[2], 0.0f, 1e-5f);
  // Right and up of the centre: x grows, y shrinks.
  float aside[4] = {1.0f, 1.0f, 10.0f, 1.0f};
  vrxProjectPoint(out, aside);
  // At depth 10 the offset of 1 is a tenth of the half-width, 32 pixels; vertically the 4/3 scale
  // gives 224 * 4 / 30, about 29.9.
  EXPECT_NEAR(out[0], 320.0f + 32.0f, 1e-2f);
  EXPECT_NEAR(out[1], 224.0f - 224.0f * 4.0f / 30.0f, 1e-2f);
}

TEST_F(vrx_matrix_test, inverse_undoes_a_transform_and_leaves_a_singular_one_alone)
{
  // Uneven scales and swapped axes mean that a transpose could not pass for the inverse.
  const float m[4][4] = {{0, 2, 0, 0}, {1, 0, 0, 0}, {0, 0, 4, 0}, {3, -1, 2, 1}};
  float inv[4][4], product[4][4], identity[4][4];
  vrxInverseMatrix(inv, m);
  vrxMulMatrix(product, m, inv);
  vrxIdentityMatrix(identity);
  expect_matrix(product, identity);
  const float singular[4][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float untouched[4][4];
  // A known byte pattern lets memcmp detect any write at all, even of a plausible value.
  std::memset(untouched, 0x5A, sizeof untouched);
  float before[4][4];
  std::memcpy(before, untouched, sizeof before);
  vrxInverseMatrix(untouched, singular);
  EXPECT_EQ(std::memcmp(untouched, before, sizeof before), 0);
  // The product may be written over one of its factors.
  float a[4][4];
  std::memcpy(a, m, sizeof a);
  vrxMulMatrix(a, a, inv);
  expect_matrix(a, identity);
}

TEST_F(vrx_matrix_test, getters_copy_only_what_is_asked)
{
  vrxSetPerspectiveMatrix(60.0f, 10.0f, 20.0f, 0.1f, 99.0f, 0.0f, 1.0f);
  float out[4][4];
  std::memset(out, 0x33, sizeof out);
  float before[4][4];
  std::memcpy(before, out, sizeof out);
  // Index 4 selects no matrix, so the output must keep its bytes.
  vrxGetMatrix(out, 4);
  EXPECT_EQ(std::memcmp(out, before, sizeof out), 0);
  float fov = 0, far = 0;
  vrxGetProjectionParams(&fov, nullptr, nullptr, nullptr, &far);
  EXPECT_EQ(fov, 60.0f);
  EXPECT_EQ(far, 99.0f);
}

TEST_F(vrx_matrix_test, an_orthographic_projection_alone_keeps_world_to_screen)
{
  const float camera[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
  vrxSetWorldToViewMatrix(camera);
  float before[4][4];
  vrxGetMatrix(before, 3);
  vrxSetOrthoMatrix(0.0f, 0.0f, 0.1f, 10.0f, 0.0f, 1.0f);
  float after[4][4];
  vrxGetMatrix(after, 3);
  expect_matrix(after, before, 0.0f);
  float p[4][4];
  vrxGetMatrix(p, 1);
  // 640 x 448 around the screen's centre.
  EXPECT_NEAR(p[0][0], 2.0f / 640.0f, 1e-7f);
  EXPECT_NEAR(p[1][1], 2.0f / 448.0f, 1e-7f);
  // Here the terms are -1 / (far - near) and -far / (far - near), with far - near = 9.9.
  EXPECT_NEAR(p[2][2], -1.0f / 9.9f, 1e-6f);
  EXPECT_NEAR(p[2][3], -10.0f / 9.9f, 1e-6f);
  // The camera's view-to-world matrix is its inverse.
  float v2w[4][4];
  vrxGetMatrix(v2w, 0);
  EXPECT_FLOAT_EQ(v2w[3][0], -5.0f);
  EXPECT_FLOAT_EQ(v2w[3][2], -7.0f);
}
