#pragma once

// The rays the hero's target choice has cast since start: one at most per candidate that
// beats the best so far.
unsigned target_choice_rays_cast();
