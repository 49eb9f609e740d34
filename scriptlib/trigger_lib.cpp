#include "scriptlib/trigger_lib.h"

#include "core/chunk_file.h"
#include "world/trigger.h"

#include <cstring>

script_referent* slc_trigger_t::find_instance(const stringx& name) const
{
  return trigger_manager::inst() ? trigger_manager::inst()->find_instance(name) : nullptr;
}

void slc_trigger_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_trigger_lib()
{
  new slc_trigger_t("trigger", 4, "signaller");
}
