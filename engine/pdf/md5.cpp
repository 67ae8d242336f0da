#include "engine/pdf/md5.h"
