/*
 * Builds, advances, recycles and tears down the game's entities, and passes named values and
 * script calls on to the parts they are made of. The constructors go through _construct, which
 * registers the entity with the manager, and destruct undoes this in a fixed order. In between,
 * frame_advance drives the sound, damage and physical components, and the get_ifc and set_ifc
 * functions ask the components in turn. An entity can also be reused without being destroyed:
 * release takes it out of the world, and acquire resets it for its next use. The entities share a
 * pair of trail splines, held by a count.
 */
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"

#include "entity/brain_hooks.h"
#include "core/chunk_file.h"
#include "core/developer_options.h"
#include "core/random.h"
#include "entity/animation_interface.h"
#include "entity/box_trigger_interface.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "entity/script_data_interface.h"
#include "entity/sound_interface.h"
#include "entity/time_interface.h"
#include "entity/item.h"
#include "entity/anim/entity_anim.h"
#include "visual/light_manager.h"
#include "visual/visual_rep.h"
#include "visual/vr_pmesh.h"
#include "core/error.h"
#include "script/script.h"
#include "script/vm_thread.h"
#include "geometry/collision_geometry.h"
#include "geometry/cg_mesh.h"
#include "geometry/region.h"
#include "entity/running_world.h"

#include <algorithm>
#include <cfloat>

// The position in this table is the signal's id: register_signals inserts each name with its
// index, and get_signal_name indexes by id. Reordering the names changes the ids that callers
// raise by number.
const char* const entity::entity_signal_names[entity::num_entity_signals] = {
    "entity::ACTIVATED_BY_CHARACTER",
    "entity::DAMAGED",
    "entity::DESTROYED",
    "entity::RADIO_DETONATE",
    "entity::USE_ITEM",
    "entity::ANIM_ACTION",
    "entity::ATTACK_BEGIN",
    "entity::ATTACK_END",
    "entity::ATTACK",
    "entity::FOOTSTEP_L",
    "entity::FOOTSTEP_R",
    "entity::RUMBLE_LOW",
    "entity::RUMBLE_MEDIUM",
    "entity::RUMBLE_HIGH",
    "entity::RUMBLE_STOP",
    "entity::AI_STATE_IDLE",
    "entity::AI_STATE_ALERTED",
    "entity::AI_STATE_COMBAT",
    "entity::AI_STATE_INCREMENT",
    "entity::AI_STATE_DECREMENT",
    "entity::AI_BOSS_SIGNAL_1",
    "entity::AI_BOSS_SIGNAL_2",
    "entity::AI_BOSS_SIGNAL_3",
    "entity::AI_BOSS_SIGNAL_4",
    "entity::GENERIC_SIGNAL_1",
    "entity::GENERIC_SIGNAL_2",
    "entity::GENERIC_SIGNAL_3",
    "entity::GENERIC_SIGNAL_4",
    "entity::GENERIC_SIGNAL_5",
    "entity::FADED_OUT",
    "entity::SCENE_ANIM_FINISHED",
    "entity::SCENE_ANIM_ENDING",
    "entity::BOUNCED",
    "entity::AI_NEW_THREAT",
    "entity::AI_LOST_THREAT",
    "entity::PICKED_UP",
    "entity::PUT_DOWN",
    "entity::BEING_WEBBED",
};

uint32_t entity::visit_key = 0;
uint32_t entity::visit_key2 = 0;
// Counts constructed entities. The first one makes the two shared trail splines and the last one
// destroyed frees them, so motion effects may use them while an entity exists.
int entity::b_spline_ref = 0;
std::unique_ptr<spline> entity::motion_effect_struct::trail_spline;
std::unique_ptr<spline> entity::motion_effect_struct::trail_spline2;

int random_ifl_frame_boost_table[256] = {};
unsigned int g_iflrand_counter = 0;
bool player_shadows_enabled = true;

void init_random_ifl_frame_boost_table()
{
  for (int i = 0; i < 64; ++i)
    random_ifl_frame_boost_table[i] = tarnok::rand() & 63;
}

entity::movement_info::movement_info() = default;
entity::movement_info::~movement_info() = default;

entity::entity(const entity_id& id, unsigned int flags) : entity(id, ENTITY, flags) {}

entity::entity(const entity_id& id, entity_flavor_t flavor, unsigned int flags)
{
  _construct(id, flavor, -1, flags, po_identity_matrix);
}

