/*
 * Exercises signals end to end: a signaller raises by id, callbacks run, gates combine signals,
 * and the manager refreshes raised state once a frame. A raise sets a bit in the signaller's mask,
 * runs the callbacks of the signal object if there is one, and reaches the gates listed in that
 * signal's outputs. The tests share signal_manager::instance, which the fixture replaces for each
 * test, and the runs vector, where native callbacks append so that order and count can be
 * compared. next_frame has to be called wherever a test needs gate inputs cleared.
 */
#include "core/signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The C library's signal() hides the class name here.
using plain_signal = class signal;

namespace {

constexpr unsigned test_signal_count = 41;

class test_signaller : public signaller
{
public:
  // Runs on the signaller's first use rather than during construction, since a base class
  // constructor cannot reach this override.
  void construct_signal_list() override { make_signal_list(test_signal_count); }
  const char* get_signal_name(unsigned short id) const override { return id == 0 ? "test::FIRST" : "test::OTHER"; }
};

// Records every native callback run.
std::vector<std::string> runs;

// A null argument is recorded as "-", so a run without arguments still counts and std::string is
// never built from null.
void record(signaller*, const char* args) { runs.emplace_back(args ? args : "-"); }

struct signal_system : testing::Test
{
  // The vector outlives each test, so it is emptied here, and a new manager keeps names and gates
  // of one test out of the next.
  signal_system()
  {
    runs.clear();
    signal_manager::instance = new signal_manager;
  }
  // Signallers local to a test body are already destroyed by now, so the gates deleted here may
  // have lost their inputs. The manager goes last because both calls before it need it.
  ~signal_system() override
  {
    signal_manager::instance->delete_gated_signals();
    signal_manager::instance->purge();
    delete signal_manager::instance;
  }
  void next_frame() { signal_manager::instance->do_refresh(); }
  signal_manager& manager() { return *signal_manager::instance; }
};

// Capturing starts on construction and ends with text(). GoogleTest allows one stderr capture at a
// time, so text() must be called before another captured is made.
struct captured
{
  captured() { testing::internal::CaptureStderr(); }
  std::string text() { return testing::internal::GetCapturedStderr(); }
};

// A stand-in for a script callback: counts its runs.
class counting_script_callback : public signal_callback
{
public:
  explicit counting_script_callback(int* count) : signal_callback(nullptr, false), count(count) {}
  // Bypasses the function pointer, which the constructor passes as null, and counts through a
  // pointer to the test's own variable. That variable must outlive the callback.
  void spawn(signaller*) override { ++*count; }
  bool is_script_callback() const override { return true; }
  int* count;
};

}  // namespace

TEST_F(signal_system, raise_runs_native_callbacks_and_marks_the_mask)
{
  test_signaller source;
  plain_signal* first = source.signal_ptr(0);
  ASSERT_TRUE(first);
  EXPECT_STREQ(first->name, "test::FIRST");
  EXPECT_EQ(first->owner, &source);
  // Asking again gives the same object, so callbacks added through one pointer are seen through
  // the other.
  EXPECT_EQ(source.signal_ptr(0), first);

  char payload[] = "payload";
  first->add_callback(record, payload, false);
  first->add_callback([](signaller* s, const char*) { runs.emplace_back(s ? "owner" : "none"); }, nullptr, false);

  source.raise_signal(0);
  EXPECT_EQ(runs, (std::vector<std::string>{"payload", "owner"}));
  // Ids count down from the top bit of raised[1]: id 0 is bit 31 there. Id 40 falls in raised[0],
  // at bit 31 - (40 - 32) = 23, which is 0x00800000.
  EXPECT_EQ(source.raised[1], 0x80000000u);
  EXPECT_TRUE(source.signal_raised(0));
  EXPECT_TRUE(first->flags & plain_signal::raised_flag);

  // No signal object at 40: only the bit.
  source.raise_signal(40);
  EXPECT_EQ(source.raised[0], 0x00800000u);
  EXPECT_TRUE(source.signal_raised(40));
  EXPECT_FALSE(source.signal_raised(39));

  source.clear_signal_raised(0);
  EXPECT_FALSE(source.signal_raised(0));
  EXPECT_EQ(source.raised[1], 0u);

  source.raise_signal(0);
  // No refresh came between the two raises, so a signal that is still flagged as raised runs both
  // callbacks again: 2 + 2.
  EXPECT_EQ(runs.size(), 4u);
}

