// The navigation mesh read from ".path" files, its cell tests, and paths over it, on meshes
// the writer makes; no world, so every search runs over the whole mesh.
#include "world/ai_polypath.h"

#include "core/chunk_file.h"
#include "core/random.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "tools/polypath_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
int count_of(const std::string& text, const std::string& part)
{
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

std::vector<std::array<int, 3>> corner_numbers(const ai_polypath& mesh)
{
  std::vector<std::array<int, 3>> out;
  for (const ai_polypath_cell* c : mesh.get_cells())
  {
    std::array<int, 3> n{};
    for (int i = 0; i < 3; ++i)
      n[static_cast<std::size_t>(i)] = static_cast<int>(c->corner[i] - mesh.get_points().data());
    out.push_back(n);
  }
  return out;
}

// Each cell's neighbours as cell numbers, -1 at the border.
std::vector<std::array<int, 3>> links_of(const ai_polypath& mesh)
{
  std::map<const ai_polypath_cell*, int> number;
  for (std::size_t i = 0; i < mesh.get_cells().size(); ++i)
    number[mesh.get_cells()[i]] = static_cast<int>(i);
  std::vector<std::array<int, 3>> out;
  for (const ai_polypath_cell* c : mesh.get_cells())
  {
    std::array<int, 3> n{-1, -1, -1};
    for (int i = 0; i < 3; ++i)
      if (c->neighbour[i])
        n[static_cast<std::size_t>(i)] = number[c->neighbour[i]];
    out.push_back(n);
  }
  return out;
}

// The linking rule pair by pair, as written, over the mesh's own cells.
std::vector<std::array<int, 3>> pairwise_links(ai_polypath& mesh)
{
  for (ai_polypath_cell* c : mesh.cells)
    c->neighbour[0] = c->neighbour[1] = c->neighbour[2] = nullptr;
  for (ai_polypath_cell* x : mesh.cells)
    for (ai_polypath_cell* y : mesh.cells)
      if (x != y)
        for (int i = 0; i < 3; ++i)
          if (!x->neighbour[i] && y->request_link(x->corner[i], x->corner[(i + 1) % 3], x))
          {
            x->neighbour[i] = y;
            break;
          }
  return links_of(mesh);
}

// n random points within spread of the origin; each coordinate is one of the odd values instead
// at the odd share of the draws.
std::vector<vector3d> random_points(int n, const std::vector<float>& odd, float odd_share, float spread)
{
  const float pick = static_cast<float>(odd.size()) - 0.01f;
  const auto value = [&] {
    return tarnok::random() < odd_share ? odd[static_cast<std::size_t>(tarnok::random() * pick)]
                                        : spread * tarnok::random_signed();
  };
  std::vector<vector3d> points;
  for (int i = 0; i < n; ++i)
    points.push_back({value(), value(), value()});
  return points;
}

class polypath_files : public testing::Test
{
protected:
  // Reads the bytes as "mesh.path"; what the engine reported.
  std::string read(ai_polypath& mesh, const std::string& bytes, const char* name = "mesh.path")
  {
    disc.write(name, bytes);
    return reports_of([&] {
      chunk_file file;
      file.open(name);
      serial_in(file, &mesh);
    });
  }

  disc_fixture disc{false, "[.PATH]\n\\\n"};
};
} // namespace

TEST_F(polypath_files, text_and_binary_files_give_the_same_cells)
{
  const polypath_source source = l_polypath(4, {-2.0f, 0.5f, -2.0f}, 1.0f);
  ai_polypath text, binary;
  EXPECT_EQ(read(text, source.as_text()), "");
  EXPECT_EQ(read(binary, source.as_binary()), "");
  ASSERT_EQ(text.get_cells().size(), 24u);
  EXPECT_EQ(corner_numbers(text), corner_numbers(binary));
  EXPECT_EQ(links_of(text), links_of(binary));
  EXPECT_EQ(text.get_points().size(), binary.get_points().size());
  EXPECT_EQ(text.count_links(), 28) << "the L's inner edges: 12 diagonals and 16 between squares";
}

// Out-of-range and repeated indices, and a triangle over a point not read yet, are dropped
// without a word; every wrongly wound triangle is turned, with one warning for the file.
TEST_F(polypath_files, bad_triangles_are_skipped_and_wrong_winding_is_turned_with_one_warning_a_file)
{
  const std::string points = "pt 0 0 0 pt 0 0 1 pt 1 0 0 pt 1 0 1 ";
  const std::string file = points + "tri 0 1 2 tri 2 1 3 tri 0 2 1 tri 1 3 2 tri 0 1 7 tri -1 0 1 tri 2 2 3 "
                                    "tri 0 1 4 pt 5 0 5 nonsense tri 3 1 2 chunkend";
  ai_polypath mesh;
  const std::string reports = read(mesh, file);
  EXPECT_EQ(count_of(reports, "PolyPath 'mesh.path' has bad data, please re-export!"), 1) << reports;
  ASSERT_EQ(mesh.get_cells().size(), 5u);
  for (const ai_polypath_cell* c : mesh.get_cells())
    EXPECT_GT(c->cell_plane.normal.y, 0.99f);
  EXPECT_EQ(corner_numbers(mesh)[1], (std::array<int, 3>{2, 1, 3})) << "wound well already";
  EXPECT_EQ(corner_numbers(mesh)[2], (std::array<int, 3>{0, 1, 2})) << "b and c swapped";
  EXPECT_EQ(corner_numbers(mesh)[4], (std::array<int, 3>{3, 2, 1})) << "after the skipped ones";
  EXPECT_EQ(count_of(read(mesh, file, "again.path"), "please re-export"), 1) << "once for each file";
}

