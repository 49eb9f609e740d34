#pragma once

#include "core/vector.h"
#include "entity/entity.h"

class chunk_file;

// A fan-shaped detection beam swept back and forth (security beams, search lights, robot
// eyes). This build keeps its settings, read from files and scene data and copied with
// it; the sweep and the detection are not built.
class scanner : public entity
{
public:
  scanner(const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // The entity body from the open file.
  scanner(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);

  // "scan_offset" and three floats; the rest is the entity's.
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  // The "scanner" block of scene data; the rest is the entity's.
  bool parse_instance(const stringx& section, chunk_file& f) override;
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  void copy_instance_data(const scanner& from);
  bool is_a_scanner() const override { return true; }
  float get_visual_radius() const override { return max_len; }

  // Back to the sweep's start: phase 0, the speed's sign from the flags.
  void reset();
  void set_color(const color32& c) { beam_color = c; }
  const color32& get_beam_color() const { return beam_color; }
  const vector3d& get_scan_offset() const { return scan_offset; }
  void set_scan_offset(const vector3d& v) { scan_offset = v; }
  const vector3d& get_lookat() const { return lookat; }
  // Radians: the full opening of the fan and the full width of the sweep.
  float get_aperture() const { return aperture; }
  float get_sweep() const { return sweep; }
  float get_speed() const { return speed; }
  float get_max_len() const { return max_len; }
  unsigned int get_scan_flags() const { return scan_flags; }

  // Flag bits.
  static constexpr unsigned int ROLL = 0x1;
  static constexpr unsigned int START_NEGATIVE = 0x4;

private:
  void set_defaults();
  void read_instance_block(chunk_file& f);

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
};
