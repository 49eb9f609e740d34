#pragma once

// The hero's game controls: the menu controls 168 to 183 and the configurable controls
// 184 to 263, all digital.
void register_tarnok_controls();
// Control 202 on the first controller's START; 203 stays without a device.
void map_tarnok_controls();
