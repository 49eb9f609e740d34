#pragma once

#include "core/singleton.h"

// The view-transform manager. Nothing is projected yet; it only keeps its reset state.
class geometry_manager : public singleton
{
public:
  static geometry_manager* instance;
  geometry_manager();
  ~geometry_manager() override;

  // Back to the start-up transforms.
  void restore() { ++restores; }
  int get_restore_count() const { return restores; }

private:
  int restores = 0;
};
