/*
 * Puts the sound library at the scripts' disposal: sounds they hold by handle, one-shot sounds,
 * music, volumes and the speaker mode. The table near the end ties each script signature to a
 * small function object, often one class shared by several entries and told apart by a constant. A
 * call pops its arguments last to first, acts through the sound library or the game's hooks, and
 * pushes a result if its signature has one. Sound handles are plain numbers that can go stale, so
 * most calls check the status before using one. The static sound is the only state kept here
 * between calls.
 */
#include "scriptlib/sound_inst_lib.h"

#include "core/error.h"
#include "core/pstring.h"
#include "entity/sound_interface.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/sox_system.h"
#include "platform/sound/sox_volume.h"
#include "platform/sound/soxx_wrapper.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "scriptlib/scriptlib_hooks.h"

#include <cstdio>

namespace
{
// The sound "create_static_sound(str)" made last; it outlives levels.
std::uint32_t static_sound_instance = 0;

// Passes a sound that is still getting ready, not only one that can play, so a script may set the
// volume or range of a sound straight after creating it. A handle the library no longer knows has
// the status none and fails.
bool is_valid(std::uint32_t sound) { return soxGetSoundStatus(sound) != SOX_STATUS_NONE; }

// Base of the sound library's functions: a sound instance is the sound library's own handle,
// which the library knows to be stale.
class sound_function : public object_function
{
public:
  using object_function::object_function;

protected:
  // The sound and music names that are used below come through here, so they are reduced to the
  // bare name in the same way.
  stringx pop_sound_name(vm_stack& stack) const { return sound_bare_name(pop_str(stack)); }
};

// The warning of a volume or pitch out of range, with the value.
void warn_of_value(bool volume, float value)
{
  const double v = static_cast<double>(value);
  if (volume)
    warning("Bad scripter!  set_volume call has crazy value %g (needs to be in 0..1)\n", v);
  else
    warning("Bad scripter!  set_pitch call has crazy value %g (needs to be in >0.0)\n", v);
}

// What the functions on a sound instance do that take nothing else and push nothing.
enum class sound_action
{
  release,
  play,
  stop,
  rewind,
  none,
  dampen_guard
};

// The action comes from the table, so several script names can share one: "play_looped()" is
// entered with the same action as "play()", and "queue()", "dampen()" and "undampen()" with none.
class slf_sound_instance_act_t : public sound_function
{
public:
  slf_sound_instance_act_t(script_library_class* type, const char* signature, sound_action action_in)
    : sound_function(type, signature), action(action_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Popped ahead of the switch because each action, even one that does nothing, has to take the
    // instance off the stack.
    const std::uint32_t sound = stack.pop_handle();
    switch (action)
    {
    // Only prints a message; the sound and the script's handle to it stay as they were.
    case sound_action::release:
      soxPrintf("Warning.  No need to manually release sound any more.\n");
      break;
    case sound_action::play:
      if (is_valid(sound))
        soxPlaySound(sound);
      break;
    case sound_action::stop:
      if (is_valid(sound))
        soxStopSound(sound);
      break;
    case sound_action::rewind:
      warning("Rewind is not supported under SOX, so please stop using it.");
      break;
    case sound_action::none:
      break;
    case sound_action::dampen_guard:
      soxDampenGuardSound(sound);
      break;
    }
    return true;
  }

private:
  sound_action action;
};

// Waits until the sound is ready and starts it; gives up after 61 calls after the first,
// about a second. The slot above the instance counts them in tenths.
class slf_sound_instance_wait_for_play_t : public sound_function
{
public:
  slf_sound_instance_wait_for_play_t(script_library_class* type, const char* signature)
    : sound_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    // The counter lives in a stack slot rather than in this object, because the one function
    // object serves all the scripts that call it and each needs its own count.
    slf::waiting_state counter(stack, 1);
    const std::uint32_t sound = stack.pop_handle();
    // Tested after the pop, so the instance has been taken off the stack on this way out too.
    if (!counter)
      return true;
    // Entry is zero on the first call, which only sets the count to 0 and asks to be called again
    // by returning false. Even a sound that is ready already is therefore started on the second
    // call at the earliest.
    if (!entry)
    {
      counter.set(0, 0.0f);
      return false;
    }
    const float count = counter.get(0) + 0.1f;
    counter.set(0, count);
    // Comes before the status test, so the call that reaches the limit ends the wait without
    // starting the sound, even if it has just become ready.
    if (count >= 6.0f)
      return true;
    // Any status but ready keeps the script waiting. That includes none, so a null or stale handle
    // holds it until the count runs out.
    if (soxGetSoundStatus(sound) != SOX_STATUS_READY)
      return false;
    soxPlaySound(sound);
    return true;
  }
};

