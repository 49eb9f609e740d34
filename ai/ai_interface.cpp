/*
 * Runs the life of a brain and its dealings with other brains: construction, copying, threats,
 * disabling, and requests for movement, animation and forced looks. Threats, targets, shadows and
 * riding or carrying partners are held as script handles and looked up at each use, so every
 * lookup may come back null. The registry all_ai_interfaces decides when the shared caches exist:
 * the first brain made reserves them and the last one destroyed releases them. Most movement
 * requests walk from a rider to the brain at the end of its riding chain, whose locomotion does
 * the work.
 */
#include "ai/ai_interface.h"
#include "ai/ai_hooks.h"

#include "ai/ai_action.h"
#include "ai/ai_auto_aim.h"
#include "ai/ai_combo_data.h"
#include "ai/ai_goal.h"
#include "ai/ai_links.h"
#include "ai/ai_loco_command.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/animation_interface.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/cached_special_effect.h"
#include "world/capsule_alter_sys.h"
#include "geometry/collision_geometry.h"
#include "entity/entity_factory.h"
#include "entity/entity_pool.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr const char* shadow_entity_name = "items\\entities\\dropshadow";
constexpr unsigned int shadow_flags = 0x81;

entity* entity_of(uint32_t handle) { return script_handles::find_as<entity>(handle); }

// Whether the entity file is on the disc; a missing one is reported by name once per level.
bool entity_file_present(const char* name)
{
  if (file_manager::instance && file_manager::instance->file_exists(filespec(stringx(name) + ".ent"), false))
    return true;
  warning("%s.ent is missing: brains go without it", name);
  return false;
}

// The effect object is made even when its entity file is missing; only the filling of its cache is
// skipped. The caller owns the result.
cached_special_effect* make_melee_effect(const char* name, float lifetime, int cache)
{
  auto* fx = new cached_special_effect;
  fx->effect_name = name;
  fx->lifetime = lifetime;
  fx->cache_size = cache;
  if (entity_file_present(name))
    fx->fill_cache();
  return fx;
}

} // namespace

// An entity without a pool is destroyed by the world; a pooled one goes back through the entity
// maker. EXFLAG_POOL_FREE marks an entity that already lies free in its pool, and the test keeps
// it from being released twice.
void give_back_entity(entity* e)
{
  if (!e || !g_world_ptr)
    return;
  if (!e->get_owning_pool())
    g_world_ptr->destroy_entity(e);
  else if (g_entity_maker && !e->get_ext_flag(EXFLAG_POOL_FREE))
    g_entity_maker->release_entity(e);
}

namespace
{
entity* acquire_shadow()
{
  return g_entity_maker && g_world_ptr ? g_entity_maker->acquire_entity(stringx(shadow_entity_name), shadow_flags)
                                       : nullptr;
}

// A shadow's entity is the shared one the first brain loaded, if it was there.
bool shadow_entity_available = false;
} // namespace

entity* ai_interface::ai_threat::get_entity() const { return entity_of(target); }

// Null also when the threat is an entity without a brain. Such a threat is still valid, but it has
// no attacker list to keep in step.
ai_interface* ai_interface::ai_threat::get_brain() const
{
  entity* e = get_entity();
  return e ? e->ai_ifc() : nullptr;
}

// The constructor calls this when it finds the registry empty, so it can run again after the last
// brain has gone and a new one is made.
void ai_interface::reserve_shared()
{
  ai_action::reserve_ai_caches();
  ai_loco_command::reserve_ai_caches();
  ai_sense::init_que();
  if (!large_melee_hit_fx)
    large_melee_hit_fx = make_melee_effect("fx\\tkgothitreactb", 0.15f, 3);
  if (!small_melee_hit_fx)
    small_melee_hit_fx = make_melee_effect("fx\\tkgothitreacta", 0.1f, 6);
  // The answer is kept in the flag, so add_drop_shadow needs no file test of its own.
  shadow_entity_available = g_entity_maker && g_world_ptr && entity_file_present(shadow_entity_name);
  if (!shadow_entity_available)
    return;
  // Loaded once and handed straight back: the first of its pool stays as the template.
  if (entity* s = acquire_shadow())
  {
    s->set_visible(false);
    const entity_pool* pool = s->get_owning_pool();
    // With more than one entity in the pool this one can go back for reuse. When it is the only
    // one, or has no pool, it is kept, hidden and taken out of the world's processing.
    if (pool && pool->get_entities().size() > 1)
      g_entity_maker->release_entity(s);
    else
      g_world_ptr->remove_entity_from_world_processing(s);
  }
}

