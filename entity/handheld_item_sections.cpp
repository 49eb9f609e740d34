// The entity-file sections of hand-held items: where the model sits, and the weapon hints.

#include "entity/item.h"

#include "core/chunk_file.h"
#include "core/error.h"

#include <cmath>

namespace
{
// Pi divided by 180: a file angle of 90 degrees becomes about 1.5708 radians.
constexpr float limb_degrees_to_radians = 0.017453292f;

// One placement as the file gives it, with rotation in degrees. The defaults mean no offset, no
// turn and natural size, and they also replace a placement that is rejected.
struct limb_placement_values
{
  vector3d offset{0.0f, 0.0f, 0.0f};
  vector3d rotation{0.0f, 0.0f, 0.0f};
  float scale = 1.0f;
};

// Identity moved by the offset, then turned about x, y and z in turn and scaled; each step
// works on the rotation part only.
po limb_placement_from(const limb_placement_values& v)
{
  po p;
  const float angles[3] = {v.rotation.x, v.rotation.y, v.rotation.z};
  for (int axis = 0; axis < 3; ++axis)
  {
    po step;
    if (axis == 0)
      step.set_rotate_x(angles[axis] * limb_degrees_to_radians);
    else if (axis == 1)
      step.set_rotate_y(angles[axis] * limb_degrees_to_radians);
    else
      step.set_rotate_z(angles[axis] * limb_degrees_to_radians);
    // The order of the factors and of the axes matters, since turns do not commute: the same three
    // angles taken in another order would give the item another pose.
    p = p * step;
  }
  p.scale3x3(v.scale);
  // The offset is written after the scaling and so is not scaled itself: with scale 2, an offset
  // of 1 on x still places the model 1 away.
  p.set_position(v.offset);
  return p;
}

// A hand-held item sits at its limb: an offset or scale far beyond any figure's reach is damage.
constexpr float limb_reach = 100.0f;

// The comparisons are phrased so that NaN fails them and counts as damage. A scale of 0 or less
// fails too, while exactly 100 still passes.
bool placement_in_reach(const limb_placement_values& v)
{
  const bool offset_near = std::fabs(v.offset.x) <= limb_reach && std::fabs(v.offset.y) <= limb_reach &&
                           std::fabs(v.offset.z) <= limb_reach;
  return offset_near && v.scale > 0.0f && v.scale <= limb_reach;
}

// Sets one bit of a group and clears the group's others.
void set_one_hint_of(uint32_t& flags, uint32_t group, uint32_t bit) { flags = (flags & ~group) | bit; }
} // namespace

void handheld_item::read_orientation_chunk(chunk_file& f)
{
  // Both placements start from the defaults, so a keyword the section leaves out means none, not
  // an earlier value. The limb names differ: they keep what they had unless the section names
  // them.
  limb_placement_values drawn;
  limb_placement_values holstered;
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "render_axis")
    {
    }
    else if (word == "drawn_limb")
      drawn_limb = next_word(f);
    else if (word == "drawn_offset")
      drawn.offset = read_value<vector3d>(f);
    else if (word == "drawn_rotation")
      drawn.rotation = read_value<vector3d>(f);
    else if (word == "drawn_scale")
      drawn.scale = read_value<float>(f);
    else if (word == "holster_limb")
    {
      holster_limb = next_word(f);
      // The word NONE is stored as an empty limb, which holster() takes as the order to hide the
      // model.
      if (holster_limb == "NONE")
        holster_limb = stringx();
    }
    else if (word == "holster_offset")
      holstered.offset = read_value<vector3d>(f);
    else if (word == "holster_rotation")
      holstered.rotation = read_value<vector3d>(f);
    else if (word == "holster_scale")
      holstered.scale = read_value<float>(f);
    else
      f.report_fault(stringx("unknown keyword '") + word + "' in orientation section");
  }
  if (!placement_in_reach(drawn) || !placement_in_reach(holstered))
  {
    f.report_fault("an offset or scale of the orientation section lies beyond the limb's reach; it is taken as none");
    // Each placement is judged by itself: a bad holster scale resets the whole holster placement,
    // rotation included, and leaves a good drawn one as read. The report is made once even if both
    // are bad.
    if (!placement_in_reach(drawn))
      drawn = limb_placement_values{};
    if (!placement_in_reach(holstered))
      holstered = limb_placement_values{};
  }
  drawn_po = limb_placement_from(drawn);
  holster_po = limb_placement_from(holstered);
}

