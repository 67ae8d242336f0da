// The text entry of the table. Until it turns the engine's calls into PDF it
// draws nothing and answers FALSE, the interface's "not handled".
#include "gfxdriver/driver_device.h"

extern "C" {

BOOL APIENTRY DrvTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return FALSE;
}

}  // extern "C"
