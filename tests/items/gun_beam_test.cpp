/*
 * Checks the beams a gun shows: short-lived shot beams and flying bolts from a pool, and the sight
 * and the continuous stream, which are held for as long as they are on. Guns are written to the
 * disc as files and built by the entity maker, so the pool and the effect templates come about
 * through loading. A test then fires with apply_effects, advances time with frame() and compares
 * the pool's free and used counts with the beams themselves. Guns made from one file share a pool
 * that ages once per global frame, which is why frame() raises the frame counter before it
 * advances the guns.
 */
#include "items/gun_beam_cache.h"

#include "core/script_handle.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "items/beam.h"
#include "items/beam_effect.h"
#include "items/gun.h"
#include "support/collision_level.h"
#include "support/world_fixture.h"
#include "tools/gun_file_writer.h"
#include "tools/item_file_writer.h"
#include "level/entity_maker.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// An eighth of a second has an exact binary value, so four frames make exactly 0.5 and the
// lifetime checks need no tolerance.
constexpr float gun_beam_test_dt = 0.125f;
constexpr uint32_t gun_beam_test_no_collisions = beam::NO_HERO | beam::NO_BEAMABLE | beam::NO_WORLD;

bool mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

vector3d far_end(const beam& b) { return b.get_abs_position() + b.get_abs_po().get_facing() * b.get_max_length(); }

// The two-room level with real gun beams, a shooter in the west room looking along +z and
// a capsule target 4 metres ahead of him.
class gun_beam_test : public collision_level
{
protected:
  gun_beam_test() : collision_level("[.ENT]\n\\\n[.ENX]\n\\\n") {}

  void SetUp() override
  {
    // The hooks go in before a gun is loaded, because the pool is expected to be filled at load.
    install_gun_beam_hooks();
    load(two_room_terrain());
    shooter = add_body("SHOOTER", {-3, 1, -4}, 0.3f, 1.8f);
    victim = add_body("VICTIM", {-3, 0, 0}, 0.4f, 2.0f);
    victim->create_damage_ifc();
    // Enough points to outlast the shots of any test here at 10 a hit.
    victim->damage_ifc()->set_max_hit_points(1000);
    victim->damage_ifc()->set_hit_points(1000);
  }

  void TearDown() override { remove_gun_beam_hooks(); }

  // The first gun of the "gun_effects:" body (file "levels\NAME", the world's template for
  // it) in the shooter's hands, loose, cocked and aiming along his facing.
  gun* held_gun(const std::string& body, const char* name = "held", std::string* reports = nullptr)
  {
    // Both files must be on the disc before copy() asks the maker for the gun.
    disc.write(std::string("levels\\") + name + ".ent", std::string("NEWENT\nnode ") + name + "\ngun\nchunkend\n");
    disc.write(std::string("levels\\") + name + ".enx",
               write_item_section({"GUN", 1}) + write_gun_effects_section(body));
    gun* g = nullptr;
    // The gun is made inside the callable so that the reports of its loading are caught. If no gun
    // comes of it the result is null, and the tests assert on that.
    const std::string said = reports_of([&] { g = copy(name, name); });
    if (reports)
      *reports = said;
    return g;
  }

  // A gun of the file "levels\NAME", in the shooter's hands like the first.
  gun* copy(const char* name, const char* id)
  {
    entity* e = maker.create_entity_or_subclass(stringx((std::string("levels\\") + name).c_str()), entity_id(id),
                                                po_identity_matrix, stringx(), 0, nullptr);
    if (!e || !e->is_a_gun())
      return nullptr;
    auto* g = static_cast<gun*>(e);
    g->set_owner(shooter);
    g->safety_on = false;
    g->set_self_targeting(true);
    return g;
  }

  // Null when the gun's pool is of another kind or there is none.
  static gun_beam_cache* pool_of(const gun* g) { return dynamic_cast<gun_beam_cache*>(g->shot_beam.get_pool()); }

  // One world frame of the guns given.
  template <class... G>
  static void frame(G*... guns)
  {
    // Raised once for all the guns passed. Guns that share a pool belong in one call: frame(a, b)
    // is one frame of the pool, while frame(a) followed by frame(b) would be two.
    ++global_frame_counter;
    (guns->frame_advance(gun_beam_test_dt), ...);
  }

