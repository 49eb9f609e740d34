/*
 * Builds entities whose damage settings come from text sections, hits them, and checks the points,
 * flags, signals and hit records that result. A damage_section_source becomes section text, make()
 * writes that to the temporary disc and has an entity read it back, and hit() sends one blow
 * through the entity's damage interface. The tests then look at the state through the interface,
 * through named numbers or through the entity itself. The fixture shares two globals with the code
 * under test, g_world_ptr and god_mode_cheat, and puts both back when a test ends.
 */
#include "entity/damage_interface.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "entity/entity.h"
#include "entity_fixture.h"
#include "game/game.h"
#include "entity/item.h"
#include "support/disc_fixture.h"
#include "support/sound_fixture.h"
#include "tools/entity_section_writer.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr vector3d ahead{0, 0, 1};

// Plain entities with damage sections read from a temporary disc; no level.
class damage_test : public entity_test
{
protected:
  damage_test()
  {
    sound.write_bank({tone_source("SMASH", 300.0f, 0.2f)}, disc.disc);
    sound.reset();
    g_world_ptr = &world;
  }
  // This body runs before the members are destroyed, so g_world_ptr is cleared while the world
  // still exists. The cheat is a global too and would otherwise carry over into the next test.
  ~damage_test() override
  {
    g_world_ptr = nullptr;
    god_mode_cheat = false;
  }

  // Reads one section into a new entity. Without a reports pointer, any message printed while
  // reading fails the test, so a test that expects complaints must pass one and check the text
  // itself.
  std::unique_ptr<entity> make(const std::string& section, std::string* reports = nullptr)
  {
    disc.write("d.enx", section);
    chunk_file f;
    f.open(stringx("d.enx"), chunk_file::text_only | 1);
    // The counter gives names BOX1, BOX2 and so on, distinct within one test.
    auto e = std::make_unique<entity>(entity_id(("BOX" + std::to_string(++made)).c_str()), 0);
    const std::string out = reports_of([&] { e->read_enx(f); });
    if (reports)
      *reports = out;
    else
      EXPECT_EQ(out, "");
    return e;
  }
  std::unique_ptr<entity> make(const damage_section_source& d) { return make(write_damage_interface_section(d)); }

  // Everything but the amount, type and attacker is fixed, and the hit record test relies on these
  // values: point z 3, tag 4, name COMBO, second vector y 1. The result is the amount the
  // interface says it took.
  static int hit(entity& e, int amount, eDamageType type = DAMAGE_DIRECTED, entity* attacker = nullptr)
  {
    return e.damage_ifc()->apply_damage(attacker, amount, type, {1, 2, 3}, ahead, 4, "COMBO", {0, 1, 0});
  }
  static float num(entity& e, const char* name)
  {
    // No test expects -99, so a getter that reports success without writing a value still shows up
    // as a mismatch.
    float v = -99.0f;
    EXPECT_TRUE(e.get_ifc_num(name, v)) << name;
    return v;
  }

  // Entities are locals of the test bodies, so they are gone before these members are destroyed.
  sound_fixture sound;
  disc_fixture disc{false, "[.ENX]\n\\\n"};
  world_dynamics_system world;
  int made = 0;
};
} // namespace

