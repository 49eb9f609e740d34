/*
 * Keeps the level's perceivable cues ageing and hands out their slots. A world call reaches the
 * single instance, if there is one, which advances its live cues; a cue that fades out or expires
 * marks itself dead. Dead cues stay in the vector as free slots for the next add.
 */
#include "ai/ai_cue.h"

#include "core/script_handle.h"
#include "entity/entity.h"

ai_cue::ai_cue() : id(++id_counter) {}

void ai_cue::frame_advance(float dt)
{
  age += dt;
  intensity -= decay * dt;
  if (intensity < 0.0f)
    intensity = 0.0f;
  // The clamp above stores an exact zero, so the equality test is reliable. With lifetime 2, a cue
  // aged exactly 2 still lives.
  if (intensity == 0.0f || (lifetime >= 0.0f && age > lifetime))
    kill();
}

entity* ai_cue::get_source() const { return script_handles::find_as<entity>(source); }

void ai_cue::set_source(entity* e) { source = script_handles::of(e); }

ai_cue_manager::ai_cue_manager()
{
  cues.reserve(10);
  ai_cue::id_counter = 0;
}

ai_cue_manager::~ai_cue_manager() { ai_cue::id_counter = 0; }

void ai_cue_manager::frame_advance(float dt)
{
  for (ai_cue& c : cues)
    if (!c.is_dead())
      c.frame_advance(dt);
}

uint32_t ai_cue_manager::add_cue(const vector3d& position, entity* source, float intensity, float radius, float decay,
                                 float lifetime, const stringx& name, uint8_t flags)
{
  ai_cue* slot = nullptr;
  for (ai_cue& c : cues)
    if (c.is_dead())
    {
      slot = &c;
      // A new id keeps a late kill_cue with the old id from hitting the reused slot.
      slot->id = ++ai_cue::id_counter;
      break;
    }
  // An appended cue took its id in the constructor. Growth can move the vector, so references to
  // cues may not survive an add.
  if (!slot)
    slot = &cues.emplace_back();
  slot->age = 0.0f;
  slot->position = position;
  slot->set_source(source);
  slot->intensity = intensity;
  slot->radius = radius;
  slot->decay = decay;
  slot->lifetime = lifetime;
  slot->name = name;
  slot->flags = flags;
  return slot->id;
}

void ai_cue_manager::kill_cue(uint32_t id)
{
  for (ai_cue& c : cues)
    if (c.id == id)
    {
      c.kill();
      return;
    }
}

int ai_cue_manager::live_count() const
{
  int n = 0;
  for (const ai_cue& c : cues)
    n += c.is_dead() ? 0 : 1;
  return n;
}

void ai_cue_manager::create_for_world()
{
  if (!instance)
    instance = new ai_cue_manager;
}

void ai_cue_manager::destroy_for_world()
{
  delete instance;
  instance = nullptr;
}

void ai_cue_manager::advance_for_world(float dt)
{
  if (instance)
    instance->frame_advance(dt);
}
