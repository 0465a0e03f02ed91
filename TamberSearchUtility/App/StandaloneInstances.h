// StandaloneInstances: the instance bookkeeping of a desktop search program that sees no other
// process of itself: every start counts as the first, nothing is handed over, and the product
// mutex is only noted. It stands until the program is given the shared instance section and the
// cross-process copy-data channel of the platform layer.
#pragma once

#include "TamberSearchUtility/App/IProgramInstances.h"

class StandaloneInstances : public IProgramInstances {
 public:
  LONG Enter() override { return ++m_count; }
  void Leave() override { --m_count; }
  BOOL HasFirstWindow() override { return m_firstWindow != nullptr; }
  BOOL HandOver(const CString&) override { return FALSE; }
  void SetFirstWindow(HWND hWnd) override { m_firstWindow = hWnd; }
  BOOL HoldProductMutex(const CString&) override { return TRUE; }
  void ReleaseProductMutex() override {}

 private:
  LONG m_count = 0;
  HWND m_firstWindow = nullptr;
};
