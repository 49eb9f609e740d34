#pragma once

#include "core/script_handle.h"
#include "core/singleton.h"
#include "core/stringx.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The C library's signal() hides the class name wherever <signal.h> is seen,
// so code outside these classes names it `class signal`.
class signal;
class gated_signal;
class signaller;

using signal_function = void (*)(signaller*, const char*);

// Something run when a signal is raised. Script callbacks derive from this in the
// script system and start a thread in spawn.
class signal_callback
{
public:
  signal_callback(char* args, bool one_shot);
  virtual ~signal_callback() = default;
  signal_callback(const signal_callback&) = delete;
  signal_callback& operator=(const signal_callback&) = delete;

  virtual void spawn(signaller* source) = 0;
  virtual bool is_code_callback() const { return false; }
  virtual bool is_script_callback() const { return false; }
  // Whether it starts the script function of that full signature, "name(type,...)".
  virtual bool runs_script_function(const stringx&) const { return false; }
  // Whether it starts a thread on the script object instance of that name.
  virtual bool belongs_to_instance(const stringx&) const { return false; }

  char* args;
  bool busy = false;
  bool one_shot;
  uint32_t id;
};

class code_callback : public signal_callback
{
public:
  code_callback(signal_function function, char* args, bool one_shot);

  void spawn(signaller* source) override { function(source, args); }
  bool is_code_callback() const override { return true; }

  signal_function function;
};

// Scripts hold signals and signallers by handle.
class signal : public script_referent
{
public:
  static constexpr uint32_t raised_flag = 1;
  static constexpr uint32_t queued_flag = 2;

  signal(const char* name, signaller* owner);
  virtual ~signal();
  signal(const signal&) = delete;
  signal& operator=(const signal&) = delete;

  virtual void refresh();
  virtual void raise_input(signal* input, signaller* from);

  void raise();
  void do_callbacks();
  void set_needs_refresh();

  // Ids are never 0; 0 means nothing was added.
  unsigned add_callback(signal_function function, char* args, bool one_shot);
  unsigned add_callback(std::unique_ptr<signal_callback> callback);
  bool kill_callback(unsigned id);
  void clear_callbacks();
  void clear_script_callbacks();
  // Deletes the first callback that starts the script function of that full signature.
  void clear_script_callback(const stringx& signature);
  // Deletes the first callback that starts a thread on the instance of that name.
  void clear_instance_callback(const stringx& instance_name);
  // Forgets the gates this signal feeds; the gates stay with the manager.
  void drop_outputs();
  void add_output(gated_signal* gate);
  void remove_output(gated_signal* gate);

  int is_gated = 0;
  uint32_t flags = 0;
  const char* name;
  std::vector<gated_signal*> outputs;
  std::vector<std::unique_ptr<signal_callback>> callbacks;
  signaller* owner;

private:
  void retire(std::size_t slot);

  // Callbacks removed while the list is being walked wait here until the walk ends.
  std::vector<std::unique_ptr<signal_callback>> retired;
  int walking = 0;
};

class gated_signal : public signal
{
public:
  static constexpr uint16_t AND = 0;
  static constexpr uint16_t OR = 1;

  gated_signal(uint16_t type, signal* a, signal* b);
  ~gated_signal() override;

  void refresh() override;
  void raise_input(signal* input, signaller* from) override;
  void forget_input(signal* input);

  uint16_t type;
  uint16_t inputs_raised = 0;
  signal* input_a;
  signal* input_b;
};

class signaller : public script_referent
{
public:
  static constexpr uint32_t signals_disabled = 1;
  static constexpr unsigned max_signals = 64;

  signaller() = default;
  virtual ~signaller();
  signaller(const signaller&) = delete;
  signaller& operator=(const signaller&) = delete;

  virtual bool is_an_entity() const { return false; }
  virtual bool is_a_trigger() const { return false; }
  virtual void signal_error(unsigned id, const stringx& message) const;
  virtual void raise_signal(unsigned id);
  virtual void construct_signal_list();
  virtual const char* get_signal_name(unsigned short id) const;

  bool signal_raised(unsigned id) const;
  void clear_signal_raised(unsigned id);
  void clear_signals();
  void clear_callbacks();
  void clear_script_callbacks();
  // On every signal, deletes the first callback that starts the script function of that
  // full signature.
  void clear_script_callback(const stringx& signature);
  // On every signal, deletes the first callback that starts a thread on the script object
  // instance of that name.
  void clear_instance_callback(const stringx& instance_name);

  // The signal of the id, made on first need (null with a report for an id out of range).
  class signal* signal_ptr(unsigned id);
  unsigned signal_count() const { return signal_list ? static_cast<unsigned>(signal_list->size()) : 0; }

  uint32_t flags = 0;
  // Signal n is bit 0x80000000 >> (n % 32) of raised[1] below 32, of raised[0] from 32.
  uint32_t raised[2] = {0, 0};

protected:
  void make_signal_list(unsigned count);

private:
  void ensure_signal_list();

  // Held by pointer, so that a derived class's members start in the object's first line.
  std::unique_ptr<std::vector<std::unique_ptr<class signal>>> signal_list;
};

class signal_manager : public singleton
{
public:
  // What get_id gives for an unknown name: beyond every signal list.
  static constexpr unsigned short unknown_id = 0xFFFF;

  static signal_manager* instance;

  signal_manager();
  ~signal_manager() override;

  void insert(const stringx& name, unsigned short id);
  unsigned short get_id(const stringx& name) const;
  stringx get_name(unsigned short id) const;

  gated_signal* signal_AND(class signal* a, class signal* b);
  gated_signal* signal_OR(class signal* a, class signal* b);

  void needs_refresh(class signal* s);
  void do_refresh();
  void purge();
  void delete_gated_signals();
  // A signal being destroyed leaves the refresh list.
  void forget(class signal* s);

private:
  gated_signal* gate(class signal* a, class signal* b, uint16_t type);

  std::map<stringx, unsigned short> names;
  std::vector<class signal*> refresh_list;
  std::vector<std::unique_ptr<gated_signal>> gates;
};
