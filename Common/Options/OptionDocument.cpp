// COptionReader and COptionWriter: the element-per-option form of the option documents.
#include "Common/Options/OptionDocument.h"

#include "Common/Options/OptionValues.h"

namespace {
// Stores each option as an element with its text in one attribute. On reading, Find moves the
// position and Value reads the element found there, so Value belongs after a successful Find. On
// writing, the typed Add methods format their value and pass it through AddText.
constexpr const char16_t* kValue = u"Value";
}

COptionReader::COptionReader(CXMLDocument& xml) : m_xml(xml) {
  m_xml.ResetPositions();
  // When there is no root to enter, Find fails for each name and the Read methods leave their
  // members unchanged.
  m_bOpen = m_xml.FindElement() && m_xml.EnterElement();
}

bool COptionReader::Find(const char16_t* name) { return m_bOpen && m_xml.FindElement(name); }

CString COptionReader::Value() const { return m_xml.GetAttribute(kValue); }

void COptionReader::ReadBool(const char16_t* name, BOOL& member) {
  if (Find(name)) COptionValues::StringToBool(Value(), member);
}

void COptionReader::ReadBool(const char16_t* name, bool& member) {
  // Starts from the current flag, so text that is not taken, such as "yes", leaves it as it was.
  BOOL value = member ? TRUE : FALSE;
  ReadBool(name, value);
  member = value != FALSE;
}

void COptionReader::ReadLong(const char16_t* name, LONG& member) {
  if (Find(name)) COptionValues::StringToLong(Value(), member);
}

void COptionReader::ReadULongLong(const char16_t* name, ULONGLONG& member) {
  if (Find(name)) COptionValues::StringToULongLong(Value(), member);
}

bool COptionReader::ReadText(const char16_t* name, CString& member) {
  if (!Find(name)) return false;
  member = Value();
  return true;
}

COptionWriter::COptionWriter(CXMLDocument& xml, const char16_t* rootName) : m_xml(xml) {
  m_xml.SetDocument(u"<?xml version=\"1.0\"?>\r\n");
  m_xml.AddElement(rootName);
  // Entering the root makes the options added next its children; the caller leaves it when done.
  m_xml.EnterElement();
}

void COptionWriter::AddText(const char16_t* name, const char16_t* value) {
  m_xml.AddElement(name);
  m_xml.SetAttribute(kValue, value ? value : u"");
}

void COptionWriter::AddBool(const char16_t* name, BOOL value) {
  AddText(name, COptionValues::BoolText(value));
}

void COptionWriter::AddLong(const char16_t* name, LONG value) {
  AddText(name, COptionValues::LongText(value));
}

void COptionWriter::AddULongLong(const char16_t* name, ULONGLONG value) {
  AddText(name, COptionValues::ULongLongText(value));
}

void COptionWriter::EnterElement(const char16_t* name) {
  // Needs a matching LeaveElement, or later options would be nested inside this element.
  m_xml.AddElement(name);
  m_xml.EnterElement();
}

void COptionWriter::LeaveElement() { m_xml.LeaveElement(); }
