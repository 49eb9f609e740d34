/*
 * Runs particle generators in a small level and checks their files, emission, forces, buffers and
 * drawing. The generator tests write a particle file and an entity file to the fixture's disc,
 * make the generator through the entity maker, step it with frame_advance and read back its ring,
 * counts and flags. Live particles lie in the ring from get_oldest up to, but not including,
 * get_next, so a full ring holds one fewer than its size. Buffers come with the first frame that
 * runs, and the world's particle cleaner lists the generator from then on. The drawing tests add a
 * started graphics library and read billboard records or pixels.
 */
#include "world/particle_generator.h"

#include "visual/geometry_manager.h"
#include "console/os.h"
#include "core/random.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "support/gfx_fixture.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/text_mesh_writer.h"
#include "tools/texture_writer.h"
#include "world/particle_cleaner.h"
#include "world/particle_render.h"
#include "visual/visual_rep.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A source with no randomness: every variance, spread and box 0.
particle_source still_source()
{
  // A life of 10 seconds outlasts runs of a few tenths of a second, so counts in such runs depend
  // on emission alone. Tests that need particles to die or the ring to fill set life or rate
  // themselves.
  particle_source p;
  p.billboard.material.texture = "spark";
  p.life = 10.0f;
  p.life_variance = 0.0f;
  p.rate = 10;
  p.rate_variance = 0.0f;
  p.speed = 0.0f;
  p.speed_variance = 0.0f;
  p.spread_angle = 0.0f;
  p.tilt_angle = 0.0f;
  p.size_variance = 0.0f;
  p.shrink_time = 0.0f;
  p.inherit = 0.0f;
  p.box_xz = 0.0f;
  p.box_y = 0.0f;
  return p;
}

// Builds a new po with just the position set, so a rotation in the entity's earlier relative po is
// replaced too. The family is marked dirty and the entity told of the change after set_rel_po,
// since both calls concern the position it has just been given.
void move_to(entity* e, const vector3d& at)
{
  po p;
  p.set_position(at);
  e->set_rel_po(p);
  e->dirty_family(false);
  e->po_changed();
}

// Makes generators through the entity maker from a "partsys" entity file and its particle
// file, both written beside each other in lv\.
template <class Base>
class particle_maker : public Base
{
protected:
  // The entity file names the particle file without its extension, so both must be on the disc
  // before the maker is called. The result is null when creation fails or gives another kind of
  // entity, which is why callers assert on it before use. The reports heard during creation go to
  // the caller if asked for.
  particle_generator* make(const std::string& name, const particle_source& p, std::string* reports = nullptr)
  {
    // Base is a template parameter, so its members are found through this->; a bare disc or maker
    // would not be looked up in it.
    this->disc.write("lv\\" + name + "_p.ent", write_particle_file(p));
    this->disc.write("lv\\" + name + ".ent", write_partsys_entity(name, "lv\\" + name + "_p"));
    entity* e = nullptr;
    const std::string heard = reports_of([&] {
      e = this->maker.create_entity_or_subclass(stringx(("lv\\" + name).c_str()), entity_id(name.c_str()),
                                                po_identity_matrix, stringx(), 0, nullptr);
    });
    if (reports)
      *reports = heard;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this method must
    // return a pointer.
    EXPECT_TRUE(e && e->get_flavor() == PARTICLE) << heard;
    return e && e->get_flavor() == PARTICLE ? static_cast<particle_generator*>(e) : nullptr;
  }
};

class particle_level : public level_fixture
{
protected:
  particle_level()
      : level_fixture("[.ENT]\n\\\n[.TBB]\n\\\n[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n")
  {
    // Variances are drawn from the game's own generator, so a fixed seed gives each test the same
    // particles on each run.
    tarnok::srand(1);
  }
  ~particle_level() override { purge_visual_reps(); }

  // A level whose terrain is solid below y = 0.
  void load_floor()
  {
    disc.write("levels\\floor.terx", floor_terrain().items().as_text());
    disc.write("levels\\floor.scn", "floor\nfloor.terx\nno_script\n");
    disc.write("levels\\floor.sin", "");
    const std::string reports = reports_of([&] { world->load_scene(stringx("levels\\floor"), stringx("hero")); });
    ASSERT_NE(world->get_the_terrain(), nullptr) << reports;
  }
};

class particle_test : public particle_maker<particle_level>
{
};
} // namespace

