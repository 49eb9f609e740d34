/*
 * Builds script objects from their file form, makes instances of them and runs the instances'
 * threads. A pass goes from object to instance to thread, and a thread whose run returns true is
 * ended. An ended thread stays in its list until a sweep finds no walk under way, so the loops can
 * hold thread pointers across script calls. Refusing an object ends the threads of its instances,
 * stops its passes and keeps its functions from starting new threads. Reading follows the file's
 * order strictly, and an object counts as read only when its last function has been.
 */
#include "script/script_object.h"

#include "core/chunk_file.h"
#include "core/error_context.h"
#include "core/error.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/vm_thread.h"

#include <cstring>

script_object::instance::instance(script_object* owner_, const stringx& name_, int data_size)
  : owner(owner_), name(name_), data(data_size)
{
}

script_object::instance::~instance() = default;

// The list takes ownership; the returned pointer holds until the first sweep after the thread has
// ended.
vm_thread* script_object::instance::append(std::unique_ptr<vm_thread> thread)
{
  if (suspended)
    thread->set_suspended(true);
  threads.push_back(std::move(thread));
  return threads.back().get();
}

vm_thread* script_object::instance::add_thread(const vm_executable* function)
{
  // The refusal that counts is that of the object owning the function, which need not be the owner
  // of this instance.
  if (!function || function->get_owner()->is_refused() || !vm_thread::may_start(this, function))
    return nullptr;
  return append(std::make_unique<vm_thread>(this, function, vm_thread::stack_size));
}

bool script_object::instance::copy_args(vm_thread* thread, const vm_executable* function, const char* args)
{
  const int bytes = function->get_parameter_bytes();
  // The room left is the stack size less what is in use: with 1024 bytes and 1000 used, 24 bytes
  // fit and 28 are refused.
  if (bytes > thread->get_stack().get_size() - thread->get_stack().get_sp())
  {
    error("%s", (name + ": stack overflow spawning " + function->get_full_name()).c_str());
    return false;
  }
  if (args)
    return thread->get_stack().push(args, bytes);
  // No argument bytes given: the parameters stay unset.
  return thread->get_stack().scratch(bytes) && thread->get_stack().push(thread->get_stack().scratch(bytes), bytes);
}

vm_thread* script_object::instance::add_thread(const vm_executable* function, const char* args)
{
  vm_thread* thread = add_thread(function);
  // A thread whose arguments did not fit is ended, not removed, so it never runs and the pointer
  // returned is still valid until the next sweep.
  if (thread && !copy_args(thread, function, args))
    thread->end();
  return thread;
}

vm_thread* script_object::instance::add_thread(script_callback* cb, const vm_executable* function, const char* args)
{
  if (!function || function->get_owner()->is_refused() || !vm_thread::may_start(this, function))
    return nullptr;
  vm_thread* thread = append(std::make_unique<vm_thread>(this, function, vm_thread::stack_size, cb));
  if (!copy_args(thread, function, args))
    thread->end();
  return thread;
}

// Threads are matched by the function they execute, and a null `except` spares none. During a walk
// they are only ended here; the walk's own sweep deletes them.
void script_object::instance::kill_thread(const vm_executable* function, const vm_thread* except)
{
  for (auto& t : threads)
    if (t.get() != except && t->get_executable() == function)
      t->end();
  sweep();
}

void script_object::instance::kill_all_threads()
{
  for (auto& t : threads)
    t->end();
  sweep();
}

void script_object::instance::sweep()
{
  // This is a depth, not a flag. If a script run by run() leads to run_single_thread(), the depth
  // goes from 1 to 2 and back to 1, and the inner sweep must not delete threads the outer loop
  // still stands on.
  if (walking)
    return;
  std::erase_if(threads, [](const std::unique_ptr<vm_thread>& t) { return t->has_ended(); });
}