// A point after the triangles, or beyond what "num_pts" promised, must not move the points
// under the cells' corners (run under the address sanitizer); the counts reserve nothing.
TEST_F(polypath_files, points_after_the_triangles_or_beyond_the_counts_leave_every_corner_in_place)
{
  std::string file = "num_pts 0 num_tris 1 pt 0 0 0 pt 0 0 1 pt 1 0 0 tri 0 1 2 ";
  for (int i = 0; i < 200; ++i)
    file += "pt " + std::to_string(i) + " 0 " + std::to_string(i % 2) + " ";
  file += "tri 3 4 5 tri 200 202 201 num_tris 100000000 num_pts 2000000000 chunkend";
  ai_polypath mesh;
  EXPECT_EQ(read(mesh, file), "");
  ASSERT_EQ(mesh.get_cells().size(), 3u);
  const vector3d want[3][3] = {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}},
                               {{197, 0, 1}, {199, 0, 1}, {198, 0, 0}}};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
    {
      const vector3d& got = mesh.get_cells()[static_cast<std::size_t>(k)]->corner_point(i);
      EXPECT_EQ(got.x, want[k][i].x) << k << " " << i;
      EXPECT_EQ(got.z, want[k][i].z) << k << " " << i;
    }
  EXPECT_EQ(mesh.count_links(), 0) << "no point numbers shared";
}

// Words that cannot be compared where they lie (quoted, across the buffer's end, too long for
// a string) are read the general way, as a plain file reads: a word too long for a string is
// reported and reads as no word, which ends the mesh there.
TEST_F(polypath_files, quoted_split_and_over_long_words_read_as_in_a_plain_file)
{
  const std::string plain = "pt 0 0 0 pt 0 0 1 pt 1 0 0 pt 1 0 1 tri 0 1 2 tri 2 1 3 chunkend";
  std::string tricky = "\"pt\" 0 0 0 pt 0 0 1 pt 1 0 0 \"pt\" 1 0 1 ";
  tricky.append(static_cast<std::size_t>(text_file::buffer_size) - 1 - tricky.size(), ' ');
  tricky += "tri 0 1 2 \"tri\" 2 1 3 " + std::string(1100, 'w') + " tri 0 2 3 chunkend";
  ai_polypath expected, mesh;
  EXPECT_EQ(read(expected, plain), "");
  EXPECT_EQ(count_of(read(mesh, tricky), "mesh.path: a word longer than 1022 characters is read as none"), 1)
      << "reported once, with the file";
  ASSERT_EQ(mesh.get_cells().size(), 2u);
  EXPECT_EQ(corner_numbers(mesh), corner_numbers(expected));
  EXPECT_EQ(mesh.get_points().size(), expected.get_points().size());
}

// The one pass over a plain text against the chunk reader over the same bytes: where the pass
// takes the text, the points (to the bit), the cells and what was reported are the same.
class polypath_one_pass : public polypath_files
{
protected:
  // Whether the one pass took the text.
  bool same_as_chunk_reader(const std::string& text)
  {
    ai_polypath general, plain;
    const std::string general_reports = read(general, text);
    bool taken = false;
    const std::string plain_reports =
        reports_of([&] { taken = read_plain_polypath(text, &plain, stringx("mesh.path")); });
    if (!taken)
    {
      EXPECT_EQ(plain_reports, "") << text;
      return false;
    }
    EXPECT_EQ(plain_reports, general_reports) << text;
    EXPECT_EQ(corner_numbers(plain), corner_numbers(general)) << text;
    EXPECT_EQ(links_of(plain), links_of(general)) << text;
    EXPECT_EQ(plain.get_points().size(), general.get_points().size()) << text;
    const auto bits = [](const vector3d& p) {
      return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
                                          std::bit_cast<std::uint32_t>(p.z)};
    };
    for (std::size_t i = 0; i < std::min(plain.get_points().size(), general.get_points().size()); ++i)
      EXPECT_EQ(bits(plain.get_points()[i]), bits(general.get_points()[i])) << text << " point " << i;
    return true;
  }
};

