// CFolderSelection: the nested "Folder" elements of the folder selection.
#include "Common/Options/FolderSelection.h"

#include "Common/Options/OptionValues.h"

void CFolderSelection::SaveFolderTree(CXMLDocument& xml, const CFolderTree& node) {
  for (int i = 0; i < node.GetChildCount(); ++i) {
    const CFolderTree child = node.GetChild(i);
    const tag_FOLDER& folder = *child.GetData();
    xml.AddElement(u"Folder");
    xml.EnterElement();
    xml.AddElement(u"FolderName", folder.strFolderName);
    xml.AddElement(u"FolderStoreID", folder.strFolderStoreID);
    xml.AddElement(u"Needed", COptionValues::BoolText(folder.bNeeded));
    SaveFolderTree(xml, child);
    xml.LeaveElement();
  }
}

namespace {

// Mail folders nest a few dozen levels at most. Deeper "Folder" elements come only from a
// damaged or edited file, and are not read: every walk of the tree (reading, writing, copying,
// freeing) recurses once per level, and must stay far from the end of the stack.
constexpr int kMaxFolderDepth = 300;

void LoadFolderLevel(CXMLDocument& xml, const CFolderTree& parent, int depth) {
  if (depth >= kMaxFolderDepth) return;
  while (xml.FindElement(u"Folder")) {
    if (!xml.EnterElement()) continue;
    tag_FOLDER folder;
    if (xml.FindElement(u"FolderName")) folder.strFolderName = xml.GetNodeText();
    if (xml.FindElement(u"FolderStoreID")) folder.strFolderStoreID = xml.GetNodeText();
    // Only "TRUE" (any case) selects the folder; any other text leaves it unselected.
    if (xml.FindElement(u"Needed")) {
      folder.bNeeded = xml.GetNodeText().CompareNoCase(u"TRUE") == 0 ? TRUE : FALSE;
    }
    LoadFolderLevel(xml, parent.AddChild(folder), depth + 1);
    xml.LeaveElement();
  }
}

}  // namespace

void CFolderSelection::LoadFolderTree(CXMLDocument& xml, const CFolderTree& parent) {
  LoadFolderLevel(xml, parent, 0);
}

void CFolderSelection::ReadSelection(COptionReader& reader, const CFolderTree& root) {
  if (!reader.Find(u"m_vecSelectedFolders")) return;
  ClearFolderSubtree(root);
  CXMLDocument& xml = reader.Document();
  if (xml.EnterElement()) {
    LoadFolderTree(xml, root);
    xml.LeaveElement();
  }
}

BOOL CFolderSelection::CopyFolderSubtree(const CFolderTree* parent, const CFolderTree* source) {
  if (!parent || !source || parent->IsEmpty() || source->IsEmpty()) return FALSE;
  const CFolderTree copy = parent->AddChild(*source->GetData());
  for (int i = 0; i < source->GetChildCount(); ++i) {
    const CFolderTree child = source->GetChild(i);
    CopyFolderSubtree(&copy, &child);
  }
  return TRUE;
}

void CFolderSelection::ClearFolderSubtree(const CFolderTree& node) {
  if (node.IsEmpty()) return;
  // Children own no links back to their parent, so dropping the entries frees each subtree not
  // held elsewhere.
  node.GetChildren().clear();
}

BOOL CFolderSelection::IsAnyFolderNeeded(const CFolderTree* node) {
  if (!node || node->IsEmpty()) return FALSE;
  if (node->GetData()->bNeeded) return TRUE;
  for (int i = 0; i < node->GetChildCount(); ++i) {
    const CFolderTree child = node->GetChild(i);
    if (IsAnyFolderNeeded(&child)) return TRUE;
  }
  return FALSE;
}