void script_object::instance::run(bool force)
{
  ++walking;
  // Threads appended during the walk are reached in the same pass.
  for (std::size_t i = 0; i < threads.size(); ++i)
  {
    // A thread started by t->run() may make the vector reallocate, which moves the owning pointers
    // but not the threads. The plain pointer therefore stays good where a reference into the
    // vector would not.
    vm_thread* t = threads[i].get();
    // Force overrides suspension but not an end: a thread killed earlier in the same pass is still
    // listed and must be passed over.
    if (!t->has_ended() && (force || !t->is_suspended()) && t->run())
      t->end();
  }
  --walking;
  sweep();
}

void script_object::instance::run_single_thread(vm_thread* thread, bool force)
{
  // Null matches no list entry, and a thread that has ended or belongs to another instance is
  // turned away too.
  if (!thread_exists(thread, thread ? thread->get_id() : 0))
    return;
  ++walking;
  if (force || !thread->is_suspended())
    if (thread->run())
      thread->end();
  --walking;
  sweep();
}

// Suspended threads keep their place in the list and still run in a forced pass.
void script_object::instance::suspend()
{
  for (auto& t : threads)
    t->set_suspended(true);
  suspended = true;
}

void script_object::instance::clear_callback_references(script_callback* cb)
{
  for (auto& t : threads)
    if (t->get_callback() == cb)
      t->forget_callback();
}

// The pointer is compared but not followed, so it may be stale. The id is needed because a new
// thread can get the address of a deleted one: a pointer remembered with id 7 does not match
// thread 9 at the same place.
bool script_object::instance::thread_exists(const vm_thread* thread, unsigned int id) const
{
  for (const auto& t : threads)
    if (t.get() == thread)
      return !t->has_ended() && t->get_id() == id;
  return false;
}

bool script_object::instance::has_threads() const
{
  // Ended threads waiting for a sweep do not count, so an instance may hold a list that is not
  // empty and still have no threads.
  for (const auto& t : threads)
    if (!t->has_ended())
      return true;
  return false;
}

script_object::script_object(script_manager* manager_) : manager(manager_) {}

script_object::~script_object()
{
  // Threads point to functions and belong to instances, so they go first, then the instances, then
  // the functions.
  for (auto& inst : instances)
    inst->kill_all_threads();
  instances.clear();
  functions.clear();
}

vm_executable* script_object::add_function()
{
  // Each function is allocated on its own, so pointers to it survive the growth of the list.
  functions.push_back(std::make_unique<vm_executable>(this));
  return functions.back().get();
}

int script_object::find_func(const stringx& full_name) const
{
  // The first match wins, and its index is what add_thread(inst, index) takes.
  for (std::size_t i = 0; i < functions.size(); ++i)
    if (functions[i]->get_full_name() == full_name)
      return static_cast<int>(i);
  return -1;
}

void script_object::link(script_manager& m)
{
  for (auto& f : functions)
    f->_link(m);
}

script_object::instance* script_object::find_instance(const stringx& inst_name) const
{
  for (const auto& inst : instances)
    if (inst->get_name() == inst_name)
      return inst.get();
  return nullptr;
}

bool script_object::has_constructor() const { return !functions.empty() && functions[0]->get_name() == name; }

script_object::instance* script_object::create_auto_instance()
{
  // Nobody supplies arguments here, so the constructor may take none of its own: 0 bytes for a
  // global object, and for an ordinary one just the 4 bytes of the instance handle pushed below.
  if (!has_constructor() || functions[0]->get_parameter_bytes() != (is_global ? 0 : 4))
    return nullptr;
  // Placed at the front, the automatic instance runs before the object's other instances.
  instances.insert(instances.begin(), std::make_unique<instance>(this, stringx("__auto"), data_size));
  instance* inst = instances.front().get();
  vm_thread* thread = inst->add_thread(functions[0].get());
  if (thread && !is_global)
    thread->get_stack().push_handle(inst->script_handle());
  return inst;
}

