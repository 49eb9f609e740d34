/*
 * Binds the nodes of a track tree to an entity and its bones and poses them each frame, from one
 * track tree or a weighted blend of two. A construct switches off the old bindings, walks tracks
 * and entity together to fill new ones, then attaches them, subject to the priority of what each
 * entity already plays. Each frame the time controls move first; the bindings then sample their
 * tracks at those times, write relative poses, pass on root motion and raise signals. Bindings
 * outlive a rebuild, so the active flag, not presence in a list, says which ones count.
 */
#include "entity/anim/entity_anim.h"

#include "core/developer_options.h"
#include "entity/anim/ett_manager.h"
#include "entity/anim_id_manager.h"
#include "entity/entity.h"
#include "core/error.h"

#include <algorithm>
#include <cmath>

// Optional hook: while it is null the sector step after posing is left out.
void (*anim_compute_sector)(entity& e) = nullptr;

namespace
{
constexpr unsigned int reverse_looping = ANIM_REVERSE | ANIM_LOOPING;

entity* as_entity(bone* b) { return b && b->is_an_entity() ? static_cast<entity*>(b) : nullptr; }

entity* parent_of(const entity* e) { return e->link_ifc() ? as_entity(e->link_ifc()->get_parent()) : nullptr; }

entity* first_child_of(const entity* e) { return e->link_ifc() ? as_entity(e->link_ifc()->get_first_child()) : nullptr; }

entity* next_sibling_of(const entity* e) { return e->link_ifc() ? as_entity(e->link_ifc()->get_next_sibling()) : nullptr; }

bool takes_root_motion(const entity* e)
{
  // A bone never gets a frame delta, nor does an entity without a brain, physics or collision
  // geometry.
  return e->get_bone_idx() < 0 && (e->has_ai_ifc() || e->has_physical_ifc() || e->get_colgeom());
}

// The movement of this frame: the change of world transform, its translation the plain
// difference of the two positions.
void hand_over_root_motion(entity* mover, entity* parent_source, const po& rel, const po& oldpo, float dt)
{
  po npo = rel;
  if (entity* parent = parent_of(parent_source))
    npo = rel * parent->get_abs_po();
  const po old_inverse = oldpo.inverse();
  // The product's own translation would also depend on the old rotation, so it is replaced: a move
  // from (10,0,0) to (10,0,1) gives (0,0,1) whichever way the entity faced.
  po fdpo = npo * old_inverse;
  fdpo.set_position(npo.get_position() - oldpo.get_position());
  mover->set_frame_delta(fdpo, dt);
}

// Signals of a bone go to the entity that owns it.
entity* signal_target(entity* e)
{
  while (e->get_bone_idx() >= 0)
  {
    entity* parent = parent_of(e);
    if (!parent)
      break;
    e = parent;
  }
  return e;
}

bool no_anim_warnings()
{
  return os_developer_options::instance &&
         os_developer_options::instance->get_flag(os_developer_options::NO_ANIM_WARNINGS);
}

stringx track_name(short id)
{
  return anim_id_manager::instance ? anim_id_manager::instance->get_name(id) : stringx("NO_ID");
}
}  // namespace

bool entity::attach_anim(entity_anim* a)
{
  entity_anim* current = get_attached_anim();
  // Equal priority displaces: a new 5 replaces a running 5, but a running 6 refuses it.
  if (current && current != a && current->priority > a->priority)
    return false;
  // The old binding must let go before the new pointer is stored, because letting go sets the
  // entity's pointer to null.
  if (current && current != a)
    current->detach();
  advanced_ptrs().attached_anim = a;
  return true;
}

void entity::detach_anim()
{
  if (adv_ptrs)
    adv_ptrs->attached_anim = nullptr;
}

// Clears the entity's pointer to this binding, so the entity must still exist when an attached
// binding is destroyed.
entity_anim::~entity_anim() { detach(); }

void entity_anim::skip_passed_signals()
{
  if (signals)
    signals->skip_passed_signals();
}

