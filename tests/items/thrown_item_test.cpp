/*
 * Checks thrown weapons from the text files that define them through to the grenades they launch.
 * A test writes an entity file to the fixture's disc, has the maker build the item from it, uses
 * the item in the thrower's hand with apply_effects and reads the result from last_grenade_spawned
 * or the live list. Files that an item names must be on disc before that item is made, since the
 * names are resolved while it is read. The launch target and the list of all live grenades are
 * static members of thrown_item, so they are shared by every weapon and outlast a single test.
 */
#include "items/thrown_item.h"

#include "core/script_handle.h"
#include "core/signal.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/guidance_system.h"
#include "entity/visual_item.h"
#include "support/collision_level.h"
#include "support/world_fixture.h"
#include "tools/item_file_writer.h"
#include "tools/thrown_file_writer.h"
#include "level/entity_maker.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Copies the text into a std::string, so that EXPECT_EQ against a literal compares characters and
// prints both sides when it fails.
std::string str(const stringx& s) { return s.c_str(); }

void expect_near(const vector3d& a, const vector3d& b, float tol, const std::string& what)
{
  // Measures the length of the difference, so one tolerance covers the whole vector rather than
  // each component. A tolerance of 0 demands an exact match. A failure is reported at this line
  // and not at the caller's, which is why each call passes a text saying what was compared; the
  // printed numbers are those of the first argument.
  EXPECT_NEAR((a - b).length(), 0.0f, tol) << what << ": " << a.x << " " << a.y << " " << a.z;
}

// The two-room level with a thrower in the west room looking along +z, and entity files in
// "characters\NAME\", where a bare name finds them: the effect "flash", the plain entity
// "shell", and thrown items the test writes.
class thrown_item_test : public collision_level
{
protected:
  thrown_item_test() : collision_level("[.ENT]\n\\\n[.ENX]\n\\\n") {}

  void SetUp() override
  {
    // The level is loaded first because the thrower is added to it below. The thrower is left
    // unturned, so in its frame a launch vector reads the same as in the world, and tests can
    // compare launches with plain numbers until they turn it.
    load(two_room_terrain());
    write_entity("flash", "NEWENT\nnode flash\nentity\nchunkend\n");
    write_entity("shell", "NEWENT\nnode shell\nentity\nchunkend\n");
    thrower = add_body("THROWER", {-3, 1, -4}, 0.3f, 1.8f);
  }

  // The target flag is static and would otherwise stay set for the next test when this one sets a
  // target without launching. Only the flag is reset here; target_ent and target_hit keep their
  // last values.
  void TearDown() override { thrown_item::target_valid = false; }

  void write_entity(const std::string& name, const std::string& ent, const std::string& enx = "")
  {
    // Folder and file share the name: "shell" becomes characters\shell\shell.ent, with an optional
    // .enx beside it. Writing the same name twice goes to the same paths, so two items with
    // different sections need different names. An empty enx writes nothing, and an .enx from an
    // earlier call under that name stays as it was.
    const std::string base = "characters\\" + name + "\\" + name;
    disc.write(base + ".ent", ent);
    if (!enx.empty())
      disc.write(base + ".enx", enx);
  }

  // A thrown item file of these sections.
  void write_thrown(const std::string& name, const std::string& sections)
  {
    // The node type "thrown" in the .ent selects the kind of entity, while the .enx holds the item
    // section followed by the sections under test. With no sections the .enx still has its item
    // section, so it is never empty and is always written.
    write_entity(name, "NEWENT\nnode " + name + "\nthrown\nchunkend\n", write_item_section({"THROWN", 1}) + sections);
  }

  // Builds the item by name from files already on disc, under a fresh unique id so that the same
  // name can be made repeatedly. Whatever is reported while reading goes to the caller's string if
  // one is given and is otherwise dropped. The result is null when nothing was made or when the
  // entity is not a thrown item, so callers assert on it before use.
  thrown_item* make(const std::string& name, std::string* reports = nullptr)
  {
    entity* e = nullptr;
    // The creation runs inside the capture, so the text holds only what this one read reported,
    // including reads of items it names.
    const std::string said = reports_of([&] {
      e = maker.create_entity_or_subclass(stringx(name.c_str()), entity_id::make_unique_id(), po_identity_matrix,
                                          stringx(), 0, nullptr);
    });
    if (reports)
      *reports = said;
    return e && e->is_a_thrown_item() ? static_cast<thrown_item*>(e) : nullptr;
  }

  thrown_item* make_thrown(const std::string& name, const std::string& sections, std::string* reports = nullptr)
  {
    write_thrown(name, sections);
    return make(name, reports);
  }

  // A thrown item of the sections in the thrower's hand (no model), count 5.
  thrown_item* held(const std::string& sections, const std::string& name = "held")
  {
    // Reports from reading are not passed on here, so a test that expects a complaint about the
    // file has to use make_thrown instead.
    thrown_item* t = make_thrown(name, sections);
    if (t)
    {
      // The owner matters as much as the count: the launch starts at the owner's position and is
      // turned by its frame. Each use takes one from the count, so five uses are available before
      // a test has to set it again.
      t->set_owner(thrower);
      t->set_count(5);
    }
    return t;
  }

  // The launch impulse of the grenade (mass 1), before the physics turns it into velocity.
  static vector3d launch_of(const grenade* g) { return g->physical_ifc()->get_acceleration_factor(); }

  entity* thrower = nullptr;
};
} // namespace

// --- Sections ---------------------------------------------------------------------------------

TEST_F(thrown_item_test, without_a_section_the_defaults_hold)
{
  // The file has an item section but no thrown_item_effects or motion_trail section, so the values
  // below are what the item has before any keyword is read. Other tests lean on them, above all on
  // the launch vector and force.
  thrown_item* t = make_thrown("plain", "");
  ASSERT_NE(t, nullptr) << "the maker makes thrown files";
  EXPECT_EQ(t->damage, 50);
  EXPECT_FLOAT_EQ(t->radius, 5.0f);
  EXPECT_FLOAT_EQ(t->timer, 3.0f);
  EXPECT_FALSE(t->has(thrown_item::TIMED)) << "so its grenades never run out";
  for (uint32_t f : {thrown_item::CONTACT_DETONATE, thrown_item::EXPLOSIVE, thrown_item::VOLATILE,
                     thrown_item::LOCAL_MIRV_SPAWN, thrown_item::STICKY_DETONATE, thrown_item::OWN_MODEL})
    EXPECT_TRUE(t->has(f)) << std::hex << f;
  EXPECT_FALSE(t->has(thrown_item::AFFECT_SWITCHES | thrown_item::ROCKET | thrown_item::STICKY));
  // A unit vector halfway between up and forward: 0.70710677 is the sine and cosine of 45 degrees.
  // Multiplied by the default force of 5 it gives an impulse of about (0, 3.54, 3.54).
  expect_near(t->launch_vec, {0.0f, 0.70710677f, 0.70710677f}, 1e-7f, "launch vector");
  EXPECT_FLOAT_EQ(t->launch_force, 5.0f);
  EXPECT_EQ(t->num_mirvs, 5);
  EXPECT_FLOAT_EQ(t->thrust_duration, -1.0f);
  EXPECT_FLOAT_EQ(t->sticky_lifetime, -1.0f);
  EXPECT_TRUE(t->explode_effect.sound_name == pstring("EXPLODE"));
  EXPECT_TRUE(t->intercept_effect.sound_name == pstring("INTERCEPT"));
  EXPECT_EQ(t->mirv_item, nullptr);
  EXPECT_EQ(t->get_motion_trail_settings(), nullptr);
  EXPECT_TRUE(t->is_a_thrown_item());
}

