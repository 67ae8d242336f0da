#include "engine/pdf/rc4.h"
