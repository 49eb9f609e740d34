// Calls the functions of the global, vector3d, list, widget, entity widget and hero libraries
// and of the object libraries (anim, entity, beam, gun, item, scanner, scene animation, signaller,
// sound instance, switch, trigger, polytube, script controller, script signal source) with arbitrary object and argument slots, on first and
// repeated calls, in a small running level (a game with its world and its cameras, the hero's
// chase camera among them, a one-room terrain, a hero with a capsule and a brain running the
// hero goal and the hero locomotion, a trigger, a switch, an entity destroyed since, the scripted camera, the
// game's two script controllers and its signal source, the HUD and the script widget holder,
// the input and view managers, the sound library with two loaded sources, an animation
// loaded, and, made again for every input, a plain widget, an entity widget showing nothing, a widget of each picture and each
// text class, the handle of one deleted since, a list of three elements of each type, the
// hero's looping animation and one removed since, a prepared sound and one stopped since).
// Each call checks that the function leaves the stack top exactly where its slots and
// declared result put it, and never touches the slot below them; the sound library stopping
// the program fails the input.
//
// Input: calls one after another; the format is tools/library_fuzz_seeds.h's.
#include "fuzz/fuzz_disc.h"
#include "ai/ai_interface.h"
#include "visual/geometry_manager.h"
#include "camera/tarnok_camera.h"
#include "entity/anim/anim.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/ett_manager.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "game/game.h"
#include "game/library_declarations.h"
#include "game/script_functions.h"
#include "entity/polytube.h"
#include "items/beam.h"
#include "items/gun.h"
#include "items/scanner.h"
#include "items/thrown_item.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnokx_ai_goal.h"
#include "entity/switch_obj.h"
#include "script/script_manager.h"
#include "scriptlib/script_controller.h"
#include "scriptlib/script_mfg.h"
#include "world/trigger.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/input/input_mgr.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/sox_system.h"
#include "script/list_lib.h"
#include "script/script.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "tools/anim_writer.h"
#include "tools/library_fuzz_seeds.h"
#include "tools/sound_bank_writer.h"
#include "ui/entity_widget.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/scroll_text_widget.h"
#include "ui/text_file_widget.h"
#include "ui/text_with_buttons_widget.h"
#include "ui/script_widget_holder.h"
#include "ui/timer_widget.h"
#include "ui/widget.h"
#include "geometry/collision_geometry.h"
#include "level/level_services.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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
  // Under the script widget holder, made for every input: a plain widget, one of each picture
  // class (bitmap, six-tile background, scaling bitmap, shade, fluid bar) and a deleted one.
  std::uint32_t panel = 0;
  std::uint32_t pictures[5] = {};
  // One of each text class: a button line, a text block, a vibrating block, a blur, a text
  // file of three lines and a scrolling text of three strings.
  std::uint32_t texts[6] = {};
  std::uint32_t deleted_widget = 0;
  // Per input: one list of each type, in the order vector3d, num, entity, str, widget, and
  // the handle of a list destroyed since.
  std::uint32_t lists[5] = {};
  std::uint32_t destroyed_list = 0;
  std::uint32_t point_trigger = 0;
  std::uint32_t lever = 0;
  std::uint32_t destroyed_entity = 0;
  // Per input: the hero's looping animation and the handle of a tree removed since; a
  // prepared sound and one stopped since.
  std::uint32_t anims[2] = {};
  std::uint32_t sounds[2] = {};
  entity* dancer = nullptr;
  // A gun, a thrown item, an item, a scanner, a polytube, per input an entity widget, and a
  // beam.
  std::uint32_t objects[7] = {};
};

level* the_level = nullptr;
level_services* services = nullptr;

void ignore_sound_report(const char*) {}
void stop_on_fatal_sound_report(const char*) { std::abort(); }

// The level's sound set, "TONE" and the looping "LOOP", both loaded.
void set_up_sounds()
{
  const sound_bank bank = write_sound_bank(
      {short_tone_source("TONE", 0, 400.0f, 10000.0f), short_tone_source("LOOP", 4, 400.0f, 10000.0f)});
  fuzz_disc::write_file("ENGLISH/level.snd", bank.sound_list);
  fuzz_disc::write_file("ENGLISH/level.gsw", bank.audio_image);
  soxSetSystemCallbacks({nullptr, nullptr, stop_on_fatal_sound_report, ignore_sound_report, nullptr, nullptr,
                         ignore_sound_report, ignore_sound_report});
  soxReset("level", SOX_ENGLISH);
  soxLoadSource("TONE");
  soxLoadSource("LOOP");
}

