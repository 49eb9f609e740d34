// The vector3d type and the global functions on vectors, run by assembled scripts.
#include "library_fixture.h"

#include "core/chunk_file.h"
#include "script/script_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
// Nine significant digits bring a float back unchanged from text, so the tests may compare results
// exactly. With six digits, 3.0000002f would print as 3 and the inequality cases below would fail.
std::string number(float v)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

// x goes first and z ends on top, the order in which a 12-byte pop and vec() give the components
// back. Each line ends in a newline so that pieces can be joined with +.
std::string push(const vector3d& v)
{
  return "psh imm " + number(v.x) + "\npsh imm " + number(v.y) + "\npsh imm " + number(v.z) + "\n";
}

// Offsets count bytes in the statics of object g. A vector fills 12 and a number 4, so a test has
// to space its results by these sizes or one overwrites another.
std::string keep_vector(int offset) { return "pop static size 12 g " + std::to_string(offset) + "\n"; }
std::string keep_number(int offset) { return "pop static g " + std::to_string(offset) + "\n"; }
} // namespace

class vector3d_functions : public library_fixture
{
protected:
  // The script's reports must be empty: no vector function reports anything.
  void run(const std::string& body)
  {
    // Both checks are EXPECTs, so a report fails the test but the stored values are still compared
    // afterwards.
    EXPECT_EQ(load_g(body, "", 128), "");
    EXPECT_EQ(pass(), "");
  }
};

TEST_F(vector3d_functions, a_vector_is_built_and_read_by_component)
{
  // The constructor leaves its vector on the stack, and y() takes it from there without another
  // push.
  run("psh imm 1\npsh imm 2\npsh imm 3\nbsl vector3d \"vector3d(num,num,num)\"\nbsl vector3d \"y()\"\n" +
      keep_number(0) + push({4, 5, 6}) + "bsl vector3d \"x()\"\n" + keep_number(4) + push({4, 5, 6}) +
      "bsl vector3d \"z()\"\n" + keep_number(8));
  EXPECT_EQ(num(0), 2.0f);
  EXPECT_EQ(num(4), 4.0f);
  EXPECT_EQ(num(8), 6.0f);
}

TEST_F(vector3d_functions, arithmetic_goes_component_by_component)
{
  // The right operand is pushed last, so the subtraction gives 1 - 10 = -9 and not 9. The expected
  // values are exact in a float, the quotients by 4 included, which permits EXPECT_EQ.
  run(push({1, 2, 3}) + push({10, 20, 30}) + "bsl vector3d \"operator+(vector3d)\"\n" + keep_vector(0) +
      push({1, 2, 3}) + push({10, 20, 30}) + "bsl vector3d \"operator-(vector3d)\"\n" + keep_vector(12) +
      push({1, 2, 3}) + "psh imm -2\nbsl vector3d \"operator*(num)\"\n" + keep_vector(24) + push({1, 2, 4}) +
      "psh imm 4\nbsl vector3d \"operator/(num)\"\n" + keep_vector(36));
  EXPECT_EQ(vec(0), (vector3d{11, 22, 33}));
  EXPECT_EQ(vec(12), (vector3d{-9, -18, -27}));
  EXPECT_EQ(vec(24), (vector3d{-2, -4, -6}));
  EXPECT_EQ(vec(36), (vector3d{0.25f, 0.5f, 1.0f}));
}

TEST_F(vector3d_functions, division_by_zero_gives_what_floating_point_gives_without_a_report)
{
  run(push({1, -1, 0}) + "psh imm 0\nbsl vector3d \"operator/(num)\"\n" + keep_vector(0));
  EXPECT_EQ(num(0), std::numeric_limits<float>::infinity());
  EXPECT_EQ(num(4), -std::numeric_limits<float>::infinity());
  // NaN equals nothing, itself included, so isnan() has to be asked here.
  EXPECT_TRUE(std::isnan(num(8)));
}