TEST_F(particle_test, particle_files_give_the_ring_size_colours_flags_and_forces)
{
  struct ring_row
  {
    int rate;
    float life;
    int ring;
  };
  // The ring has room for rate times life plus 2, at most 512: 10 * 2 + 2 = 22, 0 * 2 + 2 = 2, and
  // 1000 * 2 + 2 = 2002 is cut to 512. The row with a life of 1e30 holds the cut to values far too
  // large for an int.
  const ring_row rings[] = {{10, 2.0f, 22}, {0, 2.0f, 2}, {1000, 2.0f, 512}, {5, 1e30f, 512}};
  int n = 0;
  for (const ring_row& r : rings)
  {
    particle_source p = still_source();
    p.rate = r.rate;
    p.life = r.life;
    // Each row has its own name, because generators made from one file share one record and a
    // later row would otherwise meet the ring size of an earlier one.
    particle_generator* g = make("ring" + std::to_string(n++), p);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->get_info().max_particles, r.ring) << r.rate << " a second for " << r.life;
  }

  particle_source p = still_source();
  // Red 300 is outside 0 to 255 and is held at 1.0 with a warning, while 127.5 / 255 gives 0.5
  // without one. The times are stored as reciprocals: rotation 2 becomes 0.5 and fadein 0.5
  // becomes 2. The last line is a keyword the reader does not know, which is reported without
  // losing the rest.
  p.lines = {"startcolor 300 0 0 255", "endcolor 0 127.5 255 0", "flags \"ASYNC_ANIMS\"", "rotation 2",
             "onfor 3", "offfor 4", "fadein 0.5", "wobble 3"};
  // The third kind is unknown on purpose. It stays in the list with kind -1, so the forces keep
  // their count and order, and its limit of 6 is still read and stored as 1/6.
  p.forces = {{"constant", {0, -9.8f, 0}, 0, 50}, {"resist", {0, 0, 0}, 2, 5}, {"spin", {1, 2, 3}, 4, 6}};
  std::string reports;
  particle_generator* g = make("colours", p, &reports);
  ASSERT_NE(g, nullptr);
  const auto& s = g->get_info();
  EXPECT_EQ(s.start_color.r, 1.0f);
  EXPECT_EQ(s.start_color.g, 0.0f);
  EXPECT_NEAR(s.start_color.a, 1.0f, 1e-5f);
  EXPECT_NEAR(s.end_color.g, 0.5f, 1e-5f);
  // SYNC_ANIMS is contained in ASYNC_ANIMS, so a search for each name within the text sets both
  // bits. A flag name that contains another would do the same.
  EXPECT_EQ(s.flags, particle_generator::ASYNC_ANIMS | particle_generator::SYNC_ANIMS)
      << "the flag names are found as parts of the text";
  EXPECT_FLOAT_EQ(s.inv_rotation, 0.5f);
  EXPECT_FLOAT_EQ(s.on_for, 3.0f);
  EXPECT_FLOAT_EQ(s.off_for, 4.0f);
  EXPECT_FLOAT_EQ(s.inv_fade_in, 2.0f);
  EXPECT_EQ(s.inv_grow, 1e25f) << "a zero time has a huge reciprocal";
  EXPECT_EQ(s.file_name, "lv\\colours_p.ent");
  const std::string warned = "Particle startcolor out of range: lv\\colours_p.ent";
  EXPECT_NE(reports.find(warned), std::string::npos) << reports;
  // The first and the last place of the text are the same only if it occurs once; the check before
  // it has ruled out that it is absent.
  EXPECT_EQ(reports.find(warned), reports.rfind(warned)) << "warned once";
  EXPECT_EQ(reports.find("endcolor out of range"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Unknown chunk type in lv\\colours_p.ent"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Invalid force flavor in file lv\\colours_p.ent"), std::string::npos) << reports;
  ASSERT_EQ(g->get_forces().size(), 3u);
  EXPECT_EQ(g->get_forces()[0].kind, particle_force::CONSTANT);
  EXPECT_FLOAT_EQ(g->get_forces()[0].vec.y, -9.8f);
  EXPECT_EQ(g->get_forces()[1].kind, particle_force::RESIST);
  EXPECT_EQ(g->get_forces()[2].kind, -1) << "a bad kind is kept and pulls to its point";
  EXPECT_FLOAT_EQ(g->get_forces()[2].inv_limit, 1.0f / 6.0f);
  EXPECT_TRUE(g->is_active()) << "a shown generator is active";

  particle_source number = still_source();
  // Flags may also be given as a number, which is taken as the bits themselves, so here
  // ASYNC_ANIMS comes without the second bit that its name brings.
  number.lines = {"flags 4"};
  EXPECT_EQ(make("number", number)->get_info().flags, particle_generator::ASYNC_ANIMS);
}

