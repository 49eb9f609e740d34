// `aimers_frame`: one frame of the aimers of 50 characters, each a conglomerate whose "HEAD",
// "R_ARM" and "L_ARM" aimers (node-vector mode, two nodes each) turn toward a target circling
// them; every frame first puts the members back at rest, as the animations would. The time
// is one frame of all 50 characters' aimers, in microseconds.
#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "bench_disc.h"
#include "entity/conglomerate.h"
#include "tools/conglomerate_writer.h"
#include "level/entity_maker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr int characters = 50;

// Three aimers of two nodes each. Their number must stay in step with the check in aimers_frame
// and the inner loop of frame().
const char* const aimer_block = R"(ai:
aimers:
a HEAD use_node_vectors rot_speed 3 aim_node head
nodes: node: name neck h_percent 1 v_percent 1 chunkend node: name head h_percent 2 v_percent 1 chunkend chunkend
chunkend
a R_ARM use_node_vectors stay_on_max rot_speed 4 aim_node r_hand
nodes: node: name r_arm h_percent 1 v_percent 1 chunkend node: name r_hand h_percent 1 v_percent 1 chunkend chunkend
chunkend
a L_ARM use_node_vectors rot_speed 4 aim_node l_hand
nodes: node: name l_arm h_percent 1 v_percent 1 chunkend node: name l_hand h_percent 1 v_percent 1 chunkend chunkend
chunkend
chunkend
chunkend
)";

// Builds a base node at the given x and y with a tip hung from it, 0.3 up and 0.2 along z. The tip
// is filled in before push_back, which stores a copy.
node_source limb(const char* name, const char* end, float x, float y)
{
  node_source n{name};
  n.has_po = true;
  n.po[3] = {x, y, 0.0f};
  node_source tip{end};
  tip.has_po = true;
  tip.po[3] = {0.0f, 0.3f, 0.2f};
  n.children.push_back(tip);
  return n;
}

class aimer_level
{
public:
  aimer_level()
  {
    root = make_bench_disc();
    write_brain_floor_level(root);
    // Replaces the search paths that write_brain_floor_level has just written, adding the lv
    // folder and an .ENX section. It has to come after that call and before engine.emplace(),
    // whose constructor reads the file.
    write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\nlv\\\n[.ENX]\n\\\nlv\\\n");
    write_file(root / "lv" / "thug.ent", write_conglomerate_file("thug", "conglom", "",
                                                          {limb("Neck", "Head", 0.0f, 1.5f),
                                                           limb("R_Arm", "R_Hand", 0.3f, 1.3f),
                                                           limb("L_Arm", "L_Hand", -0.3f, 1.3f)}));
    write_file(root / "lv" / "thug.enx", aimer_block);
    engine.emplace();
    engine->anim_ids.init();
    engine->load_quietly("bench", "hero");
    for (int i = 0; i < characters; ++i)
    {
      po at;
      // Ten to a row, 3 units apart: character 37 stands at x 21, z 9.
      at.set_position({static_cast<float>(i % 10) * 3.0f, 0.0f, static_cast<float>(i / 10) * 3.0f});
      entity* e = g_entity_maker->create_entity_or_subclass(stringx("lv\\thug"), entity_id::make_unique_id(), at,
                                                            stringx(), 0, nullptr);
      auto* c = static_cast<conglomerate*>(e);
      thugs.push_back(c);
      for (const auto& a : c->ai_ifc()->get_aimers())
      {
        a->set_active(true);
        // Kept character by character in the order of thugs, which frame() relies on when it
        // counts through them.
        aimers.push_back(a.get());
      }
      // The rest poses form one flat list, in the order in which frame() walks the members again.
      for (entity* m : c->get_members())
        rest.push_back(m->get_rel_po());
    }
  }
  ~aimer_level()
  {
    // Members are destroyed only after this body has run, so the engine is dropped by hand while
    // its disc folder still exists.
    engine.reset();
    std::filesystem::remove_all(root);
  }
  aimer_level(const aimer_level&) = delete;
  aimer_level& operator=(const aimer_level&) = delete;

  void frame(float angle)
  {
    std::size_t pose = 0;
    for (conglomerate* c : thugs)
      for (entity* m : c->get_members())
        m->set_rel_po(rest[pose++]);
    std::size_t i = 0;
    for (conglomerate* c : thugs)
    {
      const vector3d centre = c->get_abs_position();
      // A circle of radius 4, 1.5 above the character's origin; angle 0 puts the target along +z.
      const vector3d target = centre + vector3d(4.0f * std::sin(angle), 1.5f, 4.0f * std::cos(angle));
      for (int k = 0; k < 3; ++k)
      {
        aimers[i]->set_target(target);
        aimers[i++]->frame_advance(1.0f / 60.0f);
      }
    }
  }

  std::size_t aimer_count() const { return aimers.size(); }

private:
  std::filesystem::path root;
  std::optional<bench_engine> engine;
  std::vector<conglomerate*> thugs;
  std::vector<ai_auto_aim*> aimers;
  std::vector<po> rest;
};

void aimers_frame(benchmark::State& state)
{
  aimer_level level;
  // frame() indexes the aimers without a bounds check, so it needs the full 3 * 50 = 150.
  if (level.aimer_count() != 3 * characters)
  {
    state.SkipWithError("the characters did not get their three aimers");
    return;
  }
  float angle = 0.0f;
  for (auto _ : state)
  {
    level.frame(angle);
    // At this step the target takes about 126 frames (6.28 / 0.05) to go round once.
    angle += 0.05f;
  }
}
} // namespace

BENCHMARK(aimers_frame)->Unit(benchmark::kMicrosecond);