script_object::instance* script_object::add_instance(const stringx& inst_name, chunk_file* file, char* args,
                                                     int arg_count,
                                                     const std::vector<script_library_class*>* arg_types)
{
  ectx context(inst_name);
  instances.push_back(std::make_unique<instance>(this, inst_name, data_size));
  instance* inst = instances.back().get();
  // Without a file there are no arguments to read, so the instance is made and its constructor is
  // not started. The failures below also return the instance without a constructor thread.
  if (!file)
    return inst;
  if (!has_constructor())
  {
    error("%s", (file->get_name() + ": script object " + name + " has no constructor; cannot create instance").c_str());
    return inst;
  }
  std::vector<char> block;
  // The block is built before the thread is asked for, so the arguments are taken from the file
  // even when no thread may start.
  if (!build_constructor_block(block, inst, file, args, arg_count, arg_types))
    return inst;
  if (vm_thread* thread = inst->add_thread(functions[0].get()))
    thread->get_stack().push(block.data(), static_cast<int>(block.size()));
  return inst;
}

bool script_object::build_constructor_block(std::vector<char>& block, instance* inst, chunk_file* file,
                                            const char* args, int arg_count,
                                            const std::vector<script_library_class*>* arg_types)
{
  const vm_executable* ctor = functions[0].get();
  // The instance handle comes first and is not among the parameter types. Two 4-byte parameters
  // make 4 + 4 + 4 = 12 bytes, and 65 of them reach the limit of 264 exactly.
  int total = 4;
  for (const script_library_class* type : ctor->get_parameter_types())
    total += type ? type->get_size() : 0;
  // Tested before any argument is read, so a refusal here leaves the file position where it was.
  if (total > max_constructor_block)
  {
    error("%s", (file->get_name() + ": constructor " + name + "() takes " + stringx(total) +
                 " bytes of arguments; at most " + stringx(max_constructor_block) + " fit")
                  .c_str());
    return false;
  }
  block.assign(static_cast<std::size_t>(total), 0);
  const std::uint32_t handle = inst->script_handle();
  std::memcpy(block.data(), &handle, 4);
  int at = 4;
  const auto& types = ctor->get_parameter_types();
  for (std::size_t i = 0; i < types.size(); ++i)
  {
    script_library_class* type = types[i];
    // A null type added nothing to the total and takes no room here either, which keeps the offset
    // in step with the block's size.
    if (!type)
      continue;
    // Given arguments are used up first and the file supplies the rest: with arg_count 1 and three
    // parameters, the first is copied from args and the other two are read. The given values must
    // lie packed, as args moves on by each parameter's size.
    if (arg_count > 0 && args)
    {
      script_library_class* given = arg_types && i < arg_types->size() ? (*arg_types)[i] : nullptr;
      if (given && !type->is_descendant_of(given))
        error("%s", (file->get_name() + ": implicit parameter " + stringx(static_cast<int>(i)) +
                     " type mismatch in constructor " + name + "(); " + type->get_name() +
                     " is not a descendant of " + given->get_name())
                      .c_str());
      std::memcpy(&block[static_cast<std::size_t>(at)], args, static_cast<std::size_t>(type->get_size()));
      args += type->get_size();
      --arg_count;
    }
    else
      type->read_value(*file, &block[static_cast<std::size_t>(at)]);
    at += type->get_size();
  }
  return true;
}

vm_thread* script_object::add_thread(instance* inst, int index)
{
  if (!inst || index < 0 || static_cast<std::size_t>(index) >= functions.size())
    return nullptr;
  vm_thread* thread = inst->add_thread(functions[static_cast<std::size_t>(index)].get());
  // The handle is the only argument pushed here; further parameters of the function are left to
  // the caller.
  if (thread)
    thread->get_stack().push_handle(inst->script_handle());
  return thread;
}

bool script_object::has_threads() const
{
  for (const auto& inst : instances)
    if (inst->has_threads())
      return true;
  return false;
}

void script_object::run(bool force)
{
  if (refused)
    return;
  // Instances added during the pass are reached in it.
  for (std::size_t i = 0; i < instances.size(); ++i)
    instances[i]->run(force);
}

void script_object::refuse(const stringx& function, const std::string& what)
{
  // The fault may lie in the object's file or in the code file beside it: both are named.
  const std::string files =
      manager ? std::string(manager->get_sx_name().c_str()) + " (code " + manager->get_code_name().c_str() + ")" : "";
  // Only the first fault is reported; later calls still end the threads but add no message.
  if (!refused)
    error("%s", (files + ": script object " + name.c_str() + ", function " + function.c_str() + ": " + what +
                 "; the script object will not run")
                  .c_str());
  // Set before the threads end, so that no function of this object can start a thread from here
  // on. This may happen while one of those threads is running, since the sweep waits for the walk
  // to finish.
  refused = true;
  for (auto& inst : instances)
    inst->kill_all_threads();
}