bool entity_anim::attach(const anim_control_t& control)
{
  if (is_attached() || !ent || !ent->attach_anim(this))
    return false;
  tween_duration = 0;
  tween_elapsed = 0;
  // Only the rotation is eased in. Position and scale take the track's values from the first
  // frame.
  if (control.has(ANIM_TWEEN) && has_active_prs() && prs->has_rotation() && ent->is_conglom_member())
  {
    po current = ent->get_rel_po();
    current.set_position({0, 0, 0});
    current.fixup();
    tween_start = current.get_quaternion();
    tween_duration = 0.3f;
    if (!control.has(ANIM_LOOPING))
    {
      // A track about to end gets a shorter tween: with 0.1 seconds left it lasts 0.1, with 0.4
      // left 0.2, with 1.0 left 0.25, and from 1.2 on the full 0.3. A looping one keeps 0.3.
      const float r = std::max(control.end - control.time, 0.0f);
      if (r < 0.2f)
        tween_duration = r;
      else if (r < 0.6f)
        tween_duration = 0.5f * r;
      else if (r < 1.2f)
        tween_duration = 0.25f * r;
    }
  }
  set_flag(ANIM_ATTACHED);
  return true;
}

void entity_anim::let_go()
{
  clear_flag(ANIM_ATTACHED);
  if (ent)
    ent->detach_anim();
  tween_elapsed = 0;
  tween_duration = 0;
}

void entity_anim::detach()
{
  // The test matters: a binding that was displaced or refused must not clear the pointer, which
  // may now belong to another animation.
  if (is_attached())
    let_go();
}

// A binding left without a track by the tree it now plays keeps its players, whose tracks
// may be gone with the tree they came from: only an active one is moved.
void entity_anim::set_time(float t)
{
  if (has_active_prs())
    prs->set_time(t);
  if (signals && signals->is_active())
    signals->set_time(t);
}

void entity_anim::advance_tween(const anim_control_t& control, bool root_only)
{
  // A root-only frame ends the tween at once. Otherwise it runs on the frame's dt, which the
  // timescale doesn't touch: 0.1 seconds into a tween of 0.3 the rotation is a third of the way to
  // the track's.
  if (tweening(control))
    tween_elapsed = root_only ? tween_duration : tween_elapsed + control.dt;
}

void entity_anim::raise_fired(const anim_control_t& control)
{
  if (!has_active_signals())
    return;
  // Local: a raise may run callbacks that advance animations of their own.
  std::vector<unsigned short> fired;
  signals->frame_advance(control, &fired);
  if (fired.empty())
    return;
  entity* target = signal_target(ent);
  for (unsigned short id : fired)
    target->raise_signal(id);
}

void entity_anim::frame_advance(const anim_control_t& control, entity_anim_tree* tree, bool root_only)
{
  advance_tween(control, root_only);
  entity* e = ent;
  if (has_active_prs() && (!root_only || tree->is_root(e)))
  {
    // Scratch poses shared by all calls. They are finished with before raise_fired can run
    // callbacks that enter this method again, and they tie posing to one thread.
    static po oldpo;
    static po npo;
    const bool moves = takes_root_motion(e);
    // The old world pose has to be read before set_rel_po changes it, or the frame delta would
    // come out empty.
    if (moves)
      oldpo = e->get_abs_po();
    if (tweening(control))
    {
      vector3d position{0, 0, 0};
      quaternion rotation{1, 0, 0, 0};
      float scale = 0;
      prs->frame_advance(control, position, rotation, scale);
      rotation = slerp(tween_start, rotation, tween_elapsed / tween_duration);
      npo.set_po(position, rotation, scale);
    }
    else
      prs->frame_advance(control, &npo);
    if (control.has(ANIM_FIXUP))
    {
      // The scale is taken before fixup and put back after it, so that a scaled pose keeps its
      // size.
      const float s = npo.get_scale();
      npo.fixup();
      npo.scale3x3(s);
    }
    e->set_rel_po(npo);
    if (moves)
      hand_over_root_motion(e, e, npo, oldpo, control.dt);
    e->set_needs_compute_sector(true);
    if (!parent_of(e) && control.has(ANIM_COMPUTE_SECTOR) && anim_compute_sector)
      anim_compute_sector(*e);
  }
  // Outside the posing block on purpose: a binding left unposed in a root-only frame still plays
  // its signals, and callbacks find this frame's pose already set.
  raise_fired(control);
}

entity_anim_tree::entity_anim_tree(entity* root) { ent = root; }

entity_anim_tree::~entity_anim_tree()
{
  // Bindings go before the track trees, because their players refer to tracks inside those trees.
  clear_anims();
  clear_anims_b();
  detach();
  release_trees();
}

void entity_anim_tree::clear_anims()
{
  anims_a.clear();
  signal_anims.clear();
}