TEST_F(polypath_one_pass, takes_plain_text_and_leaves_everything_else_to_the_chunk_reader)
{
  const std::string square = "pt 0 0 0 pt 0 0 1 pt 1 0 0 pt 1 0 1 tri 0 1 2 tri 2 1 3 ";
  const struct
  {
    std::string text;
    bool taken;
  } cases[] = {
      {square + "chunkend", true},
      {square, true},
      {"num_pts 4\r\n" + square + "\tchunkend\n tri 0 1 3", true},
      {"pt -1.5 +0.25 3. pt .5 0 -0.125 pt 12345678.5 0 2 pt 0.12345678 0 9 tri 0 1 2 tri 1 2 3 ", true},
      {square + "nonsense tri 3 2 1 tri 0 0 1 tri 0 1 9 chunkend", true},
      {"pt 0 0 0 pt 1 0 0 pt 0 0 -1 tri 0 1 2 chunkend", true},
      {square + "// pt 9 9 9\n chunkend", false},
      {square + "/* pt 9 9 9 */ chunkend", false},
      {"\"pt\" 0 0 0 " + square, false},
      {"pt 1e2 0 0 " + square, false},
      {"pt 0.123456789 0 0 " + square, false},
      {"pt 12abc 0 0 " + square, false},
      {"pt 1.2.3 0 0 " + square, false},
      {"tri 1.5 2 3 " + square, false},
      {"pt - 0 0 " + square, false},
      {"pt . 0 0 " + square, false},
      {square + "pt 1 2 3", false},
      {square + "pt 1 2", false},
      {square + std::string(100, 'w') + " chunkend", false},
      {square + "caf\xc3\xa9 chunkend", false},
      {std::string("pt 0 0 0\0 ") + square, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(same_as_chunk_reader(c.text), c.taken) << c.text;
}

// Random plain texts: numbers in every form the pass takes, records broken off, unknown words.
TEST_F(polypath_one_pass, random_plain_texts_read_as_the_chunk_reader_reads_them)
{
  const auto pick = [](int n) { return static_cast<int>(tarnok::random() * (static_cast<float>(n) - 0.01f)); };
  const auto digits = [&](int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += static_cast<char>('0' + pick(10));
    return out;
  };
  const char* signs[] = {"", "", "-", "+"};
  const char* blanks[] = {" ", " ", "\t", "\n", "\r\n", "  \v\f"};
  const auto real = [&] {
    std::string out = signs[pick(4)] + digits(pick(10));
    if (pick(3) != 0)
      out += "." + digits(pick(9));
    return out.find_first_of("0123456789") == std::string::npos ? out + "7" : out;
  };
  const auto whole = [&] { return signs[pick(4)] + digits(1 + pick(10)); };
  for (int text_number = 0; text_number < 300; ++text_number)
  {
    std::string text;
    const int records = 1 + pick(40);
    for (int r = 0; r < records; ++r)
    {
      const int kind = pick(10);
      const auto blank = [&] { return std::string(blanks[pick(6)]); };
      if (kind < 5)
        text += "pt" + blank() + real() + blank() + real() + blank() + real() + blank();
      else if (kind < 8)
        text += "tri" + blank() + std::to_string(pick(12)) + blank() + std::to_string(pick(12)) + blank() +
                std::to_string(pick(12)) + blank();
      else if (kind == 8)
        text += (pick(2) ? "num_pts" : "num_tris") + blank() + whole() + blank();
      else
        text += (pick(2) ? "nonsense" : "0") + blank();
    }
    if (pick(2))
      text += "chunkend";
    EXPECT_TRUE(same_as_chunk_reader(text)) << text;
  }
}

TEST(polypath_links, cells_link_both_ways_by_shared_point_numbers_only)
{
  // Two squares side by side; the second repeats the shared corners under new numbers.
  polypath_source apart;
  apart.points = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}};
  apart.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
  ai_polypath mesh;
  build_polypath(apart, mesh);
  EXPECT_EQ(mesh.count_links(), 2) << "only each square's own diagonal";
  const auto links = links_of(mesh);
  for (std::size_t c = 0; c < links.size(); ++c)
    for (int n : links[c])
      if (n >= 0)
        EXPECT_NE(std::find(links[static_cast<std::size_t>(n)].begin(), links[static_cast<std::size_t>(n)].end(),
                            static_cast<int>(c)),
                  links[static_cast<std::size_t>(n)].end())
            << "both ways";
}

// The index of shared corners gives exactly the pair-by-pair rule's links, also where three
// cells share an edge and a triangle is repeated.
TEST(polypath_links, linking_through_shared_corners_gives_the_pairwise_rules_links)
{
  tarnok::srand(7);
  for (int round = 0; round < 20; ++round)
  {
    polypath_source source = grid_polypath(5, 4, {0, 0, 0}, 1.0f, [](int i, int j) { return (i * 7 + j * 3) % 5 != 0; });
    const int points = static_cast<int>(source.points.size());
    for (int extra = 0; extra < 12; ++extra)
    {
      const auto pick = [&] { return static_cast<int>(tarnok::random() * static_cast<float>(points - 1)); };
      source.triangles.push_back({pick(), pick(), pick()});
    }
    source.triangles.push_back(source.triangles[3]);
    ai_polypath mesh;
    reports_of([&] { build_polypath(source, mesh); });
    const auto indexed = links_of(mesh);
    EXPECT_EQ(indexed, pairwise_links(mesh)) << "round " << round;
  }
}

// Many cells on one edge, and cells repeated (turned, rotated, or among others on an edge):
// each as the pair-by-pair rule links it.
TEST(polypath_links, edges_of_many_cells_and_repeated_cells_link_as_the_pairwise_rule_does)
{
  struct mesh_case
  {
    const char* what;
    std::vector<std::array<int, 3>> triangles;
  };
  const mesh_case cases[] = {
      {"four cells on one edge", {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {1, 0, 5}}},
      {"a repeated cell between its neighbours", {{0, 1, 2}, {2, 1, 4}, {0, 1, 2}, {1, 0, 3}, {0, 2, 7}}},
      {"a cell thrice, turned and rotated, with neighbours",
       {{0, 1, 2}, {1, 0, 3}, {1, 2, 0}, {0, 2, 1}, {2, 1, 4}, {0, 2, 7}}},
      {"two repeated pairs on one edge", {{0, 1, 2}, {1, 0, 3}, {1, 0, 3}, {0, 1, 2}, {2, 1, 6}}},
      {"a fan round one point", {{0, 1, 2}, {0, 2, 4}, {0, 4, 7}, {0, 7, 3}, {0, 3, 5}, {0, 5, 1}}},
  };
  for (const mesh_case& k : cases)
  {
    polypath_source source;
    source.points = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}, {-1, 0, 0.5f}, {2, 0, 0.2f}, {-2, 0, 0.7f}, {0.5f, 0, 2}, {0.5f, 0, -1}};
    source.triangles = k.triangles;
    ai_polypath mesh;
    reports_of([&] { build_polypath(source, mesh); });
    ASSERT_EQ(mesh.get_cells().size(), k.triangles.size()) << k.what;
    const auto built = links_of(mesh);
    EXPECT_EQ(built, pairwise_links(mesh)) << k.what;
  }
}

