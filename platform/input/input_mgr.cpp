#include "platform/input/input_mgr.h"

pad_input_mgr* pad_input_mgr::instance = nullptr;
input_mgr* input_mgr::instance = nullptr;

pad_input_mgr::pad_input_mgr()
{
  instance = this;
}

pad_input_mgr::~pad_input_mgr()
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
