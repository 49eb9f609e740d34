/*
 * Starts script functions from native code: a signature is looked up, one thread is prepared, its
 * arguments are pushed and the thread is released. The statics gso and gsoi stand for the level
 * script, and SetUp points them at the loaded _level object and its __auto instance. new_thread
 * comes first, since push_arg and exec_thread act on the one thread in preparation and return
 * false without it.
 */
#include "script_fixture.h"

namespace
{
class native_start_test : public script_fixture
{
protected:
  void SetUp() override
  {
    // Registered ahead of the load because spot(vector3d) names the type; 12 is also the number of
    // stack bytes such an argument takes.
    new script_library_class("vector3d", 12, nullptr);
    load("object _level global\n"
         "function _level()\nret\nend\n"
         "function hit(num,num)\npsh local -8\nbsl _global_slc \"record(num)\"\n"
         "psh local -4\nbsl _global_slc \"record(num)\"\nret\nend\n"
         "function wait()\npsh imm 50\nbsl _global_slc \"wait_frames(num)\"\nret\nend\n"
         "function spot(vector3d)\nret\nend\n");
    script::gso = scripts.find_object(stringx("_level"));
    script::gsoi = script::gso->find_instance(stringx("__auto"));
    // Runs the _level constructor to its end, so tests that expect an empty thread list start with
    // one.
    pass();
  }
};

TEST_F(native_start_test, function_found_by_signature_runs_with_its_arguments)
{
  const int index = script::find_function(stringx("hit(num,num)"));
  ASSERT_EQ(index, 1);
  ASSERT_NE(script::new_thread(index), nullptr);
  EXPECT_TRUE(script::push_arg(3.0f));
  EXPECT_TRUE(script::push_arg(4.0f));
  EXPECT_TRUE(script::exec_thread(false));
  EXPECT_TRUE(recorded.empty());
  EXPECT_EQ(pass(), "");
  // hit reads local -8 and then -4, its first and second argument, so 3 comes before 4.
  EXPECT_EQ(recorded, (std::vector<float>{3, 4}));

  // Run at once: the thread finishes inside exec_thread and is gone.
  ASSERT_NE(script::new_thread(index), nullptr);
  script::push_arg(5.0f);
  script::push_arg(6.0f);
  EXPECT_TRUE(script::exec_thread(true));
  EXPECT_EQ(recorded, (std::vector<float>{3, 4, 5, 6}));
  EXPECT_TRUE(script::gsoi->get_threads().empty());
}

TEST_F(native_start_test, unknown_signature_starts_nothing)
{
  EXPECT_EQ(script::find_function(stringx("absent(entity)")), -1);
  EXPECT_FALSE(script::function(stringx("absent(entity)"), nullptr));
  EXPECT_TRUE(script::gsoi->get_threads().empty());
  EXPECT_FALSE(script::exec_thread(false));
  EXPECT_FALSE(script::push_arg(1.0f));
}

TEST_F(native_start_test, one_thread_in_preparation_at_a_time)
{
  const int index = script::find_function(stringx("wait()"));
  vm_thread* first = script::new_thread(index);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(script::new_thread(index), nullptr);
  EXPECT_TRUE(script::exec_thread(false));
  // first is still waiting, but exec_thread has ended its preparation, so another thread can be
  // prepared.
  EXPECT_NE(script::new_thread(script::find_function(stringx("spot(vector3d)"))), nullptr);
  EXPECT_TRUE(script::push_arg(vector3d(1, 2, 3)));
  EXPECT_EQ(script::thread->get_stack().get_sp(), 12);
  script::exec_thread(false);
}

TEST_F(native_start_test, kill_thread_checks_the_id)
{
  vm_thread* t = script::new_thread(script::find_function(stringx("wait()")));
  const unsigned id = t->get_id();
  script::exec_thread(false);
  pass();
  // wait() asks for 50 frames, so the thread is still alive here and only the wrong id makes the
  // call fail.
  EXPECT_FALSE(script::kill_thread(t, id + 1));
  EXPECT_TRUE(script::kill_thread(t, id));
  EXPECT_TRUE(script::gsoi->get_threads().empty());
  EXPECT_FALSE(script::kill_thread(t, id));
}

TEST_F(native_start_test, nothing_starts_before_the_level_script_is_known)
{
  script::gso = nullptr;
  script::gsoi = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(script::find_function(stringx("hit(num,num)")), -1);
  EXPECT_EQ(script::new_thread(0), nullptr);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(report, "Script has not been initted yet!\nScript has not been initted yet!\n");
}

TEST_F(native_start_test, clearing_the_scripts_forgets_the_level_script)
{
  scripts.clear();
  EXPECT_EQ(script::gso, nullptr);
  EXPECT_EQ(script::gsoi, nullptr);
}
} // namespace