// Cells drawn at random over six points: edges of many cells, copies first, last and between.
TEST(polypath_links, random_cells_over_a_few_points_link_as_the_pairwise_rule_does)
{
  tarnok::srand(11);
  for (int round = 0; round < 40; ++round)
  {
    polypath_source source;
    source.points = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}, {-1, 0, 0.5f}, {2, 0, 0.2f}, {-2, 0, 0.7f}};
    const auto pick = [] { return static_cast<int>(tarnok::random() * 5.99f); };
    for (int t = 0; t < 12 + round; ++t)
      source.triangles.push_back({pick(), pick(), pick()});
    ai_polypath mesh;
    reports_of([&] { build_polypath(source, mesh); });
    const auto built = links_of(mesh);
    EXPECT_EQ(built, pairwise_links(mesh)) << "round " << round;
  }
}

namespace
{
// Any NaN as one value: which NaN an operation passes on follows the compiler's operand order.
std::uint32_t bits_of(float v) { return std::isnan(v) ? 0x7fc00000u : std::bit_cast<std::uint32_t>(v); }

// Every value compute_cell_data works out, as bits, so that signed zeros and NaNs compare too.
std::vector<std::uint32_t> cell_data_bits(const ai_polypath_cell& c)
{
  std::vector<std::uint32_t> out;
  const auto put = [&out](const vector3d& v) {
    for (float f : {v.x, v.y, v.z})
      out.push_back(bits_of(f));
  };
  for (const ai_polypath_line& line : c.edge_line)
    for (float f : {line.start.x, line.start.y, line.end.x, line.end.y, line.get_normal().x, line.get_normal().y})
      out.push_back(bits_of(f));
  put(c.cell_plane.normal);
  put(c.cell_plane.point);
  out.push_back(bits_of(c.cell_plane.d));
  put(c.center);
  for (int i = 0; i < 3; ++i)
  {
    out.push_back(bits_of(c.edge_cost[i]));
    put(c.edge_normal[i]);
  }
  for (float f : c.crossing_box)
    out.push_back(bits_of(f));
  return out;
}

// Each built cell against a copy that works its data out alone.
void expect_cells_as_made_one_by_one(const ai_polypath& mesh, const std::string& what)
{
  for (std::size_t k = 0; k < mesh.get_cells().size(); ++k)
  {
    const ai_polypath_cell& built = *mesh.get_cells()[k];
    ai_polypath_cell alone;
    alone.init(built.corner[0], built.corner[1], built.corner[2]);
    ASSERT_EQ(cell_data_bits(built), cell_data_bits(alone)) << what << ", cell " << k;
  }
}
} // namespace

// The sample room's floor, level and tilted: squares of half a unit with three holes.
TEST(polypath_cell_data, the_sample_rooms_cells_hold_what_each_cell_works_out_alone)
{
  const auto walkable = [](int i, int j) {
    const float x0 = -5.0f + static_cast<float>(i) * 0.5f, z0 = -5.0f + static_cast<float>(j) * 0.5f;
    const float holes[3][4] = {{-2.0f, 3.0f, 2.0f, 5.0f}, {1.7f, 3.3f, 3.0f, 5.0f}, {1.5f, -1.0f, 3.5f, 1.0f}};
    for (const auto& h : holes)
      if (x0 < h[2] && x0 + 0.5f > h[0] && z0 < h[3] && z0 + 0.5f > h[1])
        return false;
    return true;
  };
  for (float tilt : {0.0f, 0.37f})
  {
    polypath_source source = grid_polypath(20, 20, {-5.0f, 0.0f, -5.0f}, 0.5f, walkable);
    for (vector3d& p : source.points)
      p.y += tilt * p.x - 0.5f * tilt * p.z;
    ai_polypath mesh;
    build_polypath(source, mesh);
    ASSERT_GT(mesh.get_cells().size(), 600u);
    expect_cells_as_made_one_by_one(mesh, "tilt " + std::to_string(tilt));
  }
}