TEST_F(damage_test, sections_set_points_within_their_limits_and_the_destruction)
{
  struct
  {
    float hp, max;
    // Expected integers after reading: 150 of 100 is cut to 100, -3.9 becomes 0, and 3e12, too
    // large for an int, saturates at INT32_MAX.
    int current, maximum;
  } cases[] = {{50, 100, 50, 100}, {150, 100, 100, 100}, {-3.9f, 10, 0, 10}, {3e12f, 4e12f, INT32_MAX, INT32_MAX}};
  for (const auto& c : cases)
  {
    std::string heard;
    auto e = make(write_damage_interface_section(damage_section_source{c.hp, c.max}), &heard);
    // Only the negative value is reported; cutting down to the maximum or to the int range is
    // silent.
    EXPECT_EQ(heard, c.hp < 0 ? "d.enx: hit_points below 0\n" : "") << c.hp;
    EXPECT_EQ(e->damage_ifc()->get_hit_points().current, c.current) << c.hp;
    EXPECT_EQ(e->damage_ifc()->get_hit_points().maximum, c.maximum) << c.max;
  }
  // The sound is given with a folder and an extension, yet must resolve to the same source as the
  // bare name SMASH.
  auto e = make(damage_section_source{10, 20, 5, 8, "", 1, "Break_Me", "sounds\\SMASH.wav",
                                      {"remain_active", "single_blow", "no_collision"}});
  const damage_interface& d = *e->damage_ifc();
  EXPECT_EQ(d.get_armor_points().current, 5);
  EXPECT_EQ(d.get_armor_points().maximum, 8);
  EXPECT_STREQ(d.get_script_name().c_str(), "Break_Me");
  EXPECT_EQ(d.get_destroy_sound_source(), soxGetSource("SMASH", false));
  // Rules out both lookups having failed, which would make the comparison above pass as 0 == 0.
  EXPECT_NE(d.get_destroy_sound_source(), 0u);
  // Only three of these flags are listed in the section; SCRIPT and DESTROY_SOUND come with the
  // script name and the sound.
  EXPECT_EQ(d.get_flags(), damage_interface::SCRIPT | damage_interface::DESTROY_SOUND |
                               damage_interface::REMAIN_ACTIVE | damage_interface::SINGLE_BLOW |
                               damage_interface::NO_COLLISION);
  EXPECT_EQ(d.get_damage_modifier(), 1.0f);
  EXPECT_EQ(d.get_target_priority(), 1.0f);

  std::string out;
  // A negative number is reported in either position, current or maximum. The keyword is cut from
  // the line at its first space, giving for example "d.enx: armor_points below 0".
  for (const char* points : {"hit_points -99999999 100", "armor_points 5 -99999999"})
  {
    std::string heard;
    make(std::string("damage_interface:\n") + points + "\nchunkend\n", &heard);
    EXPECT_NE(heard.find("d.enx: " + std::string(points).substr(0, std::string(points).find(' ')) + " below 0"),
              std::string::npos)
        << points << ": " << heard;
  }
  // The unknown keyword does not end the reading: the bad sound on the line after it is still
  // reported.
  auto bad = make("damage_interface:\nHIT_POINTS 4 9\nbogus\ndestroy_sound NO_SUCH_SOUND\nchunkend\n", &out);
  EXPECT_EQ(bad->damage_ifc()->get_hit_points().current, 4) << "keywords in any case";
  EXPECT_NE(out.find("d.enx: unknown keyword 'bogus' in damage_interface section"), std::string::npos) << out;
  EXPECT_NE(out.find("BOX"), std::string::npos) << out;
  EXPECT_NE(out.find("(d.enx): destroy sound 'NO_SUCH_SOUND' could not be loaded"), std::string::npos) << out;
}