TEST_F(signal_system, one_shot_lasting_and_killed_callbacks)
{
  test_signaller source;
  plain_signal* s = source.signal_ptr(3);
  char once[] = "once", always[] = "always", killed[] = "killed";
  unsigned once_id = s->add_callback(record, once, true);
  unsigned always_id = s->add_callback(record, always, false);
  unsigned killed_id = s->add_callback(record, killed, false);
  EXPECT_NE(once_id, 0u);
  EXPECT_NE(once_id, always_id);
  EXPECT_NE(always_id, killed_id);

  EXPECT_TRUE(s->kill_callback(killed_id));
  // Killing the same id twice reports false the second time, so the result tells whether a
  // callback was really removed.
  EXPECT_FALSE(s->kill_callback(killed_id));
  source.raise_signal(3);
  source.raise_signal(3);
  EXPECT_EQ(runs, (std::vector<std::string>{"once", "always", "always"}));
  // Only the lasting callback is left: the one-shot removed itself by running, which is also why
  // its id can no longer be killed below.
  EXPECT_EQ(s->callbacks.size(), 1u);
  EXPECT_FALSE(s->kill_callback(once_id));

  captured err;
  // A null function is refused with a report and the id 0, which is why real ids are checked to be
  // nonzero above.
  EXPECT_EQ(s->add_callback(nullptr, nullptr, false), 0u);
  EXPECT_NE(err.text(), "");
}

TEST_F(signal_system, callbacks_may_change_the_list_while_it_runs)
{
  // These are static because the callbacks are plain function pointers, and a lambda converts to
  // one only if it captures nothing.
  static plain_signal* target;
  static unsigned self_id;
  test_signaller source;
  target = source.signal_ptr(1);
  self_id = target->add_callback(
      [](signaller*, const char*) {
        runs.emplace_back("self");
        target->kill_callback(self_id);
        target->add_callback(record, nullptr, true);
      },
      nullptr, false);
  // Runs after the first callback has killed itself and added a one-shot. Clearing the list here
  // drops that one-shot before it can run, so "self" is the only entry, even after a second raise.
  target->add_callback([](signaller*, const char*) { target->clear_callbacks(); }, nullptr, false);

  source.raise_signal(1);
  EXPECT_EQ(runs, (std::vector<std::string>{"self"}));
  EXPECT_TRUE(target->callbacks.empty());
  source.raise_signal(1);
  EXPECT_EQ(runs.size(), 1u);
}

TEST_F(signal_system, and_gate_fires_when_both_inputs_rise_in_one_frame)
{
  test_signaller source;
  plain_signal* a = source.signal_ptr(1);
  plain_signal* b = source.signal_ptr(2);
  gated_signal* both = manager().signal_AND(a, b);
  ASSERT_TRUE(both);
  char fired[] = "and";
  both->add_callback(record, fired, false);

  source.raise_signal(1);
  EXPECT_TRUE(runs.empty());
  source.raise_signal(2);
  EXPECT_EQ(runs.size(), 1u);
  // Both input bits are still set from the two raises above, so raising either input again
  // completes the gate once more.
  source.raise_signal(1);
  EXPECT_EQ(runs.size(), 2u) << "fires again on every raise until the refresh";

  next_frame();
  EXPECT_EQ(both->inputs_raised, 0);
  // The refresh forgot the earlier rise of the other input, so this one alone is not enough. The
  // refresh after it clears this input too, and the third firing needs both again.
  source.raise_signal(2);
  EXPECT_EQ(runs.size(), 2u);
  next_frame();
  source.raise_signal(2);
  source.raise_signal(1);
  EXPECT_EQ(runs.size(), 3u) << "either order";
}

