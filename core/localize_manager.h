#pragma once

#include "core/singleton.h"
#include "core/stringx.h"

// Localisation: the game's language and its variable texts. No language file is read
// yet: every text comes back unchanged.
class localize_manager : public singleton
{
public:
  static localize_manager* instance;
  localize_manager();
  ~localize_manager() override;

  int get_language_id() const { return 0; }
  bool get_variable_value(const stringx& text, stringx& out) const;
  void build_var_table() {}
};