TEST_F(damage_test, named_numbers_read_and_write_points_limits_flags_and_priorities)
{
  auto e = make(damage_section_source{50, 100, 20, 40});
  EXPECT_EQ(num(*e, "HIT_POINTS"), 50.0f);
  EXPECT_EQ(num(*e, "HIT_POINT_PERCENT"), 0.5f);
  EXPECT_EQ(num(*e, "ARMOR_POINT_PERCENT"), 0.5f);
  EXPECT_EQ(num(*e, "ALLOW_ARMOR"), 1.0f);
  EXPECT_EQ(num(*e, "ARMOR_ONLY"), 0.0f);
  EXPECT_FALSE(e->set_ifc_num("HIT_POINT_PERCENT", 0.2f)) << "read-only";
  EXPECT_TRUE(e->set_ifc_num("HIT_POINTS", 250.7f));
  EXPECT_EQ(num(*e, "HIT_POINTS"), 100.0f) << "clamped";
  // With limits 0 and 100, a maximum of -5 falls below the minimum, so the pair becomes -5 to 0.
  // The maximum then reads 0, and the current 100 is pulled down to 0 with it.
  EXPECT_TRUE(e->set_ifc_num("MAX_HIT_POINTS", -5.0f));
  EXPECT_EQ(e->damage_ifc()->get_hit_points().minimum, -5) << "the limits swap";
  EXPECT_EQ(num(*e, "MAX_HIT_POINTS"), 0.0f);
  EXPECT_EQ(num(*e, "HIT_POINTS"), 0.0f);
  // Lowering the maximum from 40 to 10 also cuts the current 20 to 10.
  EXPECT_TRUE(e->set_ifc_num("MAX_ARMOR_POINTS", 10.0f));
  EXPECT_EQ(num(*e, "ARMOR_POINTS"), 10.0f);
  // The named number is the inverse of the stored flag: 0 sets NO_ARMOR.
  EXPECT_TRUE(e->set_ifc_num("ALLOW_ARMOR", 0.0f));
  EXPECT_TRUE(e->damage_ifc()->is_flagged(damage_interface::NO_ARMOR));
  EXPECT_TRUE(e->set_ifc_num("ARMOR_ONLY", 2.0f));
  EXPECT_EQ(num(*e, "ARMOR_ONLY"), 1.0f);
  EXPECT_TRUE(e->set_ifc_num("DAMAGE_MOD", 0.25f));
  EXPECT_EQ(num(*e, "DAMAGE_MOD"), 0.25f);

  // The priority goes to the brain, and from the brain back, but no further.
  ai_interface* ai = e->create_ai_ifc();
  EXPECT_TRUE(e->set_ifc_num("TARGET_PRIORITY", 3.0f));
  EXPECT_EQ(ai->get_target_priority(), 3.0f);
  // The second argument decides whether the value is passed on: true carries 5 to the damage
  // interface, while false below keeps 6 from reaching the brain.
  ai->set_target_priority(5.0f, true);
  EXPECT_EQ(num(*e, "TARGET_PRIORITY"), 5.0f);
  e->damage_ifc()->set_target_priority(6.0f, false);
  EXPECT_EQ(ai->get_target_priority(), 5.0f);
}

TEST_F(damage_test, hits_follow_the_armour_flag_and_modifier_rules)
{
  // Worked through for the first row: 50 against 30 armour uses up the 30, the other 20 brings 100
  // down to 80, and the result is still the full 50. With armour only, that 20 is lost but 50 is
  // returned all the same. For 3 at modifier 0.1, 0.3 + 0.5 truncates to 0 and is raised to 1; a
  // modifier of exactly 0 gets no such minimum.
  struct
  {
    const char* what;
    int hp, armor;
    float modifier;
    bool no_armor, armor_only;
    int amount;
    eDamageType type;
    int taken, hp_after, armor_after;
    // Whether the hit was accepted, which differs from points being taken: a negative amount takes
    // nothing but still raises the signal and fills the record.
    bool damaged;
  } cases[] = {
      {"armour first, the rest on the hit points", 100, 30, 1, false, false, 50, DAMAGE_DIRECTED, 50, 80, 0, true},
      {"armour only", 100, 30, 1, false, true, 50, DAMAGE_DIRECTED, 50, 100, 0, true},
      {"armour not used", 100, 30, 1, true, false, 50, DAMAGE_DIRECTED, 50, 50, 30, true},
      {"a small hit under a modifier takes 1", 100, 0, 0.1f, false, false, 3, DAMAGE_DIRECTED, 1, 99, 0, true},
      {"6 x 0.1 + 0.5 truncates to 1", 100, 0, 0.1f, false, false, 6, DAMAGE_DIRECTED, 1, 99, 0, true},
      {"20 x 0.1 + 0.5 truncates to 2", 100, 0, 0.1f, false, false, 20, DAMAGE_DIRECTED, 2, 98, 0, true},
      {"modifier 0: signalled, nothing taken", 100, 0, 0, false, false, 5, DAMAGE_DIRECTED, 0, 100, 0, true},
      {"a negative amount: signalled, nothing taken", 100, 0, 1, false, false, -5, DAMAGE_DIRECTED, 0, 100, 0, true},
      {"amount 0: ignored", 100, 0, 1, false, false, 0, DAMAGE_DIRECTED, 0, 100, 0, false},
      {"explosive amount 0: accepted", 100, 0, 1, false, false, 0, DAMAGE_EXPLOSIVE, 0, 100, 0, true},
      {"a huge modifier saturates", 100, 0, 1e10f, false, false, 5, DAMAGE_DIRECTED, INT32_MAX, 0, 0, true},
  };
  for (const auto& c : cases)
  {
    // Each row needs a new entity, since points, flags and the raised signal would carry over from
    // the previous hit.
    auto e = make(damage_section_source{static_cast<float>(c.hp), 100, static_cast<float>(c.armor), 100});
    e->set_ifc_num("DAMAGE_MOD", c.modifier);
    e->set_ifc_num("ALLOW_ARMOR", c.no_armor ? 0.0f : 1.0f);
    e->set_ifc_num("ARMOR_ONLY", c.armor_only ? 1.0f : 0.0f);
    EXPECT_EQ(hit(*e, c.amount, c.type), c.taken) << c.what;
    EXPECT_EQ(e->damage_ifc()->get_hit_points().current, c.hp_after) << c.what;
    EXPECT_EQ(e->damage_ifc()->get_armor_points().current, c.armor_after) << c.what;
    EXPECT_EQ(e->signal_raised(1), c.damaged) << c.what;
    EXPECT_EQ(e->damage_ifc()->get_last_hit().valid, c.damaged) << c.what;
    // Stricter than the signal: the flag needs points taken or an explosive hit, so modifier 0 and
    // negative amounts leave it clear.
    EXPECT_EQ(e->damage_ifc()->is_flagged(damage_interface::HIT_THIS_FRAME), c.taken > 0 || c.type == DAMAGE_EXPLOSIVE)
        << c.what;
  }
}

