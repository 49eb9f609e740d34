#pragma once

class game;

// The world's calls into the game around scene animations and views: the game's
// scripted-camera switch by priority, the intro mark cleared when a scene starts unless the
// level is complete, the application's frame-skip counter, the player cameras' hand-back,
// the player's view camera, the interface material and the matrix-mode cheat.
void install_scene_anim_hooks(game& owner);
// Unsets them when they are still owner's, so that no call reaches a game that is gone.
void remove_scene_anim_hooks(const game& owner);
