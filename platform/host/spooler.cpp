// The host's spooler: a folder of printers. Each printer is a folder named
// after it (characters that cannot be in a file name are %XX-escaped) under
// <store>/printers; its stored default device mode is the file "devmode"
// there. The store is $VELMOPDF_HOME, else $XDG_DATA_HOME/velmopdf, else
// ~/.local/share/velmopdf. The printer "VelmoPDF Pro" is created the first
// time the store is used; without a stored device mode the drivers use their
// built-in defaults. Folders the store creates and the stored records are the
// user's alone, since a record may hold document passwords.
#include "platform/spooler.h"

#include "platform/files.h"
#include "platform/host/store_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kDefaultPrinter[] = "VelmoPDF Pro";
// A device mode is at most two 16-bit sizes long.
constexpr std::int64_t kMaxDevmodeBytes = 2 * 65535;

struct HostPrinter {
    std::string folder;
};

std::string folderName(WStringView printer) {
    std::string utf8 = toUtf8(printer);
    std::string out;
    for (unsigned char c : utf8) {
        if (c < 0x20 || c == '/' || c == '\\' || c == '%' || c == 0x7F) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    // "." and ".." name folders that are not printers.
    if (out.find_first_not_of('.') == std::string::npos)
        for (std::size_t i = 0; i < out.size(); i += 3) out.replace(i, 1, "%2E");
    return out;
}

std::string printersFolder() { return storeFolder() + "/printers"; }

// Creates the store with its one printer on first use.
bool ensureStore() {
    return makeFolders(printersFolder() + "/" + folderName(fromUtf8(kDefaultPrinter)));
}

HostPrinter* hostPrinter(HANDLE printer) { return static_cast<HostPrinter*>(printer); }

std::string devmodePath(const HostPrinter& p) { return p.folder + "/devmode"; }

}  // namespace

HANDLE openPrinter(WStringView name, bool) {
    if (name.empty() || !ensureStore()) return nullptr;
    std::string folder = printersFolder() + "/" + folderName(name);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    return new HostPrinter{folder};
}

void closePrinter(HANDLE printer) { delete hostPrinter(printer); }

StoredDevmode readPrinterDevmode(HANDLE printer, std::vector<std::uint8_t>& out) {
    if (!printer) return StoredDevmode::Failed;
    const std::string path = devmodePath(*hostPrinter(printer));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? StoredDevmode::None : StoredDevmode::Failed;
    File file = File::openRead(fromUtf8(path));
    std::int64_t size = file.size();
    if (!file.isOpen() || size < 0) return StoredDevmode::Failed;
    // Anything that is not one whole device mode is not a stored device mode.
    if (size < static_cast<std::int64_t>(sizeof(DEVMODEW)) || size > kMaxDevmodeBytes) return StoredDevmode::None;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (file.read(bytes.data(), static_cast<std::uint32_t>(size)) != size) return StoredDevmode::Failed;
    const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
    if (dm->dmSize < offsetof(DEVMODEW, dmFields) || std::int64_t(dm->dmSize) + dm->dmDriverExtra != size)
        return StoredDevmode::None;
    out = std::move(bytes);
    return StoredDevmode::Found;
}

bool writePrinterDevmode(HANDLE printer, const DEVMODEW& devmode) {
    if (!printer) return false;
    const std::string path = devmodePath(*hostPrinter(printer));
    const std::string temp = path + ".new-" + std::to_string(::getpid());
    const std::uint32_t size = std::uint32_t(devmode.dmSize) + devmode.dmDriverExtra;
    {
        File file = File::createAlways(fromUtf8(temp));
        // Readable by the user alone, before any byte of a password is written.
        bool written = file.isOpen() && ::chmod(temp.c_str(), 0600) == 0 && file.write(&devmode, size);
        if (!file.close() || !written) {
            deleteFile(fromUtf8(temp));
            return false;
        }
    }
    if (!replaceFile(fromUtf8(temp), fromUtf8(path))) {
        deleteFile(fromUtf8(temp));
        return false;
    }
    return true;
}

}  // namespace platform
