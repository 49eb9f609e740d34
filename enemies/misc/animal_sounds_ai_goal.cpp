/*
 * Drives ambient howls from one timer that two methods share: the vote counts it down, and the
 * frame step howls once it has run out. The vote must therefore keep coming, since frame_advance
 * itself does not count. The volume field is both the tuned value and the running one, so each
 * random step starts from the last howl's level.
 */
#include "enemies/misc/animal_sounds_ai_goal.h"

#include "ai/ai_interface.h"
#include "enemies/enemy_random.h"

#include <algorithm>

namespace
{
using creature = animal_sounds_ai_goal;

constexpr tuning_key<creature> animal_keys[] = {
    real_key<creature>("sound_delay", "SOUND_DELAY", &creature::sound_delay),
    real_key<creature>("sound_delay_var", "SOUND_DELAY_VAR", &creature::sound_delay_var),
    real_key<creature>("volume", "VOLUME", &creature::volume),
    real_key<creature>("volume_var", "VOLUME_VAR", &creature::volume_var),
    priority_mod_key<creature>(),
};

constexpr float idle_vote = 0.01f;
constexpr float howl_priority = 1.3f;
} // namespace

animal_sounds_ai_goal::animal_sounds_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("ANIMAL_SOUNDS");
}

std::span<const tuning_key<animal_sounds_ai_goal>> animal_sounds_ai_goal::tuning() { return animal_keys; }

ai_goal* animal_sounds_ai_goal::make_copy(ai_interface* to) const { return new animal_sounds_ai_goal(to); }

void animal_sounds_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool animal_sounds_ai_goal::set_num(const pstring& name, float value) { return set_tuning(tuning(), *this, name, value); }

bool animal_sounds_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value);
}

void animal_sounds_ai_goal::critical_processing(float dt) { count_down(howl_timer, dt); }

float animal_sounds_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  return priority = idle_vote;
}

void animal_sounds_ai_goal::wander_volume()
{
  // The clamp keeps the walk within 0 to 1: a draw of 1.1 is stored as 1, and the next step starts
  // there.
  volume = std::clamp(enemy_random::spread(volume, volume_var), 0.0f, 1.0f);
}

void animal_sounds_ai_goal::going_into_service()
{
  in_service = true;
  // The first wait is a random share of the summed delays: with 2 and 1, a draw of 0.5 gives 1.5.
  howl_timer = (sound_delay + sound_delay_var) * enemy_random::unit();
  wander_volume();
}

float animal_sounds_ai_goal::frame_advance(float dt)
{
  if (howl_timer <= 0.0f)
  {
    owner->get_voice_box().say(pstring("HOWL"), howl_priority, volume);
    wander_volume();
    howl_timer = enemy_random::spread(sound_delay, sound_delay_var);
  }
  return ai_goal::frame_advance(dt);
}
