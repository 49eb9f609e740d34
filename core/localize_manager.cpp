#include "core/localize_manager.h"

localize_manager* localize_manager::instance = nullptr;

localize_manager::localize_manager()
{
  instance = this;
}

localize_manager::~localize_manager()
{
  instance = nullptr;
}

bool localize_manager::get_variable_value(const stringx& text, stringx& out) const
{
  out = text;
  return false;
}
