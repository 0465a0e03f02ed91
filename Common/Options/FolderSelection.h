// The folder selection of the option sets: a CFolderTree whose root carries no folder, written
// into the user options as nested "Folder" elements (children "FolderName", "FolderStoreID",
// "Needed" as element text, then the nested "Folder" elements of the sub-folders).
// strEntryID is copied in memory but never written. Stateless; the tree belongs to the caller's
// thread.
#pragma once

#include "Common/Options/OptionDocument.h"
#include "Common/Tree/Tree.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Win32/WinTypes.h"

class CFolderSelection {
 public:
  // Writes the node's children as "Folder" elements at the document's current place.
  static void SaveFolderTree(CXMLDocument& xml, const CFolderTree& node);
  // Reads the "Folder" elements at the document's current place (forward from it) into new
  // children of |parent|, appended after those it already has; those nested more than 300 levels
  // below |parent| are left out.
  static void LoadFolderTree(CXMLDocument& xml, const CFolderTree& parent);
  // Finds "m_vecSelectedFolders" (forward, as the reader does) and, when it is there, replaces
  // the selection below |root| by its "Folder" elements: loading twice does not add it twice.
  static void ReadSelection(COptionReader& reader, const CFolderTree& root);
  // Adds under |parent| a copy of |source| (all four record fields) and of its subtree, sharing
  // no node with it. FALSE when either is null.
  static BOOL CopyFolderSubtree(const CFolderTree* parent, const CFolderTree* source);
  // Removes every node below |node|.
  static void ClearFolderSubtree(const CFolderTree& node);
  // TRUE when the node or a node below it is marked needed; FALSE for null.
  static BOOL IsAnyFolderNeeded(const CFolderTree* node);
};