// The status questions: playing, ready, queuing, valid.
enum class sound_question
{
  playing,
  ready,
  queuing,
  valid
};

// Queuing means that the sound exists but is not ready yet. For a handle the library does not
// know, ready, queuing and valid all answer 0; for one that is still loading, valid and queuing
// answer 1 and ready 0.
class slf_sound_instance_is_t : public sound_function
{
public:
  slf_sound_instance_is_t(script_library_class* type, const char* signature, sound_question question_in)
    : sound_function(type, signature), question(question_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const std::uint32_t sound = stack.pop_handle();
    const _soxSoundStatusEnum status = soxGetSoundStatus(sound);
    bool answer = false;
    switch (question)
    {
    case sound_question::playing:
      // Playing has a query of its own in the library; the other three answers are read from the
      // status fetched above.
      answer = soxIsSoundPlaying(sound);
      break;
    case sound_question::ready:
      answer = status == SOX_STATUS_READY;
      break;
    case sound_question::queuing:
      answer = status == SOX_STATUS_NOT_READY;
      break;
    case sound_question::valid:
      answer = status != SOX_STATUS_NONE;
      break;
    }
    stack.push_num(slf::truth(answer));
    return true;
  }

private:
  sound_question question;
};

// "set_pos(num)" does nothing; positions within a sound are not offered.
class slf_sound_instance_set_pos_t : public sound_function
{
public:
  slf_sound_instance_set_pos_t(script_library_class* type, const char* signature) : sound_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Two slots: the position and the instance below it.
    drop_slots(stack, 2);
    return true;
  }
};

class slf_create_null_sound_t : public sound_function
{
public:
  slf_create_null_sound_t(script_library_class* type, const char* signature) : sound_function(type, signature) {}
  // Handle 0 stands for no sound. It lets a script give a sound variable a definite empty value,
  // for which "is_valid()" can be asked.
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_handle(0); }
};

// "get_pos()" and "get_scaled_pos()": always 0.
class slf_sound_instance_get_pos_t : public sound_function
{
public:
  slf_sound_instance_get_pos_t(script_library_class* type, const char* signature) : sound_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The instance is not looked at, but its slot has to go before the result takes its place.
    stack.pop_handle();
    stack.push_num(0.0f);
    return true;
  }
};

// "set_volume(num)" (0 to 1) and "set_pitch(num)" (0 or more): a value out of range is
// reported and clamped.
class slf_sound_instance_set_param_t : public sound_function
{
public:
  slf_sound_instance_set_param_t(script_library_class* type, const char* signature, _soxSoundParamEnum param_in)
    : sound_function(type, signature), param(param_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    float value = stack.pop_num();
    const std::uint32_t sound = stack.pop_handle();
    const bool volume = param == SOX_PARAM_VOLUME;
    // Only volume has an upper limit. A volume of 1.5 is reported and becomes 1, a pitch of -2 is
    // reported and becomes 0, and a pitch of 3 passes unchanged. A pitch of exactly 0 passes
    // without a warning.
    if (value < 0.0f || (volume && value > 1.0f))
    {
      warn_of_value(volume, value);
      // A pitch gets here only when it is negative, so the 1 can only be the upper limit of a
      // volume.
      value = value < 0.0f ? 0.0f : 1.0f;
    }
    // The range check has already run, so a bad value is reported even when the sound is gone.
    if (is_valid(sound))
      soxSetSoundParam(sound, param, value);
    return true;
  }

private:
  _soxSoundParamEnum param;
};

