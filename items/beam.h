#pragma once

#include "core/vector.h"
#include "entity/entity.h"
#include "visual/material.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class beam_effect;
class world_dynamics_system;
class chunk_file;

// Red at half alpha: the colour of a beam nobody gave one.
extern const color32 BEAM_DEFAULT_COLOR;

// A straight ray of light along the entity's local +Z, drawn as a camera-facing ribbon from
// the start distance to its length. Each frame it is cut short by the terrain, beamable
// entities and heroes; heroes stepping in and out raise "beam::ENTER" and "beam::LEAVE".
// Timed effects animate its width, length, start, alpha and colour.
class beam : public entity
{
public:
  enum beam_signal : unsigned short
  {
    ENTER = 38,
    LEAVE = 39
  };
  static constexpr unsigned num_beam_signals = 2;
  static const char* const beam_signal_names[num_beam_signals];

  // Collision flags.
  static constexpr std::uint32_t COLLISIONS_TESTED = 0x1;
  static constexpr std::uint32_t HIT_TERRAIN = 0x2;
  static constexpr std::uint32_t HERO_INSIDE = 0x4;
  static constexpr std::uint32_t NO_HERO = 0x8;
  static constexpr std::uint32_t NO_BEAMABLE = 0x40;
  static constexpr std::uint32_t NO_WORLD = 0x80;
  static constexpr std::uint32_t DETECT_STEALTH = 0x100;
  static constexpr std::uint32_t DYNAMIC_COLLISION = 0x200;

  // Effects one entity file may give a beam; more are reported and skipped.
  static constexpr std::size_t max_file_effects = 64;

  // One corner of the ribbon drawn last, in the beam's own frame.
  struct corner
  {
    vector3d pos{0.0f, 0.0f, 0.0f};
    float u = 0.0f;
    float v = 0.0f;
  };

  beam(const entity_id& id, unsigned int flags);
  ~beam() override;
  beam(const beam&) = delete;
  beam& operator=(const beam&) = delete;

  // Back to the defaults with these settings, the shared "_beam" rectangle as its visual.
  void construct(float thickness, float max_length, const color32& colour);
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // The entity part, additive, thickness, lengths, colour, material and bound copies of
  // the other's effects; not its collision flags, tiling or scrolling.
  void copy_instance_data(const beam& from);
  void acquire(unsigned int flags) override;
  // Every effect goes and the material is emptied.
  void release() override;

  bool is_a_beam() const override { return true; }
  void construct_signal_list() override;
  const char* get_signal_name(unsigned short id) const override;
  static void register_signals();

  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  // The scene's "beam:" block takes the entity-file words; the regions follow the segment.
  bool parse_instance(const stringx& section, chunk_file& f) override;

  // Collisions are due again.
  void po_changed() override;
  void set_visible(bool on) override;
  bool possibly_active() const override { return is_visible(); }
  unsigned int render_passes_needed() const override;
  void frame_advance(float dt) override;
  // A ribbon of two triangles turned about the axis to face the view camera.
  void render(float detail, unsigned int passes, float alpha) override;
  // Every region reachable through open portals that the segment passes through.
  void compute_sector(terrain& t, bool precise) override;

  // Aims the beam from one point to the other; its max length becomes their distance.
  void set_point_to_point(const vector3d& from, const vector3d& to);

  void set_thickness(float t) { thickness = t; }
  float get_thickness() const { return thickness; }
  // Never below 0; a length read from a file too.
  void set_max_length(float l);
  float get_max_length() const { return max_length; }
  // Kept within 0 .. max length.
  void set_start_dist(float d);
  float get_start_dist() const { return start_dist; }
  void set_beam_color(const color32& c) { colour = c; }
  const color32& get_beam_color() const { return colour; }
  void set_texture(const stringx& name) { material.load_material(name); }
  const mat_fac& get_material() const { return material; }
  void set_additive(bool on) { additive = on; }
  bool is_additive() const { return additive; }
  void set_tiles_per_meter(float t) { tiles_per_meter = t; }
  void set_scroll(float u_speed, float v_speed, bool on);
  void set_collision_flag(std::uint32_t bit, bool on);
  std::uint32_t get_collision_flags() const { return collision_flags; }
  bool is_hero_inside() const { return collision_flags & HERO_INSIDE; }
  const vector3d& get_end_point() const { return end_point; }
  const vector3d& get_impact_point() const { return impact_point; }
  const vector3d& get_impact_normal() const { return impact_normal; }
  float get_length() const { return length; }
  float get_visible_length() const { return visible_length; }
  const vector2d& get_near_uv() const { return near_uv; }
  const vector2d& get_far_uv() const { return far_uv; }
  // The corners of the ribbon drawn last, in the beam's frame; all zero before the first.
  const std::array<corner, 4>& get_corners() const { return corners; }

