/*
 * Gives scripts their entity calls for light categories, timed light fades and entity sounds. Each
 * call is an object whose operator() pops its arguments last one first, the entity at the end, and
 * pushes a result where its signature names one. Returning true finishes the call; the two fades
 * return false to be called again, with their start values and elapsed time kept in a
 * waiting_state between calls. Their first call only records, and the later ones go through
 * fade_share and toward. The table at the end ties each signature to a factory, with a flag where
 * one class serves several signatures.
 */
#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"

#include "core/error.h"
#include "core/pstring.h"
#include "entity/entity.h"
#include "entity/generic_interface.h"
#include "entity/sound_interface.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "script/vm_stack.h"
#include "core/console_log.h"
#include "scriptlib/object_lib_support.h"

#include <algorithm>
#include <array>

namespace
{
// "add_light_category(num)" and "remove_light_category(num)": category n is bit n - 1.
class slf_entity_light_category_t : public object_function
{
public:
  slf_entity_light_category_t(script_library_class* type, const char* signature, bool add_in)
    : object_function(type, signature), add(add_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int category = num_to_int(stack.pop_num());
    entity* e = pop_entity_value(stack);
    // A null entity passes both branches, because the second one tests e again instead of being a
    // bare else.
    if (e && add)
      e->add_light_category(category);
    else if (e)
      e->remove_light_category(category);
    return true;
  }

private:
  bool add;
};

// The share of a fade reached after this frame: the elapsed time grows by the scaled frame
// step up to the duration. A duration of 0 or less (or not a number) is reached at once.
float fade_share(slf::waiting_state& state, int elapsed_slot, const entity& e, float duration)
{
  // Written as a negated test so that NaN is caught too; this also keeps a zero duration away from
  // the division below.
  if (!(duration > 0.0f))
    return 1.0f;
  // The cap makes the last share exactly 1, which the callers test for. With a duration of 2, an
  // elapsed time of 1.9 and a step of 0.25, the sum 2.15 is cut to 2 and the share is 2 / 2 = 1.
  const float elapsed = std::min(state.get(elapsed_slot) + scaled_frame_step(e), duration);
  state.set(elapsed_slot, elapsed);
  return elapsed / duration;
}

// Light fades report an entity that is no light source on every call, change nothing and
// wait out their time all the same.
bool is_light(const entity& e)
{
  if (e.is_a_light_source())
    return true;
  error("%s is not a light source.", e.get_name().c_str());
  return false;
}

// Share 0 gives the start and share 1 the goal: from 0.2 to 1.0 at share 0.25 this is 0.2 + 0.25 *
// 0.8 = 0.4. Neither end is clamped.
float toward(float start, float goal, float share) { return start + share * (goal - start); }

// Colour, additive colour, duration; the slots keep both start colours and the time elapsed.
class slf_entity_wait_change_color_t : public object_function
{
public:
  slf_entity_wait_change_color_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    // Taken before the pops, while the arguments that the slots lie above are still in place.
    // Slots 0 to 2 hold the start colour, 3 to 5 the start additive colour and 6 the elapsed time.
    slf::waiting_state state(stack, 7);
    const float duration = stack.pop_num();
    const vector3d additive = slf::pop_vector(stack);
    const vector3d colour = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    // Without an entity or usable slots the wait ends here, so the script is not held up by a fade
    // that cannot advance.
    if (!e || !state)
      return true;
    // Asked anew on each call, so an entity that stops being a light source during the fade is
    // left alone from then on.
    const bool light = is_light(*e);
    if (!entry)
    {
      // Zeros stand in for an entity that is no light source, so all seven slots still get defined
      // values.
      const color c = light ? e->get_color() : color(0.0f, 0.0f, 0.0f, 0.0f);
      const color a = light ? e->get_additive_color() : color(0.0f, 0.0f, 0.0f, 0.0f);
      const std::array<float, 7> start{c.r, c.g, c.b, a.r, a.g, a.b, 0.0f};
      for (int i = 0; i < 7; ++i)
        state.set(i, start[static_cast<std::size_t>(i)]);
      // The first call changes no colour even when the duration is 0; the goal is then set by the
      // second call, where the share is 1 at once.
      return false;
    }
    // Kept outside the light test below, since the elapsed time has to grow for other entities too
    // or their wait would not end.
    const float share = fade_share(state, 6, *e, duration);
    if (light)
    {
      // Blends from the recorded start, not from the current colour, so the change is linear in
      // time and does not compound from frame to frame. The fourth component is written as 0,
      // whatever it was before.
      e->set_color(color(toward(state.get(0), colour.x, share), toward(state.get(1), colour.y, share),
                         toward(state.get(2), colour.z, share), 0.0f));
      e->set_additive_color(color(toward(state.get(3), additive.x, share), toward(state.get(4), additive.y, share),
                                  toward(state.get(5), additive.z, share), 0.0f));
    }
    return share >= 1.0f;
  }
};