class slf_sound_instance_get_param_t : public sound_function
{
public:
  slf_sound_instance_get_param_t(script_library_class* type, const char* signature, _soxSoundParamEnum param_in)
    : sound_function(type, signature), param(param_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const std::uint32_t sound = stack.pop_handle();
    // A sound that is gone reads 0, the same as a silent one; a script that must tell them apart
    // asks "is_valid()".
    stack.push_num(is_valid(sound) ? soxGetSoundParam(sound, param) : 0.0f);
    return true;
  }

private:
  _soxSoundParamEnum param;
};

class slf_sound_instance_set_ranges_t : public sound_function
{
public:
  slf_sound_instance_set_ranges_t(script_library_class* type, const char* signature)
    : sound_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The maximum is the last argument and so comes off first; swapping these two lines would swap
    // the ends of the range.
    const float max_range = stack.pop_num();
    const float min_range = stack.pop_num();
    const std::uint32_t sound = stack.pop_handle();
    if (is_valid(sound))
      soxSetSoundRange(sound, min_range, max_range);
    return true;
  }
};

// Name, the line's two ends, the range; the sound is attached to an emitter of its own at the
// line's middle, which goes once nothing plays on it, and is not started.
class slf_create_line_sound_t : public sound_function
{
public:
  slf_create_line_sound_t(script_library_class* type, const char* signature) : sound_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float max_range = stack.pop_num();
    const float min_range = stack.pop_num();
    // The second end lies above the first, so b is popped before a.
    const vector3d b = slf::pop_vector(stack);
    const vector3d a = slf::pop_vector(stack);
    const stringx name = pop_sound_name(stack);
    const float from[3] = {a.x, a.y, a.z};
    const float to[3] = {b.x, b.y, b.z};
    const unsigned int emitter = soxCreateLineEmitter(from, to);
    // The script receives only the sound, and the emitter's handle is dropped when this call ends,
    // so nothing here could release it later. Setting this before the sound is prepared covers the
    // case where no sound comes of the name.
    soxSetEmitterAutoRelease(emitter);
    const unsigned int sound = prepare_named_sound(stack, name);
    if (is_valid(sound))
    {
      // The range and the emitter are set while the sound is still unstarted, so they are in place
      // when the script plays it.
      soxSetSoundRange(sound, min_range, max_range);
      soxSetSoundEmitter(emitter, sound);
    }
    // Pushed even when no sound was made, since the signature promises a result.
    stack.push_handle(sound);
    return true;
  }
};

// An empty name loads nothing; the source's handle as a number.
class slf_load_sound_t : public sound_function
{
public:
  slf_load_sound_t(script_library_class* type, const char* signature) : sound_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx name = pop_sound_name(stack);
    // The result 0 means that no source was loaded, either because the name was empty or because
    // the library gave none.
    const unsigned int source = name.length() > 0 ? soxxLoadSource(name.c_str()) : 0;
    stack.push_num(static_cast<float>(source));
    return true;
  }
};

// Starts a sound and forgets it: the handle is not given to the script, which therefore cannot
// stop or change this sound alone afterwards.
class slf_play_sound_t : public sound_function
{
public:
  slf_play_sound_t(script_library_class* type, const char* signature) : sound_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx name = pop_sound_name(stack);
    // An empty name ends the call quietly, before any attempt to prepare a sound.
    if (name.length() == 0)
      return true;
    const unsigned int sound = prepare_named_sound(stack, name);
    if (is_valid(sound))
      soxPlaySound(sound);
    return true;
  }
};

