#pragma once

#include "core/singleton.h"
#include "core/stringx.h"

// The game's language ids.
enum _e_localize_language {
  LANGUAGE_ENGLISH = 0,
  LANGUAGE_FRENCH = 1,
  LANGUAGE_GERMAN = 2,
  LANGUAGE_SPANISH = 3,
  LANGUAGE_JAPANESE = 4,
  LANGUAGE_PIG_LATIN = 5,
};

// Localisation: the game's language and its variable texts. No language file is read
// yet: a variable comes back as its own name.
class localize_manager : public singleton
{
public:
  static localize_manager* instance;
  localize_manager();
  ~localize_manager() override;

  // The developer option LANGUAGE, read at each call; 0 without developer options.
  int get_language_id() const;
  // A text not beginning with "$" is literal, "$$" stands for one "$", and "$NAME" is the
  // language's text of the variable (the name itself when it has none); false only then.
  bool get_variable_value(const stringx& text, stringx& out) const;
  void build_var_table() {}
};
