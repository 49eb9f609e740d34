#include "platform/input/input_mgr.h"

gc_input_mgr* gc_input_mgr::instance = nullptr;
input_mgr* input_mgr::instance = nullptr;

gc_input_mgr::gc_input_mgr()
{
  instance = this;
}

gc_input_mgr::~gc_input_mgr()
{
  instance = nullptr;
}

input_mgr::input_mgr()
{
  instance = this;
}

input_mgr::~input_mgr()
{
  instance = nullptr;
}