// Name, point, volume, pitch, range; the range is set only when both ends are 0 or more.
class slf_play_3d_sound_t : public sound_function
{
public:
  slf_play_3d_sound_t(script_library_class* type, const char* signature) : sound_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float max_range = stack.pop_num();
    const float min_range = stack.pop_num();
    const float pitch = stack.pop_num();
    const float volume = stack.pop_num();
    const vector3d at = slf::pop_vector(stack);
    const float position[3] = {at.x, at.y, at.z};
    // The name is the first argument and thus the last to be popped; the five values above it must
    // be off the stack by now.
    const unsigned int sound = prepare_named_sound(stack, pop_sound_name(stack));
    if (!is_valid(sound))
      return true;
    // Volume and pitch are passed on as given, without the clamping and warnings of
    // "set_volume(num)" and "set_pitch(num)". They are set before the start, so the sound does not
    // begin with other values.
    soxSetSoundParam(sound, SOX_PARAM_VOLUME, volume);
    soxSetSoundParam(sound, SOX_PARAM_PITCH, pitch);
    // A negative number at either end leaves the range the sound already has. With -1 and 50
    // nothing is set; with 0 and 50 both are.
    if (min_range >= 0.0f && max_range >= 0.0f)
      soxSetSoundRange(sound, min_range, max_range);
    soxPlaySound3D(sound, position);
    return true;
  }
};

// A sound prepared and not started; a name no loaded source has, and a source that gives no
// sound, are warned of.
class slf_create_sound_t : public sound_function
{
public:
  slf_create_sound_t(script_library_class* type, const char* signature) : sound_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx name = pop_sound_name(stack);
    const unsigned int source = soxGetSource(name.c_str(), false);
    const unsigned int sound = soxxAddSound(source);
    // At most one of the two messages appears: a missing source explains the missing sound, so the
    // second is kept for a source that was found but gave no sound.
    if (!source)
      warning("Script bug.  Could not find sound source for %s", name.c_str());
    else if (!sound)
      report_sound_instances_taken(stack, name);
    stack.push_handle(sound);
    return true;
  }
};

// "create_static_sound(str)" replaces the static sound (without stopping the old one) and says
// whether one was made; "get_static_sound()" gives it.
class slf_static_sound_t : public sound_function
{
public:
  slf_static_sound_t(script_library_class* type, const char* signature, bool create_in)
    : sound_function(type, signature), create(create_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The two script functions return different types: this one a sound handle, the creating one a
    // number, 1 or 0.
    if (!create)
      return stack.push_handle(static_sound_instance);
    // A failed attempt overwrites the old handle as well. If preparing gives 0,
    // "get_static_sound()" hands out 0 from then on, and the earlier sound can be reached only
    // through handles scripts have kept.
    static_sound_instance = prepare_named_sound(stack, pop_sound_name(stack));
    stack.push_num(slf::truth(static_sound_instance != 0));
    return true;
  }

private:
  bool create;
};

// Name, minimum and maximum range (whole numbers); the source's handle as a number.
class slf_load_sound_ranges_t : public sound_function
{
public:
  slf_load_sound_ranges_t(script_library_class* type, const char* signature) : sound_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float max_range = stack.pop_num();
    const float min_range = stack.pop_num();
    const stringx name = pop_sound_name(stack);
    const float source = static_cast<float>(soxxLoadSource(name.c_str()));
    // Without a source there is nothing to set ranges on, and the 0 is still pushed as the result.
    if (source != 0.0f)
    {
      const unsigned int handle = slf::to_unsigned(source);
      // The ranges belong to the source here, not to a single sound as with "set_ranges(num,num)".
      // Passing through an integer drops any fraction.
      soxSetSourceParam(handle, SOX_PARAM_MIN_RANGE, static_cast<float>(slf::to_int(min_range)));
      soxSetSourceParam(handle, SOX_PARAM_MAX_RANGE, static_cast<float>(slf::to_int(max_range)));
    }
    stack.push_num(source);
    return true;
  }
};