TEST_F(particle_test, copies_share_the_file_record_and_keep_their_own_forces_and_buffers)
{
  particle_source p = still_source();
  p.forces = {{"topoint", {0, 5, 0}, 1, 10}};
  particle_generator* first = make("fountain", p);
  ASSERT_NE(first, nullptr);
  // The same entity file under a second id. At this point the first generator has not run, so
  // neither has buffers yet.
  entity* e = maker.create_entity_or_subclass(stringx("lv\\fountain"), entity_id("FOUNTAIN2"), po_identity_matrix,
                                              stringx(), 0x0, nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->get_flavor(), PARTICLE);
  auto* copy = static_cast<particle_generator*>(e);
  // Addresses are compared, not contents: both generators must point at one record, whose count of
  // users then reads 2. Destroying one takes the count to 1 and must leave the record usable by
  // the other.
  EXPECT_EQ(&copy->get_info(), &first->get_info());
  EXPECT_EQ(copy->get_info().ref_count, 2);
  EXPECT_EQ(copy->get_vrep(), first->get_vrep());
  ASSERT_EQ(copy->get_forces().size(), 1u);
  first->set_visible(true);
  first->frame_advance(0.1f);
  EXPECT_NE(first->get_particles(), nullptr);
  EXPECT_EQ(copy->get_particles(), nullptr) << "a copy has no buffers of its own until it runs";
  world->destroy_entity(first);
  EXPECT_EQ(copy->get_info().ref_count, 1);
  EXPECT_EQ(copy->get_filename(), "lv\\fountain_p.ent");
  // The first generator was listed when it ran and the copy never ran, so an empty list shows that
  // destruction took the entry out. An entry left behind would point to a deleted generator.
  EXPECT_TRUE(world->get_particle_cleaner().get_list().empty()) << "a destroyed generator leaves the cleaner";
}

TEST_F(particle_test, an_old_style_particle_entity_file_is_its_own_particle_file)
{
  std::string text = write_particle_file(still_source());
  // Replacing the first line with PARTICLE turns the particle file into an entity file, so one
  // file serves as both and get_filename names the entity file itself.
  text.replace(0, text.find('\n'), "PARTICLE");
  disc.write("lv\\old.ent", text);
  std::string reports;
  entity* e = nullptr;
  reports = reports_of([&] {
    e = maker.create_entity_or_subclass(stringx("lv\\old"), entity_id("OLD"), po_identity_matrix, stringx(), 0x4,
                                        nullptr);
  });
  ASSERT_NE(e, nullptr) << reports;
  ASSERT_EQ(e->get_flavor(), PARTICLE);
  auto* g = static_cast<particle_generator*>(e);
  EXPECT_EQ(g->get_filename(), "lv\\old.ent");
  // 10 a second for 10 seconds, plus 2.
  EXPECT_EQ(g->get_info().max_particles, 102);
  EXPECT_NE(g->get_vrep(), nullptr);
  EXPECT_FALSE(g->is_visible()) << "status bit 4 hides it";
}

TEST_F(particle_test, emission_spreads_along_the_path_and_the_ring_overwrites_its_oldest)
{
  particle_source p = still_source();
  p.rate = 20;
  particle_generator* g = make("trail", p);
  ASSERT_NE(g, nullptr);
  g->set_visible(true);
  g->frame_advance(0.1f);
  // The frame is closed while the generator still stands at x = 0, so the path of the next frame
  // runs from 0 to 10. At 20 a second a particle is due each 0.05 s: the first at half of the 0.1
  // s frame, at x = 5, the second at its end, at x = 10.
  g->frame_done();
  const int before = g->get_next();
  move_to(g, {10.0f, 0.0f, 0.0f});
  g->frame_advance(0.1f);
  ASSERT_EQ(g->get_next() - before, 2) << "20 a second for a tenth of a second";
  // The ring has 20 * 10 + 2 = 202 slots, so before + 1 does not wrap this early.
  const particle* ring = g->get_particles();
  EXPECT_NEAR(ring[before].pos.x, 5.0f, 1e-4f) << "the particle emitted halfway through starts halfway";
  EXPECT_NEAR(ring[before + 1].pos.x, 10.0f, 1e-4f);

  particle_source flood = still_source();
  flood.rate = 1000;
  flood.life = 2.0f;
  particle_generator* f = make("flood", flood);
  ASSERT_NE(f, nullptr);
  f->set_visible(true);
  // 0.6 s at 1000 a second makes 600 due, and 512 are emitted. Writing 512 brings next from 0
  // round to 0 again; since next meeting oldest would mean an empty ring, oldest is pushed on to
  // 1, which leaves 511 alive.
  f->frame_advance(0.6f);
  EXPECT_EQ(f->get_info().max_particles, 512);
  EXPECT_EQ(f->live_particle_count(), 511) << "at most a ring is emitted in a frame";
  EXPECT_EQ(f->get_oldest(), 1) << "the oldest was overwritten";
  EXPECT_EQ(f->get_next(), 0);
}

