#include "scriptlib/signal_lib.h"

void register_signal_lib()
{
  new slc_signaller_t("signaller", 4, nullptr);
}
