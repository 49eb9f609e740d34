#include "items/beam_effect.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/chunk_section.h"
#include "items/beam.h"

#include <cmath>
#include <utility>

namespace
{
// Plus a half and truncated; out-of-range values are held to a byte.
std::uint8_t rounded(float v)
{
  const float r = v + 0.5f;
  if (!(r > 0.0f))
    return 0;
  return r >= 255.0f ? 255 : static_cast<std::uint8_t>(r);
}

float rate_of(float start, float target, float duration)
{
  return duration > 0.0f ? (target - start) / duration : 0.0f;
}

// The words every section shares, as read so far.
struct timing_words
{
  float duration = 1.0f;
  float delay = 0.0f;
  float loop_delay = -1.0f;
  bool inverted = false;
  bool start_from_length = false;
  bool target_from_length = false;
};

// A finite number, or a report naming the file and false.
bool finite_value(chunk_file& f, const char* section, const stringx& word, float v)
{
  if (std::isfinite(v))
    return true;
  error(f.get_name() + ": " + word + " in " + section + " section of beam_effect must be a finite number; "
        "the value is ignored");
  return false;
}

bool read_float(chunk_file& f, const char* section, const stringx& word, float& out)
{
  float v = 0.0f;
  serial_in(f, &v);
  if (!finite_value(f, section, word, v))
    return false;
  out = v;
  return true;
}

// Reads the section's words to its "chunkend"; `value` takes "start" and "end" and
// answers whether it knew the word.
template <class F>
timing_words read_section(chunk_file& f, const char* section, bool length_flags, F&& value)
{
  timing_words t;
  stringx word;
  while (next_section_label(f, word))
  {
    if (word == "start" || word == "end")
      value(word == "start", word);
    else if (word == "duration")
      read_float(f, section, word, t.duration);
    else if (word == "delay")
      read_float(f, section, word, t.delay);
    else if (word == "loop_delay")
      read_float(f, section, word, t.loop_delay);
    else if (word == "invert_loop")
      t.inverted = true;
    else if (word == "looping")
      t.loop_delay = t.loop_delay < 0.0f ? 0.0f : -1.0f;
    else if (length_flags && word == "start_max_length")
      t.start_from_length = true;
    else if (length_flags && word == "end_max_length")
      t.target_from_length = true;
    else
      error(f.get_name() + ": unknown keyword '" + word + "' in " + section + " section of beam_effect");
  }
  return t;
}

std::uint8_t read_byte(chunk_file& f)
{
  int v = 0;
  serial_in(f, &v);
  return static_cast<std::uint8_t>(static_cast<unsigned int>(v) & 0xFFu);
}
} // namespace

void beam_effect_width::apply_start_vals(beam_effect*, beam* b) { b->set_thickness(start); }
void beam_effect_width::apply_target_vals(beam_effect*, beam* b) { b->set_thickness(target); }
void beam_effect_width::apply_delta_vals(beam_effect*, beam* b, float dt)
{
  b->set_thickness(b->get_thickness() + rate * dt);
}
void beam_effect_width::reverse()
{
  std::swap(start, target);
  rate = -rate;
}
std::unique_ptr<beam_effect_type> beam_effect_width::make_instance() const
{
  return std::make_unique<beam_effect_width>(*this);
}

void beam_effect_length::take_from_length(const beam_effect* e, const beam* b)
{
  if (start_from_length)
    start = b->get_max_length();
  else if (target_from_length)
    target = b->get_max_length();
  else
    return;
  if (e->get_duration() > 0.0f)
    rate = (target - start) / e->get_duration();
}

void beam_effect_length::apply_start_vals(beam_effect* e, beam* b)
{
  take_from_length(e, b);
  b->set_max_length(start);
}
void beam_effect_length::apply_target_vals(beam_effect*, beam* b) { b->set_max_length(target); }
void beam_effect_length::apply_delta_vals(beam_effect*, beam* b, float dt)
{
  b->set_max_length(b->get_max_length() + rate * dt);
}
void beam_effect_length::reverse()
{
  std::swap(start, target);
  std::swap(start_from_length, target_from_length);
  rate = -rate;
}
std::unique_ptr<beam_effect_type> beam_effect_length::make_instance() const
{
  return std::make_unique<beam_effect_length>(*this);
}