TEST_F(particle_test, emission_always_ends_and_follows_the_on_off_cycle)
{
  struct row
  {
    const char* what;
    int rate;
    float rate_variance;
    float dt;
    int emitted_at_most;
  };
  // A rate of zero or below gives no usable time between particles, and a loop that waits for the
  // frame's time to be used up could then run for ever. The third row reaches such a rate through
  // its variance, so it has a bound instead of a fixed count.
  const row rows[] = {
      {"rate 0", 0, 0.0f, 0.1f, 0},
      {"a zero frame", 10, 0.0f, 0.0f, 0},
      {"a rate that works out at 0", 10, 1.0f, 0.1f, 21},
      {"a negative rate", -5, 0.0f, 0.1f, 0},
  };
  int n = 0;
  for (const row& r : rows)
  {
    particle_source p = still_source();
    p.rate = r.rate;
    p.rate_variance = r.rate_variance;
    particle_generator* g = make("stop" + std::to_string(n++), p);
    ASSERT_NE(g, nullptr);
    g->set_visible(true);
    for (int i = 0; i < 5; ++i)
      g->frame_advance(r.dt);
    EXPECT_LE(g->live_particle_count(), r.emitted_at_most) << r.what;
    // Slot 0 is read even where nothing was emitted, which works because the first frame allocates
    // the buffers whatever the rate. It must hold a finite number there too.
    EXPECT_TRUE(std::isfinite(g->get_particles()[0].pos.x)) << r.what;
  }

  particle_source cycle = still_source();
  // One second on and one off make a cycle of 2. Age 1.5 falls in the off half, 2.2 is 0.2 into
  // the second cycle and so on, and 0.5 is in the first on half. The frame of 0.1 s that follows
  // crosses no switch.
  cycle.lines = {"onfor 1", "offfor 1"};
  struct age_row
  {
    float age;
    bool on;
  };
  for (const age_row& a : {age_row{1.5f, false}, age_row{2.2f, true}, age_row{0.5f, true}})
  {
    particle_generator* g = make("cycle" + std::to_string(n++), cycle);
    ASSERT_NE(g, nullptr);
    // The age is set before the first frame, so the generator starts in the middle of its cycle
    // without having run up to that point.
    g->set_recursive_age(a.age);
    EXPECT_EQ(g->is_on(), a.on) << a.age;
    g->set_visible(true);
    g->frame_advance(0.1f);
    EXPECT_EQ(g->live_particle_count() > 0, a.on) << "aged " << a.age;
  }
}

TEST(particle_force_test, forces_push_resist_and_pull)
{
  struct row
  {
    const char* what;
    int kind;
    vector3d vec;
    float strength, limit;
    vector3d pos, vel, want;
  };
  // All rows use a step of 0.1 s. Constant: -10 * 0.1 = -1, while 100 * 0.1 = 10 is cut to 2.
  // Resist works on the speed above its limit: (10 - 5) * 1 * 0.1 = 0.5 comes off, and 4 is left
  // alone. To-point uses the direction and not the distance, so from 3 away it adds 2 * 0.1 = 0.2.
  // With the particle on the point there is no direction, and +x stands in for it.
  const row rows[] = {
      {"constant adds its vector", particle_force::CONSTANT, {0, -10, 0}, 0, 100, {0, 0, 0}, {1, 0, 0}, {1, -1, 0}},
      {"constant is cut to the limit", particle_force::CONSTANT, {0, 0, 100}, 0, 2, {0, 0, 0}, {0, 0, 0}, {0, 0, 2}},
      {"resist below its limit does nothing", particle_force::RESIST, {0, 0, 0}, 1, 5, {0, 0, 0}, {4, 0, 0},
       {4, 0, 0}},
      {"resist slows what is faster", particle_force::RESIST, {0, 0, 0}, 1, 5, {0, 0, 0}, {10, 0, 0}, {9.5f, 0, 0}},
      {"to-point pulls toward its point", particle_force::TO_POINT, {0, 0, 0}, 2, 100, {0, 3, 0}, {0, 0, 0},
       {0, -0.2f, 0}},
      {"to-point at the particle pulls along +x", particle_force::TO_POINT, {0, 0, 0}, 2, 100, {0, 0, 0},
       {0, 0, 0}, {0.2f, 0, 0}},
      {"an unknown kind acts as to-point", -1, {0, 0, 0}, 2, 100, {0, 0, 0}, {0, 0, 0}, {0.2f, 0, 0}},
  };
  for (const row& r : rows)
  {
    particle_force f;
    f.kind = r.kind;
    f.vec = r.vec;
    // The force is used here without a generator, so its world point is filled in by hand along
    // with vec.
    f.world_point = r.vec;
    f.strength = r.strength;
    f.limit = r.limit;
    particle p;
    p.pos = r.pos;
    p.vel = r.vel;
    f.get_new_v(p, 0.1f);
    EXPECT_NEAR(p.vel.x, r.want.x, 1e-5f) << r.what;
    EXPECT_NEAR(p.vel.y, r.want.y, 1e-5f) << r.what;
    EXPECT_NEAR(p.vel.z, r.want.z, 1e-5f) << r.what;
  }
}

