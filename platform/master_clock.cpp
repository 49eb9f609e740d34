/*
 * Publishes itself as the instance and keeps the console time read at the latest stamp call.
 */
#include "platform/master_clock.h"

#include "console/os.h"

master_clock* master_clock::instance = nullptr;
bool g_master_clock_is_up = false;

master_clock::master_clock()
{
  instance = this;
  stamp();
}

master_clock::~master_clock()
{
  instance = nullptr;
}

void master_clock::stamp()
{
  time = console::os::get_time();
}
