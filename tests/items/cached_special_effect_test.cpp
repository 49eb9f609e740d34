/*
 * Checks where a spawned effect gets its entity: from a cache filled beforehand and used in
 * rotation, or, without one, as a fresh entity with a time limit in the world. The tests call
 * set_up and then fill_cache; spawn_at shows an entity and frame_advance ages the cached ones.
 * Copies made with copy_from share one cache, so the user count and the frame counter are followed
 * too, to see that it ages once per round of calls.
 */
#include "entity/cached_special_effect.h"

#include "entity/entity.h"
#include "core/script_handle.h"
#include "entity/entity_placement.h"
#include "support/level_fixture.h"
#include "tools/world_writer.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class effect_test : public level_fixture
{
protected:
  effect_test() : level_fixture("[.TERX]\n\\\n[.TXTMESH]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n")
  {
    // The smallest entity file the effect can be made from; effect_name refers to it without the
    // extension.
    disc.write("fx\\burst.ent", "NEWENT\nnode burst\nentity\nchunkend\n");
  }

  static void set_up(cached_special_effect& fx, int cache_size, float lifetime = 1.0f)
  {
    fx.effect_name = stringx("fx\\burst");
    fx.cache_size = cache_size;
    fx.lifetime = lifetime;
  }

  // The first argument to spawn is false, so the effect is not persistent; tests that need a
  // persistent one call spawn themselves.
  static void spawn_at(cached_special_effect& fx, const vector3d& at, entity* parent = nullptr,
                       bool use_offset = false, const vector3d& offset = {0, 0, 0})
  {
    fx.spawn(false, at, {0, 0, 1}, nullptr, nullptr, parent, offset, use_offset, true);
  }

  // The world's time limit on e; negative when it has none.
  float time_limit(const entity* e) const
  {
    for (const ent_time_limit& t : world->get_time_limited())
      if (t.ent == e)
        return t.remaining;
    // Zero cannot stand for "no limit", since it is a real value: an entity due to end at once.
    return -1.0f;
  }

  // An entry keeps a handle and not a pointer, so the entity is looked up anew on each call.
  static entity* entry(const cached_special_effect& fx, std::size_t i)
  {
    return script_handles::find_as<entity>(fx.get_cache()->entries.at(i).entity);
  }
};
} // namespace

TEST_F(effect_test, a_full_cache_hands_out_its_entities_in_turn)
{
  cached_special_effect fx;
  set_up(fx, 5);
  fx.fill_cache();
  ASSERT_NE(fx.get_cache(), nullptr);
  ASSERT_EQ(fx.get_cache()->entries.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i)
  {
    ASSERT_NE(entry(fx, i), nullptr);
    EXPECT_FALSE(entry(fx, i)->is_visible());
    EXPECT_FALSE(entry(fx, i)->is_active());
    // A life of -1 marks an entry that is not in use.
    EXPECT_FLOAT_EQ(fx.get_cache()->entries[i].life, -1.0f);
  }
  // Spawn i takes entry i modulo 5, so the sixth returns to entry 0 and moves it to x 5. Its life
  // restarts at 1 and loses one step, leaving 0.9; without the restart it would be 0.4.
  for (int i = 0; i < 6; ++i)
  {
    spawn_at(fx, {static_cast<float>(i), 1, 0});
    fx.frame_advance(0.1f);
  }
  entity* first = entry(fx, 0);
  EXPECT_TRUE(first->is_visible());
  EXPECT_FLOAT_EQ(first->get_abs_position().x, 5.0f) << "the sixth spawn takes the first entity over";
  EXPECT_NEAR(fx.get_cache()->entries[0].life, 0.9f, 1e-5f) << "with its life restarted";
  EXPECT_LT(time_limit(first), 0.0f) << "cached entities are never removed by the world";
  EXPECT_EQ(fx.spawn_count, 6);
}

TEST_F(effect_test, a_cached_effect_fades_over_the_last_part_of_its_life)
{
  struct fade_case
  {
    // A fraction of the lifetime, not a percentage: 0.3 of 10 keeps full alpha until 7. At 8.5
    // there are 1.5 of the last 3 left, so half of 255, shown as 128. With 0 there is no fade and
    // the effect simply ends.
    float alpha_percent;
    float at;
    bool visible;
    // -1 means that the effect has ended and there is no alpha to check.
    int alpha;
  };
  // Lifetime 10.
  const fade_case cases[] = {{0.3f, 6.5f, true, 255}, {0.3f, 8.5f, true, 128}, {0.3f, 10.5f, false, -1},
                             {0.0f, 9.5f, true, 255}, {0.0f, 10.5f, false, -1}};
  for (const fade_case& c : cases)
  {
    cached_special_effect fx;
    set_up(fx, 1, 10.0f);
    fx.alpha_percent = c.alpha_percent;
    fx.fill_cache();
    spawn_at(fx, {0, 1, 0});
    entity* e = entry(fx, 0);
    // Stopping a quarter short makes the number of steps exact: for 8.5, t runs from 0 to 8, which
    // is 17 steps of 0.5.
    for (float t = 0.0f; t < c.at - 0.25f; t += 0.5f)
      fx.frame_advance(0.5f);
    EXPECT_EQ(e->is_visible(), c.visible) << c.alpha_percent << " at " << c.at;
    if (c.alpha >= 0)
    {
      ASSERT_NE(e->get_render_settings(), nullptr);
      EXPECT_EQ(e->get_render_settings()->color.a, c.alpha) << c.alpha_percent << " at " << c.at;
    }
  }
}

