// The brains' answers to the floors below the AI (entity/brain_hooks.h).
#include "ai/ai_hooks.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/ai_radio.h"
#include "ai/ai_sense.h"
#include "ai/ai_voice_box.h"
#include "core/random.h"
#include "entity/brain_hooks.h"
#include "entity/entity.h"

namespace
{
// The brain's flag saying it was read from an entity file.
constexpr unsigned int ai_from_file = 0x1;

// A brain made here is flagged as coming from a file. One that already exists keeps its flags as
// they are and reads the section on top of its present state.
void read_section(entity& e, chunk_file& f)
{
  ai_interface* brain = e.ai_ifc();
  if (!brain)
  {
    brain = e.create_ai_ifc();
    brain->set_flag(ai_from_file, true);
  }
  brain->read_data(f);
}

void copy(entity& to, const entity& from)
{
  ai_interface* brain = to.ai_ifc() ? to.ai_ifc() : to.create_ai_ifc();
  brain->copy(from.ai_ifc());
  // Set after the copy, so the flag holds whatever the copying did to the flags.
  brain->set_flag(ai_from_file, true);
}

void push_disable(ai_interface* brain) { brain->push_disable(); }
void pop_disable(ai_interface* brain) { brain->pop_disable(); }
// The brain keeps a count, not an on/off state, so with nested disables it stays disabled until
// the count is back at zero.
bool disabled(const ai_interface* brain) { return brain->get_disable_count() > 0; }
bool is_enemy(const ai_interface* brain, const ai_interface* other) { return brain->is_enemy(other); }
void receive_hit(ai_interface* brain, const damage_info& hit) { brain->receive_hit(hit); }
void set_target_priority(ai_interface* brain, float priority) { brain->set_target_priority(priority, false); }
bool has_locomotion(const ai_interface* brain) { return brain->get_locomotion() != nullptr; }

void taunt(ai_interface* hero)
{
  ai_voice_box& voice = hero->get_voice_box();
  // The draw comes first, so each call takes a number from the random sequence even while the hero
  // is speaking. A silent hero taunts only on a draw below 0.3.
  if (tarnok::rand_fraction() < 0.3f && !voice.is_speaking())
    voice.say(VOICE_TAUNT, 0.9f, 1.0f, 0.0f);
}

void say(ai_interface* brain, const char* line, float priority)
{
  ai_voice_box& voice = brain->get_voice_box();
  // A line that arrives while the brain is speaking is dropped, not queued, whatever its priority.
  if (!voice.is_speaking())
    voice.say(pstring(line), priority, 1.0f);
}

entity* entity_of(const ai_interface* brain) { return brain->get_my_entity(); }
ai_interface* vehicle_slave(const ai_interface* brain) { return brain->get_vehicle_slave(); }
ai_interface* vehicle_driver(const ai_interface* brain) { return brain->get_vehicle_driver(); }

void remount(ai_interface* brain)
{
  // Fetched before the dismount, because the brain's link to the vehicle cannot be counted on
  // afterwards.
  ai_interface* vehicle = brain->get_vehicle_slave();
  brain->dismount_vehicle();
  brain->mount_vehicle(vehicle);
}

bool holds_token(const ai_interface* brain) { return brain->holds_token(); }
bool simple_shadow(const ai_interface* brain) { return brain->flags2 & ai_interface::flags2_force_simple_shadow; }

void forget_path_mesh()
{
  for (ai_interface* brain : ai_interface::get_all())
    if (ai_locomotion* l = brain->get_locomotion())
      l->forget_mesh();
}

void set_path_graph(ai_interface* brain, path_graph* graph) { brain->set_current_path_graph(graph); }

void make_hero(ai_interface* brain)
{
  brain->team |= 0x8000;
  ai_interface::note_sides_changed();
  // Keeps the low byte, clears the two middle bytes and fills the top one: 0x00123456 becomes
  // 0xff000056.
  brain->enemy_mask = (brain->enemy_mask & 0xff) | 0xff000000u;
  brain->flags |= 0x1;
}

bool waits_for_region(const ai_interface* brain) { return brain->flags & 0x80; }
bool super_collisions(const ai_interface* brain) { return brain->flags2 & ai_interface::flags2_super_collisions; }

// Decides in three stages: a token holder passes at once, even when not shown; a brain that fails
// a basic condition is refused; the rest depend on what they are doing or how they move.
bool moves_against_entities(const ai_interface* brain, bool shown)
{
  if (brain->holds_token())
    return true;
  // The locomotion test must stay ahead of the get_type call below, which uses the pointer
  // directly.
  if (!shown || !brain->get_flag(ai_interface::flag_eligible) || !brain->get_my_entity() || !brain->get_locomotion())
    return false;
  const int type = brain->get_locomotion()->get_type();
  // The four listed locomotion types count as moving even at their destination. A brain of another
  // type must be short of its destination, jockeying or driving.
  return !brain->reached_dest() || brain->is_jockeying() || brain->is_driving() || type == ai_locomotion::DIRECT ||
         type == ai_locomotion::WINGED || type == ai_locomotion::HELICOPTER || type == ai_locomotion::CRAWL;
}

// Builds a fresh list on each call, so the caller's loop does not depend on the list of brains
// staying unchanged. Brains without an entity are left out.
std::vector<entity*> entities()
{
  std::vector<entity*> out;
  for (ai_interface* brain : ai_interface::get_all())
    if (brain && brain->get_my_entity())
      out.push_back(brain->get_my_entity());
  return out;
}

entity* eye_node(ai_interface* brain) { return brain->get_eyes().get_eye(); }
entity* current_threat(const ai_interface* brain) { return brain->get_current_threat().get_entity(); }

int locomotion_state(const ai_interface* brain)
{
  const ai_locomotion* loco = brain->get_locomotion();
  // -1 stands for a brain without locomotion, so callers need no separate test.
  return loco ? loco->state : -1;
}

bool aims_at_threat(const ai_interface* brain) { return brain->threat_locked() && brain->get_desired_threat(); }
bool active(const ai_interface* brain) { return brain->is_active(); }
bool detector(const ai_interface* brain) { return brain->get_flag(ai_interface::flag_detector); }

void scanner_offsets(ai_interface* brain, vector3d& look_at, vector3d& offset)
{
  const ai_sight_sense& eyes = brain->get_eyes();
  look_at = eyes.scanner_lookat;
  offset = eyes.scanner_offset;
}

// Returns the enemy in the beam with the highest score, or null when there is none, and tells the
// owner's allies about it.
entity* scan_for_enemies(ai_interface* brain, const std::function<bool(entity&)>& in_beam)
{
  entity* found = nullptr;
  int best = -1;
  for (const ai_interface* other : ai_interface::get_all())
  {
    if (other == brain || !brain->is_enemy(other))
      continue;
    // Adds up the three upper bytes of the team bits and ignores the lowest: 0x01020300 scores 3 +
    // 2 + 1 = 6. The 0x8000 bit that make_hero sets is worth 128 here.
    const int score = static_cast<int>(((other->team >> 8) & 0xFFu) + ((other->team >> 16) & 0xFFu) +
                                       ((other->team >> 24) & 0xFFu));
    // best starts at -1, so an enemy scoring 0 can still be chosen, and on a tie the earlier one
    // stays. The score is compared first, so in_beam runs only for an enemy that would take the
    // lead.
    if (score > best && in_beam(*other->get_my_entity()))
    {
      found = other->get_my_entity();
      best = score;
    }
  }
  // Every frame the target stays in the beam the owner's allies hear of it.
  if (found)
  {
    // The winning score travels with the message as its number, next to the enemy and its present
    // position.
    ai_radio_message m(brain, RADIO_NEW_THREAT, static_cast<float>(best));
    m.set_subject(found);
    m.pos1 = found->get_abs_position();
    brain->broadcast_message(AUDIENCE_ALLIES, m);
  }
  return found;
}
} // namespace