void set_up()
{
  fuzz_disc::set_up("[.TERX]\n\\\n[.ANMB]\n\\\n");
  fuzz_disc::write_file("room.terx", room_terrain);
  const std::vector<unsigned char> spin =
      write_anim(*parse_anim_desc("duration 1\nnode -\n  rotation 0 1 0 0 0\n  rotation 1 0 0 1 0\nend\n"));
  fuzz_disc::write_file("SPIN.anmb", std::string(spin.begin(), spin.end()));
  set_up_sounds();
  services = new level_services;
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
  ai_interface* brain = the_level->hero->create_ai_ifc();
  brain->add_goal(std::make_unique<tarnokX_ai_goal>(brain, false, false, false));
  brain->set_locomotion(std::make_unique<ai_locomotion_tarnok>(brain));
  the_level->hero->create_damage_ifc()->set_hit_points(100);
  po where = po_identity_matrix;
  where.set_position({1, 1, 1});
  the_level->hero->set_rel_po(where);
  the_level->hero->compute_sector(*world->get_the_terrain(), false);
  world->setup_camera();
  static_cast<ai_locomotion_tarnok*>(brain->get_locomotion())->hero_camera = g_tarnok_camera_ptr;
  script_string gone(stringx("gone"));
  the_level->stale = gone.script_handle();
  the_level->point_trigger = trigger_manager::inst()->new_point_trigger({1, 1, 1}, 2.0f)->script_handle();
  auto* lever = new switch_obj(entity_id("LEVER"), EFLAG_VISIBLE);
  world->add_to_entities(lever);
  the_level->lever = lever->script_handle();
  {
    entity destroyed(entity_id("DESTROYED"), ENTITY, 0);
    the_level->destroyed_entity = destroyed.script_handle();
  }
  the_level->dancer = new entity(entity_id("DANCER"), ENTITY, EFLAG_VISIBLE);
  world->add_to_entities(the_level->dancer);
  ett_manager::instance->load(stringx("spin"));
  g_game_ptr->hud_init();
  entity* items[] = {new gun(entity_id("GUN"), EFLAG_VISIBLE), new thrown_item(entity_id("BOMB"), EFLAG_VISIBLE),
                     new item(entity_id("GEM"), ITEM, EFLAG_VISIBLE),
                     new scanner(entity_id("EYE"), SCANNER, EFLAG_VISIBLE)};
  for (int i = 0; i < 4; ++i)
  {
    world->add_to_entities(items[i]);
    the_level->objects[i] = items[i]->script_handle();
  }
  the_level->objects[4] = world->add_polytube(entity_id("TUBE"), EFLAG_VISIBLE)->script_handle();
  the_level->objects[6] = add_beam(*world, entity_id("RAY"), EFLAG_VISIBLE)->script_handle();
}

// The animations and sounds of the last input's calls go; a fresh set is made.
void make_anims_and_sounds()
{
  the_level->hero->play_anim(stringx("spin"), 0.0f, ANIM_LOOPING | 0x80, -1);
  the_level->anims[0] = script_handles::of(the_level->hero->get_anim_tree(0));
  the_level->dancer->play_anim(stringx("spin"), 0.0f, ANIM_LOOPING | 0x80, -1);
  the_level->anims[1] = script_handles::of(the_level->dancer->get_anim_tree(0));
  the_level->dancer->kill_anim(0);
  soxReleaseAllSounds();
  const unsigned int source = soxGetSource("TONE", false);
  the_level->sounds[0] = soxAddSound(source);
  the_level->sounds[1] = soxAddSound(source);
  soxStopSound(the_level->sounds[1]);
}

// Widgets made by the calls of the last input go with the holder's children but its timer; a
// fresh set is made.
void make_widgets()
{
  script_widget_holder_t* holder = g_game_ptr->get_script_widget_holder();
  holder->show();
  for (widget* child : std::vector<widget*>(holder->get_children()))
    if (child != &holder->get_timer())
      delete child;
  the_level->panel = (new widget("PANEL", holder, 0.0f, 0.0f))->script_handle();
  widget* pictures[5] = {
    new bitmap_widget("BITMAP", holder, 0.0f, 0.0f, 0),
    new background_widget("BITMAP6", holder, 0.0f, 0.0f, stringx("interface\\gct\\title")),
    new scaling_bitmap_widget("SCALING", holder),
    new shade_widget("SHADE", holder, 0.0f, 0.0f, 1.0f, 1.0f, color(0.0f, 0.0f, 0.0f, 0.5f)),
    new fluid_bar("BAR", holder, 0.0f, 0.0f, widget::DIR_RIGHT, 40.0f, 10.0f, stringx("gct\\alpha"))};
  for (int i = 0; i < 5; ++i)
    the_level->pictures[i] = pictures[i]->script_handle();
  block_info_t block;
  block.text = stringx("two words");
  auto* file = new text_file_widget("FILE", holder, 0.0f, 0.0f);
  auto* scroll = new scroll_text_widget("SCROLL", holder);
  for (const char* line : {"one", "two words", "three"}) {
    file->add_line(stringx(line));
    scroll->add_string(line, "frontendfont");
  }
  widget* texts[6] = {
    new text_with_buttons_widget("BUTTONS", holder, 0.0f, 0.0f, stringx("A ~cross B"), stringx("frontendfont"), 0.6f),
    new text_block_widget("BLOCK", holder, 0.0f, 0.0f, block),
    new vibe_text_block_widget("VIBE", holder, 0.0f, 0.0f, block),
    new blur_text_widget("BLUR", holder, 0.0f, 0.0f),
    file,
    scroll};
  for (int i = 0; i < 6; ++i)
    the_level->texts[i] = texts[i]->script_handle();
  the_level->objects[5] = (new entity_widget("SHOWCASE", holder, 0, 0, nullptr))->script_handle();
  auto* gone = new widget("GONE", holder, 0.0f, 0.0f);
  the_level->deleted_widget = gone->script_handle();
  delete gone;
}

