// The brains' per-frame work: the scheduler with its advanced-processing token, one brain's
// frame, the goal vote and the drop shadows.
#include "ai/ai_auto_aim.h"
#include "ai/ai_goal.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/developer_options.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/cached_special_effect.h"
#include "world/capsule_alter_sys.h"
#include "geometry/collision_geometry.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float fear_period = 0.25f;
// The distance from the nearest view camera within which capsules are adjusted.
constexpr float capsule_adjust_distance = 75.0f;
constexpr float sure_win = std::numeric_limits<float>::max();

// perceive sets the flag and stop_perceiving clears it, so the token goes to brains that are
// currently sensing.
bool eligible(const ai_interface& ai) { return ai.get_flag(ai_interface::flag_eligible) && ai.get_my_entity(); }

// The program's one damage cue, made on first use.
const ai_cue& damage_cue()
{
  // take_investigation_request compares ids against this single instance to tell a damage cue from
  // any other.
  static const ai_cue cue = [] {
    ai_cue c;
    c.flags = 6;
    c.radius = 1000.0f;
    c.intensity = 100.0f;
    c.decay = 10.0f;
    c.lifetime = 10.0f;
    return c;
  }();
  return cue;
}

// The largest side byte of a team word (GOOD, NEUT, EVIL; a later one must be strictly larger).
uint32_t strongest_side(uint32_t team)
{
  uint32_t best = 0;
  // The lowest byte of the word is left out. A team of 0x40080100 gives 0x01, 0x08 and 0x40 in
  // turn, so the result is 0x40.
  for (int shift : {8, 16, 24})
    best = std::max(best, (team >> shift) & 0xFFu);
  return best;
}

pstring falling_type() { return pstring("FALLING"); }
} // namespace

// Runs every brain once and passes the token along the list. The holder drops it when its turn
// comes and the next eligible brain takes it before its own turn. With A, B and C and the token on
// B, C gets it; if C is not eligible, the search after the loop starts again from A and may even
// return it to B.
void ai_interface::frame_advance_ai_interfaces(float dt)
{
  note_sides_changed();
  if (large_melee_hit_fx)
    large_melee_hit_fx->frame_advance(dt);
  if (small_melee_hit_fx)
    small_melee_hit_fx->frame_advance(dt);
  ai_sense::serve_que_front();
  bool released = false;
  bool given = false;
  // A brain destroyed during the pass leaves it; the index stays on the brain after it.
  for (std::size_t i = 0; i < all_ai_interfaces.size();)
  {
    ai_interface* ai = all_ai_interfaces[i];
    if (ai->first_frame && ai->locomotion)
      ai->locomotion->process_first_frame();
    // Nothing in the brain's turn reads the mark after the hook.
    ai->first_frame = false;
    if (ai->has_advanced_processing)
    {
      ai->has_advanced_processing = false;
      released = true;
    }
    else if (!given && released && eligible(*ai))
    {
      ai->has_advanced_processing = true;
      given = true;
    }
    // The step is scaled by the entity's own time dilation, so a slowed character also moves,
    // senses and decides more slowly.
    if (ai->is_active())
    {
      const float scale = ai->my_entity->get_time_dilation();
      if (ai->locomotion)
        ai->locomotion->init_default_animations(false);
      ai->frame_advance(dt * scale);
    }
    // Only the pointer value is compared here. Nothing may be read through ai after its turn,
    // because the brain may have been destroyed in it.
    if (i < all_ai_interfaces.size() && all_ai_interfaces[i] == ai)
      ++i;
  }
  ai_sense::end_que_frame();
  if (given)
    return;
  // Reached when no brain after the holder could take the token, or when nobody held it.
  for (ai_interface* ai : all_ai_interfaces)
    if (eligible(*ai))
    {
      ai->has_advanced_processing = true;
      return;
    }
}