// The signal list holds B bindings as well: they go with their vector.
void entity_anim_tree::clear_anims_b()
{
  std::erase_if(signal_anims, [this](entity_anim* s) {
    for (const auto& b : anims_b)
      if (b.get() == s)
        return true;
    return false;
  });
  anims_b.clear();
}

void entity_anim_tree::release_trees()
{
  if (ett_manager::instance)
  {
    ett_manager::instance->release_tree(tree_a);
    ett_manager::instance->release_tree(tree_b);
  }
  tree_a = nullptr;
  tree_b = nullptr;
}

void entity_anim_tree::deconstruct()
{
  // Bindings are switched off but kept, so the next bind can refill them along with their players.
  for (auto* list : {&anims_a, &anims_b})
    for (auto& a : *list)
      if (a->is_active())
      {
        a->detach();
        a->clear_flag(ANIM_ACTIVE);
      }
  release_trees();
  set_flag(ANIM_ACTIVE, false);
  drop_script_handle();
}

void entity_anim_tree::start(const stringx& tree_name, const entity_track_tree& tree, unsigned int new_flags,
                             float start_time, short loops)
{
  name = tree_name;
  tree_a = &tree;
  control_a = anim_control_t{start_time, 0, tree.get_duration(), 0.5f, 1, new_flags, loops};
  // B starts as a copy of A; a blend then sets its own end. The tween clock runs on A alone, so B
  // drops that flag.
  control_b = control_a;
  control_b.flags &= ~ANIM_TWEEN;
  // Must follow the assignments above, since set_flag also writes into both controls, which would
  // be overwritten.
  set_flag(ANIM_ACTIVE, true);
  signal_anims.clear();
}

void entity_anim_tree::construct(const stringx& tree_name, const entity_track_tree& tree, unsigned int new_flags,
                                 float start_time, int new_priority, short loops)
{
  // Set before bind, which passes the reverse and looping bits on to bindings and players. Only
  // the low 16 bits fit: 0x20004 becomes 0x1004 here, while the controls get the full word.
  flags = static_cast<unsigned short>((new_flags & 0xFFFF) | ANIM_ACTIVE);
  deconstruct();
  tree_b = nullptr;
  weight_a = 1;
  weight_b = 0;
  start(tree_name, tree, new_flags, start_time, loops);
  if (!bind(tree, false))
    error(name + ": anim_id mismatch; could not construct animation for entity " + ent->get_name());
  if (!(new_flags & ANIM_NO_ROOT_MOTION) && tree.get_num_top_nodes() == 1 && !anims_a.empty() &&
      anims_a.front()->has(ANIM_ROOT_MOTION))
    set_flag(ANIM_ROOT_MOTION);
  // The order counts: attach compares priorities, so they must be in place first, and
  // reset_root_position does nothing until the root binding is attached.
  set_priority(new_priority);
  attach();
  reset_root_position();
  tree_floor_offset = tree.get_floor_offset();
  if (!anims_a.empty())
    anims_a.front()->floor_offset = tree_floor_offset;
}

void entity_anim_tree::construct(const stringx& tree_name, const entity_track_tree& a, const entity_track_tree& b,
                                 float new_weight_a, float new_weight_b, unsigned int new_flags, float start_time,
                                 int new_priority, short loops)
{
  flags = static_cast<unsigned short>((new_flags & 0xFFFF) | ANIM_ACTIVE);
  deconstruct();
  set_blend(new_weight_a, new_weight_b);
  start(tree_name, a, new_flags, start_time, loops);
  tree_b = &b;
  control_b.end = b.get_duration();
  if (!bind(a, false))
    error(name + ": anim_id mismatch; could not construct animation A for entity " + ent->get_name());
  if (!bind(b, true))
    error(name + ": anim_id mismatch; could not construct animation B for entity " + ent->get_name());
  // The two lists are later paired by index, so both track trees should bind the same nodes in the
  // same order.
  if (anims_a.size() != anims_b.size())
    error(stringx("Blended animation '") + name + "' does not contain the same number of nodes in each animation: " +
          stringx(std::to_string(anims_a.size()).c_str()) + " vs " + stringx(std::to_string(anims_b.size()).c_str()));
  if (a.get_num_top_nodes() == 1 && !anims_a.empty() && anims_a.front()->has(ANIM_ROOT_MOTION))
    set_flag(ANIM_ROOT_MOTION);
  set_priority(new_priority);
  attach();
  reset_root_position();
  tree_floor_offset = a.get_floor_offset();
  if (!anims_a.empty())
    anims_a.front()->floor_offset = tree_floor_offset;
}

