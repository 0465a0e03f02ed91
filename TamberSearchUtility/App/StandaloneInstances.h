// StandaloneInstances: the instance bookkeeping of a desktop search program that sees no other
// process of itself (tests of one instance): every start counts as the first, nothing is handed
// over, and the product mutex is only noted. The program itself uses SharedInstances.
#pragma once

#include "TamberSearchUtility/App/IProgramInstances.h"

class StandaloneInstances : public IProgramInstances {
 public:
  LONG Enter() override { return ++m_count; }
  void Leave() override { --m_count; }
  LONG OtherInstances() override { return m_count > 0 ? m_count - 1 : 0; }
  BOOL HasFirstWindow() override { return m_firstWindow != nullptr; }
  BOOL HandOver(const CString&) override { return FALSE; }
  void SetFirstWindow(HWND hWnd) override { m_firstWindow = hWnd; }
  BOOL HoldProductMutex(const CString&) override { return TRUE; }
  void ReleaseProductMutex() override {}

 private:
  LONG m_count = 0;
  HWND m_firstWindow = nullptr;
};
