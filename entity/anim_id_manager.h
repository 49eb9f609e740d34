#pragma once

#include "core/singleton.h"
#include "core/stringx.h"

#include <map>
#include <memory>
#include <vector>

// Short numbers for the names of skeleton nodes, kept while a level is loaded.
class anim_id_manager : public singleton
{
public:
  static constexpr short no_id = -1;
  static anim_id_manager* instance;

  anim_id_manager();
  ~anim_id_manager() override;

  // Level load: the tables with the standard node names and their aliases.
  void init();
  void purge();

  short anim_id(const stringx& name);
  short anim_id(const char* name);
  // The name of an id, "NO_ID" for one without a name.
  stringx get_name(short id) const;

private:
  std::unique_ptr<std::vector<stringx>> names;
  std::unique_ptr<std::map<stringx, short>> ids;
  stringx no_id_name;
};
