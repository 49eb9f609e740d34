#include "ai/ai_radio.h"

#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "entity/entity.h"

#include <cmath>

namespace
{
bool in_audience(const ai_interface& s, const ai_interface& r, int audience)
{
  const uint32_t sid = s.team & 0xFFu;
  const bool squad = sid != 0 && sid == (r.team & 0xFFu);
  switch (audience)
  {
  case AUDIENCE_EVERYONE:
    return true;
  case AUDIENCE_SQUAD:
    return squad;
  case AUDIENCE_ALLIES:
    return squad || ai_interface::on_one_side(s.team, r.team);
  case AUDIENCE_ENEMIES:
    return !squad && (s.enemy_mask & r.team & ~0xFFu) != 0;
  default:
    return false;
  }
}
} // namespace

entity* ai_radio_message::get_sender_entity() const { return sender ? sender->get_my_entity() : nullptr; }
entity* ai_radio_message::get_subject() const { return script_handles::find_as<entity>(subject); }
void ai_radio_message::set_subject(entity* e) { subject = script_handles::of(e); }

bool ai_radio::takes(const ai_radio_message& m) const
{
  const ai_radio_message& p = mailbox;
  return !p.pending || m.priority < 0.0f || m.priority > p.priority || (m.kind > 11 && p.kind < 11) ||
         (m.kind > 11 && m.priority == p.priority);
}

bool ai_radio::send_message(ai_interface* receiver, const ai_radio_message& m)
{
  if (!receiver || !enabled || !receiver->get_radio().enabled)
    return false;
  ai_radio& to = receiver->get_radio();
  if (!to.takes(m))
    return false;
  to.mailbox = m;
  to.mailbox.sender = owner;
  to.mailbox.priority = std::fabs(m.priority);
  to.mailbox.pending = true;
  return true;
}

int ai_radio::broadcast_message(int audience, const ai_radio_message& m)
{
  if (!enabled || !owner)
    return 0;
  int count = 0;
  for (ai_interface* r : ai_interface::get_all())
    if (r != owner && in_audience(*owner, *r, audience))
    {
      send_message(r, m);
      ++count;
    }
  return count;
}
