// The end of a document whose pages go into an existing file, through the
// user-interface driver's Windows save system: the merge library is the one
// in the version-3 driver directory of this build's platform, loaded by path
// as the document event loads it.
//
//   uidriver_end_merge_probe FOLDER [insert]
//
// Writes FOLDER\existing.pdf (2 pages) and the job's new pages,
// FOLDER\new.pdf (1 page), then runs the end of the document with the
// settings the graphics driver hands back (append, or insert), and prints
//   library|PATH             the file it loads
//   notice|merge-failed|...  each message the user would be shown
//   end|1 or 0               the event's result
// The caller checks the files. Exit status 0 when the event ran.
#include "common/driver_devmode.h"
#include "common/driver_escapes.h"
#include "common/string_pool.h"
#include "tests/merge/pdf_fixture.h"
#include "uidriver/events/save_flow.h"
#include "uidriver/win32/driver_library.h"
#include "uidriver/win32/save_system.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using velmocommon::DriverDevmode;

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// The real system, but the escapes answer with the job's settings (no
// graphics driver behind a device context here) and the messages are printed.
class ProbeSystem : public korvipdu::WindowsSaveSystem {
 public:
  explicit ProbeSystem(const DriverDevmode& devmode) : WindowsSaveSystem(nullptr), devmode_(devmode) {}

  int escape(std::uint32_t code, const void*, std::uint32_t, void* out, std::uint32_t outSize) override {
    if (code != velmocommon::ESC_GET_SETTINGS || out == nullptr || outSize < sizeof devmode_) return 0;
    std::memcpy(out, &devmode_, sizeof devmode_);
    return 1;
  }

  void tell(korvipdu::Notice notice, const WString& path, const WString& other) override {
    const char* name = notice == korvipdu::Notice::MergeFailed        ? "merge-failed"
                       : notice == korvipdu::Notice::MergeUnavailable ? "merge-unavailable"
                                                                      : "other";
    std::printf("notice|%s|%s|%s\n", name, utf8(path).c_str(), utf8(other).c_str());
  }

  void openFile(const WString&) override {}

 private:
  DriverDevmode devmode_;
};

bool writeFile(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::wstring(argv[2]) != L"insert")) {
    std::fprintf(stderr, "usage: uidriver_end_merge_probe FOLDER [insert]\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  const std::wstring existing = folder + L"\\existing.pdf", added = folder + L"\\new.pdf";
  if (!writeFile(existing, fixture::simpleDocument(2)) || !writeFile(added, fixture::simpleDocument(1))) {
    std::fprintf(stderr, "cannot write the inputs into %s\n", utf8(folder).c_str());
    return 1;
  }

  DriverDevmode devmode;
  velmocommon::BuildDefaultDevmode(devmode);
  devmode.settings.existingFileAction = static_cast<std::uint8_t>(
      argc == 3 ? velmocommon::ExistingFileAction::Insert : velmocommon::ExistingFileAction::Append);
  devmode.settings.openAfterCreate = 0;
  if (!velmocommon::setPoolString(devmode.settings, velmocommon::PoolEntry::DestinationPath, existing) ||
      !velmocommon::setPoolString(devmode.settings, velmocommon::PoolEntry::WritePath, added)) {
    std::fprintf(stderr, "the paths do not fit the settings record\n");
    return 1;
  }

  std::printf("library|%s\n",
              utf8(korvipdu::driverLibraryPath(korvipdu::driverSetFile(korvipdu::DriverSetLibrary::Merge))).c_str());
  ProbeSystem system(devmode);
  std::printf("end|%d\n", korvipdu::endDocument(system) ? 1 : 0);
  return 0;
}
