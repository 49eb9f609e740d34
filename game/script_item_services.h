#pragma once

// Gives the gun, item and scanner script libraries their hold on the items.
void hook_up_item_services();
