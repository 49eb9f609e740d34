#include "ai/ai_pool.h"

#include "ai/ai_interface.h"
#include "core/error.h"

void ai_pool::report_unused_release() { error("Tried to release an unused ai_action"); }

bool ai_pool::refuse_release_while_brains_exist()
{
  if (ai_interface::get_all().empty())
    return false;
  error("Tried to release AI caches when there are AI's still about!");
  return true;
}