TEST_F(signal_system, or_gate_and_gate_identity)
{
  test_signaller source;
  plain_signal* a = source.signal_ptr(1);
  plain_signal* b = source.signal_ptr(2);
  plain_signal* c = source.signal_ptr(3);
  gated_signal* both = manager().signal_AND(a, b);
  EXPECT_EQ(manager().signal_AND(a, b), both);
  // The inputs are compared without regard to order, so a repeated request gives the existing gate
  // instead of linking a second one. The kind of gate still counts, as the OR below shows.
  EXPECT_EQ(manager().signal_AND(b, a), both);
  gated_signal* either = manager().signal_OR(a, b);
  EXPECT_NE(either, both);
  EXPECT_EQ(either->type, gated_signal::OR);
  EXPECT_EQ(either->is_gated, 1);
  EXPECT_EQ(either->name, nullptr);
  EXPECT_EQ(either->owner, nullptr);
  EXPECT_EQ(a->outputs.front(), either) << "newest gate first";

  // A gate feeding a gate.
  gated_signal* chained = manager().signal_AND(either, c);
  char fired[] = "chained", or_fired[] = "or";
  chained->add_callback(record, fired, false);
  either->add_callback(record, or_fired, false);
  // Each raise of signal 2 fires the OR, which sets one input of the chained AND. That gate waits
  // for signal 3 and then fires within the same frame.
  source.raise_signal(2);
  source.raise_signal(2);
  EXPECT_EQ(runs, (std::vector<std::string>{"or", "or"}));
  source.raise_signal(3);
  EXPECT_EQ(runs.back(), "chained");
}

TEST_F(signal_system, refresh_clears_raised_state_once_per_frame)
{
  test_signaller source;
  plain_signal* a = source.signal_ptr(1);
  plain_signal* b = source.signal_ptr(2);
  gated_signal* both = manager().signal_AND(a, b);
  source.raise_signal(1);
  source.raise_signal(1);
  EXPECT_EQ(a->flags, plain_signal::raised_flag | plain_signal::queued_flag);
  // The gate has to be queued although it did not fire. Otherwise the refresh would pass it by and
  // its single input bit would carry over into the next frame.
  EXPECT_EQ(both->flags, plain_signal::queued_flag) << "queued for its input bits, not raised";
  EXPECT_EQ(both->inputs_raised, 1);

  next_frame();
  EXPECT_EQ(a->flags, 0u);
  EXPECT_EQ(both->flags, 0u);
  EXPECT_EQ(both->inputs_raised, 0);
  EXPECT_TRUE(source.signal_raised(1)) << "the mask is left to clear_signal_raised";

  // Purging drops the list unrefreshed, yet the signal queues again on its next raise.
  source.raise_signal(2);
  manager().purge();
  // The purge empties the queue without clearing the raised flag. The next raise must still put
  // the signal back in the queue, or no later refresh would reset its flags.
  EXPECT_TRUE(b->flags & plain_signal::raised_flag);
  source.raise_signal(2);
  next_frame();
  EXPECT_EQ(b->flags, 0u);
}

TEST_F(signal_system, disabled_signaller_ignores_raises)
{
  test_signaller source;
  source.signal_ptr(5)->add_callback(record, nullptr, false);
  // While this flag is set a raise is dropped, not postponed: neither the mask nor the callbacks
  // see it, and clearing the flag gives one run, from the new raise only.
  source.flags |= signaller::signals_disabled;
  source.raise_signal(5);
  EXPECT_TRUE(runs.empty());
  EXPECT_FALSE(source.signal_raised(5));
  source.flags &= ~signaller::signals_disabled;
  source.raise_signal(5);
  EXPECT_EQ(runs.size(), 1u);
}

TEST_F(signal_system, script_callbacks_clear_apart_from_native_ones)
{
  test_signaller source;
  plain_signal* s = source.signal_ptr(4);
  plain_signal* other = source.signal_ptr(6);
  int script_runs = 0;
  s->add_callback(std::make_unique<counting_script_callback>(&script_runs));
  s->add_callback(record, nullptr, false);
  gated_signal* gate = manager().signal_OR(s, other);
  source.raise_signal(4);
  EXPECT_EQ(script_runs, 1);

  // This also unlinks the gates fed by the signaller's signals, at both ends: the signal's outputs
  // are emptied and the gate's input becomes null. The native callback stays and runs a second
  // time below.
  source.clear_script_callbacks();
  EXPECT_TRUE(s->outputs.empty());
  EXPECT_EQ(gate->input_a, nullptr);
  source.raise_signal(4);
  EXPECT_EQ(script_runs, 1);
  EXPECT_EQ(runs.size(), 2u);

  source.clear_callbacks();
  source.raise_signal(4);
  EXPECT_EQ(runs.size(), 2u);
}