TEST_F(thrown_item_test, every_keyword_of_every_section_is_read)
{
  // The bomblet and the clicker have to exist before "full" is made, because its mirv and
  // radio_detonator_name entries are loaded while its own file is read. The flash and the shell
  // are already there from SetUp.
  write_thrown("bomblet", "");
  write_thrown("clicker", write_thrown_item_effects_section("radio_detonator\n"));
  std::string reports;
  thrown_item* t = make_thrown("full", full_thrown_item_effects_section("flash", "bomblet", "clicker", "shell") +
                                           full_motion_trail_section(),
                               &reports);
  ASSERT_NE(t, nullptr) << reports;
  // Comes before the field checks because an unknown or refused keyword would show up here by
  // name, which tells more than a wrong value further down.
  EXPECT_EQ(reports, "");
  EXPECT_EQ(t->damage, 80);
  EXPECT_FLOAT_EQ(t->radius, 4.0f);
  EXPECT_FLOAT_EQ(t->direct_hit_modifier, 1.5f);
  const uint32_t set[] = {thrown_item::HIT_HERO_ONLY, thrown_item::DONT_HIT_HERO, thrown_item::DONT_HIT_OWNER,
                          thrown_item::HIT_ENEMY_ONLY, thrown_item::HIT_AI_ONLY, thrown_item::HIT_SPECIAL_TARGET,
                          thrown_item::AFFECT_SWITCHES, thrown_item::STICKY, thrown_item::STICKY_KILL_SOUND,
                          thrown_item::BOUNCY, thrown_item::STICKY_ORIENT, thrown_item::ROCKET, thrown_item::GUIDED,
                          thrown_item::POINT_GUIDED, thrown_item::TIMED, thrown_item::RADIO_DETONATED,
                          thrown_item::LASER_DETONATED, thrown_item::TRIGGER_RADIUS};
  for (uint32_t f : set)
    EXPECT_TRUE(t->has(f)) << std::hex << f;
  // These are the six flags that are on by default, so finding them off shows that the file's
  // words cleared them. A flag that starts off could not show that.
  const uint32_t cleared[] = {thrown_item::CONTACT_DETONATE, thrown_item::STICKY_DETONATE,
                              thrown_item::LOCAL_MIRV_SPAWN, thrown_item::VOLATILE, thrown_item::EXPLOSIVE,
                              thrown_item::OWN_MODEL};
  for (uint32_t f : cleared)
    EXPECT_FALSE(t->has(f)) << std::hex << f;

  for (const cached_special_effect* fx : {&t->explode_effect, &t->arm_effect, &t->throw_effect, &t->bounce_effect})
  {
    EXPECT_EQ(str(fx->effect_name), "flash");
    EXPECT_EQ(str(fx->script_name), "fx(item,entity,vector3d,vector3d)");
    ASSERT_NE(fx->get_cache(), nullptr) << "filled at the section's end";
    // The cache is filled to its full size when the section ends, not as effects are played:
    // explode_effect asks for 3 and holds 3 entries, bounce_effect asks for 4 and holds 4. The
    // cast avoids comparing a signed with an unsigned number.
    EXPECT_EQ(static_cast<int>(fx->get_cache()->entries.size()), fx->cache_size);
  }
  EXPECT_FLOAT_EQ(t->explode_effect.lifetime, 2.0f);
  EXPECT_EQ(t->explode_effect.cache_size, 3);
  EXPECT_EQ(t->bounce_effect.cache_size, 4);
  EXPECT_FLOAT_EQ(t->arm_timer, 1.5f);
  expect_near(t->launch_vec, {0.0f, 0.6f, 0.8f}, 1e-6f, "launch_vec normalised");
  EXPECT_FLOAT_EQ(t->launch_force, 12.0f);
  // The field is kept in radians, and 1.5707963 is 90 degrees.
  EXPECT_NEAR(t->launch_spread, 1.5707963f, 1e-6f) << "degrees after radians";
  EXPECT_EQ(str(t->fly_script), "fly");
  EXPECT_FLOAT_EQ(t->sticky_offset, 0.05f);
  EXPECT_FLOAT_EQ(t->sticky_lifetime, 5.0f);
  EXPECT_FLOAT_EQ(t->bounce_factor, 0.3f);
  EXPECT_FLOAT_EQ(t->slide_factor, 0.4f);
  EXPECT_EQ(str(t->drawn_limb), "LHAND");
  EXPECT_TRUE(t->ai_flags & handheld_item::AI_LAUNCHER);
  // The two guidance values are limited differently. The percentage is held between 0 and 1, while
  // the accuracy has only the upper limit of 1, so -2 passes through unchanged. The upper limit of
  // the accuracy and the lower one of the percentage are checked with the single words below.
  EXPECT_FLOAT_EQ(t->guided_percent, 1.0f) << "clamped";
  EXPECT_FLOAT_EQ(t->guided_accuracy, -2.0f) << "no lower limit";
  EXPECT_FLOAT_EQ(t->turn_factor, 0.5f);
  EXPECT_FLOAT_EQ(t->accel_factor, 2.0f);
  EXPECT_FLOAT_EQ(t->wobble_timer, 1.0f);
  EXPECT_FLOAT_EQ(t->guidance_delay, 0.3f);
  EXPECT_FLOAT_EQ(t->accel_delay, 0.4f);
  EXPECT_FLOAT_EQ(t->wobble_timer_var, 0.1f);
  EXPECT_FLOAT_EQ(t->guidance_delay_var, 0.2f);
  EXPECT_FLOAT_EQ(t->accel_delay_var, 0.05f);
  EXPECT_FLOAT_EQ(t->thrust_duration, 4.0f);
  EXPECT_FLOAT_EQ(t->side_weight, 2.0f);
  EXPECT_FLOAT_EQ(t->forward_weight, 0.5f);
  EXPECT_EQ(t->num_mirvs, 3);
  EXPECT_FLOAT_EQ(t->timer, 2.5f);
  EXPECT_FLOAT_EQ(t->timer_var, 0.5f);
  EXPECT_FLOAT_EQ(t->trigger_radius, 1.5f);

  ASSERT_NE(t->mirv_item, nullptr);
  EXPECT_EQ(str(t->mirv_item->name), "BOMBLET");
  EXPECT_EQ(t->find_item_by_name(stringx("BOMBLET")), t->mirv_item) << "carried";
  EXPECT_EQ(str(t->radio_detonator_name), "CLICKER");
  // The cast is valid because the clicker's file is a thrown one. Casting a null result gives null
  // again, so the assertion that follows still catches an item that was not found.
  auto* detonator = static_cast<thrown_item*>(t->find_item_by_name(stringx("CLICKER")));
  ASSERT_NE(detonator, nullptr) << "handed over with the weapon";
  EXPECT_TRUE(detonator->is_linked_item());
  // The link goes both ways: the weapon keeps the detonator's name, CLICKER, and the detonator
  // keeps the weapon's, FULL. Both are names rather than pointers, and they are held in upper case
  // whatever the file used.
  EXPECT_EQ(str(detonator->radio_item_name), "FULL");
  entity* visual = t->visual_entity;
  ASSERT_NE(visual, nullptr);
  // The weapon's visual entity is only a pattern, kept hidden and inactive. Grenades fly with
  // visible copies of it.
  EXPECT_FALSE(visual->is_visible());
  EXPECT_FALSE(visual->is_active());

  const motion_trail_info* trail = t->get_motion_trail_settings();
  ASSERT_NE(trail, nullptr) << "motion_trail words in any case";
  EXPECT_TRUE(trail->one_entity);
  EXPECT_FLOAT_EQ(trail->length, 0.5f);
  EXPECT_EQ(trail->axis, 2);
  EXPECT_EQ(trail->tip_color.b, 255) << "blue in the low byte";
  EXPECT_EQ(trail->tip_color.r, 0);
  EXPECT_EQ(trail->tip_color.a, 255);
  EXPECT_EQ(trail->alpha, 200);
  EXPECT_FLOAT_EQ(trail->interval, 0.05f);
  EXPECT_EQ(trail->count, 12);
  EXPECT_EQ(trail->capacity, 12);
  EXPECT_TRUE(trail->flag) << "additive";
}