// Spreads the periodic checks of the brains over time so they don't all fall in one frame. Each
// timer starts at the average period times the brain's place in the list. With four brains and an
// average threat period of 0.4, the countdowns become 0, 0.1, 0.2 and 0.3. Cosmetic brains count
// neither in the averages nor in the places.
void ai_interface::stagger_ai_interfaces()
{
  float threat_sum = 0.0f;
  float eye_sum = 0.0f;
  float ear_sum = 0.0f;
  int n = 0;
  for (const ai_interface* ai : all_ai_interfaces)
    if (!ai->is_cosmetic())
    {
      ++n;
      threat_sum += ai->threat_period;
      eye_sum += ai->eyes.update_freq;
      ear_sum += ai->ears.update_freq;
    }
  if (n == 0)
    return;
  const float count = static_cast<float>(n);
  int i = 0;
  for (ai_interface* ai : all_ai_interfaces)
    if (!ai->is_cosmetic())
    {
      const float share = static_cast<float>(i++) / count;
      ai->fear_countdown = fear_period * share;
      ai->threat_countdown = threat_sum / count * share;
      ai->eyes.update_timer = eye_sum / count * share;
      ai->ears.update_timer = ear_sum / count * share;
    }
}

// Covers inactive brains as well, unlike the main pass, which advances only active ones.
void ai_interface::update_locomotion(float dt)
{
  for (ai_interface* ai : all_ai_interfaces)
  {
    if (ai->locomotion)
      ai->locomotion->update_path_cell(dt);
    ai->voice_box.clear_speaking_records_and_such();
  }
}

void ai_interface::render_debug()
{
  constexpr color32 label_colour{255, 255, 255, 255};
  for (ai_interface* ai : all_ai_interfaces)
  {
    if (!ai->my_entity)
      continue;
    const stringx label = ai->locomotion ? ai->locomotion->render(0, true) : stringx("No Locomotion");
    ai_print_3d_text(ai->my_entity->get_abs_position(), label_colour,
                     (ai->my_entity->get_name() + ": " + label).c_str());
  }
}

// The list is a snapshot of plain pointers and owns nothing, so it should not be kept past the
// life of the entities.
std::vector<entity*> ai_interface::active_characters()
{
  std::vector<entity*> out;
  for (const ai_interface* ai : all_ai_interfaces)
    if (ai->is_active())
      out.push_back(ai->my_entity);
  return out;
}

// A null entity, or one without a brain, counts as not ignored.
bool ai_interface::ignores_triggers(const entity* e)
{
  const ai_interface* ai = e ? e->ai_ifc() : nullptr;
  return ai && ai->ignored_by_triggers;
}

const ai_interface* ai_interface::token_holder()
{
  for (const ai_interface* ai : all_ai_interfaces)
    if (ai->has_advanced_processing)
      return ai;
  return nullptr;
}

// The order matters. Movement comes first so that goals see whether the destination was reached,
// and perception comes before the vote so that goals score this frame's threat and cues. Damage is
// forgotten only after the vote, so a goal can still react to it.
void ai_interface::frame_advance(float dt)
{
  entity* e = my_entity;
  // A brain that cannot move counts as arrived, so nothing waits for it forever.
  bool reached = locomotion ? locomotion->frame_advance(dt) : true;
  // A rider has arrived when what it rides has.
  if (const ai_interface* vehicle = get_vehicle_slave())
    reached = vehicle->reached_dest();
  set_reached_dest(reached);
  if (!aimers.empty() && disable_count <= 0 && e && e->is_alive() && !e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN))
    run_aimers(dt);
  bark_timer = std::max(0.0f, bark_timer - dt);
  if (!is_cosmetic() && disable_count <= 0 && e && e->is_alive())
    perceive(dt);
  else
    stop_perceiving();
  keep_timers_in_phase(dt);
  vote(dt);
  if (radio.on)
    radio.frame_advance(dt);
  if (voice_box.enabled)
    voice_box.frame_advance(dt);
  // The keep flag spares the damage record for one more frame only, since it is itself cleared
  // just below.
  if (get_flag(flag_hit) && !(flags2 & flags2_keep_damage))
  {
    last_damage = damage_info{};
    set_flag(flag_hit, false);
  }
  flags2 &= ~(flags2_keep_damage | flags2_combo_hit);
  run_capsule_alter();
  update_drop_shadows();
}

