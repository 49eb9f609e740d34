#pragma once

#include <cstddef>
#include <cstdint>

// Operating-system services of the console: the arena, its heap descriptors,
// the time base and data-cache control.
namespace console::os {

constexpr std::size_t default_arena_size = 64u << 20;

// Takes the arena as one host block of the given size. It is taken once; later
// calls are refused with a warning. Any arena query takes the default size.
bool take_arena(std::size_t bytes);

void* get_arena_lo();
void* get_arena_hi();
void set_arena_lo(void* lo);
void set_arena_hi(void* hi);

// Reserves room for max_heaps heap descriptors at lo; returns the new low end.
void* init_alloc(void* lo, void* hi, int max_heaps);
// A heap over [start, end); its handle, or -1 when refused.
int create_heap(void* start, void* end);
// Makes a heap current; returns the previous current heap (-1 for none).
int set_current_heap(int heap);
int get_current_heap();

// The time base counts at a quarter of the bus clock.
constexpr std::uint64_t bus_clock = 162'000'000;
constexpr std::uint64_t timer_clock = bus_clock / 4;

std::uint64_t get_time();
// In a deterministic run the time base stands still until the frame clock
// advances it; otherwise it follows the host's steady clock.
void set_deterministic_time(bool on);
bool is_deterministic_time();
void advance_time(std::uint64_t ticks);

// The host keeps caches coherent; these stand for the console's cache maintenance.
void dc_invalidate_range(void* start, std::size_t bytes);
void dc_flush_range(const void* start, std::size_t bytes);

}
