// Copying and naming rules of the storage tree.
#include "Platform/Ole/StorageTree.h"

#include <algorithm>

#include "Platform/Win32/CaseMapping.h"

namespace platform::ole {
namespace {

// Compound files compare names after simple upper-casing, beyond ASCII too ("ü" matches "Ü").
char16_t FoldCase(char16_t c) { return platform::ToUpper16(c); }

}  // namespace

bool ElementNameLess::operator()(const std::u16string& a, const std::u16string& b) const {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
}

std::shared_ptr<StorageNode> CloneTree(const StorageNode& node) {
  auto copy = std::make_shared<StorageNode>();
  copy->clsid = node.clsid;
  copy->stateBits = node.stateBits;
  for (const auto& [name, element] : node.children) {
    StorageElement child;
    if (element.storage) {
      child.storage = CloneTree(*element.storage);
    } else {
      child.stream = std::make_shared<StreamBytes>(*element.stream);
    }
    copy->children.emplace(name, std::move(child));
  }
  return copy;
}

bool IsValidElementName(std::u16string_view name) {
  if (name.empty() || name.size() > 31) return false;
  return std::none_of(name.begin(), name.end(),
                      [](char16_t c) { return c == u'/' || c == u'\\' || c == u':' || c == u'!'; });
}

}  // namespace platform::ole
