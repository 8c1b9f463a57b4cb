#pragma once
// Screen width, scale factors and placement of controls for screens smaller than the design.
#include "platform/library.h"

namespace vestrano {

void HoleAufloesung(Library& library, int16_t designWidth);

// Places one control; a length of 0 scales the present value and snaps it to whole pixels.
// The control reference is released before the call returns.
void PosObjekt(Library& library, ObjectRef& control, float height, float left, float top, float width,
               Bool16 scaleFont, int16_t minimumFontSize, int16_t designWidth, int16_t designTwipsPerPixelX,
               int16_t designTwipsPerPixelY, Bool16 keepAlignment);

// A length in twips rounded down to whole screen pixels; 0 and a report when out of range.
int16_t KorrekturTwipPix(Library& library, float length, Bool16 horizontal, int16_t designWidth,
                         int16_t designTwipsPerPixelX, int16_t designTwipsPerPixelY);

}  // namespace vestrano
