#pragma once

class ai_interface;

// A brain's radio: its on switch ("disable_radio", "enable_radio"). Messages come with the
// radio processing.
class ai_radio
{
public:
  explicit ai_radio(ai_interface* owner_in) : owner(owner_in) {}

  void frame_advance(float) {}
  void copy(const ai_radio& from) { enabled = from.enabled; }
  ai_interface* get_owner() const { return owner; }

  bool enabled = true;

private:
  ai_interface* owner;
};
