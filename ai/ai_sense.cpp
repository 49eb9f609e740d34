/*
 * Decides what a brain's eyes and ears perceive at each moment. A sense runs down its own timer,
 * and when update_due reports it elapsed the level's cues, and for the eyes other brains dressed
 * up as sighting cues, go through check_cue, which keeps a single winner. Perception is tested in
 * stages: distance and horizontal arc first, then for the eyes the vertical arc and the line
 * casts. Nodes, scanners and the last brain seen are kept as script handles and looked up at each
 * use, so a lookup can come back null. The queue of deferred senses and the one being served are
 * static, shared by all senses.
 */
#include "ai/ai_sense.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_words.h"
#include "ai/brain_sides.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/target_info.h"
#include "items/scanner.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr float degrees = 0.0174533f;

// A distance or arc of a sense: a number from 0 up, or the value kept with a report.
void read_sense_number(chunk_file& f, const stringx& keyword, float scale, float& value)
{
  float read = 0.0f;
  serial_in(f, &read);
  // The scale is applied before the check, so the range test and the error text speak of the
  // stored unit: 120 degrees is judged and kept as about 2.0944 radians.
  read *= scale;
  // NaN fails the comparison and infinity fails isfinite; in both cases, as for a negative number,
  // the setting keeps its former value.
  if (read >= 0.0f && std::isfinite(read))
    value = read;
  else
    error("%s: the sense's %s %g is out of range (from 0); it is not taken", f.get_name().c_str(), keyword.c_str(),
          static_cast<double>(read));
}
// A sighting of another brain: renewed at every update that sees it, forgotten half a
// second after the last.
constexpr float sighting_intensity = 100.0f;
constexpr float sighting_lifetime = 0.5f;
constexpr uint8_t sighting_flags = ai_cue::flag_visible | ai_cue::flag_search_on_arrival | ai_cue::flag_builtin;

// While a sense block is read: whether it has already named its facing itself.
bool g_sense_handled_inverse = false;

// The comparison is exact, so it holds only for a point taken unchanged from an entity's position;
// a rounding difference is enough to fail it.
bool same_point(const vector3d& a, const vector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::string name_of(const entity* e) { return e ? e->get_name().c_str() : "none"; }

// The one sighting cue every sight sense offers itself, with one id.
ai_cue& sighting_cue()
{
  // Built once and then reused for every sighting, so the id stays the same and two sightings
  // differ only by source and position.
  static ai_cue c = [] {
    ai_cue made;
    made.flags = sighting_flags;
    made.intensity = sighting_intensity;
    made.radius = 1.0f;
    made.decay = 0.0f;
    made.lifetime = sighting_lifetime;
    return made;
  }();
  return c;
}

conglomerate* as_conglomerate(entity* e) { return e && e->is_a_conglomerate() ? static_cast<conglomerate*>(e) : nullptr; }

} // namespace

// Time overshot is carried over and missed periods are skipped: with a countdown of 0.1, a period
// of 0.25 and a dt of 0.4 it goes to -0.3, then -0.05, then 0.2.
void run_periodic_countdown(float& countdown, float period, float dt)
{
  if (period < 0.0f)
    return;
  countdown -= dt;
  if (countdown > 0.0f)
    return;
  // Adding a period of 0 would never lift the countdown above 0, so the loop below must not be
  // entered with it.
  if (period == 0.0f)
    countdown = 0.0f;
  else
    while (countdown <= 0.0f)
      countdown += period;
}

ai_sense::ai_sense(ai_interface* owner_in, float min, float arc, float freq)
    : min_dist(min), xz_arc(arc), update_freq(freq), update_timer(freq * tarnok::rand_fraction()), owner(owner_in)
{
  // Until a node is named, the sense works from the character itself. This sits in the body
  // because get_my_entity needs owner to be set already.
  node = eye = script_handles::of(get_my_entity());
}

// The queue holds plain pointers and does not own the senses, so a sense has to take itself out
// before it dies.
ai_sense::~ai_sense() { leave_que(); }

void ai_sense::init_que()
{
  // A queue that already exists is kept with its entries; only the sense being served is reset.
  if (!sense_que)
    sense_que = std::make_unique<std::deque<ai_sense*>>();
  cur_queued_sense = nullptr;
}

void ai_sense::destroy_que()
{
  sense_que.reset();
  cur_queued_sense = nullptr;
}

void ai_sense::serve_que_front()
{
  // The front is only pointed at here and stays in the queue; end_que_frame removes it when the
  // frame is over.
  cur_queued_sense = sense_que && !sense_que->empty() ? sense_que->front() : nullptr;
}

