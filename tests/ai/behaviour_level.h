#pragma once

#include "brain_level.h"

#include "ai/ai_goal.h"
#include "ai/ai_locomotion_walk.h"
#include "core/path_graph.h"
#include "support/goal_fixture.h"

#include <memory>
#include <string>
#include <vector>

// The brains' room with walking characters, cover crates and path graphs for the behaviour
// goals.
class behaviour_level : public brain_level
{
protected:
  // The brains go before the graphs their locomotions point at.
  ~behaviour_level() override { ai_interface::destroy_all_ai_interfaces(); }

  // A character with a walking locomotion.
  entity* walker(const char* name, const vector3d& at, uint32_t team, uint32_t enemies)
  {
    entity* e = character(name, at, team, enemies);
    ai_interface* ai = e->ai_ifc();
    ai->set_locomotion(std::make_unique<ai_locomotion_walk>(ai));
    return e;
  }
  template <class G>
  static G* give(entity* e)
  {
    ai_interface* ai = e->ai_ifc();
    return static_cast<G*>(ai->add_goal(std::make_unique<G>(ai)));
  }
  entity* cover_box(const char* name, const vector3d& at)
  {
    entity* e = add_prop(name, at, {0.5f, 0.5f, 0.5f});
    e->set_ext_flag(EXFLAG_COVER, true);
    return e;
  }
  // A graph of the text's nodes and edges for the character's locomotion.
  path_graph* give_graph(entity* e, const std::string& text)
  {
    disc.write("graph.txt", text + "chunkend\n");
    chunk_file f;
    f.open(stringx("graph.txt"), chunk_file::text_only | 1);
    graphs.push_back(std::make_unique<path_graph>());
    stringx label("graph");
    graphs.back()->read_data(f, label);
    e->ai_ifc()->set_current_path_graph(graphs.back().get());
    return graphs.back().get();
  }
  // World frames at 30 a second, each followed by the goal's actions, while any runs; the
  // frames run.
  int drive(goal_driver& g, int limit)
  {
    int n = 0;
    while (n < limit && g.goal->has_actions())
    {
      frames(1, 1.0f / 30.0f);
      g.step(1.0f / 30.0f);
      ++n;
    }
    return n;
  }
  // World frames until the test holds, at most `limit`; whether it came to hold.
  template <class F>
  bool frames_until(F&& test, int limit, float step = 1.0f / 30.0f)
  {
    for (int i = 0; i < limit; ++i)
    {
      if (test())
        return true;
      frames(1, step);
    }
    return test();
  }
  // Reads a goal block (its words up to and with "chunkend") into the goal, with its reports.
  std::string read_block(ai_goal* g, const std::string& words)
  {
    disc.write("block.txt", words + "\n");
    return reports_of([&] {
      chunk_file f;
      f.open(stringx("block.txt"), chunk_file::text_only | 1);
      g->read_data(f);
    });
  }
  static float xz_distance(const entity* e, const vector3d& p)
  {
    vector3d d = e->get_abs_position() - p;
    d.y = 0.0f;
    return d.length();
  }

  std::vector<std::unique_ptr<path_graph>> graphs;
};
