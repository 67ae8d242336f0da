// DrvDocumentEvent: GDI's calls at fixed points of a print job, in the
// printing application's process. The start and end of the document are the
// save flow (uidriver/events) over the Windows system; the rest only passes
// the device mode on or answers.
#include "platform/entry_guard.h"
#include "uidriver/entry_points.h"
#include "uidriver/events/save_flow.h"
#include "uidriver/events/saved_documents.h"
#include "uidriver/events/started_jobs.h"
#include "uidriver/win32/save_system.h"

#include <winddiui.h>

#include <optional>

namespace korvipdu {
namespace {

constexpr INT kSuccess = 1;      // DOCUMENTEVENT_SUCCESS
constexpr INT kUnsupported = 0;  // DOCUMENTEVENT_UNSUPPORTED
constexpr INT kFailure = -1;     // DOCUMENTEVENT_FAILURE: cancels the job at its start

// The device mode passed in, handed back through `out`: only when both
// buffers are there and large enough.
bool passDevmode(PDEVMODEW devmode, ULONG outSize, PVOID out) {
  if (out == nullptr || outSize < sizeof(PDEVMODEW)) return false;
  *static_cast<PDEVMODEW*>(out) = devmode;
  return true;
}

INT createDcPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (in == nullptr || inSize < sizeof(DOCEVENT_CREATEDCPRE)) return kFailure;
  return passDevmode(static_cast<DOCEVENT_CREATEDCPRE*>(in)->pdm, outSize, out) ? kSuccess : kFailure;
}

INT resetDcPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (in == nullptr || inSize < sizeof(PDEVMODEW)) return kFailure;
  passDevmode(*static_cast<PDEVMODEW*>(in), outSize, out);
  return kUnsupported;
}

// The application's document name is copied now: its DOCINFOW is its own.
INT startDoc(HDC hdc, ULONG inSize, PVOID in) {
  std::optional<WString> name;
  if (in != nullptr && inSize >= sizeof(DOCINFOW*)) {
    const DOCINFOW* info = *static_cast<DOCINFOW* const*>(in);
    if (info != nullptr && info->lpszDocName != nullptr) name = WString(info->lpszDocName);
  }
  savedDocuments().save(hdc, std::move(name));
  return kSuccess;
}

INT startDocPost(HDC hdc, ULONG inSize, PVOID in) {
  const std::uint32_t jobId =
      in != nullptr && inSize >= sizeof(LONG) ? static_cast<std::uint32_t>(*static_cast<const LONG*>(in)) : 0;
  const std::optional<WString> name = savedDocuments().name(hdc);
  savedDocuments().forget(hdc);
  WindowsSaveSystem system(hdc);
  WritePlan job = startDocument(system, jobId, name);
  if (job.outcome != StartResult::Started) return kFailure;
  startedJobs().keep(hdc, std::move(job));
  return kSuccess;
}

// The end works from what the start decided for this device context's job.
INT endDocPost(HDC hdc) {
  const std::optional<WritePlan> job = startedJobs().take(hdc);
  if (!job) return kFailure;
  WindowsSaveSystem system(hdc);
  return endDocument(system, *job) ? kSuccess : kFailure;
}

}  // namespace
}  // namespace korvipdu

using namespace korvipdu;

extern "C" INT WINAPI DrvDocumentEvent(HANDLE, HDC hdc, INT event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  return velmo::guardEntry<INT>(kFailure, [&]() -> INT {
    switch (event) {
      case DOCUMENTEVENT_CREATEDCPRE:
        return createDcPre(inSize, in, outSize, out);
      case DOCUMENTEVENT_RESETDCPRE:
        return resetDcPre(inSize, in, outSize, out);
      case DOCUMENTEVENT_STARTDOC:
        return startDoc(hdc, inSize, in);
      case DOCUMENTEVENT_ESCAPE:
        return kUnsupported;
      case DOCUMENTEVENT_ENDDOCPOST:
        return endDocPost(hdc);
      case DOCUMENTEVENT_STARTDOCPOST:
        return startDocPost(hdc, inSize, in);
      case DOCUMENTEVENT_ABORTDOC:
      case DOCUMENTEVENT_DELETEDC:
        savedDocuments().forget(hdc);
        startedJobs().forget(hdc);
        return kSuccess;
      case DOCUMENTEVENT_CREATEDCPOST:
      case DOCUMENTEVENT_RESETDCPOST:
      case DOCUMENTEVENT_STARTPAGE:
      case DOCUMENTEVENT_ENDPAGE:
      case DOCUMENTEVENT_ENDDOC:
        return kSuccess;
      default:
        return kUnsupported;
    }
  });
}
