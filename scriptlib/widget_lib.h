#pragma once

#include "script/script_library_class.h"

// "widget": a script value naming an interface element.
class slc_widget_t : public script_library_class
{
public:
  slc_widget_t();
  // "NULL" is null; another name is looked up among the live widgets.
  script_referent* find_instance(const stringx& name) const override;
  void read_value(chunk_file& file, char* dst) override;
};

// The widget type; its functions come with the interface.
void register_widget_lib();
