#include "ui/interface_widget.h"

interface_widget::interface_widget()
    : widget("interface", nullptr, 0.0f, 0.0f),
      score_text(new text_widget("style_score", this, 0.0f, 0.0f, 1.0f, stringx(""), stringx(text_font_name()), 0.0f))
{
  show();
}
