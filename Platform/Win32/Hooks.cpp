// The hook chain: newest first. A call walks a snapshot of the chain, so a hook may unhook itself
// (or set another) while it runs.
#include "Platform/Win32/Hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/WinError.h"

namespace {

struct Hook {
  int kind = WH_CBT;
  HHOOK handle = nullptr;
  HOOKPROC proc = nullptr;
  DWORD threadId = 0;
};

std::mutex g_hooksMutex;    // guards g_hooks and g_hookSerial
std::vector<Hook> g_hooks;  // newest last
ULONG_PTR g_hookSerial = 0;

// Copies the matching hooks newest first by walking g_hooks backwards; thread id 0 matches
// whichever thread asks. Because callers get copies, they run a hook procedure after the mutex is
// released, and that procedure can then set or remove hooks, which takes the same mutex.
std::vector<Hook> ChainOfCurrentThread(int kind) {
  DWORD tid = GetCurrentThreadId();
  std::vector<Hook> chain;
  std::lock_guard lock(g_hooksMutex);
  for (auto it = g_hooks.rbegin(); it != g_hooks.rend(); ++it) {
    if (it->kind == kind && (it->threadId == 0 || it->threadId == tid)) chain.push_back(*it);
  }
  return chain;
}

// Runs just the newest hook. Older ones get their turn when it passes the call on through
// CallNextHookEx, so its answer stands for the whole chain.
LRESULT CallChain(int kind, int code, WPARAM wParam, LPARAM lParam) {
  std::vector<Hook> chain = ChainOfCurrentThread(kind);
  if (chain.empty()) return 0;
  return chain.front().proc(code, wParam, lParam);
}

}  // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (idHook != WH_CBT && idHook != WH_MSGFILTER) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(g_hooksMutex);
  Hook hook;
  hook.kind = idHook;
  // The serial is raised before use and does not drop on removal: the first handle is 0x30002, the
  // next 0x30004, and a removed hook's value does not come back for a later one.
  hook.handle = reinterpret_cast<HHOOK>(0x30000 + 2 * (++g_hookSerial));
  hook.proc = proc;
  hook.threadId = threadId;
  g_hooks.push_back(hook);
  return hook.handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard lock(g_hooksMutex);
  auto it =
      std::find_if(g_hooks.begin(), g_hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == g_hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  g_hooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  int kind = WH_CBT;
  {
    // This lock must end with its scope, since ChainOfCurrentThread locks the same non-recursive
    // mutex.
    std::lock_guard lock(g_hooksMutex);
    auto own = std::find_if(g_hooks.begin(), g_hooks.end(),
                            [&](const Hook& h) { return h.handle == hook; });
    if (own == g_hooks.end()) return 0;
    kind = own->kind;
  }
  std::vector<Hook> chain = ChainOfCurrentThread(kind);
  auto it =
      std::find_if(chain.begin(), chain.end(), [&](const Hook& h) { return h.handle == hook; });
  // With A, B and C set in that order the chain is C, B, A: a call from B runs A, one from A gets
  // 0.
  if (it == chain.end() || ++it == chain.end()) return 0;
  return it->proc(code, wParam, lParam);
}

namespace platform {

LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
  return CallChain(WH_CBT, code, wParam, lParam);
}

}  // namespace platform

BOOL CallMsgFilterW(LPMSG msg, int code) {
  if (msg == nullptr) return FALSE;
  return CallChain(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) != 0 ? TRUE : FALSE;
}