entity::~entity() { destruct(); }

void entity::_construct(const entity_id& new_id, entity_flavor_t new_flavor, short animation_id, unsigned int new_flags,
                        const po& p)
{
  fill_geometry_hooks();
  id = new_id;
  flavor = new_flavor;
  anim_id = animation_id;
  flags = new_flags;
  bone_idx = -1;
  set_rel_po(p);
  radius = 0.0f;
  // Has to follow the assignment of id, which the lookup uses to choose the boost. Registration
  // with the manager below likewise comes after the id is set.
  info.boost = get_random_ifl_frame_boost();
  if (entity_manager::instance)
    entity_manager::instance->register_entity(this);
  set_in_use(true);
  last_sector_key = FLT_MAX;
  ext_flags = 0;
  lighting_flags = 0;
  // Clears the bit in case new_flags brought it in. An entity that began as suspended would make
  // unsuspend pop an AI disable that was never pushed.
  set_flag(EFLAG_SUSPENDED, false);
  if (b_spline_ref++ == 0)
  {
    motion_effect_struct::trail_spline = std::make_unique<spline>();
    motion_effect_struct::trail_spline2 = std::make_unique<spline>();
  }
}

void entity::destruct()
{
  movement.reset();
  if (b_spline_ref > 0 && --b_spline_ref == 0)
  {
    motion_effect_struct::trail_spline.reset();
    motion_effect_struct::trail_spline2.reset();
  }
  vrep = nullptr;
  // Before the collision geometry goes: the region decides by it which lists to leave.
  remove_from_terrain();
  release_colgeom();
  dispose_items();
  // No tree may be left bound to, or advanced for, an entity that is gone.
  kill_anim_slots();
  if (entity_anim* a = get_attached_anim())
    a->detach();
  adv_ptrs.reset();
  bbox.reset();
  light_set.reset();
  // The component's destructor takes it out of the static lists that find_damageable uses, so area
  // searches stop finding this entity here. The pointers are cleared after deletion because
  // functions such as is_alive test them for null.
  delete damage;
  damage = nullptr;
  destroy_ai_ifc();
  delete animation;
  animation = nullptr;
  delete physical;
  physical = nullptr;
  delete script_data;
  script_data = nullptr;
  delete sound;
  sound = nullptr;
  delete time;
  time = nullptr;
  delete box_trigger;
  box_trigger = nullptr;
  if (entity_manager::instance)
    entity_manager::instance->deregister_entity(this);
}

int entity::get_random_ifl_frame_boost() const
{
  ++g_iflrand_counter;
  // The boost follows from the id, so an entity gets the same one again when acquire asks for it.
  // An id value of 100 picks entry 300 & 255 = 44.
  return random_ifl_frame_boost_table[(id.get_numerical_val() * 3) & 255];
}

void entity::construct_signal_list() { make_signal_list(num_entity_signals); }

const char* entity::get_signal_name(unsigned short signal_id) const
{
  return signal_id < num_entity_signals ? entity_signal_names[signal_id] : "";
}

void entity::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short i = 0; i < num_entity_signals; ++i)
    signal_manager::instance->insert(stringx(entity_signal_names[i]), i);
}

bool entity::get_ifc_num(const pstring& name, float& out)
{
  // The order sets the priority: the first component that knows the name answers, and the rest are
  // not asked. A missing component is skipped, and false means that none knew the name. The casts
  // give the different component types one common type for the list.
  for (generic_interface* c : {static_cast<generic_interface*>(damage), static_cast<generic_interface*>(script_data),
                               static_cast<generic_interface*>(ai_part), static_cast<generic_interface*>(physical),
                               static_cast<generic_interface*>(time)})
    if (c && c->get_ifc_num(name, out))
      return true;
  return false;
}

bool entity::set_ifc_num(const pstring& name, float value)
{
  for (generic_interface* c : {static_cast<generic_interface*>(damage), static_cast<generic_interface*>(script_data),
                               static_cast<generic_interface*>(ai_part), static_cast<generic_interface*>(physical),
                               static_cast<generic_interface*>(time)})
    if (c && c->set_ifc_num(name, value))
      return true;
  return false;
}

