/*
 * Exercises the entity base class on entities built directly in each test, from flags, signals and
 * components to pooling and motion blur. Small subclasses put test components into an entity's
 * slots, so a test can see which component a call reaches and in what order. Some state is shared
 * by the whole program, namely the trail spline count, the signal registry and script::gso.
 * Entities must therefore not outlive their test, and a global that is set must be put back.
 */
#include "entity/entity.h"

#include "ai/ai_interface.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "entity/script_data_interface.h"
#include "entity/time_interface.h"
#include "entity_fixture.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "geometry/region.h"

#include <memory>

namespace
{
// A component that knows one name of each sort and counts the questions it gets.
class probe_interface : public damage_interface
{
public:
  probe_interface(entity* owner, const char* name, float value) : damage_interface(owner), name(name), value(value) {}

  bool get_ifc_num(const pstring& n, float& out) override
  {
    // Counted before the name is compared, so refused questions count too. On a miss out stays
    // untouched, which lets the next component answer.
    ++asked;
    if (!(n == name))
      return false;
    out = value;
    return true;
  }

  pstring name;
  float value;
  int asked = 0;
};

class probe_entity : public entity
{
public:
  probe_entity() : entity(ANONYMOUS, 0) {}
  // The entity takes over d, which has to come from new and must not be the component already
  // installed, because that one is deleted first.
  void install_damage(damage_interface* d)
  {
    delete damage;
    damage = d;
  }
  void install_physics(physical_interface* p)
  {
    delete physical;
    physical = p;
  }
};

// Fixes the flavor at SWITCH, which is what lets the search test match 0x20 here and not on a
// plain entity.
class switch_entity : public entity
{
public:
  switch_entity() : entity(ANONYMOUS, SWITCH, 0) {}
};
} // namespace

using entity_core_test = entity_test;

TEST_F(entity_core_test, construction_defaults)
{
  entity e(entity_id("CRATE"), 0);
  EXPECT_EQ(e.get_flavor(), ENTITY);
  EXPECT_EQ(e.get_name(), "CRATE");
  EXPECT_EQ(e.get_bone_idx(), -1);
  EXPECT_EQ(e.get_anim_id(), -1);
  EXPECT_TRUE(e.get_in_use());
  EXPECT_TRUE(e.is_stationary());
  EXPECT_EQ(e.get_ext_flags(), 0u);
  EXPECT_TRUE(e.is_an_entity());
  EXPECT_FALSE(e.is_an_item());
  EXPECT_FALSE(e.has_advanced_ptrs());
  EXPECT_EQ(e.get_colgeom(), nullptr);
  // Without a file the name is a lone newline, not an empty string, so a test for emptiness would
  // not detect this case.
  EXPECT_EQ(e.get_filename(), "\n");
  EXPECT_EQ(e.get_water_dist(), 1000.0f);
}

TEST_F(entity_core_test, shared_trail_splines_follow_the_entity_count)
{
  // The count covers all live entities, so an entity left over from elsewhere would spoil the
  // numbers below. The assertion stops the test at once in that case.
  ASSERT_EQ(entity::trail_spline_refs(), 0);
  {
    entity a(ANONYMOUS, 0);
    entity b(ANONYMOUS, 0);
    EXPECT_EQ(entity::trail_spline_refs(), 2);
  }
  EXPECT_EQ(entity::trail_spline_refs(), 0);
}

TEST_F(entity_core_test, signal_names_and_list)
{
  entity e(ANONYMOUS, 0);
  EXPECT_STREQ(e.get_signal_name(5), "entity::ANIM_ACTION");
  EXPECT_STREQ(e.get_signal_name(37), "entity::BEING_WEBBED");
  // 37 is the last named signal. The next id gives an empty string and not null, so callers can
  // print the result.
  EXPECT_STREQ(e.get_signal_name(38), "");
  e.raise_signal(2);
  // Raising a single signal leaves a list with room for every entity signal, so the count is the
  // full number and not one.
  EXPECT_EQ(e.signal_count(), entity::num_entity_signals);
  EXPECT_TRUE(e.signal_raised(2));
}

