#include "platform/startup.h"

#include "console/dvd.h"
#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/memory.h"

void start_up(const host_options& options)
{
  console::dvd::set_root(options.disc);
  console::host::set_root(options.host);
  aram_mgr::init();
  membudget_t::instance = new membudget_t;
  os_developer_options::instance = new os_developer_options;
  error_context::instance = new error_context;
}

void shut_down()
{
  delete error_context::instance;
  error_context::instance = nullptr;
  delete os_developer_options::instance;
  delete membudget_t::instance;
  membudget_t::instance = nullptr;
  alloc_initialized = 0;
}