TEST_F(effect_test, copies_share_the_cache_and_advance_it_once_a_frame)
{
  auto fx = std::make_unique<cached_special_effect>();
  set_up(*fx, 2);
  fx->fill_cache();
  auto copy = std::make_unique<cached_special_effect>();
  // Set before copying, to show that copy_from leaves this value alone.
  copy->scale_variance = 0.5f;
  copy->copy_from(*fx);
  EXPECT_EQ(copy->get_cache(), fx->get_cache());
  EXPECT_EQ(fx->cache_users(), 2);
  EXPECT_FLOAT_EQ(copy->scale_variance, 0.5f) << "the variance is the copy's own";
  spawn_at(*copy, {1, 1, 0});
  fx->frame_advance(0.25f);
  // Both sharers advance by 0.25, yet the life goes from 1 to 0.75 and not to 0.5.
  copy->frame_advance(0.25f);
  EXPECT_NEAR(fx->get_cache()->entries[0].life, 0.75f, 1e-5f) << "two sharers, one step";
  // Fetched while the first effect still exists, and readable after both are gone because the
  // entity returns to its pool and is not destroyed.
  entity* kept = entry(*fx, 1);
  fx.reset();
  EXPECT_FALSE(kept->get_ext_flag(EXFLAG_POOL_FREE)) << "the copy still holds the cache";
  copy.reset();
  EXPECT_TRUE(kept->get_ext_flag(EXFLAG_POOL_FREE)) << "the last sharer hands its entities back to their pool";
}

TEST_F(effect_test, without_a_cache_each_spawn_is_a_fresh_time_limited_entity)
{
  cached_special_effect fx;
  set_up(fx, 0, 2.0f);
  // With a size of 0 no cache is used, and the lifetime of 2 becomes the world's time limit on the
  // spawned entity.
  fx.fill_cache();
  spawn_at(fx, {2, 1, 0});
  ASSERT_EQ(world->get_time_limited().size(), 1u);
  EXPECT_FLOAT_EQ(world->get_time_limited()[0].remaining, 2.0f);

  fx.spawn(true, {3, 1, 0}, {0, 0, 1}, nullptr, nullptr, nullptr, {0, 0, 0}, false, true);
  entity* kept = fx.get_current_entity();
  ASSERT_NE(kept, nullptr);
  EXPECT_LT(time_limit(kept), 0.0f) << "a persistent effect stays";
  fx.spawn(true, {4, 1, 0}, {0, 0, 1}, nullptr, nullptr, nullptr, {0, 0, 0}, false, true);
  // A limit of 0 hands the old entity over for removal, whereas time_limit would give -1 if it had
  // been left alone.
  EXPECT_FLOAT_EQ(time_limit(kept), 0.0f) << "the next spawn ends it";
  EXPECT_NE(fx.get_current_entity(), kept);

  // It takes its holder's regions.
  disc.write("lv\\room.terx", box_room_terrain().items().as_text());
  world->set_the_terrain(std::make_unique<terrain>(stringx("lv\\room.scn")));
  region_node* room = world->get_the_terrain()->find_region(stringx("room"));
  ASSERT_NE(room, nullptr);
  auto holder = std::make_unique<entity>(entity_id("HOLDER"), EFLAG_VISIBLE);
  holder->force_region(room);
  fx.update(holder.get());
  EXPECT_EQ(fx.get_current_entity()->get_regions(), holder->get_regions());
  // A null holder must be accepted, and so must the update after kill(), when there is no current
  // entity.
  fx.update(nullptr);

  fx.kill();
  EXPECT_EQ(fx.get_current_entity(), nullptr);
  fx.update(holder.get());
}