TEST_F(entity_core_test, flag_accessors)
{
  entity e(ANONYMOUS, 0);
  // Each row ties a setter and a getter to one flag bit. The loop checks the getter and the raw
  // bit in both directions, so a pair that agreed with each other but used the wrong bit would
  // still fail.
  const struct
  {
    void (entity::*set)(bool);
    bool (entity::*get)() const;
    uint32_t bit;
  } cases[] = {
      {&entity::set_walkable, &entity::is_walkable, EFLAG_WALKABLE},
      {&entity::set_sticky, &entity::is_sticky, EFLAG_STICKY},
      {&entity::set_repulsion, &entity::is_repulsion, EFLAG_REPULSION},
      {&entity::set_active, &entity::is_active, EFLAG_ACTIVE},
      {&entity::set_visible, &entity::is_visible, EFLAG_VISIBLE},
      {&entity::set_in_use, &entity::get_in_use, EFLAG_IN_USE},
      {&entity::set_member_hidden, &entity::get_member_hidden, EFLAG_MEMBER_HIDDEN},
  };
  for (const auto& c : cases)
  {
    (e.*c.set)(true);
    EXPECT_TRUE((e.*c.get)());
    EXPECT_TRUE(e.get_flag(c.bit));
    (e.*c.set)(false);
    EXPECT_FALSE((e.*c.get)());
    EXPECT_FALSE(e.get_flag(c.bit));
  }
  // Stationary is the inverse of EFLAG_MOVABLE, so it cannot be a row in the table: setting it to
  // false raises the bit.
  e.set_stationary(false);
  EXPECT_TRUE(e.get_flag(EFLAG_MOVABLE));
  e.set_stationary(true);
  EXPECT_TRUE(e.is_stationary());
  EXPECT_FALSE(e.get_flag(EFLAG_MOVABLE));
  e.set_time_limited(true);
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_TIME_LIMITED));
}

TEST_F(entity_core_test, copy_flags_from_flags_takes_only_its_bits)
{
  entity e(ANONYMOUS, 0);
  const uint32_t before = e.get_flags();
  e.copy_flags_from_flags(0xFFFFFFFF);
  // Bits that were set beforehand are masked off, leaving what the copy added. With all ones as
  // input just five bits get through: 31, 29, 19, 9 and 8.
  EXPECT_EQ(e.get_flags() & ~before, 0xA0080300u);
  EXPECT_FALSE(e.is_walkable());

  entity w(ANONYMOUS, 0), from(ANONYMOUS, 0);
  // from is never made walkable itself. The extended flag alone has to make w walkable when the
  // flags are copied.
  from.set_ext_flag(EXFLAG_WALKABLE_BY_FILE | EXFLAG_INSTANCE | EXFLAG_COVER, true);
  w.copy_flags(from);
  EXPECT_TRUE(w.is_walkable());
  EXPECT_TRUE(w.get_ext_flag(EXFLAG_COVER));
  EXPECT_FALSE(w.get_ext_flag(EXFLAG_INSTANCE)) << "the instance mark is the entity's own";
}

TEST_F(entity_core_test, default_active_status_by_flavor)
{
  const struct
  {
    entity_flavor_t flavor;
    bool active;
  } cases[] = {{MARKER, false}, {MIC, false},  {LIGHT_SOURCE, false}, {ENTITY, false},
               {CONGLOMERATE, false}, {ITEM, true}, {SWITCH, true}};
  for (const auto& c : cases)
  {
    // Each row starts in the opposite state, EFLAG_ACTIVE for flavors that should end inactive and
    // 0 for the others, so the call has to change the flag to pass.
    entity e(ANONYMOUS, c.flavor, c.active ? 0u : static_cast<unsigned>(EFLAG_ACTIVE));
    e.set_created_entity_default_active_status();
    EXPECT_EQ(e.is_active(), c.active) << flavor_name(c.flavor);
  }
}

TEST_F(entity_core_test, render_settings_are_made_on_first_set)
{
  entity e(ANONYMOUS, 0);
  // Reading the scale answers 1 without creating a settings record. The first setter creates it,
  // with the other fields at their defaults.
  EXPECT_EQ(e.get_render_scale().y, 1.0f);
  EXPECT_FALSE(e.has_advanced_ptrs());
  e.set_render_color(color32(1, 2, 3, 4));
  ASSERT_NE(e.get_render_settings(), nullptr);
  EXPECT_EQ(e.get_render_settings()->scale.x, 1.0f);
  EXPECT_EQ(e.get_render_settings()->zbias, 1.0f);
  EXPECT_EQ(e.get_render_settings()->color.g, 2);
}