void ai_interface::release_shared()
{
  ai_action::release_ai_caches();
  ai_loco_command::release_ai_caches();
  ai_sense::destroy_que();
  delete small_melee_hit_fx;
  delete large_melee_hit_fx;
  // The pointers must be nulled: reserve_shared makes an effect only where its pointer is null, so
  // a later first brain would otherwise go on with a deleted one.
  small_melee_hit_fx = nullptr;
  large_melee_hit_fx = nullptr;
  shadow_entity_available = false;
}

ai_interface::ai_interface(entity* owner)
    : entity_interface(owner), radio(this), voice_box(this), eyes(this), ears(this)
{
  install_brain_hooks();
  // Has to be tested before the push below, since an empty registry is what marks this brain as
  // the first.
  if (all_ai_interfaces.empty())
    reserve_shared();
  all_ai_interfaces.push_back(this);
  note_sides_changed();
  // Random starts keep brains made in the same frame from running their countdowns in step. With
  // random() between 0 and 1 the bark timer starts between 5 - 2 = 3 and 5 + 2 = 7.
  threat_countdown = 0.5f * tarnok::random();
  bark_timer = 5.0f + 2.0f * (2.0f * tarnok::random() - 1.0f);
  attackers.reserve(3);
  fear_countdown = 0.25f * tarnok::random();
  goals.reserve(10);
  auto disable = std::make_unique<disable_ai_goal>(this);
  // The goals list owns this goal; disable_goal is a second, plain pointer by which copy
  // recognises it. It is pushed before any other goal can be added, which makes it element 0.
  disable_goal = disable.get();
  goals.push_back(std::move(disable));
  aimers.reserve(6);
  if (owner)
    owner->set_flag(EFLAG_MAY_MOVE, true);
}

ai_interface::~ai_interface()
{
  // Comes first, while the grapple and vehicle interfaces that hold the links still exist.
  unlink_partners();
  std::erase(all_ai_interfaces, this);
  note_sides_changed();
  // Nobody keeps pointing at a brain that is gone.
  drop_threat();
  // drop_threat takes this brain out of its present threat's attacker list; this sweep takes it
  // out of any other list that still names it.
  for (ai_interface* other : all_ai_interfaces)
    std::erase(other->attackers, this);
  locomotion.reset();
  disable_goal = nullptr;
  // Both point into goals, so they are cleared before the goals are destroyed and cannot be
  // followed to a dead goal meanwhile.
  current_goal = forced_goal = nullptr;
  goals.clear();
  aimers.clear();
  capsule_alter.reset();
  combo_data.reset();
  grapple_ifc.reset();
  vehicle_ifc.reset();
  for (const ai_dropshadow& s : drop_shadows)
    give_back_entity(entity_of(s.shadow));
  // Comes after the goals and the locomotion are gone, because the caches released here serve
  // actions and locomotion commands.
  if (all_ai_interfaces.empty())
    release_shared();
}

