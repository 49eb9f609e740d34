#pragma once

#include "core/signal.h"
#include "core/singleton.h"
#include "core/stringx.h"
#include "world/particle_render.h"

#include <memory>

class game;
class level_services;
struct instance_render_info;

// Registers the signals of every kind of object that levels and scripts raise, as start-up does.
void register_object_signals();

// The outermost owner of the running program: builds the engine singletons in their
// fixed order and the game last, and runs one frame of everything per tick.
class app : public singleton, public signaller
{
public:
  static app* instance;
  static constexpr int render_info_count = instance_record_count;
  static constexpr int skip_after_load = 10;

  app();
  ~app() override;

  void tick();
  void cleanup();

  instance_render_info* get_viri() const { return g_instance_records; }
  void set_viri(instance_render_info* records) { g_instance_records = records; }

  // Coming ticks whose drawing is skipped; never below 0.
  int get_skip_count() const { return skip_count; }
  void set_skip_count(int count) { skip_count = count < 0 ? 0 : count; }

  const char* get_signal_name(unsigned short) const override { return ""; }
  void construct_signal_list() override;

private:
  game* the_game = nullptr;
  std::unique_ptr<level_services> services;
  int skip_count = 0;
};