// Near range, cutoff range, duration; the slots keep both start ranges and the time elapsed.
class slf_entity_wait_change_range_t : public object_function
{
public:
  slf_entity_wait_change_range_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 3);
    const float duration = stack.pop_num();
    const float cutoff = stack.pop_num();
    const float near_range = stack.pop_num();
    entity* e = pop_entity_value(stack);
    if (!e || !state)
      return true;
    const bool light = is_light(*e);
    if (!entry)
    {
      // Slot 0 is the near range, slot 1 the cutoff and slot 2 the elapsed time; fade_share is
      // given index 2 below, so the two must stay in step.
      state.set(0, light ? e->get_near_range() : 0.0f);
      state.set(1, light ? e->get_cutoff_range() : 0.0f);
      state.set(2, 0.0f);
      return false;
    }
    const float share = fade_share(state, 2, *e, duration);
    if (light)
    {
      // Both ranges use one share and so arrive together. A cutoff going from 10 to 30 over 4
      // units of time stands at 10 + 0.25 * 20 = 15 after 1.
      e->set_near_range(toward(state.get(0), near_range, share));
      e->set_cutoff_range(toward(state.get(1), cutoff, share));
    }
    return share >= 1.0f;
  }
};

// "play_ent_sound(str)" starts the sound on the entity's emitter; "create_ent_sound(str)" only
// attaches it and pushes its handle as a number, which "kill_ent_sound(num)" takes.
class slf_entity_ent_sound_t : public object_function
{
public:
  slf_entity_ent_sound_t(script_library_class* type, const char* signature, bool play_in)
    : object_function(type, signature), play(play_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx name = sound_bare_name(pop_str(stack));
    entity* e = pop_entity_value(stack);
    const unsigned int sound = e ? prepare_named_sound(stack, name) : 0;
    // The branch below uses e on the strength of this test alone, which relies on handle 0, the
    // value for a null entity, having the status SOX_STATUS_NONE.
    const bool made = soxGetSoundStatus(sound) != SOX_STATUS_NONE;
    if (made)
    {
      // The emitter is attached before the start, so the sound is already tied to the entity when
      // it begins to play.
      soxSetSoundEmitter(e->get_emitter(), sound);
      if (play)
        soxPlaySound(sound);
    }
    if (g_render_sounds && play)
      console_log(made ? "Play %s (script_entity)" : "Tried to play %s (script_lib_entity)", name.c_str());
    else if (g_render_sounds)
      console_log(made ? "Create ent sound %s (script_entity)" : "Tried to create ent sound %s (script_lib_entity)",
                  name.c_str());
    // Only the creating form has a result in its signature. It pushes one on failure as well, so
    // the script finds its number either way.
    if (!play)
      stack.push_num(static_cast<float>(sound));
    return true;
  }

private:
  bool play;
};

// Sound name, volume, pitch; the handle started, as a number.
class slf_entity_play_3d_ent_sound_t : public object_function
{
public:
  slf_entity_play_3d_ent_sound_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float pitch = stack.pop_num();
    const float volume = stack.pop_num();
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    unsigned int sound = 0;
    // A missing sound component is created here, but only once both the entity and the name are
    // known to be present.
    if (e && name)
      sound = (e->sound_ifc() ? e->sound_ifc() : e->create_sound_ifc())->play_3d_sound(*name, volume, pitch);
    stack.push_num(static_cast<float>(sound));
    return true;
  }
};

// The next sound of the entity's group, once or looping; the sound started, or 0. An entity
// without a sound component gets none.
class slf_entity_play_3d_ent_sound_group_t : public object_function
{
public:
  slf_entity_play_3d_ent_sound_group_t(script_library_class* type, const char* signature, bool looped_in)
    : object_function(type, signature), looped(looped_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float pitch = stack.pop_num();
    const float volume = stack.pop_num();
    const stringx* group = pop_str(stack);
    entity* e = pop_entity_value(stack);
    // Unlike the single sound above, a missing component is not created; the call then falls
    // through to push 0.
    sound_interface* sound = e ? e->sound_ifc() : nullptr;
    const sg_entry* played = nullptr;
    if (sound && group)
      played = looped ? sound->play_looping_3d_sound_grp(pstring(*group), volume, pitch)
                      : sound->play_3d_sound_grp(pstring(*group), volume, pitch);
    stack.push_num(played ? static_cast<float>(played->last_sound) : 0.0f);
    return true;
  }

private:
  bool looped;
};

class slf_entity_kill_ent_sound_t : public object_function
{
public:
  slf_entity_kill_ent_sound_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float handle = stack.pop_num();
    const entity* e = pop_entity_value(stack);
    // The entity acts only as a condition: it must have a sound component, but the handle is not
    // compared with the sounds it owns.
    if (e && e->sound_ifc())
      soxStopSound(slf::to_unsigned(handle));
    return true;
  }
};