TEST_F(thrown_item_test, single_words_read_as_their_sections_say)
{
  const struct
  {
    // The position of a row is its file name: the first becomes "case0", the last "case11". The
    // checks after the loop pick items by these numbers, so a new row belongs at the end, or the
    // numbers below have to move with it.
    const char* sections;
    const char* expect_report;  // empty: none
  } cases[] = {
      {"thrown_item_effects:\nthrow:\nlaunch_vec 0 0 0\nchunkend\nchunkend\n", ""},
      {"thrown_item_effects:\nrocket:\nguided_percent -0.2\nguided_accuracy 3\nchunkend\nchunkend\n", ""},
      {"thrown_item_effects:\nrocket:\nchunkend\nchunkend\n", ""},
      {"thrown_item_effects:\nbounce:\nSTICKY\nchunkend\nchunkend\n", "unknown keyword 'STICKY' in bounce section"},
      {"thrown_item_effects:\nexplode:\narm_timer 2\nchunkend\nchunkend\n", "unknown keyword 'arm_timer' in explode"},
      {"thrown_item_effects:\nfuse 2\nchunkend\n", "unknown keyword 'fuse' in thrown_item_effects section"},
      {"thrown_item_effects:\ndamage:\nblast\nchunkend\nchunkend\n", "unknown keyword 'blast' in damage section"},
      {"thrown_item_effects:\nmirv:\nnum_mirvs 1000\nchunkend\nchunkend\n", "num_mirvs 1000 is more than 64"},
      {"thrown_item_effects:\narm:\ncache 500\nchunkend\nchunkend\n", "cache 500 is more than 64"},
      {"motion_trail:\nnum_blur_images 5000\nchunkend\n", "num_blur_images 5000 is more than 1024"},
      {"motion_trail:\nglow\nchunkend\n", "Bad keyword glow in motion_trail section"},
      {"thrown_item_effects:\ndamage:\ndamage -99999999\nchunkend\nchunkend\n", "damage below 0; it is not taken"},
  };
  // Counts up as each file name is built, which keeps the files of the rows apart.
  int n = 0;
  for (const auto& c : cases)
  {
    std::string reports;
    thrown_item* t = make_thrown("case" + std::to_string(n++), c.sections, &reports);
    ASSERT_NE(t, nullptr) << c.sections;
    // An empty text is found in any string, so the search would pass whatever was said. Rows that
    // expect no report therefore need the strict comparison with the empty string in the other
    // branch.
    if (*c.expect_report)
    {
      // A report does not stop the item from being made, as the assertion above shows for each
      // row: a bad word or value costs only itself, and the rest of the item keeps its settings or
      // defaults.
      EXPECT_TRUE(contains(reports, c.expect_report)) << c.sections << " said: " << reports;
      // The item files are all called "case" and a number, so that word in the report means the
      // file was named. The section's name is accepted instead for the reports about motion_trail.
      EXPECT_TRUE(contains(reports, "case") || contains(reports, "motion_trail")) << "the file named: " << reports;
    }
    else
      EXPECT_EQ(reports, "") << c.sections;
  }
  // Makes the item again by name from the files the loop left on disc. Its result is used without
  // a null check, which relies on the loop having already asserted that each of these names can be
  // made.
  const auto item = [this](int i) { return static_cast<thrown_item*>(make("case" + std::to_string(i))); };
  // Normalising would divide by a length of 0, so a zero vector has to be kept as it is. The
  // tolerance of 0 means that each component must be exactly 0, which a NaN would fail.
  expect_near(item(0)->launch_vec, {0, 0, 0}, 0.0f, "a zero launch_vec stays");
  EXPECT_FLOAT_EQ(item(1)->guided_percent, 0.0f);
  EXPECT_FLOAT_EQ(item(1)->guided_accuracy, 1.0f);
  EXPECT_TRUE(item(2)->has(thrown_item::ROCKET)) << "an empty rocket section";
  EXPECT_FLOAT_EQ(item(2)->turn_factor, 0.35f);
  // The row put STICKY in capitals, and it was reported as unknown and left the flag off. Keywords
  // of these sections are matched by case, unlike those of motion_trail.
  EXPECT_FALSE(item(3)->has(thrown_item::STICKY));
  // A count above its limit is reported and then cut to the limit: 1000 becomes 64 here, the cache
  // size 500 becomes 64 and 5000 blur images become 1024.
  EXPECT_EQ(item(7)->num_mirvs, thrown_item::max_mirvs);
  EXPECT_EQ(item(8)->arm_effect.cache_size, thrown_item::max_effect_cache);
  EXPECT_EQ(item(9)->get_motion_trail_settings()->capacity, thrown_item::max_blur_images);
  // A negative damage is treated differently from a count that is too large: the value is dropped
  // altogether, so the default of 50 stays and no limit takes its place.
  EXPECT_EQ(item(11)->damage, 50) << "the default holds";
}