// Takes over the source's set-up but not its running state, such as the current goal and threat.
// Goals, aimers and drop shadows are appended to what is here, not replaced, so copying twice into
// one brain would double them. The source must not be null.
void ai_interface::copy(const ai_interface* source)
{
  goals.reserve(source->goals.size());
  // The constructor has already given this brain its own disable goal, so the source's is passed
  // over.
  for (const auto& g : source->goals)
    if (g.get() != source->disable_goal)
      goals.emplace_back(g->make_copy(this));
  for (const auto& a : source->aimers)
  {
    aimers.emplace_back(a->make_copy(this));
    // The new aimer starts inactive, whatever state the source's aimer is in.
    aimers.back()->set_active(false);
  }
  for (const ai_dropshadow& s : source->drop_shadows)
  {
    entity* node = my_entity;
    const entity* source_node = entity_of(s.node);
    // A shadow under a member of the source's conglomerate goes to the member of the same node
    // name here. In the other cases the node stays this brain's own entity, which add_drop_shadow
    // also takes for a null node.
    if (source_node && source_node != source->my_entity && my_entity && my_entity->is_a_conglomerate() &&
        source->my_entity && source->my_entity->is_a_conglomerate())
      node = static_cast<conglomerate*>(my_entity)->get_member(
          static_cast<conglomerate*>(source->my_entity)->get_member_nodename(source_node));
    add_drop_shadow(node, s.size);
  }
  if (source->locomotion)
    locomotion.reset(source->locomotion->make_copy(this));
  team = source->team;
  enemy_mask = source->enemy_mask;
  note_sides_changed();
  threat_period = source->threat_period;
  // A fresh random point within the copied period, so that brains copied from one source do not
  // count down together.
  threat_countdown = threat_period * tarnok::random();
  melee_distance = source->melee_distance;
  eyes.copy(source->eyes);
  ears.copy(source->ears);
  voice_box.copy(source->voice_box);
  radio.copy(source->radio);
  if (source->capsule_alter)
    create_capsule_alter()->copy(source->capsule_alter.get());
  else
    capsule_alter.reset();
  // The bit is cleared here first and then taken from the source, so a clear bit is copied as well
  // as a set one, and the other bits keep their values. The flags below are merged in the same
  // way.
  flags2 = (flags2 & ~flags2_force_simple_shadow) | (source->flags2 & flags2_force_simple_shadow);
  constexpr uint32_t copied = flag_cosmetic | flag_detector;
  flags = (flags & ~copied) | (source->flags & copied);
  // Where the source has no combo data, grapple interface, vehicle interface or locomotion, this
  // brain keeps what it has; capsule_alter, by contrast, is reset to match.
  if (source->combo_data)
    combo_data = std::make_unique<ai_combo_data>(*source->combo_data);
  if (source->grapple_ifc)
    create_grapple_ifc()->copy(*source->grapple_ifc);
  if (source->vehicle_ifc)
    create_vehicle_ifc()->copy(*source->vehicle_ifc);
  // The source's pointer belongs to the source's goals, so the goal is found again by type among
  // this brain's own. This must come after the goals are copied, and gives null when none has that
  // type.
  forced_goal = source->forced_goal ? get_goal(source->forced_goal->get_type()) : nullptr;
  visibility_mod = source->visibility_mod;
  visibility_factor = source->visibility_factor;
  target_priority = source->target_priority;
}

void ai_interface::destroy_all_ai_interfaces()
{
  // Destroying a brain takes it out of the registry, so the loop always starts again from the
  // front instead of holding an iterator. A brain that its entity still names is destroyed through
  // that entity; any other is deleted directly.
  while (!all_ai_interfaces.empty())
  {
    ai_interface* first = all_ai_interfaces.front();
    if (entity* e = first->my_entity; e && e->ai_ifc() == first)
      e->destroy_ai_ifc();
    else
      delete first;
  }
}

ai_goal* ai_interface::add_goal(std::unique_ptr<ai_goal> g)
{
  goals.push_back(std::move(g));
  // The pointer stays good when the list grows, since it leads to the goal itself and not to the
  // list's element. The list keeps ownership.
  return goals.back().get();
}

ai_auto_aim* ai_interface::add_aimer(std::unique_ptr<ai_auto_aim> a)
{
  aimers.push_back(std::move(a));
  return aimers.back().get();
}

bool ai_interface::add_drop_shadow(entity* node, float size)
{
  if (!node)
    node = my_entity;
  entity* shadow = shadow_entity_available ? acquire_shadow() : nullptr;
  if (!node || !shadow)
    return false;
  // From here the brain is responsible for the shadow entity: the destructor finds it by this
  // handle and gives it back.
  drop_shadows.push_back({script_handles::of(node), script_handles::of(shadow), size});
  return true;
}

ai_goal* ai_interface::get_goal(const pstring& type) const
{
  for (const auto& g : goals)
    if (g->get_type() == type)
      return g.get();
  return nullptr;
}

ai_auto_aim* ai_interface::get_aimer(const pstring& id) const
{
  for (const auto& a : aimers)
    if (a->get_id() == id)
      return a.get();
  return nullptr;
}

void ai_interface::set_current_path_graph(path_graph* g)
{
  if (!locomotion)
    return;
  // The path is cleared while the locomotion still has the old graph, so no path laid on one graph
  // is followed on another.
  locomotion->clear_path();
  locomotion->graph = g;
}

path_graph* ai_interface::get_current_path_graph() const { return locomotion ? locomotion->graph : nullptr; }

grapple_interface* ai_interface::create_grapple_ifc()
{
  // Made on first use and returned unchanged afterwards, so calling this again loses no links.
  if (!grapple_ifc)
    grapple_ifc = std::make_unique<grapple_interface>();
  return grapple_ifc.get();
}