// Binds every top-level node, starting a new visit stamp and reusing bindings from the first.
bool entity_anim_tree::bind(const entity_track_tree& tree, bool into_b)
{
  // Raising the key makes earlier stamps stale without a pass over the entities to reset them.
  ++entity::visit_key;
  next_reuse = 0;
  filling_b = into_b;
  bool all = true;
  for (int i = 0; i < tree.get_num_top_nodes(); ++i)
    if (!_recursive_construct(ent, *tree.get_node(i)))
      all = false;
  return all;
}

entity_anim& entity_anim_tree::next_binding()
{
  auto& list = filling_b ? anims_b : anims_a;
  // With five bindings kept and three nodes to bind, the first three are refilled and the last two
  // stay inactive. Each binding is allocated on its own, so growing the list doesn't move it and
  // the pointers in signal_anims hold.
  if (next_reuse == list.size())
    list.push_back(std::make_unique<entity_anim>());
  return *list[next_reuse++];
}

bool entity_anim_tree::_recursive_construct(entity* e, const entity_track_node& node)
{
  const short id = node.get_anim_id();
  // A node whose id differs from this entity's is looked for depth first among its conglomerate
  // members, and the first match takes it. A node without an id binds right here.
  if (id != anim_id_manager::no_id && id != e->get_anim_id())
  {
    for (entity* child = first_child_of(e); child; child = next_sibling_of(child))
      if (child->is_conglom_member() && _recursive_construct(child, node))
        return true;
    return false;
  }
  entity_anim& binding = next_binding();
  binding.flags = static_cast<unsigned short>((flags & reverse_looping) | ANIM_ACTIVE);
  binding.ent = e;
  // Players kept from an earlier track tree are switched off first; otherwise a node lacking that
  // kind of track would go on playing the old one.
  if (binding.prs)
    binding.prs->clear_flag(ANIM_ACTIVE);
  if (binding.signals)
    binding.signals->clear_flag(ANIM_ACTIVE);
  const auto player_flags = static_cast<unsigned short>(flags & reverse_looping);
  if (const PRS_track* track = node.get_prs_track())
  {
    if (!binding.prs)
      binding.prs = std::make_unique<po_anim>();
    po start = e->get_rel_po();
    if (!track->get_scale_track())
      start.fixup();
    binding.prs->construct(start, *track, player_flags);
    if (binding.prs->has(ANIM_ACTIVE) && binding.prs->has(ANIM_ROOT_MOTION))
      binding.set_flag(ANIM_ROOT_MOTION);
  }
  if (const signal_track* track = node.get_signal_track())
  {
    if (!binding.signals)
      binding.signals = std::make_unique<signal_anim>();
    binding.signals->construct(*track, player_flags);
    signal_anims.push_back(&binding);
  }
  for (const entity_track_node* child_node = node.get_first_child(); child_node;
       child_node = child_node->get_next_sibling())
  {
    const short child_id = child_node->get_anim_id();
    entity* match = nullptr;
    // The stamp stops sibling nodes from sharing a child: two nodes without ids take the first and
    // second free members. A node with an id takes the first free child that carries it.
    for (entity* child = first_child_of(e); child && !match; child = next_sibling_of(child))
      if (child->visit_stamp != entity::visit_key && child->is_conglom_member() &&
          (child_id == anim_id_manager::no_id || child->get_anim_id() == child_id))
        match = child;
    if (match)
    {
      match->visit_stamp = entity::visit_key;
      // The child has already passed the id test, so this call binds it directly and cannot return
      // false.
      _recursive_construct(match, *child_node);
    }
    else if (!no_anim_warnings())
      warning(name + ": no match found for track " + track_name(child_id) + " in entity " + ent->get_name());
  }
  return true;
}

void entity_anim_tree::attach()
{
  set_flag(ANIM_ATTACHED, true);
  for (size_t i = 0; i < anims_a.size(); ++i)
  {
    entity_anim& a = *anims_a[i];
    if (!a.is_active())
      continue;
    // The root binding stays unattached, and the frame passes skip it for that reason.
    if (a.ent == ent && control_a.has(ANIM_SKIP_ROOT))
      continue;
    if (!a.attach(control_a))
      continue;
    // Time falls to 0 only once the root has really been attached; a root refused by priority
    // leaves the start as given. Bindings later in the list then read the new time too.
    if (control_a.has(ANIM_ROOT_RESTART) && a.ent == ent)
      control_a.time = 0;
    a.set_time(control_a.time);
    if (i < anims_b.size() && anims_b[i]->is_active())
      anims_b[i]->set_time(control_b.time);
  }
  // Makes the next frame take the full pass, even if it is root-only.
  root_only_last_frame = false;
}

