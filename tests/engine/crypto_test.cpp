#include "engine/pdf/md5.h"

#include <gtest/gtest.h>