void handheld_item::read_ai_info_chunk(chunk_file& f)
{
  constexpr uint32_t classes = AI_RIFLE | AI_SHOTGUN | AI_PISTOL | AI_LAUNCHER | AI_HAND_GRENADE;
  constexpr uint32_t bands = AI_CLOSE_RANGE | AI_MID_RANGE | AI_FAR_RANGE;
  // A word, the bits it competes with, and the bit it stands for. For an on/off option the group
  // is the bit itself, so the off word merely clears it.
  struct hint
  {
    const char* word;
    uint32_t group;
    uint32_t bit;
    bool on;
  };
  // Starting from the default 0x84 (pistol, mid range), "rifle" clears the classes 0x1F and sets
  // 0x1, giving 0x81; "far_range" clears the bands 0x1C0 and sets 0x100, giving 0x101; "dual"
  // gives 0x301 and "single" goes back to 0x101. Within a group the last word read wins.
  static constexpr hint hints[] = {
      {"rifle", classes, AI_RIFLE, true},
      {"shotgun", classes, AI_SHOTGUN, true},
      {"pistol", classes, AI_PISTOL, true},
      {"launcher", classes, AI_LAUNCHER, true},
      {"hand_grenade", classes, AI_HAND_GRENADE, true},
      {"close_range", bands, AI_CLOSE_RANGE, true},
      {"short_range", bands, AI_CLOSE_RANGE, true},
      {"near_range", bands, AI_CLOSE_RANGE, true},
      {"mid_range", bands, AI_MID_RANGE, true},
      {"medium_range", bands, AI_MID_RANGE, true},
      {"far_range", bands, AI_FAR_RANGE, true},
      {"long_range", bands, AI_FAR_RANGE, true},
      {"dual", AI_DUAL, AI_DUAL, true},
      {"single", AI_DUAL, AI_DUAL, false},
      {"automatic", AI_AUTOMATIC, AI_AUTOMATIC, true},
      {"non_automatic", AI_AUTOMATIC, AI_AUTOMATIC, false},
      {"pump_action", AI_PUMP_ACTION, AI_PUMP_ACTION, true},
      {"non_pump_action", AI_PUMP_ACTION, AI_PUMP_ACTION, false},
      {"force_aim", AI_FORCE_AIM, AI_FORCE_AIM, true},
      {"un_force_aim", AI_FORCE_AIM, AI_FORCE_AIM, false},
      {"force_no_aim", AI_FORCE_NO_AIM, AI_FORCE_NO_AIM, true},
      {"un_force_no_aim", AI_FORCE_NO_AIM, AI_FORCE_NO_AIM, false},
  };
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    // Lowered before any comparison, so the table and the range keywords below have to be spelled
    // in lower case.
    word.to_lower();
    const hint* match = nullptr;
    for (const hint& h : hints)
      if (word == h.word)
        match = &h;
    // The range keywords are followed by a number that must be read here; the words of the table
    // stand alone.
    if (word == "min_range")
      min_range = read_value<float>(f);
    else if (word == "max_range")
      max_range = read_value<float>(f);
    else if (match)
      set_one_hint_of(ai_flags, match->group, match->on ? match->bit : 0);
    else
      f.report_fault(stringx("unknown keyword '") + word + "' in ai_info section");
  }
}
