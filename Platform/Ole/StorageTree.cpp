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
  // Every tree look-up comes here; the names are almost always ASCII, folded without the table.
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    char16_t x = a[i], y = b[i];
    if (x == y) continue;
    if (x < 0x80 && y < 0x80) {
      x = (x >= u'a' && x <= u'z') ? static_cast<char16_t>(x - 32) : x;
      y = (y >= u'a' && y <= u'z') ? static_cast<char16_t>(y - 32) : y;
    } else {
      x = FoldCase(x);
      y = FoldCase(y);
    }
    if (x != y) return x < y;
  }
  return a.size() < b.size();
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
