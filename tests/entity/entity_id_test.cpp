/*
 * Checks how names are interned as entity ids, how the registry finds entities by those ids, and
 * how animation names get their numbers. Constructing an entity enters it in the registry under
 * its id, and destroying it takes out both the entry and the name. Complaints go to stderr, so the
 * tests capture that output and compare its text. A purge empties the tables, and what is asked
 * afterwards gets placeholder answers or a report.
 */
#include "entity/entity.h"
#include "entity_fixture.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using registry_test = entity_test;

TEST_F(registry_test, interning_is_case_sensitive_and_stable)
{
  const entity_id a1("A"), a2("A"), lower("a");
  EXPECT_EQ(a1, a2);
  EXPECT_NE(a1, lower);
  EXPECT_EQ(a1.get_val(), "A");
  EXPECT_EQ(entity_id("UNREG"), ANONYMOUS);
  EXPECT_EQ(ANONYMOUS.get_val(), "UNREG");
  // The purge drops the texts but not the id objects, so even the anonymous id can only answer
  // with the placeholder.
  registry.purge();
  EXPECT_EQ(ANONYMOUS.get_val(), "garbage");
}

TEST_F(registry_test, unique_ids_share_one_reference_with_successive_names)
{
  entity_id& first = entity_id::make_unique_id();
  // Copied by value, because both calls return the same object and comparing the two references
  // would compare it with itself.
  const entity_id copy = first;
  entity_id& second = entity_id::make_unique_id();
  EXPECT_EQ(&first, &second);
  EXPECT_NE(copy, second);
  // The prefix is seven characters long, so substr(7) leaves the counter: after "_ENTID_4" the
  // next name must be "_ENTID_5".
  const std::string a = copy.get_val().c_str(), b = second.get_val().c_str();
  ASSERT_EQ(a.rfind("_ENTID_", 0), 0u);
  EXPECT_EQ(b, "_ENTID_" + std::to_string(std::stoi(a.substr(7)) + 1));
}

TEST_F(registry_test, entities_are_found_by_id_and_flavor_mismatch_is_reported)
{
  entity box(entity_id("BOX"), 0);
  entity anon(ANONYMOUS, 0);
  EXPECT_EQ(registry.find_entity(entity_id("BOX"), IGNORE_FLAVOR, true), &box);
  // Anonymous entities cannot be looked up, although one is alive here.
  EXPECT_EQ(registry.find_entity(ANONYMOUS, IGNORE_FLAVOR, true), nullptr);
  // A flavor mismatch is only reported; the entity is returned all the same. The last argument,
  // when true, silences the report for a missing entity.
  std::string out = reports_of([&] { EXPECT_EQ(registry.find_entity(entity_id("BOX"), SWITCH, false), &box); });
  EXPECT_EQ(out, "Entity BOX is not a SWITCH\n");
  out = reports_of([&] { EXPECT_EQ(registry.find_entity(entity_id("NOPE"), IGNORE_FLAVOR, true), nullptr); });
  EXPECT_EQ(out, "");
  out = reports_of([&] { registry.find_entity(entity_id("NOPE2"), IGNORE_FLAVOR, false); });
  EXPECT_EQ(out, "Unable to find entity NOPE2\n");
}

TEST_F(registry_test, destroying_an_entity_removes_its_name_and_entry)
{
  auto e = std::make_unique<entity>(entity_id("GONE"), 0);
  // Copied, since the entity that holds the id is destroyed on the next line.
  const entity_id id = e->get_id();
  e.reset();
  EXPECT_EQ(registry.find_entity(id, IGNORE_FLAVOR, true), nullptr);
  EXPECT_EQ(id.get_val(), "garbage");
  EXPECT_NE(entity_id("GONE"), id) << "a name interned again gets a new number";
}

TEST_F(registry_test, a_duplicate_name_is_reported_and_its_destruction_spares_the_first)
{
  entity first(entity_id("TWIN"), 0);
  std::unique_ptr<entity> second;
  const std::string out = reports_of([&] { second = std::make_unique<entity>(entity_id("TWIN"), 0); });
  EXPECT_EQ(out, "Same entity name appears twice: TWIN\n");
  EXPECT_EQ(registry.find_entity(entity_id("TWIN"), IGNORE_FLAVOR, true), &first);
  EXPECT_EQ(reports_of([&] { second.reset(); }), "");
  EXPECT_EQ(registry.find_entity(entity_id("TWIN"), IGNORE_FLAVOR, true), &first);
  EXPECT_EQ(first.get_name(), "TWIN");
}

TEST_F(registry_test, deregistering_after_purge_is_reported)
{
  auto e = std::make_unique<entity>(entity_id("LATE"), 0);
  // Read before the purge, because the later report can name the entity only by its number.
  const auto number = e->get_id().get_numerical_val();
  registry.purge();
  EXPECT_EQ(reports_of([&] { e.reset(); }),
            "Tried to delete unrecognized entity_id: " + std::to_string(number) + "\n");
}

TEST_F(registry_test, anim_ids_fix_standard_names_and_aliases)
{
  anim_ids.init();
  EXPECT_EQ(anim_ids.anim_id("WAIST"), 0);
  EXPECT_EQ(anim_ids.anim_id("L_THIGH"), 5);
  EXPECT_EQ(anim_ids.anim_id("NECK"), 19);
  EXPECT_EQ(anim_ids.anim_id("JAW"), 21);
  EXPECT_EQ(anim_ids.anim_id("TAIL"), 22);
  EXPECT_EQ(anim_ids.anim_id("TAIL"), 22);
  // Names differ by case here too, so this is a new name and takes the next number.
  EXPECT_EQ(anim_ids.anim_id("tail"), 23);
  EXPECT_EQ(anim_ids.get_name(22), "TAIL");
  EXPECT_EQ(anim_ids.get_name(-1), "NO_ID");
  anim_ids.purge();
  // Starts at 0, the number WAIST had before the purge, so a stale answer would not pass for
  // no_id.
  short id = 0;
  EXPECT_NE(reports_of([&] { id = anim_ids.anim_id("WAIST"); }), "");
  EXPECT_EQ(id, anim_id_manager::no_id);
}

TEST_F(registry_test, a_level_of_fifty_thousand_entities_shuts_down_at_once)
{
  // Deregistration finds each name directly; a scan of every name per entity took seconds.
  constexpr int count = 50000;
  std::vector<std::unique_ptr<entity>> level;
  level.reserve(count);
  for (int i = 0; i < count; ++i)
    level.push_back(std::make_unique<entity>(entity_id(("PROP_" + std::to_string(i)).c_str()), 0));
  EXPECT_EQ(level[12345]->get_name(), "PROP_12345");
  // Only the destruction is timed. The bound of two seconds allows 40 microseconds for each of the
  // 50000 entities.
  const auto start = std::chrono::steady_clock::now();
  level.clear();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 2.0);
  EXPECT_EQ(registry.find_entity(entity_id("PROP_0"), IGNORE_FLAVOR, true), nullptr);
  EXPECT_EQ(ANONYMOUS.get_val(), "UNREG");
}