TEST_F(particle_test, the_cleaner_keeps_buffers_while_particles_live_and_frees_them_after)
{
  particle_source p = still_source();
  // A quarter of a second lets the particles outlive the first frame of 0.1 s and die within the
  // five that follow.
  p.life = 0.25f;
  particle_generator* g = make("puff", p);
  ASSERT_NE(g, nullptr);
  particle_cleaner& cleaner = world->get_particle_cleaner();
  g->set_visible(true);
  g->frame_advance(0.1f);
  ASSERT_EQ(cleaner.get_list().size(), 1u) << "listed when it allocates";
  ASSERT_GT(g->live_particle_count(), 0);
  EXPECT_EQ(cleaner.live_particle_count(), g->live_particle_count());
  g->set_visible(false);
  // Hiding stops the emission but not the particles already out, so the cleaner has to look at the
  // live count as well as at visibility. Freeing the buffers here would make the puff vanish at
  // once.
  cleaner.clean_up_particles();
  EXPECT_NE(g->get_particles(), nullptr) << "hidden, its particles still show";
  EXPECT_TRUE(g->is_still_visible());
  for (int i = 0; i < 5; ++i)
    g->frame_advance(0.1f);
  // The cleaner is not called between the loop and this check, so the generator must free the
  // buffers itself once it is hidden and empty, and take itself off the list.
  EXPECT_EQ(g->get_particles(), nullptr) << "the last particle died: the generator freed its buffers";
  EXPECT_TRUE(cleaner.get_list().empty());

  particle_source idle = still_source();
  idle.rate = 0;
  // Rotation makes the generator keep a second buffer beside its particles, so the test can see
  // that both are freed together.
  idle.lines = {"rotation 1"};
  particle_generator* quiet = make("quiet", idle);
  ASSERT_NE(quiet, nullptr);
  quiet->set_visible(true);
  quiet->frame_advance(0.1f);
  ASSERT_NE(quiet->get_rotations(), nullptr);
  quiet->set_visible(false);
  cleaner.clean_up_particles();
  EXPECT_EQ(quiet->get_particles(), nullptr) << "hidden with nothing alive: the cleaner frees it";
  EXPECT_EQ(quiet->get_rotations(), nullptr);
  EXPECT_TRUE(cleaner.get_list().empty());

  g->set_visible(true);
  g->frame_advance(0.1f);
  quiet->set_visible(true);
  quiet->frame_advance(0.1f);
  EXPECT_EQ(cleaner.get_list().size(), 2u) << "freed generators list again when they run";
  cleaner.clean_up_all_particles();
  EXPECT_TRUE(cleaner.get_list().empty());
  EXPECT_EQ(g->get_particles(), nullptr);
  EXPECT_EQ(quiet->get_particles(), nullptr);
}

TEST_F(particle_test, particles_bounce_off_the_terrain)
{
  load_floor();
  // A failed ASSERT inside load_floor leaves that helper and not this test, so the terrain is
  // checked again before it is used.
  ASSERT_NE(world->get_the_terrain(), nullptr);
  particle_source p = still_source();
  p.rate = 1;
  // At 10 units a second a particle covers 1 unit in the 0.1 s frame. Starting 0.5 above the
  // floor, it must meet the floor within that frame. The rate of 1 gives a single drop to follow,
  // because the first particle comes out in the first frame and not after a full interval.
  p.speed = 10.0f;
  p.lines = {"flags \"BSP_COLLISION\""};
  particle_generator* g = make("drip", p);
  ASSERT_NE(g, nullptr);
  // Upside down, so that the particles leave downward.
  po down;
  down.set_rotate_x(3.14159265f);
  down.set_position({0.0f, 0.5f, 0.0f});
  g->set_rel_po(down);
  g->dirty_family(false);
  g->po_changed();
  g->set_visible(true);
  g->frame_advance(0.1f);
  ASSERT_EQ(g->live_particle_count(), 1);
  const particle& drop = g->get_particles()[g->get_oldest()];
  EXPECT_GE(drop.pos.y, 0.0f) << "stopped at the floor";
  EXPECT_GT(drop.vel.y, 0.0f) << "and turned back up";
  EXPECT_LT(drop.vel.y, 1.0f) << "with most of its speed lost";
}

