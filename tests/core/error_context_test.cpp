/*
 * Checks the text error_context builds from the ectx objects alive at the time, outermost first.
 * An ectx reaches its context through the static instance, so the fixture sets that before each
 * test.
 */
#include "core/error_context.h"

#include <gtest/gtest.h>

#include <string>

class error_context_test : public testing::Test
{
protected:
  void SetUp() override { error_context::instance = &context; }
  void TearDown() override { error_context::instance = nullptr; }

  error_context context;
};

TEST_F(error_context_test, joins_entries_bottom_first_and_pops_in_order)
{
  EXPECT_STREQ(context.get_context(), "");
  {
    const ectx a(stringx("a"));
    {
      const ectx b(stringx("b"));
      EXPECT_STREQ(context.get_context(), "[a]->[b]->");
    }
    EXPECT_STREQ(context.get_context(), "[a]->");
  }
  EXPECT_STREQ(context.get_context(), "");
}

TEST_F(error_context_test, every_call_overwrites_one_buffer)
{
  const ectx a(stringx("first"));
  const char* before = context.get_context();
  context.pop();
  const char* after = context.get_context();
  EXPECT_EQ(before, after);
  // The earlier pointer now shows the new text, so callers must copy a result they want to keep.
  EXPECT_STREQ(before, "");
}

TEST_F(error_context_test, overlong_stack_keeps_whole_outer_entries)
{
  const std::string part(300, 'p');
  for (int i = 0; i < 4; ++i)
    context.push(stringx(part.c_str()));
  const std::string entry = "[" + part + "]->";
  // Each entry takes 304 characters; the fourth does not fit and is dropped whole.
  EXPECT_EQ(context.get_context(), entry + entry + entry);
}
