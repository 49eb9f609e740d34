#include "scriptlib/sound_inst_lib.h"

#include "core/filespec.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/soxx_wrapper.h"
#include "script/global_lib_support.h"
#include "script/script_library_class.h"
#include "script/vm_stack.h"

namespace {

// The bare name of a sound name that may carry a directory and an extension.
stringx bare_name(const stringx* text)
{
  return text ? filespec(*text).name : stringx();
}

// A prepared sound of the loaded source of that name, or 0.
unsigned int prepare_sound(const stringx& name)
{
  return soxxAddSound(soxGetSource(name.c_str(), false));
}

class slf_load_sound_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* text = pop_script_string(stack);
    const stringx name = bare_name(text);
    const unsigned int source = name.length() > 0 ? soxxLoadSource(name.c_str()) : 0;
    stack.push_num(static_cast<float>(source));
    return true;
  }
};

class slf_play_sound_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx name = bare_name(pop_script_string(stack));
    if (name.length() == 0)
      return true;
    const unsigned int sound = prepare_sound(name);
    if (soxGetSoundStatus(sound) != SOX_STATUS_NONE)
      soxPlaySound(sound);
    return true;
  }
};

class slf_play_3d_sound_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float max_range = stack.pop_num();
    const float min_range = stack.pop_num();
    const float pitch = stack.pop_num();
    const float volume = stack.pop_num();
    const vector3d at = slf::pop_vector(stack);
    float position[3] = {at.x, at.y, at.z};
    const unsigned int sound = prepare_sound(bare_name(pop_script_string(stack)));
    if (soxGetSoundStatus(sound) == SOX_STATUS_NONE)
      return true;
    soxSetSoundParam(sound, SOX_PARAM_VOLUME, volume);
    soxSetSoundParam(sound, SOX_PARAM_PITCH, pitch);
    if (min_range >= 0.0f && max_range >= 0.0f)
      soxSetSoundRange(sound, min_range, max_range);
    soxPlaySound3D(sound, position);
    return true;
  }
};

}

void register_sound_inst_lib()
{
  new slf_load_sound_t("load_sound(str)");
  new slf_play_sound_t("play_sound(str)");
  new slf_play_3d_sound_t("play_3d_sound(str,vector3d,num,num,num,num)");
}