vehicle_interface* ai_interface::create_vehicle_ifc()
{
  if (!vehicle_ifc)
    vehicle_ifc = std::make_unique<vehicle_interface>();
  return vehicle_ifc.get();
}

stringx ai_interface::get_grapple_name() const { return grapple_ifc ? grapple_ifc->name : stringx(); }
stringx ai_interface::get_vehicle_name() const { return vehicle_ifc ? vehicle_ifc->name : stringx(); }

capsule_alter_sys* ai_interface::create_capsule_alter()
{
  if (!capsule_alter)
    capsule_alter = std::make_unique<capsule_alter_sys>(my_entity);
  return capsule_alter.get();
}

// The low 8 bits of team are an id, the higher ones group bits. Brains with the same nonzero id
// are not enemies; otherwise one shared bit between the other's groups and enemy_mask is enough.
// With team 0x0102, enemy_mask 0x0200 and the other's team 0x0203, the ids 2 and 3 differ and
// 0x0200 remains, so the answer is true. Only this brain's mask counts, so the other may answer
// differently.
bool ai_interface::is_enemy(const ai_interface* other) const
{
  const uint32_t id = team & 0xFFu;
  if (!other || (id != 0 && id == (other->team & 0xFFu)))
    return false;
  return (other->team & enemy_mask & ~0xFFu) != 0;
}

void ai_interface::set_target_priority(float priority, bool pass_on)
{
  target_priority = priority;
  if (pass_on && my_entity && my_entity->damage_ifc())
    my_entity->damage_ifc()->set_target_priority(priority, false);
}

// Keeps both ends of the link in step: the old threat's brain loses this attacker before the new
// one gains it. Setting the same threat again also starts its record afresh, since drop_threat
// resets all of it.
void ai_interface::set_current_threat(entity* e)
{
  drop_threat();
  current_threat.target = script_handles::of(e);
  if (ai_interface* brain = current_threat.get_brain())
    brain->add_attacker(this);
}

void ai_interface::drop_threat()
{
  // Has to come before the reset below, which forgets the handle that leads to the threat's brain.
  if (ai_interface* brain = current_threat.get_brain())
    brain->remove_attacker(this);
  current_threat = ai_threat{};
}

entity* ai_interface::get_desired_threat() const { return entity_of(desired_threat); }
void ai_interface::set_desired_threat(entity* e) { desired_threat = script_handles::of(e); }
entity* ai_interface::get_attack_target() const { return entity_of(attack_target); }
void ai_interface::set_attack_target(entity* e) { attack_target = script_handles::of(e); }

// Disables are counted, so overlapping ones each need their own pop_disable. The forced order to
// go to its own position replaces the destination; the distance is 0, so unless the character is
// carried, goto_position marks it as arrived at once.
void ai_interface::push_disable()
{
  ++disable_count;
  if (my_entity)
    goto_position(my_entity->get_abs_position(), 25.0f, true, false, true);
}

namespace
{
// Calls f for the brains in the registry, leaving out cosmetic ones unless include_cosmetic is
// set; a hero's brain is taken even when cosmetic. The copied list holds plain pointers, so f must
// not destroy a brain that is still to come.
template <class F>
void for_each_disabled_brain(bool include_cosmetic, F f)
{
  // A copy: disabling a brain may not change the registry, but a caller's frame might.
  const std::vector<ai_interface*> brains = ai_interface::get_all();
  for (ai_interface* ai : brains)
    if (include_cosmetic || !ai->is_cosmetic() || (ai->get_my_entity() && ai->get_my_entity()->is_hero()))
      f(*ai);
}
} // namespace

void ai_interface::push_disable_all(bool include_cosmetic)
{
  ++disable_all_count;
  for_each_disabled_brain(include_cosmetic, [](ai_interface& ai) { ai.push_disable(); });
}

// Needs the same include_cosmetic as the matching push_disable_all, or the cosmetic brains' counts
// no longer balance.
void ai_interface::pop_disable_all(bool include_cosmetic)
{
  if (disable_all_count > 0)
    --disable_all_count;
  for_each_disabled_brain(include_cosmetic, [](ai_interface& ai) { ai.pop_disable(); });
}