TEST_F(vector3d_functions, equality_is_exact_and_no_number_is_never_equal)
{
  // 3.0000002f is the next float above 3, the smallest difference that can be tested there.
  // 0x7FC00000 is the bit pattern of a quiet NaN. The last two pairs hold identical bits, yet ==
  // must give 0 and != must give 1, which a comparison of raw bytes would get wrong.
  run(push({1, 2, 3}) + push({1, 2, 3}) + "bsl vector3d \"operator==(vector3d)\"\n" + keep_number(0) +
      push({1, 2, 3}) + push({1, 2, 3.0000002f}) + "bsl vector3d \"operator==(vector3d)\"\n" + keep_number(4) +
      push({1, 2, 3}) + push({1, 2, 3.0000002f}) + "bsl vector3d \"operator!=(vector3d)\"\n" + keep_number(8) +
      "psh imm 0x7FC00000\npsh imm 0\npsh imm 0\n" + "psh imm 0x7FC00000\npsh imm 0\npsh imm 0\n" +
      "bsl vector3d \"operator==(vector3d)\"\n" + keep_number(12) + "psh imm 0x7FC00000\npsh imm 0\npsh imm 0\n" +
      "psh imm 0x7FC00000\npsh imm 0\npsh imm 0\n" + "bsl vector3d \"operator!=(vector3d)\"\n" + keep_number(16));
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_EQ(num(8), 1.0f);
  EXPECT_EQ(num(12), 0.0f);
  EXPECT_EQ(num(16), 1.0f);
}

TEST_F(vector3d_functions, lengths_and_norms_root_only_positive_sums)
{
  struct row
  {
    vector3d v;
    const char* function;
    float expected;
  };
  // The component a norm ignores is not zero: {3, 4, 12} has an xy_norm of 5 but a length of 13.
  // The zero sums matter because a length computed as sum * (1 / sqrt(sum)) would be 0 times
  // infinity, a NaN.
  const row rows[] = {
    {{3, 0, 4}, "length()", 5.0f},     {{0, 0, 0}, "length()", 0.0f},  {{3, 0, 4}, "length2()", 25.0f},
    {{3, 4, 12}, "xy_norm()", 5.0f},   {{0, 0, 7}, "xy_norm()", 0.0f}, {{3, 12, 4}, "xz_norm()", 5.0f},
    {{0, 7, 0}, "xz_norm()", 0.0f},    {{-2, 0, 0}, "length()", 2.0f},
  };
  std::string body;
  for (std::size_t i = 0; i < std::size(rows); ++i)
    body += push(rows[i].v) + "bsl vector3d \"" + rows[i].function + "\"\n" + keep_number(4 * static_cast<int>(i));
  run(body);
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_FLOAT_EQ(num(4 * static_cast<int>(i)), rows[i].expected) << rows[i].function << " row " << i;
}

TEST_F(vector3d_functions, normal_leaves_vectors_too_short_for_a_direction_unchanged)
{
  // The last two vectors lie on either side of the threshold: 0.00001 squared is 1e-10 and stays
  // as it is, 0.00002 squared is 4e-10 and is scaled to length 1.
  run(push({3, 0, 4}) + "bsl \"normal(vector3d)\"\n" + keep_vector(0) + push({0, 0, 0}) + "bsl \"normal(vector3d)\"\n" +
      keep_vector(12) + push({0, 0.00001f, 0}) + "bsl \"normal(vector3d)\"\n" + keep_vector(24) +
      push({0, 0.00002f, 0}) + "bsl \"normal(vector3d)\"\n" + keep_vector(36));
  EXPECT_FLOAT_EQ(num(0), 0.6f);
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_FLOAT_EQ(num(8), 0.8f);
  EXPECT_EQ(vec(12), (vector3d{0, 0, 0}));
  EXPECT_EQ(vec(24), (vector3d{0, 0.00001f, 0})) << "a squared length of 1e-10 is not above the threshold";
  EXPECT_FLOAT_EQ(num(40), 1.0f);
}

