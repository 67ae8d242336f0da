// The printer store of command tests that write their files again and
// again: it says to overwrite them without asking, and to open nothing.
#pragma once

#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <string>

inline void overwriteWithoutAsking(const std::string& store) {
    ASSERT_EQ(testsupport::run("VELMOPDF_HOME=" + testsupport::quote(store) + " " +
                               testsupport::quote(testsupport::buildDir() + "/cli/velmopdf") +
                               " settings set existingFileAction=1 openAfterCreate=0")
                  .exitCode,
              0);
}
