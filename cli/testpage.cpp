#include "cli/commands.h"

namespace cli {

int runTestpage(const Args&) { return fail("'testpage' is not available in this build yet"); }

}  // namespace cli
