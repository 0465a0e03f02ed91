// A text one thread writes while others read it: the error texts of a run, which the archiving
// thread sets and clears, the user-interface thread looks at when a run ends and the status
// dialog's worker shows. Every access takes the text's own mutex; readers get a copy, never a
// reference that a writer could change under them.
#pragma once

#include <mutex>

#include "Platform/Win32/CString.h"

class CGuardedText {
 public:
  CString Get() const {
    std::lock_guard lock(m_textMutex);
    return m_strText;
  }
  void Set(const CString& strText) {
    std::lock_guard lock(m_textMutex);
    m_strText = strText;
  }
  void Empty() { Set(CString()); }
  bool IsEmpty() const {
    std::lock_guard lock(m_textMutex);
    return m_strText.IsEmpty();
  }

 private:
  mutable std::mutex m_textMutex;  // guards m_strText
  CString m_strText;
};