// Walks from this brain through get_vehicle_slave to the one that rides nothing further, and
// returns it. pass is asked about each brain on the way, and one refusal ends the walk with null.
// For a rider on a mount it is called with (rider, 0) and (mount, 1), and the mount is returned.
template <class F>
ai_interface* ai_interface::riding_chain_end(F&& pass) const
{
  // Only the search is const: the brain found serves the request.
  auto* brain = const_cast<ai_interface*>(this);
  // The limit is what ends a chain that loops back on itself; without it the walk would not stop.
  for (int depth = 0; depth < max_riding_depth; ++depth)
  {
    if (!pass(*brain, depth))
      return nullptr;
    ai_interface* ridden = brain->get_vehicle_slave();
    if (!ridden)
      return brain;
    brain = ridden;
  }
  // The flag holds this to one report, since movement requests can come every frame.
  if (!riding_chain_reported)
    error("The riding chain of %s is deeper than %d brains or loops back: its movement requests are refused",
          my_entity ? my_entity->get_name().c_str() : "", max_riding_depth);
  riding_chain_reported = true;
  return nullptr;
}

// With carried_refuses, a brain anywhere on the chain that is held by a grapple owner blocks the
// request. Facing, jockeying and begin_drive ask for that; stopping, braking and the queries do
// not, so a carried character can still be halted and asked about.
ai_interface* ai_interface::mover(bool carried_refuses) const
{
  return riding_chain_end(
      [carried_refuses](const ai_interface& brain, int) { return !carried_refuses || !brain.get_grapple_owner(); });
}

bool ai_interface::goto_position(const vector3d& point, float radius, bool run, bool use_path, bool force)
{
  // Each brain that is passed gets its reached flag, not only the one that moves, so a rider's
  // goals also learn of the arrival. Squares are compared to save a root: radius 25 means a
  // squared distance of at most 625.
  ai_interface* last = riding_chain_end([&point, radius](ai_interface& brain, int) {
    if (brain.get_grapple_owner())
      return false;
    if (brain.my_entity)
      brain.set_reached_dest((brain.my_entity->get_abs_position() - point).length2() <= radius * radius);
    return true;
  });
  if (!last)
    return false;
  // Without locomotion nothing moves, yet the request counts as accepted; false is for a carried
  // brain, a chain that is too deep or a refusal by the locomotion.
  return last->locomotion ? last->locomotion->set_destination(point, radius, run, use_path, force) : true;
}

void ai_interface::stop_movement(bool force)
{
  ai_interface* last = mover(false);
  if (!last || !last->locomotion || !last->my_entity)
    return;
  // Stops by making the mover's present position its destination, without a path and with its
  // running state kept. Jockeying is ended by a call of its own below.
  last->locomotion->set_destination(last->my_entity->get_abs_position(), 100.0f, last->locomotion->is_running(),
                                    false, force);
  last->locomotion->stop_jockey();
}

bool ai_interface::face_point(const vector3d& p, float speed_mod)
{
  ai_interface* last = mover(true);
  return last && last->locomotion && last->locomotion->set_facing_point(p, speed_mod);
}

bool ai_interface::face_dir(const vector3d& dir, float speed_mod)
{
  ai_interface* last = mover(true);
  return last && last->locomotion && last->locomotion->set_facing(dir, speed_mod);
}

void ai_interface::jockey_to(const vector3d& p)
{
  ai_interface* last = mover(true);
  if (last && last->locomotion)
    last->locomotion->jockey_to(p);
}

void ai_interface::jockey_dir_time(const vector3d& dir, float time)
{
  ai_interface* last = mover(true);
  if (last && last->locomotion)
    last->locomotion->jockey_dir_time(dir, time);
}

void ai_interface::begin_drive(bool run)
{
  ai_interface* last = mover(true);
  if (last && last->locomotion)
    last->locomotion->begin_drive(run);
}

void ai_interface::set_drive_dir(const vector3d& dir)
{
  // Unlike begin_drive this is not refused while carried, so a drive already begun can still be
  // steered.
  ai_interface* last = mover(false);
  if (last && last->locomotion)
    last->locomotion->set_drive_dir(dir);
}

float ai_interface::get_xz_rotation_to_point(const vector3d& p) const
{
  const ai_interface* last = mover(false);
  // When the chain yields no mover, the angle is measured from this brain's own entity.
  if (!last)
    last = this;
  if (last->locomotion)
    return last->locomotion->get_xz_rotation_to_point(p);
  const entity* e = last->my_entity;
  if (!e)
    return 0.0f;
  // The difference of two yaws can exceed half a turn, so it is wrapped: 3.0 - (-3.0) = 6.0
  // radians is the same turn as about -0.28.
  return wrap_angle(yaw_of(p - e->get_abs_position()) - yaw_of(e->get_abs_po().get_facing()));
}