template <class E, class F>
std::uint32_t make_list(F element)
{
  auto list = std::make_unique<script_list<E>>();
  for (int i = 0; i < 3; ++i)
    list->elements.push_back(element(i));
  const std::uint32_t handle = list->script_handle();
  script_lists<E>().push_back(std::move(list));
  return handle;
}

// Lists made by the calls of the last input go; a fresh set is made.
void make_lists()
{
  destroy_script_lists();
  the_level->lists[0] = make_list<vector3d>([](int i) { return vector3d{static_cast<float>(i), 0.0f, 1.0f}; });
  the_level->lists[1] = make_list<float>([](int i) { return static_cast<float>(i); });
  the_level->lists[2] = make_list<entity_element>([](int) { return entity_element{the_level->hero->script_handle()}; });
  the_level->lists[3] = make_list<std::unique_ptr<script_string>>(
    [](int i) { return std::make_unique<script_string>(stringx(i)); });
  the_level->lists[4] = make_list<widget_element>([](int) { return widget_element{the_level->panel}; });
  the_level->destroyed_list = make_list<float>([](int i) { return static_cast<float>(i); });
  script_lists<float>().pop_back();
}

// An iterator of one of the lists at a position from -1 to 4, made through the list.
std::uint32_t iterator_value(std::uint8_t which, std::uint8_t at)
{
  const std::uint32_t list = the_level->lists[which % 5];
  const int position = at % 6 - 1;
  script_referent* r = script_handles::find(list);
  if (auto* l = dynamic_cast<vector3d_list*>(r))
    return l->iterator_at(position).script_handle();
  if (auto* l = dynamic_cast<num_list*>(r))
    return l->iterator_at(position).script_handle();
  if (auto* l = dynamic_cast<entity_list*>(r))
    return l->iterator_at(position).script_handle();
  if (auto* l = dynamic_cast<str_list*>(r))
    return l->iterator_at(position).script_handle();
  if (auto* l = dynamic_cast<widget_list*>(r))
    return l->iterator_at(position).script_handle();
  return 0;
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
  switch (in.byte() % 26)
  {
  case 25:
    return the_level->objects[in.byte() % 7];
  case 23:
    return the_level->anims[in.byte() % 2];
  case 24:
    return the_level->sounds[in.byte() % 2];
  case 16:
    return the_level->texts[in.byte() % 6];
  case 17:
    return the_level->point_trigger;
  case 18:
    return the_level->lever;
  case 19:
    return script_handles::of(get_script_controller(in.byte() % 2));
  case 20:
    return script_handles::of(script_mfg::get_instance());
  case 21:
    return the_level->destroyed_entity;
  case 22:
    return script_handles::of(g_game_ptr->get_world()->get_jorby_camera_entity());
  case 14:
    return the_level->pictures[in.byte() % 5];
  case 15:
    return the_level->deleted_widget;
  case 10:
    return the_level->lists[in.byte() % 5];
  case 11: {
    const std::uint8_t which = in.byte();
    return iterator_value(which, in.byte());
  }
  case 12:
    return the_level->destroyed_list;
  case 13:
    return the_level->panel;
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
  const auto& declarations = callable_library_declarations();
  const std::uint16_t index = static_cast<std::uint16_t>(in.byte() << 8 | in.byte());
  const library_declaration& d = declarations[index % declarations.size()];
  const std::uint8_t mode = in.byte();
  const int args = library_call_slots(d);
  const int result = script_type_slots(d.result);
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
  script_library_class::function* f = slc_manager::instance->find(d.type.c_str())->find_function(d.signature);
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
  make_widgets();
  make_lists();
  make_anims_and_sounds();
  {
    vm_thread thread(nullptr, nullptr, vm_thread::stack_size);
    for (int n = 0; n < library_fuzz_calls && in.more(); ++n)
      call(in, thread);
  }
  // Movies queued by the calls are played (there is no player) and the queue emptied.
  g_game_ptr->advance_state_play_movie(0.0f);
  return 0;
}
