/*
 * Holds one brain's voice: requests pass through say(), wait as a queued command, and are played
 * from frame_advance() when the other brains' boxes allow it. A pending command goes to
 * say_pending(), which applies can_play_sound() and may draw a reply out of a taunt's listener;
 * once respond_to is set, the command goes to answer() instead. Named groups and files skip the
 * queue and play inside their own call. Boxes read and write each other's state directly (command,
 * last_command, answered, interrupted), so a change to when one field is set or cleared here also
 * changes how other brains behave.
 */
#include "ai/ai_voice_box.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_radio.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "core/script_handle.h"

#include <algorithm>
#include <vector>

// Indexed by eVoiceCommand, so the order must match the enum. The replies at 26 and 27 are
// SPECIAL_TAUNT_RESP then TAUNT_RESP, the reverse of TAUNT and SPECIAL_TAUNT at 11 and 12.
const pstring ai_voice_box::voice_id[command_count] = {
    "SILENCE",          "NEW_THREAT",       "NEW_THREAT_MED",    "NEW_THREAT_HIGH",    "LOST_THREAT",
    "NEW_CUE_VIS",      "NEW_CUE_AUD",      "INVESTIGATE",       "THREATEN",           "COWER",
    "RUN",              "TAUNT",            "SPECIAL_TAUNT",     "PAIN",               "ATTACK",
    "ON_HEAD",          "DEATH",            "IDLE",              "NEW_THREAT_RESP",    "LOST_THREAT_RESP",
    "NEW_CUE_VIS_RESP", "NEW_CUE_AUD_RESP", "INVESTIGATE_RESP",  "THREATEN_RESP",      "COWER_RESP",
    "RUN_RESP",         "SPECIAL_TAUNT_RESP", "TAUNT_RESP",      "ON_HEAD_RESP",
};

namespace
{
constexpr float line_cooldown = 0.75f;
// Same-side brains counted around a speaker, and how many make a crowd.
constexpr float crowd_radius = 10.0f;
constexpr int crowd_size = 3;
constexpr float crowd_silence_cap = 0.9f;
// Each brain visited after someone else has called the threat silences the call this often.
constexpr float noted_silence = 0.6f;
// Lines of at least this priority are said by the dead too.
constexpr float death_priority = 1000.0f;

// Relies on the three threat calls being consecutive in the enum (1 to 3).
bool threat_call(eVoiceCommand c) { return c >= VOICE_NEW_THREAT && c <= VOICE_NEW_THREAT_HIGH; }

bool voice_allies(const ai_interface& a, const ai_interface& b) { return in_radio_audience(a, b, AUDIENCE_ALLIES); }

bool alive(const entity* e) { return e && e->is_alive(); }

stringx speaker_name(const ai_interface* brain)
{
  const entity* e = brain ? brain->get_my_entity() : nullptr;
  return e ? e->get_name() : stringx("none");
}

// The commands tried, in order, when a command's own group gives no sound.
std::vector<eVoiceCommand> fallbacks(eVoiceCommand c)
{
  switch (c)
  {
  case VOICE_SPECIAL_TAUNT:
    return {VOICE_TAUNT};
  case VOICE_NEW_THREAT_HIGH:
    return {VOICE_NEW_THREAT_MED, VOICE_NEW_THREAT};
  case VOICE_NEW_THREAT_MED:
    return {VOICE_NEW_THREAT, VOICE_NEW_THREAT_HIGH};
  case VOICE_NEW_THREAT:
    return {VOICE_NEW_THREAT_MED, VOICE_NEW_THREAT_HIGH};
  default:
    return {};
  }
}
} // namespace

ai_voice_box::ai_voice_box(ai_interface* owner_in) : owner(owner_in) { clear_sound_data(); }

