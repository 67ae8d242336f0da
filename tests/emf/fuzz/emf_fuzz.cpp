// libFuzzer target: any bytes as an EMF picture printed through hostgdi, the
// graphics driver and the engine. The reader and the player must refuse the
// picture or print it, never read outside what they own.
#include "emf/emf_print.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "uidriver/host/job_handover.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Setup {
    std::unique_ptr<hostgdi::DriverLibrary> driver;
    // The jobs write this temporary of the process in place, as the driver
    // does for the command: no lock, listing, sync or rename per input, which
    // would keep the target to a few inputs a second.
    platform::FileReplacement output;
    Setup() {
        const char* tmp = std::getenv("TMPDIR");
        const std::string dir = std::string(tmp ? tmp : "/tmp") + "/velmo_emf_fuzz";
        std::system(("mkdir -p '" + dir + "/home'").c_str());
        setenv("VELMOPDF_HOME", (dir + "/home").c_str(), 1);
        if (!output.begin(platform::fromUtf8(dir + "/out.pdf"), platform::ReplaceOptions{false})) std::abort();
        std::string error;
        driver = hostgdi::DriverLibrary::linked(DrvEnableDriver, DrvQueryDriverInfo, DrvDisableDriver, error);
        if (!driver) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    std::string error;
    std::optional<emf::Picture> picture = emf::Picture::parse(std::vector<std::uint8_t>(data, data + size), error);
    if (!picture) return 0;
    emf::PrintRequest request{hostgdi::defaultPrintJob(), {emf::pictureSource(*picture)}, std::nullopt};
    // Every other input on a paper of the table, scaled to fit.
    if (size % 2) request.paper = hostgdi::PageSetup{};
    // At 72 dpi: what the driver draws at device resolution itself (gradients,
    // shrunk copies) costs a seventieth of 600 dpi, through the same code.
    request.job.devmode.dm.dmPrintQuality = 72;
    korvipdu::handOverAtStart(request.job, setup.output.temporary());
    std::vector<emf::PlayReport> reports;
    emf::printPictures(*setup.driver, std::move(request), reports, error);
    return 0;
}
