// velmopdf image FILE... -o OUT.pdf: image files to a PDF document, one page
// per file, each as the engine's image-file conversion makes it.
#include "cli/commands.h"
#include "cli/option_scanner.h"

#include "engine/image/image_file.h"
#include "platform/files.h"
#include "platform/image_decoder.h"

#include <cstdio>

namespace cli {

namespace {

void usage() {
    std::string formats;
    for (const std::string& extension : platform::imageFileExtensions())
        formats += (formats.empty() ? "" : " ") + extension.substr(1);
    std::printf(
        "Usage: velmopdf image FILE... -o OUT.pdf\n"
        "       velmopdf image -o OUT.pdf -- FILE...   (files whose names begin with '-')\n\n"
        "Writes OUT.pdf with one page per image file, in the order given. Each page\n"
        "has the image's size at its own resolution (96 dpi when the file names\n"
        "none) and the image fills it: colour photographs as JPEG at quality 80,\n"
        "small pictures losslessly. Transparent parts show white; of an animation\n"
        "the first frame is shown.\n\n"
        "Title is the first file's name, Author your login name. OUT.pdf is replaced\n"
        "only by the complete document: when a file cannot be read, it stays as it was.\n\n"
        "Formats: %s\n",
        formats.c_str());
}

}  // namespace

int runImage(const Args& args) {
    if (wantsHelp(args)) {
        usage();
        return 0;
    }
    std::vector<WString> images;
    std::string output;
    bool outputAfterOptions = false;  // "-o" given after '--', where it is a file name
    OptionScanner scan(args);
    while (scan.next()) {
        const std::string& a = scan.arg();
        if (!scan.isOption()) {
            outputAfterOptions = outputAfterOptions || (scan.afterOptions() && (a == "-o" || a == "--output"));
            images.push_back(platform::fromUtf8(a));
        } else if (a == "-o" || a == "--output") {
            const auto file = scan.value();
            if (!file) return usageError("image: " + a + " needs a file name");
            if (!output.empty()) return usageError("image: give one output file");
            output = *file;
        } else {
            return usageError("image: unknown option '" + a + "' (see 'velmopdf image --help')");
        }
    }
    if (output.empty() && outputAfterOptions)
        return usageError("image: after '--' every argument is a file name; give -o OUT.pdf before '--'");
    if (images.empty() || output.empty())
        return usageError("image: give the image files and -o OUT.pdf (see 'velmopdf image --help')");
    std::string error;
    if (!korvi::writeImageFiles(images, platform::fromUtf8(output), error)) return fail(error);
    return 0;
}

}  // namespace cli