void ai_interface::run_aimers(float dt)
{
  entity* threat = current_threat.get_entity();
  for (const auto& a : aimers)
  {
    // The head aimer alone is managed here; other aimers keep whatever state they were given.
    // Forced off beats forced on, and with neither set the head follows the current threat.
    if (a->get_id() == head_aimer)
    {
      if (get_flag(flag_head_forced_off))
        a->set_active(false);
      else if (get_flag(flag_head_forced_on))
        a->set_active(true);
      else
      {
        a->set_active(threat != nullptr);
        // The state is read back instead of assumed, so the target is set only if the aimer did
        // become active, which also means that threat is not null.
        a->set_cosmetic(a->is_active());
        if (a->is_active())
          a->set_target(calculate_chest_pos(threat, true));
      }
    }
    if (a->is_active())
      a->frame_advance(dt);
  }
}

void ai_interface::perceive(float dt)
{
  entity* e = my_entity;
  const collision_geometry* g = e->get_colgeom();
  static const pstring death("DEATH");
  // Brings back a character left hidden or with zero alpha once it runs a goal other than death.
  // Before the first vote there is no current goal, so nothing is changed.
  if (g && g->get_type() == collision_geometry::CAPSULE && current_goal && !(current_goal->get_type() == death))
  {
    if (!e->is_visible())
      e->set_visible(true);
    const entity::render_settings* r = e->get_render_settings();
    if (r && r->color.a == 0)
    {
      color32 c = r->color;
      c.a = 255;
      e->set_render_color(c);
    }
  }
  // Marks that there is perception to undo; stop_perceiving does nothing until this has been set.
  set_flag(flag_eligible, true);
  set_flag(flag_eyes_detected, eyes.frame_advance_detection(dt));
  set_flag(flag_ears_detected, ears.frame_advance_detection(dt));
  process_threat(dt);
  if (radio.on)
    process_radio(dt);
  calculate_fear(dt);
  if (voice_box.enabled)
    bark();
  // The held cue ages first, then the eyes and then the ears may replace it. The comparison is
  // strict and the ears compete with what the eyes left: with 5 held, 8 seen and 7 heard, the seen
  // cue stays.
  current_cue.frame_advance(dt);
  if (get_flag(flag_eyes_detected) && eyes.cue.intensity > current_cue.intensity)
  {
    current_cue = eyes.cue;
    set_flag(flag_new_cue, true);
  }
  if (get_flag(flag_ears_detected) && ears.cue.intensity > current_cue.intensity)
  {
    current_cue = ears.cue;
    set_flag(flag_new_cue, true);
  }
  take_investigation_request();
  // An actual threat takes precedence over investigating, so a cue is not offered as new while one
  // is held.
  if (current_threat.get_entity() || current_cue.is_dead())
    set_flag(flag_new_cue, false);
  // frame_advance calls this only for a living entity, so this catches one that died during the
  // steps above.
  if (!e->is_alive())
  {
    desired_threat = 0;
    set_flag(flag_threat_locked, false);
  }
}

void ai_interface::bark()
{
  // The timer limits both threat lines. It is tested inside their branches, so a threat line held
  // back still keeps a cue from being announced in the same frame.
  const bool may_bark = bark_timer <= 0.0f && current_goal && !(current_goal->get_type() == falling_type());
  // With an interval of 4, a spread of 1 and a random value of 0.25, the next wait is 4 + 1 * (0.5
  // - 1) = 3.5.
  const auto restart = [this] { bark_timer = bark_interval + bark_spread * (2.0f * tarnok::random() - 1.0f); };
  if (get_flag(flag_new_threat))
  {
    const ai_interface* brain = current_threat.get_brain();
    if (!brain || !may_bark)
      return;
    const uint32_t side = strongest_side(brain->team);
    // The strongest side picks the urgency: 0x40 gives the high line, 0x08 the medium one and 0x04
    // the plain one.
    const eVoiceCommand line = (side & 0xc0) ? VOICE_NEW_THREAT_HIGH
                               : (side & 0x38) ? VOICE_NEW_THREAT_MED
                                               : VOICE_NEW_THREAT;
    voice_box.say(line, 1.01f, 1.0f, -1.0f);
    restart();
  }
  else if (get_flag(flag_lost_threat))
  {
    if (is_prone() || !may_bark)
      return;
    voice_box.say(VOICE_LOST_THREAT, 1.0f, 1.0f, -1.0f);
    restart();
  }
  else if (get_flag(flag_announce_cue))
    announce_cue();
}