  int points() const { return victim->damage_ifc()->get_hit_points().current; }

  entity* shooter = nullptr;
  entity* victim = nullptr;
};

// A shot beam of half a second, 0.2 wide and green, whose width grows to 0.4 over 10 s.
const char* const gun_beam_test_shot =
    "beam:\nlifetime 0.5\nbeam_width 0.2\nbeam_color 0 255 0\n"
    "beam_effects:\nwidth:\nstart 0.2\nend 0.4\nduration 10\nchunkend\nchunkend\nchunkend\n";
} // namespace

TEST_F(gun_beam_test, a_shot_beam_runs_from_the_muzzle_to_where_the_shot_landed_and_is_hidden_after_its_lifetime)
{
  // Fired once, the beam is visible after three frames and hidden on the fourth, and the pool's
  // counts return to where they began.
  gun* g = held_gun(gun_beam_test_shot);
  ASSERT_NE(g, nullptr);
  gun_beam_cache* pool = pool_of(g);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->free_shot_count(), static_cast<std::size_t>(gun::shot_beam_pool_size)) << "ready at load";
  g->apply_effects(shooter);
  beam* b = pool->last_shot();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool->used_shot_count(), 1u);
  EXPECT_EQ(pool->free_shot_count(), static_cast<std::size_t>(gun::shot_beam_pool_size - 1)) << "taken from the pool";
  EXPECT_TRUE(b->is_visible());
  EXPECT_FLOAT_EQ(b->get_thickness(), 0.2f);
  EXPECT_EQ(b->get_beam_color().g, 255);
  EXPECT_EQ(b->get_beam_color().r, 0);
  EXPECT_EQ(b->get_collision_flags() & gun_beam_test_no_collisions, gun_beam_test_no_collisions);
  ASSERT_EQ(b->get_num_effects(), 1u);
  EXPECT_EQ(b->get_effect(0)->get_beam(), b) << "a bound copy of the template";
  const vector3d from = b->get_abs_position(), to = far_end(*b), muzzle = g->calculate_fire_pos();
  EXPECT_NEAR((from - muzzle).length(), 0.0f, 1e-4f);
  EXPECT_NEAR(to.x, -3.0f, 1e-3f);
  // The target stands at z = 0 with a radius of 0.4, and the shot comes from the negative side.
  EXPECT_NEAR(to.z, -0.4f, 0.05f) << "ends on the target's skin";
  EXPECT_EQ(points(), 990);

  for (int i = 0; i < 3; ++i)
    frame(g);
  EXPECT_TRUE(b->is_visible()) << "0.375 s of 0.5";
  frame(g);
  EXPECT_FALSE(b->is_visible()) << "hidden on the frame its lifetime is over";
  EXPECT_EQ(b->get_num_effects(), 0u);
  // The effect had run for 0.5 of its 10 seconds, which would give a width of 0.21. Finding 0.4
  // shows that ending an effect early takes it straight to its end value.
  EXPECT_FLOAT_EQ(b->get_thickness(), 0.4f) << "the effect ended at its target";
  EXPECT_EQ(pool->used_shot_count(), 0u);
  EXPECT_EQ(pool->free_shot_count(), static_cast<std::size_t>(gun::shot_beam_pool_size));

  // Freed beams queue behind the others: the tenth shot takes this one and no beam is made.
  for (int i = 0; i < gun::shot_beam_pool_size; ++i)
    g->apply_effects(shooter);
  // Freed beams are handed out in the order they came back, so this one comes up last in the
  // round. Its effect has to be bound again, since hiding it took the effects away.
  EXPECT_EQ(pool->last_shot(), b);
  EXPECT_EQ(pool->free_shot_count(), 0u);
  EXPECT_TRUE(b->is_visible());
  EXPECT_EQ(b->get_num_effects(), 1u) << "dressed afresh";
}

TEST_F(gun_beam_test, more_shots_than_the_pool_holds_grow_it_for_good)
{
  // Eleven pellets in one shot take a beam each, one more than the pool starts with.
  gun* g = held_gun(std::string(gun_beam_test_shot) + "ammo:\npellets 11\nchunkend\n");
  ASSERT_NE(g, nullptr);
  gun_beam_cache* pool = pool_of(g);
  ASSERT_NE(pool, nullptr);
  g->apply_effects(shooter);
  EXPECT_EQ(pool->used_shot_count(), 11u);
  EXPECT_EQ(pool->free_shot_count(), 0u);
  for (int i = 0; i < 4; ++i)
    frame(g);
  EXPECT_EQ(pool->used_shot_count(), 0u);
  EXPECT_EQ(pool->free_shot_count(), 11u) << "the eleventh beam stays in the pool";
}

