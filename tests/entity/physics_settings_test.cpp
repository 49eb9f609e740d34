/*
 * Checks how a physics component takes its settings: from a text section, by name as numbers or
 * vectors, and through flags and guidance systems. The fixture writes each section to a file on a
 * test disc and lets the component read it through chunk_file, so parsing is covered together with
 * the stored values. Tests build their own components on a shared owner entity, which keeps
 * settings from leaking between them.
 */
#include "core/chunk_file.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "items/guidance_system.h"
#include "support/disc_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class physics_settings_test : public ::testing::Test
{
protected:
  // Each call rewrites the same file, so a test can feed several sections to one component in
  // turn. A failed assertion leaves this helper only, and the caller's later checks still run.
  void read_section(physical_interface& phys, const std::string& text)
  {
    disc.write("phys.txt", text);
    chunk_file file;
    file.open("phys.txt");
    ASSERT_EQ(file.get_mode(), 1);
    phys.read_data(file);
  }

  disc_fixture disc{false, "[.TXT]\n\\\n"};
  entity owner{ANONYMOUS, 0};
};

float num(physical_interface& phys, const char* name)
{
  // The sentinel comes back when the name is not known, so a caller's comparison fails too instead
  // of matching a plausible zero. EXPECT is used because ASSERT cannot return from a function that
  // yields a value.
  float value = -123.0f;
  EXPECT_TRUE(phys.get_ifc_num(pstring(name), value)) << name;
  return value;
}

