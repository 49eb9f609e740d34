/*
 * Each test writes a small turret to a disc made for the test, has the entity maker build it and
 * checks the damages read from its extension file. The tests go through one helper that writes the
 * files, creates the entity and can hand back the reports made meanwhile. They cover the order of
 * damage words, unknown words, and a second turret made under the same file name.
 */
#include "items/turret.h"

#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/conglomerate_writer.h"
#include "tools/gun_file_writer.h"
#include "level/entity_maker.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class turret_test : public level_fixture
{
protected:
  turret_test() : level_fixture("[.ENT]\n\\\n[.ENX]\n\\\n") {}

  // The turret file "lv\NAME" of two members, with that extension file (none when empty).
  entity* make(const std::string& name, const std::string& enx, const char* id, std::string* reports = nullptr)
  {
    disc.write("lv\\" + name + ".ent",
               write_conglomerate_file(name, "turret", "", {node_source{"base"}, node_source{"barrel"}}));
    // With an empty enx nothing is written or removed, so an extension file left by an earlier
    // call with the same name stays on the disc.
    if (enx.size())
      disc.write("lv\\" + name + ".enx", enx);
    entity* e = nullptr;
    // The lambda sets e by reference, so both the entity and the text reported while making it
    // outlive the call.
    const std::string said = reports_of([&] {
      e = maker.create_entity_or_subclass(stringx(("lv\\" + name).c_str()), entity_id(id), po_identity_matrix,
                                          stringx(), 0, nullptr);
    });
    if (reports)
      *reports = said;
    return e;
  }
};

// Null covers both a failed creation and an entity of another kind, so one ASSERT_NE in a test
// guards the cast and the reads after it.
const turret* as_turret(const entity* e) { return e && e->is_a_turret() ? static_cast<const turret*>(e) : nullptr; }
} // namespace

TEST_F(turret_test, the_damage_section_sets_both_kinds_later_words_winning)
{
  // normal_damage sets both values and the other words one each, in reading order: bio 5 then
  // normal 8 ends as 8 and 8, normal 8 then mechanical 3 as 8 and 3.
  const struct
  {
    const char* words;
    int bio, mechanical;
  } cases[] = {
      {"", 0, 0},
      {"normal_damage 8", 8, 8},
      {"bio_damage 5\nnormal_damage 8", 8, 8},
      {"normal_damage 8\nmechanical_damage 3", 8, 3},
      {"bio_damage 4\nmechanical_damage 6", 4, 6},
  };
  int n = 0;
  for (const auto& c : cases)
  {
    // A new name for each case, gunpost0 to gunpost4, gives it its own files and entity id.
    const std::string name = "gunpost" + std::to_string(n++);
    std::string reports;
    const turret* t = as_turret(make(name, write_turret_info_section(c.words), name.c_str(), &reports));
    ASSERT_NE(t, nullptr) << reports;
    EXPECT_EQ(t->bio_damage, c.bio) << c.words;
    EXPECT_EQ(t->mechanical_damage, c.mechanical) << c.words;
  }
  const turret* plain = as_turret(make("bare", "", "BARE"));
  ASSERT_NE(plain, nullptr) << "made without \"turret_info:\"";
  EXPECT_EQ(plain->bio_damage, 0);
  EXPECT_EQ(plain->mechanical_damage, 0);
  EXPECT_EQ(plain->get_flavor(), TURRET);
}

TEST_F(turret_test, unknown_words_are_reported_with_the_file_and_reading_goes_on)
{
  std::string reports;
  // The first chunkend closes damage, the second turret_info. The valid bio_damage follows both
  // unknown words, so reading 7 proves neither ended its section.
  const turret* t = as_turret(make("odd", "turret_info:\nbogus\ndamage:\nwrong\nbio_damage 7\nchunkend\nchunkend\n",
                                   "ODD", &reports));
  ASSERT_NE(t, nullptr);
  EXPECT_NE(reports.find("odd.enx: unknown keyword 'bogus' in turret_info section"), std::string::npos) << reports;
  EXPECT_NE(reports.find("odd.enx: unknown keyword 'wrong' in damage section"), std::string::npos) << reports;
  EXPECT_EQ(t->bio_damage, 7);
}

TEST_F(turret_test, a_copy_carries_the_damages_and_its_own_members_and_both_are_listed)
{
  const turret* templ = as_turret(make("post", write_turret_info_section("bio_damage 2\nmechanical_damage 9"), "POST"));
  ASSERT_NE(templ, nullptr);
  const turret* copy = as_turret(make("post", "", "POST_COPY"));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, templ);
  EXPECT_EQ(copy->bio_damage, 2);
  EXPECT_EQ(copy->mechanical_damage, 9);
  ASSERT_NE(copy->get_member(stringx("BARREL")), nullptr);
  EXPECT_NE(copy->get_member(stringx("BARREL")), templ->get_member(stringx("BARREL"))) << "members cloned";
  const auto& listed = world->get_turrets();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], templ);
  EXPECT_EQ(listed[1], copy);
  // The copy is gone after this, so only the list's size is checked.
  world->destroy_entity(const_cast<turret*>(copy));
  EXPECT_EQ(world->get_turrets().size(), 1u) << "a destroyed turret leaves the list";
}
