// Companion of ddrawint.h here: <winddi.h> includes the Direct3D driver header
// of the driver kit; nothing of it is needed by a printer driver.
#pragma once