bool entity::get_ifc_vec(const pstring& name, vector3d& out)
{
  // The vector and string variants do not ask the time component, unlike the number variants.
  for (generic_interface* c : {static_cast<generic_interface*>(damage), static_cast<generic_interface*>(script_data),
                               static_cast<generic_interface*>(ai_part), static_cast<generic_interface*>(physical)})
    if (c && c->get_ifc_vec(name, out))
      return true;
  return false;
}

bool entity::set_ifc_vec(const pstring& name, const vector3d& value)
{
  for (generic_interface* c : {static_cast<generic_interface*>(damage), static_cast<generic_interface*>(script_data),
                               static_cast<generic_interface*>(ai_part), static_cast<generic_interface*>(physical)})
    if (c && c->set_ifc_vec(name, value))
      return true;
  return false;
}

bool entity::get_ifc_str(const pstring& name, stringx& out)
{
  for (generic_interface* c : {static_cast<generic_interface*>(damage), static_cast<generic_interface*>(script_data),
                               static_cast<generic_interface*>(ai_part), static_cast<generic_interface*>(physical)})
    if (c && c->get_ifc_str(name, out))
      return true;
  return false;
}

bool entity::set_ifc_str(const pstring& name, const stringx& value)
{
  for (generic_interface* c : {static_cast<generic_interface*>(damage), static_cast<generic_interface*>(script_data),
                               static_cast<generic_interface*>(ai_part), static_cast<generic_interface*>(physical)})
    if (c && c->set_ifc_str(name, value))
      return true;
  return false;
}

void entity::frame_advance(float dt)
{
  if (is_visible())
    if (light_manager* lights = get_light_set(); lights && primary_region)
      lights->frame_advance(ambient_of(primary_region), dt, get_flag(EFLAG_RENDERED));
  // The answer is kept so that a timer is judged below only if it was counted down here. The
  // effect is asked for again after the components have run, before its record is dereferenced.
  const bool blurred = is_motion_blurred();
  if (blurred)
    motion_effects()->blur->timer -= dt;
  const bool trailed = is_motion_trailed();
  if (trailed)
    motion_effects()->trail->timer -= dt;
  if (sound)
    sound->frame_advance(dt);
  if (damage)
    damage->frame_advance(dt);
  if (physical && physical->is_enabled() && !physical->is_suspended())
    physical->frame_advance(dt);
  // Both timers are read before either sample resets them: both due, two samples.
  const bool blur_due = blurred && is_motion_blurred() && motion_effects()->blur->timer <= 0.0f;
  const bool trail_due = trailed && is_motion_trailed() && motion_effects()->trail->timer <= 0.0f;
  if (blur_due)
    record_motion();
  if (trail_due)
    record_motion();
}

void entity::copy_flags(const entity& other)
{
  // The bits in own_ext describe this particular entity and stay as they are; the others come from
  // the source. ext_flags is merged before the last call because copy_flags_from_flags reads it to
  // decide on walkability.
  constexpr uint32_t own_ext = EXFLAG_COMPANION_PLACED | 0x100 | EXFLAG_INSTANCE | EXFLAG_CONGLOM_MEMBER |
                               EXFLAG_CLEARED_WHEN_HIDDEN | EXFLAG_PRELOAD;
  ext_flags = (ext_flags & own_ext) | (other.ext_flags & ~own_ext);
  lighting_flags = (lighting_flags & ~1u) | (other.lighting_flags & 1u);
  copy_flags_from_flags(other.flags);
}

void entity::copy_flags_from_flags(unsigned int f)
{
  constexpr uint32_t taken = EFLAG_HAS_VISUAL | EFLAG_VISIBLE | EFLAG_CAST_SHADOW | EFLAG_SHARED_COLMESH |
                             EFLAG_MEMBER_HIDDEN;
  // Replaces just the bits in the mask, clearing those the source lacks. Activity, collision and
  // suspension bits outside the mask keep their values.
  flags = (flags & ~taken) | (f & taken);
  if (get_ext_flag(EXFLAG_WALKABLE_BY_FILE))
    set_walkable(true);
}

void entity::set_created_entity_default_active_status()
{
  // The flavours listed start inactive and wait for something to activate them; a flavour not
  // listed starts active, which includes newly added ones.
  switch (flavor)
  {
  case ENTITY:
  case MARKER:
  case MIC:
  case LIGHT_SOURCE:
  case CONGLOMERATE:
    set_active(false);
    break;
  default:
    set_active(true);
    break;
  }
}

