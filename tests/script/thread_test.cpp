/*
 * Runs small assembled scripts through whole passes to pin down how threads are spawned, killed,
 * suspended, started by signals and held to limits. Most tests load a global object g, whose
 * constructor runs in the first pass, and then compare the recorded numbers and the returned
 * reports. Tests with signals aim vm_thread::application at a local test_app before loading, as
 * the scripts attach their callbacks to its signals. The numbers show order as well as values, so
 * the sequence of passes and raised signals in a test matters.
 */
#include "script_fixture.h"

#include "script/script_callback.h"

namespace
{
using thread_test = script_fixture;

// The application object: two signals.
class test_app : public signaller
{
public:
  // Two signals give the ids 0 and 1, which the fixture maps to the names A and B; the names
  // returned below must agree with that.
  void construct_signal_list() override { make_signal_list(2); }
  const char* get_signal_name(unsigned short id) const override { return id ? "B" : "A"; }
};

TEST_F(thread_test, spawned_thread_runs_later_in_the_same_pass_with_its_arguments)
{
  load("object g global\n"
       "function g()\npsh imm 5\nspn g child\npsh imm 1\nbsl _global_slc \"record(num)\"\nret\nend\n"
       "function child(num)\npsh local -4\nbsl _global_slc \"record(num)\"\nret\nend\n");
  EXPECT_EQ(pass(), "");
  // g records 1 before the child records 5, although the spawn comes first: a spawned thread does
  // not run until its parent has returned or waits.
  EXPECT_EQ(recorded, (std::vector<float>{1, 5}));
  EXPECT_FALSE(scripts.find_object(stringx("g"))->has_threads());
}

TEST_F(thread_test, spawn_on_an_invalid_instance_is_reported_and_removes_the_arguments)
{
  load("object g global\n"
       "function g()\npsh imm 3\npsh imm 5\npsh imm 0\nspl g child\nbsl _global_slc \"record(num)\"\nret\nend\n"
       "function child(num)\nret\nend\n");
  const std::string report = pass();
  EXPECT_NE(report.find("(local) spawn child(num): invalid local script object instance pointer"), std::string::npos)
    << report;
  // The stack holds 3, 5 and the instance 0. The refused spawn still removes the 0 and the child's
  // argument 5, so the next call finds 3; leftover arguments would make it record 5.
  EXPECT_EQ(recorded, (std::vector<float>{3}));
}

TEST_F(thread_test, killing_threads_of_a_function)
{
  // g starts three waiters, then kills them all; the killer's own function is not theirs.
  load("object g global\n"
       "function g()\nspn g waiter\nspn g waiter\nspn g waiter\n"
       "psh imm 1\nbsl _global_slc \"wait_frames(num)\"\nkil func g waiter\n"
       "psh imm 9\nbsl _global_slc \"record(num)\"\nret\nend\n"
       "function waiter()\npsh imm 100\nbsl _global_slc \"wait_frames(num)\"\nret\nend\n");
  script_object::instance* inst = scripts.find_object(stringx("g"))->find_instance(stringx("__auto"));
  EXPECT_EQ(pass(), "");
  // The three waiters and g itself, which waits one frame so that all of them are alive when it
  // kills.
  EXPECT_EQ(inst->get_threads().size(), 4u);
  EXPECT_EQ(pass(), "");
  // g gets past its own kill because that names waiter, not g. The waiters asked for 100 frames,
  // so only the kill can have emptied the list after two passes.
  EXPECT_EQ(recorded, (std::vector<float>{9}));
  EXPECT_TRUE(inst->get_threads().empty());
}

TEST_F(thread_test, a_thread_killing_its_own_function_ends_itself_after_the_others)
{
  load("object g global\n"
       "function g()\nspn g w\nspn g w\nret\nend\n"
       "function w()\nkil func g w\npsh imm 1\nbsl _global_slc \"record(num)\"\nret\nend\n");
  EXPECT_EQ(pass(), "");
  // The first w ends the second and itself; nothing records.
  EXPECT_TRUE(recorded.empty());
  EXPECT_FALSE(scripts.find_object(stringx("g"))->has_threads());
}

TEST_F(thread_test, kl2_with_an_invalid_instance_is_reported)
{
  load("object g global\nfunction g()\npsh imm 0\nkl2 g g\npsh imm 2\nbsl _global_slc \"record(num)\"\nret\nend\n");
  const std::string report = pass();
  EXPECT_NE(report.find("Use of OP_KL2 by g(): invalid local script object instance pointer"), std::string::npos);
  // The bad instance costs only a report: the thread goes on after kl2 and records 2.
  EXPECT_EQ(recorded, (std::vector<float>{2}));
}

TEST_F(thread_test, suspended_instance_runs_only_in_forced_passes)
{
  load(global_body("psh imm 4\nbsl _global_slc \"record(num)\""));
  // Suspended before the first pass, so the constructor has not run yet and the forced pass is the
  // one that records 4.
  scripts.find_object(stringx("g"))->find_instance(stringx("__auto"))->suspend();
  EXPECT_EQ(pass(), "");
  EXPECT_TRUE(recorded.empty());
  EXPECT_EQ(pass(1.0f / 60, true), "");
  EXPECT_EQ(recorded, (std::vector<float>{4}));
}

TEST_F(thread_test, signal_callbacks_start_threads_when_raised)
{
  test_app app;
  vm_thread::application = &app;
  // g attaches on_a(num) with the argument 7 to application signal A, and on_b to B as a
  // one-shot on a popped instance; then waits.
  load("object g global\n"
       "function g()\n"
       "psh appsig A\npsh imm 7\nsevt g on_a\n"
       "psh appsig B\npsh imm 8\npsh imm 0\nevt1 g on_a\n"
       "psh appsig B\npsh imm 8\npsh appsig A\npop\n"
       "ret\nend\n"
       "function on_a(num)\npsh local -4\nbsl _global_slc \"record(num)\"\n"
       "psh imm 1\nbsl _global_slc \"wait_frames(num)\"\nret\nend\n");
  // The evt1 line takes its instance from the stack, here 0, so it ends in this report; the sevt
  // line before it uses g's own instance and attaches on_a to A.
  const std::string report = pass();
  EXPECT_NE(report.find("(local) event callback on_a(num): invalid local script object instance pointer"),
            std::string::npos)
    << report;
  app.raise_signal(0);
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(recorded, (std::vector<float>{7}));
  // A lasting callback starts no second thread while its first still runs.
  app.raise_signal(0);
  // The on_a thread from the first signal is in its one-frame wait when A is raised again, so that
  // signal adds no 7. The wait ends in this pass, which leaves the callback free to start a thread
  // for the third signal.
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(recorded, (std::vector<float>{7}));
  app.raise_signal(0);
  EXPECT_EQ(pass(), "");
  // The argument 7 was pushed once, when the callback was attached, and is handed to each thread
  // it starts.
  EXPECT_EQ(recorded, (std::vector<float>{7, 7}));
}

TEST_F(thread_test, a_script_callback_is_cleared_by_the_signature_of_its_function)
{
  test_app app;
  vm_thread::application = &app;
  // on_a is attached to A twice and to B once, on_b to A once; native code and a native
  // callback stay.
  load("object g global\n"
       "function g()\n"
       "psh appsig A\npsh imm 7\nsevt g on_a\n"
       "psh appsig A\npsh imm 8\nsevt g on_b\n"
       "psh appsig A\npsh imm 6\nsevt g on_a\n"
       "psh appsig B\npsh imm 9\nsevt g on_a\n"
       "ret\nend\n"
       "function on_a(num)\npsh local -4\nbsl _global_slc \"record(num)\"\nret\nend\n"
       "function on_b(num)\npsh local -4\nbsl _global_slc \"record(num)\"\nret\nend\n");
  EXPECT_EQ(pass(), "");
  // Static so that the lambda can count without a capture; set to 0 separately because a static
  // keeps its value if the test is repeated in one process.
  static int native_runs;
  native_runs = 0;
  app.signal_ptr(1)->add_callback([](signaller*, const char*) { ++native_runs; }, nullptr, false);
  app.clear_script_callback(stringx("on_a(num)"));
  // No callback has this signature, so the call must leave the others in place.
  app.clear_script_callback(stringx("on_c(num)"));
  app.raise_signal(0);
  app.raise_signal(1);
  // Signal A held 7, 8 and 6 in that order and loses the 7; signal B loses its 9 and keeps the
  // native callback.
  EXPECT_EQ(pass(), "");
  // Only the first on_a of each signal went.
  EXPECT_EQ(recorded, (std::vector<float>{8, 6}));
  EXPECT_EQ(native_runs, 1);
}

TEST_F(thread_test, signal_gates_and_object_signals)
{
  test_app app;
  vm_thread::application = &app;
  load("object g global\nstatic 4\n"
       "function g()\n"
       "psh appsig A\npsh appsig B\nsand\npsh imm 3\nsevt g on\n"
       "psh imm 0\npsh objsig A\nbsl _global_slc \"record(num)\"\n"
       "ret\nend\n"
       "function on(num)\npsh local -4\nbsl _global_slc \"record(num)\"\nret\nend\n");
  const std::string report = pass();
  EXPECT_NE(report.find("invalid signaller pointer in local signal expression"), std::string::npos) << report;
  // The null signaller gives a null signal after the report, which record(num) reads as 0.
  EXPECT_EQ(recorded, (std::vector<float>{0}));
  app.raise_signal(0);
  EXPECT_EQ(pass(), "");
  // sand needs both signals. A alone starts nothing, but it is remembered over the pass, so
  // raising B later completes the gate and records 3.
  EXPECT_EQ(recorded.size(), 1u);
  app.raise_signal(1);
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(recorded, (std::vector<float>{0, 3}));
}

TEST_F(thread_test, signal_id_beyond_the_signal_count_is_refused)
{
  test_app app;
  vm_thread::application = &app;
  // The name resolves to id 40 while test_app has only two signals, so the check against the
  // application's own count is the one that refuses it.
  services.signals.insert(stringx("FAR"), 40);
  load(global_body("psh appsig FAR\nbsl _global_slc \"record(num)\""));
  const std::string report = pass();
  EXPECT_NE(report.find("Signal 40 out of range"), std::string::npos) << report;
  EXPECT_EQ(recorded, (std::vector<float>{0}));
}
} // namespace

