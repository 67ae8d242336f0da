// The end of a document whose pages go into an existing file, through the
// user-interface driver's Windows save system: the merge library is the one
// in the version-3 driver directory of this build's platform, loaded by path
// as the document event loads it.
//
//   uidriver_end_merge_probe FOLDER [insert]
//
// Writes FOLDER\existing.pdf (2 pages) and the job's new pages,
// FOLDER\new.pdf (1 page), then runs the end of the document of a job whose
// start chose to append them (or insert them), and prints
//   library|PATH             the file it loads
//   notice|merge-failed|...  each message the user would be shown
//   end|1 or 0               the event's result
// The caller checks the files. Exit status 0 when the event ran.
#include "tests/merge/pdf_fixture.h"
#include "uidriver/events/save_flow.h"
#include "uidriver/win32/driver_library.h"
#include "uidriver/win32/save_system.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// The real system (no graphics driver is behind a device context here, and
// the end of a document sends it nothing), with the messages printed.
class ProbeSystem : public korvipdu::WindowsSaveSystem {
 public:
  ProbeSystem() : WindowsSaveSystem(nullptr) {}

  void tell(korvipdu::Notice notice, const WString& path, const WString& other) override {
    const char* name = notice == korvipdu::Notice::MergeFailed        ? "merge-failed"
                       : notice == korvipdu::Notice::MergeUnavailable ? "merge-unavailable"
                                                                      : "other";
    std::printf("notice|%s|%s|%s\n", name, utf8(path).c_str(), utf8(other).c_str());
  }

  void openFile(const WString&) override {}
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

  korvipdu::WritePlan job;
  job.destination = existing;
  job.writePath = added;
  job.mode = argc == 3 ? korvipdu::WriteMode::Insert : korvipdu::WriteMode::Append;

  std::printf("library|%s\n",
              utf8(korvipdu::driverLibraryPath(korvipdu::driverSetFile(korvipdu::DriverSetLibrary::Merge))).c_str());
  ProbeSystem system;
  std::printf("end|%d\n", korvipdu::endDocument(system, job) ? 1 : 0);
  return 0;
}