TEST_F(gun_beam_test, copies_of_a_gun_share_one_pool_advanced_once_a_frame_and_own_copies_of_the_effects)
{
  gun* a = held_gun(gun_beam_test_shot);
  gun* b = copy("held", "HELD_B");
  gun* c = copy("held", "HELD_C");
  ASSERT_TRUE(a && b && c);
  gun_beam_cache* pool = pool_of(a);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool_of(b), pool);
  EXPECT_EQ(pool_of(c), pool);
  EXPECT_EQ(a->shot_beam.pool_users(), 3) << "the template and two copies";
  ASSERT_EQ(b->shot_beam.effects.size(), 1u);
  EXPECT_NE(b->shot_beam.effects[0].get(), a->shot_beam.effects[0].get()) << "each copy owns its templates";

  // last_shot() is read after each shot because the next one replaces it.
  a->apply_effects(shooter);
  beam* first = pool->last_shot();
  b->apply_effects(shooter);
  beam* second = pool->last_shot();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(second->get_num_effects(), 1u) << "the copy's shot carries the effect";
  EXPECT_EQ(pool->used_shot_count(), 2u);

  // Three sharers a frame count the lifetime down once; one destroyed between frames stops nothing.
  for (int i = 0; i < 2; ++i)
    frame(a, b, c);
  // This gun fired the second beam. The beam belongs to the pool, so it stays out until its
  // lifetime ends.
  world->destroy_entity(b);
  frame(a, c);
  // Had each sharer counted the time, the first two frames alone would have taken 6 x 0.125 = 0.75
  // seconds off and the beam would be gone.
  EXPECT_TRUE(first->is_visible()) << "0.375 s, however many guns advanced the pool";
  // A gun that never fired is enough to age the shared pool. This is the fourth frame, so both
  // beams end here.
  frame(c);
  EXPECT_FALSE(first->is_visible());
  EXPECT_FALSE(second->is_visible());
  EXPECT_EQ(pool->free_shot_count(), static_cast<std::size_t>(gun::shot_beam_pool_size));
  EXPECT_EQ(a->shot_beam.pool_users(), 2);

  // A gun beam copied onto one sharing its pool keeps the count.
  a->shot_beam = c->shot_beam;
  // The assignment drops one use of the pool and takes one of the same pool, so the number stays
  // at 2 and the pool is not let go in between.
  EXPECT_EQ(a->shot_beam.pool_users(), 2);
}