TEST_F(thrown_item_test, items_of_the_wrong_kind_are_reported_and_left_out)
{
  // Three kinds of target for the rows below: rock is a plain entity and no item at all, while dud
  // and second are thrown items, though neither is a radio detonator.
  write_entity("rock", "NEWENT\nnode rock\nentity\nchunkend\n");
  write_thrown("dud", "");
  write_thrown("second", "");
  const struct
  {
    const char* body;
    const char* report;
  } cases[] = {
      {"mirv:\nitem rock\nchunkend\n", "mirv: entity ROCK is not an item"},
      {"radio_detonator_name rock\n", "radio_detonator_name item: entity ROCK is not an item"},
      {"radio_detonator_name dud\n", "radio_detonator_name item: entity DUD is not a radio detonator"},
      {"visual_entity nowhere\n", "Visual Entity 'nowhere' couldn't load!"},
      {"mirv:\nitem dud\nitem second\nchunkend\n", "only 1 mirv item is allowed per thrown item"},
  };
  int n = 0;
  for (const auto& c : cases)
  {
    std::string reports;
    // The counter is raised while the name is built, so from here on n is 1 for the first row. The
    // checks on n below therefore count rows from 1, and they depend on the order of the table.
    thrown_item* t = make_thrown("wrong" + std::to_string(n++), write_thrown_item_effects_section(c.body), &reports);
    ASSERT_NE(t, nullptr) << c.body;
    EXPECT_TRUE(contains(reports, c.report)) << c.body << " said: " << reports;
    if (n <= 3)
      EXPECT_EQ(t->mirv_item, nullptr);
    // A visual entity that cannot be loaded must not switch off the weapon's own model, or its
    // grenades would have nothing to show.
    if (n == 4)
      EXPECT_TRUE(t->has(thrown_item::OWN_MODEL)) << "keeps its own model";
    if (n == 5)
    {
      ASSERT_NE(t->mirv_item, nullptr);
      EXPECT_EQ(str(t->mirv_item->name), "SECOND") << "the second replaces the first";
    }
  }
}

TEST_F(thrown_item_test, a_mirv_chain_that_leads_back_to_a_file_being_read_is_refused)
{
  // Reading ouro makes boros, and reading boros asks for ouro while ouro's file is still open.
  // Without a stop at that point the two would go on making each other without end. The refusal
  // ends it after one link: ouro has boros as its mirv, and boros has none.
  write_thrown("ouro", write_thrown_item_effects_section("mirv:\nitem boros\nchunkend\n"));
  write_thrown("boros", write_thrown_item_effects_section("mirv:\nitem ouro\nchunkend\n"));
  std::string reports;
  thrown_item* t = make("ouro", &reports);
  ASSERT_NE(t, nullptr) << reports;
  ASSERT_NE(t->mirv_item, nullptr) << "the chain's first link is made";
  EXPECT_EQ(t->mirv_item->mirv_item, nullptr) << "the link back is left out";
  // The refusal comes out as the ordinary "not an item" report, naming the file that was already
  // being read.
  EXPECT_TRUE(contains(reports, "mirv: entity OURO is not an item")) << reports;
}

TEST_F(thrown_item_test, a_mirv_or_detonator_named_with_a_folder_comes_from_that_folder)
{
  // Plain entities of the same names where a bare name is found: another level's files.
  write_entity("bomb", "NEWENT\nnode bomb\nentity\nchunkend\n");
  // These act as decoys. If the folder were dropped from the name, the bare name would lead to a
  // plain entity, which is neither a mirv item nor a detonator, and the empty report and the
  // assertions below would fail.
  write_entity("clicker", "NEWENT\nnode clicker\nentity\nchunkend\n");
  const auto write_west = [this](const std::string& name, const std::string& sections) {
    // Written by hand because write_entity can only place files under characters. Here the files
    // lie directly in levels\west, without a folder of their own.
    disc.write("levels\\west\\" + name + ".ent", "NEWENT\nnode " + name + "\nthrown\nchunkend\n");
    disc.write("levels\\west\\" + name + ".enx", write_item_section({"THROWN", 1}) + sections);
  };
  write_west("bomb", "");
  write_west("clicker", write_thrown_item_effects_section("radio_detonator\n"));
  std::string reports;
  const std::string sections = write_thrown_item_effects_section(
      "mirv:\nitem levels\\west\\bomb\nchunkend\nradio_detonated\nradio_detonator_name levels\\west\\clicker\n");
  thrown_item* t = make_thrown("launcher", sections, &reports);
  ASSERT_NE(t, nullptr) << reports;
  EXPECT_EQ(reports, "");
  ASSERT_NE(t->mirv_item, nullptr);
  EXPECT_EQ(str(t->mirv_item->name), "BOMB");
  // The file asked for levels\west\clicker, but the weapon carries the detonator under the name
  // CLICKER. Keeping the path as the name would make the later lookup by name miss it.
  EXPECT_EQ(str(t->radio_detonator_name), "CLICKER") << "the detonator item's own name";
  const auto* detonator = static_cast<const thrown_item*>(t->find_item_by_name(t->radio_detonator_name));
  ASSERT_NE(detonator, nullptr) << "found by the name it is kept under";
  EXPECT_TRUE(detonator->is_a_radio_detonator());
}

// --- Instancing and bookkeeping -----------------------------------------------------------------

TEST_F(thrown_item_test, instances_share_pool_caches_and_visual_entity_but_own_mirv_and_trail)
{
  write_thrown("bomblet", "");
  thrown_item* proto = make_thrown(
      "proto", full_thrown_item_effects_section("flash", "bomblet", "", "shell") + full_motion_trail_section());
  ASSERT_NE(proto, nullptr);
  // Taken as a starting count because the prototype need not be the cache's only user. The test
  // then looks only at the difference, which has to be one more user for one more instance.
  const long caches_before = proto->explode_effect.cache_users();
  auto* copy = static_cast<thrown_item*>(proto->make_instance(entity_id::make_unique_id(), 0));
  world->add_item(copy);
  // A static counter that is above 0 only while an instance is being made. It has to be back at 0
  // afterwards, also when making the instance made a further one for the mirv.
  EXPECT_EQ(thrown_item::making_instance, 0);
  EXPECT_EQ(copy->get_grenade_pool(), proto->get_grenade_pool());
  // One user is the prototype and the other is the copy. The mirv items have a pool of their own,
  // which the two mirv instances share in the same way.
  EXPECT_EQ(proto->grenade_pool_users(), 2);
  EXPECT_EQ(proto->explode_effect.cache_users(), caches_before + 1);
  EXPECT_EQ(copy->explode_effect.get_cache(), proto->explode_effect.get_cache());
  EXPECT_EQ(static_cast<entity*>(copy->visual_entity), static_cast<entity*>(proto->visual_entity));
  ASSERT_NE(copy->mirv_item, nullptr);
  EXPECT_NE(copy->mirv_item, proto->mirv_item) << "its own mirv instance";
  // The copy's mirv_item must be the very object in the copy's own inventory. A pointer left over
  // from the prototype would make the copy launch through another weapon's item.
  EXPECT_EQ(copy->find_item_by_name(stringx("BOMBLET")), copy->mirv_item);
  EXPECT_EQ(copy->mirv_item->get_grenade_pool(), proto->mirv_item->get_grenade_pool());
  ASSERT_NE(copy->get_motion_trail_settings(), nullptr);
  EXPECT_NE(copy->get_motion_trail_settings(), proto->get_motion_trail_settings());
  EXPECT_EQ(copy->get_motion_trail_settings()->count, 12);
  EXPECT_EQ(copy->damage, 80);
  EXPECT_FLOAT_EQ(copy->thrust_duration, 4.0f);
  EXPECT_EQ(copy->get_weapon_flags(), proto->get_weapon_flags());
}

