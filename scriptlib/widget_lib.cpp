/*
 * Registers the widget script type and turns widget names read from data into four-byte handles,
 * raising an error for a name no live widget has.
 */
#include "scriptlib/widget_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "ui/widget.h"

#include <cstring>

slc_widget_t::slc_widget_t() : script_library_class("widget", 4, nullptr) {}

script_referent* slc_widget_t::find_instance(const stringx& name) const
{
  if (name == "NULL")
    return nullptr;
  widget* w = widget::find(name);
  if (!w)
    error(stringx("widget ") + name + " not found");
  return w;
}

void slc_widget_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  // Unlike for switch_obj, the name is not upper-cased first.
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_widget_lib() { new slc_widget_t; }