// The game's music track: played by its bare name, stopped, asked after. "play_music_now(str)"
// and "is_music_queued()" do nothing.
enum class music_call
{
  play,
  play_now,
  stop,
  playing,
  playing_now,
  queued
};

// Works through the game's hooks instead of the sound library, since the music track is the
// game's. With a hook unset, playing and stopping do nothing and both questions answer 0.
class slf_music_t : public sound_function
{
public:
  slf_music_t(script_library_class* type, const char* signature, music_call call_in)
    : sound_function(type, signature), call(call_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const scriptlib_hooks& h = g_scriptlib_hooks;
    switch (call)
    {
    case music_call::play: {
      // Popped whether or not the hook is set, so the stack comes out the same without a game.
      const stringx name = pop_sound_name(stack);
      if (h.play_music)
        h.play_music(pstring(name));
      return true;
    }
    case music_call::play_now:
      // The name is unused, but its slot still has to be removed.
      stack.pop_handle();
      return true;
    case music_call::stop:
      if (h.stop_music)
        h.stop_music();
      return true;
    case music_call::playing:
      // The hook is tested first, and the && keeps an unset one from being called.
      return stack.push_num(slf::truth(h.is_music_playing && h.is_music_playing()));
    case music_call::playing_now:
      return stack.push_num(slf::truth(h.is_music_playing_now && h.is_music_playing_now()));
    case music_call::queued:
      return stack.push_num(0.0f);
    }
    return true;
  }

private:
  music_call call;
};

// Every sound at once: stopped (paused, then released, a tenth of a second of the library's
// time after each), paused, resumed, undampened.
enum class all_sounds
{
  stop,
  pause,
  unpause,
  undampen
};

class slf_all_sounds_t : public sound_function
{
public:
  slf_all_sounds_t(script_library_class* type, const char* signature, all_sounds what_in)
    : sound_function(type, signature), what(what_in)
  {
  }
  bool operator()(vm_stack&, entry_t) override
  {
    switch (what)
    {
    // The order matters: the sounds are paused before they are released, with library time passing
    // in between. Handles that scripts hold, and the static sound's, are not cleared here; later
    // calls find out from the status whether they still name a sound.
    case all_sounds::stop:
      soxPauseAllSounds();
      soxFrameAdvance(0.1f);
      soxReleaseAllSounds();
      soxFrameAdvance(0.1f);
      break;
    case all_sounds::pause:
      soxPauseAllSounds();
      break;
    case all_sounds::unpause:
      soxUnpauseAllSounds();
      break;
    case all_sounds::undampen:
      soxUndampenAllSounds();
      break;
    }
    return true;
  }

private:
  all_sounds what;
};

// Takes a number: the master volume, unclamped; the dampening of every sound; the switch of
// the entities' sound components; "set_dampen_value(num)" does nothing.
enum class sound_setting
{
  master_volume,
  dampen_all,
  dampen_value,
  sound_interfaces
};

class slf_sound_setting_t : public sound_function
{
public:
  slf_sound_setting_t(script_library_class* type, const char* signature, sound_setting what_in)
    : sound_function(type, signature), what(what_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Popped for all the settings, including the one that ignores it, so the stack stays level.
    const float value = stack.pop_num();
    switch (what)
    {
    case sound_setting::master_volume:
      soxSetMasterVolume(value);
      break;
    case sound_setting::dampen_all:
      soxDampenAllSounds(value);
      break;
    case sound_setting::dampen_value:
      break;
    case sound_setting::sound_interfaces:
      // Takes the number as a yes or no and applies to the sound components of all entities, not
      // to sounds that scripts created.
      sound_interface::enable_all_sound_interfaces(slf::is_true(value));
      break;
    }
    return true;
  }

private:
  sound_setting what;
};

