/*
 * Passes messages between brains, each of which has a mailbox for one message. A broadcast picks
 * its receivers by team word and hands each to send_message, where the receiver's own mailbox
 * decides whether the new message replaces the one it holds. Sender and subject are looked up from
 * their handles at each read.
 */
#include "ai/ai_radio.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "entity/entity.h"

#include <cmath>
#include <string>

namespace
{
constexpr uint32_t good_bits = 0x0000FF00u;
constexpr uint32_t neut_bits = 0x00FF0000u;
constexpr uint32_t evil_bits = 0xFF000000u;

std::string name_of(const ai_interface* brain)
{
  const entity* e = brain ? brain->get_my_entity() : nullptr;
  return e ? e->get_name().c_str() : "none";
}
} // namespace

// Squad number 0 means no squad, so two brains with 0 are not squad mates. Audience 5 joins bits 0
// and 2: squad mates or enemies. AUDIENCE_NOBODY is bit 6, which the loop never reaches.
bool in_radio_audience(const ai_interface& s, const ai_interface& r, int audience)
{
  if (audience == AUDIENCE_EVERYONE)
    return true;
  const uint32_t sid = s.team & 0xFFu;
  const bool squad = sid != 0 && sid == (r.team & 0xFFu);
  const bool tests[6] = {
      squad,
      squad || ai_interface::on_one_side(s.team, r.team),
      !squad && (s.enemy_mask & r.team & ~0xFFu) != 0,
      (r.team & good_bits) != 0,
      (r.team & neut_bits) != 0,
      (r.team & evil_bits) != 0,
  };
  for (int bit = 0; bit < 6; ++bit)
    if ((audience & (1 << bit)) && tests[bit])
      return true;
  return false;
}

ai_radio_message::ai_radio_message(ai_interface* sender_in, eRadioMessage kind_in, float priority_in)
    : kind(kind_in), priority(priority_in)
{
  set_sender(sender_in);
}

void ai_radio_message::copy(const ai_radio_message& from)
{
  const bool was_pending = pending;
  *this = from;
  pending = was_pending;
}

ai_interface* ai_radio_message::get_sender() const
{
  entity* e = get_sender_entity();
  return e ? e->ai_ifc() : nullptr;
}

void ai_radio_message::set_sender(ai_interface* brain) { sender = script_handles::of(brain ? brain->get_my_entity() : nullptr); }

entity* ai_radio_message::get_sender_entity() const { return script_handles::find_as<entity>(sender); }

entity* ai_radio_message::get_subject() const { return script_handles::find_as<entity>(subject); }

void ai_radio_message::set_subject(entity* e) { subject = script_handles::of(e); }

// Kinds above 11 outrank those below 11 whatever the priority: a pending kind 4 at 5 yields to
// kind 12 at 1. Against a pending kind 12 at 5, another kind 12 needs at least 5, a lower kind
// more than 5.
bool ai_radio::takes(const ai_radio_message& m) const
{
  const ai_radio_message& p = mailbox;
  return !p.pending || m.priority < 0.0f || m.priority > p.priority || (m.kind > 11 && p.kind < 11) ||
         (m.kind > 11 && m.priority == p.priority);
}

bool ai_radio::send_message(ai_interface* receiver, const ai_radio_message& m)
{
  if (!receiver || !on || !receiver->get_radio().on)
    return false;
  ai_radio& to = receiver->get_radio();
  if (!to.takes(m))
    return false;
  to.mailbox.copy(m);
  // Replaces whatever sender the message named with this radio's own brain.
  to.mailbox.set_sender(owner);
  to.mailbox.priority = std::fabs(m.priority);
  // Set by hand, because copy keeps the mailbox's old mark.
  to.mailbox.pending = true;
  if (ai_event_lines_on())
    ai_event_line("radio %d from %s to %s", static_cast<int>(m.kind), name_of(owner).c_str(), name_of(receiver).c_str());
  return true;
}

int ai_radio::broadcast_message(int audience, const ai_radio_message& m)
{
  if (!on || !owner || ai_interface::get_all().empty())
    return 0;
  int count = 0;
  for (ai_interface* r : ai_interface::get_all())
    if (r != owner && in_radio_audience(*owner, *r, audience))
    {
      send_message(r, m);
      ++count;
    }
  return count;
}
