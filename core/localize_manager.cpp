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
  const char* t = text.c_str();
  if (t[0] != '$')
    return true;
  if (t[1] == '$') {
    out = stringx(t + 1);
    return true;
  }
  // No language table yet: a variable keeps its name.
  return false;
}

int localize_manager::get_language_id() const
{
  return os_developer_options::instance ? os_developer_options::instance->get_int(os_developer_options::LANGUAGE) : 0;
}