void entity::set_collisions_active(bool on, bool update)
{
  // Without a change nothing is refreshed, even if update is true. A caller that passes false and
  // does change the flag has to see to region_update_poss_collide itself.
  if (on == get_flag(EFLAG_COLLISIONS_ACTIVE))
    return;
  set_flag(EFLAG_COLLISIONS_ACTIVE, on);
  if (update)
    region_update_poss_collide();
}

bool entity::are_character_collisions_active() const
{
  const collision_geometry* g = get_colgeom();
  // Both sides must agree, the entity's flag and its geometry, so an entity without geometry
  // answers false whatever its flag says.
  return get_flag(EFLAG_CHARACTER_COLLISIONS) && g && g->allow_char_collisions();
}

bool entity::are_terrain_collisions_active() const
{
  const collision_geometry* g = get_colgeom();
  return get_flag(EFLAG_TERRAIN_COLLISIONS) && g && g->allow_ter_collisions();
}

bool entity::are_moving_terrain_only_collisions_active() const
{
  const collision_geometry* g = get_colgeom();
  return get_flag(EFLAG_MOVING_TERRAIN_ONLY) && g && g->allow_ter_collisions();
}

void entity::set_visible(bool on)
{
  if (on == is_visible())
    return;
  set_flag(EFLAG_VISIBLE, on);
  // Hiding also drops the flag that lasts only while the entity is shown. On showing, the entity's
  // own light set jumps to the ambient light of its region instead of fading in from an old value.
  if (!on)
    set_ext_flag(EXFLAG_CLEARED_WHEN_HIDDEN, false);
  else if (light_set)
    light_set->force_ambient_finish(ambient_of(primary_region));
  region_update_poss_render();
}

// Skeleton nodes that are no entities are walked through, not shown.
static void set_descendants_visible(const bone* b, bool visible)
{
  for (bone* child = b->link_ifc()->get_first_child(); child; child = child->link_ifc()->get_next_sibling())
  {
    if (child->is_an_entity())
      static_cast<entity*>(child)->set_visible(visible);
    // The walk goes on below plain bones too, so an entity attached to a hand bone, for instance,
    // is still reached.
    set_descendants_visible(child, visible);
  }
}

void entity::set_family_visible(bool visible, bool)
{
  set_visible(visible);
  set_descendants_visible(this, visible);
}

namespace
{
// The animation length of a visual rep whose materials disagree is negative.
bool anim_length_agrees(int n)
{
  if (n >= 0)
    return true;
  warning("The animation length of each material should be the same.");
  return false;
}
} // namespace

void entity::ifl_lock(int frame)
{
  if (vrep)
  {
    // For a length of 10, frames 0 to 9 are accepted and others ignored. The mesh branch stores
    // the number unchecked, with -1 meaning that it plays freely, as ifl_play sets it.
    if (frame >= 0 && frame < vrep->get_anim_length())
      info.set_ifl_frame_locked(frame);
  }
  else if (has_mesh())
    mesh_ifl_frame = frame;
}

void entity::ifl_play()
{
  if (vrep)
  {
    if (!anim_length_agrees(vrep->get_anim_length()))
      return;
    // The boost is computed while info still holds the locked frame; unlocking first would discard
    // that frame before the computation.
    info.compute_boost_for_play(vrep->get_anim_length());
    info.set_ifl_frame_locked(-1);
  }
  else if (has_mesh())
    mesh_ifl_frame = -1;
}

void entity::ifl_pause()
{
  // An animation already locked keeps its frame, so pausing twice does not move it. Otherwise the
  // frame showing now is worked out and locked.
  if (!vrep || info.get_ifl_frame_locked() >= 0)
    return;
  const int n = vrep->get_anim_length();
  if (anim_length_agrees(n))
    ifl_lock(info.time_to_frame(n));
}

void entity::change_visrep(const stringx& name) { vrep = find_visual_rep(name); }

vector3d entity::get_render_scale() const
{
  const render_settings* r = get_render_settings();
  return r ? r->scale : vector3d(1.0f, 1.0f, 1.0f);
}

color entity::get_render_tint() const
{
  const render_settings* r = get_render_settings();
  if (!r)
    return {1.0f, 1.0f, 1.0f, 1.0f};
  // Channels are stored as 0 to 255 and returned as 0 to 1, so 51 becomes 0.2. Without render
  // settings the tint is opaque white.
  return {r->color.r / 255.0f, r->color.g / 255.0f, r->color.b / 255.0f, r->color.a / 255.0f};
}