// Random points, with coincident, collinear, close, tiny, huge, infinite and NaN corners among them,
// in meshes of 1 to 13 cells so that every count of cells left after fours comes up.
TEST(polypath_cell_data, random_cells_hold_what_each_cell_works_out_alone)
{
  tarnok::srand(23);
  const std::vector<float> odd{0.0f, -0.0f, 1e-7f, 3e19f, -2e20f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  for (int round = 0; round < 60; ++round)
  {
    std::vector<vector3d> points = random_points(9, odd, 0.15f, 40.0f);
    points[1] = points[0];
    points[2] = points[0] + (points[3] - points[0]) * 0.5f;
    // Close to point 0, for cells too small to have a direction.
    points[4] = points[0] + vector3d{1e-6f, 0.0f, 2e-6f};
    points[5] = points[0] + vector3d{3e-6f, 1e-6f, -1e-6f};
    std::vector<ai_polypath::triangle> triangles;
    const auto pick = [] { return static_cast<int>(tarnok::random() * 8.99f); };
    while (triangles.size() < static_cast<std::size_t>(1 + round % 13))
    {
      const ai_polypath::triangle t{pick(), pick(), pick()};
      if (t.a != t.b && t.b != t.c && t.a != t.c)
        triangles.push_back(t);
    }
    ai_polypath mesh;
    reports_of([&] { mesh.build(points, triangles, "random.path"); });
    ASSERT_EQ(mesh.get_cells().size(), triangles.size());
    expect_cells_as_made_one_by_one(mesh, "round " + std::to_string(round));
  }
}

// The cells of a 2 x 2 square split on its diagonal from (0, 0) to (2, 2), and a wall.
class polypath_cell_tests : public testing::Test
{
protected:
  polypath_cell_tests() { build_polypath(grid_polypath(1, 1, {0, 0, 0}, 2.0f), mesh); }
  const ai_polypath_cell& cell() const { return *mesh.get_cells()[0]; }
  ai_polypath mesh;
};

TEST_F(polypath_cell_tests, edges_and_corners_are_outside_the_column_but_inside_the_segment_test)
{
  // The first cell is (0,0), (2,2), (2,0): below the diagonal x > z.
  const ai_polypath_cell& c = cell();
  struct point_case
  {
    vector3d p;
    bool in_column;
    bool segment_hits;
    const char* what;
  };
  const point_case cases[] = {
      {{1.5f, 0, 0.5f}, true, true, "inside"},
      {{1.0f, 0, 1.0f}, false, true, "on the diagonal edge"},
      {{1.0f, 0, 0.0f}, false, true, "on the border edge"},
      {{2.0f, 0, 0.0f}, false, true, "on a corner"},
      {{0.5f, 0, 1.5f}, false, false, "in the other cell"},
      {{3.0f, 0, 0.5f}, false, false, "off the mesh"},
  };
  for (const point_case& k : cases)
  {
    EXPECT_EQ(c.is_point_in_cell_collumn(k.p), k.in_column) << k.what;
    vector3d hit{9, 9, 9};
    EXPECT_EQ(c.intersect_segment(k.p + vector3d{0, 1, 0}, k.p - vector3d{0, 1, 0}, &hit), k.segment_hits) << k.what;
    EXPECT_NEAR(hit.y, 0.0f, 1e-6f) << "the crossing is written, inside or not: " << k.what;
  }
  EXPECT_FALSE(c.intersect_segment({0.5f, 0, 0.2f}, {1.5f, 0, 0.2f}, nullptr)) << "a segment in the plane";
  EXPECT_FALSE(c.intersect_segment({1.5f, 1, 0.5f}, {1.5f, 0.5f, 0.5f}, nullptr)) << "above, not reaching";
}

TEST_F(polypath_cell_tests, paths_through_the_cell_are_classified_by_the_edge_they_leave_through)
{
  const ai_polypath_cell& c = cell();
  ai_polypath_cell* next = nullptr;
  ai_polypath_cell::eCellSide side = ai_polypath_cell::SIDE_NONE;
  vector2d crossing{0, 0};
  EXPECT_EQ(c.classify_path_to_cell({1.5f, 0.5f, 1.8f, 0.3f}, &next, side, &crossing), ai_polypath_cell::ENDS_IN_CELL);
  ASSERT_EQ(c.classify_path_to_cell({1.5f, 0.5f, 0.5f, 1.5f}, &next, side, &crossing), ai_polypath_cell::LEAVES_CELL);
  EXPECT_EQ(next, mesh.get_cells()[1]) << "across the diagonal";
  EXPECT_NEAR(crossing.x, 1.0f, 1e-5f);
  EXPECT_NEAR(crossing.y, 1.0f, 1e-5f);
  ASSERT_EQ(c.classify_path_to_cell({1.5f, 0.5f, 1.5f, -1.0f}, &next, side, &crossing), ai_polypath_cell::LEAVES_CELL);
  EXPECT_EQ(next, nullptr) << "the border";
  EXPECT_EQ(c.classify_path_to_cell({-1.0f, 3.0f, -2.0f, 4.0f}, &next, side, &crossing), ai_polypath_cell::NOT_IN_CELL);
}

TEST_F(polypath_cell_tests, a_point_is_pulled_into_the_column_and_onto_the_plane)
{
  const ai_polypath_cell& c = cell();
  vector3d centre = c.center;
  EXPECT_FALSE(c.force_to_cell_collumn(centre));
  EXPECT_EQ(centre.x, c.center.x);
  vector3d far{10.0f, 0.0f, c.center.z};
  ASSERT_TRUE(c.force_to_cell_collumn(far));
  // From the centre (4/3, 2/3) toward +x the cell ends at x = 2.
  EXPECT_NEAR(far.x, c.center.x + 0.9f * (2.0f - c.center.x), 1e-5f);
  EXPECT_NEAR(far.z, c.center.z, 1e-5f);
  const vector3d snapped = mesh.snap_to_cell(mesh.get_cells()[0], {1.5f, 7.0f, 0.5f});
  EXPECT_EQ(snapped.y, 0.0f);
  vector3d hit;
  EXPECT_TRUE(c.collide_sphere({2.2f, 0, 1.0f}, 0.3f, &hit)) << "over the border edge";
  EXPECT_FALSE(c.collide_sphere({1.5f, 0, 0.5f}, 0.2f, &hit)) << "inside, touching no edge";
}

// Two floors of 4 x 4 unit squares, at 0 and at 3, the upper one only over x < 2.
class polypath_paths : public testing::Test
{
protected:
  void make(const polypath_source& s) { build_polypath(s, mesh); }
  ai_polypath_cell* at(const vector3d& p) const { return mesh.closest_cell(p, nullptr, nullptr); }
  ai_polypath mesh;
};

TEST_F(polypath_paths, the_cell_for_a_point_prefers_the_floor_below_and_edges_below_the_point)
{
  polypath_source s = grid_polypath(4, 4, {0, 0, 0}, 1.0f);
  const polypath_source upper = grid_polypath(2, 4, {0, 3, 0}, 1.0f);
  const int base = static_cast<int>(s.points.size());
  s.points.insert(s.points.end(), upper.points.begin(), upper.points.end());
  for (auto t : upper.triangles)
    s.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
  make(s);
  struct cell_case
  {
    vector3d p;
    float floor_y;
    const char* what;
  };
  const cell_case cases[] = {
      {{1.3f, 2.0f, 1.6f}, 0.0f, "between the floors: the one below"},
      {{1.3f, 4.0f, 1.6f}, 3.0f, "above both: the nearer"},
      {{3.3f, 0.5f, 1.6f}, 0.0f, "just above the lower one only"},
      {{3.3f, 4.0f, 1.6f}, 3.0f, "high above the lower one: the upper one's edge beside is nearer"},
      {{1.3f, -1.0f, 1.6f}, 0.0f, "under both: the nearer edge crossing, below or not"},
      {{-0.5f, 2.0f, 1.6f}, 0.0f, "off both: the edge below wins over the nearer one above"},
  };
  for (const cell_case& k : cases)
  {
    const ai_polypath_cell* c = at(k.p);
    ASSERT_NE(c, nullptr) << k.what;
    EXPECT_EQ(c->center.y, k.floor_y) << k.what;
  }
  ai_polypath empty;
  EXPECT_EQ(empty.closest_cell({0, 0, 0}, nullptr, nullptr), nullptr);
}

TEST_F(polypath_paths, a_straight_walk_is_seen_across_the_mesh_and_not_off_it)
{
  make(l_polypath(4, {0, 0, 0}, 1.0f));
  struct los_case
  {
    vector3d a, b;
    bool seen;
    const char* what;
  };
  const los_case cases[] = {
      {{0.5f, 0, 0.5f}, {3.5f, 0, 0.5f}, true, "along the L's foot"},
      {{0.5f, 0, 0.5f}, {0.5f, 0, 3.5f}, true, "up its stem"},
      {{0.5f, 0, 3.5f}, {3.5f, 0, 1.5f}, false, "across the missing quarter"},
      {{0.4f, 0, 0.6f}, {0.6f, 0, 0.2f}, true, "within one square"},
  };
  for (const los_case& k : cases)
    EXPECT_EQ(mesh.los_test(at(k.a), k.a, at(k.b), k.b), k.seen) << k.what;
}

// On the L the route from the stem's top to the foot's end turns at the corner: a waypoint
// on each crossed edge, each 10 % inside its cell, none over the missing quarter.
TEST_F(polypath_paths, a_path_over_the_l_turns_at_its_corner_with_a_waypoint_on_each_crossed_edge)
{
  make(l_polypath(4, {0, 0, 0}, 1.0f));
  const vector3d from{0.5f, 0, 3.5f}, to{3.5f, 0, 1.5f};
  ai_path path;
  ASSERT_TRUE(mesh.find_path(path, at(from), from, at(to), to, 0.2f));
  EXPECT_EQ(mesh.search_count, 1);
  ASSERT_GE(path.waypoints.size(), 5u);
  EXPECT_EQ(path.waypoints.front().cell, at(from));
  EXPECT_EQ(path.waypoints.back().cell, at(to));
  EXPECT_EQ(path.polypath, &mesh);
  for (auto w = std::next(path.waypoints.begin()); std::next(w) != path.waypoints.end(); ++w)
  {
    const ai_polypath_cell& c = *w->cell;
    EXPECT_TRUE(c.is_point_in_cell_collumn(w->position)) << "pulled into the cell it leaves";
    EXPECT_FALSE(w->position.x > 2.0f && w->position.z > 2.0f) << "over the missing quarter";
    // On its edge toward the next cell, or 10 % in from it when the edge point fell outside
    // by a rounding.
    const vector3d& a = c.corner_point(c.entry);
    const vector3d& b = c.corner_point((c.entry + 1) % 3);
    const auto off_edge = [&](const vector3d& p) { return cross(b - a, p - a).length(); };
    EXPECT_LT(std::min(off_edge(w->position), off_edge(w->position + (w->position - c.center) * (1.0f / 9.0f))), 1e-3f);
    EXPECT_EQ(std::next(w)->cell, c.neighbour[c.entry]) << "the cell across it comes next";
  }
  // Round the corner at (2, 2): no shorter than the two legs to it, longer than the line.
  const float round_corner = (vector3d{2, 0, 2} - from).length() + (to - vector3d{2, 0, 2}).length();
  EXPECT_GE(path.abs_length(), round_corner - 1e-3f);
  EXPECT_GE(path.length(), round_corner - 1e-3f);
  EXPECT_LE(path.length(), path.abs_length() + 1e-4f) << "shortcuts only shorten";
}

TEST_F(polypath_paths, no_route_keeps_the_old_path_and_one_cell_gives_start_and_end)
{
  polypath_source s = grid_polypath(2, 1, {0, 0, 0}, 1.0f);
  const int base = static_cast<int>(s.points.size());
  s.points.insert(s.points.end(), {{5, 0, 0}, {5, 0, 1}, {6, 0, 0}});
  s.triangles.push_back({base, base + 1, base + 2});
  make(s);
  const vector3d a{0.7f, 0, 0.2f}, b{1.7f, 0, 0.8f}, island{5.2f, 0, 0.3f};
  ai_path path;
  ASSERT_TRUE(mesh.find_path(path, at(a), a, at(b), b, 0.1f));
  const std::size_t count = path.waypoints.size();
  EXPECT_FALSE(mesh.find_path(path, at(a), a, at(island), island, 0.1f));
  EXPECT_EQ(path.waypoints.size(), count) << "the old path stays";
  EXPECT_EQ(path.end.position.x, b.x);
  ASSERT_TRUE(mesh.find_path(path, at(a), a, at(a), {0.8f, 0, 0.1f}, 0.1f));
  ASSERT_EQ(path.waypoints.size(), 2u);
  EXPECT_EQ(path.waypoints.front().position.x, a.x);
  // An edge shorter than twice the margin: the waypoint at its midpoint, pulled in.
  ASSERT_TRUE(mesh.find_path(path, at(a), a, at(b), b, 5.0f));
  for (auto w = std::next(path.waypoints.begin()); std::next(w) != path.waypoints.end(); ++w)
  {
    const ai_polypath_cell& c = *w->cell;
    const vector3d mid = (c.corner_point(c.entry) + c.corner_point((c.entry + 1) % 3)) * 0.5f;
    const vector3d want = c.center + (mid - c.center) * 0.9f;
    EXPECT_NEAR((w->position - want).length(), 0.0f, 1e-4f);
  }
}

// Switched-off cells are walked by no search: not found, not routed through, not seen across.
TEST_F(polypath_paths, switched_off_cells_are_left_out_of_every_search)
{
  make(grid_polypath(3, 1, {0, 0, 0}, 1.0f));
  const vector3d a{0.5f, 0, 0.3f}, b{2.5f, 0, 0.3f};
  ai_polypath_cell* from = at(a);
  ai_polypath_cell* to = at(b);
  ai_path path;
  ASSERT_TRUE(mesh.find_path(path, from, a, to, b, 0.1f));
  ASSERT_TRUE(mesh.los_test(from, a, to, b));
  for (ai_polypath_cell* c : mesh.cells)
    if (c->center.x > 1.0f && c->center.x < 2.0f)
      c->active = false;
  EXPECT_FALSE(mesh.find_path(path, from, a, to, b, 0.1f));
  EXPECT_FALSE(mesh.los_test(from, a, to, b));
  const ai_polypath_cell* found = at({1.5f, 0, 0.5f});
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->active);
}