TEST_F(entity_core_test, named_values_ask_components_in_order)
{
  entity e(ANONYMOUS, 0);
  // 7 is a marker value: a query that fails must leave the caller's variable as it was.
  float out = 7.0f;
  EXPECT_FALSE(e.get_ifc_num("TIME_DILATION", out)) << "no time component, no answer";
  EXPECT_EQ(out, 7.0f);

  e.create_time_ifc();
  e.create_script_data_ifc();
  EXPECT_TRUE(e.get_ifc_num("TIME_DILATION", out));
  EXPECT_EQ(out, 1.0f);
  EXPECT_TRUE(e.set_ifc_num("SD_NUM_3", 4.5f));
  EXPECT_TRUE(e.get_ifc_num("SD_NUM_3", out));
  EXPECT_EQ(out, 4.5f);
  EXPECT_TRUE(e.set_ifc_str("SD_STR_4", stringx("hello")));
  stringx s;
  EXPECT_TRUE(e.get_ifc_str("SD_STR_4", s));
  EXPECT_EQ(s, "hello");
  vector3d v{9, 9, 9};
  EXPECT_FALSE(e.get_ifc_vec("SD_VEC_3", v));
  EXPECT_EQ(v.x, 9.0f);
  EXPECT_TRUE(e.set_ifc_vec("SD_VEC_2", {1, 2, 3}));
  EXPECT_TRUE(e.get_ifc_vec("SD_VEC_2", v));
  EXPECT_EQ(v.z, 3.0f);
  EXPECT_FALSE(e.get_ifc_num("SD_NUM_9", out));
  EXPECT_FALSE(e.get_ifc_str("TIME_DILATION", s)) << "time answers numbers only";
}

TEST_F(entity_core_test, the_first_component_that_knows_a_name_answers)
{
  probe_entity e;
  e.create_script_data_ifc();
  e.create_time_ifc();
  auto* probe = new probe_interface(&e, "SD_NUM_1", 42.0f);
  e.install_damage(probe);
  // The probe overrides only the getter, so it keeps 42 whatever this call stores elsewhere.
  // Reading back 42 and not 5 shows who is asked first.
  e.set_ifc_num("SD_NUM_1", 5.0f);
  float out = 0.0f;
  EXPECT_TRUE(e.get_ifc_num("SD_NUM_1", out));
  EXPECT_EQ(out, 42.0f) << "damage comes before script data";
  EXPECT_TRUE(e.get_ifc_num("TIME_MODE", out));
  EXPECT_EQ(out, 2.0f);
  // The probe was asked twice: it answered SD_NUM_1, then refused TIME_MODE, which the time
  // component answered with 2.
  EXPECT_EQ(probe->asked, 2);
}

TEST_F(entity_core_test, a_replacing_component_frees_the_former_one)
{
  entity e(ANONYMOUS, 0);
  time_interface* first = e.create_time_ifc();
  // Set to something other than the default, so that reading 1 from the second component proves
  // nothing was carried over. After the next call first must not be used.
  first->set_time_dilation(0.5f);
  time_interface* second = e.create_time_ifc();
  EXPECT_EQ(e.time_ifc(), second);
  EXPECT_EQ(second->get_time_dilation(), 1.0f);
  EXPECT_EQ(second->get_my_entity(), &e);
  // The sanitizer's leak check sees the first one freed.
}

// A mask has to name a kind that fits the entity, and its filters must accept the entity too. For
// example, 0x1 | 0x20000 matches the plain entity until it is made visible.
TEST_F(entity_core_test, search_flags)
{
  entity plain(ANONYMOUS, 0);
  switch_entity sw;
  EXPECT_FALSE(plain.match_search_flags(0x10000)) << "a filter alone matches nothing";
  EXPECT_TRUE(plain.match_search_flags(0x1 | 0x20000));
  plain.set_visible(true);
  EXPECT_FALSE(plain.match_search_flags(0x1 | 0x20000));
  // Adding 0x10000 does not rescue the match: filters are combined so that one refusal is enough.
  EXPECT_FALSE(plain.match_search_flags(0x1 | 0x10000 | 0x20000));
  EXPECT_TRUE(sw.match_search_flags(0x20));
  EXPECT_FALSE(plain.match_search_flags(0x20));
  // None of these three kinds fits a bare entity. 0x8 starts to match once it has a physical
  // component, and 0x4 once it has a damage component.
  EXPECT_FALSE(plain.match_search_flags(0x4 | 0x8 | 0x2));
  plain.create_physical_ifc();
  EXPECT_TRUE(plain.match_search_flags(0x8));
  plain.create_damage_ifc()->set_hit_points(0);
  EXPECT_TRUE(plain.match_search_flags(0x4 | 0x80000)) << "no hit points: not alive";
  plain.damage_ifc()->set_hit_points(3);
  EXPECT_TRUE(plain.match_search_flags(0x4 | 0x40000));
  EXPECT_FALSE(plain.match_search_flags(0x1 | 0x400000)) << "in no region";
  EXPECT_TRUE(plain.match_search_flags(0x1 | 0x800000));
  plain.set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
  EXPECT_TRUE(plain.match_search_flags(0x10 | 0x200000));
}