void ai_sense::end_que_frame()
{
  // The pointer is null when nothing was queued, or when the served sense left the queue or was
  // destroyed during the frame.
  if (cur_queued_sense)
    cur_queued_sense->leave_que();
}

void ai_sense::leave_que()
{
  if (cur_queued_sense == this)
    cur_queued_sense = nullptr;
  // The whole queue is searched because a sense may leave from any place in it; one that is not
  // queued changes nothing.
  if (sense_que)
    if (const auto it = std::find(sense_que->begin(), sense_que->end(), this); it != sense_que->end())
      sense_que->erase(it);
  queued = false;
}

entity* ai_sense::get_my_entity() const { return owner ? owner->get_my_entity() : nullptr; }

entity* ai_sense::get_node() const { return script_handles::find_as<entity>(node); }

void ai_sense::set_node(entity* e)
{
  node = script_handles::of(e);
  eye = node;
}

entity* ai_sense::get_eye() const { return script_handles::find_as<entity>(eye); }

entity* ai_sense::eye_entity() const
{
  entity* e = get_eye();
  return e ? e : get_my_entity();
}

ai_interface* ai_sense::get_last_seen_ai() const
{
  entity* e = script_handles::find_as<entity>(last_seen_ai);
  return e ? e->ai_ifc() : nullptr;
}

void ai_sense::read_data(chunk_file& f)
{
  // The flag is shared by all senses, so it is cleared before and after a block to keep one
  // block's facing word from affecting the next.
  g_sense_handled_inverse = false;
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    lower_word(word);
    handle_chunk(f, word);
  }
  g_sense_handled_inverse = false;
}

void ai_sense::handle_chunk(chunk_file& f, const stringx& keyword)
{
  // The ranges and the arc refuse negative values, but update_freq is read as it comes, because a
  // negative period has a meaning: update_due then never reports an update.
  if (keyword == "min_dist")
    read_sense_number(f, keyword, 1.0f, min_dist);
  else if (keyword == "max_dist")
    read_sense_number(f, keyword, 1.0f, max_dist);
  else if (keyword == "inverse_facing" || keyword == "non_inverse_facing")
  {
    inverse_facing = keyword == "inverse_facing";
    g_sense_handled_inverse = true;
  }
  else if (keyword == "xz_arc")
    read_sense_number(f, keyword, 1.0f, xz_arc);
  else if (keyword == "xz_arc_deg")
    read_sense_number(f, keyword, degrees, xz_arc);
  else if (keyword == "update_freq")
    serial_in(f, &update_freq);
  else if (keyword == "node")
  {
    stringx name;
    serial_in(f, &name);
    entity* me = get_my_entity();
    const conglomerate* c = as_conglomerate(me);
    entity* member = c ? c->get_member(name) : nullptr;
    // A name that matches no member, or a character that is not a conglomerate, falls back to the
    // character itself.
    entity* n = member ? member : me;
    set_node(n);
    // The node picks a default facing: the character clears the inversion and a member on a bone
    // sets it. A facing word earlier in the block suppresses this default, and a later one simply
    // overwrites it, so the explicit word wins in either order.
    if (!g_sense_handled_inverse && n == me)
      inverse_facing = false;
    else if (!g_sense_handled_inverse && n && n->get_bone_idx() >= 0)
      inverse_facing = true;
  }
}

void ai_sense::copy_settings(const ai_sense& from)
{
  min_dist = from.min_dist;
  max_dist = from.max_dist;
  xz_arc = from.xz_arc;
  inverse_facing = from.inverse_facing;
  update_freq = from.update_freq;
  min_intensity = from.min_intensity;
  entity* me = get_my_entity();
  entity* other_me = from.get_my_entity();
  entity* other_node = from.get_node();
  // The node is translated rather than copied: a sense working from its own character must work
  // from this character here, not from the other one.
  if (other_node == other_me)
    set_node(me);
  else if (as_conglomerate(me) && as_conglomerate(other_me))
  {
    entity* member = as_conglomerate(me)->get_member(as_conglomerate(other_me)->get_member_nodename(other_node));
    // When this character has no member of that name, the node it had is kept.
    if (member)
      set_node(member);
  }
  else
    set_node(other_node);
}

