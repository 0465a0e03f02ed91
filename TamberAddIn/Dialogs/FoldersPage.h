// The folder selection page: options form (template 129) and wizard form (116). A tree view of
// all stores and their mail folders (junk folders left out) whose check boxes make the selected
// folder tree of the working copy.
//
// Each tree item carries its store and entry identifiers, owned by the page and freed when the
// items go, so that two sibling folders of one name are told apart: a folder matches a selected
// node by entry identifier, and by name only where the node has none (as after loading the
// option file, which keeps names only). A box toggled with the space bar takes its subtree along
// as a click does.
#pragma once

#include "Common/Options/COptions.h"
#include "Common/Tree/Tree.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Win32/WinUser.h"

class CConnect;

// Posted to the page when a check box changed: wParam the tree, lParam the item.
inline constexpr UINT WM_FOLDER_CHECK_CHANGED = WM_USER + 101;

INT_PTR OptionsFoldersPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR WizardFoldersPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Inserts the children of |storesNode| below |hParent| (junk folders of |pConnect| left out),
// checked as |pSelectedNode| says; returns the item to expand so that the first checked entry
// shows, or null.
HTREEITEM FillFolderTreeItems(CConnect* pConnect, const CFolderTree* pSelectedNode, HWND hTree,
                              HTREEITEM hParent, const CFolderTree& storesNode, BOOL bExpand);
// Adds one node per child item of |hParent| to |selectedNode|, recursively; TRUE when any item
// below |hParent| is checked.
BOOL CollectFolderTreeItems(HWND hTree, HTREEITEM hParent, const CFolderTree& selectedNode);
// Gives every descendant of |hItem| the checked or unchecked state.
void SetSubtreeCheck(HWND hTree, HTREEITEM hItem, BOOL bChecked);