// Unlike the base, this leaves the entity's pointer alone, since the tree itself is never what the
// entity has attached. Clearing the flag also keeps the base destructor from letting go. The
// bindings hold on until they are detached themselves.
void entity_anim_tree::detach() { set_flag(ANIM_ATTACHED, false); }

void entity_anim_tree::set_flag(anim_flags_t f)
{
  // The controls need the flag as well: pausing the tree, for one, works because each control
  // checks ANIM_PAUSED before it moves its time.
  control_a.flags |= f;
  control_b.flags |= f;
  flags = static_cast<unsigned short>(flags | f);
}

void entity_anim_tree::clear_flag(anim_flags_t f)
{
  control_a.flags &= ~f;
  control_b.flags &= ~f;
  flags = static_cast<unsigned short>(flags & ~f);
}

void entity_anim_tree::set_flag(anim_flags_t f, bool on)
{
  if (on)
    set_flag(f);
  else
    clear_flag(f);
}

void entity_anim_tree::set_time(float t)
{
  control_a.time = t;
  control_b.time = t;
  for (auto& a : anims_a)
    if (a->is_active())
      a->set_time(t);
  if (tree_b)
    for (auto& b : anims_b)
      if (b->is_active())
        b->set_time(t);
}

void entity_anim_tree::set_timescale_factor(float s)
{
  control_a.timescale = s;
  control_b.timescale = s;
}

void entity_anim_tree::set_blend(float a, float b)
{
  const float sum = a + b;
  // Weights 1 and 3 become 0.25 and 0.75. A zero or non-finite sum can't be divided by, so A then
  // plays alone.
  if (sum == 0 || !std::isfinite(sum))
  {
    weight_a = 1;
    weight_b = 0;
    return;
  }
  weight_a = a / sum;
  weight_b = b / sum;
}

void entity_anim_tree::set_priority(int p)
{
  priority = p;
  // B bindings are never attached to an entity, so only those of A need a priority.
  for (auto& a : anims_a)
    if (a->is_active())
      a->priority = p;
}

void entity_anim_tree::skip_passed_signals()
{
  entity_anim::skip_passed_signals();
  for (auto* list : {&anims_a, &anims_b})
    for (auto& a : *list)
      if (a->is_active())
        a->skip_passed_signals();
}

void entity_anim_tree::reset_root_position()
{
  if (anims_a.empty())
    return;
  entity_anim& a = *anims_a.front();
  if (a.ent != ent || !a.is_active() || !a.has(ANIM_ROOT_MOTION) || !a.is_attached())
    return;
  if (a.has_active_prs())
    a.prs->reset_start(control_a, ent->get_rel_po());
  if (tree_b && !anims_b.empty())
  {
    // Both players restart from the same pose, so the blended root sets off from one place.
    entity_anim& b = *anims_b.front();
    if (b.is_active() && b.has(ANIM_ROOT_MOTION) && b.has_active_prs())
      b.prs->reset_start(control_b, ent->get_rel_po());
  }
}

void entity_anim_tree::get_current_root_relpos(vector3d* out) const
{
  // When there is no root motion to read, out is left untouched, so the caller should fill it
  // beforehand.
  if (anims_a.empty())
    return;
  const entity_anim& a = *anims_a.front();
  if (!a.is_active() || !a.has(ANIM_ROOT_MOTION) || !a.has_active_prs())
    return;
  if (a.is_attached())
    a.prs->get_unadjusted_value(control_a, out);
  else
    a.prs->get_unadjusted_value(control_a.time, out);
}

bool entity_anim_tree::is_root(const entity* e) const { return !anims_a.empty() && anims_a.front()->ent == e; }

void entity_anim_tree::frame_advance(float dt, bool root_only)
{
  control_a.frame_advance(dt);
  if (tree_b)
    control_b.frame_advance(dt);
  if (has(ANIM_ACTIVE))
  {
    // The first root-only frame still takes the full pass, which ends running tweens; the short
    // pass serves from the second on.
    if (root_only_last_frame && root_only)
      root_only_frame();
    else
      full_frame(root_only);
  }
  root_only_last_frame = root_only;
}

