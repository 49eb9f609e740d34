/*
 * Raising a signal runs its callbacks, then passes the raise to the gates it feeds, which may
 * raise in turn. The first raise also queues the signal with the manager, whose do_refresh clears
 * the raised state and so ends the period in which an AND gate gathers its inputs. A signaller
 * makes its signals on demand by id and keeps separate raised bits, which that refresh leaves
 * alone. Signallers own their signals and the manager owns the gates; signals and gates point at
 * each other without owning, so each unhooks itself when destroyed.
 */
#include "core/signal.h"

#include "core/error.h"

#include <algorithm>
#include <cstdio>

namespace {

uint32_t last_callback_id = 0;

uint32_t next_callback_id()
{
  if (++last_callback_id == 0)
    ++last_callback_id;
  return last_callback_id;
}

// On false, word and bit are left unset, so test the result before using them. Id 5 gives word 1
// and bit 0x04000000; id 33 gives word 0 and bit 0x40000000.
bool mask_slot(unsigned id, int& word, uint32_t& bit)
{
  if (id >= signaller::max_signals)
    return false;
  word = id < 32 ? 1 : 0;
  bit = 0x80000000u >> (id % 32);
  return true;
}

}  // namespace

// The text behind args is not copied, so it must stay valid for as long as the callback may read
// it.
signal_callback::signal_callback(char* args, bool one_shot) : args(args), one_shot(one_shot), id(next_callback_id())
{
}

code_callback::code_callback(signal_function function, char* args, bool one_shot)
    : signal_callback(args, one_shot), function(function)
{
}


signal::signal(const char* name, signaller* owner) : name(name), owner(owner) {}

signal::~signal()
{
  if ((flags & queued_flag) && signal_manager::instance)
    signal_manager::instance->forget(this);
  drop_outputs();
}

void signal::refresh() { flags &= ~(raised_flag | queued_flag); }

void signal::raise_input(signal*, signaller*) { raise(); }

void signal::raise()
{
  flags |= raised_flag;
  // Queued once per refresh period however often it is raised; the callbacks below still run on
  // every raise.
  if (!(flags & queued_flag))
    set_needs_refresh();
  do_callbacks();
  // Indexed: a callback or gate may add gates to this list while it is walked.
  for (std::size_t i = 0; i < outputs.size(); ++i)
    outputs[i]->raise_input(this, nullptr);
}

void signal::set_needs_refresh()
{
  if (!signal_manager::instance)
  {
    error("Signal raised with no signal manager to refresh it.");
    return;
  }
  // Flag and list entry are set together, since the destructor goes by the flag.
  flags |= queued_flag;
  signal_manager::instance->needs_refresh(this);
}

void signal::do_callbacks()
{
  ++walking;
  for (std::size_t i = 0; i < callbacks.size(); ++i)
  {
    signal_callback* callback = callbacks[i].get();
    if (!callback)
      continue;
    callback->spawn(owner);
    // Killed by its own run: already retired.
    if (callback->one_shot && callbacks[i].get() == callback)
      retire(i);
  }
  if (--walking == 0)
  {
    // A callback may raise this same signal again, so only the outermost walk closes the gaps; an
    // inner one would shift slots under the outer index.
    std::erase(callbacks, nullptr);
    retired.clear();
  }
}

void signal::retire(std::size_t slot)
{
  // During a walk the move leaves a null slot, so positions hold and a callback that removes
  // itself is not deleted while its spawn runs.
  if (walking)
    retired.push_back(std::move(callbacks[slot]));
  else
    callbacks.erase(callbacks.begin() + static_cast<std::ptrdiff_t>(slot));
}

unsigned signal::add_callback(signal_function function, char* args, bool one_shot)
{
  if (!function)
  {
    error("Signal callback without a function ignored.");
    return 0;
  }
  return add_callback(std::make_unique<code_callback>(function, args, one_shot));
}

unsigned signal::add_callback(std::unique_ptr<signal_callback> callback)
{
  if (!callback)
    return 0;
  unsigned id = callback->id;
  callbacks.push_back(std::move(callback));
  return id;
}

bool signal::kill_callback(unsigned id)
{
  for (std::size_t i = 0; i < callbacks.size(); ++i)
    if (callbacks[i] && callbacks[i]->id == id)
    {
      retire(i);
      return true;
    }
  return false;
}