// Forgets the line without stopping it: a sound still playing goes on, and its handle is lost.
// Code that wants quiet has to go through shut_up(), which stops the sound first. A wait_timer of
// -1 means that no wait is running.
void ai_voice_box::clear_sound_data()
{
  command = VOICE_SILENCE;
  last_command = VOICE_SILENCE;
  respond_to = 0;
  sound_id = 0;
  priority = -1.0f;
  queued = false;
  interrupted = false;
  answered = false;
  started = false;
  wait_timer = -1.0f;
  respond_entity = 0;
  line_name = stringx();
}

// Takes over only the settings; the pending command, the sound state and the volume of this box
// stay as they are.
void ai_voice_box::copy(const ai_voice_box& from)
{
  enabled = from.enabled;
  silence_chance = from.silence_chance;
  response_chance = from.response_chance;
  special_voice_chance = from.special_voice_chance;
}

void ai_voice_box::handle_chunk(chunk_file& f, stringx& token)
{
  for (token = next_word(f); !at_chunk_end(token); token = next_word(f))
  {
    if (token == "silence_chance")
      serial_in(f, &silence_chance);
    else if (token == "response_chance")
      serial_in(f, &response_chance);
    else if (token == "special_voice_chance")
      serial_in(f, &special_voice_chance);
    else if (token == "volume")
      serial_in(f, &volume);
  }
}

ai_interface* ai_voice_box::get_respond_to() const
{
  entity* e = script_handles::find_as<entity>(respond_to);
  return e ? e->ai_ifc() : nullptr;
}

// A null brain stores 0, which frame_advance() reads as having nobody to answer.
void ai_voice_box::set_respond_to(ai_interface* brain)
{
  respond_to = brain ? script_handles::of(brain->get_my_entity()) : 0;
}

entity* ai_voice_box::get_respond_entity() const { return script_handles::find_as<entity>(respond_entity); }

sound_interface* ai_voice_box::sounds() const
{
  const entity* e = owner ? owner->get_my_entity() : nullptr;
  return e ? e->sound_ifc() : nullptr;
}

bool ai_voice_box::group_exists(const pstring& name) const
{
  // SILENCE needs no sound group, so a request to stop passes the existence test in say() even for
  // an entity without sounds of its own.
  if (name == pstring("SILENCE"))
    return true;
  const sound_interface* s = sounds();
  shared_sound_group* groups = s ? s->get_sound_groups() : nullptr;
  return groups && groups->find(name);
}

// A missing owner or entity counts as dead too, so frame_advance() keeps such a box cleared.
bool ai_voice_box::owner_dead() const
{
  const entity* e = owner ? owner->get_my_entity() : nullptr;
  return !alive(e);
}

// Commands without a reply, the replies themselves among them, give VOICE_SILENCE.
eVoiceCommand ai_voice_box::get_voice_response(eVoiceCommand c)
{
  switch (c)
  {
  case VOICE_NEW_THREAT:
  case VOICE_NEW_THREAT_MED:
  case VOICE_NEW_THREAT_HIGH:
    return VOICE_NEW_THREAT_RESP;
  case VOICE_LOST_THREAT:
    return VOICE_LOST_THREAT_RESP;
  case VOICE_NEW_CUE_VIS:
    return VOICE_NEW_CUE_VIS_RESP;
  case VOICE_NEW_CUE_AUD:
    return VOICE_NEW_CUE_AUD_RESP;
  case VOICE_INVESTIGATE:
    return VOICE_INVESTIGATE_RESP;
  case VOICE_THREATEN:
    return VOICE_THREATEN_RESP;
  case VOICE_COWER:
    return VOICE_COWER_RESP;
  case VOICE_RUN:
    return VOICE_RUN_RESP;
  case VOICE_TAUNT:
    return VOICE_TAUNT_RESP;
  case VOICE_SPECIAL_TAUNT:
    return VOICE_SPECIAL_TAUNT_RESP;
  default:
    return VOICE_SILENCE;
  }
}

int ai_voice_box::find_command(const stringx& name)
{
  const pstring packed(name);
  for (int i = 0; i < command_count; ++i)
    if (voice_id[i] == packed)
      return i;
  return -1;
}

