/*
 * Captures standard error to compare error()'s formatted text, with its added newline.
 */
#include "platform/error.h"

#include <gtest/gtest.h>

TEST(error_report, prints_message_with_line_end)
{
  testing::internal::CaptureStderr();
  error("Couldn't open '%s'.", "a.txt");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't open 'a.txt'.\n");
}