void signal::clear_callbacks()
{
  // Backwards, because outside a walk retire erases the slot and moves later ones down; going
  // forwards would skip the next callback.
  for (std::size_t i = callbacks.size(); i-- > 0;)
    if (callbacks[i])
      retire(i);
}

void signal::clear_script_callbacks()
{
  for (std::size_t i = callbacks.size(); i-- > 0;)
    if (callbacks[i] && callbacks[i]->is_script_callback())
      retire(i);
}

void signal::clear_script_callback(const stringx& signature)
{
  for (std::size_t i = 0; i < callbacks.size(); ++i)
    if (callbacks[i] && callbacks[i]->runs_script_function(signature))
    {
      retire(i);
      return;
    }
}

void signal::clear_instance_callback(const stringx& instance_name)
{
  for (std::size_t i = 0; i < callbacks.size(); ++i)
    if (callbacks[i] && callbacks[i]->belongs_to_instance(instance_name))
    {
      retire(i);
      return;
    }
}

void signal::drop_outputs()
{
  // The gate nulls its pointer here, so its destructor won't call remove_output on a dead signal.
  for (gated_signal* gate : outputs)
    gate->forget_input(this);
  outputs.clear();
}

void signal::add_output(gated_signal* gate)
{
  if (std::find(outputs.begin(), outputs.end(), gate) == outputs.end())
    outputs.insert(outputs.begin(), gate);
}

void signal::remove_output(gated_signal* gate) { std::erase(outputs, gate); }


// A gate has no owner, so its callbacks are spawned with a null signaller.
gated_signal::gated_signal(uint16_t type, signal* a, signal* b)
    : signal(nullptr, nullptr), type(type), input_a(a), input_b(b)
{
  is_gated = 1;
}

gated_signal::~gated_signal()
{
  if (input_a)
    input_a->remove_output(this);
  if (input_b)
    input_b->remove_output(this);
}

void gated_signal::refresh()
{
  signal::refresh();
  inputs_raised = 0;
}

// For an AND gate, input_a alone gives 1 and nothing is raised; input_b then makes 1 | 2 = 3 and
// it raises. The bits stay until refresh, so either input raised again in that period raises the
// gate again.
void gated_signal::raise_input(signal* input, signaller*)
{
  if (input == input_a)
    inputs_raised |= 1;
  else if (input == input_b)
    inputs_raised |= 2;
  if (type == OR || inputs_raised == 3)
    raise();
  // A half-filled AND gate must be queued too, or its one bit would outlast the refresh.
  if (!(flags & queued_flag))
    set_needs_refresh();
}

void gated_signal::forget_input(signal* input)
{
  if (input_a == input)
    input_a = nullptr;
  if (input_b == input)
    input_b = nullptr;
}


signaller::~signaller()
{
  clear_callbacks();
  clear_signals();
}

void signaller::signal_error(unsigned id, const stringx& message) const
{
  stringx text = message;
  if (id >= signal_count())
  {
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "\nSignal %u out of range (%u max)\n\n\nPossible signals for id %u:\n\n", id,
                  signal_count(), id);
    text += numbers;
    text += signal_manager::instance ? signal_manager::instance->get_name(static_cast<unsigned short>(id))
                                     : stringx("SIGNAL_NOT_FOUND");
  }
  error(text);
}

void signaller::raise_signal(unsigned id)
{
  if (flags & signals_disabled)
    return;
  ensure_signal_list();
  int word;
  uint32_t bit;
  if (id >= signal_count() || !mask_slot(id, word, bit))
  {
    signal_error(id, stringx("Raise of a signal this object does not have ignored."));
    return;
  }
  // An empty slot means signal_ptr has not been asked for this id, so nothing can be listening and
  // recording the bit is enough.
  if (class signal* s = (*signal_list)[id].get())
    s->raise();
  // Set after the callbacks have run, so during them signal_raised still gives the earlier state.
  raised[word] |= bit;
}

void signaller::construct_signal_list() { make_signal_list(0); }

const char* signaller::get_signal_name(unsigned short) const { return ""; }

bool signaller::signal_raised(unsigned id) const
{
  int word;
  uint32_t bit;
  return mask_slot(id, word, bit) && (raised[word] & bit);
}

void signaller::clear_signal_raised(unsigned id)
{
  int word;
  uint32_t bit;
  if (mask_slot(id, word, bit))
    raised[word] &= ~bit;
}

// Pointers from signal_ptr go dead here; the next use builds a new list. The raised bits stay.
void signaller::clear_signals() { signal_list.reset(); }