// started alone is enough, so a line goes on holding the box after its sound has ended, until
// clear_speaking_records_and_such() or clear_sound_data() drops the flag.
bool ai_voice_box::is_last_id_playing() const { return started || sound_interface::sound_playing(sound_id); }

bool ai_voice_box::is_speaking() const { return queued || (sounds() && is_last_id_playing()); }

// This is not a pure test: a higher priority cuts the playing line and clears the box. An equal or
// lower one passes only when nothing is playing.
bool ai_voice_box::check_priority(float p)
{
  if (!sounds())
    return false;
  if (p > priority)
  {
    shut_up(true);
    return true;
  }
  return !is_last_id_playing();
}

void ai_voice_box::shut_up(bool forget)
{
  if (sound_id == 0 || !is_last_id_playing())
    return;
  if (sound_interface::sound_exists(sound_id))
    sound_interface::stop_sound(sound_id);
  if (!forget)
  {
    sound_id = 0;
    return;
  }
  // The command outlives the clearing, so say() can still recognise a repeat of it. The
  // interrupted flag has to be set after clear_sound_data(), which resets it; answer() in another
  // box reads it and gives up its reply.
  const eVoiceCommand kept = command;
  clear_sound_data();
  command = kept;
  interrupted = true;
}

bool ai_voice_box::say(eVoiceCommand c, float p, float vol, float silence)
{
  pstring name = c >= 0 && c < command_count ? voice_id[c] : pstring();
  // Only the name used for the existence test changes. The command stays MED or HIGH, and
  // say_pending() finds the group to play through fallbacks().
  if ((c == VOICE_NEW_THREAT_MED || c == VOICE_NEW_THREAT_HIGH) && !group_exists(name))
    name = voice_id[VOICE_NEW_THREAT];
  if (!group_exists(name))
    return false;
  if (silence >= 0.0f)
    line_silence = silence;
  else if (silence_chance == 0.0f)
    line_silence = 0.0f;
  else if (owner)
  {
    const int near = owner->find_num_ais_within_radius(owner->team & ~0xFFu, crowd_radius) - 1;
    // With silence_chance 0.6, 4 brains near give 0.6 + 0.05 * 3 = 0.75, and 8 give 0.6 + 0.05 * 6
    // = 0.9, which is also the cap.
    if (near > crowd_size)
      line_silence = std::min(crowd_silence_cap, silence_chance + 0.05f * static_cast<int>(0.75f * near));
  }
  // A priority above 1 gets past the cooldown, but not past a disabled box. SILENCE is exempt from
  // all three gates.
  const bool gated = !enabled || (cooldown > 0.0f && p <= 1.0f) || (owner_dead() && p < death_priority);
  if (gated && c != VOICE_SILENCE)
    return false;
  // This comes after the gates because check_priority() may cut the current line, which a refused
  // request must not do.
  if (!sounds() || !check_priority(p))
    return false;
  // The command stays set after it has been said, so a repeat is refused until the box is cleared,
  // in the ordinary case when max_wait has run out.
  if (c != VOICE_SILENCE && c == command)
    return false;
  if (c == VOICE_SILENCE)
  {
    shut_up(true);
    volume = vol;
    return true;
  }
  // A taunt becomes a special one by chance, but not when the last line was special already.
  if (c == VOICE_TAUNT && group_exists(voice_id[VOICE_SPECIAL_TAUNT]) && last_command != VOICE_SPECIAL_TAUNT &&
      tarnok::rand_fraction() < special_voice_chance)
    c = VOICE_SPECIAL_TAUNT;
  command = c;
  priority = p;
  queued = true;
  wait_timer = 0.0f;
  cooldown = line_cooldown;
  volume = vol;
  return true;
}

// check_priority() stands last since it can stop the current line; the earlier conditions must
// have passed by then.
bool ai_voice_box::may_say_now(float p)
{
  return enabled && sounds() && !(owner_dead() && p < death_priority) && check_priority(p);
}