TEST_F(thrown_item_test, live_grenades_are_counted_down_the_mirv_chain_and_cleared_by_clear_all)
{
  // The bomblet's file names the pellet before the pellet is written. That is fine here because
  // neither is read until the held weapon is made on a later line.
  write_thrown("bomblet", write_thrown_item_effects_section("mirv:\nitem pellet\nchunkend\n"));
  write_thrown("pellet", "");
  thrown_item* t = held(write_thrown_item_effects_section("mirv:\nitem bomblet\nchunkend\n"));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->mirv_item, nullptr);
  ASSERT_NE(t->mirv_item->mirv_item, nullptr);
  EXPECT_EQ(t->mirv_item->get_owner(), thrower) << "chained weapons share the thrower";
  EXPECT_EQ(t->mirv_item->mirv_item->get_owner(), thrower);
  thrown_item::clear_all();
  EXPECT_TRUE(thrown_item::all_grenades.empty()) << "with none live, nothing happens";
  t->apply_effects(thrower);
  // Launched straight from the chained items, without a detonation, so that the numbers at each
  // link are known: 1 from the weapon, 2 from the bomblet and 1 from the pellet. With true the
  // count goes down the chain and gives 4, with false it stays at the weapon's own 1.
  t->mirv_item->spawn_grenade({0, 1, 0}, 1.0f, true, {0, 1, 0});
  t->mirv_item->spawn_grenade({0, 1, 0}, 1.0f, true, {0, 1, 0});
  t->mirv_item->mirv_item->spawn_grenade({0, 1, 0}, 1.0f, true, {0, 1, 0});
  EXPECT_EQ(t->get_num_live_grenades(false), 1);
  EXPECT_EQ(t->get_num_live_grenades(true), 4);
  EXPECT_EQ(thrown_item::all_grenades.size(), 4u);
  thrown_item::clear_all();
  EXPECT_TRUE(thrown_item::all_grenades.empty());
  EXPECT_EQ(t->get_num_live_grenades(true), 0);
}

// --- Launching ----------------------------------------------------------------------------------

TEST_F(thrown_item_test, a_use_launches_along_the_launch_vector_from_the_holder_and_clears_the_target)
{
  thrown_item* t = held("");
  ASSERT_NE(t, nullptr);
  // This weapon is no rocket, so the target does not bend its launch, which still follows
  // launch_vec. The use has to clear the target all the same, or it would be left for whichever
  // weapon is used next.
  thrown_item::target_ent = thrower;
  thrown_item::target_valid = true;
  t->apply_effects(thrower);
  grenade* g = t->last_grenade_spawned;
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->is_live_grenade());
  EXPECT_EQ(g->get_weapon(), t);
  expect_near(launch_of(g), vector3d{0.0f, 0.70710677f, 0.70710677f} * 5.0f, 1e-5f, "the holder's frame");
  expect_near(g->get_abs_position(), thrower->get_abs_position(), 1e-5f, "from the holder");
  EXPECT_TRUE(g->is_visible());
  EXPECT_TRUE(g->physical_ifc()->is_flagged(physical_interface::GRAVITY));
  EXPECT_FALSE(thrown_item::target_valid) << "the launch target is used once";
  EXPECT_EQ(t->get_count(), 4);
  EXPECT_TRUE(t->signal_raised(item::USE));
  ASSERT_EQ(t->get_live_grenades().size(), 1u);
  EXPECT_EQ(thrown_item::all_grenades.front(), g);

  // A turned holder turns the launch.
  po turned;
  // A quarter turn about the vertical axis, keeping the thrower's position so that only the
  // direction of the launch changes.
  turned.set_rotate_y(1.5707964f);
  turned.set_position(thrower->get_abs_position());
  entity_set_abs_po(thrower, turned);
  t->apply_effects(thrower);
  grenade* second = t->last_grenade_spawned;
  EXPECT_NE(second, g) << "a live grenade is not taken again";
  // The expected value comes from transform_launch_vec itself, so this shows only that a launch
  // goes through that function. Whether the function turns vectors correctly is checked
  // separately, against the holder's facing.
  expect_near(launch_of(second), t->transform_launch_vec(t->launch_vec) * 5.0f, 1e-5f, "turned with the holder");

  // A spent item, and one nobody holds, launch nothing; both still clear the target.
  t->set_count(0);
  thrown_item::target_valid = true;
  t->apply_effects(thrower);
  EXPECT_FALSE(thrown_item::target_valid);
  // Still the two grenades from the earlier uses; nothing was added.
  EXPECT_EQ(t->get_live_grenades().size(), 2u);
}

TEST_F(thrown_item_test, the_pool_hands_out_a_cleared_grenade_again_to_any_instance)
{
  thrown_item* t = held("");
  ASSERT_NE(t, nullptr);
  t->apply_effects(thrower);
  grenade* first = t->last_grenade_spawned;
  // Clearing takes the grenade off the live list but leaves it in the pool, so the pointer stays
  // valid and the next launch can take the same object.
  first->clear(false);
  EXPECT_TRUE(t->get_live_grenades().empty());
  auto* copy = static_cast<thrown_item*>(t->make_instance(entity_id::make_unique_id(), 0));
  world->add_item(copy);
  copy->set_owner(thrower);
  copy->apply_effects(thrower);
  EXPECT_EQ(static_cast<grenade*>(copy->last_grenade_spawned), first) << "reused from the shared pool";
  // The pool is shared, so a grenade may come back under a different weapon than the one that
  // launched it before. Its weapon has to be set anew at each launch, or live counts and effects
  // would go to the earlier owner.
  EXPECT_EQ(first->get_weapon(), copy);
  EXPECT_EQ(t->get_grenade_pool()->grenades.size(), 1u);
  thrown_item::clear_all();
}

TEST_F(thrown_item_test, the_spread_keeps_launches_within_its_cone_and_turns_them_all_round)
{
  thrown_item* t = held(write_thrown_item_effects_section("throw:\nlaunch_vec 0 0 1\nlaunch_spread_deg 40\n"
                                                          "launch_force 1\nchunkend\n"));
  ASSERT_NE(t, nullptr);
  // The spread is the full opening of the cone, so a spread of 40 degrees allows 20 degrees to
  // either side of the launch vector.
  const float half = 20.0f * thrown_item::degrees_to_radians;
  float widest = 0.0f;
  int left = 0, right = 0;
  for (int i = 0; i < 200; ++i)
  {
    // Each use takes one from the count, so it is refilled every time round; otherwise the five
    // that held() gives would run out long before 200 launches.
    t->set_count(5);
    t->apply_effects(thrower);
    const vector3d v = launch_of(t->last_grenade_spawned);
    EXPECT_NEAR(v.length(), 1.0f, 1e-4f);
    // The launch has length 1 and is aimed along +z, so its z component is the cosine of the angle
    // off the axis. Rounding can lift it slightly above 1, where acos gives NaN, hence the cap.
    const float angle = std::acos(std::min(1.0f, v.z));
    EXPECT_LE(angle, half + 1e-4f);
    widest = std::max(widest, angle);
    (v.x < 0.0f ? left : right)++;
    // Returns the grenade to the pool, so the 200 launches do not pile up 200 live ones.
    thrown_item::clear_all();
  }
  // Guards against a spread that is far too narrow or missing, which would pass the upper limit
  // easily. At least one of the 200 launches has to lie more than 16 of the 20 degrees off the
  // axis.
  EXPECT_GT(widest, 0.8f * half) << "the cone is used";
  // An even spread would give about 100 on each side. The limit of 40 leaves ample room for chance
  // but still catches launches that fall to one side only.
  EXPECT_GT(left, 40);
  EXPECT_GT(right, 40);
}