namespace
{
TEST_F(thread_test, a_thread_that_never_waits_is_ended_after_its_budget_and_the_pass_goes_on)
{
  // g runs first (globals run in reverse load order); h still runs in the same pass.
  load("object h global\nfunction h()\npsh imm 1\nbsl _global_slc \"record(num)\"\nret\nend\n"
       "object g global\nfunction g()\nloop:\nbra loop\nend\n");
  const std::string report = pass();
  EXPECT_NE(report.find("__auto: g::g():\nran 10000000 instructions in one pass without waiting; the thread is ended"),
            std::string::npos)
    << report;
  EXPECT_FALSE(scripts.find_object(stringx("g"))->has_threads());
  // h comes after g in the pass, so its 1 shows that ending the runaway thread did not end the
  // pass.
  EXPECT_EQ(recorded, (std::vector<float>{1}));
}

TEST_F(thread_test, the_budget_is_counted_afresh_in_every_pass)
{
  // About four million instructions a pass, then a wait: more than the budget over three passes.
  load(global_body("again:\npsh imm 1000000\ncount:\ndec\ndup\nbf done\nbra count\ndone:\npop\n"
                   "psh imm 1\nbsl _global_slc \"wait_frames(num)\"\nbra again"));
  // A round of the count loop is four instructions, so 1,000,000 rounds make about 4 million a
  // pass and 12 million over three. That is above the limit of 10 million, so a count carried from
  // pass to pass would end the thread with a report.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(pass(), "");
  EXPECT_TRUE(scripts.find_object(stringx("g"))->has_threads());
}

TEST_F(thread_test, spawning_without_end_meets_the_thread_cap_with_one_report)
{
  // The count covers threads of the whole process, so the later checks are made relative to this
  // value.
  const int before = vm_thread::get_live_threads();
  // g spawns 20,000 waiting threads in one pass, then waits itself.
  load("object g global\n"
       "function g()\npsh imm 20000\nloop:\nspn g w\ndec\ndup\nbf done\nbra loop\ndone:\n"
       "psh imm 1\nbsl _global_slc \"wait_frames(num)\"\nkil func g w\n"
       "psh imm 1\nbsl _global_slc \"wait_frames(num)\"\nspn g w\nret\nend\n"
       "function w()\npsh imm 100\nbsl _global_slc \"wait_frames(num)\"\nret\nend\n");
  const std::string report = pass();
  const std::string refusal = "__auto: g::w(): 16384 script threads are alive; no more start until some end";
  ASSERT_NE(report.find(refusal), std::string::npos) << report.substr(0, 300);
  // The first and last match are the same place, so there is one report although more than 3,600
  // of the 20,000 spawns are refused.
  EXPECT_EQ(report.find(refusal), report.rfind(refusal));
  EXPECT_EQ(vm_thread::get_live_threads(), vm_thread::max_live_threads);
  // Once they are killed and gone, threads start again.
  EXPECT_EQ(pass(), "");
  // In the second pass g kills the waiters and waits; in the third it spawns one w and returns.
  // That single w is the one thread above the starting count.
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(vm_thread::get_live_threads(), before + 1);
  scripts.clear();
  EXPECT_EQ(vm_thread::get_live_threads(), before);
}

TEST_F(thread_test, a_thread_spawning_itself_within_one_pass_stops_at_the_cap)
{
  load(global_body("spn g g"));
  const std::string report = pass();
  // Each g spawns the next and returns at once, so few are ever running together. The cap is still
  // met within the pass, which means that threads already ended go on counting for a while.
  EXPECT_NE(report.find("__auto: g::g(): 16384 script threads are alive"), std::string::npos) << report.substr(0, 300);
  EXPECT_FALSE(scripts.find_object(stringx("g"))->has_threads());
}
} // namespace

