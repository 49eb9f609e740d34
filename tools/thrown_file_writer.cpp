/*
 * Builds the text of two thrown-item sections by joining fixed keyword lines with the names the
 * caller gives. The two full_ functions compose a body and pass it to the plain writers, which add
 * the section's opening line and its closing "chunkend".
 */
#include "tools/thrown_file_writer.h"

namespace
{
// The lines shared by the explode, arm, throw and bounce blocks. Each block passes its own
// lifetime and cache, so the four stay distinguishable.
std::string effect_words(const std::string& effect, const char* lifetime, const char* cache)
{
  return "effect " + effect + "\nscript fx\nlifetime " + lifetime + "\ncache " + cache + "\n";
}
} // namespace

// The body must be empty or end with a newline; otherwise "chunkend" would run on from its last
// line.
std::string write_thrown_item_effects_section(const std::string& body)
{
  return "thrown_item_effects:\n" + body + "chunkend\n";
}

std::string write_motion_trail_section(const std::string& body) { return "motion_trail:\n" + body + "chunkend\n"; }

std::string full_thrown_item_effects_section(const std::string& effect, const std::string& mirv,
                                             const std::string& detonator, const std::string& visual)
{
  // Each sub-section closes with its own "chunkend", and the loose keywords from "timer" on belong
  // to the section itself. An empty mirv drops only the "item" line; its block and weights are
  // still written.
  std::string body =
      "damage:\ndamage 80\nradius 4\ndirect_hit_modifier 1.5\nno_contact_detonate\nhit_hero_only\ndont_hit_hero\n"
      "dont_hit_owner\nhit_enemy_only\nhit_ai_only\nhit_special_target\naffect_switches\nchunkend\n"
      "explode:\n" + effect_words(effect, "2", "3") + "chunkend\n"
      "arm:\n" + effect_words(effect, "0.5", "2") + "arm_timer 1.5\nchunkend\n"
      "throw:\n" + effect_words(effect, "0.25", "1") +
      "launch_vec 0 3 4\nlaunch_force 12\nlaunch_spread 0.2\nlaunch_spread_deg 90\nfly_script fly\nchunkend\n"
      "bounce:\n" + effect_words(effect, "0.75", "4") +
      "sticky\nsticky_kill_sound\nbouncy\nsticky_orient\nsticky_offset 0.05\nsticky_lifetime 5\n"
      "sticky_detonate\nnon_sticky_detonate\nbounce_factor 0.3\nslide_factor 0.4\nchunkend\n"
      "orientation:\ndrawn_limb LHAND\nchunkend\n"
      "ai_info:\nlauncher\nchunkend\n"
      "rocket:\nguided\npoint_guided\nguided_percent 1.5\nguided_accuracy -2\nturn_factor 0.5\naccel_factor 2\n"
      "wobble_timer 1\nguidance_delay 0.3\naccel_delay 0.4\nwobble_timer_var 0.1\nguidance_delay_var 0.2\n"
      "accel_delay_var 0.05\nthrust_duration 4\nchunkend\n"
      "mirv:\n" + (mirv.empty() ? std::string() : "item " + mirv + "\n") +
      "side_weight 2\nforward_weight 0.5\nnum_mirvs 3\nlocal_mirv_spawn\nworld_mirv_spawn\nchunkend\n"
      "timer 2.5\ntimer_var 0.5\nradio_detonated\nlaser_detonated\nnon_volatile\nnon_explosive\n"
      "trigger_radius 1.5\npreload " + effect + "\n";
  // These optional lines come after the last sub-section has closed, so they too belong to the
  // section itself.
  if (!detonator.empty())
    body += "radio_detonator_name " + detonator + "\n";
  if (!visual.empty())
    body += "visual_entity " + visual + "\n";
  return write_thrown_item_effects_section(body);
}

std::string full_motion_trail_section()
{
  return write_motion_trail_section("ONE_ENTITY\nradius 0.5\naxis 2\ntrail_color 4278190335\nmax_alpha 200\n"
                                    "blur_spread 0.05\nNum_Blur_Images 12\nadditive\n");
}