// The library keeps volumes for types 0 to 4 and stops the program on the others ("USER1",
// "USER2"), so those are reported here, set nothing and read as unknown (-1).
class slf_volume_by_type_t : public sound_function
{
public:
  slf_volume_by_type_t(script_library_class* type, const char* signature, bool set_in)
    : sound_function(type, signature), set(set_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The setter has the value above the name, so it comes off first. The getter has only the
    // name, and popping a number there would take the wrong slot.
    const float value = set ? stack.pop_num() : 0.0f;
    const stringx* name = pop_str(stack);
    const _soxSourceTypeEnum type = name ? soxSourceTypeStringToEnum(name->c_str()) : SOX_TYPE_NA;
    // This test keeps the types without a volume away from the library calls below.
    const bool has_volume = type >= SOX_SFX && type < SOX_VOLUME_TYPES;
    // Three cases part here: a type with a volume goes on, a known type without one is reported,
    // and a name that is no type passes in silence. A null name counts as the last, so name is not
    // null inside this branch.
    if (!has_volume && type != SOX_TYPE_NA)
      report(stack, std::string(name->c_str()) + " sounds have no volume of their own");
    if (set)
    {
      if (has_volume)
        soxSetVolume(type, value);
      return true;
    }
    // No real volume is negative, so a script can tell -1 from a type that is merely silent.
    return stack.push_num(has_volume ? soxGetVolume(type) : -1.0f);
  }

private:
  bool set;
};

// Gives 1 for 1.7, 0 for -0.3, and 0.4 unchanged. A value that is not a number fails the first
// comparison and becomes 0.
float volume_clamp(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The four fixed volumes, clamped to 0..1 when set; the effects' volume is the ambience's too.
class slf_type_volume_t : public sound_function
{
public:
  slf_type_volume_t(script_library_class* type, const char* signature, _soxSourceTypeEnum which_in, bool set_in)
    : sound_function(type, signature), which(which_in), set(set_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (!set)
      return stack.push_num(soxxGetVolume(which));
    // Clamped without a warning, unlike a single sound's volume.
    const float v = volume_clamp(stack.pop_num());
    soxxSetVolume(which, v);
    // With "set_sfx_volume(1.4)" both types end up at 1. The getter reads only the effects' own
    // volume, so it does not show an ambience volume that was set separately by type.
    if (which == SOX_SFX)
      soxxSetVolume(SOX_AMBIENT, v);
    return true;
  }

private:
  _soxSourceTypeEnum which;
  bool set;
};

// The table needs a plain function with this signature in each entry. Here two constants have to
// be fixed, the type and the direction, so each pair gets its own instance of the template.
template <_soxSourceTypeEnum which, bool set>
script_library_class::function* make_type_volume(script_library_class* type, const char* signature)
{
  return new slf_type_volume_t(type, signature, which, set);
}

// The scripts number the speaker modes 0 mono, 1 stereo and 2; the library 1, 0 and 4.
class slf_speaker_mode_t : public sound_function
{
public:
  slf_speaker_mode_t(script_library_class* type, const char* signature, bool set_in)
    : sound_function(type, signature), set(set_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (!set)
    {
      const _soxSpeakerModeEnum mode = soxGetSpeakerMode();
      // Any mode other than mono and stereo reads as 2, not just the surround mode that the setter
      // uses for 2.
      return stack.push_num(mode == SOX_SPEAKER_MONO ? 0.0f : mode == SOX_SPEAKER_STEREO ? 1.0f : 2.0f);
    }
    const float n = stack.pop_num();
    // The comparisons are exact, and a number that matches none of them, such as 1.5 or 3, leaves
    // the speaker mode alone.
    if (n == 0.0f)
      soxSetSpeakerMode(SOX_SPEAKER_MONO);
    else if (n == 1.0f)
      soxSetSpeakerMode(SOX_SPEAKER_STEREO);
    else if (n == 2.0f)
      soxSetSpeakerMode(SOX_SPEAKER_SURROUND);
    return true;
  }

private:
  bool set;
};

class slf_get_default_speaker_mode_t : public sound_function
{
public:
  slf_get_default_speaker_mode_t(script_library_class* type, const char* signature) : sound_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The hook already answers in the scripts' numbering, so nothing is converted here; without it
    // the answer is 1, stereo.
    const int mode = g_scriptlib_hooks.default_speaker_mode ? g_scriptlib_hooks.default_speaker_mode() : 1;
    return stack.push_num(static_cast<float>(mode));
  }
};

