// The tables of option fields: one row per element of an option document, naming the element,
// the member that holds its value, its kind (how the value is written and which load rule reads
// it) and its default. Saving, loading, the defaults and deep copies all walk the same rows, in
// document order, so each field of an option set is said once.
//
// A row whose member is no single value (the folder selection, junk-name lists, the toolbar
// place) carries its own steps; a row may be read when present yet never written (the link
// members). The tables are built once and only read afterwards; the walks take no lock.
#pragma once

#include <initializer_list>
#include <type_traits>
#include <variant>
#include <vector>

#include "Common/Options/OptionDocument.h"
#include "Common/Options/OptionValues.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace option_fields {

// A member's default: none (the walk leaves the member alone), a fixed value, or a value made
// when the defaults are set (today's date, the documents folder).
template <class T>
class Default {
 public:
  Default() = default;
  Default(T value) : m_value(std::move(value)), m_bSet(true) {}
  Default(T (*make)()) : m_make(make), m_bSet(make != nullptr) {}

  bool IsSet() const { return m_bSet; }
  T Value() const { return m_make ? m_make() : m_value; }

 private:
  T m_value{};
  T (*m_make)() = nullptr;
  bool m_bSet = false;
};

// When a read value is taken (the member is left as it is otherwise).
enum class ReadRule {
  Any,          // whenever the conversion takes the text
  AboveZero,    // only a value above 0
  UpToDefault,  // 1 up to the default; 0, larger values and text that is no number give the default
};

template <class Owner>
struct BoolValue {  // "TRUE"/"FALSE"
  BOOL Owner::*member;
  Default<BOOL> fallback;
};
template <class Owner>
struct FlagValue {  // "TRUE"/"FALSE" held in a bool
  bool Owner::*member;
};
template <class Owner>
struct LongValue {  // signed decimal
  LONG Owner::*member;
  Default<LONG> fallback;
  ReadRule rule;
};
template <class Owner>
struct ULongLongValue {  // unsigned decimal
  ULONGLONG Owner::*member;
  Default<ULONGLONG> fallback;
  ReadRule rule;
};
template <class Owner>
struct TextValue {  // the text as it stands
  CString Owner::*member;
  Default<CString> fallback;
};
// A field of its own form; each step may be null (nothing to do for it).
template <class Owner>
struct OwnForm {
  void (*write)(COptionWriter& writer, const char16_t* element, const Owner& owner);
  void (*read)(COptionReader& reader, const char16_t* element, Owner& owner);
  void (*copy)(Owner& to, const Owner& from);
  void (*reset)(Owner& owner);
};

template <class Owner>
struct OptionField {
  const char16_t* element;
  std::variant<BoolValue<Owner>, FlagValue<Owner>, LongValue<Owner>, ULongLongValue<Owner>,
               TextValue<Owner>, OwnForm<Owner>>
      value;
  bool bWritten = true;  // false: read when present, never written
};

template <class Owner>
using OptionTable = std::vector<OptionField<Owner>>;

// The row makers; |Owner| is fixed so that members of a base class are taken as the owner's.
template <class Owner>
struct Rows {
  static OptionField<Owner> Bool(const char16_t* element, BOOL Owner::*member,
                                 Default<BOOL> fallback = {}) {
    return {element, BoolValue<Owner>{member, fallback}};
  }
  static OptionField<Owner> Flag(const char16_t* element, bool Owner::*member) {
    return {element, FlagValue<Owner>{member}};
  }
  static OptionField<Owner> Long(const char16_t* element, LONG Owner::*member,
                                 Default<LONG> fallback = {}, ReadRule rule = ReadRule::Any) {
    return {element, LongValue<Owner>{member, fallback, rule}};
  }
  static OptionField<Owner> ULongLong(const char16_t* element, ULONGLONG Owner::*member,
                                      Default<ULONGLONG> fallback = {},
                                      ReadRule rule = ReadRule::Any) {
    return {element, ULongLongValue<Owner>{member, fallback, rule}};
  }
  static OptionField<Owner> Text(const char16_t* element, CString Owner::*member,
                                 Default<CString> fallback = {}) {
    return {element, TextValue<Owner>{member, fallback}};
  }
  static OptionField<Owner> Own(const char16_t* element, OwnForm<Owner> form) {
    return {element, form};
  }
  // The same row, read when present and never written.
  static OptionField<Owner> ReadOnly(OptionField<Owner> row) {
    row.bWritten = false;
    return row;
  }
  // Runs of rows, one after the other, as one table.
  static OptionTable<Owner> Join(std::initializer_list<OptionTable<Owner>> runs) {
    OptionTable<Owner> table;
    for (const OptionTable<Owner>& run : runs) table.insert(table.end(), run.begin(), run.end());
    return table;
  }
};

