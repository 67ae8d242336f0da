#include "cli/commands.h"

namespace cli {

int runSettings(const Args&) { return fail("'settings' is not available in this build yet"); }

}  // namespace cli