// The steering point stays until the walker passes it, then jumps to the furthest waypoint in
// sight of it, cutting the corner where the way is free.
TEST_F(polypath_paths, steering_keeps_its_target_until_passed_then_cuts_to_the_furthest_in_sight)
{
  make(l_polypath(6, {0, 0, 0}, 1.0f));
  const vector3d from{0.5f, 0, 5.5f}, to{5.5f, 0, 1.5f};
  ai_path path;
  ASSERT_TRUE(mesh.find_path(path, at(from), from, at(to), to, 0.2f));
  vector3d target{0, 0, 0};
  ASSERT_TRUE(path.get_way_point(from, from, target));
  EXPECT_NE(path.target, std::next(path.waypoints.begin())) << "past the first edge already";
  EXPECT_TRUE(mesh.los_test(at(from), from, path.target->cell, target));
  const vector3d first = target;
  vector3d again{0, 0, 0};
  const vector3d step = from + (first - from) * 0.5f;
  ASSERT_TRUE(path.get_way_point(step, from, again));
  EXPECT_EQ(again.x, first.x) << "not passed yet";
  const vector3d beyond = first + (first - from) * 0.1f;
  ASSERT_TRUE(path.get_way_point(beyond, step, again));
  EXPECT_TRUE(again.x != first.x || again.z != first.z) << "passed: the next target";
  EXPECT_EQ(path.current->position.x, first.x);
  // Walking on from target to target ends at the end.
  vector3d pos = beyond;
  int steps = 0;
  while (path.get_way_point(pos, pos, again) && steps++ < 50)
    pos = again + (again - pos) * 0.05f;
  EXPECT_NEAR((pos - to).length(), 0.0f, 0.5f);
  EXPECT_LT(steps, 50);
}

