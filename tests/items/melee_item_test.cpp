/*
 * Writes small melee weapon files to the test disc, has the entity maker build them, and checks
 * the fields the weapon ends up with. make_melee() writes a file pair and hands over to made(),
 * which creates the entity and collects what was reported meanwhile. Calling made() alone with a
 * name already written asks for that weapon again, which is how the copy test gets its second one.
 */
#include "items/melee_item.h"

#include "support/collision_level.h"
#include "support/world_fixture.h"
#include "tools/item_file_writer.h"
#include "level/entity_maker.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Melee weapon files in "levels\", made by the level's entity maker; "levels\spark" is an
// effect for them to preload.
class melee_item_test : public collision_level
{
protected:
  melee_item_test() : collision_level("[.ENT]\n\\\n[.ENX]\n\\\n") {}

  void SetUp() override
  {
    load(two_room_terrain());
    disc.write("levels\\spark.ent", "NEWENT\nnode spark\nentity\nchunkend\n");
  }

  // The weapon "levels\NAME" of the item section and these further sections.
  melee_item* make_melee(const char* name, const std::string& sections, std::string* reports = nullptr,
                         const char* id = nullptr)
  {
    const std::string file = std::string("levels\\") + name;
    disc.write(file + ".ent", std::string("NEWENT\nnode ") + name + "\nmelee\nchunkend\n");
    disc.write(file + ".enx", write_item_section({"MELEE", 1}) + sections);
    // made() takes the id before the reports, the reverse of make_melee(), so the two arguments
    // swap places here.
    return made(file.c_str(), id, reports);
  }
  melee_item* made(const char* file, const char* id = nullptr, std::string* reports = nullptr)
  {
    entity* e = nullptr;
    // Only the creation runs inside reports_of(), so the collected text holds nothing from writing
    // the files.
    const std::string said = reports_of([&] {
      e = maker.create_entity_or_subclass(stringx(file), id ? entity_id(id) : entity_id::make_unique_id(),
                                          po_identity_matrix, stringx(), 0, nullptr);
    });
    if (reports)
      *reports = said;
    // The type is asked before the cast, so a failed creation or another kind of entity comes back
    // as null.
    return e && e->is_a_melee_item() ? static_cast<melee_item*>(e) : nullptr;
  }
};
} // namespace

TEST_F(melee_item_test, the_section_gives_the_modifier_reach_placements_hints_and_preloads)
{
  std::string reports;
  melee_item* bat = make_melee(
      "bat",
      write_melee_effects_section(1.5f, 0.75f,
                                  write_orientation_section({"LHAND", {0, 0.1f, 0}, {0, 90, 0}, 1.0f}, {"NONE"}) +
                                      write_ai_info_section({"close_range"}) + "preload levels\\spark\n"),
      &reports);
  ASSERT_NE(bat, nullptr) << reports;
  EXPECT_EQ(reports, "");
  EXPECT_FLOAT_EQ(bat->damage_mod, 1.5f);
  EXPECT_FLOAT_EQ(bat->ext_range, 0.75f);
  EXPECT_EQ(std::string(bat->drawn_limb.c_str()), "LHAND");
  EXPECT_TRUE(bat->ai_flags & handheld_item::AI_CLOSE_RANGE);
  // Nothing else in this test makes a spark, so finding its template shows that the preload line
  // was carried out.
  entity* spark = world->find_template(stringx("SPARK"));
  EXPECT_NE(spark, nullptr) << "preloaded";

  // A weapon without a preload adds what one with a preload of a name already made does.
  const auto made_by = [&](const char* name, const std::string& more) {
    // Counting world entities around one creation shows a second spark as a larger difference. The
    // spark already exists from the bat, so pipe and club must add the same number, in whichever
    // order the two calls are evaluated.
    const std::size_t before = world->get_entities().size();
    EXPECT_NE(make_melee(name, write_melee_effects_section(1.0f, 0.0f, more)), nullptr) << name;
    return world->get_entities().size() - before;
  };
  EXPECT_EQ(made_by("pipe", "preload levels\\spark\n"), made_by("club", ""));
  EXPECT_EQ(world->find_template(stringx("SPARK")), spark);
}

TEST_F(melee_item_test, without_the_section_a_weapon_hits_plainly_and_placements_stay_with_the_section)
{
  std::string reports;
  // The orientation stands outside a melee_effects section, so LHAND must not be taken and the
  // default limb stays.
  melee_item* stick = make_melee(
      "stick", write_orientation_section({"LHAND", {0, 0, 0}, {0, 0, 0}, 1.0f}, {"NONE"}), &reports);
  ASSERT_NE(stick, nullptr) << reports;
  EXPECT_FLOAT_EQ(stick->damage_mod, 1.0f);
  EXPECT_FLOAT_EQ(stick->ext_range, 0.0f);
  EXPECT_EQ(std::string(stick->drawn_limb.c_str()), "BIP01 R HAND")
      << "a top-level orientation is not the weapon's own";
}

TEST_F(melee_item_test, unknown_words_are_reported_with_the_file_and_section_and_reading_goes_on)
{
  const struct
  {
    // In both cases the unknown word comes before ext_range, so a reach of 2 proves that reading
    // went on after the report. The first chunkend closes damage, the second melee_effects.
    const char* name;
    std::string sections;
    const char* report;
  } cases[] = {
      {"odd1", "melee_effects:\nswing 4\ndamage:\next_range 2\nchunkend\nchunkend\n",
       "odd1.enx: unknown keyword 'swing' in melee_effects section"},
      {"odd2", "melee_effects:\ndamage:\nheft 3\next_range 2\nchunkend\nchunkend\n",
       "odd2.enx: unknown keyword 'heft' in damage section"},
  };
  for (const auto& c : cases)
  {
    std::string reports;
    melee_item* m = make_melee(c.name, c.sections, &reports);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_TRUE(contains(reports, c.report)) << reports;
    EXPECT_FLOAT_EQ(m->ext_range, 2.0f) << "read on past the unknown word";
    EXPECT_FLOAT_EQ(m->damage_mod, 1.0f);
  }
}

TEST_F(melee_item_test, copies_take_the_modifier_reach_and_placements)
{
  melee_item* templ = make_melee(
      "machete", write_melee_effects_section(2.0f, 1.25f, write_orientation_section({"LHAND"}, {"HIP"})));
  ASSERT_NE(templ, nullptr);
  // The files are not written again; the second request differs from the first only in its id. It
  // must give a separate entity with the same settings.
  melee_item* copy = made("levels\\machete", "MACHETE_COPY");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, templ);
  EXPECT_FLOAT_EQ(copy->damage_mod, 2.0f);
  EXPECT_FLOAT_EQ(copy->ext_range, 1.25f);
  EXPECT_EQ(std::string(copy->drawn_limb.c_str()), "LHAND");
  EXPECT_EQ(std::string(copy->holster_limb.c_str()), "HIP");
  world->destroy_entity(copy);
}
