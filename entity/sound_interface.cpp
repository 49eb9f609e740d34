/*
 * Plays sounds for an entity, either directly by file name or picked from named groups. The groups
 * live in a shared_sound_group that several interfaces may hold together, while the emitter and
 * the list of voices belong to one interface. Most sounds are attached to the emitter, which is
 * created on first use and moved to the entity's position by frame_advance. Starting a sound
 * follows a fixed order: add it, check that it exists, set its parameters, then place and play it.
 */
#include "entity/sound_interface.h"

#include "core/chunk_file.h"
#include "core/filespec.h"
#include "core/random.h"
#include "entity/chunk_section.h"
#include "entity/entity.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/soxx_wrapper.h"
#include "core/console_log.h"

#include <algorithm>

// Checked only where a sound would be started; stopping a sound or changing its volume works
// regardless.
bool sound_interface::sound_interfaces_enabled = true;
bool g_render_sounds = false;

namespace {

// A draw in [-1, 1].
float variation()
{
  // Maps a fraction of 0.75 to 0.5. Scaled by a variance of 0.2 around a base of 1, the draws give
  // values between 0.8 and 1.2.
  return 2.0f * tarnok::rand_fraction() - 1.0f;
}

void position_of(const entity* e, float (&out)[3])
{
  const vector3d& p = e->get_abs_position();
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

bool exists(unsigned int sound)
{
  return soxGetSoundStatus(sound) != SOX_STATUS_NONE;
}

void trace(bool started, const char* name)
{
  if (!g_render_sounds)
    return;
  if (started)
    console_log("Play %s (sound_ifc)", name);
  else
    console_log("Tried to play %s (sound_ifc)", name);
}

// Applies the range only when both ends are given; a single negative end leaves the library's own
// range whole.
void set_ranges_together(unsigned int sound, const sg_entry& e)
{
  if (e.min_dist >= 0.0f && e.max_dist >= 0.0f)
    soxSetSoundRange(sound, e.min_dist, e.max_dist);
}

}

// Creates the group on first mention, otherwise adds to it. Growing the entries can move them, so
// sg_entry pointers from earlier plays must not be kept across this call.
void shared_sound_group::add_sound_group(const pstring& group, const pstring& sound, float weight, bool voice,
                                         float min_range, float max_range, float pitch_base, float pitch_variation)
{
  sound_group* g = find(group);
  if (!g) {
    groups.emplace_back();
    g = &groups.back();
    g->name = group;
    // Only the new group is mapped here, so the pointers already in the map rely on emplace_back
    // leaving the other groups in place.
    by_name[group] = g;
  }
  // A sound named with a directory or an extension goes by its bare name.
  const stringx bare = filespec(stringx(sound.unpack_string())).name;
  sg_entry e;
  e.name = pstring(bare);
  e.source = soxxLoadSource(bare.c_str());
  e.freq = weight;
  e.voice = voice ? 1 : 0;
  e.min_dist = min_range;
  e.max_dist = max_range;
  e.pitch = pitch_base;
  e.pitch_var = pitch_variation;
  e.index = static_cast<int>(g->entries.size());
  g->entries.push_back(e);
  g->clear_history();
}

void shared_sound_group::append(std::vector<sound_group>& read)
{
  for (sound_group& g : read)
    groups.push_back(std::move(g));
  rebuild_map();
}

sound_group* shared_sound_group::find(const pstring& name)
{
  const auto found = by_name.find(name);
  return found == by_name.end() ? nullptr : found->second;
}

void shared_sound_group::rebuild_map()
{
  by_name.clear();
  // When two groups carry the same name the later one wins, and find no longer reaches the
  // earlier.
  for (sound_group& g : groups)
    by_name[g.name] = &g;
}

sound_interface::~sound_interface()
{
  release_emitter();
}

void sound_interface::release_emitter()
{
  if (emitter)
    soxReleaseEmitter(emitter);
  // Zero stands for no emitter, so a second release does nothing and the next sound creates a new
  // one.
  emitter = 0;
}

void sound_interface::frame_advance(float)
{
  if (emitter) {
    float at[3];
    position_of(my_entity, at);
    soxSetEmitterPosition(emitter, at);
  }
  // Drops voices that have ended, so that they do not count against the limit in add_voice.
  if (max_voices > 0)
    std::erase_if(voices, [](unsigned int v) { return !exists(v); });
}

unsigned int sound_interface::create_emitter_if_we_havent_already()
{
  if (!emitter) {
    float at[3];
    position_of(my_entity, at);
    emitter = soxCreateEmitter(at);
  }
  return emitter;
}

void sound_interface::place_and_start(unsigned int sound)
{
  soxSetSoundEmitter(create_emitter_if_we_havent_already(), sound);
  soxPlaySound(sound);
}

// Returns 0 when sounds are disabled, otherwise whatever handle the library gave, even if the
// sound did not start; sound_exists tells the two apart.
unsigned int sound_interface::play_3d_sound(const stringx& name, float volume, float pitch)
{
  if (!sound_interfaces_enabled)
    return 0;
  const stringx bare = filespec(name).name;
  const unsigned int sound = soxxAddSound(soxGetSource(bare.c_str(), false));
  const bool started = exists(sound);
  if (started) {
    soxSetSoundParam(sound, SOX_PARAM_VOLUME, volume);
    soxSetSoundParam(sound, SOX_PARAM_PITCH, pitch);
    place_and_start(sound);
  }
  trace(started, bare.c_str());
  return sound;
}

sound_group* sound_interface::find_group(const pstring& group) const
{
  return groups ? groups->find(group) : nullptr;
}

// The caller's volume and pitch scale the varied values: 0.5 with an entry volume of 1, a variance
// of 0.2 and a draw of 0.5 gives 0.5 * 1.1 = 0.55.
void sound_interface::start_entry_sound(sg_entry& entry, float volume, float pitch)
{
  const unsigned int sound = soxxAddSound(entry.source);
  // Cleared first, so that after a failed start the entry does not still show the handle of an
  // earlier sound.
  entry.last_sound = 0;
  if (exists(sound)) {
    soxSetSoundParam(sound, SOX_PARAM_VOLUME, volume * (entry.volume + entry.volume_var * variation()));
    soxSetSoundParam(sound, SOX_PARAM_PITCH, pitch * (entry.pitch + entry.pitch_var * variation()));
    if (entry.min_dist >= 0.0f)
      soxSetSoundParam(sound, SOX_PARAM_MIN_RANGE, entry.min_dist);
    if (entry.max_dist >= 0.0f)
      soxSetSoundParam(sound, SOX_PARAM_MAX_RANGE, entry.max_dist);
    place_and_start(sound);
    entry.last_sound = sound;
  }
  trace(entry.last_sound != 0, entry.name.unpack_string());
  if (entry.voice && entry.last_sound)
    add_voice(entry.last_sound);
}

// A returned entry means that one was picked, not that it is heard: check last_sound for that.
// Read it at once, since interfaces sharing the groups write to the same entry. With sounds
// disabled no candidate is used up.
sg_entry* sound_interface::play_3d_sound_grp(const pstring& group, float volume, float pitch)
{
  sound_group* g = sound_interfaces_enabled ? find_group(group) : nullptr;
  sg_entry* entry = g ? g->get_next() : nullptr;
  if (entry)
    start_entry_sound(*entry, volume, pitch);
  return entry;
}

// Leaves the candidates alone, so a play by index does not count towards the group's history.
sg_entry* sound_interface::play_3d_sound_grp_by_index(const pstring& group, int index, float volume, float pitch)
{
  sound_group* g = sound_interfaces_enabled ? find_group(group) : nullptr;
  sg_entry* entry = g ? g->get_by_index(index) : nullptr;
  if (entry)
    start_entry_sound(*entry, volume, pitch);
  return entry;
}

// Plays at a fixed point without the emitter, so the sound does not follow the entity. The volume
// and pitch arguments are ignored, and a voice line started here is not counted by add_voice.
sg_entry* sound_interface::play_3d_sound_grp_pos(const pstring& group, const vector3d& position, float, float)
{
  sound_group* g = sound_interfaces_enabled ? find_group(group) : nullptr;
  sg_entry* entry = g ? g->get_next() : nullptr;
  if (!entry)
    return nullptr;
  const unsigned int sound = soxxAddSound(entry->source);
  entry->last_sound = 0;
  if (exists(sound)) {
    soxSetSoundParam(sound, SOX_PARAM_VOLUME, entry->volume + entry->volume_var * variation());
    soxSetSoundParam(sound, SOX_PARAM_PITCH, entry->pitch + entry->pitch_var * variation());
    set_ranges_together(sound, *entry);
    const float at[3] = {position.x, position.y, position.z};
    soxPlaySound3D(sound, at);
    entry->last_sound = sound;
  }
  return entry;
}

bool sound_interface::sound_exists(unsigned int sound) { return exists(sound); }

bool sound_interface::sound_playing(unsigned int sound) { return soxIsSoundPlaying(sound); }

float sound_interface::sound_volume(unsigned int sound) { return soxGetSoundParam(sound, SOX_PARAM_VOLUME); }

void sound_interface::set_sound_volume(unsigned int sound, float volume)
{
  soxSetSoundParam(sound, SOX_PARAM_VOLUME, volume);
}

void sound_interface::stop_sound(unsigned int sound) { soxStopSound(sound); }

sg_entry* sound_interface::play_looping_3d_sound_grp(const pstring& group, float, float)
{
  sound_group* g = sound_interfaces_enabled ? find_group(group) : nullptr;
  sg_entry* entry = g ? g->get_next() : nullptr;
  if (!entry)
    return nullptr;
  const unsigned int sound = soxxAddSound(entry->source);
  entry->last_sound = 0;
  if (exists(sound))
    soxSetSoundEmitter(create_emitter_if_we_havent_already(), sound);
  // Asked again because the handle is used further only if it still exists after being attached to
  // the emitter.
  if (exists(sound)) {
    soxSetSoundParam(sound, SOX_PARAM_VOLUME, entry->volume + entry->volume_var * variation());
    soxSetSoundParam(sound, SOX_PARAM_PITCH, entry->pitch + entry->pitch_var * variation());
    set_ranges_together(sound, *entry);
    const soxSourceInfo* info = soxGetSourceName(entry->source);
    trace(true, info ? info->name : "");
    soxPlaySound(sound);
    entry->last_sound = sound;
  }
  return entry;
}

// Keeps at most max_voices lines by stopping the oldest. With a limit of 2 and voices 7 and 9,
// adding 12 stops 7 and leaves 9 and 12. A limit of 0 or less means no limit, and nothing is
// recorded.
void sound_interface::add_voice(unsigned int handle)
{
  if (max_voices <= 0)
    return;
  while (!voices.empty() && voices.size() >= static_cast<std::size_t>(max_voices)) {
    const unsigned int oldest = voices.front();
    voices.erase(voices.begin());
    // The oldest may have ended since frame_advance last cleared the list.
    if (exists(oldest))
      soxStopSound(oldest);
  }
  voices.push_back(handle);
}

// Shares the groups instead of duplicating them: a group added through one interface appears in
// the other, and the pick history is common too. The emitter, voices and voice limit are not taken
// over.
void sound_interface::copy(sound_interface* other)
{
  groups = other ? other->groups : nullptr;
}

void sound_interface::add_sound_group(const pstring& group, const pstring& sound, float weight, bool voice,
                                      float min_range, float max_range, float pitch_base, float pitch_variation)
{
  // Without groups, from a file or through copy, the call has no effect.
  if (groups)
    groups->add_sound_group(group, sound, weight, voice, min_range, max_range, pitch_base, pitch_variation);
}

void sound_interface::read_enx_data(chunk_file& f, stringx&)
{
  stringx label;
  while (next_section_label(f, label)) {
    if (label == "max_voices")
      serial_in(f, &max_voices);
    else if (label == "sound_groups:") {
      std::vector<sound_group> read;
      serial_in(f, read);
      // Groups that are already present are extended, so every interface sharing them sees what is
      // read here.
      if (!groups)
        groups = std::make_shared<shared_sound_group>();
      groups->append(read);
    }
  }
}