TEST_F(vector3d_functions, angles_of_zero_perpendicular_parallel_and_opposite_vectors)
{
  // A vector and twice it, whose quotient rounding takes past 1.
  const vector3d a{0.1f, 0.21f, 0.3f};
  const vector3d b = a * 2.0f;
  // The lengths are formed as sum * (1 / sqrt(sum)) because its rounding differs from that of a
  // plain root. The assertion below proves that the quotient really exceeds 1, where acos() gives
  // NaN; without it the parallel case could pass without testing anything.
  const float la = a.length2() * (1.0f / std::sqrt(a.length2()));
  const float lb = b.length2() * (1.0f / std::sqrt(b.length2()));
  ASSERT_GT(dot(a, b) / (la * lb), 1.0f) << "pick vectors that round past 1";
  run(push({0, 0, 0}) + push({1, 0, 0}) + "bsl \"angle_between(vector3d,vector3d)\"\n" + keep_number(0) +
      push({1, 0, 0}) + push({0, 1, 0}) + "bsl \"angle_between(vector3d,vector3d)\"\n" + keep_number(4) + push(a) +
      push(b) + "bsl \"angle_between(vector3d,vector3d)\"\n" + keep_number(8) + push({0, 0, 2}) + push({0, 0, -5}) +
      "bsl \"angle_between(vector3d,vector3d)\"\n" + keep_number(12));
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_FLOAT_EQ(num(4), 1.5707964f);
  EXPECT_EQ(num(8), 0.0f) << "parallel vectors make no angle, never NaN";
  EXPECT_FLOAT_EQ(num(12), 3.1415927f);
}

TEST_F(vector3d_functions, dot_cross_and_distance)
{
  // The second cross product works out as 2*6 - 3*(-5) = 27, 3*4 - 1*6 = 6 and 1*(-5) - 2*4 = -13.
  // The first distance spans (3, 4, 0), hence 5.
  run(push({1, 2, 3}) + push({4, -5, 6}) + "bsl \"dot(vector3d,vector3d)\"\n" + keep_number(0) + push({1, 0, 0}) +
      push({0, 1, 0}) + "bsl \"cross(vector3d,vector3d)\"\n" + keep_vector(4) + push({1, 2, 3}) + push({4, -5, 6}) +
      "bsl \"cross(vector3d,vector3d)\"\n" + keep_vector(16) + push({1, 1, 1}) + push({4, 5, 1}) +
      "bsl \"distance3d(vector3d,vector3d)\"\n" + keep_number(28) + push({2, 2, 2}) + push({2, 2, 2}) +
      "bsl \"distance3d(vector3d,vector3d)\"\n" + keep_number(32));
  EXPECT_EQ(num(0), 12.0f);
  EXPECT_EQ(vec(4), (vector3d{0, 0, 1}));
  EXPECT_EQ(vec(16), (vector3d{27, 6, -13}));
  EXPECT_FLOAT_EQ(num(28), 5.0f);
  EXPECT_EQ(num(32), 0.0f);
}

// A scene's script instance gives its constructor a vector3d as three numbers, x first.
TEST_F(vector3d_functions, a_vector_argument_is_read_from_a_scenes_script_instance_data)
{
  // The arguments take 16 bytes below the locals: the vector starts at -16 and the number sits at
  // -4. The constructor copies them into g's statics, because vec() and num() read there.
  load("object g global\nstatic 16\nfunction g()\nret\nend\n"
       "object placed\nfunction placed(vector3d,num)\npsh local -16 size 12\npop static size 12 g 0\n"
       "psh local -4\npop static g 12\nret\nend\n");
  disc.write("levels\\instances.txt", "1.5 -2 3.25 7\n");
  chunk_file file;
  file.open(stringx("levels\\instances.txt"), 0x101);
  script_object* placed = world->get_script_manager().find_object(stringx("placed"));
  ASSERT_NE(placed, nullptr);
  // The instance reads its arguments from the open file, so the file is closed only after this
  // call.
  ASSERT_NE(placed->add_instance(stringx("one"), &file, nullptr, 0, nullptr), nullptr);
  file.close();
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(vec(0), (vector3d{1.5f, -2.0f, 3.25f}));
  EXPECT_EQ(num(12), 7.0f);
}