// From the second root-only frame on, only the root binding is posed; the signal keys of the
// others still play.
void entity_anim_tree::root_only_frame()
{
  if (anims_a.empty())
    return;
  entity_anim& a = *anims_a.front();
  entity_anim* b = tree_b && !anims_b.empty() ? anims_b.front().get() : nullptr;
  const bool posed = a.is_active() && a.is_attached() && a.ent == ent;
  if (!tree_b)
  {
    if (posed)
      a.frame_advance(control_a, this, true);
    root_only_signals(posed ? &a : nullptr);
    return;
  }
  const bool paired = b && weight_b > 0;
  if (posed && paired)
    pair_advance(a, *b, true, false);
  else if (posed)
    a.frame_advance(control_a, this, true);
  // A root posed alone has already raised its signals in its own frame_advance and is skipped, or
  // they would sound twice. A paired root has not, because its pass ran without signals.
  root_only_signals(posed && !paired ? &a : nullptr);
}

void entity_anim_tree::root_only_signals(const entity_anim* skipped)
{
  std::vector<unsigned short> fired;
  for (entity_anim* s : signal_anims)
  {
    if (s == skipped || !s->is_active() || !s->is_attached() || !s->has_active_signals())
      continue;
    s->signals->frame_advance(control_a, &fired);
    entity* target = s->ent->get_bone_idx() >= 0 ? ent : s->ent;
    for (unsigned short id : fired)
      target->raise_signal(id);
  }
}

void entity_anim_tree::full_frame(bool root_only)
{
  for (size_t i = 0; i < anims_a.size(); ++i)
  {
    entity_anim& a = *anims_a[i];
    if (!a.is_active() || !a.is_attached())
      continue;
    // An A binding with no partner, or with B's weight at 0, plays A's track at full strength.
    entity_anim* b = tree_b && i < anims_b.size() ? anims_b[i].get() : nullptr;
    if (b && weight_b > 0)
      pair_advance(a, *b, root_only, true);
    else
      a.frame_advance(control_a, this, root_only);
  }
}

// A full pass also runs the tween clock and the signal keys; the steady root-only pass does not.
void entity_anim_tree::pair_advance(entity_anim& a, entity_anim& b, bool root_only, bool full)
{
  if (full)
    a.advance_tween(control_a, root_only);
  entity* e = a.ent;
  const bool any_prs = a.has_active_prs() || b.has_active_prs();
  if (any_prs && !(root_only && e != ent))
  {
    static po oldpo;
    static po npo;
    const bool moves = takes_root_motion(e);
    if (moves)
      oldpo = e->get_abs_po();
    const vector3d c = e->get_abs_position();
    vector3d position{0, 0, 0};
    quaternion rotation{1, 0, 0, 0};
    float scale = 0;
    if (b.has_active_prs())
      b.prs->frame_advance(control_b, position, rotation, scale);
    // At weight 0 A is not sampled, and B's pose stands as it is.
    if (weight_a > 0 && a.has_active_prs())
    {
      vector3d pos_a{0, 0, 0};
      quaternion rot_a{1, 0, 0, 0};
      float scale_a = 0;
      a.prs->frame_advance(control_a, pos_a, rot_a, scale_a);
      // The weights add up to 1, so c cancels out: with c at 10, values 12 and 16 at 0.25 and 0.75
      // give 10 + 0.5 + 4.5 = 15, their weighted mean. Scale isn't blended but taken from A.
      position = c + (pos_a - c) * weight_a + (position - c) * weight_b;
      rotation = slerp(rot_a, rotation, 1 - weight_a);
      scale = scale_a;
    }
    // The tween comes after the blend, easing from the old rotation into the mixed one.
    if (a.tweening(control_a))
      rotation = slerp(a.tween_start, rotation, a.tween_elapsed / a.tween_duration);
    npo.set_po(position, rotation, scale);
    if (control_a.has(ANIM_FIXUP))
      npo.fixup();
    e->set_rel_po(npo);
    if (moves)
      hand_over_root_motion(ent, ent, npo, oldpo, control_a.dt);
    if (!parent_of(e) && control_a.has(ANIM_COMPUTE_SECTOR) && anim_compute_sector)
      anim_compute_sector(*e);
  }
  if (full)
  {
    // Each side's signals follow its own control, since the two tracks may differ in length.
    a.raise_fired(control_a);
    b.raise_fired(control_b);
  }
}
