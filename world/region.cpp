#include "world/region.h"

#include "script/vm_thread.h"

#include <algorithm>

region::~region()
{
  // Threads must not keep a region that is gone.
  for (vm_thread* t : local_threads)
    t->set_local_region(nullptr);
}

void region::add_local_thread(vm_thread* thread)
{
  if (region* old = thread->get_local_region())
    old->remove_local_thread(thread);
  local_threads.push_back(thread);
  thread->set_local_region(this);
  thread->set_suspended(!is_active());
}

void region::remove_local_thread(vm_thread* thread)
{
  std::erase(local_threads, thread);
  thread->set_suspended(false);
  // A thread keeps no record of a region it has left, so none can outlive the region.
  if (thread->get_local_region() == this)
    thread->set_local_region(nullptr);
}

void region::set_active(bool on)
{
  if (!(flags & flag_locked))
    flags = on ? (flags | flag_active) : (flags & ~flag_active);
  for (vm_thread* t : local_threads)
    t->set_suspended(!on);
}
