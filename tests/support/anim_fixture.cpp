#include "support/anim_fixture.h"

#include <gtest/gtest.h>

fixed_anim::fixed_anim(const std::string& text, const char* name) : image(write_anim(parse_anim_desc(text)))
{
  EXPECT_TRUE(entity_track_tree_from_binary(get(), image.size(), name));
}
