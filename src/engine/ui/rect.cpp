/*
 * Registers a widget's rectangle and font size as scene fields.
 */
#include "engine/ui/rect.h"

namespace rb {

void Rect::describe(Describe<Rect>& d) {
    d.field<&Rect::rect>("rect");
    d.field<&Rect::font_size>("font_size");
}

}  // namespace rb