TEST_F(gun_beam_test, the_sight_and_the_stream_are_held_beams_placed_along_the_shot)
{
  gun* g = held_gun("targeting:\ntarget_beam\ntarget_beam_width 0.02\ntarget_beam_offset 0 0 0.2\nchunkend\n"
                    "beam:\nbeam_width 0.3\nchunkend\nammo:\ncontinuous_fire\nreload_time 1\nchunkend\n");
  ASSERT_NE(g, nullptr);
  g->activate_targeting();
  auto* sight = dynamic_cast<beam*>(g->targeting_beam.get_instance());
  ASSERT_NE(sight, nullptr);
  EXPECT_TRUE(sight->is_visible());
  EXPECT_FLOAT_EQ(sight->get_thickness(), 0.02f);
  EXPECT_EQ(sight->get_collision_flags() & gun_beam_test_no_collisions, gun_beam_test_no_collisions);
  // The sight is placed during the gun's frame, so its start and end are compared only after one
  // has run.
  frame(g);
  EXPECT_NEAR((sight->get_abs_position() - g->calculate_laser_pos()).length(), 0.0f, 1e-4f);
  EXPECT_NEAR((far_end(*sight) - g->target_point).length(), 0.0f, 1e-3f);
  EXPECT_NEAR(g->target_point.z, -0.4f, 0.05f) << "the sight ends on the target";
  // Activating while the sight is already on must not leave a second beam behind.
  g->activate_targeting();
  EXPECT_EQ(g->targeting_beam.get_instance(), sight) << "the same pooled beam handed out again";
  g->deactivate_targeting();
  EXPECT_EQ(g->targeting_beam.get_instance(), nullptr);
  EXPECT_TRUE(sight->get_ext_flag(EXFLAG_POOL_FREE)) << "given back to the entity pool";
  EXPECT_FALSE(sight->is_visible());

  // With continuous fire this call works as a switch: the first turns the stream on, and the one
  // further down turns it off and gives the beam back.
  g->apply_effects(shooter);
  ASSERT_TRUE(g->is_activated());
  auto* stream = dynamic_cast<beam*>(g->shot_beam.get_instance());
  ASSERT_NE(stream, nullptr);
  EXPECT_FLOAT_EQ(stream->get_thickness(), 0.3f);
  // The stream, like the sight, comes from the entity pool, so the gun's own pool of shot beams
  // stays untouched.
  EXPECT_EQ(pool_of(g)->used_shot_count(), 0u) << "a stream takes no shot beam";
  frame(g);
  EXPECT_NEAR((stream->get_abs_position() - g->calculate_fire_pos()).length(), 0.0f, 1e-4f);
  EXPECT_NEAR((far_end(*stream) - g->target_point).length(), 0.0f, 1e-3f);
  g->apply_effects(shooter);
  EXPECT_FALSE(g->is_activated());
  EXPECT_EQ(g->shot_beam.get_instance(), nullptr);
  EXPECT_TRUE(stream->get_ext_flag(EXFLAG_POOL_FREE));
}

TEST_F(gun_beam_test, a_bolt_waits_flies_hits_and_goes_back_to_the_pool_still_in_the_world)
{
  gun* g = held_gun("beam:\nblaster\nbeam_vel 16\nbeam_length 0.5\nbeam_width 0.1\nbeam_additive\n"
                    "beam_effects:\nalpha:\nstart 255\nend 0\nduration 10\nchunkend\nchunkend\nchunkend\n");
  ASSERT_NE(g, nullptr);
  gun_beam_cache* pool = pool_of(g);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->free_bolt_count(), static_cast<std::size_t>(gun::shot_beam_pool_size));
  EXPECT_EQ(pool->free_shot_count(), 0u);
  g->apply_effects(shooter);
  auto* bolt = dynamic_cast<beam*>(g->get_blaster_beam());
  ASSERT_NE(bolt, nullptr);
  // Taken while the bolt surely exists, so that after the world's frames a lookup can tell whether
  // the entity is still there without relying on the pointer.
  const uint32_t handle = script_handles::of(bolt);
  EXPECT_EQ(pool->used_bolt_count(), 1u);
  EXPECT_TRUE(bolt->is_visible());
  EXPECT_TRUE(bolt->is_additive());
  EXPECT_FLOAT_EQ(bolt->get_max_length(), 0.5f);
  EXPECT_FLOAT_EQ(bolt->get_thickness(), 0.1f);
  EXPECT_EQ(bolt->get_num_effects(), 1u);
  EXPECT_NEAR(bolt->get_abs_po().get_facing().z, 1.0f, 1e-4f) << "along the shot";
  const float start_z = bolt->get_abs_position().z;
  frame(g);
  frame(g);
  EXPECT_FLOAT_EQ(bolt->get_abs_position().z, start_z) << "waits two frames";
  frame(g);
  // 16 metres a second for 0.125 seconds.
  EXPECT_NEAR(bolt->get_abs_position().z, start_z + 2.0f, 1e-3f) << "2 m a frame";
  EXPECT_EQ(g->get_blaster_beam(), bolt);
  EXPECT_TRUE(bolt->is_visible());
  // Stops as soon as the gun no longer holds a bolt; the bound keeps a bolt that never lands from
  // looping forever.
  for (int i = 0; i < 4 && g->get_blaster_beam(); ++i)
    frame(g);
  EXPECT_EQ(g->get_blaster_beam(), nullptr);
  EXPECT_EQ(points(), 990) << "the bolt's hit";
  EXPECT_FALSE(bolt->is_visible());
  EXPECT_EQ(bolt->get_num_effects(), 0u) << "its effects killed";
  EXPECT_EQ(pool->used_bolt_count(), 0u);
  EXPECT_EQ(pool->free_bolt_count(), static_cast<std::size_t>(gun::shot_beam_pool_size));
  // Gives the world a few frames in which it would remove an entity marked for removal. A bolt
  // that has landed must stay in the world, as the pool hands it out again.
  for (int i = 0; i < 3; ++i)
    world->frame_advance(gun_beam_test_dt);
  EXPECT_EQ(script_handles::find_as<entity>(handle), bolt) << "not removed by the world";

  for (int i = 0; i < gun::shot_beam_pool_size; ++i)
    g->apply_effects(shooter);
  // As with shot beams, the freed bolt is handed out last in a full round.
  EXPECT_EQ(g->get_blaster_beam(), bolt) << "the freed bolt queued behind the others";
  EXPECT_EQ(pool->free_bolt_count(), 0u);
  EXPECT_EQ(bolt->get_num_effects(), 1u);
}