// Streams are not offered: a zero slot.
class slf_entity_create_ent_stream_t : public object_function
{
public:
  slf_entity_create_ent_stream_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The name and the entity are removed unread, and the zero pushed next takes their place as
    // the result.
    drop_slots(stack, 2);
    stack.push_handle(0);
    return true;
  }
};

// Which of group, sound, freq and voice the adding forms follow with.
enum class group_form
{
  // Nothing follows; both distances are passed on as -1, the pitch as 1 and its variation as 0.
  plain,
  // Minimum and maximum distance follow.
  ranged,
  // The two distances follow, then pitch and pitch variation.
  pitched
};

// Adds a sound to a group of the entity's shared table; a component made here has no table,
// so nothing is added then.
class slf_entity_add_sound_group_t : public object_function
{
public:
  slf_entity_add_sound_group_t(script_library_class* type, const char* signature, group_form form_in)
    : object_function(type, signature), form(form_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // These initialisers pop as they run, so their order must stay the reverse of the signature.
    // The pitched form takes eight values before the entity, the ranged form skips the first two
    // pops, and the plain form starts at voice.
    const float pitch_var = form == group_form::pitched ? stack.pop_num() : 0.0f;
    const float pitch = form == group_form::pitched ? stack.pop_num() : 1.0f;
    const float max_dist = form != group_form::plain ? stack.pop_num() : -1.0f;
    const float min_dist = form != group_form::plain ? stack.pop_num() : -1.0f;
    // Only exactly 1 counts as true; 0.5 or 2 gives false.
    const bool voice = stack.pop_num() == 1.0f;
    const float freq = stack.pop_num();
    const stringx* sound = pop_str(stack);
    const stringx* group = pop_str(stack);
    entity* e = pop_entity_value(stack);
    // Tested after the last pop, so the stack is left the same whether or not a sound is added.
    if (!e || !sound || !group)
      return true;
    sound_interface* s = e->sound_ifc() ? e->sound_ifc() : e->create_sound_ifc();
    s->add_sound_group(pstring(*group), pstring(*sound), freq, voice, min_dist, max_dist, pitch, pitch_var);
    return true;
  }

private:
  group_form form;
};

// Has no effect.
class slf_entity_apply_blast_t : public object_function
{
public:
  slf_entity_apply_blast_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Six slots: three for the vector, two for the numbers and one for the entity.
    drop_slots(stack, 6);
    return true;
  }
};

// Each signature must agree with what its operator() pops and pushes. The extra template argument
// of make_set_function reaches the constructor as its last parameter, which is how
// create_ent_sound, with false, comes to push the number its entry declares while play_ent_sound,
// with true, pushes none.
const library_entry sound_entries[] = {
  {"entity", "add_light_category(num)", "", make_set_function<slf_entity_light_category_t, true>},
  {"entity", "remove_light_category(num)", "", make_set_function<slf_entity_light_category_t, false>},
  {"entity", "wait_change_color(vector3d,vector3d,num)", "", make_library_function<slf_entity_wait_change_color_t>},
  {"entity", "wait_change_range(num,num,num)", "", make_library_function<slf_entity_wait_change_range_t>},
  {"entity", "play_ent_sound(str)", "", make_set_function<slf_entity_ent_sound_t, true>},
  {"entity", "play_3d_ent_sound(str,num,num)", "num", make_library_function<slf_entity_play_3d_ent_sound_t>},
  {"entity", "play_3d_ent_sound_group(str,num,num)", "num",
   make_set_function<slf_entity_play_3d_ent_sound_group_t, false>},
  {"entity", "play_3d_ent_sound_group_looped(str,num,num)", "num",
   make_set_function<slf_entity_play_3d_ent_sound_group_t, true>},
  {"entity", "kill_ent_sound(num)", "", make_library_function<slf_entity_kill_ent_sound_t>},
  {"entity", "create_ent_sound(str)", "num", make_set_function<slf_entity_ent_sound_t, false>},
  {"entity", "create_ent_stream(str)", "num", make_library_function<slf_entity_create_ent_stream_t>},
  {"entity", "add_sound_group(str,str,num,num)", "", make_set_function<slf_entity_add_sound_group_t, group_form::plain>},
  {"entity", "add_sound_group_ranged(str,str,num,num,num,num)", "",
   make_set_function<slf_entity_add_sound_group_t, group_form::ranged>},
  {"entity", "add_sound_group_pitched(str,str,num,num,num,num,num,num)", "",
   make_set_function<slf_entity_add_sound_group_t, group_form::pitched>},
  {"entity", "apply_blast(vector3d,num,num)", "", make_library_function<slf_entity_apply_blast_t>},
};
} // namespace

// The span only views the table, which has static storage, so it stays valid for the whole run and
// the caller frees nothing.
std::span<const library_entry> entity_sound_entries() { return sound_entries; }
