// Stands in for OLE Automation's BSTR (SysAllocString and friends): a UTF-16 text with its byte
// length stored just before it and a terminator after it. Does not cache freed strings.
#pragma once

#include "Platform/Win32/WinTypes.h"

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// A copy of a zero-terminated text; null for a null text or when memory is short.
BSTR SysAllocString(const OLECHAR* text);
// `length` units of `text` (or zeros when `text` is null) plus a terminator.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Length in UTF-16 units; 0 for a null BSTR.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