TEST_F(entity_core_test, suspension_does_not_nest)
{
  entity e(ANONYMOUS, 0);
  ai_interface* ai = e.create_ai_ifc();
  e.suspend();
  // The second call must not raise the disable count to 2, since a single unsuspend has to be
  // enough to wake the AI. The extra unsuspend likewise must not take the count below zero.
  e.suspend();
  EXPECT_EQ(ai->get_disable_count(), 1);
  EXPECT_TRUE(e.get_flag(EFLAG_SUSPENDED));
  e.unsuspend();
  e.unsuspend();
  EXPECT_EQ(ai->get_disable_count(), 0);
}

TEST_F(entity_core_test, frame_advance_skips_a_disabled_or_suspended_physics_component)
{
  // Adds up the time it is given. The steps 1, 2 and 4 have a different sum for each combination,
  // so a total of 2 proves that only the middle step arrived, when the component was enabled and
  // not yet suspended.
  struct counting_physics : physical_interface
  {
    using physical_interface::physical_interface;
    void frame_advance(float dt) override { total += dt; }
    float total = 0.0f;
  };
  probe_entity e;
  auto* phys = new counting_physics(&e);
  e.install_physics(phys);
  e.frame_advance(1.0f);
  phys->set_flag(physical_interface::ENABLED, true);
  e.frame_advance(2.0f);
  phys->set_flag(physical_interface::SUSPENDED, true);
  e.frame_advance(4.0f);
  EXPECT_EQ(phys->total, 2.0f);
}

TEST_F(entity_core_test, family_visibility_reaches_every_descendant)
{
  entity root(ANONYMOUS, 0), child(ANONYMOUS, 0), grandchild(ANONYMOUS, 0);
  // The bone sits between root and child, so the walk has to pass through it to reach child and
  // grandchild.
  bone joint;
  joint.link_ifc()->set_parent(&root);
  child.link_ifc()->set_parent(&joint);
  grandchild.link_ifc()->set_parent(&child);
  root.set_family_visible(true, false);
  EXPECT_TRUE(root.is_visible());
  EXPECT_TRUE(child.is_visible());
  EXPECT_TRUE(grandchild.is_visible());
}

TEST_F(entity_core_test, spawning_a_script_function_needs_a_level_script)
{
  entity e(entity_id("SPAWNER"), 0);
  EXPECT_EQ(reports_of([&] { e.spawn_entity_script_function(stringx("On_Spawn")); }), "");
  script_manager manager;
  script_object level(&manager);
  script::gso = &level;
  // Even with a level script in place, an empty function name is skipped without a report.
  EXPECT_EQ(reports_of([&] { e.spawn_entity_script_function(stringx()); }), "");
  // The name is put into lower case and given the parameter list before the lookup, so On_Spawn
  // becomes on_spawn(entity).
  EXPECT_EQ(reports_of([&] { e.spawn_entity_script_function(stringx("On_Spawn")); }),
            "SPAWNER: script function 'on_spawn(entity)' not found\n");
  // level is a local object, so the global pointer has to be cleared before it goes out of scope,
  // or later tests would reach a dead script.
  script::gso = nullptr;
}

