#pragma once

#include <string>
#include <vector>

// The input of the script library's fuzz target and its seeds. An input is calls one after
// another. A call is two bytes of function index (high byte first, into
// callable_library_declarations()), a mode byte (bits 0-1: repeated calls; bit 2: the stack full up to
// the slots, so a waiting function has no room for its state; bits 3-4: the frame time of the
// passes between calls) and one kind byte per slot, the object's first: 0 zero, 1 the unset
// pattern, 2 a stale handle, 3 NaN, 4 a live string, 5 the hero, 6 four raw bytes that follow,
// 7 a small whole number from the next byte, 8 infinity, 9 1e30, 10 a live list (the next byte
// picks its type: vector3d, num, entity, str, widget), 11 an iterator (the next bytes pick the
// list and the position, -1 to 4), 12 a destroyed list, 13 a live plain widget, 14 a live
// widget of a picture class (the next byte picks it: bitmap, six-tile background, scaling
// bitmap, shade, fluid bar), 15 a deleted widget, 16 a live widget of a text class (the next
// byte picks it: button line, text block, vibrating block, blur, text file, scrolling text),
// 17 a trigger, 18 a switch, 19 a script controller (the next byte picks the first or the
// second), 20 the game's script signal source, 21 an entity destroyed since, 22 the scripted
// camera, 23 an anim (the next byte picks the hero's looping animation or a tree removed
// since), 24 a sound instance (the next byte picks a prepared sound or one stopped since), 25
// an object (the next byte picks a gun, a thrown item, an item, a scanner, a polytube or an
// entity widget).
// Missing bytes read as 0.
struct fuzz_seed
{
  std::string name;
  std::string bytes;
};

// The most calls the target runs of one input.
constexpr int library_fuzz_calls = 64;

// One call of every function per kind of slot, and one with every object and argument of the
// type it asks for; each in parts of library_fuzz_calls calls.
std::vector<fuzz_seed> library_fuzz_seeds();