TEST_F(damage_test, dead_invulnerable_and_god_mode_owners_ignore_hits)
{
  auto dead = make(damage_section_source{0, 10});
  EXPECT_EQ(hit(*dead, 5), 0);
  EXPECT_FALSE(dead->signal_raised(1));
  auto tough = make(damage_section_source{10, 10});
  tough->set_ext_flag(EXFLAG_INVULNERABLE, true);
  EXPECT_EQ(hit(*tough, 5), 0);
  auto hero = make(damage_section_source{10, 10});
  // God mode is tested on an entity registered as hero. The same entity takes 5 once the cheat is
  // off, which shows the cheat was what stopped the first hit.
  world.set_hero(0, hero.get());
  god_mode_cheat = true;
  EXPECT_EQ(hit(*hero, 5), 0);
  EXPECT_FALSE(hero->signal_raised(1));
  god_mode_cheat = false;
  EXPECT_EQ(hit(*hero, 5), 5);
  // The hero is freed at the end of this body while the world lives on, so its slot is emptied
  // first.
  world.set_hero(0, nullptr);
}

TEST_F(damage_test, the_hit_record_names_the_attacker_and_weapon_while_they_live)
{
  auto target = make(damage_section_source{100, 100});
  auto thug = std::make_unique<entity>(entity_id("THUG"), 0);
  auto gun = std::make_unique<handheld_item>(entity_id("GUN"), ITEM, 0);
  // The gun is passed as the attacker; because it has an owner, the record names the owner as
  // attacker and the gun as weapon.
  gun->set_owner(thug.get());
  EXPECT_EQ(hit(*target, 10, DAMAGE_GUN, gun.get()), 10);
  // A reference to the interface's own record, so the checks after the two resets see its present
  // state, not a copy.
  const damage_info& h = target->damage_ifc()->get_last_hit();
  EXPECT_EQ(h.get_attacker(), thug.get()) << "the item's owner";
  EXPECT_EQ(h.get_weapon(), gun.get());
  EXPECT_EQ(h.amount, 10);
  EXPECT_EQ(h.type, DAMAGE_GUN);
  EXPECT_EQ(h.tag, 4);
  EXPECT_TRUE(h.name == pstring("COMBO"));
  EXPECT_EQ(h.point.z, 3.0f);
  EXPECT_EQ(h.second.y, 1.0f);
  EXPECT_TRUE(h.reacts);
  thug.reset();
  gun.reset();
  EXPECT_EQ(h.get_attacker(), nullptr) << "destroyed since: null, not a dangling pointer";
  EXPECT_EQ(h.get_weapon(), nullptr);

  // The frame after a hit marks it and keeps a copy; the one after clears the mark.
  damage_interface& d = *target->damage_ifc();
  d.frame_advance(0.0f);
  EXPECT_TRUE(d.is_flagged(damage_interface::HIT_LAST_FRAME));
  EXPECT_FALSE(d.is_flagged(damage_interface::HIT_THIS_FRAME));
  EXPECT_EQ(d.get_last_frame_hit().amount, 10);
  d.frame_advance(0.0f);
  EXPECT_FALSE(d.is_flagged(damage_interface::HIT_LAST_FRAME));
  EXPECT_EQ(hit(*target, 3, DAMAGE_PLAIN), 3);
  EXPECT_FALSE(d.get_last_hit().reacts) << "type 1 draws no reaction";
}

