#include "ui/font_mgr.h"

font_mgr* font_mgr::instance = nullptr;

font_mgr::font_mgr()
{
  instance = this;
}

font_mgr::~font_mgr()
{
  instance = nullptr;
}