entity::advanced_entity_ptrs& entity::advanced_ptrs()
{
  if (!adv_ptrs)
    adv_ptrs = std::make_unique<advanced_entity_ptrs>();
  return *adv_ptrs;
}

entity::movement_info& entity::movement_record()
{
  if (!movement)
    movement = std::make_unique<movement_info>();
  return *movement;
}

void entity::set_render_color(color32 c)
{
  auto& adv = advanced_ptrs();
  if (!adv.render)
    adv.render = std::make_unique<render_settings>();
  adv.render->color = c;
}

void entity::set_render_scale(const vector3d& s)
{
  auto& adv = advanced_ptrs();
  if (!adv.render)
    adv.render = std::make_unique<render_settings>();
  adv.render->scale = s;
}

void entity::set_render_zbias(float z)
{
  auto& adv = advanced_ptrs();
  if (!adv.render)
    adv.render = std::make_unique<render_settings>();
  adv.render->zbias = z;
}

void entity::set_colgeom(collision_geometry* g)
{
  // The entity owns its geometry, so the old one is released before the pointer is replaced.
  // Passing null leaves the entity without geometry.
  release_colgeom();
  colgeom = g;
  if (g)
    set_flag(EFLAG_HAS_COLGEOM, true);
}

void entity::release_colgeom()
{
  if (!colgeom)
    return;
  collision_geometry* g = colgeom;
  colgeom = nullptr;
  // The bank is asked as well as the flag, so a flag copied from elsewhere frees no
  // private mesh into the bank.
  auto* mesh_geom = g->get_type() == collision_geometry::MESH ? static_cast<cg_mesh*>(g) : nullptr;
  if (mesh_geom && cg_mesh_bank.ref_count(mesh_geom) > 0)
    cg_mesh_bank.delete_instance(mesh_geom);
  else
    delete g;
}

void entity::suspend()
{
  // The flag keeps pushes and pops paired: two suspends in a row push one disable, and a single
  // unsuspend takes it back.
  if (get_flag(EFLAG_SUSPENDED))
    return;
  set_flag(EFLAG_SUSPENDED, true);
  if (ai)
    g_brain_hooks.push_disable(ai);
}

void entity::unsuspend()
{
  if (!get_flag(EFLAG_SUSPENDED))
    return;
  set_flag(EFLAG_SUSPENDED, false);
  if (ai)
    g_brain_hooks.pop_disable(ai);
}

// An entity without a damage component cannot lose points, so it counts as alive, with 1 of 1 hit
// points in the two queries below.
bool entity::is_alive() const { return !damage || damage->get_hit_points().current > 0; }

float entity::get_hit_points() const { return damage ? static_cast<float>(damage->get_hit_points().current) : 1.0f; }

float entity::get_full_hit_points() const
{
  return damage ? static_cast<float>(damage->get_hit_points().maximum) : 1.0f;
}

bool entity::match_search_flags(int f) const
{
  const auto bits = static_cast<uint32_t>(f);
  // The low bits name kinds, and one match is enough; 0x1 accepts any entity, and no kind bit at
  // all matches nothing. The high bits are conditions that must each hold. 0x40004 thus finds
  // entities that have a damage component and are alive.
  bool match = (bits & 0x1) != 0;
  if (!match && (bits & 0x4))
    match = has_damage_ifc();
  if (!match && (bits & 0x8))
    match = has_physical_ifc();
  if (!match && (bits & 0x2))
    match = has_ai_ifc();
  if (!match && (bits & 0x10))
    match = is_special_target();
  if (!match && (bits & 0x20))
    match = flavor == SWITCH;
  if (!match && (bits & 0x40))
    match = is_a_grenade();
  if (!match)
    return false;

  if ((bits & 0x10000) && !is_visible())
    return false;
  if ((bits & 0x20000) && is_visible())
    return false;
  if ((bits & 0x40000) && !is_alive())
    return false;
  if ((bits & 0x80000) && is_alive())
    return false;
  if ((bits & 0x100000) && !is_active())
    return false;
  if ((bits & 0x200000) && is_active())
    return false;
  // One active region is enough to count as in an active region. An entity in no region therefore
  // fails 0x400000 and passes 0x800000.
  if (bits & (0x400000 | 0x800000))
  {
    bool in_active = false;
    for (const region_node* n : regions)
      if (n && *n->get_data() && (*n->get_data())->is_active())
        in_active = true;
    if ((bits & 0x400000) && !in_active)
      return false;
    if ((bits & 0x800000) && in_active)
      return false;
  }
  return true;
}

