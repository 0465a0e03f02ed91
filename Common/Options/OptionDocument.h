// Reading and writing the option documents ("CustomOptions", "UserOptions") in the form every
// program of the system shares: one element per option, in a fixed order, its value in the
// attribute "Value".
//
// COptionReader reads as the loaders always have: the first top-level element is the root,
// whatever its name; each element is searched forward from the one found last, so an element
// standing before its predecessor in the table is not seen, and a missing one leaves its member
// unchanged. Each Read* applies one conversion rule and touches the member only when the rule
// takes the value.
//
// Neither class owns the document; one thread uses them at a time.
#pragma once

#include "Common/Xml/CXMLDocument.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class COptionReader {
 public:
  // Enters the document's first element. IsOpen() is false when there is none.
  explicit COptionReader(CXMLDocument& xml);
  bool IsOpen() const { return m_bOpen; }

  // Moves forward to the next element of that name; false (position kept) when there is none.
  bool Find(const char16_t* name);
  // The found element's "Value"; empty when it has none.
  CString Value() const;

  // Taken for "TRUE"/"FALSE" in any letter case.
  void ReadBool(const char16_t* name, BOOL& member);
  void ReadBool(const char16_t* name, bool& member);
  // Taken whenever the text is not empty (text that is no number gives 0).
  void ReadLong(const char16_t* name, LONG& member);
  void ReadULongLong(const char16_t* name, ULONGLONG& member);
  // Taken as it stands; a missing "Value" gives empty text. False when the element is missing.
  bool ReadText(const char16_t* name, CString& member);

  CXMLDocument& Document() { return m_xml; }

 private:
  CXMLDocument& m_xml;
  bool m_bOpen = false;
};

class COptionWriter {
 public:
  // Starts |xml| anew: the declaration, CR LF, and the root element, entered.
  COptionWriter(CXMLDocument& xml, const char16_t* rootName);

  void AddText(const char16_t* name, const char16_t* value);
  void AddBool(const char16_t* name, BOOL value);
  void AddLong(const char16_t* name, LONG value);
  void AddULongLong(const char16_t* name, ULONGLONG value);
  // An element without value, entered; LeaveElement returns to the root's level.
  void EnterElement(const char16_t* name);
  void LeaveElement();

  CXMLDocument& Document() { return m_xml; }

 private:
  CXMLDocument& m_xml;
};