// A thread attaching callbacks without end, waiting or not, is ended at their budget with one
// report naming it; the callbacks go with their signal.
TEST_F(thread_test, attaching_callbacks_without_end_ends_the_thread_at_the_budget)
{
  // Without the wait the limit is reached inside one pass; with it, two callbacks are added per
  // pass.
  for (const char* wait : {"", "psh imm 1\nbsl _global_slc \"wait_frames(num)\"\n"})
  {
    // Declared inside the loop so that its signals, and the callbacks on them, are destroyed
    // before the next round and before the final count.
    test_app app;
    vm_thread::application = &app;
    load(std::string("object g global\nfunction g()\nloop:\n") +
         "psh appsig A\npsh imm 7\nsevt g on_a\npsh appsig A\npsh imm 7\nsevt g on_a\n" + wait +
         "bra loop\nret\nend\nfunction on_a(num)\nret\nend\n");
    std::string reports;
    // The waiting script needs 4096 / 2 = 2048 passes, so 3000 is only a stop in case the budget
    // is not reached.
    for (int n = 0; n < 3000 && made_alive(made_kind::callback) < made_budget(made_kind::callback); ++n)
      reports += pass();
    // The waiting thread reaches the budget exactly and then sleeps; it takes one more pass for it
    // to ask for a callback too many and be ended.
    reports += pass();
    const std::string ended = "4096 signal callbacks are alive, the most scripts may make; the thread is ended";
    EXPECT_NE(reports.find(ended), std::string::npos) << wait << reports.substr(0, 300);
    EXPECT_EQ(reports.find(ended), reports.rfind(ended)) << wait;
    scripts.clear();
    vm_thread::application = nullptr;
  }
  EXPECT_EQ(made_alive(made_kind::callback), 0);
}