// The new component starts from its defaults, so settings of an old one are lost and pointers to
// it become invalid. Callers should use the returned pointer.
template <class T>
static T* replace_component(T*& member, entity* owner)
{
  delete member;
  member = new T(owner);
  return member;
}

animation_interface* entity::create_animation_ifc() { return replace_component(animation, this); }
damage_interface* entity::create_damage_ifc() { return replace_component(damage, this); }
physical_interface* entity::create_physical_ifc() { return replace_component(physical, this); }
script_data_interface* entity::create_script_data_ifc() { return replace_component(script_data, this); }
sound_interface* entity::create_sound_ifc() { return replace_component(sound, this); }

time_interface* entity::create_time_ifc() { return replace_component(time, this); }
box_trigger_interface* entity::create_box_trigger_ifc() { return replace_component(box_trigger, this); }

// The component becomes the entity's to delete, while brain is the pointer handed to the brain
// hooks. destroy_ai_ifc deletes the component alone and clears both.
void entity::adopt_brain(ai_interface* brain, entity_interface* component)
{
  ai = brain;
  ai_part = component;
}

void entity::destroy_ai_ifc()
{
  delete ai_part;
  ai = nullptr;
  ai_part = nullptr;
}

float entity::get_time_dilation() const
{
  // An entity's own time component takes the place of the global dilation; the two are not
  // multiplied here.
  if (time)
    return time->calc_time_dilation();
  return running_world::get_global_time_dilation();
}

vm_thread* entity::spawn_entity_script_function(const stringx& name) const
{
  return name.length() == 0 ? nullptr : start_script_function(name + "(entity)");
}

vm_thread* entity::start_script_function(const stringx& signature) const
{
  if (!script::gso)
    return nullptr;
  // Functions are looked up in lower case with their parameter list, as in open_door(entity).
  // Exactly one argument is pushed, the entity, so the signature has to take one. The push must
  // come between making the thread and executing it.
  stringx full_name = signature;
  full_name.to_lower();
  const int index = script::find_function(full_name);
  if (index < 0)
  {
    warning(get_name() + ": script function '" + full_name + "' not found");
    return nullptr;
  }
  vm_thread* thread = script::gsoi ? script::new_thread(index) : nullptr;
  if (!thread)
    return nullptr;
  // The thread holds the entity by its script handle; spawning changes nothing of it.
  script::push_arg(const_cast<entity*>(this));
  script::exec_thread(false);
  return thread;
}

uint32_t entity::start_script_thread(const stringx& signature, bool run_now) const
{
  const vm_thread* thread = start_script_function(signature);
  if (!thread)
    return 0;
  // The id is read before the thread runs, so the return value does not depend on the thread
  // object outlasting its run. 0 stands for a thread that was not started.
  const uint32_t id = thread->get_id();
  if (run_now)
    script::gsoi->run_single_thread(const_cast<vm_thread*>(thread), false);
  return id;
}

bool entity::script_thread_running(uint32_t id)
{
  // 0 is what start_script_thread returns on failure, so it never counts as running. An id no
  // longer in the list counts as finished.
  if (!script::gsoi || id == 0)
    return false;
  for (const auto& t : script::gsoi->get_threads())
    if (t->get_id() == id)
      return !t->has_ended();
  return false;
}

