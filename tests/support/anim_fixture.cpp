/*
 * Turns animation text into a binary image and fixes it up in that same buffer; text that does not
 * parse fails the test.
 */
#include "support/anim_fixture.h"

#include <gtest/gtest.h>

namespace
{
std::vector<unsigned char> image_of(const std::string& text)
{
  const std::optional<anim_desc> desc = parse_anim_desc(text);
  EXPECT_TRUE(desc.has_value()) << text;
  return desc ? write_anim(*desc) : std::vector<unsigned char>{};
}
}  // namespace

fixed_anim::fixed_anim(const std::string& text, const char* name) : image(image_of(text))
{
  EXPECT_TRUE(entity_track_tree_from_binary(get(), image.size(), name));
}
