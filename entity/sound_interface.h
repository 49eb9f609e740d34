#pragma once

#include "core/pstring.h"
#include "entity/generic_interface.h"
#include "entity/sound_group.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

class chunk_file;

// Sound groups by name, shared by the sound components made from one entity description
// (and by what they hand it on to); it lives while any of them holds it.
class shared_sound_group
{
public:
  // Loads the named source and adds it as a new entry of the group, made when missing.
  void add_sound_group(const pstring& group, const pstring& sound, float weight, bool voice, float min_range,
                       float max_range, float pitch_base, float pitch_variation);
  // Takes the groups read; a later group of a name takes the name over.
  void append(std::vector<sound_group>& read);
  // Null when the table has no group of that name.
  sound_group* find(const pstring& name);
  const std::list<sound_group>& get_groups() const { return groups; }

private:
  struct name_order
  {
    bool operator()(const pstring& a, const pstring& b) const { return a.compare(b) < 0; }
  };
  void rebuild_map();

  std::list<sound_group> groups;
  std::map<pstring, sound_group*, name_order> by_name;
};

// The entity component that plays positional sounds: named sounds, and sounds picked from
// its shared sound groups with random variation, on an emitter of its own that follows
// the entity; optionally at most a number of tracked voices at once. Every play does
// nothing while sound components are switched off.
class sound_interface : public entity_interface
{
public:
  static bool sound_interfaces_enabled;

  explicit sound_interface(entity* owner) : entity_interface(owner) {}
  ~sound_interface() override;

  // The emitter follows the entity; tracked voices that ended are dropped.
  virtual void frame_advance(float dt);

  // Plays the loaded source of the name's name part at the entity; the prepared sound (0
  // when none could be).
  unsigned int play_3d_sound(const stringx& name, float volume, float pitch);
  // The next sound of the group at the entity, volume and pitch scaled by the factors;
  // the entry played, or null.
  sg_entry* play_3d_sound_grp(const pstring& group, float volume, float pitch);
  sg_entry* play_3d_sound_grp_by_index(const pstring& group, int index, float volume, float pitch);
  // The next sound of the group at a point, on an emitter of its own; the entry's own
  // volume and pitch, unscaled.
  sg_entry* play_3d_sound_grp_pos(const pstring& group, const vector3d& position, float volume, float pitch);
  // Started looping at the entity; the caller stops it through the entry's last sound.
  sg_entry* play_looping_3d_sound_grp(const pstring& group, float volume, float pitch);

  // Tracks a playing sound, first stopping the oldest tracked ones still playing (and
  // dropping those that ended) until there is room under the voice limit.
  void add_voice(unsigned int handle);
  // 0 when the sound library has no emitter free.
  unsigned int create_emitter_if_we_havent_already();
  unsigned int get_emitter() { return create_emitter_if_we_havent_already(); }
  // The emitter made so far; 0 for none.
  unsigned int get_current_emitter() const { return emitter; }

  // Drops its own table and shares the other's.
  void copy(sound_interface* other);
  // Into the table, when there is one.
  void add_sound_group(const pstring& group, const pstring& sound, float weight, bool voice, float min_range,
                       float max_range, float pitch_base, float pitch_variation);
  static void enable_all_sound_interfaces(bool on) { sound_interfaces_enabled = on; }
  // A started sound by its handle, for its player to follow: whether the sound library still
  // knows it, its volume (0 to 1) and its stop; a handle of no sound is ignored.
  static bool sound_exists(unsigned int sound);
  // Whether the sound is started (or waiting to start) and not yet ended.
  static bool sound_playing(unsigned int sound);
  static float sound_volume(unsigned int sound);
  static void set_sound_volume(unsigned int sound, float volume);
  static void stop_sound(unsigned int sound);

  // Reads the "sound_interface:" section.
  void read_enx_data(chunk_file& f, stringx& label);

  shared_sound_group* get_sound_groups() const { return groups.get(); }
  // How many components share the table; 0 without one.
  long get_sound_group_sharers() const { return groups.use_count(); }
  int get_max_voices() const { return max_voices; }
  const std::vector<unsigned int>& get_voices() const { return voices; }

private:
  sound_group* find_group(const pstring& group) const;
  // Varies, places and starts a prepared sound of the entry; its last sound is kept.
  void start_entry_sound(sg_entry& entry, float volume, float pitch);
  void place_and_start(unsigned int sound);
  void release_emitter();

  unsigned int emitter = 0;
  std::shared_ptr<shared_sound_group> groups;
  int max_voices = -1;
  std::vector<unsigned int> voices;
};

// Sound debugging: every play is traced to the console log.
extern bool g_render_sounds;
