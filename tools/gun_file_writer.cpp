/*
 * Returns sections of a gun or turret file as text, one keyword a line, with "chunkend" closing
 * what a "name:" line opened. The gun sample is one fixed body, varied by the effect name alone
 * and wrapped by write_gun_effects_section.
 */
#include "tools/gun_file_writer.h"

// The body must end in a line feed unless it is empty, or its last word would run into "chunkend".
std::string write_gun_effects_section(const std::string& body) { return "gun_effects:\n" + body + "chunkend\n"; }

std::string full_gun_effects_section(const std::string& effect)
{
  // The empty "target_beam_effects:" and "beam_effects:" close with their own "chunkend" before
  // their parent's keywords go on. The last two keywords belong to "gun_effects:" itself, whose
  // "chunkend" the wrapper adds.
  return write_gun_effects_section(
      "targeting:\n"
      "target_beam\ntarget_beam_effects:\nchunkend\ntarget_beam_offset 0 0.1 0.2\ntarget_beam_width 0.02\n"
      "target_beam_alpha 128\ntarget_beam_additive\ntarget_beam_color 250 10 20\ntarget_beam_texture laser\n"
      "self_targeting\nmax_range 40\nspread 0.25\nspread_deg 90\nchunkend\n"
      "ricochet:\neffect " + effect + "\nscript gunfx\nlifetime 0.5\ncache 3\nsound_skip 2\n"
      "bullet_hole " + effect + "\nbullet_hole_script gunfx\nbullet_hole_lifetime 4\n"
      "bullet_hole_alpha_percent 0.5\nbullet_hole_scale_variance 0.1\nbullet_hole_cache 2\nchunkend\n"
      "bodyhit:\neffect " + effect + "\nscript gunfx\nlifetime 0.25\ncache 4\nsound_skip 1\nchunkend\n"
      "muzzle_flash:\noffset 0 0 0.5\neffect " + effect + "\nscript gunfx\nlifetime 0.1\ncache 2\nsound_skip 3\n"
      "chunkend\n"
      "beam:\noffset 0 0 0.3\nblaster\nbeam_vel 20\nbeam_length 1.5\nlifetime 0.2\nbeam_effects:\nchunkend\n"
      "beam_width 0.1\nbeam_additive\nbeam_tiles_per_meter 2\nbeam_alpha 64\nbeam_texture bolt\n"
      "beam_color 0 255 0\nchunkend\n"
      "ammo:\nammo_per_clip 6\nreload_time 0.5\npellets 3\npellets_for_explosive 2\ncontinuous_fire\nchunkend\n"
      "damage:\ndamage 12\ndamage_radius 2.5\ndirect_hit_modifier 1.5\nhit_enemy_only\nchunkend\n"
      "orientation:\ndrawn_limb LHAND\nchunkend\n"
      "ai_info:\nshotgun\nchunkend\n"
      "fire_script shoot\npreload " + effect + "\n");
}

std::string write_turret_info_section(const std::string& damage_words)
{
  // The line feed after the words is added here, so they come without one; the first "chunkend"
  // closes "damage:", the second "turret_info:".
  return "turret_info:\ndamage:\n" + damage_words + "\nchunkend\nchunkend\n";
}
