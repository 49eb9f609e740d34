/*
 * Feeds text blocks to the AI block reader and checks the team masks, the weapons and the error
 * reports that result. While a fixture lives, its weapon_maker takes the place of the global
 * entity maker, picks a class from the file name and records what was asked for and destroyed. The
 * weapon tests read a character, then compare its items, those records and the report text with
 * the words of the block. Team names are also compared with a slower reference that builds the
 * numbered names one by one.
 */
#include "ai_block_fixture.h"
#include "ai/ai_interface.h"
#include "core/stringx.h"
#include "entity/item.h"
#include "entity/visual_item.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A hand-held item that counts as thrown.
class thrown_weapon : public handheld_item
{
public:
  using handheld_item::handheld_item;
  // This answer decides whether a COUNT word takes effect: a grenade entry with COUNT 5 ends with
  // 5, a knife entry stays at 1.
  bool is_a_thrown_item() const override { return true; }
};

// Makes items by name into the world's item list: "KNIFE..." hand-held, "GRENADE..." thrown
// hand-held, "COIN..." plain items, anything else a plain entity. It records what it was
// asked for and what it destroyed; the files a first brain loads it makes as the engine does.
class weapon_maker : public entity_maker
{
public:
  entity* create_entity_or_subclass(const stringx& name, const entity_id& id, const po& where, const stringx& dir,
                                    unsigned int status, const std::vector<region_node*>* regions) override
  {
    // Folder and name are joined for the prefix test only, since the folder may come in either
    // argument.
    const std::string file = std::string(dir.c_str()) + name.c_str();
    // An rfind that starts at 0 can match only at the beginning, so each of these tests a prefix.
    if (file.rfind("fx\\", 0) == 0 || file.rfind("items\\entities\\", 0) == 0)
      return entity_maker::create_entity_or_subclass(name, id, where, dir, status, regions);
    // The maker finds the file by the name alone, folder and all: that is what is asked for.
    const std::string asked_for = name.c_str();
    asked.push_back(asked_for);
    // Drops the folder, so items\KNIFE is classed as KNIFE. Without a backslash npos + 1 wraps to
    // 0 and the whole name is kept.
    const std::string n = asked_for.substr(asked_for.rfind('\\') + 1);
    entity* made = n.rfind("KNIFE", 0) == 0     ? new handheld_item(id, ITEM, 0)
                   : n.rfind("GRENADE", 0) == 0 ? new thrown_weapon(id, ITEM, 0)
                   : n.rfind("COIN", 0) == 0    ? new item(id, ITEM, 0)
                                                : new entity(id, 0);
    // The item list is where the refusal test looks for leftovers, so a refused COIN has to be
    // entered there first.
    if (made->get_flavor() == ITEM)
      g_world_ptr->add_item(made);
    else
      g_world_ptr->add_to_entities(made);
    // Kept by pointer because destroy_entity is given the entity and not its name.
    names[made] = n;
    return made;
  }
  void destroy_entity(entity* e) override
  {
    // The name is noted before the base class destroys the entity. An entity that the base class
    // made has no entry, so it is recorded as an empty string.
    destroyed.push_back(names[e]);
    entity_maker::destroy_entity(e);
  }

  std::map<const entity*, std::string> names;

  std::vector<std::string> asked;
  std::vector<std::string> destroyed;
};

class teams_and_weapons : public ai_block_fixture
{
protected:
  teams_and_weapons() { g_entity_maker = &weapons; }
  ~teams_and_weapons() override
  {
    // The characters go while weapons is still the global maker, so what is destroyed with them
    // passes through it. The global is then set back before the member weapons ends, or it would
    // point at a dead object.
    characters.clear();
    g_entity_maker = &maker;
  }

  // The cast is unchecked: the index must be below the item count and the item hand-held. It looks
  // at the character read last.
  const handheld_item* weapon(int i) const
  {
    return static_cast<const handheld_item*>(characters.back()->get_item(i));
  }

  weapon_maker weapons;
};
} // namespace

