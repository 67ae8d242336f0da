#include "engine/pdf/standard_security.h"
