#include "cli/commands.h"

namespace cli {

int runMerge(const Args&) { return fail("'merge' is not available in this build yet"); }

}  // namespace cli