void signaller::clear_callbacks()
{
  if (!signal_list)
    return;
  for (auto& s : *signal_list)
    if (s)
    {
      s->clear_callbacks();
      s->drop_outputs();
    }
}

void signaller::clear_script_callbacks()
{
  if (!signal_list)
    return;
  for (auto& s : *signal_list)
    if (s)
    {
      s->clear_script_callbacks();
      s->drop_outputs();
    }
}

void signaller::clear_script_callback(const stringx& signature)
{
  if (!signal_list)
    return;
  for (auto& s : *signal_list)
    if (s)
      s->clear_script_callback(signature);
}

void signaller::clear_instance_callback(const stringx& instance_name)
{
  if (!signal_list)
    return;
  for (auto& s : *signal_list)
    if (s)
      s->clear_instance_callback(instance_name);
}

class signal* signaller::signal_ptr(unsigned id)
{
  ensure_signal_list();
  if (id >= signal_count())
  {
    signal_error(id, stringx("No such signal."));
    return nullptr;
  }
  auto& slot = (*signal_list)[id];
  // The signal keeps the name pointer itself, so get_signal_name must return text that outlives
  // the signal.
  if (!slot)
    slot = std::make_unique<class signal>(get_signal_name(static_cast<unsigned short>(id)), this);
  return slot.get();
}

void signaller::make_signal_list(unsigned count)
{
  if (count > max_signals)
  {
    error("A signal list of %u signals cut to %u.", count, max_signals);
    count = max_signals;
  }
  signal_list.reset();
  signal_list = std::make_unique<std::vector<std::unique_ptr<class signal>>>(count);
}

void signaller::ensure_signal_list()
{
  if (signal_list)
    return;
  construct_signal_list();
  // An override of construct_signal_list may make no list, yet callers use the pointer untested
  // after this.
  if (!signal_list)
    make_signal_list(0);
}


signal_manager* signal_manager::instance = nullptr;

signal_manager::signal_manager()
{
  refresh_list.reserve(128);
  gates.reserve(128);
}

signal_manager::~signal_manager()
{
  // Cleared before the members are destroyed, so dying gates do not call forget on a manager that
  // is going away.
  if (instance == this)
    instance = nullptr;
}

void signal_manager::insert(const stringx& name, unsigned short id) { names.emplace(name, id); }

unsigned short signal_manager::get_id(const stringx& name) const
{
  auto found = names.find(name);
  if (found != names.end())
    return found->second;
  error(stringx("signal ") + name + " not found");
  return unknown_id;
}

stringx signal_manager::get_name(unsigned short id) const
{
  stringx joined;
  bool any = false;
  for (const auto& [name, name_id] : names)
    if (name_id == id)
    {
      if (any)
        joined += "\n";
      joined += name;
      any = true;
    }
  return any ? joined : stringx("SIGNAL_NOT_FOUND");
}

gated_signal* signal_manager::signal_AND(class signal* a, class signal* b) { return gate(a, b, gated_signal::AND); }

gated_signal* signal_manager::signal_OR(class signal* a, class signal* b) { return gate(a, b, gated_signal::OR); }

gated_signal* signal_manager::gate(class signal* a, class signal* b, uint16_t type)
{
  if (!a || !b)
  {
    error("Gate over a missing signal refused.");
    return nullptr;
  }
  // Gates in a's outputs already have a as an input, so finding b on either side lets AND(a, b)
  // and AND(b, a) share one gate.
  for (gated_signal* g : a->outputs)
    if (g->type == type && (g->input_a == b || g->input_b == b))
      return g;
  gates.push_back(std::make_unique<gated_signal>(type, a, b));
  gated_signal* g = gates.back().get();
  a->add_output(g);
  b->add_output(g);
  return g;
}

void signal_manager::needs_refresh(class signal* s) { refresh_list.push_back(s); }

// A refresh must not raise anything, as that would grow the list while it is walked.
void signal_manager::do_refresh()
{
  for (class signal* s : refresh_list)
    s->refresh();
  refresh_list.clear();
}

// Unlike do_refresh, keeps the raised flags and the inputs that gates have gathered.
void signal_manager::purge()
{
  // Unqueued signals must be able to queue again on their next raise.
  for (class signal* s : refresh_list)
    s->flags &= ~signal::queued_flag;
  refresh_list.clear();
}

void signal_manager::delete_gated_signals() { gates.clear(); }

void signal_manager::forget(class signal* s) { std::erase(refresh_list, s); }