bool ai_voice_box::say(const pstring& group, float p, float vol)
{
  if (!enabled || !sounds() || !group_exists(group) || !may_say_now(p))
    return false;
  // A named line holds the box after its sound has ended, and the same name is refused in that
  // time. If may_say_now() has just cut the line for a higher priority, queued and line_name are
  // already cleared, so the same name can play again.
  const bool held = queued || is_last_id_playing();
  shut_up(true);
  if (held && group == line_name)
    return false;
  const sg_entry* entry = sounds()->play_3d_sound_grp(group, vol, 1.0f);
  if (!entry)
    return false;
  report_line(group);
  volume = vol;
  line_name = group.unpack_string();
  // The handle lets shut_up() stop this sound later and is_last_id_playing() ask about it.
  sound_id = entry->last_sound;
  priority = p;
  queued = true;
  started = true;
  wait_timer = 0.0f;
  return true;
}

// Unlike a named group, the same file may be repeated as soon as the priority test lets it
// through.
bool ai_voice_box::say_file(const stringx& file, float p, float vol)
{
  if (!may_say_now(p))
    return false;
  shut_up(true);
  const unsigned int sound = sounds()->play_3d_sound(file, vol, 1.0f);
  if (sound == 0)
    return false;
  report_line(pstring(file));
  volume = vol;
  line_name = file;
  sound_id = sound;
  priority = p;
  queued = true;
  started = true;
  wait_timer = 0.0f;
  return true;
}

void ai_voice_box::report_line(const pstring& group) const
{
  ai_event_line("voice: %s says %s", speaker_name(owner).c_str(), group.unpack_string());
}

// An index of 0 or more asks for that entry of the group, while a negative one leaves the choice
// to the sound interface. played_index is written only on success. The caller sets started itself.
bool ai_voice_box::play_group(const pstring& group, int index, int* played_index)
{
  sound_interface* s = sounds();
  const sg_entry* entry = !s ? nullptr
                          : index >= 0 ? s->play_3d_sound_grp_by_index(group, index, volume, 1.0f)
                                       : s->play_3d_sound_grp(group, volume, 1.0f);
  if (!entry)
    return false;
  report_line(group);
  sound_id = entry->last_sound;
  if (played_index)
    *played_index = entry->index;
  return true;
}

void ai_voice_box::drop_command()
{
  command = VOICE_SILENCE;
  // Other boxes look at last_command in can_play_sound(), so it is cleared as well: a dropped line
  // must not count as one that was said.
  last_command = VOICE_SILENCE;
  queued = false;
}