void beam_effect_start::apply_start_vals(beam_effect* e, beam* b)
{
  take_from_length(e, b);
  b->set_start_dist(start);
}
void beam_effect_start::apply_target_vals(beam_effect*, beam* b) { b->set_start_dist(target); }
void beam_effect_start::apply_delta_vals(beam_effect*, beam* b, float dt)
{
  b->set_start_dist(b->get_start_dist() + rate * dt);
}
std::unique_ptr<beam_effect_type> beam_effect_start::make_instance() const
{
  return std::make_unique<beam_effect_start>(*this);
}

void beam_effect_alpha::write(beam* b) const
{
  color32 c = b->get_beam_color();
  c.a = rounded(current);
  b->set_beam_color(c);
}
void beam_effect_alpha::apply_start_vals(beam_effect*, beam* b)
{
  current = start;
  write(b);
}
void beam_effect_alpha::apply_target_vals(beam_effect*, beam* b)
{
  current = target;
  write(b);
}
void beam_effect_alpha::apply_delta_vals(beam_effect*, beam* b, float dt)
{
  current += rate * dt;
  write(b);
}
void beam_effect_alpha::reverse()
{
  std::swap(start, target);
  rate = -rate;
}
std::unique_ptr<beam_effect_type> beam_effect_alpha::make_instance() const
{
  return std::make_unique<beam_effect_alpha>(*this);
}

beam_effect_color::beam_effect_color(const color32& s, const color32& t)
    : start{s.r, s.g, s.b}, target{t.r, t.g, t.b}
{
}
void beam_effect_color::write(beam* b) const
{
  color32 c = b->get_beam_color();
  c.r = rounded(current[0]);
  c.g = rounded(current[1]);
  c.b = rounded(current[2]);
  b->set_beam_color(c);
}
void beam_effect_color::apply_start_vals(beam_effect*, beam* b)
{
  for (int i = 0; i < 3; ++i)
    current[i] = start[i];
  write(b);
}
void beam_effect_color::apply_target_vals(beam_effect*, beam* b)
{
  for (int i = 0; i < 3; ++i)
    current[i] = target[i];
  write(b);
}
void beam_effect_color::apply_delta_vals(beam_effect*, beam* b, float dt)
{
  for (int i = 0; i < 3; ++i)
    current[i] += rate[i] * dt;
  write(b);
}
void beam_effect_color::reverse()
{
  for (int i = 0; i < 3; ++i)
  {
    std::swap(start[i], target[i]);
    rate[i] = -rate[i];
  }
}
std::unique_ptr<beam_effect_type> beam_effect_color::make_instance() const
{
  return std::make_unique<beam_effect_color>(*this);
}

void beam_effect::set_active()
{
  if (state == DELAYING)
    state = ACTIVE;
  else if (state == DELAYING_INVERTED)
    state = ACTIVE_INVERTED;
}

void beam_effect::set_delaying()
{
  if (state == ACTIVE)
    state = DELAYING;
  else if (state == ACTIVE_INVERTED)
    state = DELAYING_INVERTED;
}

void beam_effect::start_timing(float d, float delay, float loop, bool inverted)
{
  duration = d;
  state = inverted ? DELAYING_INVERTED : DELAYING;
  loop_delay = loop;
  timer = delay;
}

void beam_effect::set_width_delta(float start, float target, float d, float delay, float loop, bool inverted)
{
  dump();
  auto kind = std::make_unique<beam_effect_width>(start, target);
  kind->rate = rate_of(start, target, d);
  type = std::move(kind);
  start_timing(d, delay, loop, inverted);
}

void beam_effect::set_length_delta(float start, float target, float d, float delay, float loop, bool inverted,
                                   bool start_from_length, bool target_from_length)
{
  dump();
  auto kind = std::make_unique<beam_effect_length>(start, target, start_from_length, target_from_length);
  kind->rate = rate_of(start, target, d);
  type = std::move(kind);
  start_timing(d, delay, loop, inverted);
}

void beam_effect::set_start_delta(float start, float target, float d, float delay, float loop, bool inverted,
                                  bool start_from_length, bool target_from_length)
{
  dump();
  auto kind = std::make_unique<beam_effect_start>(start, target, start_from_length, target_from_length);
  kind->rate = rate_of(start, target, d);
  type = std::move(kind);
  start_timing(d, delay, loop, inverted);
}

void beam_effect::set_alpha_delta(unsigned char start, unsigned char target, float d, float delay, float loop,
                                  bool inverted)
{
  dump();
  auto kind = std::make_unique<beam_effect_alpha>(start, target);
  kind->rate = rate_of(start, target, d);
  type = std::move(kind);
  start_timing(d, delay, loop, inverted);
}