bool ai_sense::update_due(float dt)
{
  // Cleared on every call, due or not, so a detection is reported for one frame only.
  detected = false;
  // The held cue ages before the timer is looked at, so it can die between updates and even when
  // updates are switched off.
  if (!cue.is_dead())
    cue.frame_advance(dt);
  if (update_freq < 0.0f)
    return false;
  update_timer -= dt;
  if (update_timer > 0.0f)
    return false;
  // The dt is already taken off above, so 0 is passed and only the period is added back: a timer
  // at -0.05 with a period of 0.25 becomes 0.2.
  run_periodic_countdown(update_timer, update_freq, 0.0f);
  entity* me = get_my_entity();
  entity* n = get_node();
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  // The character itself counts as placed without a question to the terrain; another node must lie
  // in one of its sectors.
  const bool placed = n == me || (n && t && t->find_sector(n->get_abs_position()));
  const bool kept = n && placed && owner && owner->has_eligible_animation();
  eye = script_handles::of(kept ? n : me);
  return true;
}

bool ai_sense::frame_advance_detection(float dt) { return update_due(dt); }

void ai_sense::offer_cues(uint8_t flag)
{
  if (!ai_cue_manager::instance)
    return;
  // Any shared bit is enough. The cues compete one after another, each measured against what the
  // earlier ones left in the held cue.
  for (const ai_cue& c : ai_cue_manager::instance->get_cues())
    if (!c.is_dead() && (c.flags & flag))
      check_cue(c);
}

// Intensity decides first and distance only breaks ties. A cue of 100 replaces a held one of 80,
// loses to one of 120, and against another 100 wins unless it lies farther away.
bool ai_sense::check_cue(const ai_cue& c)
{
  const bool holding = !cue.is_dead();
  if (holding && c.intensity < cue.intensity)
    return false;
  if (c.intensity < min_intensity)
    return false;
  // Of two as strong the nearer is kept: a farther one is passed over before it is looked for.
  const entity* me = get_my_entity();
  const auto farther_than_held = [&] {
    if (!holding || c.intensity != cue.intensity || !me)
      return false;
    // Both distances are measured from the character, not from the sensing node.
    const vector3d at = me->get_abs_position();
    return (c.position - at).length2() > (cue.position - at).length2();
  };
  // Both orders accept the same cues. With narrowed_searches the cheap distance comparison comes
  // first and saves the range tests and casts for a cue that would lose anyway.
  if ((narrowed_searches && farther_than_held()) || !check_pos(c.position, c.radius, c.get_source()) ||
      (!narrowed_searches && farther_than_held()))
    return false;
  // Must be worked out before the assignment below overwrites the held cue. It only limits the
  // event line to changes, so a renewed sighting of the same source is not logged again.
  const bool news = !holding || c.id != cue.id || c.get_source_handle() != cue.get_source_handle();
  cue = c;
  // Only the kept copy gets the substitute decay. Sightings take this path, since they are offered
  // with a decay of 0.
  if (cue.decay <= 0.0f)
    cue.decay = 25.0f;
  detected = true;
  if (news)
    ai_event_line("%s %s takes cue %u from %s", name_of(me).c_str(), is_sight_sense() ? "eyes" : "ears",
                  static_cast<unsigned>(c.id), name_of(c.get_source()).c_str());
  return true;
}

float ai_sense::visibility_of(const entity* source) const
{
  if (!source || !is_sight_sense() || is_sight_radar())
    return 1.0f;
  const ai_interface* brain = source->ai_ifc();
  // The current threat counts as fully visible, so a brain does not lose its enemy merely because
  // that enemy is hard to see.
  if (!brain || (owner && owner->get_current_threat().get_entity() == source))
    return 1.0f;
  return brain->visibility_factor * brain->visibility_mod;
}

// With a range of 20, a radius of 1, an arc of 2.0944 and a visibility of 0.25, the far limit is
// 0.25 * 21 = 5.25 and the half arc shrinks from 1.047 to 1.047 * 0.625, about 0.654 radians.
bool ai_sense::in_range_and_arc(const vector3d& d, float radius, float v) const
{
  const float d2 = d.length2();
  const float near = min_dist + radius;
  // Tested first, so inside the near range neither the visibility nor the direction matters.
  if (d2 < near * near)
    return true;
  const float far = v * (max_dist + radius);
  if (d2 > far * far)
    return false;
  const float a = calculate_xz_angle_relative_to_local_po(eye_entity(), d);
  // The visibility is capped at 1 here but not in the far limit, so a value above 1 extends the
  // range without widening the arc.
  return std::fabs(a) <= 0.5f * xz_arc * (0.5f + 0.5f * std::min(v, 1.0f));
}

bool ai_sense::check_pos(const vector3d& point, float radius, const entity* source) const
{
  const entity* e = eye_entity();
  return e && in_range_and_arc(point - e->get_abs_position(), radius, visibility_of(source));
}

