/*
 * Registers the picture's fill, sprite and colour as named scene fields.
 */
#include "engine/ui/image.h"

namespace rb {

void Image::describe(Describe<Image>& d) {
    d.field<&Image::fill_amount>("fill_amount");
    d.field<&Image::sprite>("sprite");
    d.field<&Image::color>("color");
}

}  // namespace rb