void ai_interface::announce_cue()
{
  // Zeroing the intensity lets any later cue above 0 replace this one in perceive, however faint
  // it is.
  current_cue.intensity = 0.0f;
  if (current_cue.name.length() > 0)
  {
    if (current_cue.flags & ai_cue::flag_voice_line)
      voice_box.say(pstring(current_cue.name), 1.0f, 1.0f);
    else
      voice_box.say_file(current_cue.name, 1.0f, 1.0f);
  }
  else if (current_cue.flags & (ai_cue::flag_visible | ai_cue::flag_audible))
    voice_box.say(VOICE_INVESTIGATE, 1.0f, 1.0f, -1.0f);
}

void ai_interface::take_investigation_request()
{
  if (!(flags2 & (flags2_investigate_damage | flags2_investigate_pos)))
    return;
  // A live new cue of another kind is not overwritten. The request flags stay set, so the request
  // is tried again on a later frame.
  if (get_flag(flag_new_cue) && current_cue.id != damage_cue().id && !current_cue.is_dead())
    return;
  // A requested position wins over the damage when both are pending, and both requests are then
  // cleared together.
  const vector3d at =
      (flags2 & flags2_investigate_pos) ? investigate_pos : calculate_investigate_pos(investigate_damage);
  current_cue = damage_cue();
  current_cue.position = at;
  set_flag(flag_new_cue, true);
  flags2 &= ~(flags2_investigate_damage | flags2_investigate_pos);
}

void ai_interface::stop_perceiving()
{
  if (!get_flag(flag_eligible) || !my_entity)
    return;
  // Clearing this makes the teardown run once, when perception ends, and not on each frame without
  // it.
  set_flag(flag_eligible, false);
  drop_threat();
  set_flag(flag_eyes_detected | flag_ears_detected | flag_new_threat | flag_lost_threat | flag_threat_changed |
               flag_new_cue,
           false);
  current_cue.kill();
  eyes.cue.kill();
  ears.cue.kill();
  if (!my_entity->is_alive())
  {
    desired_threat = 0;
    set_flag(flag_threat_locked, false);
  }
  // Only the damage request is dropped. A requested position survives and can be served when
  // perception resumes.
  flags2 &= ~flags2_investigate_damage;
}

// Lets the timers of a brain that is not perceiving run on, so the offsets given by
// stagger_ai_interfaces still hold when it resumes. A brain that perceives has its timers advanced
// elsewhere, and running them here as well would count the time twice.
void ai_interface::keep_timers_in_phase(float dt)
{
  if ((get_flag(flag_eligible) && my_entity) || is_cosmetic())
    return;
  eyes.keep_timer(dt);
  ears.keep_timer(dt);
  if (threat_period >= 0.0f)
  {
    threat_switch_timer = 0.0f;
    run_periodic_countdown(threat_countdown, threat_period, dt);
  }
}