TEST_F(thrown_item_test, launch_vectors_turn_between_the_holders_frame_and_the_world)
{
  thrown_item launcher(entity_id("LAUNCHER"), 0);
  const vector3d v{0.3f, 0.4f, 0.866f};
  EXPECT_EQ(launcher.transform_launch_vec(v).x, v.x) << "nobody holds it: world and hand agree";
  entity holder(entity_id("HOLDER"), 0);
  po turned;
  turned.set_rotate_y(1.5707964f);
  // The position is moved away from the origin on purpose: a launch vector is a direction, and if
  // the holder's position were added to it the check against the facing would be off by 3.
  turned.set_position({3, 0, 0});
  entity_set_abs_po(&holder, turned);
  launcher.set_owner(&holder);
  const vector3d ahead = launcher.transform_launch_vec({0, 0, 1});
  expect_near(ahead, holder.get_abs_po().get_z_facing(), 1e-5f, "the holder's facing");
  expect_near(launcher.transform_launch_vec(launcher.invert_launch_vec(v)), v, 1e-5f, "there and back");
  // The trip there and back would also succeed if neither function did anything. Here the quarter
  // turn moves v by about 1.3, well above the limit.
  EXPECT_GT((launcher.invert_launch_vec(v) - v).length(), 0.1f) << "the frame does turn it";
}

TEST_F(thrown_item_test, target_vectors_lob_grenades_and_aim_rockets_straight)
{
  thrown_item* t = make_thrown("lobber", "");
  thrown_item* r = make_thrown("rocketeer", write_thrown_item_effects_section("rocket:\nchunkend\nthrow:\n"
                                                                               "launch_force 20\nchunkend\n"));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(r, nullptr);
  const struct
  {
    // Level lob: 12 units at a horizontal speed of 6 take 2 seconds, and under a pull of 4.41 a
    // rise of 4.41 brings the grenade back to its starting height in that time. For a target 10
    // higher, 10 / 2 = 5 is added, giving 9.41. The two targets 10 lower both give the same
    // vector, although one is 12 away and the other 40.
    vector3d target;
    vector3d expected;
  } lobs[] = {
      {{12, 0, 0}, {6.0f, 4.41f, 0}},
      {{12, 10, 0}, {6.0f, 9.41f, 0}},
      {{12, -10, 0}, {6.0f, 1.65375f, 0}},
      {{40, -10, 0}, {6.0f, 1.65375f, 0}},
      {{0, 1.5f, 0}, {0, 0, 0}},
      // Straight up: the arc's top reaches the point.
      {{0, 5, 0}, {0, std::sqrt(2.0f * 4.41f * 5.0f), 0}},
  };
  for (const auto& c : lobs)
    expect_near(t->calculate_target_vector(c.target, {0, 0, 0}), c.expected, 1e-4f,
                "lob to " + std::to_string(c.target.x) + " " + std::to_string(c.target.y));
  // The same offset of (12, 0, 0) as in the first row, so only the difference between target and
  // start counts.
  expect_near(t->calculate_target_vector({13, 1, 1}, {1, 1, 1}), {6.0f, 4.41f, 0}, 1e-4f, "from anywhere");
  // The target is 10 away, so its direction is (0.6, 0.8, 0), and times the launch force of 20
  // that is (12, 16, 0). No allowance is made for a drop, which fits a rocket flying without
  // gravity.
  expect_near(r->calculate_target_vector({6, 8, 0}, {0, 0, 0}), {12, 16, 0}, 1e-4f, "straight at the force");
}

TEST_F(thrown_item_test, a_rocket_faces_its_launch_with_the_weapons_guidance_and_target)
{
  thrown_item* r = held(write_thrown_item_effects_section(
      "rocket:\nguided\nguided_accuracy 0.5\nturn_factor 0.6\naccel_factor 3\nwobble_timer 1.5\n"
      "guidance_delay 0.2\naccel_delay 0.3\nwobble_timer_var 0.1\nguidance_delay_var 0.05\naccel_delay_var 0.04\n"
      "thrust_duration 2\nchunkend\nthrow:\nlaunch_vec 0 0 1\nlaunch_force 10\nchunkend\n"));
  ASSERT_NE(r, nullptr);
  entity* aim = add_body("AIM", {2, 1, 3}, 0.3f, 1.8f);
  thrown_item::target_ent = aim;
  // One unit above the aimed entity's own position of (2, 1, 3). This lets the check on
  // target_point below tell the point that was hit from the entity's origin.
  thrown_item::target_hit = {2, 2, 3};
  thrown_item::target_valid = true;
  r->apply_effects(thrower);
  grenade* g = r->last_grenade_spawned;
  ASSERT_NE(g, nullptr);
  guidance_system* sys = g->physical_ifc()->get_guidance_sys();
  ASSERT_NE(sys, nullptr);
  // The type has to be checked before the cast below, since a static_cast does not test what kind
  // of guidance system it is given.
  ASSERT_EQ(sys->get_type(), guidance_system::GUIDANCE_ROCKET);
  auto* rocket = static_cast<rocket_guidance_sys*>(sys);
  EXPECT_EQ(rocket->homing, guidance_system::HOME_ON_ENTITY) << "guided_percent 1";
  EXPECT_EQ(rocket->get_target(), aim);
  expect_near(rocket->target_point, {2, 2, 3}, 0.0f, "the target point follows the entity");
  EXPECT_EQ(rocket->get_launcher(), r);
  // Each value in the file differs from the others, so two fields copied into each other's place
  // would be noticed.
  EXPECT_FLOAT_EQ(rocket->accuracy, 0.5f);
  EXPECT_FLOAT_EQ(rocket->turn_factor, 0.6f);
  EXPECT_FLOAT_EQ(rocket->accel_factor, 3.0f);
  EXPECT_FLOAT_EQ(rocket->wobble_timer, 1.5f);
  EXPECT_FLOAT_EQ(rocket->guidance_delay, 0.2f);
  EXPECT_FLOAT_EQ(rocket->accel_delay, 0.3f);
  EXPECT_FLOAT_EQ(rocket->wobble_timer_var, 0.1f);
  EXPECT_FLOAT_EQ(rocket->guidance_delay_var, 0.05f);
  EXPECT_FLOAT_EQ(rocket->accel_delay_var, 0.04f);
  EXPECT_FLOAT_EQ(rocket->thrust_time, 2.0f);
  // An ordinary grenade is launched with gravity on; a rocket has it off.
  EXPECT_FALSE(g->physical_ifc()->is_flagged(physical_interface::GRAVITY));
  expect_near(g->get_abs_po().get_z_facing(), {0, 0, 1}, 1e-5f, "the nose along the launch");
  expect_near(g->get_abs_position(), thrower->get_abs_position(), 1e-5f, "from the holder");
}