TEST_F(damage_test, destruction_hides_and_stops_the_owner_as_its_flags_say)
{
  struct
  {
    std::vector<std::string> flags;
    // Expected state after destruction. Remaining visible also keeps collisions unless
    // no_collision is given, remain_collision keeps them on a hidden owner, and only remain_active
    // keeps the owner active.
    bool visible, collisions, active;
  } cases[] = {
      {{}, false, false, false},
      {{"remain_visible"}, true, true, false},
      {{"remain_collision"}, false, true, false},
      {{"remain_visible", "no_collision"}, true, false, false},
      {{"remain_active"}, false, false, true},
  };
  for (const auto& c : cases)
  {
    damage_section_source d{5, 5};
    d.flags = c.flags;
    auto e = make(d);
    // All of these are switched on first, so a false afterwards can only come from the
    // destruction. Walkable and repulsion follow the collisions; the actionable flag follows the
    // active state.
    e->set_visible(true);
    e->set_collisions_active(true, true);
    e->set_walkable(true);
    e->set_repulsion(true);
    e->set_active(true);
    e->set_ext_flag(EXFLAG_ACTIONABLE, true);
    EXPECT_EQ(hit(*e, 9), 9) << "the amount, not what was left";
    EXPECT_TRUE(e->signal_raised(2)) << "destroyed";
    EXPECT_EQ(e->is_visible(), c.visible) << c.flags.size();
    EXPECT_EQ(e->are_collisions_active(), c.collisions) << c.flags.size();
    EXPECT_EQ(e->is_walkable(), c.collisions) << c.flags.size();
    EXPECT_EQ(e->is_repulsion(), c.collisions) << c.flags.size();
    EXPECT_EQ(e->is_active(), c.active) << c.flags.size();
    EXPECT_EQ(e->get_ext_flag(EXFLAG_ACTIONABLE), c.active) << c.flags.size();
  }
}

TEST_F(damage_test, a_copy_takes_limits_points_and_destruction_but_not_modifier_or_priority)
{
  auto from = make(damage_section_source{30, 60, 7, 9, "", 1, "boom", "SMASH", {"remain_visible"}});
  // Both values are moved off their default of 1, so the closing checks can tell a copied value
  // from an untouched one.
  from->set_ifc_num("DAMAGE_MOD", 0.5f);
  from->set_ifc_num("TARGET_PRIORITY", 4.0f);
  entity to(entity_id("COPY"), 0);
  to.create_damage_ifc()->copy(from->damage_ifc());
  const damage_interface& d = *to.damage_ifc();
  EXPECT_EQ(d.get_hit_points().current, 30);
  EXPECT_EQ(d.get_hit_points().maximum, 60);
  EXPECT_EQ(d.get_armor_points().current, 7);
  EXPECT_EQ(d.get_flags(), from->damage_ifc()->get_flags());
  EXPECT_STREQ(d.get_script_name().c_str(), "boom");
  EXPECT_EQ(d.get_destroy_sound_source(), from->damage_ifc()->get_destroy_sound_source());
  EXPECT_EQ(d.get_damage_modifier(), 1.0f);
  EXPECT_EQ(d.get_target_priority(), 1.0f);
}