void install_brain_hooks()
{
  brain_hooks& h = g_brain_hooks;
  // read_section doubles as the mark that the table is filled. A second call changes nothing, so
  // hooks replaced in the meantime stay replaced.
  if (h.read_section)
    return;
  h.read_section = read_section;
  h.copy = copy;
  h.push_disable = push_disable;
  h.pop_disable = pop_disable;
  // Static members of ai_interface go into the table directly, as they need no brain to act on.
  h.push_disable_all = ai_interface::push_disable_all;
  h.pop_disable_all = ai_interface::pop_disable_all;
  h.disabled = disabled;
  h.is_enemy = is_enemy;
  h.receive_hit = receive_hit;
  h.set_target_priority = set_target_priority;
  h.has_locomotion = has_locomotion;
  h.taunt = taunt;
  h.say = say;
  h.entity_of = entity_of;
  h.vehicle_slave = vehicle_slave;
  h.vehicle_driver = vehicle_driver;
  h.remount = remount;
  h.holds_token = holds_token;
  h.simple_shadow = simple_shadow;
  h.destroy_all = ai_interface::destroy_all_ai_interfaces;
  h.stagger_all = ai_interface::stagger_ai_interfaces;
  h.forget_path_mesh = forget_path_mesh;
  h.set_path_graph = set_path_graph;
  h.make_hero = make_hero;
  h.waits_for_region = waits_for_region;
  h.super_collisions = super_collisions;
  h.moves_against_entities = moves_against_entities;
  h.entities = entities;
  h.eye_node = eye_node;
  h.current_threat = current_threat;
  h.locomotion_state = locomotion_state;
  h.aims_at_threat = aims_at_threat;
  h.active = active;
  h.detector = detector;
  h.scanner_offsets = scanner_offsets;
  h.scan_for_enemies = scan_for_enemies;
}