TEST_F(gun_beam_test, bolts_in_flight_when_their_gun_goes_are_returned)
{
  gun* g = held_gun("beam:\nblaster\nbeam_vel 1\nbeam_length -2\nchunkend\n");
  gun* other = copy("held", "HELD_OTHER");
  ASSERT_TRUE(g && other);
  gun_beam_cache* pool = pool_of(g);
  // Fired by the copy and not by the template, so that the gun destroyed below leaves the pool
  // with a user.
  other->apply_effects(shooter);
  auto* bolt = dynamic_cast<beam*>(other->get_blaster_beam());
  ASSERT_NE(bolt, nullptr);
  EXPECT_FLOAT_EQ(bolt->get_max_length(), 0.0f) << "a negative length gives bolts of none";
  // No frame has run since the shot, so the bolt is certainly still in flight when its gun goes,
  // and the gun has to hand it back.
  world->destroy_entity(other);
  EXPECT_EQ(pool->used_bolt_count(), 0u);
  EXPECT_EQ(pool->free_bolt_count(), static_cast<std::size_t>(gun::shot_beam_pool_size));
  EXPECT_FALSE(bolt->is_visible());
  frame(g);
  EXPECT_EQ(pool_of(g), pool) << "the template keeps the pool";
}

TEST_F(gun_beam_test, effect_lists_read_beam_effects_and_pass_over_unknown_ones_with_a_report)
{
  std::string reports;
  // The unknown effect sits between two known ones. Its whole body has to be passed over up to its
  // own chunkend; otherwise its start line would be taken for a keyword of the beam or end the
  // list too soon.
  gun* g = held_gun("beam:\nbeam_effects:\nwidth:\nstart 0.1\nend 0.2\nduration 1\nchunkend\n"
                    "bogus:\nstart 3\nchunkend\ncolor:\nstart 1 2 3\nend 4 5 6\nduration 2\nchunkend\nchunkend\n"
                    "lifetime 0.75\nchunkend\n"
                    "targeting:\ntarget_beam\ntarget_beam_effects:\nalpha:\nstart 0\nend 255\nchunkend\nchunkend\n"
                    "chunkend\n",
                    "listed", &reports);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(mentions(reports, "unknown beam_effect type 'bogus:'")) << reports;
  EXPECT_FALSE(mentions(reports, "unknown keyword")) << reports;
  EXPECT_FLOAT_EQ(g->shot_beam.lifetime, 0.75f) << "reading went on after the list";
  // The unknown entry adds nothing, and the two others keep the order of the file: width, then
  // colour.
  ASSERT_EQ(g->shot_beam.effects.size(), 2u);
  EXPECT_NE(dynamic_cast<const beam_effect_width*>(
                static_cast<const beam_effect&>(*g->shot_beam.effects[0]).get_type()),
            nullptr);
  EXPECT_NE(dynamic_cast<const beam_effect_color*>(
                static_cast<const beam_effect&>(*g->shot_beam.effects[1]).get_type()),
            nullptr);
  ASSERT_EQ(g->targeting_beam.effects.size(), 1u);
  g->activate_targeting();
  auto* sight = dynamic_cast<beam*>(g->targeting_beam.get_instance());
  ASSERT_NE(sight, nullptr);
  // The list of the sight is read into its own beam settings, and the beam handed out carries the
  // effect.
  EXPECT_EQ(sight->get_num_effects(), 1u);
}