TEST_F(thrown_item_test, a_launch_sets_the_grenades_physics_trail_and_mine_mark)
{
  thrown_item* t = held(write_thrown_item_effects_section(
                            "bounce:\nsticky\nsticky_orient\nsticky_offset 0.1\nbounce_factor 0.2\nslide_factor 0.3\n"
                            "chunkend\narm:\narm_timer 1\nchunkend\ntimer 2\nlaser_detonated\nthrow:\neffect flash\n"
                            "chunkend\n") +
                        full_motion_trail_section());
  ASSERT_NE(t, nullptr);
  t->apply_effects(thrower);
  grenade* g = t->last_grenade_spawned;
  ASSERT_NE(g, nullptr);
  // The flag is set by hand and the same grenade is then sent through the pool again. This way a
  // false value below comes from clearing or relaunching it, and not merely from how a new grenade
  // starts out.
  g->laser_ready = true;
  g->clear(false);
  t->apply_effects(thrower);
  // Without this the checks that follow might look at a fresh grenade, for which the flag above
  // was never set.
  ASSERT_EQ(static_cast<grenade*>(t->last_grenade_spawned), g);
  EXPECT_FALSE(g->laser_ready) << "a laser mine is readied only by sticking";
  const physical_interface* p = g->physical_ifc();
  EXPECT_TRUE(p->is_flagged(physical_interface::STICKY));
  EXPECT_TRUE(p->is_flagged(physical_interface::STICKY_ORIENT)) << "a mine sticks turned to the surface";
  EXPECT_TRUE(p->is_flagged(physical_interface::BOUNCY));
  EXPECT_TRUE(p->is_enabled());
  EXPECT_FLOAT_EQ(p->get_sticky_offset(), 0.1f);
  EXPECT_FLOAT_EQ(p->get_bounce_factor(), 0.2f);
  EXPECT_FLOAT_EQ(p->get_slide_factor(), 0.3f);
  EXPECT_FLOAT_EQ(p->get_mass(), 1.0f);
  EXPECT_FLOAT_EQ(g->fuse, 2.0f);
  EXPECT_FLOAT_EQ(g->arm_time, 1.0f);
  EXPECT_TRUE(g->clear_of_owner) << "a grenade that arms late is clear from the start";
  const motion_trail_info* trail = g->get_motion_trail();
  ASSERT_NE(trail, nullptr);
  EXPECT_TRUE(trail->one_entity);
  EXPECT_FLOAT_EQ(trail->length, 0.5f);
  EXPECT_EQ(trail->axis, 2);
  // The file's tip colour is blue, as the section test shows. The weapon's settings keep that, but
  // the grenade's own trail gets red in its place while length, axis and count are carried over.
  EXPECT_EQ(trail->tip_color.r, 255) << "opaque red, whatever the file said";
  EXPECT_EQ(trail->tip_color.b, 0);
  EXPECT_EQ(trail->count, 12);
  const cached_special_effect::fx_cache* thrown = t->throw_effect.get_cache();
  ASSERT_NE(thrown, nullptr);
  entity* flash = nullptr;
  // An entry with life left is one that is being played. The weapon has launched twice, so more
  // than one may be live; the last one found will do, since both launches started from a thrower
  // that has not moved.
  for (const cached_special_effect::fx_cache_ent& ent : thrown->entries)
    if (ent.life > 0.0f)
      flash = script_handles::find_as<entity>(ent.entity);
  ASSERT_NE(flash, nullptr) << "the throw effect";
  expect_near(flash->get_abs_position(), g->get_abs_position(), 1e-5f, "at the grenade");
  thrown_item::clear_all();
}

TEST_F(thrown_item_test, a_visual_entity_flies_in_the_grenades_place)
{
  thrown_item* t = held(write_thrown_item_effects_section("visual_entity shell\n"));
  ASSERT_NE(t, nullptr);
  std::string reports = reports_of([&] { t->apply_effects(thrower); });
  EXPECT_EQ(reports, "");
  grenade* g = t->last_grenade_spawned;
  ASSERT_NE(g->get_visual(), nullptr);
  // Each grenade needs a visual of its own to move about. The weapon's stays hidden as the pattern
  // for the next.
  EXPECT_NE(g->get_visual(), static_cast<entity*>(t->visual_entity)) << "a copy";
  EXPECT_TRUE(g->get_visual()->is_visible());
  expect_near(g->get_visual()->get_abs_position(), g->get_abs_position(), 1e-5f, "where the grenade is");
  thrown_item::clear_all();

  thrown_item* bare = held(write_thrown_item_effects_section("visual_entity nowhere\n"), "bare");
  // A visual entity that fails to load leaves the own model switched on, so the flag is cleared by
  // hand to reach the case where neither is there. The launch then reports this but goes ahead.
  bare->set_handheld_flag(thrown_item::OWN_MODEL, false);
  reports = reports_of([&] { bare->apply_effects(thrower); });
  EXPECT_TRUE(contains(reports, "No visual representation for grenade: BARE!")) << reports;
  EXPECT_NE(static_cast<grenade*>(bare->last_grenade_spawned), nullptr) << "flies without a model";
  thrown_item::clear_all();
}

// --- Mirvs and the radio ------------------------------------------------------------------------

TEST_F(thrown_item_test, mirvs_fan_out_evenly_about_the_forward_axis_for_the_causes_that_release_them)
{
  // With a launch force of 1 the impulse is the unit launch vector itself, so the fan can be
  // compared directly with directions.
  write_thrown("bomblet", write_thrown_item_effects_section("throw:\nlaunch_force 1\nchunkend\n"));
  thrown_item* t =
      held(write_thrown_item_effects_section("mirv:\nitem bomblet\nnum_mirvs 4\nworld_mirv_spawn\nchunkend\n"));
  ASSERT_NE(t, nullptr);
  thrown_item* m = t->mirv_item;
  ASSERT_NE(m, nullptr);
  const vector3d at{1, 2, 1};
  // These causes leave the mirvs unreleased. The tests release them with TIME, RADIO and
  // PROXIMITY.
  for (grenade::eDetonateType none : {grenade::CONTACT, grenade::CHAIN, grenade::LOST})
  {
    t->spawn_mirvs(none, at, {0, 0, 1}, nullptr, at, at);
    EXPECT_EQ(m->get_num_live_grenades(false), 0) << "cause " << none;
  }
  t->spawn_mirvs(grenade::TIME, at, {0, 0, 1}, thrower, {5, 5, 5}, {0, 1, 0});
  ASSERT_EQ(m->get_live_grenades().size(), 4u);
  const float r = 0.70710677f;
  // Four mirvs are 360 / 4 = 90 degrees apart. The bomblet's launch vector leans 45 degrees, so
  // each one keeps an upward part of 0.707 while its level part goes round the vertical axis, from
  // +x through +z and -x to -z. The direction (0, 0, 1) given to the call does not show in a world
  // spawn.
  const vector3d expected[] = {{r, r, 0}, {0, r, r}, {-r, r, 0}, {0, r, -r}};
  for (int i = 0; i < 4; ++i)
  {
    const grenade* g = m->get_live_grenades()[i];
    expect_near(launch_of(g), expected[i], 1e-5f, "mirv " + std::to_string(i));
    expect_near(g->get_abs_position(), at, 1e-6f, "from the blast");
  }
  EXPECT_FALSE(thrown_item::target_valid);
  thrown_item::clear_all();

  // Local spawn: about the detonation's direction.
  t->set_handheld_flag(thrown_item::LOCAL_MIRV_SPAWN, true);
  t->spawn_mirvs(grenade::RADIO, at, {1, 0, 0}, nullptr, at, at);
  ASSERT_EQ(m->get_live_grenades().size(), 4u);
  // The fan now turns about (1, 0, 0). A lean of 45 degrees from that axis gives every mirv the
  // same x part of cos 45 = 0.707, wherever it stands in the circle.
  for (const grenade* g : m->get_live_grenades())
    EXPECT_NEAR(launch_of(g).x, r, 1e-5f) << "each leans along the direction";
  thrown_item::clear_all();
}