void beam_effect::set_color_delta(const color32& start, const color32& target, float d, float delay, float loop,
                                  bool inverted)
{
  dump();
  auto kind = std::make_unique<beam_effect_color>(start, target);
  for (int i = 0; i < 3; ++i)
    kind->rate[i] = rate_of(kind->start[i], kind->target[i], d);
  type = std::move(kind);
  start_timing(d, delay, loop, inverted);
}

void beam_effect::frame_advance(float dt)
{
  if (!target_beam || !type || is_dead())
    return;
  timer -= dt;
  if (timer <= -0.5f)
    timer = 0.0f;
  if (is_delaying())
  {
    if (timer > 0.0f)
      return;
    set_active();
    type->apply_start_vals(this, target_beam);
    timer += duration;
    return;
  }
  if (!is_active())
    return;
  if (timer > 0.0f)
  {
    type->apply_delta_vals(this, target_beam, dt);
    return;
  }
  type->apply_target_vals(this, target_beam);
  if (!is_looping())
  {
    state = DEAD;
    return;
  }
  set_delaying();
  if (is_inverted())
    type->reverse();
  timer += loop_delay;
}

void beam_effect::kill(bool apply_target)
{
  if (apply_target && target_beam && type)
    type->apply_target_vals(this, target_beam);
  state = DEAD;
}

beam_effect* beam_effect::make_instance(beam* owner) const
{
  auto* copy = new beam_effect(owner);
  copy->id = id;
  copy->state = state;
  copy->timer = timer;
  copy->loop_delay = loop_delay;
  copy->duration = duration;
  if (type)
    copy->type = type->make_instance();
  return copy;
}

std::unique_ptr<gun_beam_effect> beam_effect::clone() const
{
  return std::unique_ptr<gun_beam_effect>(make_instance(nullptr));
}

bool beam_effect::handle_enx_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "alpha:")
    read_alpha_chunk(f);
  else if (keyword == "width:")
    read_width_chunk(f);
  else if (keyword == "length:")
    read_length_chunk(f);
  else if (keyword == "start:")
    read_start_chunk(f);
  else if (keyword == "color:")
    read_color_chunk(f);
  else
  {
    error(f.get_name() + ": unknown beam_effect type '" + keyword + "'");
    return false;
  }
  return true;
}

void beam_effect::read_width_chunk(chunk_file& f)
{
  float values[2] = {0.02f, 0.075f};
  const timing_words t = read_section(f, "width", false, [&](bool start, const stringx& word) {
    read_float(f, "width", word, values[start ? 0 : 1]);
  });
  set_width_delta(values[0], values[1], t.duration, t.delay, t.loop_delay, t.inverted);
}

void beam_effect::read_length_chunk(chunk_file& f)
{
  float values[2] = {0.0f, 30.0f};
  const timing_words t = read_section(f, "length", true, [&](bool start, const stringx& word) {
    read_float(f, "length", word, values[start ? 0 : 1]);
  });
  set_length_delta(values[0], values[1], t.duration, t.delay, t.loop_delay, t.inverted, t.start_from_length,
                   t.target_from_length);
}

void beam_effect::read_start_chunk(chunk_file& f)
{
  float values[2] = {0.0f, 30.0f};
  const timing_words t = read_section(f, "start", true, [&](bool start, const stringx& word) {
    read_float(f, "start", word, values[start ? 0 : 1]);
  });
  set_start_delta(values[0], values[1], t.duration, t.delay, t.loop_delay, t.inverted, t.start_from_length,
                  t.target_from_length);
}

void beam_effect::read_alpha_chunk(chunk_file& f)
{
  std::uint8_t values[2] = {255, 0};
  const timing_words t =
      read_section(f, "alpha", false, [&](bool start, const stringx&) { values[start ? 0 : 1] = read_byte(f); });
  set_alpha_delta(values[0], values[1], t.duration, t.delay, t.loop_delay, t.inverted);
}

void beam_effect::read_color_chunk(chunk_file& f)
{
  color32 values[2] = {color32(255, 0, 0, 255), color32(0, 255, 0, 255)};
  const timing_words t = read_section(f, "color", false, [&](bool start, const stringx&) {
    color32& c = values[start ? 0 : 1];
    c.r = read_byte(f);
    c.g = read_byte(f);
    c.b = read_byte(f);
  });
  set_color_delta(values[0], values[1], t.duration, t.delay, t.loop_delay, t.inverted);
}
