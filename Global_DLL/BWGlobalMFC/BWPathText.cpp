// Path texts.
#include "Global_DLL/BWGlobalMFC/BWPathText.h"

#include <algorithm>

namespace BWGlobalMFC {

namespace {
int LastSeparator(const CString& path) {
  // ReverseFind gives -1 for a missing character, so the maximum is the later of the two kinds, or
  // -1 when there is neither.
  return std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
}
}  // namespace

char16_t SeparatorOf(const CString& path) {
  int at = LastSeparator(path);
  return at >= 0 ? path[at] : u'\\';
}

CString JoinPath(const CString& folder, const CString& name) {
  if (folder.IsEmpty()) return name;
  char16_t last = folder[folder.GetLength() - 1];
  if (last == u'\\' || last == u'/') return folder + name;
  // "/a" and "b" give "/a/b"; "a" and "b" give "a\b".
  return folder + SeparatorOf(folder) + name;
}

CString WithoutTrailingSeparator(const CString& path) {
  int length = path.GetLength();
  if (length > 1 && (path[length - 1] == u'\\' || path[length - 1] == u'/')) {
    return path.Left(length - 1);
  }
  return path;
}

CString ParentFolder(const CString& path) {
  int at = LastSeparator(path);
  if (at < 0) return CString();
  // A separator in first place is kept, so "/a" leads to "/" and not to an empty text.
  return at == 0 ? path.Left(1) : path.Left(at);
}

// Without a separator the start is -1 + 1 = 0, the whole text.
CString FileNameOf(const CString& path) { return path.Mid(LastSeparator(path) + 1); }

int ExtensionDot(const CString& path) {
  int dot = path.ReverseFind(u'.');
  // A dot in a folder name does not count: in "/a.b/c" the dot at 2 lies before the separator at
  // 4.
  return dot > LastSeparator(path) ? dot : -1;
}

}  // namespace BWGlobalMFC