void ai_interface::vote(float dt)
{
  const entity* e = my_entity;
  ai_goal* candidate = nullptr;
  float best = sure_win;
  // A disabled, hidden but living entity takes the disable goal ahead of even a forced goal. Both
  // paths skip scoring and enter with the highest float as their score.
  if (disable_count > 0 && e && !e->is_visible() && e->is_alive())
    candidate = disable_goal;
  else if (forced_goal)
    candidate = forced_goal;
  else
  {
    best = -1.0f;
    for (const auto& g : goals)
    {
      g->calculate_priority(dt);
      // The strict comparison gives a tie to the earlier goal in the list, and a score of -1 or
      // less can never win.
      if (g->score() > best)
      {
        best = g->score();
        candidate = g.get();
      }
    }
  }
  // Cleared before goals are entered or advanced, so one that raises it now is heard by bark in
  // the next frame's perceive.
  set_flag(flag_announce_cue, false);
  // A challenger must beat the running goal outright. If both score 5, the running goal stays even
  // when the other comes first in the list, which keeps equal goals from swapping every frame.
  // Without a candidate the running goal also stays.
  if (candidate && candidate != current_goal && (!current_goal || best > current_goal->score()))
  {
    // Read before the old goal leaves service, since leaving may change its state.
    const bool left_a_state = current_goal && current_goal->get_state() != 0;
    // A developer's trace of every goal change, kept out of ordinary runs.
    const bool traced = developer_flag(os_developer_options::AI_CRITTER_ACTIVITY);
    if (current_goal)
    {
      current_goal->going_out_of_service();
      if (traced)
        ai_service_line(typeid(*current_goal), my_entity, "out of service");
    }
    current_goal = candidate;
    current_goal->going_into_service();
    if (traced)
      ai_service_line(typeid(*current_goal), my_entity, "into service");
    show_goal_change(true, left_a_state);
  }
  if (current_goal)
  {
    // The winner advances in the same frame it was chosen, and the state is then checked again
    // because advancing can change it.
    current_goal->frame_advance(dt);
    show_goal_change(false, false);
  }
}

void ai_interface::show_goal_change(bool new_winner, bool left_a_state)
{
  const int state = current_goal->get_state();
  // A switch is reported only if the old or the new goal has a nonzero state.
  const bool wins = new_winner && (left_a_state || state != 0);
  const bool changed = state != shown_goal_state && state != 0;
  // Stored before the early return, so turning the lines on later does not report an old change.
  // Going from 0 to 2 is reported, while 2 to 0 is only recorded.
  shown_goal_state = state;
  if (!(wins || changed) || !ai_event_lines_on())
    return;
  const stringx who = my_entity ? my_entity->get_name() : stringx("none");
  if (wins)
    ai_event_line("%s wins for %s", current_goal->get_type().unpack_string(), who.c_str());
  if (changed)
    ai_event_line("%s state %d for %s", current_goal->get_type().unpack_string(), state, who.c_str());
}

void ai_interface::run_capsule_alter()
{
  entity* e = my_entity;
  if (!capsule_alter || !e || !e->are_collisions_active())
    return;
  // Crawlers qualify at any distance. Others are tested on squared distance, 75 * 75 = 5625, which
  // avoids a square root.
  const bool near = e->is_visible() && !e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN) &&
                    ((locomotion && locomotion->get_type() == ai_locomotion::CRAWL) ||
                     (e->is_in_active_region() && dist_to_nearest_view_camera_sq(e->get_abs_position()) <=
                                                      capsule_adjust_distance * capsule_adjust_distance));
  if (!near)
  {
    if (capsule_alter->get_mode() != capsule_alter_sys::DISABLED)
      capsule_alter->set_mode(capsule_alter_sys::DISABLED);
    return;
  }
  // The first qualifying frame only switches the mode; adjusting the capsule starts with the next
  // one.
  if (capsule_alter->get_mode() != capsule_alter_sys::DYNAMIC_AVERAGE)
    capsule_alter->set_mode(capsule_alter_sys::DYNAMIC_AVERAGE);
  else
    capsule_alter->adjust_colgeom(false);
  if ((e->are_terrain_collisions_active() || e->are_moving_terrain_only_collisions_active()) && e->physical_ifc())
    e->physical_ifc()->set_force_add_position_increment(true);
}

