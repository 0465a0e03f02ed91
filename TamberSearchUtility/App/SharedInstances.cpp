#include "TamberSearchUtility/App/SharedInstances.h"

#include <vector>

#include "Platform/Win32/NamedMutex.h"

namespace {

constexpr const char16_t* kInstanceName = u"TamberSearchUtility";
constexpr std::size_t kCountWord = 0;
constexpr std::size_t kWindowWord = 1;
// A first instance busy in a modal dialog answers only when it is closed: wait for it, bounded.
constexpr DWORD kHandOverTimeoutMs = 10000;

}  // namespace

SharedInstances::SharedInstances() : m_section(kInstanceName, 2) {}

SharedInstances::~SharedInstances() {
  ReleaseProductMutex();
  Leave();
}

LONG SharedInstances::Enter() {
  if (!m_section.IsOpen()) return 1;  // without the section every start is a first one
  m_bCounted = true;
  return ++m_section.Word(kCountWord);
}

void SharedInstances::Leave() {
  if (m_listener) {
    m_listener.reset();
    m_section.Word(kWindowWord) = 0;
  }
  if (m_bCounted) --m_section.Word(kCountWord);
  m_bCounted = false;
}

LONG SharedInstances::OtherInstances() {
  if (!m_bCounted) return 0;
  return m_section.Word(kCountWord).load() - 1;
}

BOOL SharedInstances::HasFirstWindow() {
  return m_section.IsOpen() && m_section.Word(kWindowWord).load() != 0;
}

BOOL SharedInstances::HandOver(const CString& strCommandLine) {
  // The command line without its terminating zero, as UTF-16 (cbData = twice its length).
  const std::u16string text = strCommandLine.GetString();
  std::vector<BYTE> data(text.size() * sizeof(char16_t));
  for (std::size_t i = 0; i < text.size(); ++i) {
    data[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    data[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
  LRESULT answer = 0;
  if (!platform::SendCopyData(kInstanceName, 0, data, kHandOverTimeoutMs, &answer)) return FALSE;
  return answer != 0 ? TRUE : FALSE;
}

void SharedInstances::SetFirstWindow(HWND hWnd) {
  if (!m_section.IsOpen() || m_listener) return;
  auto listener = std::make_unique<platform::CopyDataListener>(kInstanceName, hWnd);
  // Another instance listens already (a second full instance): it stays the first.
  if (!listener->IsListening()) return;
  m_listener = std::move(listener);
  m_section.Word(kWindowWord) = 1;
}

BOOL SharedInstances::HoldProductMutex(const CString& strName) {
  if (strName.IsEmpty()) return FALSE;
  m_hProductMutex = CreateMutexW(nullptr, TRUE, strName);
  return m_hProductMutex != nullptr ? TRUE : FALSE;
}

void SharedInstances::ReleaseProductMutex() {
  if (m_hProductMutex != nullptr) CloseHandle(m_hProductMutex);
  m_hProductMutex = nullptr;
}
