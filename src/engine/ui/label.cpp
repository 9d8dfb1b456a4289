/*
 * Ties a label's text, colour and alignment to their scene names.
 */
#include "engine/ui/label.h"

namespace rb {

void Label::describe(Describe<Label>& d) {
    d.field<&Label::text>("text");
    d.field<&Label::color>("color");
    d.field<&Label::align>("align");
}

}  // namespace rb
