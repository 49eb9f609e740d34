#pragma once

// The sound functions of the sound-instance library that levels use so far: loading a
// source by name and playing a sound of it, in 2D or at a point.
void register_sound_inst_lib();