slc_script_object_t::slc_script_object_t(script_manager* manager_, const stringx& object_name)
  : script_library_class(object_name.c_str(), 4, nullptr), manager(manager_)
{
}

script_referent* slc_script_object_t::find_instance(const stringx& inst_name) const
{
  // The object is looked up by name on each call and no pointer to it is kept, so the answer
  // follows the manager's current name map.
  script_object* object = manager->find_object(get_name());
  if (!object)
  {
    error("%s", ("script object " + get_name() + " not found\n").c_str());
    return nullptr;
  }
  script_object::instance* inst = object->find_instance(inst_name);
  if (!inst)
    error("%s", ("script object instance " + inst_name + " not found").c_str());
  return inst;
}

void slc_script_object_t::read_value(chunk_file& file, char* dst)
{
  stringx inst_name;
  serial_in(file, &inst_name);
  // The file holds the instance's name and the stack value is its handle, so the instance must
  // already exist when a value naming it is read.
  const std::uint32_t handle = script_handles::of(find_instance(inst_name));
  std::memcpy(dst, &handle, 4);
}

namespace
{
// Steps over a count and that many symbols; false when the count is bad.
bool skip_symbols(chunk_file& file)
{
  int count = 0;
  serial_in(file, &count);
  if (count < 0 || count > script_manager::max_items)
    return false;
  vm_symbol symbol;
  for (int i = 0; i < count; ++i)
    serial_in(file, &symbol);
  return true;
}

bool read_block_size(chunk_file& file, int& size)
{
  // The caller uses one variable for both block sizes; zeroing it keeps the static size from
  // passing for the instance size.
  size = 0;
  serial_in(file, &size);
  return size >= 0 && size <= script_manager::max_block_size;
}

// Reads an optional symbol list opened by `keyword`, then the block size that follows.
bool read_variables(chunk_file& file, const chunk_flavor& keyword, int& size)
{
  // Two layouts are accepted: keyword, count, symbols, tag, size, or just tag, size. Either way
  // `flavor` ends up as the tag before the size, and of that tag only the end mark is refused.
  chunk_flavor flavor{"UNREG"};
  serial_in(file, &flavor);
  if (flavor == keyword)
  {
    if (!skip_symbols(file))
      return false;
    serial_in(file, &flavor);
  }
  return flavor != CHUNK_END && read_block_size(file, size);
}
} // namespace

void serial_in(chunk_file& file, script_object* object)
{
  chunk_flavor flavor{"UNREG"};
  serial_in(file, &flavor);
  object->set_is_global(flavor == CHUNK_GLOBAL);
  int size = 0;
  // Each early return leaves the object marked as not fully read, which makes the loader stop, as
  // the next object's place in the file is unknown.
  if (!read_variables(file, chunk_flavor("Nstatic"), size))
    return object->refuse(stringx(), "bad static variables");
  object->get_static_block().init(size);
  if (!read_variables(file, chunk_flavor("Ndata"), size))
    return object->refuse(stringx(), "bad instance variables");
  object->set_data_size(size);
  serial_in(file, &flavor);
  int count = 0;
  serial_in(file, &count);
  if (flavor == CHUNK_END || count < 0 || count > script_manager::max_items)
    return object->refuse(stringx(), "bad function count");
  for (int i = 0; i < count; ++i)
  {
    vm_executable* function = object->add_function();
    serial_in(file, function);
    // No refusal is made here; leaving the object incomplete is enough to stop the loader.
    if (!function->was_read())
      return;
  }
  object->set_read_complete();
  // This comes last because the automatic instance needs the data size and function 0. The
  // object's name must also be set before reading starts, since the constructor is recognised by
  // it.
  if (object->get_is_global())
    object->create_auto_instance();
}