template <class... Steps>
struct Overloaded : Steps... {
  using Steps::operator()...;
};
template <class... Steps>
Overloaded(Steps...) -> Overloaded<Steps...>;

template <class Owner>
void WriteFields(COptionWriter& writer, const Owner& owner, const OptionTable<Owner>& table) {
  for (const OptionField<Owner>& row : table) {
    if (!row.bWritten) continue;
    const char16_t* element = row.element;
    std::visit(
        Overloaded{
            [&](const BoolValue<Owner>& f) { writer.AddBool(element, owner.*f.member); },
            [&](const FlagValue<Owner>& f) { writer.AddBool(element, owner.*f.member); },
            [&](const LongValue<Owner>& f) { writer.AddLong(element, owner.*f.member); },
            [&](const ULongLongValue<Owner>& f) { writer.AddULongLong(element, owner.*f.member); },
            [&](const TextValue<Owner>& f) { writer.AddText(element, owner.*f.member); },
            [&](const OwnForm<Owner>& f) {
              if (f.write) f.write(writer, element, owner);
            },
        },
        row.value);
  }
}

// Each element is searched forward from the one found last (COptionReader); a missing element
// or a value its rule does not take leaves the member as it is.
template <class Owner>
void ReadFields(COptionReader& reader, Owner& owner, const OptionTable<Owner>& table) {
  for (const OptionField<Owner>& row : table) {
    const char16_t* element = row.element;
    std::visit(
        Overloaded{
            [&](const BoolValue<Owner>& f) { reader.ReadBool(element, owner.*f.member); },
            [&](const FlagValue<Owner>& f) { reader.ReadBool(element, owner.*f.member); },
            [&](const LongValue<Owner>& f) {
              if (f.rule == ReadRule::Any) {
                reader.ReadLong(element, owner.*f.member);
                return;
              }
              LONG value = 0;
              if (reader.Find(element) && COptionValues::StringToLong(reader.Value(), value) &&
                  value > 0) {
                owner.*f.member = value;
              }
            },
            [&](const ULongLongValue<Owner>& f) {
              if (f.rule != ReadRule::UpToDefault) {
                reader.ReadULongLong(element, owner.*f.member);
                return;
              }
              ULONGLONG value = owner.*f.member;
              if (reader.Find(element) && COptionValues::StringToULongLong(reader.Value(), value)) {
                const ULONGLONG limit = f.fallback.Value();
                owner.*f.member = value == 0 || value > limit ? limit : value;
              }
            },
            [&](const TextValue<Owner>& f) { reader.ReadText(element, owner.*f.member); },
            [&](const OwnForm<Owner>& f) {
              if (f.read) f.read(reader, element, owner);
            },
        },
        row.value);
  }
}

template <class Owner>
void SetFieldDefaults(Owner& owner, const OptionTable<Owner>& table) {
  auto reset = [&owner](auto member, const auto& fallback) {
    if (fallback.IsSet()) owner.*member = fallback.Value();
  };
  for (const OptionField<Owner>& row : table) {
    std::visit(Overloaded{
                   [&](const BoolValue<Owner>& f) { reset(f.member, f.fallback); },
                   [&](const FlagValue<Owner>&) {},
                   [&](const LongValue<Owner>& f) { reset(f.member, f.fallback); },
                   [&](const ULongLongValue<Owner>& f) { reset(f.member, f.fallback); },
                   [&](const TextValue<Owner>& f) { reset(f.member, f.fallback); },
                   [&](const OwnForm<Owner>& f) {
                     if (f.reset) f.reset(owner);
                   },
               },
               row.value);
  }
}

template <class Owner>
void CopyFields(Owner& to, const Owner& from, const OptionTable<Owner>& table) {
  for (const OptionField<Owner>& row : table) {
    std::visit(
        [&](const auto& f) {
          if constexpr (std::is_same_v<std::decay_t<decltype(f)>, OwnForm<Owner>>) {
            if (f.copy) f.copy(to, from);
          } else {
            to.*f.member = from.*f.member;
          }
        },
        row.value);
  }
}

}  // namespace option_fields
