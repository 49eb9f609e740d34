#pragma once

#include "core/singleton.h"

// Fonts shared by name. No font is loaded yet.
class font_mgr : public singleton
{
public:
  static font_mgr* instance;
  font_mgr();
  ~font_mgr() override;
};

// Focus managers raise no signals until the widget tree exists.
class focus_manager
{
public:
  static void register_signals() {}
};
