#pragma once

#include "entity/anim/entity_track_tree.h"
#include "tools/anim_writer.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <string>

// An animation written from its text form and fixed up, ready to play.
class fixed_anim
{
public:
  explicit fixed_anim(const std::string& text, const char* name = "fixture.anmb");

  const entity_track_tree& tree() const { return *reinterpret_cast<const entity_track_tree*>(image.data()); }
  entity_track_tree* get() { return reinterpret_cast<entity_track_tree*>(image.data()); }
  const entity_track_node& node(int index) const { return *tree().get_node(index); }

private:
  anim_image_buffer image;
};

// The registries of a loaded level, fresh for each test, the animation ids ready.
class anim_test : public testing::Test, protected level_services
{
protected:
  anim_test() { anim_ids.init(); }
};