  // Effects. The adders make an effect bound to this beam and return its id.
  unsigned short add_width_effect(float start, float target, float duration, float delay, float loop_delay,
                                  bool inverted);
  unsigned short add_alpha_effect(unsigned char start, unsigned char target, float duration, float delay,
                                  float loop_delay, bool inverted);
  unsigned short add_color_effect(const color32& start, const color32& target, float duration, float delay,
                                  float loop_delay, bool inverted);
  // Takes the effect, gives it the next id (wrapping at 16 bits) and returns it; 0xFFFF
  // for null.
  unsigned short add_effect(beam_effect* e);
  // The first effect of that id ends, with its target values when asked.
  void kill_effect(unsigned short id, bool apply_target);
  void kill_all_effects(bool apply_target);
  // Deletes every effect at once.
  void purge_effects();
  std::size_t get_num_effects() const { return effects.size(); }
  beam_effect* get_effect(std::size_t i) const { return i < effects.size() ? effects[i].get() : nullptr; }
  // The effects of the beam's entity file, unbound; copies of the beam run bound copies.
  std::size_t get_num_file_effects() const { return file_effects.size(); }

private:
  void attach_shared_rectangle();
  bool has_file_effect(unsigned short id) const;
  void read_effects(chunk_file& f);
  void read_collision_words(chunk_file& f);
  void read_color(chunk_file& f);
  // A finite value, or a report naming the file and false.
  bool accept(chunk_file& f, const char* keyword, float value) const;
  // Whether anything cut the segment, which then ends at the nearest cut.
  bool test_terrain_and_entities(const vector3d& origin, vector3d& end);
  void test_heroes(const vector3d& origin, const vector3d& forward, vector3d& end);
  void advance_effects(float dt);
  void scroll_texture(float dt);
  void collect_segment_regions(region_node* node, const vector3d& from, const vector3d& to);
  // The end the regions follow: the full length while collisions are due, else this frame's.
  vector3d region_end_point() const;

  float thickness = 0.05f;
  float max_length = 30.0f;
  float start_dist = 0.0f;
  color32 colour;
  std::vector<std::unique_ptr<beam_effect>> effects;
  std::vector<std::unique_ptr<beam_effect>> file_effects;
  std::uint32_t collision_flags = 0;
  vector3d end_point{0.0f, 0.0f, 0.0f};
  float length = 0.0f;
  float visible_length = 0.0f;
  // Where the last collision test cut the beam along its axis (below 0: nothing cut it),
  // kept until the beam moves, and whether the terrain did.
  float cut_distance = -1.0f;
  bool cut_by_terrain = false;
  vector3d impact_point{0.0f, 0.0f, 0.0f};
  vector3d impact_normal{0.0f, 0.0f, 0.0f};
  vector2d scroll_speed{0.0f, 0.0f};
  vector2d near_uv{0.0f, 0.0f};
  vector2d far_uv{1.0f, 1.0f};
  float tiles_per_meter = -1.0f;
  bool scrolling = false;
  std::uint16_t next_effect_id = 0;
  mat_fac material;
  bool additive = false;
  std::array<corner, 4> corners{};
};

// A beam of the default width, length and colour (no file is read for it), finished in the
// world by the entity maker.
beam* add_beam(world_dynamics_system& world, const entity_id& id, unsigned int flags);