void ai_interface::update_drop_shadows()
{
  entity* e = my_entity;
  if (drop_shadows.empty() || !e)
    return;
  color32 color{255, 255, 255, 255};
  const bool disabled = os_developer_options::instance &&
                        os_developer_options::instance->get_flag(os_developer_options::DISABLE_SHADOWS);
  // The simple shadow flag overrides the developer switch, but a hero's drop shadows stay hidden
  // either way.
  if (e->is_hero() || (disabled && !(flags2 & flags2_force_simple_shadow)))
  {
    for (const ai_dropshadow& s : drop_shadows)
      s.update(false, color);
    return;
  }
  if (const entity::render_settings* r = e->get_render_settings())
    color.a = r->color.a;
  const bool collisions = e->are_collisions_active();
  // The shadows cast rays down from inside the character, so its own collisions are turned off to
  // keep the rays from hitting it. The earlier setting must be put back afterwards.
  e->set_collisions_active(false, false);
  for (const ai_dropshadow& s : drop_shadows)
    s.update(e->is_visible(), color);
  e->set_collisions_active(collisions, false);
}

void ai_interface::ai_dropshadow::update(bool visible, const color32& color) const
{
  // Both entities are looked up by handle on each call, because either may have gone since the
  // last one.
  entity* shadow_entity = script_handles::find_as<entity>(shadow);
  if (!shadow_entity)
    return;
  entity* n = script_handles::find_as<entity>(node);
  if (!visible || !n)
  {
    shadow_entity->set_visible(false);
    shadow_entity->set_render_color(color);
    return;
  }
  const vector3d p = n->get_abs_position();
  const vector3d up{0.0f, 1.0f, 0.0f};
  vector3d ground = p;
  vector3d normal = up;
  const physical_interface* phys = n->physical_ifc();
  // Uses the ground that physics already knows when the entity stands or is within 3 units of it,
  // which saves a ray. Otherwise a ray goes 1000 units down, and if that finds nothing the shadow
  // stays at the node and lies flat.
  if (phys && phys->is_enabled() && !phys->is_suspended() && phys->is_flagged(physical_interface::GRAVITY) &&
      !phys->is_flagged(physical_interface::ADV_STANDING) &&
      (phys->is_effectively_standing() || std::fabs(phys->get_elevation() - p.y) < 3.0f))
  {
    normal = phys->get_ground_normal();
    // Lifting it 0.01 along the normal keeps the shadow from lying in the same plane as the ground
    // and flickering.
    ground = vector3d{p.x, phys->get_elevation(), p.z} + normal * 0.01f;
  }
  else
  {
    vector3d hit;
    vector3d hit_normal;
    if (find_intersection(p, p - up * 1000.0f, n->get_primary_region(), QUERY_SKIP_CAPSULES | QUERY_TERRAIN |
                                                                           QUERY_ENTITY_COLLISION,
                          &hit, &hit_normal, nullptr, nullptr))
    {
      ground = hit + hit_normal * 0.01f;
      normal = hit_normal;
    }
  }
  vector3d forward = n->get_abs_po().get_facing();
  // A facing almost parallel to the ground normal cannot span a frame with it, so the node's up
  // axis is used instead.
  if (std::fabs(dot(forward, normal)) > 0.9f)
    forward = n->get_abs_po().get_y_facing();
  po place(forward, normal, ground);
  place.fixup();
  // The lower bound keeps the division below away from zero. With a size of 1, a node radius of
  // 0.9 and a shadow radius of 0.2, the scale is 1 * 0.9 / 0.45 = 2.
  const float s = std::max(shadow_entity->get_radius(), 0.45f);
  float r = n->get_radius();
  if (r < 0.5f && n->get_colgeom())
    r = std::max(n->get_colgeom()->get_radius(), 0.5f);
  else if (r < 0.5f)
    r = 0.5f;
  float scale = size * r / s;
  // Written as a negation so that a NaN is caught too. If size is not positive either, the shadow
  // is hidden.
  if (!(scale > 0.0f))
    scale = size;
  const bool shown = scale > 0.0f;
  if (shown)
  {
    place.scale3x3(scale);
    place.set_position(ground);
    shadow_entity->set_rel_po(place);
    shadow_entity->dirty_family(false);
    shadow_entity->po_changed();
    shadow_entity->set_needs_compute_sector(true);
  }
  shadow_entity->set_visible(shown);
  shadow_entity->set_render_color(color);
}
