// The road of one print job: the engine handle is created at the first page,
// each page is begun and ended, and the file is finished at the end of the
// document. A job whose file cannot be created or written fails.
#include "common/archive_choice.h"
#include "common/driver_devmode.h"
#include "common/driver_escapes.h"
#include "common/string_pool.h"
#include "gfxdriver/driver_device.h"
#include "platform/entry_guard.h"
#include "platform/fixed_string.h"

#include <algorithm>
#include <cstring>

using velmocommon::ArchiveChoice;
using velmocommon::DriverSettings;
using velmocommon::PdfaConformance;
using velmocommon::archiveChoice;
using velmocommon::archiveNotes;
using velmocommon::pdfaName;
using velmocommon::PoolEntry;
using velmocommon::kSecurityBlockOffset;
using velmocommon::kSecurityBlockSize;
using velmocommon::poolAnsiString;
using velmocommon::poolList;

namespace api = korvi::api;

namespace korvipdf {

namespace {

// The attachment paths as the engine takes them: each with its terminator,
// then an empty string.
std::basic_string<KORVI_WCHAR> attachmentList(const DriverSettings& s) {
    std::basic_string<KORVI_WCHAR> list;
    for (const WString& path : poolList(s, PoolEntry::Attachments)) {
        list.append(path.begin(), path.end());
        list.push_back(0);
    }
    list.push_back(0);
    return list;
}

// PDF 1.5 for object streams and JPEG 2000 images, 1.4 otherwise; PDF/A-1
// is PDF 1.4, whatever the settings ask.
int versionMinor(const DriverSettings& s, const ArchiveChoice& archive) {
    if (archive.claimed == PdfaConformance::A1b) return 4;
    return s.ultraCompression != 0 || velmocommon::asksJpeg2000(s) ? 5 : 4;
}

// Claims the level the settings choose; what that changed, or why the
// file claims less, goes into the device's notes.
void claimArchiveLevel(DriverDevice& device, const ArchiveChoice& archive) {
    std::vector<std::string> notes = archiveNotes(archive);
    if (archive.claimed != PdfaConformance::None) {
        char reason[256] = {};
        const auto level = static_cast<std::int32_t>(archive.claimed);
        if (api::claimArchiveLevel(device.engine, level, reason, sizeof reason))
            device.archiveLevel = static_cast<std::uint8_t>(level);
        else
            notes.insert(notes.begin(), std::string("the file is not ") + pdfaName(archive.claimed) + ": " + reason);
    }
    for (const std::string& note : notes) device.archiveNotes += note + "\n";
}

// The attachments the engine left out, kept for the job's end.
void keepLeftOutAttachments(DriverDevice& device) {
    // The pool holds the paths: the list of those left out fits in twice its size.
    std::u16string leftOut(velmocommon::kStringPoolSize, u'\0');
    api::leftOutAttachments(device.engine, reinterpret_cast<KORVI_WCHAR*>(leftOut.data()),
                            static_cast<int32_t>(leftOut.size()));
    // Each entry and its NUL, up to the empty one that ends the list.
    std::size_t end = 0;
    while (end < leftOut.size() && leftOut[end] != 0) end = leftOut.find(u'\0', end) + 1;
    leftOut.resize(end);
    device.leftOutAttachments = std::move(leftOut);
}

void openEngine(DriverDevice& device) {
    const DriverSettings& s = device.settings->settings;
    device.engineOpen = true;
    // The engine writes the job's file beside the destination the document
    // information names; without one the engine stays closed and every page
    // of the job fails, the cause kept for the job's end.
    DocInfoBlock info = device.documentInfo;
    if (!planJobFile(device.jobFile, velmo::readSlot<WString>(info.writePath), device.failureReason)) return;
    velmo::writeSlot(info.writePath, device.jobFile.path());
    const std::string rgbProfile = poolAnsiString(s, PoolEntry::RgbProfile);
    const std::string cmykProfile = poolAnsiString(s, PoolEntry::CmykProfile);
    const auto* security = reinterpret_cast<const SecurityRecord*>(
        reinterpret_cast<const unsigned char*>(&s) + kSecurityBlockOffset);
    const ArchiveChoice archive = archiveChoice(s);
    device.engine = api::openDocument(&info, 1, versionMinor(s, archive), static_cast<int32_t>(device.jobId),
                                      s.colorSpace, s.renderingIntent, rgbProfile.c_str(), cmykProfile.c_str(),
                                      security, archive.objectStreamsOff ? 0 : s.ultraCompression);
    if (!device.engine) return;
    claimArchiveLevel(device, archive);
    if (archive.attachmentsLeftOut) {
        // Told at the job's end as any other attachment left out.
        for (const WString& path : poolList(s, PoolEntry::Attachments)) {
            device.leftOutAttachments += static_cast<char16_t>(velmocommon::AttachmentProblem::ArchiveLevel);
            device.leftOutAttachments.append(path.begin(), path.end());
            device.leftOutAttachments += u'\0';
        }
        return;
    }
    api::setAttachments(device.engine, attachmentList(s).c_str());
    keepLeftOutAttachments(device);
}

// Why the engine's document failed, kept for the job's end.
void keepFailureReason(DriverDevice& device) {
    char reason[256] = {};
    if (device.failureReason.empty() && api::failureReason(device.engine, reason, sizeof reason))
        device.failureReason = reason;
}

void clearPageState(DriverDevice& device) {
    device.block.reset();
    device.pageOpen = false;
    // An exclusive-or transfer left unpaired must not turn the next page's
    // fills into clip paths.
    device.xorClipMode = false;
}

}  // namespace

static_assert(sizeof(SecurityRecord) == kSecurityBlockSize);

bool finishJobFile(DriverDevice& device) {
    if (!device.engineOpen) return true;
    // The engine tells whether every byte reached the file, and why not; a job
    // whose file could not be created or completed must not end as a success.
    char reason[256] = {};
    const bool complete = device.engine && api::finishDocument(device.engine, reason, sizeof reason) != 0;
    if (!complete && device.failureReason.empty())
        device.failureReason = device.engine ? reason : "the job's file could not be created";
    device.engine = nullptr;
    device.engineOpen = false;
    std::string why;
    if (settleJobFile(device.jobFile, complete, why)) return true;
    if (device.failureReason.empty()) device.failureReason = why;
    return false;
}

}  // namespace korvipdf