// Three cells on one edge: the last one read takes the first's link, so the second links to
// a cell that does not link back. A search never steps across such a one-way link, so every
// path it gives can be walked back cell by cell.
TEST_F(polypath_paths, a_one_way_link_where_three_cells_share_an_edge_is_never_crossed)
{
  polypath_source s;
  s.points = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}, {-1, 0, 0.5f}, {-1, 0.5f, 0.5f}};
  s.triangles = {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}};
  make(s);
  ai_polypath_cell* a = mesh.cells[0];
  ai_polypath_cell* b = mesh.cells[1];
  ai_polypath_cell* c = mesh.cells[2];
  ASSERT_EQ(b->neighbour[0], a);
  ASSERT_EQ(a->neighbour[0], c);
  ai_path path;
  ASSERT_TRUE(mesh.find_path(path, a, a->center, c, c->center, 0.1f));
  EXPECT_EQ(path.waypoints.size(), 3u);
  EXPECT_FALSE(mesh.find_path(path, a, a->center, b, b->center, 0.1f));
  EXPECT_FALSE(mesh.find_path(path, b, b->center, a, a->center, 0.1f));
  EXPECT_EQ(path.end.cell, c) << "the old path stays";
}

namespace
{
// closest_cell without a world or an entity, every cell worked out in full.
const ai_polypath_cell* closest_by_full_scan(const ai_polypath& mesh, const vector3d& p)
{
  const ai_polypath_cell* best = nullptr;
  float best_d2 = std::numeric_limits<float>::max();
  vector3d probe_end = p - vector3d{0.0f, 2000.0f, 0.0f};
  for (const ai_polypath_cell* c : mesh.get_cells())
  {
    if (!c->active)
      continue;
    if (c->is_point_in_cell_collumn(p))
    {
      vector3d hit;
      if (!c->intersect_segment(p, probe_end, &hit))
        continue;
      const float d2 = (hit - p).length2();
      if (d2 < best_d2)
      {
        best = c;
        best_d2 = d2;
        probe_end = hit;
      }
      continue;
    }
    ai_polypath_cell* next = nullptr;
    ai_polypath_cell::eCellSide side = ai_polypath_cell::SIDE_NONE;
    vector2d crossing{0.0f, 0.0f};
    if (c->classify_path_to_cell({c->center.x, c->center.z, p.x, p.z}, &next, side, &crossing) !=
        ai_polypath_cell::LEAVES_CELL)
      continue;
    const ai_polypath_plane& plane = c->cell_plane;
    const float y = plane.normal.y == 0.0f
                        ? 0.0f
                        : -(plane.normal.x * crossing.x + plane.normal.z * crossing.y + plane.d) / plane.normal.y;
    float d2 = (vector3d{crossing.x, y, crossing.y} - p).length2();
    if (y > p.y)
      d2 *= 1000.0f;
    if (d2 < best_d2)
    {
      best = c;
      best_d2 = d2;
    }
  }
  return best;
}

constexpr float odd_coordinates[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), 1e30f, -3e19f};

