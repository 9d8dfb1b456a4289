/*
 * Lists the range and the raw value; clamping happens only in current().
 */
#include "kits/bars/progress_bar.h"

namespace rb {

void ProgressBar::describe(Describe<ProgressBar>& d) {
    d.field<&ProgressBar::min>("min");
    d.field<&ProgressBar::max>("max");
    d.field<&ProgressBar::value>("value");
}

}  // namespace rb