constexpr char on_instance[] = "sound_instance";
constexpr char global[] = "_global_slc";

// Each entry gives the type, the signature, the result type (empty for none) and the maker. The
// signature has to agree with what the function pops and pushes, so changing an argument means
// changing both. For entries that share a class, the constant in the maker is what sets them
// apart.
const library_entry sound_instance_entries[] = {
  {on_instance, "release()", "", make_set_function<slf_sound_instance_act_t, sound_action::release>},
  {on_instance, "play()", "", make_set_function<slf_sound_instance_act_t, sound_action::play>},
  {on_instance, "wait_for_play()", "", make_library_function<slf_sound_instance_wait_for_play_t>},
  {on_instance, "play_looped()", "", make_set_function<slf_sound_instance_act_t, sound_action::play>},
  {on_instance, "queue()", "", make_set_function<slf_sound_instance_act_t, sound_action::none>},
  {on_instance, "stop()", "", make_set_function<slf_sound_instance_act_t, sound_action::stop>},
  {on_instance, "rewind()", "", make_set_function<slf_sound_instance_act_t, sound_action::rewind>},
  {on_instance, "is_playing()", "num", make_set_function<slf_sound_instance_is_t, sound_question::playing>},
  {on_instance, "is_ready()", "num", make_set_function<slf_sound_instance_is_t, sound_question::ready>},
  {on_instance, "is_queuing()", "num", make_set_function<slf_sound_instance_is_t, sound_question::queuing>},
  {on_instance, "is_valid()", "num", make_set_function<slf_sound_instance_is_t, sound_question::valid>},
  {on_instance, "set_pos(num)", "", make_library_function<slf_sound_instance_set_pos_t>},
  {on_instance, "get_pos()", "num", make_library_function<slf_sound_instance_get_pos_t>},
  {on_instance, "get_scaled_pos()", "num", make_library_function<slf_sound_instance_get_pos_t>},
  {on_instance, "set_volume(num)", "", make_set_function<slf_sound_instance_set_param_t, SOX_PARAM_VOLUME>},
  {on_instance, "get_volume()", "num", make_set_function<slf_sound_instance_get_param_t, SOX_PARAM_VOLUME>},
  {on_instance, "set_pitch(num)", "", make_set_function<slf_sound_instance_set_param_t, SOX_PARAM_PITCH>},
  {on_instance, "get_pitch()", "num", make_set_function<slf_sound_instance_get_param_t, SOX_PARAM_PITCH>},
  {on_instance, "set_ranges(num,num)", "", make_library_function<slf_sound_instance_set_ranges_t>},
  {global, "create_line_sound(str,vector3d,vector3d,num,num)", "sound_instance",
   make_library_function<slf_create_line_sound_t>},
  {global, "load_sound(str)", "num", make_library_function<slf_load_sound_t>},
  {global, "play_sound(str)", "", make_library_function<slf_play_sound_t>},
  {global, "play_3d_sound(str,vector3d,num,num,num,num)", "", make_library_function<slf_play_3d_sound_t>},
  {global, "create_sound(str)", "sound_instance", make_library_function<slf_create_sound_t>},
  {global, "create_static_sound(str)", "num", make_set_function<slf_static_sound_t, true>},
  {global, "get_static_sound()", "sound_instance", make_set_function<slf_static_sound_t, false>},
  {global, "create_null_sound()", "sound_instance", make_library_function<slf_create_null_sound_t>},
  {global, "play_music(str)", "", make_set_function<slf_music_t, music_call::play>},
  {global, "play_music_now(str)", "", make_set_function<slf_music_t, music_call::play_now>},
  {global, "stop_music()", "", make_set_function<slf_music_t, music_call::stop>},
  {global, "stop_all_sounds()", "", make_set_function<slf_all_sounds_t, all_sounds::stop>},
  {global, "set_master_volume(num)", "", make_set_function<slf_sound_setting_t, sound_setting::master_volume>},
  {global, "is_music_playing()", "num", make_set_function<slf_music_t, music_call::playing>},
  {global, "is_music_playing_now()", "num", make_set_function<slf_music_t, music_call::playing_now>},
  {global, "is_music_queued()", "num", make_set_function<slf_music_t, music_call::queued>},
  {global, "undampen_all_instances()", "", make_set_function<slf_all_sounds_t, all_sounds::undampen>},
  {global, "dampen_all_instances(num)", "", make_set_function<slf_sound_setting_t, sound_setting::dampen_all>},
  {global, "set_dampen_value(num)", "", make_set_function<slf_sound_setting_t, sound_setting::dampen_value>},
  {global, "set_volume_by_type(str,num)", "", make_set_function<slf_volume_by_type_t, true>},
  {global, "get_volume_by_type(str)", "num", make_set_function<slf_volume_by_type_t, false>},
  {on_instance, "undampen()", "", make_set_function<slf_sound_instance_act_t, sound_action::none>},
  {on_instance, "dampen()", "", make_set_function<slf_sound_instance_act_t, sound_action::none>},
  {on_instance, "dampen_guard()", "", make_set_function<slf_sound_instance_act_t, sound_action::dampen_guard>},
  {global, "set_sfx_volume(num)", "", make_type_volume<SOX_SFX, true>},
  {global, "set_music_volume(num)", "", make_type_volume<SOX_MUSIC, true>},
  {global, "set_movie_volume(num)", "", make_type_volume<SOX_MOVIE, true>},
  {global, "set_voice_volume(num)", "", make_type_volume<SOX_VOICE, true>},
  {global, "get_sfx_volume()", "num", make_type_volume<SOX_SFX, false>},
  {global, "get_music_volume()", "num", make_type_volume<SOX_MUSIC, false>},
  {global, "get_movie_volume()", "num", make_type_volume<SOX_MOVIE, false>},
  {global, "get_voice_volume()", "num", make_type_volume<SOX_VOICE, false>},
  {global, "unpause_all_sounds()", "", make_set_function<slf_all_sounds_t, all_sounds::unpause>},
  {global, "pause_all_sounds()", "", make_set_function<slf_all_sounds_t, all_sounds::pause>},
  {global, "load_sound_ranges(str,num,num)", "num", make_library_function<slf_load_sound_ranges_t>},
  {global, "set_speaker_mode(num)", "", make_set_function<slf_speaker_mode_t, true>},
  {global, "enable_all_sound_interfaces(num)", "",
   make_set_function<slf_sound_setting_t, sound_setting::sound_interfaces>},
  {global, "get_speaker_mode()", "num", make_set_function<slf_speaker_mode_t, false>},
  {global, "get_default_speaker_mode()", "num", make_library_function<slf_get_default_speaker_mode_t>},
};
} // namespace

void register_sound_inst_lib()
{
  // Created before the entries are registered, as they name it both as the owner of functions and
  // as a result type. The size of 4 is that of the 32-bit sound handle, and the type has no
  // parent.
  new slc_sound_instance_t("sound_instance", 4, nullptr);
  register_library_entries(sound_instance_entries);
}

std::span<const library_entry> sound_instance_library_entries() { return sound_instance_entries; }
