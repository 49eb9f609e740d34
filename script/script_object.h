#pragma once

#include "core/script_handle.h"
#include "core/stringx.h"
#include "script/script_library_class.h"
#include "script/vm_executable.h"

#include <memory>
#include <string>
#include <vector>

class chunk_file;
class script_callback;
class script_manager;
class vm_thread;

// A loaded script class: static variables, per-instance variables, functions (function 0
// is the constructor when it bears the object's name) and the instances made of it.
class script_object
{
public:
  // The instance pointer and the constructor's parameters together fit in this.
  static constexpr int max_constructor_block = 264;

  class instance : public script_referent
  {
  public:
    instance(script_object* owner, const stringx& name, int data_size);
    ~instance() override;

    const stringx& get_name() const { return name; }
    script_object* get_owner() const { return owner; }
    so_data_block& get_data() { return data; }
    bool is_suspended() const { return suspended; }
    const std::vector<std::unique_ptr<vm_thread>>& get_threads() const { return threads; }

    // New threads are appended and start suspended when the instance is; null when the
    // function belongs to a refused script object or too many threads are alive.
    vm_thread* add_thread(const vm_executable* function);
    vm_thread* add_thread(const vm_executable* function, const char* args);
    vm_thread* add_thread(script_callback* cb, const vm_executable* function, const char* args);
    void kill_thread(const vm_executable* function, const vm_thread* except);
    void kill_all_threads();
    void run(bool force);
    void run_single_thread(vm_thread* thread, bool force);
    void suspend();
    void clear_callback_references(script_callback* cb);
    bool thread_exists(const vm_thread* thread, unsigned int id) const;
    bool has_threads() const;

  private:
    vm_thread* append(std::unique_ptr<vm_thread> thread);
    bool copy_args(vm_thread* thread, const vm_executable* function, const char* args);
    // Ended threads are deleted once no walk of the list is under way.
    void sweep();

    script_object* owner;
    stringx name;
    so_data_block data;
    std::vector<std::unique_ptr<vm_thread>> threads;
    bool suspended = false;
    int walking = 0;
  };

  explicit script_object(script_manager* manager);
  ~script_object();
  script_object(const script_object&) = delete;
  script_object& operator=(const script_object&) = delete;

  script_manager* get_manager() const { return manager; }
  const stringx& get_name() const { return name; }
  bool get_is_global() const { return is_global; }
  so_data_block& get_static_block() { return static_block; }
  int get_data_size() const { return data_size; }
  const std::vector<std::unique_ptr<vm_executable>>& get_functions() const { return functions; }
  const std::vector<std::unique_ptr<instance>>& get_instances() const { return instances; }

  void set_name(const stringx& n) { name = n; }
  void set_is_global(bool g) { is_global = g; }
  void set_data_size(int size) { data_size = size; }
  vm_executable* add_function();

  int find_func(const stringx& full_name) const;
  void link(script_manager& manager);
  instance* find_instance(const stringx& name) const;
  instance* create_auto_instance();
  instance* add_instance(const stringx& name, chunk_file* file, char* args, int arg_count,
                         const std::vector<script_library_class*>* arg_types);
  vm_thread* add_thread(instance* inst, int index);
  bool has_threads() const;
  void run(bool force);

  // A script object with faulty code never runs: its threads end and no new ones start.
  bool is_refused() const { return refused; }
  // Set once the reader has read the whole object, so the file position is known.
  bool was_read() const { return read_complete; }
  void set_read_complete() { read_complete = true; }
  void refuse(const stringx& function, const std::string& what);

private:
  bool has_constructor() const;
  // Builds the constructor's argument block; false (reported) when it cannot be built.
  bool build_constructor_block(std::vector<char>& block, instance* inst, chunk_file* file,
                               const char* args, int arg_count,
                               const std::vector<script_library_class*>* arg_types);

  script_manager* manager;
  stringx name;
  bool is_global = false;
  so_data_block static_block;
  int data_size = 0;
  std::vector<std::unique_ptr<vm_executable>> functions;
  std::vector<std::unique_ptr<instance>> instances;
  bool refused = false;
  bool read_complete = false;
};

void serial_in(chunk_file& file, script_object* object);

// The script value type of one script object: its values are that object's instances.
class slc_script_object_t : public script_library_class
{
public:
  slc_script_object_t(script_manager* manager, const stringx& name);
  script_referent* find_instance(const stringx& name) const override;
  void read_value(chunk_file& file, char* dst) override;

private:
  script_manager* manager;
};

// Asked before every script call, so kept where the interpreter inlines it.
inline bool vm_executable::is_runnable() const { return linked && decoded_code.is_built() && !owner->is_refused(); }
