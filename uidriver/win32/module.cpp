#include "uidriver/win32/module.h"

#include "uidriver/res/resource_ids.h"

#include <atomic>

namespace {

HINSTANCE g_module = nullptr;
std::atomic<HANDLE> g_context{nullptr};

HANDLE makeManifestContext() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(korvipdu::driverModule(), path, MAX_PATH);
  // A result equal to the buffer size means the path was cut short, so it counts as a failure just
  // like 0.
  if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
  ACTCTXW request = {};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path;
  request.hModule = korvipdu::driverModule();
  request.lpResourceName = MAKEINTRESOURCEW(IDR_ISOLATION_MANIFEST);
  return CreateActCtxW(&request);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    DisableThreadLibraryCalls(module);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // Only on FreeLibrary: at process exit the context goes with the process.
    HANDLE context = g_context.exchange(nullptr);
    if (context != nullptr && context != INVALID_HANDLE_VALUE) ReleaseActCtx(context);
  }
  return TRUE;
}

namespace korvipdu {

HINSTANCE driverModule() { return g_module != nullptr ? g_module : GetModuleHandleW(nullptr); }

void useResourcesOf(HINSTANCE module) { g_module = module; }

std::wstring loadText(UINT id) {
  // With a zero length LoadStringW hands out a pointer into the resource.
  const wchar_t* text = nullptr;
  const int length = LoadStringW(driverModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return {};
  // Text inside a string resource has no terminator, so the returned length must bound the copy.
  return std::wstring(text, static_cast<size_t>(length));
}

HANDLE manifestContext() {
  HANDLE context = g_context.load();
  if (context != nullptr) return context;
  HANDLE made = makeManifestContext();
  HANDLE expected = nullptr;
  if (!g_context.compare_exchange_strong(expected, made)) {
    // Another thread made it first.
    if (made != INVALID_HANDLE_VALUE) ReleaseActCtx(made);
    // The failed exchange has put the winner's handle into expected; that handle may itself be
    // INVALID_HANDLE_VALUE.
    return expected;
  }
  return made;
}

// Activation belongs to the calling thread and is stacked, so scopes must nest and end on the
// thread that opened them.
ManifestScope::ManifestScope() {
  HANDLE context = manifestContext();
  if (context != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(context, &cookie_) != FALSE;
}

ManifestScope::~ManifestScope() {
  if (active_) DeactivateActCtx(0, cookie_);
}

}  // namespace korvipdu