bool ai_interface::xz_facing_point(const vector3d& p, float tolerance) const
{
  const ai_interface* last = mover(false);
  if (last && last->locomotion)
    return last->locomotion->xz_facing_point(p, tolerance);
  // The tolerance is the full width of the cone, with half of it on each side: at 0.5 an angle of
  // 0.2 passes and one of 0.3 does not.
  return std::fabs((last ? last : this)->get_xz_rotation_to_point(p)) <= 0.5f * tolerance;
}

void ai_interface::apply_rotation(float angle, bool force)
{
  // A brain on the chain refuses the turn until the animation in this slot has finished.
  constexpr int yaw_lock_slot = 12;
  // Only the first brain may be forced: it hands the turn on unforced.
  ai_interface* last = riding_chain_end([force](const ai_interface& brain, int depth) {
    return !brain.get_grapple_owner() && brain.my_entity &&
           ((force && depth == 0) || brain.my_entity->anim_finished(yaw_lock_slot));
  });
  if (!last)
    return;
  // The locomotion takes the turn when there is one. Otherwise an entity without a parent is
  // turned about the vertical, and one with a parent about its own absolute position. my_entity
  // needs no test, as the walk above passes only brains that have one.
  if (last->locomotion)
    last->locomotion->apply_rotation(angle);
  else if (!last->my_entity->has_parent())
    rotate_about_vertical(*last->my_entity, angle);
  else
  {
    po turn;
    turn.set_rotate_y(angle);
    turn_about_pivot(*last->my_entity, turn, last->my_entity->get_abs_position());
  }
}

namespace
{
// The locomotion of the brain that serves a request that a carried brain may make.
ai_locomotion* served_locomotion(const ai_interface* last) { return last ? last->get_locomotion() : nullptr; }
} // namespace

void ai_interface::stop_jockey()
{
  if (ai_locomotion* l = served_locomotion(mover(false)))
    l->stop_jockey();
}

bool ai_interface::is_jockeying() const
{
  const ai_locomotion* l = served_locomotion(mover(false));
  return l && l->is_jockeying();
}

float ai_interface::get_patrol_radius() const
{
  const ai_locomotion* l = served_locomotion(mover(false));
  return l ? l->get_patrol_radius() : 0.0f;
}

float ai_interface::path_distance2(const vector3d& p) const
{
  const ai_interface* last = mover(false);
  if (last && last->locomotion)
    return last->locomotion->path_distance2(p);
  // Without locomotion the straight line stands in for the path, squared as well, so callers can
  // compare both with a squared radius. Without an entity the answer is 0, which reads as already
  // there.
  const entity* e = (last ? last : this)->my_entity;
  return e ? (p - e->get_abs_position()).length2() : 0.0f;
}

void ai_interface::invalidate_path_cell()
{
  // Acts on this brain's own locomotion and does not follow the riding chain.
  if (locomotion)
    locomotion->invalidate_path_cell();
}

void ai_interface::end_drive()
{
  if (ai_locomotion* l = served_locomotion(mover(false)))
    l->end_drive();
}

bool ai_interface::is_driving() const
{
  const ai_locomotion* l = served_locomotion(mover(false));
  return l && l->is_driving();
}

void ai_interface::engage_newtonian_physics(bool on)
{
  // Refused while a brain on the chain is carried, for switching off as well as on.
  if (ai_locomotion* l = served_locomotion(mover(true)))
    l->engage_newtonian_physics(on);
}

bool ai_interface::newtonian_physics_engaged() const
{
  const ai_locomotion* l = served_locomotion(mover(false));
  return l && l->newtonian_physics_engaged();
}

unsigned int ai_interface::set_thruster(unsigned int id, const vector3d& dir, float force, float time)
{
  ai_locomotion* l = served_locomotion(mover(false));
  return l ? l->set_thruster(id, dir, force, time) : 0;
}

void ai_interface::engage_brakes(float brake)
{
  if (ai_locomotion* l = served_locomotion(mover(false)))
    l->engage_brakes(brake);
}

void ai_interface::disengage_brakes()
{
  if (ai_locomotion* l = served_locomotion(mover(false)))
    l->disengage_brakes();
}

