// The engine's exports as the driver calls them. korvicore exports a function
// named ReleaseDC, which is also a user32 function that <windows.h> declares;
// the driver never calls the engine's, so its declaration is renamed here and
// the engine header can sit beside the Windows headers in one translation unit.
#pragma once

#include "platform/wintypes.h"

#define ReleaseDC KorviEngineReleaseDC
#include "engine/api/drawing_calls.h"
#undef ReleaseDC
