// The host's folder of stored state (printers, colour profiles): $VELMOPDF_HOME,
// else $XDG_DATA_HOME/velmopdf, else ~/.local/share/velmopdf.
#pragma once

#include <string>

namespace platform {

std::string storeFolder();
// Creates the folder and its parents, readable by the user alone. True when
// the folder exists afterwards.
bool makeFolders(const std::string& path);

}  // namespace platform
