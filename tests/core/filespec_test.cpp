/*
 * Checks how a file path is cut into directory, name and extension, and how floats and vectors are
 * printed. Each row also has to join back to its original text.
 */
#include "core/filespec.h"

#include "core/vector.h"

#include <gtest/gtest.h>

TEST(filespec, splits_into_path_name_and_extension)
{
  // Only '\' ends the directory, so a/b stays a name. The last dot after it starts the extension:
  // file.tar.gcs gives file.tar and .gcs.
  const struct
  {
    const char* text;
    const char* path;
    const char* name;
    const char* ext;
  } cases[] = {
      {"levels\\city\\city01.gcs", "levels\\city\\", "city01", ".gcs"},
      {"readme", "", "readme", ""},
      {"old.dir\\data", "old.dir\\", "data", ""},
      {"file.tar.gcs", "", "file.tar", ".gcs"},
      {".ini", "", "", ".ini"},
      {"levels\\city\\", "levels\\city\\", "", ""},
      {"a/b.txt", "", "a/b", ".txt"},
      {"", "", "", ""},
  };
  for (const auto& c : cases)
  {
    const filespec file_parts{stringx(c.text)};
    EXPECT_EQ(file_parts.path, c.path) << c.text;
    EXPECT_EQ(file_parts.name, c.name) << c.text;
    EXPECT_EQ(file_parts.ext, c.ext) << c.text;
    EXPECT_EQ(file_parts.fullname(), c.text) << c.text;
    EXPECT_STREQ(extension_of(c.text), c.ext) << c.text;
  }
}

TEST(filespec, name_and_ext_drops_the_directory)
{
  EXPECT_EQ(filespec(stringx("heroes\\hero.ent")).name_and_ext(), "hero.ent");
}

TEST(value_text, floats_and_vectors_use_three_decimals)
{
  EXPECT_EQ(ftos(2.5f), "2.500");
  // The value rounds to zero but keeps its sign.
  EXPECT_EQ(ftos(-0.0004f), "-0.000");
  EXPECT_EQ(v3tos(vector3d(1.0f, 2.5f, -3.0f)), "<1.000,2.500,-3.000>");
}
