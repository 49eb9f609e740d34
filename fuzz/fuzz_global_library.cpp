// Calls the global script functions with arbitrary argument slots, on first and repeated
// calls, in a small running level (a game with its world, a one-room terrain, a hero with a
// capsule and a brain, the input and view managers). Each call checks that the function
// leaves the stack top exactly where its arguments and declared result put it, and never
// touches the slot below its arguments.
//
// Input: calls one after another. A call is a function byte (index into the registration
// list), a mode byte (bits 0-1: repeated calls; bit 2: the stack full up to the arguments,
// so a waiting function has no room for its state; bits 3-4: the frame time of the passes
// between calls) and one kind byte per argument slot: 0 zero, 1 the unset pattern, 2 a
// stale handle, 3 NaN, 4 a live string, 5 the hero, 6 four raw bytes that follow, 7 a small
// whole number from the next byte, 8 infinity, 9 1e30. Missing bytes read as 0.
#include "fuzz/fuzz_disc.h"
#include "camera/geometry_manager.h"
#include "core/signal.h"
#include "entity/anim_id_manager.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "game/game.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/input/input_mgr.h"
#include "script/global_library.h"
#include "script/script.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "world/collision_geometry.h"
#include "world/terrain.h"
#include "world/world_dynamics_system.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace
{
// The world writer's box room: open inside [-5, 5] x [0, 4] x [-5, 5].
const char room_terrain[] = "regions region \"room\" meshfile \"room.gcmesh\" chunkend portals bsp_node 6 bsp_sect 1 "
                            "bsp_tree 0 0 0 0 1 0 null right 0 4 0 0 -1 0 null right -5 0 0 1 0 0 null right 5 0 0 "
                            "-1 0 0 null right 0 0 -5 0 0 1 null right 0 0 5 0 0 -1 sector \"room\" null null chunkend\n";

struct level
{
  entity* hero = nullptr;
  std::uint32_t stale = 0;
  script_string text{stringx("HERO_NAME")};
};

level* the_level = nullptr;

void set_up()
{
  fuzz_disc::set_up("[.TERX]\n\\\n");
  fuzz_disc::write_file("room.terx", room_terrain);
  entity_manager::instance = new entity_manager();
  anim_id_manager::instance = new anim_id_manager();
  signal_manager::instance = new signal_manager();
  new slc_manager();
  register_script_libs();
  slc_manager::instance->link_hierarchy();
  new pad_input_mgr();
  new input_mgr();
  new geometry_manager();
  g_game_ptr = new game();
  world_dynamics_system* world = g_game_ptr->get_world();
  world->set_the_terrain(std::make_unique<terrain>(stringx("room.scn")));
  the_level = new level();
  the_level->hero = new entity(entity_id("HERO"), ENTITY, EFLAG_VISIBLE);
  world->add_to_entities(the_level->hero);
  world->set_hero(0, the_level->hero);
  auto* capsule_geometry = new collision_capsule(the_level->hero);
  capsule_geometry->set_capsule({{0, 0, 0}, {0, 1, 0}, 0.4f});
  the_level->hero->set_colgeom(capsule_geometry);
  the_level->hero->create_ai_ifc();
  the_level->hero->create_damage_ifc()->set_hit_points(100);
  po where = po_identity_matrix;
  where.set_position({1, 1, 1});
  the_level->hero->set_rel_po(where);
  the_level->hero->compute_sector(*world->get_the_terrain(), false);
  script_string gone(stringx("gone"));
  the_level->stale = gone.script_handle();
}

class reader
{
public:
  reader(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
  bool more() const { return at < size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::uint32_t word()
  {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
      w = w << 8 | byte();
    return w;
  }

private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

std::uint32_t slot_value(reader& in)
{
  switch (in.byte() % 10)
  {
  case 1:
    return script_unset_pattern;
  case 2:
    return the_level->stale;
  case 3:
    return std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
  case 4:
    return the_level->text.script_handle();
  case 5:
    return the_level->hero->script_handle();
  case 6:
    return in.word();
  case 7:
    return std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<std::int8_t>(in.byte())));
  case 8:
    return std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity());
  case 9:
    return std::bit_cast<std::uint32_t>(1e30f);
  default:
    return 0;
  }
}

void check(bool ok)
{
  if (!ok)
    std::abort();
}

constexpr std::uint32_t below_mark = 0x5A5A5A5A;

void call(reader& in, vm_thread& thread)
{
  const auto entries = global_library_entries();
  const global_function_entry& e = entries[in.byte() % entries.size()];
  const std::uint8_t mode = in.byte();
  const int args = signature_argument_slots(e.signature);
  const int result = script_type_slots(e.result);
  std::uint32_t slots[16] = {};
  for (int i = 0; i < args; ++i)
    slots[i] = slot_value(in);

  vm_stack& stack = thread.get_stack();
  stack.pop(nullptr, stack.get_sp());
  const int filler = (mode & 4) ? stack.get_size() / 4 - args - 1 : 0;
  for (int i = 0; i < filler; ++i)
    stack.push_handle(0);
  stack.push_handle(below_mark);
  const int below = stack.get_sp();
  const float dt = static_cast<float>((mode >> 3) & 3) * 0.25f;
  script_library_class::function* f = slc_global->find_function(e.signature);
  const int calls = 1 + (mode & 3);
  for (int n = 0; n < calls && !stack.faulted(); ++n)
  {
    while (stack.get_sp() > below)
      stack.pop(nullptr, 4);
    for (int i = 0; i < args; ++i)
      stack.push_handle(slots[i]);
    const bool done = (*f)(stack, n == 0 ? 0 : 1);
    if (stack.faulted())
      break;
    check(stack.get_sp() == below + 4 * (done ? result : 0));
    if (done)
      break;
    g_game_ptr->get_world()->get_script_manager().run(dt, false);
    game_clock::frame_advance(dt);
  }
  // The slot below the arguments is the caller's: nothing writes it.
  if (!stack.faulted())
  {
    while (stack.get_sp() > below)
      stack.pop(nullptr, 4);
    check(stack.pop_handle() == below_mark);
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool ready = (set_up(), true);
  (void)ready;
  reader in(data, size);
  {
    vm_thread thread(nullptr, nullptr, vm_thread::stack_size);
    for (int n = 0; n < 64 && in.more(); ++n)
      call(in, thread);
  }
  // Movies queued by the calls are played (there is no player) and the queue emptied.
  g_game_ptr->advance_state_play_movie(0.0f);
  return 0;
}
