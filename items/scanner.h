#pragma once

#include "core/vector.h"
#include "entity/entity.h"

#include <cstdint>

class ai_interface;
class chunk_file;

// Where two segments of the plane x = 0 meet, judged by their y and z: each is the line
// through its ends, vertical when its ends differ in z by less than 0.000001. Parallel
// lines do not meet; the point must lie within the z range of both. out = (0, y, z).
bool intersect_yz_segment(const vector3d& a1, const vector3d& a2, const vector3d& b1, const vector3d& b2,
                          vector3d& out);

// A fan-shaped detection beam swept back and forth (security beams, search lights, robot
// eyes). It locks onto the first target the beam touches ("scanner::ENTER") and sweeps
// again once it has lost it ("scanner::LEAVE"). Placed alone it watches the heroes; as an
// AI's radar it follows that AI's eyes, looks for its enemies and tells its allies by radio
// of the one it holds.
class scanner : public entity
{
public:
  enum scanner_signal : unsigned short
  {
    ENTER = 38,
    LEAVE = 39
  };
  static constexpr unsigned num_scanner_signals = 2;
  static const char* const scanner_signal_names[num_scanner_signals];

  scanner(const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // The entity body from the open file.
  scanner(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);

  // "scan_offset" and three floats; the rest is the entity's.
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  // The "scanner" block of scene data; the rest is the entity's.
  bool parse_instance(const stringx& section, chunk_file& f) override;
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // The settings and the sweep's phase; not the contact, the owner or the target.
  void copy_instance_data(const scanner& from);
  bool is_a_scanner() const override { return true; }
  float get_visual_radius() const override { return max_len; }
  bool possibly_active() const override { return is_visible(); }
  const char* get_signal_name(unsigned short id) const override;
  void construct_signal_list() override;
  static void register_signals();

  // Follows the owner, sweeps or stays locked on its target, turns to the beam and tests it.
  void frame_advance(float t) override;
  // Deactivating drops the contact.
  void set_active(bool on) override;
  void set_visible(bool on) override;

  // Whether the beam touches a target, which becomes the target; the beam frame is given
  // by its inverse, half the opening, and the far end of the +y edge (0, e_y, e_z).
  virtual bool check_scan_collisions(const po& inverse, float half, float e_y, float e_z);
  // Whether the beam touches e, taken as a vertical segment 2 long about its position.
  virtual bool check_scan_collision_ent(entity* e, const po& inverse, float half, float e_y, float e_z);

  // Back to the sweep's start: phase 0, the speed's sign from the flags.
  void reset();
  // Raises "scanner::ENTER" or "scanner::LEAVE" when the value changes.
  void set_contact(bool on);
  bool has_contact() const { return contact; }
  // The brain this scanner is the radar of; held through its entity, so that a brain
  // leaving with it is never touched.
  void set_ai_owner(ai_interface* owner);
  ai_interface* get_ai_owner() const;
  // The entity of the last test that the beam touched, while it is in the world.
  entity* get_target() const;
  // Switches the polygon-list flag; the beam draws no geometry, so no list is held to free.
  void build_poly_list(bool on) { poly_list = on; }
  bool builds_poly_list() const { return poly_list; }

  // The beam's colour; the light-source colour stays refused.
  using entity::set_color;
  void set_color(const color32& c) { beam_color = c; }
  const color32& get_beam_color() const { return beam_color; }
  const vector3d& get_scan_offset() const { return scan_offset; }
  void set_scan_offset(const vector3d& v) { scan_offset = v; }
  const vector3d& get_lookat() const { return lookat; }
  void set_lookat(const vector3d& v) { lookat = v; }
  // Radians: the full opening of the fan and the full width of the sweep.
  float get_aperture() const { return aperture; }
  float get_sweep() const { return sweep; }
  float get_speed() const { return speed; }
  float get_phase() const { return phase; }
  float get_max_len() const { return max_len; }
  unsigned int get_scan_flags() const { return scan_flags; }

  // Flag bits.
  static constexpr unsigned int ROLL = 0x1;
  static constexpr unsigned int START_NEGATIVE = 0x4;

private:
  void set_defaults();
  void read_instance_block(chunk_file& f);
  // A finite value, and not negative where only a size makes sense; else a report and false.
  bool accept(chunk_file& f, const char* keyword, float value, bool size) const;
  void follow_owner();
  void advance_phase(float t);
  po beam_orientation() const;

  vector3d lookat{0.0f, 0.0f, 0.0f};
  float aperture = 1.5707964f;
  float sweep = 1.5707964f;
  float max_len = 25.0f;
  unsigned int scan_flags = 0;
  float cur_aperture = 1.5707964f;
  float cur_sweep = 1.5707964f;
  float speed = 1.5707964f;
  float phase = 0.0f;
  float thickness = 0.1f;
  color32 beam_color{0, 255, 0, 100};
  vector3d scan_offset{0.0f, 0.0f, 0.0f};
  bool contact = false;
  bool poly_list = false;
  // Script handles: 0 for none; an owner handle whose entity is gone counts as a dead owner.
  std::uint32_t owner = 0;
  std::uint32_t target = 0;
};