TEST_F(entity_core_test, acquiring_a_pooled_entity)
{
  probe_entity e;
  e.set_visible(false);
  e.suspend();
  e.set_render_zbias(3.0f);
  e.set_flag(EFLAG_STICKY | EFLAG_CAST_SHADOW, true);
  // Acquiring starts the entity over for its next use. The settings record survives but is reset,
  // which takes zbias from 3 back to 1.
  e.acquire(EFLAG_WALKABLE);
  EXPECT_FALSE(e.get_flag(EFLAG_SUSPENDED));
  EXPECT_TRUE(e.is_walkable());
  EXPECT_FALSE(e.is_sticky()) << "the new flags replace the old";
  EXPECT_TRUE(e.get_flag(EFLAG_CAST_SHADOW)) << "but the kept bits come back";
  EXPECT_FALSE(e.is_visible()) << "nothing to draw: visibility as it was";
  EXPECT_TRUE(e.get_in_use());
  EXPECT_EQ(e.get_render_settings()->zbias, 1.0f);
  EXPECT_TRUE(e.get_ext_flag(EXFLAG_INSTANCE));
  EXPECT_TRUE(e.get_flag(EFLAG_MAY_MOVE));
}

TEST_F(entity_core_test, signal_names_are_registered_in_id_order)
{
  // Ids follow the order of registration and have to agree with the numbers get_signal_name takes:
  // 37 is BEING_WEBBED in both. A name inserted in the middle would shift all later ones.
  entity::register_signals();
  EXPECT_EQ(signals.get_id(stringx("entity::DAMAGED")), 1);
  EXPECT_EQ(signals.get_id(stringx("entity::BOUNCED")), 32);
  EXPECT_EQ(signals.get_id(stringx("entity::BEING_WEBBED")), 37);
}

// The blur ring: a sample each interval of the relative transform, wrapping at its count;
// a later activation with a longer ring stays within the record it has.
TEST_F(entity_core_test, motion_blur_samples_the_relative_transform_into_its_ring)
{
  entity e(entity_id("BLURRED"), 0);
  EXPECT_FALSE(e.is_motion_blurred());
  e.record_motion();
  EXPECT_EQ(e.get_motion_blur(), nullptr) << "no record without an activation";

  e.activate_motion_blur(7, 3, 0.5f);
  ASSERT_TRUE(e.is_motion_blurred());
  EXPECT_TRUE(e.is_active());
  const motion_blur_info* b = e.get_motion_blur();
  EXPECT_EQ(b->value, 7);
  EXPECT_EQ(b->count, 3);
  // The timer starts at the full interval, so the first sample is due after 0.5 of advance and not
  // at once.
  EXPECT_FLOAT_EQ(b->timer, 0.5f);

  struct step
  {
    float dt;
    float x;
    int recorded;
    int head;
  };
  // The first 0.25 only runs the timer down, and the second records x 2 in slot 0. Then x 3 and x
  // 4 fill slots 1 and 2, and head wraps to 0. The last step writes x 5 over slot 0; recorded
  // stays at 3, and 0.75 still gives one sample.
  const step steps[] = {{0.25f, 1, 0, 0}, {0.25f, 2, 1, 1}, {0.5f, 3, 2, 2}, {0.5f, 4, 3, 0}, {0.75f, 5, 3, 1}};
  for (const step& s : steps)
  {
    po p = po_identity_matrix;
    p.set_position({s.x, 0, 0});
    // The transform is set before the advance, because the sample takes the position the entity
    // has at that moment.
    e.set_rel_po(p);
    e.frame_advance(s.dt);
    EXPECT_EQ(b->recorded, s.recorded) << "at x " << s.x;
    EXPECT_EQ(b->head, s.head) << "at x " << s.x;
  }
  EXPECT_FLOAT_EQ(b->samples[0].translation.x, 5.0f) << "the ring wrapped onto its first slot";
  EXPECT_FLOAT_EQ(b->samples[2].translation.x, 4.0f);
  EXPECT_FLOAT_EQ(b->samples[1].rotation.w, 1.0f);

  e.activate_motion_blur(1, 10, 0.1f);
  EXPECT_EQ(e.get_motion_blur()->count, 3) << "the ring keeps within its record";
  EXPECT_EQ(e.get_motion_blur()->recorded, 0);
  e.deactivate_motion_blur();
  EXPECT_FALSE(e.is_motion_blurred());
  EXPECT_EQ(e.get_motion_blur(), nullptr);

  e.activate_motion_blur(0, 0, 0.0f);
  e.frame_advance(0.1f);
  EXPECT_EQ(e.get_motion_blur()->recorded, 0) << "an empty ring records nothing";
}