TEST_F(teams_and_weapons, team_bits_and_team_ids_combine_as_the_blocks_say)
{
  struct row
  {
    const char* block;
    uint32_t team;
    uint32_t enemies;
  };
  // GOOD starts at bit 8, NEUT at 16 and EVIL at 24, so EVIL_3 is bit 26, 0x04000000. A later team
  // word replaces the earlier one but keeps the id bits, as in 0x8005. Ids are combined by or, 1
  // and 2 giving 3, and only the low byte counts: 258 gives 2.
  const row rows[] = {
      {"team GOOD_1 team EVIL_3", 0x04000000u, 0x7u},
      {"team_id 1 team_id 2", 0x3u, 0x7u},
      {"team_id 258 squad 4", 0x2u, 0x7u},
      {"team_id 5 team HERO", 0x8005u, 0x7u},
      {"team HERO_ALLY", 0x4000u, 0x7u},
      {"team BOSS", 0x80000000u, 0x7u},
      {"team SUB_BOSS", 0x40000000u, 0x7u},
      {"team NEUT_8", 0x00800000u, 0x7u},
      {"enemy: GOOD NEUT_2 chunkend", 0u, 0x0002FF07u},
      {"enemy: GOOD chunkend enemy: EVIL_1 chunkend", 0u, 0x01000007u},
      {"enemy: HERO BOSS NEUT chunkend", 0u, 0x80FF8007u},
  };
  for (const row& r : rows)
  {
    characters.clear();
    entity* e = character("A");
    // Low bits set beforehand survive an enemy section, while the side bits start afresh with each
    // one. After GOOD and then a section with EVIL_1, 0xFF00 is gone and 0x01000007 remains.
    e->ai_ifc()->enemy_mask = 0x7u;
    EXPECT_EQ(read_block(e, std::string("teams: ") + r.block + " chunkend chunkend"), "") << r.block;
    EXPECT_EQ(e->ai_ifc()->team, r.team) << r.block;
    EXPECT_EQ(e->ai_ifc()->enemy_mask, r.enemies) << r.block;
  }
}

// The team words as names built for every side and number, against which the reader's
// in-place reading of a name is checked.
uint32_t team_bits_by_built_names(const stringx& name, bool sides)
{
  const std::pair<const char*, uint32_t> aliases[] = {
      {"HERO", 0x00008000u}, {"HERO_ALLY", 0x00004000u}, {"BOSS", 0x80000000u}, {"SUB_BOSS", 0x40000000u}};
  for (const auto& [alias, bits] : aliases)
    if (name == alias)
      return bits;
  const std::pair<const char*, int> side_names[] = {{"GOOD", 8}, {"NEUT", 16}, {"EVIL", 24}};
  for (const auto& [side, first_bit] : side_names)
  {
    // A bare side name stands for its eight teams, but only where sides are allowed: EVIL gives
    // 0xFF000000.
    if (sides && name == side)
      return 0xFFu << first_bit;
    // Only 1 to 8 are built, so GOOD_0, GOOD_9 and GOOD_10 match nothing and give 0. EVIL_8 shifts
    // by 31, which needs the unsigned literal.
    for (int team = 1; team <= 8; ++team)
      if (name == stringx(stringx::fmtd, "%s_%d", side, team))
        return 1u << (first_bit + team - 1);
  }
  return 0;
}

TEST(team_bits, every_name_reads_as_the_built_team_names_say)
{
  // Mostly near misses: a missing digit, one out of range, padding, another separator, trailing
  // characters. No expected bits are listed, as they come from the reference.
  std::vector<std::string> names = {"",       "GOOD",    "NEUT",   "EVIL",    "HERO",   "HERO_ALLY", "BOSS",
                                    "SUB_BOSS", "GOOD_",  "GOOD_0", "GOOD_9",  "GOOD_10", "GOOD_1 ", " GOOD_1",
                                    "good_1", "GOOD-1",  "GOODX1", "GOO_1",   "EVIL_81", "NEUT__1", "GOOD_1_"};
  for (const char* side : {"GOOD", "NEUT", "EVIL"})
    for (char digit = '0'; digit <= '9'; ++digit)
      names.push_back(std::string(side) + "_" + digit);
  // The explicit length of 7 keeps the zero after the digit, which a plain literal would lose.
  names.push_back(std::string("GOOD_1\0", 7));
  for (const std::string& n : names)
    for (bool sides : {false, true})
    {
      const stringx name(n.c_str(), static_cast<int>(n.size()));
      EXPECT_EQ(ai_interface::team_bits(name, sides), team_bits_by_built_names(name, sides)) << n << " " << sides;
    }
}

TEST_F(teams_and_weapons, weapons_end_drawn_or_holstered_as_their_entries_say)
{
  // Where an entry has both words the last one counts: HOLSTERED DRAWN ends drawn, drawn holstered
  // ends holstered.
  read_character("weapons: weapon: items\\knife chunkend weapon: knife_b HOLSTERED chunkend "
                 "weapon: knife_c HOLSTERED DRAWN chunkend weapon: knife_d drawn holstered chunkend chunkend chunkend");
  EXPECT_EQ(weapons.asked, (std::vector<std::string>{"items\\KNIFE", "KNIFE_B", "KNIFE_C", "KNIFE_D"}));
  ASSERT_EQ(characters.back()->get_num_items(), 4);
  EXPECT_TRUE(weapon(0)->is_drawn()) << "an entry with neither word ends drawn";
  EXPECT_FALSE(weapon(1)->is_drawn());
  EXPECT_TRUE(weapon(2)->is_drawn());
  EXPECT_FALSE(weapon(3)->is_drawn()) << "the words are upper-cased";
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_TRUE(weapon(i)->is_brain_weapon());
    EXPECT_TRUE(weapon(i)->is_common_brain_weapon());
    EXPECT_EQ(weapon(i)->get_owner(), characters.back().get());
    // The owner is no character: the model hangs on him, hidden.
    const visual_item* model = weapon(i)->get_visual_item();
    ASSERT_NE(model, nullptr) << i;
    EXPECT_EQ(model->get_owner(), characters.back().get()) << i;
    EXPECT_FALSE(model->is_visible()) << i;
  }
  EXPECT_EQ(world->get_guaranteed_active().size(), 4u);
}

