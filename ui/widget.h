#pragma once

#include "core/script_handle.h"
#include "core/stringx.h"

// An interface element. So far only its name and its script handle, so that scripts can
// find widgets by name and keep them in lists; the widget tree comes with the interface.
class widget : public script_referent
{
public:
  explicit widget(const stringx& name);
  ~widget() override;
  widget(const widget&) = delete;
  widget& operator=(const widget&) = delete;

  const stringx& get_name() const { return name; }
  // The live widget of that name, or null.
  static widget* find(const stringx& name);

private:
  stringx name;
};