// Three outcomes hide behind the result. True means speak now. False with queued still set means
// wait, and the whole test, dice included, runs again next frame. False with queued cleared means
// the line is given up. It can also turn the command into an answer, which stays queued for
// answer().
bool ai_voice_box::can_play_sound()
{
  if (is_last_id_playing())
    return false;
  bool silenced = false;
  if (tarnok::rand_fraction() < line_silence)
  {
    if (!threat_call(command))
    {
      drop_command();
      return false;
    }
    // A silenced threat call is not dropped yet: it is still said if no other brain has a threat
    // call as its command, so the first warning gets out.
    silenced = true;
  }
  if (ai_interface::get_all().empty())
  {
    cooldown = line_cooldown;
    return true;
  }
  bool noted = false;
  for (ai_interface* o : ai_interface::get_all())
  {
    ai_voice_box& v = o->get_voice_box();
    // Once set, noted stays set for the rest of the walk. LOST_THREAT is noted when another
    // brain's last line was a threat call.
    if (o != owner)
      noted = noted || (silenced && threat_call(v.command)) ||
              (command == VOICE_LOST_THREAT && threat_call(v.last_command));
    // A noted command is not said as it stands, since the check after the loop drops it anyway.
    // This roll only decides whether it goes now or walks on, with a chance of becoming an answer
    // to an ally first.
    if (noted && tarnok::rand_fraction() < noted_silence)
    {
      drop_command();
      return false;
    }
    // The dead are skipped only from here on; their commands have already counted towards noted.
    if (!alive(o->get_my_entity()))
      continue;
    const bool same_call = v.command == command || v.command == get_voice_response(command);
    if (same_call && o != owner && owner && voice_allies(*o, *owner))
    {
      // Somebody is already answering this ally, so a further voice with the same call is given
      // up.
      if (v.answered)
      {
        queued = false;
        return false;
      }
      const bool answers = tarnok::rand_fraction() < response_chance;
      // Only an original call can become an answer, and only to an ally whose last line was an
      // original call too. Taunts are left out because draw_taunt_reply() arranges their replies.
      if (answers && command < VOICE_NEW_THREAT_RESP && command != VOICE_TAUNT && command != VOICE_SPECIAL_TAUNT &&
          v.last_command >= VOICE_NEW_THREAT && v.last_command <= VOICE_IDLE)
      {
        const eVoiceCommand response = get_voice_response(command);
        const sound_interface* s = sounds();
        const sound_group* g = s && s->get_sound_groups() ? s->get_sound_groups()->find(voice_id[response]) : nullptr;
        // Without sounds for the reply, the original command is kept and said as the answer.
        // INVESTIGATE (7), for instance, becomes INVESTIGATE_RESP (22) only if that group has
        // entries.
        if (g && !g->entries.empty())
          command = response;
        // Claims the ally so that no second brain answers it; answer() releases the claim.
        v.answered = true;
        set_respond_to(o);
        return false;
      }
      if (o->get_my_entity()->sound_ifc() && v.is_last_id_playing() && v.priority >= priority && v.command == command)
      {
        queued = false;
        return false;
      }
    }
    // Any living brain still speaking makes this one wait with its command queued.
    if (o->get_my_entity()->sound_ifc() && v.is_last_id_playing())
      return false;
  }
  if (noted)
  {
    drop_command();
    return false;
  }
  cooldown = line_cooldown;
  return true;
}

void ai_voice_box::frame_advance(float dt)
{
  cooldown = std::max(0.0f, cooldown - dt);
  if (owner_dead())
    clear_sound_data();
  if (wait_timer >= 0.0f)
  {
    wait_timer += dt;
    // Drops a command that found no chance to speak within max_wait, and frees a box whose line
    // has ended. A line longer than max_wait keeps the box until it is over.
    if (wait_timer >= max_wait && !is_last_id_playing())
      clear_sound_data();
  }
  // A set line_name marks a group or file that is already playing; its queued flag only keeps the
  // box occupied, with nothing left to start.
  if (!queued || line_name.length() != 0)
    return;
  if (command == VOICE_SILENCE)
  {
    shut_up(false);
    queued = false;
    return;
  }
  if (respond_to != 0)
    answer();
  else
    say_pending();
}

// Waits until the own cooldown is over and the other brain has finished, then plays the reply
// once. Whether or not it plays, the claim on the other brain is released and respond_to reset, so
// the next command takes the ordinary path.
void ai_voice_box::answer()
{
  ai_interface* other = get_respond_to();
  if (other)
  {
    const ai_voice_box& theirs = other->get_voice_box();
    if (is_last_id_playing() || cooldown > 0.0f || theirs.is_last_id_playing())
      return;
  }
  // There is nothing to answer when the other brain is gone or its line was cut short.
  if (!other || other->get_voice_box().interrupted)
  {
    respond_by_index = false;
    last_command = VOICE_SILENCE;
  }
  else if (respond_by_index)
  {
    if (play_group(voice_id[VOICE_SPECIAL_TAUNT_RESP], respond_index, nullptr))
    {
      // Recorded as the special taunt, not as its reply, so that say() does not make this brain's
      // next taunt special.
      last_command = VOICE_SPECIAL_TAUNT;
      started = true;
    }
  }
  else if (play_group(voice_id[command], -1, nullptr))
  {
    last_command = command;
    started = true;
  }
  if (other)
    other->get_voice_box().answered = false;
  interrupted = false;
  queued = false;
  respond_to = 0;
}