// Points over, beside, on the corners of and far from the mesh, at heights above and below it,
// a few with odd coordinates.
void expect_closest_as_by_full_scan(const ai_polypath& mesh, float spread, const std::string& what)
{
  const auto near_corner = [&] {
    const auto& cells = mesh.get_cells();
    const ai_polypath_cell* c = cells[static_cast<std::size_t>(tarnok::random() * 0.999f * cells.size())];
    const vector3d& k = c->corner_point(static_cast<int>(tarnok::random() * 2.99f));
    const float r = tarnok::random() < 0.5f ? 1e-5f : 0.05f;
    return k + vector3d{r * tarnok::random_signed(), 0.0f, r * tarnok::random_signed()};
  };
  for (int i = 0; i < 300; ++i)
  {
    const float reach = i % 10 == 0 ? 50.0f * spread : 1.2f * spread;
    vector3d p = i % 3 == 0 ? near_corner()
                            : vector3d{reach * tarnok::random_signed(), 0.0f, reach * tarnok::random_signed()};
    p.y = 4.0f * tarnok::random_signed();
    if (i % 50 == 7)
      (i % 100 == 7 ? p.x : p.z) = odd_coordinates[static_cast<std::size_t>(i / 50) % std::size(odd_coordinates)];
    ASSERT_EQ(mesh.closest_cell(p, nullptr, nullptr), closest_by_full_scan(mesh, p))
        << what << ", point " << p.x << " " << p.y << " " << p.z;
  }
}
} // namespace

// Skipping cells whose crossings lie too far to win keeps every answer of the full scan: on
// grids level, tilted, jittered and stacked, with switched-off cells, and on random triangles
// with slivers, coincident corners and odd values among them.
TEST(polypath_closest, the_cell_for_a_point_is_the_one_the_full_scan_finds)
{
  tarnok::srand(41);
  for (int round = 0; round < 8; ++round)
  {
    polypath_source s = grid_polypath(9, 7, {-4.0f, 0.0f, -3.0f}, 1.0f);
    for (vector3d& p : s.points)
    {
      p.y += 0.3f * static_cast<float>(round % 3) * p.x;
      if (round >= 4)
        p += vector3d{0.3f * tarnok::random_signed(), 0.2f * tarnok::random_signed(), 0.3f * tarnok::random_signed()};
    }
    if (round % 2 == 1)
    {
      const polypath_source upper = grid_polypath(4, 7, {-4.0f, 2.0f, -3.0f}, 1.0f);
      const int base = static_cast<int>(s.points.size());
      s.points.insert(s.points.end(), upper.points.begin(), upper.points.end());
      for (auto t : upper.triangles)
        s.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
    ai_polypath mesh;
    build_polypath(s, mesh);
    for (ai_polypath_cell* c : mesh.cells)
      c->active = tarnok::random() > 0.1f;
    expect_closest_as_by_full_scan(mesh, 5.0f, "grid round " + std::to_string(round));
  }
  const std::vector<float> odd{0.0f, 1e-7f, 3e19f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  for (int round = 0; round < 40; ++round)
  {
    std::vector<vector3d> points = random_points(12, odd, 0.05f, 10.0f);
    // A sliver along the line from point 0 to point 3, and a cell too small to have a direction.
    points[2] = points[0] + (points[3] - points[0]) * 0.5f + vector3d{1e-3f, 0.0f, -1e-3f};
    points[4] = points[0] + vector3d{1e-6f, 0.0f, 2e-6f};
    std::vector<ai_polypath::triangle> triangles{{0, 2, 3}, {0, 4, 5}};
    const auto pick = [] { return static_cast<int>(tarnok::random() * 11.99f); };
    while (triangles.size() < 20)
    {
      const ai_polypath::triangle t{pick(), pick(), pick()};
      if (t.a != t.b && t.b != t.c && t.a != t.c)
        triangles.push_back(t);
    }
    ai_polypath mesh;
    reports_of([&] { mesh.build(points, triangles, "random.path"); });
    expect_closest_as_by_full_scan(mesh, 10.0f, "random round " + std::to_string(round));
  }
}