void ai_interface::kill_loco_velocity()
{
  if (ai_locomotion* l = served_locomotion(mover(false)))
    l->kill_velocity();
}

float ai_interface::get_velocity() const
{
  const ai_locomotion* l = served_locomotion(mover(false));
  return l ? l->get_velocity() : 0.0f;
}

namespace
{
// Null when the handle finds no entity or the entity has no brain. Such a link reads as no
// partner, so a riding chain simply ends there.
ai_interface* linked_brain(uint32_t handle)
{
  entity* e = entity_of(handle);
  return e ? e->ai_ifc() : nullptr;
}
} // namespace

ai_interface* ai_interface::get_grapple_owner() const { return grapple_ifc ? linked_brain(grapple_ifc->owner) : nullptr; }
ai_interface* ai_interface::get_grapple_slave() const { return grapple_ifc ? linked_brain(grapple_ifc->slave) : nullptr; }
ai_interface* ai_interface::get_vehicle_slave() const { return vehicle_ifc ? linked_brain(vehicle_ifc->slave) : nullptr; }
ai_interface* ai_interface::get_vehicle_driver() const { return vehicle_ifc ? linked_brain(vehicle_ifc->driver) : nullptr; }

// Lets the entity's animation interface choose a file for the name, adjusts play_flags by the
// chosen variant's flags and plays the file in the slot. variant_flags is written only once that
// interface has been asked, so it keeps its old value when there is no entity or no interface.
bool ai_interface::play_animation(const pstring& name, int slot, unsigned int play_flags, int* variant_flags,
                                  bool kill_if_missing, int* damage)
{
  // Set before the first exit, so the caller can read it after any failure.
  if (damage)
    *damage = 0;
  if (!my_entity || !my_entity->animation_ifc())
    return false;
  int v = 0;
  const stringx file =
      my_entity->animation_ifc()->extract_random_anim_info_id_map_anim(name, damage, nullptr, nullptr, &v);
  if (variant_flags)
    *variant_flags = v;
  if (!file.length())
  {
    // Without a file the slot's present animation plays on, unless the caller asked for it to be
    // ended.
    if (kill_if_missing)
      my_entity->kill_anim(slot);
    return false;
  }
  if (v & 0x04000000)
    play_flags |= 0x2;
  if (v & 0x08000000)
    play_flags |= 0x800;
  // Tested last, so it wins over the flag above and over the caller's own 0x800. With v =
  // 0x18000000 and play_flags 0x1, the flags become 0x801 and then 0x1 again.
  if (v & 0x10000000)
    play_flags &= ~0x800u;
  // A track that could not be played is no success: callers go on to pose its tree.
  return my_entity->play_anim(slot, file, 0.0f, play_flags, -1) != nullptr;
}

bool ai_interface::has_eligible_animation() const
{
  if (!my_entity || !g_world_ptr)
    return false;
  // Slots 0 to 14 are asked in turn, and the first eligible one settles the answer.
  for (int slot = 0; slot <= 14; ++slot)
    if (g_world_ptr->eligible_for_frame_advance(my_entity->get_anim_tree(slot)))
      return true;
  return false;
}

void ai_interface::set_aimer_active(const pstring& id, bool on)
{
  if (ai_auto_aim* a = get_aimer(id))
    a->set_active(on);
}

void ai_interface::force_lookat(entity* target, bool cosmetic)
{
  // A null target leaves the present look as it is.
  if (target)
    force_lookat_point(calculate_chest_pos(target, true), cosmetic);
}

void ai_interface::force_lookat_point(const vector3d& p, bool cosmetic)
{
  if (ai_auto_aim* a = get_aimer(head_aimer))
  {
    // flag_head_forced_off has the last word: the aimer still receives the point but stays
    // inactive.
    a->set_active(!get_flag(flag_head_forced_off));
    a->set_cosmetic(cosmetic);
    a->set_target(p);
  }
  // Set even when there is no head aimer; end_forced_look goes by this flag and not by the aimer.
  set_flag(flag_head_forced_on, true);
}

void ai_interface::end_forced_look()
{
  // Without this test an aimer made cosmetic by other means would lose that state here.
  if (!get_flag(flag_head_forced_on))
    return;
  // Only the cosmetic mark is taken back; the aimer keeps its target and its active state.
  if (ai_auto_aim* a = get_aimer(head_aimer))
    a->set_cosmetic(false);
  set_flag(flag_head_forced_on, false);
}
