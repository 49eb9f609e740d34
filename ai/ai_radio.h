#pragma once

#include "core/vector.h"

#include <cstdint>

class ai_interface;

// A message between brains: its kind, sender, priority, payload entity (by script handle) and
// two positions.
struct ai_radio_message
{
  bool valid = false;
  int kind = 0;
  ai_interface* sender = nullptr;
  float priority = 0.0f;
  uint32_t payload = 0;
  vector3d pos1{0.0f, 0.0f, 0.0f};
  vector3d pos2{0.0f, 0.0f, 0.0f};
};

// A brain's radio: its on switch ("disable_radio", "enable_radio") and its one-message
// mailbox. Sending and the brain's own processing come with the radio processing.
class ai_radio
{
public:
  // Kind of a guard post: first position the post, second its facing.
  static constexpr int guard_post_kind = 13;

  explicit ai_radio(ai_interface* owner_in) : owner(owner_in) {}

  void frame_advance(float) {}
  void copy(const ai_radio& from) { enabled = from.enabled; }
  ai_interface* get_owner() const { return owner; }
  // The waiting message, or null when the mailbox is empty.
  const ai_radio_message* waiting() const { return mailbox.valid ? &mailbox : nullptr; }

  bool enabled = true;
  ai_radio_message mailbox;

private:
  ai_interface* owner;
};