// The entry points are C functions of the global namespace.
using namespace korvipdf;

extern "C" {

BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR, DWORD dwJobId) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        DriverDevice* device = deviceOf(pso);
        if (!device) return FALSE;
        device->jobId = dwJobId;
        device->failureReason.clear();
        device->jobFile.keptPages.clear();
        device->archiveLevel = 0;
        device->archiveNotes.clear();
        device->leftOutAttachments.clear();
        return TRUE;
    });
}

BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        DriverDevice* device = deviceOf(pso);
        if (!device) return FALSE;
        if (!device->engineOpen) openEngine(*device);
        // No file: every page of the job fails, and the graphics engine aborts it.
        if (!device->engine) return FALSE;
        if (device->pageOpen) return TRUE;
        const PageGeometry geometry = deviceGeometry(*device);
        if (!api::beginPage(device->engine, geometry.widthPoints(), geometry.heightPoints())) return FALSE;
        device->pageOpen = true;
        return TRUE;
    });
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        DriverDevice* device = deviceOf(pso);
        if (!device) return FALSE;
        clearPageState(*device);
        if (api::endPage(device->engine)) return TRUE;
        keepFailureReason(*device);
        return FALSE;
    });
}

// An aborted document is finished like any other: its pages so far make a file.
BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        DriverDevice* device = deviceOf(pso);
        if (!device) return FALSE;
        if (!device->engineOpen) return TRUE;
        if (device->pageOpen) {
            clearPageState(*device);
            api::endPage(device->engine);
        }
        return finishJobFile(*device) ? TRUE : FALSE;
    });
}

}  // extern "C"
