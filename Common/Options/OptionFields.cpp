// COptionFields: deep copies of the selection and the folder-selection helpers.
#include "Common/Options/OptionFields.h"

#include "Common/Options/FolderSelection.h"

// Gives both option sets a deep copy of the folder selection and hands the other tree calls on to
// CFolderSelection. CopiedSelection starts a new root from the source root's data, then copies the
// children under it one subtree at a time; a source without children gives a lone root.
CFolderTree COptionFields::CopiedSelection(const COptionFields& owner) {
  const CFolderTree& source = owner.m_vecSelectedFolders;
  const CFolderTree copy(*source.GetData());
  for (int i = 0; i < source.GetChildCount(); ++i) {
    const CFolderTree child = source.GetChild(i);
    CFolderSelection::CopyFolderSubtree(&copy, &child);
  }
  return copy;
}

void COptionFields::ClearFolderSubtree(const CFolderTree* pNode) {
  // The helper takes a reference, so a null node has to be stopped here.
  if (pNode) CFolderSelection::ClearFolderSubtree(*pNode);
}

BOOL COptionFields::CopyFolderSubtree(const CFolderTree* pParent, const CFolderTree* pSource) {
  return CFolderSelection::CopyFolderSubtree(pParent, pSource);
}

void COptionFields::SaveFolderTree(CXMLDocument& xml, const CFolderTree& node) {
  CFolderSelection::SaveFolderTree(xml, node);
}

void COptionFields::LoadFolderTree(CXMLDocument& xml, const CFolderTree& parent) {
  CFolderSelection::LoadFolderTree(xml, parent);
}

BOOL COptionFields::IsAnyFolderNeeded(const CFolderTree* pNode) {
  return CFolderSelection::IsAnyFolderNeeded(pNode);
}