bool ai_sense::check_ent(const entity* target, float radius) const
{
  return target && target->is_visible() && check_pos(target->get_abs_position(), radius, target);
}

// The arc is a full turn, half to each side, so hearing does not depend on facing unless a block
// narrows it.
ai_sound_sense::ai_sound_sense(ai_interface* owner_in) : ai_sense(owner_in, 0.0f, 6.2831853f, 0.2f) {}

bool ai_sound_sense::frame_advance_detection(float dt)
{
  if (update_due(dt))
    offer_cues(ai_cue::flag_audible);
  return detected;
}

// The horizontal arc is 120 degrees, 60 to each side, and the update comes four times a second.
ai_sight_sense::ai_sight_sense(ai_interface* owner_in) : ai_sense(owner_in, 1.5f, 2.0943951f, 0.25f) {}

ai_sight_sense::~ai_sight_sense()
{
  // Only a scanner made by create_scanner is given back; one found among the character's members
  // is left alone.
  if (owns_scanner)
    give_back_entity(get_radar_scanner());
  scanner_only = false;
  owns_scanner = false;
}

scanner* ai_sight_sense::get_radar_scanner() const { return script_handles::find_as<scanner>(radar_scanner); }

void ai_sight_sense::set_radar_scanner(scanner* s) { radar_scanner = script_handles::of(s); }

void ai_sight_sense::handle_chunk(chunk_file& f, const stringx& keyword)
{
  entity* me = get_my_entity();
  if (keyword == "y_arc")
    serial_in(f, &y_arc);
  else if (keyword == "y_arc_deg")
  {
    serial_in(f, &y_arc);
    y_arc *= degrees;
  }
  else if (keyword == "radar" || keyword == "non_radar")
    radar = keyword == "radar";
  else if (keyword == "scanner_node")
  {
    stringx name;
    serial_in(f, &name);
    upper_word(name);
    const conglomerate* c = as_conglomerate(me);
    entity* member = c ? c->get_member(name) : nullptr;
    // A name that is missing or belongs to something else leaves the present scanner in place,
    // whereas auto_scanner replaces it even with none.
    if (member && member->is_a_scanner())
      set_radar_scanner(static_cast<scanner*>(member));
  }
  else if (keyword == "auto_scanner")
  {
    const conglomerate* c = as_conglomerate(me);
    set_radar_scanner(c ? static_cast<scanner*>(c->get_member_by_flavor(SCANNER)) : nullptr);
  }
  else if (keyword == "scanner_only")
    scanner_only = true;
  else if (keyword == "scanner_lookat")
  {
    scanner_lookat = read_value<vector3d>(f);
    // A direction of almost no length cannot be normalized and is stored as read.
    if (scanner_lookat.length2() > 1e-10f)
      scanner_lookat = normalized(scanner_lookat);
  }
  else if (keyword == "scanner_offset")
    scanner_offset = read_value<vector3d>(f);
  else if (keyword == "create_scanner")
    create_scanner();
  else
    ai_sense::handle_chunk(f, keyword);
}

void ai_sight_sense::create_scanner()
{
  entity* me = get_my_entity();
  if (!g_world_ptr || !me)
    return;
  auto* s = new scanner(entity_id::make_unique_id(), SCANNER, 0);
  s->set_active(true);
  s->set_ai_owner(owner);
  po p = s->get_rel_po();
  // The offset is used as it stands at this moment, so a scanner_offset word must come before
  // create_scanner in the block to affect this placement.
  p.set_position(me->get_abs_position() + scanner_offset);
  s->set_rel_po(p);
  // Marked and announced even where the offset leaves it at the origin it was made at.
  s->dirty_family(false);
  s->po_changed();
  // The sector follows from the position, so it is computed only after the position is set.
  if (terrain* t = g_world_ptr->get_the_terrain())
    s->compute_sector(*t, false);
  s->build_poly_list(true);
  g_world_ptr->add_scanner(s);
  set_radar_scanner(s);
  // Makes the destructor give the scanner back.
  owns_scanner = true;
}

void ai_sight_sense::copy(const ai_sight_sense& from)
{
  copy_settings(from);
  y_arc = from.y_arc;
  radar = from.radar;
}

bool ai_sight_sense::frame_advance_detection(float dt)
{
  // update_due stands first so that the timer and the held cue's age keep running while a scanner
  // does the seeing.
  if (!update_due(dt) || (scanner_only && get_radar_scanner()))
    return detected;
  offer_cues(ai_cue::flag_visible);
  sweep_brains();
  return detected;
}

