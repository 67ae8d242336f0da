// velmopdf image FILE... -o OUT.pdf: image files to a PDF document, a page
// per picture, each as the engine's image-file conversion makes it.
#include "cli/commands.h"
#include "cli/option_scanner.h"
#include "cli/printer.h"

#include "common/string_pool.h"
#include "engine/image/image_file.h"
#include "platform/files.h"
#include "platform/image_decoder.h"

#include <cstdio>

namespace cli {

namespace {

// The formats line is built from the decoder's own extension list, so the help follows what the
// decoder offers. Each entry loses its first character and is joined with a space, so ".png" and
// ".gif" would give "png gif". An entry must hold at least one character, because substr(1) throws
// on an empty string.
void usage() {
    std::string formats;
    for (const std::string& extension : platform::imageFileExtensions())
        formats += (formats.empty() ? "" : " ") + extension.substr(1);
    std::printf(
        "Usage: velmopdf image [--jpeg-quality N] [--first-page] [--pdfa 1b|2b|3b] FILE... -o OUT.pdf\n"
        "       velmopdf image [--jpeg-quality N] [--first-page] [--pdfa 1b|2b|3b] -o OUT.pdf -- FILE...\n"
        "                                  (for files whose names begin with '-')\n\n"
        "Writes OUT.pdf with a page for every picture of the image files, in the\n"
        "order given: every page of a TIFF file and every frame of a GIF or WebP\n"
        "animation. Each page has the picture's size at its own resolution (96 dpi\n"
        "when the file names none), turned upright as the file says, and the picture\n"
        "fills it in the colours of its embedded profile (CMYK without one in the\n"
        "settings' CMYK profile). Transparent parts show white.\n\n"
        "Pictures are kept as their files keep them: exact pixels stay exact (black\n"
        "and white as CCITT Group 4), a JPEG file is copied unchanged, and other\n"
        "photographs are coded as JPEG at quality 90.\n\n"
        "  --jpeg-quality N   code every picture again as colour JPEG at quality N\n"
        "                     (1 to 100), JPEG files included; pictures of 64 pixels\n"
        "                     or less one way losslessly (as the image-file export does)\n"
        "  --first-page       only the first picture of each file\n"
        "  --pdfa LEVEL       the file claims PDF/A-1b, -2b or -3b (1b, 2b or 3b): it\n"
        "                     carries metadata and an sRGB output intent, PDF/A-1b is\n"
        "                     PDF 1.4; a picture the level cannot hold fails the command\n\n"
        "Title is the first file's name, Author your login name. OUT.pdf is replaced\n"
        "only by the complete document: when a file cannot be read, it stays as it was.\n"
        "What a file's damage made the decoder mend is reported as a warning.\n\n"
        "Formats: %s\n",
        formats.c_str());
}

// The length and digit checks come first so that std::stoi can neither throw nor overflow: at most
// three digits reach it, and a sign or a space is refused. "007" gives 7, while "0" and "101"
// convert and then fail the range test. In that last case quality has already been overwritten, so
// a caller must not use it after false.
bool parseQuality(const std::string& text, int& quality) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    quality = std::stoi(text);
    return quality >= 1 && quality <= 100;
}

}  // namespace

int runImage(const Args& args) {
    if (wantsHelp(args)) {
        usage();
        return 0;
    }
    std::vector<WString> images;
    std::string output;
    korvi::ImageFileOptions options;
    bool outputAfterOptions = false;  // "-o" given after '--', where it is a file name
    OptionScanner scan(args);
    while (scan.next()) {
        const std::string& a = scan.arg();
        if (!scan.isOption()) {
            // Remembered only to choose a better message below. With an output already given
            // before '--', a picture file really named "-o" is accepted like the others.
            outputAfterOptions = outputAfterOptions || (scan.afterOptions() && (a == "-o" || a == "--output"));
            images.push_back(platform::fromUtf8(a));
        } else if (a == "--pdfa") {
            const auto level = scan.value();
            // A missing value and an unknown level both become 0 and share one error. "2b" becomes
            // 2 and is cast straight to the enumeration, so these numbers have to stay in step
            // with the values of korvi::ArchiveLevel.
            const int found = !level ? 0 : *level == "1b" ? 1 : *level == "2b" ? 2 : *level == "3b" ? 3 : 0;
            if (!found) return usageError("image: --pdfa takes 1b, 2b or 3b");
            options.archive = static_cast<korvi::ArchiveLevel>(found);
        } else if (a == "-o" || a == "--output") {
            const auto file = scan.value();
            if (!file) return usageError("image: " + a + " needs a file name");
            // An empty string stands for "not given yet", so an empty name after -o does not count
            // as an output and ends in the usage error after the loop.
            if (!output.empty()) return usageError("image: give one output file");
            output = *file;
        } else if (a == "--jpeg-quality") {
            const auto value = scan.value();
            if (!value || !parseQuality(*value, options.jpegQuality))
                return usageError("image: --jpeg-quality needs a quality from 1 to 100");
        } else if (a == "--first-page") {
            options.allPictures = false;
        } else {
            return usageError("image: unknown option '" + a + "' (see 'velmopdf image --help')");
        }
    }
    // Tested before the general check, which would also catch this case but would not tell the
    // user that '--' turned -o into a file name.
    if (output.empty() && outputAfterOptions)
        return usageError("image: after '--' every argument is a file name; give -o OUT.pdf before '--'");
    if (images.empty() || output.empty())
        return usageError("image: give the image files and -o OUT.pdf (see 'velmopdf image --help')");
    // CMYK pictures without a profile of their own take the settings' one.
    velmocommon::DriverDevmode settings;
    // Settings that cannot be loaded do not stop this command, unlike runPrint: cmykProfile then
    // keeps the default it has in ImageFileOptions.
    if (loadStoredSettings(settings))
        options.cmykProfile = velmocommon::poolAnsiString(settings.settings, velmocommon::PoolEntry::CmykProfile);
    std::string error;
    std::vector<std::string> warnings;
    const bool written = korvi::writeImageFiles(images, platform::fromUtf8(output), options, error, &warnings);
    // Warnings are printed before the result is looked at, so those gathered ahead of a failure
    // still reach the user, followed by the error line.
    for (const std::string& warning : warnings) std::fprintf(stderr, "velmopdf: warning: %s\n", warning.c_str());
    if (!written) return fail(error);
    return 0;
}

}  // namespace cli
