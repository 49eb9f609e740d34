#include "items/scanner.h"

#include "core/chunk_file.h"
#include "entity/entity_id.h"
#include "support/disc_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class scanner_test : public ::testing::Test
{
protected:
  scanner_test() { entity_manager::instance = &registry; }
  ~scanner_test() override { entity_manager::instance = nullptr; }

  // The scanner after the scene's "scanner" block of that text.
  void parse(scanner& s, const std::string& block)
  {
    disc.write("block.ent", block + "chunkend\n");
    chunk_file f;
    f.open(stringx("block.ent"), 1);
    ASSERT_TRUE(s.parse_instance(stringx("scanner"), f));
  }

  entity_manager registry;
  disc_fixture disc{false, "[.ENT]\n\\\n"};
};
} // namespace

TEST_F(scanner_test, starts_with_its_defaults_visible_active_and_movable)
{
  scanner s(entity_id("EYE"), SCANNER, 0);
  EXPECT_TRUE(s.is_a_scanner());
  EXPECT_TRUE(s.is_visible());
  EXPECT_TRUE(s.is_active());
  EXPECT_FALSE(s.is_stationary());
  EXPECT_TRUE(s.get_flag(EFLAG_SCANNER));
  EXPECT_FLOAT_EQ(s.get_aperture(), 1.5707964f);
  EXPECT_FLOAT_EQ(s.get_visual_radius(), 25.0f) << "the beam's length";
  EXPECT_EQ(s.get_beam_color().g, 255);
  EXPECT_EQ(s.get_beam_color().a, 100);
}

TEST_F(scanner_test, the_instance_block_converts_degrees_and_reads_the_colour_from_the_top_byte)
{
  scanner s(entity_id("EYE"), SCANNER, 0);
  parse(s, "lookat 1 2 3\naperture 90\nsweep 360\nspeed 45\nmax_len 12\nflags 4\nthicknes 0.5\n"
           "color 16909060\nwobble\n");
  EXPECT_FLOAT_EQ(s.get_lookat().z, 3.0f);
  EXPECT_FLOAT_EQ(s.get_aperture(), 90 * 0.017453292f);
  EXPECT_FLOAT_EQ(s.get_sweep(), 6.2831855f) << "a full circle exactly";
  EXPECT_FLOAT_EQ(s.get_speed(), -45 * 0.017453292f) << "flag 4 starts the sweep the other way";
  EXPECT_FLOAT_EQ(s.get_visual_radius(), 12.0f);
  // 0x01020304: blue, green, red, alpha from the top.
  EXPECT_EQ(s.get_beam_color().b, 1);
  EXPECT_EQ(s.get_beam_color().g, 2);
  EXPECT_EQ(s.get_beam_color().r, 3);
  EXPECT_EQ(s.get_beam_color().a, 4);

  parse(s, "sweep 90\nflags 0\n");
  EXPECT_FLOAT_EQ(s.get_sweep(), 90 * 0.017453292f);
  EXPECT_FLOAT_EQ(s.get_speed(), 45 * 0.017453292f) << "the reset takes the speed's size";

  std::unique_ptr<entity> copy(s.make_instance(entity_id("EYE2"), 0));
  auto* other = dynamic_cast<scanner*>(copy.get());
  ASSERT_NE(other, nullptr);
  EXPECT_FLOAT_EQ(other->get_sweep(), s.get_sweep());
  EXPECT_FLOAT_EQ(other->get_lookat().y, 2.0f);
  EXPECT_EQ(other->get_beam_color().r, 3);
}