void ai_sight_sense::sweep_brains()
{
  // Cleared for each sweep, so an old sighting is not reported as the result of this one.
  last_seen_ai = 0;
  if (!narrowed_searches)
  {
    for (ai_interface* other : ai_interface::get_all())
      offer_sighting(other);
    return;
  }
  // No sighting can be taken over a stronger cue held, nor by a sense that needs more.
  if ((!cue.is_dead() && sighting_intensity < cue.intensity) || sighting_intensity < min_intensity)
    return;
  const std::vector<ai_interface*>& all = ai_interface::get_all();
  // The low byte of the mask carries no side and is stripped. The indices refer to the list
  // returned by get_all.
  for (const int i : brain_sides::brains_on(owner->enemy_mask & ~0xFFu))
    offer_sighting(all[static_cast<std::size_t>(i)]);
}

void ai_sight_sense::offer_sighting(ai_interface* other)
{
  entity* e = other->get_my_entity();
  // The cheap refusals come before check_cue, which may cast lines through the world.
  if (other == owner || !other->is_active() || !e || !e->is_alive() || !e->is_visible() || !owner->is_enemy(other))
    return;
  // The cue is shared by all eyes, so every field is filled in again; check_cue keeps a copy, not
  // a reference.
  ai_cue& c = sighting_cue();
  c.flags = sighting_flags;
  c.intensity = sighting_intensity;
  c.radius = 1.0f;
  c.decay = 0.0f;
  c.age = 0.0f;
  c.lifetime = sighting_lifetime;
  c.name = stringx();
  c.set_source(e);
  c.position = e->get_abs_position();
  // All sightings are equally strong, so a later brain is accepted only if it is no farther than
  // the held one, and the last accepted is the one remembered.
  if (check_cue(c))
    last_seen_ai = script_handles::of(e);
}

// Expects an eye entity to exist; both callers test for one first.
bool ai_sight_sense::seen(const vector3d& point, float radius, float v, const entity* target) const
{
  entity* e = eye_entity();
  const vector3d from = e->get_abs_position();
  const vector3d d = point - from;
  const float near = min_dist + radius;
  // Points inside the near range skip the vertical arc. Beyond it, the default of 0.785398 allows
  // 22.5 degrees up or down at full visibility and half of that at none.
  const float b = d.length2() >= near * near ? calculate_yz_angle_relative_to_local_po(e, d) : 0.0f;
  if (std::fabs(b) > 0.5f * y_arc * (0.5f + 0.5f * std::min(v, 1.0f)))
    return false;
  if (radar)
    return true;
  entity* me = get_my_entity();
  region_node* region = e->get_primary_region();
  if (!region && me)
    region = me->get_primary_region();
  if (!region)
    return false;
  vector3d at;
  vector3d normal;
  // Terrain blocks whatever the target is, so this cast runs before any collision state is
  // touched.
  if (find_intersection(from, point, region, QUERY_TERRAIN, &at, &normal, nullptr, nullptr))
    return false;
  const bool collisions = me && me->are_collisions_active();
  // The character's own body would otherwise stop the ray. Nothing may return between here and the
  // restoring call below, or its collisions would stay off.
  if (me)
    me->set_collisions_active(false, false);
  entity* hit = nullptr;
  const bool blocked = find_intersection(from, point, region, QUERY_BLOCKS_SIGHT, &at, &normal, nullptr, &hit);
  if (me)
    me->set_collisions_active(collisions, false);
  if (!blocked)
    return true;
  // The first thing hit may be what is being looked for: the target itself, or for a bare point an
  // entity standing exactly there.
  return hit && (target ? hit == target : same_point(hit->get_abs_position(), point));
}

bool ai_sight_sense::check_pos(const vector3d& point, float radius, const entity* source) const
{
  const entity* e = eye_entity();
  if (!e)
    return false;
  const float v = visibility_of(source);
  if (!in_range_and_arc(point - e->get_abs_position(), radius, v) || (scanner_only && get_radar_scanner()))
    return false;
  return seen(point, radius, v, nullptr);
}

bool ai_sight_sense::check_ent(const entity* target, float radius) const
{
  const entity* e = eye_entity();
  if (!target || !target->is_visible() || !e)
    return false;
  // While the scanner exists its current target is the whole answer and the ranges and arcs here
  // are not consulted; once it is gone, ordinary sight takes over.
  if (scanner_only)
    if (const scanner* s = get_radar_scanner())
      return s->get_target() == target;
  const vector3d p = target->get_abs_position();
  const float v = visibility_of(target);
  return in_range_and_arc(p - e->get_abs_position(), radius, v) && seen(p, radius, v, target);
}