void ai_voice_box::say_pending()
{
  if (!can_play_sound())
    return;
  shut_up(false);
  interrupted = false;
  int variant = -1;
  bool played = play_group(voice_id[command], -1, &variant);
  if (!played)
  {
    shut_up(false);
    // command follows the group being tried, so other brains compare with what is really heard.
    // NEW_THREAT_HIGH without a sound tries NEW_THREAT_MED, then NEW_THREAT.
    for (eVoiceCommand next : fallbacks(command))
    {
      command = next;
      if ((played = play_group(voice_id[command], -1, &variant)))
        break;
    }
  }
  // queued is still set here; the next frame finds SILENCE pending and clears it.
  if (!played)
  {
    command = VOICE_SILENCE;
    return;
  }
  started = true;
  last_command = command;
  // Restarted so that max_wait counts from the moment of speaking, not from the request.
  wait_timer = 0.0f;
  cooldown = line_cooldown;
  queued = false;
  // The variant that was played is passed on so that a special taunt can get the reply with the
  // same index.
  if (command == VOICE_TAUNT || command == VOICE_SPECIAL_TAUNT)
    draw_taunt_reply(variant);
}

// A hero taunts the best match among the visible, targetable enemies in sight range; other
// entities taunt their current threat.
ai_interface* ai_voice_box::find_taunt_listener() const
{
  const entity* me = owner ? owner->get_my_entity() : nullptr;
  if (!me)
    return nullptr;
  if (!me->is_hero())
  {
    entity* threat = owner->get_current_threat().get_entity();
    return threat ? threat->ai_ifc() : nullptr;
  }
  std::vector<ai_interface*> found;
  const unsigned mask = owner->get_enemy_team();
  owner->find_ais_by_team(&found, mask, 8, owner->get_eyes().get_max_dist());
  ai_interface* best = nullptr;
  int best_match = -1;
  for (ai_interface* o : found)
  {
    const entity* e = o->get_my_entity();
    if (!alive(e) || !e->allow_targeting() || !e->sound_ifc() || !e->is_visible() || !o->get_voice_box().enabled)
      continue;
    const int match = ai_interface::side_strength(mask & o->team);
    // The strict comparison keeps the first of equal matches, and starting from -1 lets a match of
    // 0 still be chosen.
    if (match > best_match)
    {
      best = o;
      best_match = match;
    }
  }
  return best;
}

// Writes the reply straight into the listener's box, past the gates of say(). As respond_to is
// set, the listener goes through answer(), which does not draw a further reply, so two brains
// cannot taunt back and forth endlessly this way.
void ai_voice_box::draw_taunt_reply(int variant)
{
  ai_interface* listener = find_taunt_listener();
  const entity* e = listener ? listener->get_my_entity() : nullptr;
  if (!e || !e->sound_ifc() || !alive(e))
    return;
  ai_voice_box& theirs = listener->get_voice_box();
  if (theirs.answered || tarnok::rand_fraction() >= response_chance)
    return;
  theirs.respond_entity = script_handles::of(owner->get_my_entity());
  theirs.set_respond_to(owner);
  theirs.queued = true;
  // Holds the reply back for at least this long, even if the taunt itself is shorter.
  theirs.cooldown = line_cooldown;
  theirs.wait_timer = 0.0f;
  if (command == VOICE_SPECIAL_TAUNT)
  {
    theirs.command = VOICE_SPECIAL_TAUNT_RESP;
    theirs.respond_by_index = true;
    theirs.respond_index = variant;
    return;
  }
  // With response_chance 0.7, a non-ally gives no reply in 30% of cases, TAUNT_RESP in 0.7 * 0.7 =
  // 49% and a TAUNT of its own in the remaining 21%. For an ally the second chance is 0.35.
  const float chance = voice_allies(*owner, *listener) ? response_chance * 0.5f : response_chance;
  theirs.command = tarnok::rand_fraction() < chance ? VOICE_TAUNT_RESP : VOICE_TAUNT;
}