void entity::acquire(unsigned int new_flags)
{
  // Must come before flags is overwritten: the suspended bit tells unsuspend that an AI disable
  // has to be popped, and losing the bit would leave the AI disabled.
  unsuspend();
  const uint32_t old_flags = flags;
  flags = new_flags;
  info = frame_info();
  info.boost = get_random_ifl_frame_boost();
  set_in_use(true);
  last_sector_key = FLT_MAX;
  if (adv_ptrs && adv_ptrs->render)
    *adv_ptrs->render = render_settings();
  // The new flags replace the old ones, but the visual, visibility, shadow and shared-mesh bits
  // are taken from the previous use. An entity with a visual is then made visible regardless of
  // what was copied.
  copy_flags_from_flags(old_flags);
  if (vrep || has_mesh())
  {
    set_flag(EFLAG_HAS_VISUAL, true);
    if (vrep && vrep->get_kind() == visual_rep::VISREP_PMESH && vrep->is_uv_animated())
      set_flag(EFLAG_ACTIVE, true);
    set_visible(true);
  }
  if (get_colgeom())
  {
    set_flag(EFLAG_HAS_COLGEOM, true);
    set_collisions_active(true, true);
    set_character_collisions_active(true);
    set_terrain_collisions_active(true);
    set_moving_terrain_only_collisions_active(false);
  }
  // The recorded deltas belong to the previous use; marking them invalid keeps them from being
  // read as movement of the new one.
  if (movement)
  {
    movement->frame_delta_valid = false;
    movement->last_frame_delta_valid = false;
  }
  set_ext_flag(EXFLAG_INSTANCE, true);
  set_flag(EFLAG_MAY_MOVE, true);
}

// Takes the entity out of the world but keeps its components, visual, geometry and registration,
// so acquire can put it to use again. Full teardown is destruct's work.
void entity::release()
{
  if (entity_anim* a = get_attached_anim())
    a->detach();
  remove_from_terrain();
  kill_anim_slots();
}

float entity::get_visrep_ending_time() const
{
  return vrep ? vrep->get_ending_time() : 0.0f;
}

void entity::initialize()
{
  for (int i = 0; i < get_num_items(); ++i)
    if (item* it = get_item(static_cast<unsigned int>(i)))
      it->initialize();
}

light_manager* entity::get_light_set() const
{
  // An own set wins; otherwise the search climbs from parent to parent and returns the nearest
  // set. It stops with null at the first parent that is not an entity, even if an entity with
  // lights lies above.
  if (light_set)
    return light_set.get();
  const bone* parent = link_ifc() ? link_ifc()->get_parent() : nullptr;
  const auto* owner = dynamic_cast<const entity*>(parent);
  return owner ? owner->get_light_set() : nullptr;
}

void entity::set_max_lights(unsigned int n)
{
  // Values above 3 are cut to 3, so 8 asks for 3. The set may be inherited, in which case the
  // limit changes for the parent as well.
  if (light_manager* lights = get_light_set())
    lights->set_max_lights(static_cast<int>(std::min(n, 3u)));
}

void entity::optimize()
{
  if (vrep && vrep->get_kind() == VISREP_PMESH)
    static_cast<vr_pmesh*>(vrep)->shrink_memory_footprint();
}

namespace
{
// What the refused colour queries answer.
const color evil_color{0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

// The colour and range functions below report an error and still return, with a colour of zeros or
// a range of 0. The colour queries return a reference, which is why evil_color is a lasting
// constant.
void entity::refuse_light_operation() const { error(get_name() + " is not a light source."); }

const color& entity::get_color() const
{
  refuse_light_operation();
  return evil_color;
}

void entity::set_color(const color&) { refuse_light_operation(); }

const color& entity::get_additive_color() const
{
  refuse_light_operation();
  return evil_color;
}

void entity::set_additive_color(const color&) { refuse_light_operation(); }

float entity::get_near_range() const
{
  refuse_light_operation();
  return 0.0f;
}

void entity::set_near_range(float) { refuse_light_operation(); }

float entity::get_cutoff_range() const
{
  refuse_light_operation();
  return 0.0f;
}

void entity::set_cutoff_range(float) { refuse_light_operation(); }
void entity::add_light_category(int) { refuse_light_operation(); }
void entity::remove_light_category(int) { refuse_light_operation(); }

bool entity::get_distance_fade_ok() const
{
  const bool fading = os_developer_options::instance &&
                      os_developer_options::instance->get_flag(os_developer_options::DISTANCE_FADING);
  return fading && vrep && vrep->get_distance_fade_ok();
}

// Asking for the emitter creates the sound component if there is none, so this query can change
// the entity.
unsigned int entity::get_emitter() { return (sound ? sound : create_sound_ifc())->get_emitter(); }

light_manager* entity::create_light_set()
{
  // An existing set is returned unchanged. Once made, the entity's own set takes precedence over
  // its parent's in get_light_set.
  if (!light_set)
    light_set = refptr<light_manager>(new light_manager);
  return light_set.get();
}