namespace
{
// Billboard particles drawn with the graphics library started as start-up starts it, the
// eye at the origin looking along +z.
class particle_render_test : public particle_test
{
protected:
  // The library is started in order, from callbacks and video to the display list, before anything
  // is drawn. The texture file matches the name in still_source and must be on the disc before a
  // generator asks for its billboard.
  particle_render_test()
  {
    console::os::set_deterministic_time(true);
    vrxSetSystemCallbacks({});
    vrxVIInitVideo();
    vrxInit();
    gfx_fixture::set_root_perspective();
    vrxListInit();
    disc.write("gct\\spark.gct", write_texture(solid_image(8, 8, {255, 255, 255, 255}), {}));
    view.set_view({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    setup_particles();
  }

  ~particle_render_test() override
  {
    // Entities and visual reps go before the textures are released, because they may still use
    // them. The world is therefore reset here and not left to the base class, whose members
    // outlive this body. The sender is waited for as well, so that it has finished with the list
    // first.
    maker.purge_entity_cache();
    world.reset();
    purge_visual_reps();
    vrxWaitForSender();
    vrxDoNotThread = 1;
    vrxReleaseAllTextures();
    console::os::set_deterministic_time(false);
  }

  // A generator at the point that has run the frames.
  particle_generator* running(const std::string& name, const particle_source& p, const vector3d& at, int frames)
  {
    particle_generator* g = make(name, p);
    if (!g)
      return nullptr;
    // Moved before the first frame, so the particles are born at the point and not at the origin
    // where make puts the generator.
    move_to(g, at);
    g->set_visible(true);
    for (int i = 0; i < frames; ++i)
      g->frame_advance(0.1f);
    return g;
  }

  geometry_manager view;
};
} // namespace

TEST_F(particle_render_test, few_particles_get_no_near_fade_and_the_eye_plane_draws_nothing)
{
  particle_source p = still_source();
  particle_generator* three = running("three", p, {0.0f, 0.0f, 0.3f}, 2);
  ASSERT_NE(three, nullptr);
  // At 10 a second, two frames of 0.1 s give three particles and four give five: one comes at the
  // very start, then one for each interval.
  ASSERT_EQ(three->live_particle_count(), 3);
  const simple_particle_system* sys = three->render_simple_billboards();
  ASSERT_NE(sys, nullptr);
  ASSERT_EQ(sys->count, 3);
  // The low byte of a record's colour is its alpha: 255 * 0.6 = 153.
  EXPECT_EQ(sys->records[0].color & 0xff, 153u) << "full alpha times the particle alpha scale";
  EXPECT_FLOAT_EQ(sys->half_width, 0.375f);

  particle_generator* five = running("five", p, {0.0f, 0.0f, 0.3f}, 4);
  ASSERT_NE(five, nullptr);
  ASSERT_EQ(five->live_particle_count(), 5);
  sys = five->render_simple_billboards();
  ASSERT_NE(sys, nullptr);
  const unsigned faded = sys->records[0].color & 0xff;
  EXPECT_GT(faded, 0u);
  EXPECT_LT(faded, 40u) << "more than four particles near the eye fade";

  struct row
  {
    float z;
    bool drawn;
  };
  // The limit itself is excluded: a particle 0.02 in front of the eye is dropped and one at 0.021
  // is drawn. With nothing left to draw the result is null and not a system with a count of 0, so
  // callers must check it.
  for (const row& r : {row{0.02f, false}, row{0.021f, true}, row{-1.0f, false}})
  {
    particle_generator* g = running("eye" + std::to_string(static_cast<int>(r.z * 1000)), p, {0, 0, r.z}, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->render_simple_billboards() != nullptr, r.drawn) << r.z;
  }
  vrxListInit();
}

TEST_F(particle_render_test, colours_and_sizes_follow_their_ramps)
{
  particle_source same = still_source();
  same.lines = {"startcolor 255 0 0 255", "endcolor 255 0 0 255"};
  particle_generator* red = running("red", same, {0.0f, 0.0f, 5.0f}, 8);
  ASSERT_NE(red, nullptr);
  const simple_particle_system* sys = red->render_simple_billboards();
  ASSERT_NE(sys, nullptr);
  // Red is the top byte and alpha the bottom one, so 0xff000099 is full red with the scaled alpha,
  // 0x99 = 153.
  for (int i = 0; i < sys->count; ++i)
    EXPECT_EQ(sys->records[i].color, 0xff000099u) << "equal ends give one colour, particle " << i;

  particle_source fading = still_source();
  fading.lines = {"startcolor 255 255 255 255", "endcolor 0 0 0 255"};
  fading.life = 1.0f;
  particle_generator* dim = running("dim", fading, {0.0f, 0.0f, 5.0f}, 5);
  ASSERT_NE(dim, nullptr);
  sys = dim->render_simple_billboards();
  ASSERT_NE(sys, nullptr);
  // Records follow the ring from the oldest to the newest, so record 0 is furthest along the ramp
  // from white to black. The shift leaves the red byte.
  EXPECT_LT(sys->records[0].color >> 24, sys->records[sys->count - 1].color >> 24) << "the oldest is darkest";

  particle_source growing = still_source();
  growing.grow_time = 2.0f;
  growing.size_variance = 0.9f;
  particle_generator* g = running("grow", growing, {0.0f, 0.0f, 5.0f}, 6);
  ASSERT_NE(g, nullptr);
  sys = g->render_simple_billboards();
  ASSERT_NE(sys, nullptr);
  const particle& oldest = g->get_particles()[g->get_oldest()];
  // Life less remaining is the age, and the size is the age over the grow time: at an age of 0.6 s
  // it would be 0.6 / 2 = 0.3.
  EXPECT_NEAR(sys->records[0].size, (oldest.life - oldest.remaining) / 2.0f, 1e-5f)
      << "the ramp replaces the particle's own size";
  // Shows that the variance did change the particle's own size, so the check above can tell the
  // ramp from it.
  EXPECT_NE(oldest.size, 1.0f);

  particle_source spinning = still_source();
  spinning.lines = {"rotation 4"};
  particle_generator* spin = running("spin", spinning, {0.0f, 0.0f, 5.0f}, 3);
  ASSERT_NE(spin, nullptr);
  sys = spin->render_simple_billboards();
  ASSERT_NE(sys, nullptr);
  const particle& first = spin->get_particles()[spin->get_oldest()];
  // One full turn in 4 seconds: an age of 0.3 s would give 0.3 * 2 * pi / 4, about 0.47 radians.
  EXPECT_NEAR(sys->records[0].angle, (first.life - first.remaining) * 2.0f * 3.14159265f / 4.0f, 1e-4f);
  vrxListInit();
}

TEST_F(particle_render_test, billboard_particles_are_drawn_into_the_frame)
{
  particle_source p = still_source();
  p.billboard.material.blend_mode = 3;
  p.billboard.width = 2.0f;
  p.billboard.height = 2.0f;
  p.lines = {"startcolor 255 255 0 255", "endcolor 255 255 0 255"};
  particle_generator* g = running("glow", p, {0.0f, 0.0f, 5.0f}, 3);
  ASSERT_NE(g, nullptr);
  float in[4] = {0.0f, 0.0f, 5.0f, 1.0f};
  float out[3];
  // The generator's place is projected to find the pixel to look at, so the check does not depend
  // on the size of the screen.
  vrxProjectPoint(out, in);
  const int x = static_cast<int>(out[0]), y = static_cast<int>(out[1]);
  gfx_fixture::fill_now(0, 0, console::gx::efb_width, console::gx::efb_height, {0, 0, 0, 255}, 1.0f);
  setup_particles();
  g->render(0.0f, 0, 1.0f);
  gfx_fixture::draw();
  const console::gx::color c = gfx_fixture::pixel(x, y);
  EXPECT_GT(c.r, 100) << "yellow sparks where the generator stands";
  EXPECT_GT(c.g, 100);
  EXPECT_LT(c.b, 30);
  EXPECT_TRUE(near_color(gfx_fixture::pixel(5, 5), {0, 0, 0, 255}, 4)) << "and nothing far from it";
  vrxListInit();
}

// While nobody sees the frame, billboards that reach none of the kept pixels send no vertices:
// the kept pixels (colour and depth) come out as when every billboard is sent.
TEST_F(particle_render_test, billboards_missing_the_kept_pixels_are_skipped_and_leave_them_as_sent_ones_do)
{
  particle_source p = still_source();
  p.billboard.width = 2.0f;
  p.billboard.height = 2.0f;
  p.lines = {"startcolor 255 255 0 255", "endcolor 255 255 0 255"};
  // Both stand at the same depth, but only the first is on the line of sight through the middle of
  // the kept box; the second is off to the side and above or below it.
  particle_generator* ahead = running("ahead", p, {0.0f, 0.0f, 5.0f}, 3);
  particle_generator* aside = running("aside", p, {3.0f, 2.0f, 5.0f}, 3);
  ASSERT_NE(ahead, nullptr);
  ASSERT_NE(aside, nullptr);
  float in[4] = {0.0f, 0.0f, 5.0f, 1.0f};
  float out[3];
  vrxProjectPoint(out, in);
  const int box[4] = {static_cast<int>(out[0]) - 16, static_cast<int>(out[1]) - 16, 32, 32};
  // Draws one whole frame and returns two values for each pixel of the box, colour then depth, row
  // by row. Both generators are rendered before pixel drawing is turned off and the box is set;
  // the draw that follows works under those settings. They are set back before returning, so the
  // second call and later tests start alike.
  const auto kept_pixels = [&](bool skipping) {
    console::gx::set_bounds_skipping(skipping);
    gfx_fixture::fill_now(0, 0, console::gx::efb_width, console::gx::efb_height, {0, 0, 0, 255}, 1.0f);
    setup_particles();
    ahead->render(0.0f, 0, 1.0f);
    aside->render(0.0f, 0, 1.0f);
    console::gx::set_pixel_drawing(false);
    console::gx::keep_pixels(box[0], box[1], box[2], box[3]);
    gfx_fixture::draw();
    std::vector<std::uint32_t> pixels;
    for (int y = box[1]; y < box[1] + box[3]; ++y)
      for (int x = box[0]; x < box[0] + box[2]; ++x)
      {
        const console::gx::color c = gfx_fixture::pixel(x, y);
        pixels.push_back(static_cast<std::uint32_t>(c.r) | c.g << 8 | c.b << 16 | static_cast<std::uint32_t>(c.a) << 24);
        pixels.push_back(console::gx::peek_depth(x, y));
      }
    console::gx::set_pixel_drawing(true);
    console::gx::set_bounds_skipping(true);
    vrxListInit();
    return pixels;
  };
  // The frame with each billboard sent comes first and serves as the measure for the one that
  // skips.
  const std::vector<std::uint32_t> sent = kept_pixels(false);
  EXPECT_EQ(kept_pixels(true), sent);
  // Row 16, column 16 is the middle of the 32 by 32 box, and the factor 2 steps over the depths.
  // Opaque black is the cleared background, so without this check two empty frames would pass as
  // equal.
  EXPECT_NE(sent[2 * (16 * 32 + 16)], 0xFF000000u) << "the sparks ahead should be drawn into the box";
}

TEST(particle_sin_table_test, spin_angles_are_looked_up_a_quarter_wave_a_quadrant)
{
  for (float a : {0.0f, 0.3f, 1.7f, 3.0f, 4.5f, -2.0f, 7.0f})
  {
    float c = 0.0f, s = 0.0f;
    // The pair is for the negated angle, so 0.3 gives a sine near -0.296. The list goes below 0
    // and past a full turn, 7.0 being more than 6.28, so the angle has to be wrapped before the
    // table is read. The tolerance of 0.02 allows for the steps of the table.
    particle_sin_cos(a, &c, &s);
    EXPECT_NEAR(c, std::cos(-a), 0.02f) << a;
    EXPECT_NEAR(s, std::sin(-a), 0.02f) << a;
  }
}

TEST_F(particle_render_test, axis_locked_particles_keep_their_axis)
{
  particle_source p = still_source();
  p.billboard.flags = "AXIS_LOCK_PERSPECTIVE AXIS_LOCK_POS";
  p.billboard.has_axis = true;
  particle_generator* g = running("locked", p, {0.0f, 0.0f, 5.0f}, 1);
  ASSERT_NE(g, nullptr);
  const locked_particle_system* sys = g->render_locked_billboards();
  ASSERT_NE(sys, nullptr);
  ASSERT_EQ(sys->count, g->live_particle_count());
  // The generator stands on the axis of view, so x and y of the corners are plus and minus the
  // half width of 0.375.
  const auto& c = sys->records[0].corners;
  EXPECT_NEAR(c[0][0], -0.375f, 1e-4f);
  EXPECT_NEAR(c[0][1], -0.375f, 1e-4f);
  EXPECT_NEAR(c[3][0], 0.375f, 1e-4f);
  EXPECT_NEAR(c[3][1], 0.375f, 1e-4f);
  EXPECT_NEAR(c[3][2], 5.0f, 1e-4f) << "at the particle's depth";
  EXPECT_NEAR(c[1][0], 0.375f, 1e-4f) << "corners run -u-v, u-v, -u+v, u+v";
  EXPECT_NEAR(c[1][1], -0.375f, 1e-4f);

  g_disable_locked_billboards = true;
  EXPECT_EQ(g->render_locked_billboards(), nullptr);
  // The switch is a global and must be set back, or later tests in the same process would get null
  // from this call.
  g_disable_locked_billboards = false;
  vrxListInit();
}