TEST_F(physics_settings_test, built_by_code_it_is_inert)
{
  physical_interface phys(&owner);
  // Compares the whole flag word, so any further flag that is on by default fails here.
  EXPECT_EQ(phys.get_flags(), physical_interface::ALLOW_MANAGE_STANDING);
  EXPECT_FALSE(phys.is_enabled());
  EXPECT_EQ(phys.get_mass(), 0.0f);
  EXPECT_EQ(phys.get_slide_factor(), 0.65f);
  EXPECT_EQ(phys.get_bounce_factor(), 0.5f);
  EXPECT_EQ(phys.get_sticky_offset(), 0.025f);
  EXPECT_EQ(phys.get_floor_offset_scale(), 1.0f);
  EXPECT_EQ(phys.get_gravity_multiplier(), 1.0f);
  EXPECT_EQ(phys.get_ground_normal().y, 1.0f);
  EXPECT_EQ(phys.get_velocity().length2(), 0.0f);

  // Without mass a force moves nothing.
  phys.apply_force_increment({0.0f, -50.0f, 3.0f}, physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
  EXPECT_EQ(phys.get_acceleration_factor().length2(), 0.0f);
  EXPECT_FALSE(phys.is_flagged(physical_interface::KEEP_HORIZONTAL_VELOCITY));
}

TEST_F(physics_settings_test, section_sets_each_keyword_case_blind_and_skips_strangers)
{
  physical_interface phys(&owner);
  // Mixed case must match, the unknown word must not disturb the lines after it, and reading must
  // stop at chunkend: the mass stays 2.5 and never becomes 99.
  read_section(phys, "MASS 2.5\nvolume 3\nwobble\nslide_factor 0.25\nBounce_Factor 0.75\n"
                     "sticky_offset 0.5\ngravity_multiplier 2\nfloor_offset_scale 1.5\n"
                     "floor_offset_use_render_scale\nchunkend\nmass 99\n");
  EXPECT_EQ(phys.get_mass(), 2.5f);
  EXPECT_EQ(phys.get_volume(), 3.0f);
  EXPECT_EQ(phys.get_slide_factor(), 0.25f);
  EXPECT_EQ(phys.get_bounce_factor(), 0.75f);
  EXPECT_EQ(phys.get_sticky_offset(), 0.5f);
  EXPECT_EQ(phys.get_gravity_multiplier(), 2.0f);
  EXPECT_EQ(phys.get_floor_offset_scale(), 1.5f);
  EXPECT_TRUE(phys.get_floor_offset_use_render_scale());

  // This section has no chunkend and ends with the file. It may change only what it names, so the
  // mass from the first section has to survive.
  read_section(phys, "floor_offset_non_render_scale\n");
  EXPECT_FALSE(phys.get_floor_offset_use_render_scale());
  EXPECT_EQ(phys.get_mass(), 2.5f);
}

TEST_F(physics_settings_test, a_setting_beyond_any_reach_is_reported_with_the_file_and_not_taken)
{
  // The reported numbers are the float values in short form: 9999999992 rounds to 1e+10 and
  // -99999999 to -1e+08. One million is still accepted, and the negative case shows that size
  // counts whatever the sign.
  const struct
  {
    const char* text;
    const char* reported; // null: nothing is reported
    float mass;
  } cases[] = {
      {"mass 1000000\nchunkend\n", nullptr, 1000000.0f},
      {"mass 9999999992\nchunkend\n", "phys.txt: the physics mass 1e+10 is beyond any level's reach; it is not taken", 2.5f},
      {"mass -99999999\nchunkend\n", "phys.txt: the physics mass -1e+08 is beyond any level's reach; it is not taken", 2.5f},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    physical_interface phys(&owner);
    // Starting from 2.5 tells a refused value, which leaves the old mass, from one that was
    // clamped or reset to zero.
    read_section(phys, "mass 2.5\nchunkend\n");
    // Both streams are captured, so the test does not depend on which one carries the report. They
    // are released before the checks, so failure messages are still printed.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    read_section(phys, c.text);
    const std::string reports = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    if (c.reported)
      EXPECT_NE(reports.find(c.reported), std::string::npos) << reports;
    else
      EXPECT_EQ(reports.find("beyond"), std::string::npos) << reports;
    EXPECT_EQ(phys.get_mass(), c.mass);
  }
}

TEST_F(physics_settings_test, file_and_script_names_set_the_same_values)
{
  physical_interface from_file(&owner);
  read_section(from_file, "mass 4\nvolume 0.5\nslide_factor 0.1\nbounce_factor 0.9\nsticky_offset 0.2\n"
                          "gravity_multiplier 0.5\nfloor_offset_scale 2\nfloor_offset_use_render_scale\nchunkend\n");
  // Filled by name alone, so a keyword and a script name that reached different fields would show
  // up as unequal values below.
  physical_interface from_script(&owner);
  const struct
  {
    const char* name;
    float value;
  } settings[] = {{"MASS", 4.0f},          {"VOLUME", 0.5f},           {"SLIDE_FACTOR", 0.1f},
                  {"BOUNCE_FACTOR", 0.9f}, {"STICKY_OFFSET", 0.2f},    {"GRAVITY_MULTIPLIER", 0.5f},
                  {"FLOOR_OFFSET_SCALE", 2.0f}, {"FLOOR_OFFSET_USE_RENDER_SCALE", 1.0f}};
  for (const auto& s : settings)
  {
    EXPECT_TRUE(from_script.set_ifc_num(pstring(s.name), s.value)) << s.name;
    // The text reader builds fractions digit by digit, so a file value may sit an ulp away.
    EXPECT_FLOAT_EQ(num(from_file, s.name), s.value) << s.name;
    EXPECT_FLOAT_EQ(num(from_script, s.name), num(from_file, s.name)) << s.name;
  }
}

TEST_F(physics_settings_test, flags_by_name)
{
  physical_interface phys(&owner);
  const struct
  {
    const char* name;
    unsigned int flag;
  } flags[] = {{"BOUNCY", physical_interface::BOUNCY},       {"STICKY", physical_interface::STICKY},
               {"ENABLED", physical_interface::ENABLED},     {"SUSPENDED", physical_interface::SUSPENDED},
               {"GRAVITY", physical_interface::GRAVITY},     {"STICKY_ORIENT", physical_interface::STICKY_ORIENT}};
  for (const auto& f : flags)
  {
    // Half is enough to switch a flag on, because here any nonzero value counts. It reads back as
    // 1 and not as the 0.5 that was given.
    EXPECT_TRUE(phys.set_ifc_num(pstring(f.name), 0.5f)) << f.name;
    EXPECT_TRUE(phys.is_flagged(f.flag)) << f.name;
    EXPECT_EQ(num(phys, f.name), 1.0f) << f.name;
    EXPECT_TRUE(phys.set_ifc_num(pstring(f.name), 0.0f)) << f.name;
    EXPECT_FALSE(phys.is_flagged(f.flag)) << f.name;
    EXPECT_EQ(num(phys, f.name), 0.0f) << f.name;
  }

  // Whole numbers are truncated before the test for zero.
  EXPECT_TRUE(phys.set_ifc_num(pstring("FLOOR_OFFSET_USE_RENDER_SCALE"), 0.5f));
  EXPECT_FALSE(phys.get_floor_offset_use_render_scale());
  // -1.5 truncates to -1, which is nonzero and turns the setting on, whereas 0.5 above became 0
  // and left it off.
  EXPECT_TRUE(phys.set_ifc_num(pstring("FLOOR_OFFSET_USE_RENDER_SCALE"), -1.5f));
  EXPECT_TRUE(phys.get_floor_offset_use_render_scale());
}

TEST_F(physics_settings_test, read_only_and_unknown_names)
{
  physical_interface phys(&owner);
  // Set through set_flag because these two names refuse writes. Starting them at 1 makes the
  // refused write of 0 visible.
  phys.set_flag(physical_interface::HAS_BOUNCED | physical_interface::IS_STUCK, true);
  for (const char* name : {"HAS_BOUNCED", "IS_STUCK"})
  {
    EXPECT_FALSE(phys.set_ifc_num(pstring(name), 0.0f)) << name;
    EXPECT_EQ(num(phys, name), 1.0f) << name;
  }
  // A failed read must leave the caller's variable alone, which the 7 proves afterwards.
  float untouched = 7.0f;
  EXPECT_FALSE(phys.get_ifc_num(pstring("TIME_DILATION"), untouched));
  EXPECT_FALSE(phys.set_ifc_num(pstring("TIME_DILATION"), 2.0f));
  EXPECT_EQ(untouched, 7.0f);

  EXPECT_TRUE(phys.set_ifc_vec(pstring("VELOCITY"), {1.0f, 2.0f, 3.0f}));
  EXPECT_TRUE(phys.set_ifc_vec(pstring("ANGULAR_VELOCITY"), {0.0f, 1.0f, 0.0f}));
  EXPECT_FALSE(phys.set_ifc_vec(pstring("BOUNCE_POS"), {1.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(phys.set_ifc_vec(pstring("BOUNCE_NORM"), {1.0f, 1.0f, 1.0f}));
  vector3d v{9.0f, 9.0f, 9.0f};
  EXPECT_TRUE(phys.get_ifc_vec(pstring("VELOCITY"), v));
  EXPECT_EQ(v.y, 2.0f);
  // The vector still holds the velocity here, so a zero length shows both that the read wrote to
  // it and that the refused write of ones changed nothing.
  EXPECT_TRUE(phys.get_ifc_vec(pstring("BOUNCE_POS"), v));
  EXPECT_EQ(v.length2(), 0.0f);
  vector3d kept{9.0f, 9.0f, 9.0f};
  // MASS is a number, so asking for it as a vector fails and leaves the output as it was.
  EXPECT_FALSE(phys.get_ifc_vec(pstring("MASS"), kept));
  EXPECT_EQ(kept.x, 9.0f);
}

TEST_F(physics_settings_test, guidance_systems_by_type)
{
  physical_interface phys(&owner);
  ASSERT_NE(phys.create_guidance_sys(guidance_system::GUIDANCE_NONE), nullptr);
  EXPECT_EQ(phys.get_guidance_sys()->get_type(), 0);
  // A second one replaces the first; an unknown type keeps what there is.
  EXPECT_EQ(phys.create_guidance_sys(guidance_system::GUIDANCE_ROCKET)->get_type(), 1);
  EXPECT_NE(dynamic_cast<rocket_guidance_sys*>(phys.get_guidance_sys()), nullptr) << "the items' maker made it";
  // Type 7 matches no known type. The call returns the system already in place, hence type 1 again
  // and not null.
  EXPECT_EQ(phys.create_guidance_sys(static_cast<guidance_system::eGuidanceSysType>(7))->get_type(), 1);
  EXPECT_EQ(phys.get_guidance_sys()->get_owner(), &phys);
  phys.destroy_guidance_sys();
  EXPECT_EQ(phys.get_guidance_sys(), nullptr);
  // Leaves a system attached, so the component is also destroyed while it still has one.
  phys.create_guidance_sys(guidance_system::GUIDANCE_ROCKET);
}
} // namespace