// Each mirv is spread off the fan and the next one turns on from where the spread left it.
TEST_F(thrown_item_test, mirvs_of_a_spreading_item_keep_each_spread_as_the_fan_turns_on)
{
  write_thrown("scatter", write_thrown_item_effects_section("throw:\nlaunch_force 1\nlaunch_spread_deg 30\nchunkend\n"));
  thrown_item* t =
      held(write_thrown_item_effects_section("mirv:\nitem scatter\nnum_mirvs 4\nworld_mirv_spawn\nchunkend\n"));
  ASSERT_NE(t, nullptr);
  thrown_item* m = t->mirv_item;
  ASSERT_NE(m, nullptr);
  const vector3d at{1, 2, 1};
  t->spawn_mirvs(grenade::PROXIMITY, at, {0, 0, 1}, nullptr, at, at);
  const std::vector<grenade*>& mirvs = m->get_live_grenades();
  ASSERT_EQ(mirvs.size(), 4u);
  po quarter;
  // The step between two of four mirvs, used to work out where the next one would go without a
  // spread.
  quarter.set_rot({0, 1, 0}, 90.0f * thrown_item::degrees_to_radians);
  const float r = 0.70710677f;
  const float half_cone = 15.0f * thrown_item::degrees_to_radians + 1e-4f;
  vector3d unspread{r, r, 0};
  float moved = 0.0f;
  for (std::size_t i = 0; i < mirvs.size(); ++i)
  {
    const vector3d v = launch_of(mirvs[i]);
    EXPECT_NEAR(v.length(), 1.0f, 1e-4f) << "mirv " << i;
    // With a spread of 30 degrees each mirv may lie up to 15 degrees from its own unspread
    // direction. The dot product of two unit vectors is the cosine of that angle, capped at 1
    // against rounding.
    EXPECT_LE(std::acos(std::min(1.0f, dot(v, unspread))), half_cone) << "mirv " << i << " within the cone";
    moved = std::max(moved, (v - unspread).length());
    // The next direction is worked out from where this mirv really went, not from the even fan. If
    // the first is pushed 10 degrees off (r, r, 0), the second is spread about that pushed
    // direction after its quarter turn and not about (0, r, r). Offsets therefore add up: the
    // fourth can be as much as 60 degrees off the even fan.
    unspread = quarter.non_affine_slow_xform(v);
  }
  // Mirvs with no spread at all would pass the cone check above, so at least one has to have
  // moved.
  EXPECT_GT(moved, 0.01f) << "the spread is applied";
  thrown_item::clear_all();
}

TEST_F(thrown_item_test, a_detonator_sets_off_every_charge_wired_to_it_and_counts_them)
{
  // The thrower carries a detonator of the weapon's as the weapon's hand-over would leave it.
  thrown_item* detonator = make_thrown("clicker", write_thrown_item_effects_section("radio_detonator\n"));
  ASSERT_NE(detonator, nullptr);
  // The detonator must be in the thrower's inventory before the weapon is used, because the weapon
  // finds it there by name. The assertion below makes sure that this very object is found, so the
  // counts that follow are read from the right one.
  thrower->add_item(detonator);
  detonator->set_owner(thrower);
  thrown_item* t = held(write_thrown_item_effects_section("radio_detonated\nradio_detonator_name clicker\n"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->get_radio_detonator(), detonator);

  // With nothing wired it still raises its signal and uses a count.
  detonator->set_count(1);
  detonator->apply_effects(thrower);
  EXPECT_TRUE(detonator->signal_raised(3));
  EXPECT_EQ(detonator->get_count(), 0);

  std::vector<grenade*> charges;
  for (int i = 0; i < 3; ++i)
  {
    t->apply_effects(thrower);
    // The pointers are kept because a charge leaves the live list when it goes off. Each launch
    // takes a different grenade, as the earlier ones are still live.
    charges.push_back(t->last_grenade_spawned);
  }
  EXPECT_EQ(detonator->get_count(), 3) << "one count per charge";
  detonator->apply_effects(thrower);
  for (grenade* g : charges)
  {
    EXPECT_TRUE(g->detonated) << "every charge goes off";
    // Every charge removes its callback from the signal that is calling it at that moment. The
    // signal has to cope with its list shrinking during the run, or some of the three charges
    // would be passed over.
    EXPECT_EQ(g->get_radio_signal(), nullptr) << "its callback taken off while the signal ran";
  }
  EXPECT_EQ(t->get_num_live_grenades(false), 0);

  // Without a detonator the charges listen to the owner's signal.
  thrown_item* loose = held(write_thrown_item_effects_section("radio_detonated\n"), "loose");
  loose->apply_effects(thrower);
  grenade* g = loose->last_grenade_spawned;
  // The same signal number 3 as the detonator raises, but on the thrower itself. This weapon names
  // no detonator, so the clicker the thrower still carries plays no part.
  thrower->raise_signal(3);
  EXPECT_TRUE(g->detonated);
}

TEST_F(thrown_item_test, the_launch_target_forgets_an_entity_that_leaves_the_world)
{
  entity* aim = add_body("GONE", {2, 1, 3}, 0.3f, 1.8f);
  thrown_item::target_ent = aim;
  EXPECT_EQ(static_cast<entity*>(thrown_item::target_ent), aim);
  world->destroy_entity(aim);
  // The target is static and may be set long before a launch reads it. It has to turn null when
  // the entity is destroyed, since a plain pointer would be left pointing at a removed object.
  EXPECT_EQ(static_cast<entity*>(thrown_item::target_ent), nullptr);
}

TEST_F(thrown_item_test, a_spent_detonator_leaves_the_heros_hand)
{
  thrown_item* d = make_thrown("clicker", write_thrown_item_effects_section("radio_detonator\n"));
  ASSERT_NE(d, nullptr);
  d->set_owner(thrower);
  // A count of 0 is what makes the detonator spent. It is drawn afterwards so that there is
  // something to holster.
  d->set_count(0);
  d->draw(true);
  d->frame_advance(0.1f);
  EXPECT_TRUE(d->is_drawn()) << "not in a hero's hand: left alone";
  // The only change between the two frames is that the thrower becomes a hero, so the holstering
  // can be put down to that alone.
  world->set_hero(0, thrower);
  d->frame_advance(0.1f);
  EXPECT_FALSE(d->is_drawn()) << "holstered";
  // Empties the hero slot again before the fixture is taken down.
  world->set_hero(0, nullptr);
}
