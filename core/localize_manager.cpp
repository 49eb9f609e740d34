#include "core/localize_manager.h"

#include "core/developer_options.h"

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

int localize_manager::get_language_id() const
{
  return os_developer_options::instance ? os_developer_options::instance->get_int(os_developer_options::LANGUAGE) : 0;
}
