#include "cli/commands.h"

namespace cli {

int runCaps(const Args&) { return fail("'caps' is not available in this build yet"); }

}  // namespace cli