TEST_F(signal_system, names_and_ids)
{
  manager().insert(stringx("trigger::ENTER"), 0);
  manager().insert(stringx("entity::DAMAGED"), 1);
  manager().insert(stringx("trigger::LEAVE"), 1);
  // A name that is already known keeps its id, so 7 is ignored. Different names may share an id,
  // and get_name then joins them with line breaks.
  manager().insert(stringx("entity::DAMAGED"), 7);
  EXPECT_EQ(manager().get_id(stringx("entity::DAMAGED")), 1) << "first id kept";
  EXPECT_EQ(manager().get_name(1), "entity::DAMAGED\ntrigger::LEAVE");
  EXPECT_EQ(manager().get_name(0), "trigger::ENTER");
  EXPECT_EQ(manager().get_name(9), "SIGNAL_NOT_FOUND");

  captured err;
  unsigned short unknown = manager().get_id(stringx("nobody::%s%n"));
  EXPECT_EQ(err.text(), "signal nobody::%s%n not found\n");
  // The id given for an unknown name lies outside every signaller's range, so signal_ptr refuses
  // it with a report instead of finding some other signal.
  EXPECT_GE(unknown, signaller::max_signals);
  test_signaller source;
  captured more;
  EXPECT_EQ(source.signal_ptr(unknown), nullptr);
  EXPECT_NE(more.text(), "");
}

TEST_F(signal_system, out_of_range_ids_are_reported_not_used)
{
  manager().insert(stringx("test::FAR"), 41);
  manager().insert(stringx("other::FAR"), 41);
  test_signaller source;
  // 41 is the first id past the list although the mask has room for it, 64 is the first past the
  // mask, and 1000 is far beyond both.
  for (unsigned id : {41u, 64u, 1000u})
  {
    captured err;
    source.raise_signal(id);
    std::string text = err.text();
    EXPECT_NE(text.find("out of range (41 max)"), std::string::npos) << text;
    EXPECT_EQ(source.raised[0], 0u);
    EXPECT_EQ(source.raised[1], 0u);
    EXPECT_FALSE(source.signal_raised(id));
  }
  captured err;
  source.signal_error(41, stringx("Bad wait."));
  // The names registered for the id come out in alphabetical order, not in the order of insertion.
  EXPECT_EQ(err.text(),
            "Bad wait.\nSignal 41 out of range (41 max)\n\n\nPossible signals for id 41:\n\nother::FAR\ntest::FAR\n");
}

TEST_F(signal_system, oversized_signal_list_is_cut_to_the_mask)
{
  struct greedy : signaller
  {
    void construct_signal_list() override { make_signal_list(100); }
  } source;
  captured err;
  // This first use builds the list, so the report about 100 signals appears here. Id 63 is the
  // highest that remains and takes the lowest bit of raised[0].
  source.raise_signal(63);
  EXPECT_NE(err.text(), "");
  EXPECT_EQ(source.signal_count(), signaller::max_signals);
  EXPECT_TRUE(source.signal_raised(63));
  EXPECT_EQ(source.raised[0], 1u);
}

TEST_F(signal_system, gates_over_missing_signals_are_refused)
{
  test_signaller source;
  captured err;
  // A missing input on either side gives no gate, and the valid input must not be left holding a
  // link to one.
  EXPECT_EQ(manager().signal_AND(source.signal_ptr(1), nullptr), nullptr);
  EXPECT_EQ(manager().signal_OR(nullptr, source.signal_ptr(1)), nullptr);
  EXPECT_NE(err.text(), "");
  EXPECT_TRUE(source.signal_ptr(1)->outputs.empty());
}

TEST_F(signal_system, destroyed_signals_and_gates_leave_no_dangling_links)
{
  // Allocated on the heap so that it can be destroyed in the middle of a frame, while its signal
  // is queued for refresh and linked to a gate.
  auto* doomed = new test_signaller;
  test_signaller survivor;
  plain_signal* lasting = survivor.signal_ptr(1);
  gated_signal* gate = manager().signal_AND(doomed->signal_ptr(1), lasting);
  char fired[] = "gate";
  gate->add_callback(record, fired, false);
  doomed->raise_signal(1);
  // Mid-frame destruction of a raised signal's owner, then the refresh.
  delete doomed;
  EXPECT_EQ(gate->input_a, nullptr);
  next_frame();

  // The gate survives with one input gone, so a rise of the other can no longer complete it.
  survivor.raise_signal(1);
  EXPECT_TRUE(runs.empty());
  manager().delete_gated_signals();
  EXPECT_TRUE(lasting->outputs.empty());
  survivor.raise_signal(1);
  next_frame();
}
