#pragma once

#include "core/stringx.h"

// An entity's visual representation, shared through the bank by file name.
class visual_rep
{
public:
  enum kind_t
  {
    VISREP_PMESH = 0
  };

  explicit visual_rep(const stringx& name) : name(name) {}

  const stringx& get_name() const { return name; }
  int get_kind() const { return kind; }
  bool is_shared() const { return shared; }
  float get_radius(float) const { return radius; }
  bool is_uv_animated() const { return uv_animated; }
  // When its animation ends; a rep without a timed animation never ends.
  float get_ending_time() const { return 1e25f; }

  int kind = VISREP_PMESH;
  bool shared = true;
  float radius = 0.0f;
  bool uv_animated = false;

private:
  stringx name;
};

// The bank's rep of that file, made on its first request; the bank owns every rep.
visual_rep* load_new_visual_rep(const stringx& path, unsigned int flags);
visual_rep* find_visual_rep(const stringx& name);
// One more use of a shared rep, and a private copy (also kept by the bank).
visual_rep* new_visrep_instance(visual_rep* rep);
visual_rep* new_visrep_copy(visual_rep* rep);
void purge_visual_reps();