TEST_F(effect_test, a_parented_effect_sits_at_its_offset_or_keeps_its_place_and_follows)
{
  auto parent = std::make_unique<entity>(entity_id("CARRIER"), EFLAG_VISIBLE);
  entity_set_abs_position(parent.get(), {10, 0, 0});
  struct parent_case
  {
    bool use_offset;
    vector3d before;
    vector3d after;
  };
  // With the offset, the effect sits at the parent's (10, 0, 0) plus (0, 1, 0) and the spawn point
  // is ignored. Without it, the effect stays at (3, 3, 3). Either way the parent's move by 2 along
  // x carries it along.
  const parent_case cases[] = {{true, {10, 1, 0}, {12, 1, 0}}, {false, {3, 3, 3}, {5, 3, 3}}};
  for (const parent_case& c : cases)
  {
    // The previous case left the parent at x 12, so it is put back first.
    entity_set_abs_position(parent.get(), {10, 0, 0});
    cached_special_effect fx;
    set_up(fx, 1);
    fx.fill_cache();
    spawn_at(fx, {3, 3, 3}, parent.get(), c.use_offset, {0, 1, 0});
    entity* e = entry(fx, 0);
    EXPECT_NEAR(e->get_abs_position().x, c.before.x, 1e-4f) << c.use_offset;
    EXPECT_NEAR(e->get_abs_position().y, c.before.y, 1e-4f) << c.use_offset;
    entity_set_abs_position(parent.get(), {12, 0, 0});
    EXPECT_NEAR(e->get_abs_position().x, c.after.x, 1e-4f) << c.use_offset << ": it follows";
    // Two is past the default lifetime of 1, so the effect ends. A link left in place would keep
    // dragging the cached entity after its carrier.
    fx.frame_advance(2.0f);
    EXPECT_FALSE(e->link_ifc() && e->link_ifc()->get_parent()) << "an ended effect lets go";
  }
}

TEST_F(effect_test, sound_skips_and_scale_variance)
{
  cached_special_effect fx;
  fx.set_sound_skip(2);
  std::vector<int> counters;
  for (int i = 0; i < 6; ++i)
  {
    // Read before each spawn, so a 0 here belongs to the spawn about to happen. The counter steps
    // even though set_up has not yet named an effect.
    counters.push_back(fx.sound_skip_counter);
    spawn_at(fx, {0, 1, 0});
  }
  EXPECT_EQ(counters, (std::vector<int>{0, 1, 2, 0, 1, 2})) << "spawns 1, 4, ... are the ones that may sound";
  fx.set_sound_skip(-3);
  EXPECT_EQ(fx.sound_skip, 0);
  EXPECT_EQ(fx.sound_skip_counter, 0);
  fx.reset_sound_skip(-1);
  EXPECT_EQ(fx.sound_skip_counter, 0);

  set_up(fx, 0);
  // A variance of 0.2 allows scales from 0.8 to 1.2. With 1.5 the lower end would be -0.5, so it
  // is held at 0.1, while the upper end is 2.5.
  for (float variance : {0.2f, 1.5f})
  {
    fx.scale_variance = variance;
    for (int i = 0; i < 20; ++i)
    {
      fx.spawn(true, {0, 1, 0}, {0, 0, 1}, nullptr, nullptr, nullptr, {0, 0, 0}, false, false);
      // The length of a facing axis gives the scale, since an unscaled one has length 1.
      const float s = fx.get_current_entity()->get_abs_po().get_x_facing().length();
      EXPECT_GE(s, variance < 1.0f ? 0.8f - 1e-4f : 0.1f - 1e-4f) << variance;
      EXPECT_LE(s, 1.0f + variance + 1e-4f) << variance;
    }
  }
}

// A sharer that goes between two calls of a round leaves the count past the new number of
// sharers; it starts again from 0 all the same, so the cache keeps being advanced.
TEST_F(effect_test, a_sharer_destroyed_in_the_middle_of_a_round_does_not_stop_the_cache)
{
  auto first = std::make_unique<cached_special_effect>();
  set_up(*first, 1, 10.0f);
  first->fill_cache();
  auto second = std::make_unique<cached_special_effect>();
  second->copy_from(*first);
  auto third = std::make_unique<cached_special_effect>();
  third->copy_from(*first);
  spawn_at(*first, {0, 1, 0});
  const cached_special_effect::fx_cache* cache = first->get_cache();
  // The first call of a round ages the cache, here from 10 to 9, and the second only counts. The
  // third sharer's call would have closed the round.
  first->frame_advance(1.0f);
  second->frame_advance(1.0f);
  EXPECT_EQ(cache->frame_counter, 2);
  third.reset();
  ASSERT_EQ(first->cache_users(), 2);
  std::vector<float> lives;
  // In each frame the first call brings the count to the number of sharers or past it and resets
  // it to 0. The second then opens a new round and ages the cache, giving 8, 7 and 6.
  for (int frame = 0; frame < 3; ++frame)
  {
    first->frame_advance(1.0f);
    second->frame_advance(1.0f);
    lives.push_back(cache->entries[0].life);
  }
  EXPECT_EQ(lives, (std::vector<float>{8.0f, 7.0f, 6.0f})) << "one step a frame once the round is over";
  // Each frame ends just after a round has been opened, so the count rests at 1 and not at 0.
  EXPECT_EQ(cache->frame_counter, 1);
}