TEST_F(teams_and_weapons, weapon_entries_set_sound_id_count_and_the_item_sections)
{
  read_character("weapons: weapon: grenade COUNT 5 chunkend weapon: grenade_b count 0 chunkend "
                 "weapon: knife COUNT 5 ID blade DISABLE_FIRE_SOUND chunkend "
                 "weapon: knife_b disable_fire_sound enable_fire_sound "
                 "ORIENTATION: drawn_limb L_HAND holster_limb NONE drawn_offset 1 2 3 chunkend "
                 "AI_INFO: RIFLE far_range min_range 4 chunkend chunkend chunkend chunkend");
  ASSERT_EQ(characters.back()->get_num_items(), 4);
  EXPECT_EQ(weapon(0)->get_number(), 5);
  EXPECT_EQ(weapon(1)->get_number(), 1) << "a count of 0 changes nothing";
  EXPECT_EQ(weapon(2)->get_number(), 1) << "counts reach thrown weapons only";
  EXPECT_EQ(weapon(2)->get_item_id(), "blade");
  EXPECT_FALSE(weapon(2)->fire_sound_enabled());
  // The later of the two sound words wins.
  EXPECT_TRUE(weapon(3)->fire_sound_enabled());
  EXPECT_EQ(weapon(3)->drawn_limb, "L_HAND");
  // The word NONE is stored as an empty limb name.
  EXPECT_EQ(weapon(3)->holster_limb, "");
  EXPECT_EQ(weapon(3)->drawn_po.get_position().y, 2.0f);
  // RIFLE and far_range are both bits of the same field, while min_range takes the number after it
  // into a field of its own.
  EXPECT_EQ(weapon(3)->ai_flags, handheld_item::AI_RIFLE | handheld_item::AI_FAR_RANGE);
  EXPECT_EQ(weapon(3)->min_range, 4.0f);
}

TEST_F(teams_and_weapons, a_weapon_that_is_no_hand_held_item_is_reported_and_leaves_through_the_world)
{
  std::string out;
  entity* e = read_character("weapons: weapon: rock DRAWN weapon: coin chunkend weapon: knife chunkend "
                             "chunkend melee_distance 2 chunkend",
                             &out);
  // An entry is given up as soon as its entity is refused. COIN's chunkend therefore closes the
  // weapons block, and the words of the knife entry reach the AI block, which does not know them.
  EXPECT_EQ(out, "AI weapon: entity ROCK is not an item\nAI weapon: entity COIN is not an handheld item\n"
                 "block.txt: Unknown keyword 'weapon:' in the AI block of entity 'A'\n"
                 "block.txt: Unknown keyword 'knife' in the AI block of entity 'A'\n");
  EXPECT_EQ(weapons.destroyed, (std::vector<std::string>{"ROCK", "COIN"}));
  const std::vector<entity*>& listed = world->get_items();
  // A removed item may leave a null in the list, so the test is that no other entry remains, not
  // that the list is empty.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), nullptr), static_cast<long>(listed.size()))
      << "nothing refused stays listed";
  EXPECT_EQ(e->get_num_items(), 0);
  // The refused entry's words belong to the weapons block, whose end its chunkend was.
  EXPECT_EQ(weapons.asked.size(), 2u);
  // The knife entry's chunkend has already ended the AI block, so the melee_distance after it is
  // not read.
  EXPECT_EQ(e->ai_ifc()->melee_distance, 0.0f);
}

TEST_F(teams_and_weapons, an_item_section_reports_unknown_words_with_its_file)
{
  std::string out;
  read_character("weapons: weapon: knife ORIENTATION: grip chunkend AI_INFO: sniper chunkend chunkend chunkend "
                 "chunkend",
                 &out);
  // An unknown word does not end the reading: AI_INFO is still reached after the bad word in
  // ORIENTATION.
  EXPECT_EQ(out, "block.txt: unknown keyword 'grip' in orientation section\n"
                 "block.txt: unknown keyword 'sniper' in ai_info section\n");
}
