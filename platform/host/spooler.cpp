// The host's spooler: a folder of printers. Each printer is a folder named
// after it (characters that cannot be in a file name are %XX-escaped) under
// <store>/printers; its stored default device mode is the file "devmode"
// there. The store is $VELMOPDF_HOME, else $XDG_DATA_HOME/velmopdf, else
// ~/.local/share/velmopdf. The printer "VelmoPDF Pro" is created the first
// time the store is used; without a stored device mode the drivers use their
// built-in defaults. Folders the store creates and the stored records are the
// user's alone, since a record may hold document passwords.
#include "platform/spooler.h"

#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/host/store_folder.h"

#include <memory>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
    // Holds the store's lock from beginDevmodeUpdate to the write.
    std::unique_ptr<FileReplacement> update;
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
    return new HostPrinter{folder, nullptr};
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
    // Anything that is not one whole device mode is a damaged record.
    if (size < static_cast<std::int64_t>(sizeof(DEVMODEW)) || size > kMaxDevmodeBytes) return StoredDevmode::Damaged;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (file.read(bytes.data(), static_cast<std::uint32_t>(size)) != size) return StoredDevmode::Failed;
    const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
    if (dm->dmSize < offsetof(DEVMODEW, dmFields) || std::int64_t(dm->dmSize) + dm->dmDriverExtra != size)
        return StoredDevmode::Damaged;
    out = std::move(bytes);
    return StoredDevmode::Found;
}

bool writePrinterDevmode(HANDLE printer, const DEVMODEW& devmode) {
    if (!printer) return false;
    HostPrinter& p = *hostPrinter(printer);
    std::unique_ptr<FileReplacement> replacement = std::move(p.update);
    if (!replacement) {
        replacement = std::make_unique<FileReplacement>();
        // The record may hold document passwords: the user's alone.
        if (!replacement->begin(fromUtf8(devmodePath(p)), ReplaceOptions{true, true, 60000})) return false;
    }
    const std::uint32_t size = std::uint32_t(devmode.dmSize) + devmode.dmDriverExtra;
    File file = File::createAlways(replacement->temporary());
    const bool written = file.isOpen() && file.write(&devmode, size);
    return file.close() && written && replacement->commit();
}

bool beginDevmodeUpdate(HANDLE printer, std::string& error) {
    if (!printer) return false;
    HostPrinter& p = *hostPrinter(printer);
    p.update = std::make_unique<FileReplacement>();
    const std::string path = devmodePath(p);
    if (p.update->begin(fromUtf8(path), ReplaceOptions{true, true, 60000})) return true;
    error = "cannot change '" + path + "': " + p.update->message();
    p.update.reset();
    return false;
}

bool setAsideDamagedDevmode(HANDLE printer, WString& aside) {
    if (!printer) return false;
    const std::string path = devmodePath(*hostPrinter(printer));
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    char stamp[32] = "";
    if (::localtime_r(&now, &tm)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string target = path + ".damaged-" + stamp;
    // Never over an earlier damaged record.
    for (int n = 2; ::access(target.c_str(), F_OK) == 0; ++n) target = path + ".damaged-" + stamp + "-" + std::to_string(n);
    if (std::rename(path.c_str(), target.c_str()) != 0) return false;
    aside = fromUtf8(target);
    return true;
}

}  // namespace platform
