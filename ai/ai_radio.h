#pragma once

#include "core/vector.h"

#include <cstdint>

class ai_interface;
class chunk_file;
class entity;
class stringx;

// What a radio message says, by its number.
enum eRadioMessage : int32_t {
  RADIO_THREAT_REPORT = 1,
  RADIO_WOUNDED = 2,
  RADIO_DEATH = 3,
  RADIO_NEW_THREAT = 4,
  RADIO_HURT = 5,
  RADIO_ATTACK_BEGIN = 8,
  RADIO_ATTACK_OVER = 9,
  // Ends the receiver's combo.
  RADIO_COMBO_INTERRUPT = 10,
  RADIO_SCRIPTED = 12,  // sent by level scripts
  RADIO_GUARD_POST = 13,  // first position the post, second its facing
  RADIO_COME_HERE = 14,
  RADIO_ATTACK_THIS = 15,
};

// Who a broadcast reaches, by the sender's and the receiver's team words. Any other code
// reads its low six bits as a set of these tests, from squad (bit 0) to evil (bit 5).
enum eRadioAudience : int32_t {
  AUDIENCE_EVERYONE = -1,
  AUDIENCE_SQUAD = 1,
  AUDIENCE_ALLIES = 2,
  AUDIENCE_ENEMIES = 4,
  AUDIENCE_GOOD = 8,
  AUDIENCE_NEUT = 16,
  AUDIENCE_EVIL = 32,
  AUDIENCE_NOBODY = 64,
};

// One message: its kind, the sending brain, how much it matters, the entity it is about, a
// number and two positions. The sender and the subject are held by script handle (the
// sender through its entity), so one destroyed meanwhile reads as none.
class ai_radio_message
{
public:
  ai_radio_message() = default;
  ai_radio_message(ai_interface* sender_in, eRadioMessage kind_in, float priority_in);
  virtual ~ai_radio_message() = default;
  ai_radio_message(const ai_radio_message&) = default;
  ai_radio_message& operator=(const ai_radio_message&) = default;

  // Every field but the pending mark.
  void copy(const ai_radio_message& from);
  ai_interface* get_sender() const;
  void set_sender(ai_interface* brain);
  entity* get_sender_entity() const;
  entity* get_subject() const;
  void set_subject(entity* e);

  bool pending = false;
  int32_t kind = 0;
  float priority = 0.0f;
  int32_t param = 0;
  vector3d pos1{0.0f, 0.0f, 0.0f};
  vector3d pos2{0.0f, 0.0f, 0.0f};

private:
  uint32_t sender = 0;
  uint32_t subject = 0;
};

// A brain's radio: its on switch ("disable_radio", "enable_radio") and a one-message mailbox
// that its brain reads once a frame and frame_advance then empties. A pending message gives
// way only to one that matters more. A radio that is off neither sends nor receives.
class ai_radio
{
public:
  explicit ai_radio(ai_interface* owner_in) : owner(owner_in) {}
  virtual ~ai_radio() = default;
  ai_radio(const ai_radio&) = delete;
  ai_radio& operator=(const ai_radio&) = delete;

  // The radio has no keywords of its own.
  virtual void handle_chunk(chunk_file&, stringx&) {}
  // Empties the mailbox.
  virtual void frame_advance(float) { mailbox.pending = false; }
  void copy(const ai_radio& from) { on = from.on; }
  ai_interface* get_owner() const { return owner; }

  // Into the receiver's mailbox, from this radio's brain; false when either radio is off or
  // the pending message wins. A negative priority forces delivery and is stored positive.
  bool send_message(ai_interface* receiver, const ai_radio_message& m);
  // Offered to every other brain of the audience, in creation order; their number, counting
  // those whose radio is off or whose mailbox kept its message.
  int broadcast_message(int audience, const ai_radio_message& m);
  // The received message; its pending mark says whether there is one.
  const ai_radio_message& get_message() const { return mailbox; }

  bool on = true;

private:
  // Whether the mailbox takes the message over the one it holds.
  bool takes(const ai_radio_message& m) const;

  ai_interface* owner;
  ai_radio_message mailbox;
};

// Whether the receiver's brain belongs to the sender's audience.
bool in_radio_audience(const ai_interface& sender, const ai_interface& receiver, int audience);
