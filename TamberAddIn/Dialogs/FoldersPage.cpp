/*
 * Shows the mail stores and their folders as a tree with check boxes and turns the checks into the
 * selection kept in COptions. Each activation rebuilds the tree from the sheet context's stores
 * and the saved selection; leaving the page writes every item back. A click or the space bar posts
 * WM_FOLDER_CHECK_CHANGED, whose handler copies the item's new state to everything below it. The
 * items point into g_itemData, which must outlive them. Both forms share this path; the wizard
 * also compares the space needed with the free space on Next.
 */
#include "TamberAddIn/Dialogs/FoldersPage.h"

#include <list>
#include <map>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/PageSupport.h"

namespace {

constexpr UINT IDS_NOT_ENOUGH_SPACE = 179;
constexpr UINT IDS_SPACE_MAY_BE_SHORT = 278;

// The controls of one form of the page.
struct FOLDERS_FORM {
  int idAll;
  int idChecked;
  int idTree;
  bool bWizard;
};
constexpr FOLDERS_FORM kOptionsForm{1030, 1031, 1037, false};
constexpr FOLDERS_FORM kWizardForm{1002, 1003, 1036, true};

// What an item stands for; owned by the page's list below.
struct FOLDER_ITEM_DATA {
  CString strStoreID;
  CString strEntryID;
};
// The item data of each tree, freed when its items are deleted or the page goes.
std::map<HWND, std::list<FOLDER_ITEM_DATA>> g_itemData;

SHEET_CONTEXT& ContextOf(const FOLDERS_FORM& form) {
  return form.bWizard ? SetupWizardContext() : OptionsSheetContext();
}

void DeleteAllItems(HWND hTree) {
  // The items go first: their lParam points into the list that the next line frees.
  TreeView_DeleteAllItems(hTree);
  g_itemData.erase(hTree);
}

HTREEITEM InsertItem(HWND hTree, HTREEITEM hParent, const tag_FOLDER& folder, BOOL bChecked) {
  auto& owned = g_itemData[hTree];
  owned.push_back({folder.strFolderStoreID, folder.strEntryID});
  TVINSERTSTRUCTW insert;
  insert.hParent = hParent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  insert.item.pszText = const_cast<LPWSTR>(folder.strFolderName.GetString());
  // The address stays good while more folders are added, because a std::list does not move its
  // elements; a vector would leave earlier items with dangling pointers.
  insert.item.lParam = reinterpret_cast<LPARAM>(&owned.back());
  // State image 1 is the empty box and 2 the checked one; 0 would show no box at all. The macro
  // shifts the index up 12 bits, so checked is 0x2000.
  insert.item.state = INDEXTOSTATEIMAGEMASK(bChecked ? 2 : 1);
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  return TreeView_InsertItem(hTree, &insert);
}

// The item's whole text and its data.
const FOLDER_ITEM_DATA* ReadItem(HWND hTree, HTREEITEM hItem, CString& strText) {
  strText = platform::ui::TreeViewItemText(hTree, hItem);
  TVITEMW item;
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = hItem;
  TreeView_GetItem(hTree, &item);
  return reinterpret_cast<const FOLDER_ITEM_DATA*>(item.lParam);
}

BOOL IsItemChecked(HWND hTree, HTREEITEM hItem) {
  // Undoes the shift made in InsertItem: 0x2000 >> 12 is 2, the checked box.
  return (TreeView_GetItemState(hTree, hItem, TVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}

// The selection node of an item: its text as name, its box as needed flag; |pData| its data.
tag_FOLDER ItemRecord(HWND hTree, HTREEITEM hItem, const FOLDER_ITEM_DATA*& pData) {
  // Both identifiers are left empty; the caller fills in the store identifier for a store or the
  // entry identifier for a folder.
  tag_FOLDER record;
  pData = ReadItem(hTree, hItem, record.strFolderName);
  record.bNeeded = IsItemChecked(hTree, hItem);
  return record;
}

// The selected node standing for |folder| among |selected|'s children: the one with its entry
// identifier, else the first unclaimed one of its name that carries no entry identifier.
int FindSelectedChild(const CFolderTree& selected, const tag_FOLDER& folder,
                      std::vector<bool>& claimed) {
  int nCount = selected.GetChildCount();
  // Nodes collected earlier in this session carry entry identifiers, and these settle the match
  // even between folders of one name.
  if (!folder.strEntryID.IsEmpty()) {
    for (int i = 0; i < nCount; ++i) {
      if (selected.GetChild(i).GetData()->strEntryID == folder.strEntryID) return i;
    }
  }
  for (int i = 0; i < nCount; ++i) {
    const tag_FOLDER& node = *selected.GetChild(i).GetData();
    // Nodes read from the option file have names only. With two siblings called "Old", the first
    // takes node 0 and claims it, so the second goes on to node 1 instead of sharing the first
    // one's check. |claimed| needs one element per child of |selected|.
    if (!claimed[static_cast<size_t>(i)] && node.strEntryID.IsEmpty() &&
        node.strFolderName == folder.strFolderName) {
      return i;
    }
  }
  return -1;
}

// Shows the first checked entry: expands every item on the way to it (and a checked store).
void ExpandPath(HWND hTree, HTREEITEM hItem) {
  for (HTREEITEM h = hItem; h != nullptr; h = TreeView_GetParent(hTree, h)) {
    TreeView_Expand(hTree, h, TVE_EXPAND);
  }
}

void FillTree(HWND hPage, const FOLDERS_FORM& form) {
  SHEET_CONTEXT& context = ContextOf(form);
  COptions* pOptions = PageOptions(hPage);
  HWND hTree = GetDlgItem(hPage, form.idTree);
  // The old items are removed before any early return, so a page without options or stores shows
  // an empty tree, not a stale one.
  DeleteAllItems(hTree);
  if (pOptions == nullptr || context.pStoresTree == nullptr || context.pStoresTree->IsEmpty()) {
    return;
  }
  const CFolderTree& stores = *context.pStoresTree;
  const CFolderTree& selection = *pOptions->GetSelectedFolders();
  HTREEITEM hExpand = nullptr;
  for (int i = 0; i < stores.GetChildCount(); ++i) {
    CFolderTree store = stores.GetChild(i);
    const tag_FOLDER& record = *store.GetData();
    CFolderTree match;
    bool bFound = false;
    for (int j = 0; !selection.IsEmpty() && j < selection.GetChildCount() && !bFound; ++j) {
      CFolderTree candidate = selection.GetChild(j);
      const tag_FOLDER& node = *candidate.GetData();
      // A store has to agree in both name and store identifier; a store that does not match is
      // shown with its whole subtree unchecked.
      if (node.strFolderName == record.strFolderName &&
          node.strFolderStoreID == record.strFolderStoreID) {
        match = candidate;
        bFound = true;
      }
    }
    BOOL bChecked = bFound && match.GetData()->bNeeded;
    HTREEITEM hStore = InsertItem(hTree, TVI_ROOT, record, bChecked);
    // Expansion is held back with FALSE, since only the first path found over all stores is to be
    // opened, once, after the loop.
    HTREEITEM hDeeper = FillFolderTreeItems(context.pConnect, bFound ? &match : nullptr, hTree,
                                            hStore, store, FALSE);
    // With three stores and checks only in the second and third, the first yields null, the second
    // sets the path and the third no longer changes it.
    if (hExpand == nullptr) hExpand = bChecked ? hStore : hDeeper;
  }
  if (hExpand != nullptr) ExpandPath(hTree, hExpand);
}

void CollectInto(HWND hTree, const CFolderTree& selection) {
  for (HTREEITEM hStore = TreeView_GetRoot(hTree); hStore != nullptr;
       hStore = TreeView_GetNextSibling(hTree, hStore)) {
    const FOLDER_ITEM_DATA* pData = nullptr;
    tag_FOLDER record = ItemRecord(hTree, hStore, pData);
    if (pData != nullptr) record.strFolderStoreID = pData->strStoreID;
    // Unchecked items get a node too, with bNeeded off, so a checked folder deep below unchecked
    // ones keeps its place in the selection.
    CFolderTree node = selection.AddChild(record);
    CollectFolderTreeItems(hTree, hStore, node);
  }
}

void StoreSelection(HWND hPage, const FOLDERS_FORM& form) {
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return;
  pOptions->SetAllFolders(IsDlgButtonChecked(hPage, form.idAll) == BST_CHECKED);
  // Cleared first, since CollectInto only adds nodes and would otherwise put the new ones beside
  // the old. The checks are stored even when all folders are chosen, so they are there again after
  // a switch back.
  pOptions->ClearSelectedFolders();
  CollectInto(GetDlgItem(hPage, form.idTree), *pOptions->GetSelectedFolders());
}

BOOL OnInitDialog(HWND hPage, LPARAM lParam, const FOLDERS_FORM& form) {
  COptions* pOptions = KeepPageOptions(hPage, lParam);
  // No options counts as all folders. The tree is not filled here but on PSN_SETACTIVE, after the
  // check box style is in place.
  BOOL bAll = pOptions == nullptr || pOptions->IsAllFolders();
  CheckRadioButton(hPage, form.idAll, form.idChecked, bAll ? form.idAll : form.idChecked);
  HWND hTree = GetDlgItem(hPage, form.idTree);
  EnableWindow(hTree, !bAll);
  // The check boxes take effect only when the style is set anew.
  LONG_PTR style = GetWindowLongPtrW(hTree, GWL_STYLE);
  SetWindowLongPtrW(hTree, GWL_STYLE, style & ~static_cast<LONG_PTR>(TVS_CHECKBOXES));
  SetWindowLongPtrW(hTree, GWL_STYLE, style | TVS_CHECKBOXES);
  return TRUE;
}

void OnCommand(HWND hPage, int id, const FOLDERS_FORM& form) {
  if (id != form.idAll && id != form.idChecked) return;
  EnableWindow(GetDlgItem(hPage, form.idTree), id == form.idChecked);
  // Only the options sheet is told that the space has to be checked; the wizard form does its own
  // check in WizardOnNext.
  if (!form.bWizard) OptionsSheetContext().bCheckSpace = TRUE;
}

// A click on a check box: the tree toggles it after this returns, so the page posts itself a
// note and reads the new state then.
void OnTreeClick(HWND hPage, HWND hTree, const FOLDERS_FORM& form) {
  if (!form.bWizard) OptionsSheetContext().bCheckSpace = TRUE;
  DWORD dwPos = GetMessagePos();
  TVHITTESTINFO info;
  // The position packs two signed 16-bit screen coordinates. On a monitor left of the main one x
  // can be 0xFFF6, which must become -10 and not 65526.
  info.pt.x = static_cast<SHORT>(LOWORD(dwPos));
  info.pt.y = static_cast<SHORT>(HIWORD(dwPos));
  // The hit test expects coordinates relative to the tree, while the message position is relative
  // to the screen.
  ScreenToClient(hTree, &info.pt);
  HTREEITEM hItem = TreeView_HitTest(hTree, &info);
  // Clicks on the text or the expand button change no box, so nothing is passed down for them.
  if (hItem != nullptr && (info.flags & TVHT_ONITEMSTATEICON)) {
    PostMessageW(hPage, WM_FOLDER_CHECK_CHANGED, reinterpret_cast<WPARAM>(hTree),
                 reinterpret_cast<LPARAM>(hItem));
  }
}

// The space bar toggles the selected item's box after this returns, as a click does.
void OnTreeKeyDown(HWND hPage, HWND hTree, WORD wKey, const FOLDERS_FORM& form) {
  if (wKey != VK_SPACE) return;
  HTREEITEM hItem = TreeView_GetSelection(hTree);
  if (hItem == nullptr) return;
  if (!form.bWizard) OptionsSheetContext().bCheckSpace = TRUE;
  PostMessageW(hPage, WM_FOLDER_CHECK_CHANGED, reinterpret_cast<WPARAM>(hTree),
               reinterpret_cast<LPARAM>(hItem));
}

INT_PTR WizardOnNext(HWND hPage, const FOLDERS_FORM& form) {
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return AcceptPage(hPage);
  // Collected into a tree of its own: the options still hold the old selection at this point, as
  // they are written only on PSN_KILLACTIVE.
  CFolderTree selection;
  CollectInto(GetDlgItem(hPage, form.idTree), selection);
  BOOL bAll = IsDlgButtonChecked(hPage, form.idAll) == BST_CHECKED;
  ULONGLONG ullFree = CUtility::GetDeviceFreeSpace(pOptions->GetArchiveLocation());
  if (IsSpaceShort(NeededArchiveBytes(selection, bAll), ullFree)) {
    // With all folders chosen a shortage keeps the user on the page; with single folders it is
    // only a warning and the wizard goes on.
    if (bAll) {
      PageMessage(hPage, IDS_NOT_ENOUGH_SPACE, MB_OK | MB_ICONSTOP);
      return RefusePage(hPage, -1);
    }
    PageMessage(hPage, IDS_SPACE_MAY_BE_SHORT, MB_OK | MB_ICONEXCLAMATION);
  }
  return AcceptPage(hPage);
}

INT_PTR OnNotify(HWND hPage, const NMHDR* pHeader, const FOLDERS_FORM& form) {
  if (pHeader->idFrom == static_cast<UINT_PTR>(form.idTree)) {
    if (pHeader->code == NM_CLICK) {
      OnTreeClick(hPage, pHeader->hwndFrom, form);
    } else if (pHeader->code == TVN_KEYDOWN) {
      const auto* pKey = reinterpret_cast<const NMTVKEYDOWN*>(pHeader);
      OnTreeKeyDown(hPage, pHeader->hwndFrom, pKey->wVKey, form);
    }
    // FALSE lets the tree go on with its own handling, which is what toggles the box after a click
    // or the space bar.
    return FALSE;
  }
  switch (pHeader->code) {
    case PSN_SETACTIVE:
      if (form.bWizard) {
        SetWizardButtons(hPage, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
      }
      // Filled on each activation rather than once, so changes made to the stores tree or the
      // options in the meantime show up.
      FillTree(hPage, form);
      return AcceptPage(hPage);
    case PSN_KILLACTIVE:
      StoreSelection(hPage, form);
      return AcceptPage(hPage);
    case PSN_WIZNEXT:
      return form.bWizard ? WizardOnNext(hPage, form) : FALSE;
    case PSN_QUERYCANCEL:
      return form.bWizard ? RefusePage(hPage) : FALSE;  // the wizard cannot be cancelled
    default:
      return FALSE;
  }
}

INT_PTR FoldersPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam,
                        const FOLDERS_FORM& form) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return OnInitDialog(hPage, lParam, form);
    case WM_COMMAND:
      OnCommand(hPage, LOWORD(wParam), form);
      return TRUE;
    case WM_NOTIFY:
      return OnNotify(hPage, reinterpret_cast<const NMHDR*>(lParam), form);
    case WM_FOLDER_CHECK_CHANGED: {
      auto hTree = reinterpret_cast<HWND>(wParam);
      auto hItem = reinterpret_cast<HTREEITEM>(lParam);
      // The box has toggled by now, so its state is the one to hand down. Items above it are left
      // alone.
      SetSubtreeCheck(hTree, hItem, IsItemChecked(hTree, hItem));
      return TRUE;
    }
    case WM_DESTROY:
      // A parent gets WM_DESTROY before its children are destroyed, so the tree can still be
      // reached here.
      DeleteAllItems(GetDlgItem(hPage, form.idTree));
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// Adds the folders below |storesNode| under |hParent|, each checked as its matching selected node
// says, and recurses with that node. Returns the item to expand so that the first checked folder
// of this subtree becomes visible, or null when nothing in it is checked.
HTREEITEM FillFolderTreeItems(CConnect* pConnect, const CFolderTree* pSelectedNode, HWND hTree,
                              HTREEITEM hParent, const CFolderTree& storesNode, BOOL bExpand) {
  HTREEITEM hExpand = nullptr;
  // Without a selected node nothing below can match, so the whole subtree comes out unchecked.
  bool bHaveSelection = pSelectedNode != nullptr && !pSelectedNode->IsEmpty();
  std::vector<bool> claimed(bHaveSelection ? pSelectedNode->GetChildCount() : 0, false);
  for (int i = 0; i < storesNode.GetChildCount(); ++i) {
    CFolderTree folder = storesNode.GetChild(i);
    const tag_FOLDER& record = *folder.GetData();
    if (pConnect != nullptr &&
        pConnect->m_setJunkFolders.count({record.strFolderStoreID, record.strEntryID}) != 0) {
      // A junk folder is skipped together with its subfolders; having no item, it is not collected
      // into the selection either.
      continue;
    }
    CFolderTree match;
    int nMatch = bHaveSelection ? FindSelectedChild(*pSelectedNode, record, claimed) : -1;
    if (nMatch >= 0) {
      claimed[static_cast<size_t>(nMatch)] = true;
      match = pSelectedNode->GetChild(nMatch);
    }
    BOOL bChecked = nMatch >= 0 && match.GetData()->bNeeded;
    HTREEITEM hItem = InsertItem(hTree, hParent, record, bChecked);
    HTREEITEM hDeeper =
        FillFolderTreeItems(pConnect, nMatch >= 0 ? &match : nullptr, hTree, hItem, folder, FALSE);
    // The parent is returned, not the checked item, because opening the parent is what shows it.
    // For Inbox > Work with only Work checked, the call for Inbox returns Inbox; its caller passes
    // that on, and ExpandPath opens Inbox and the store.
    if (hExpand == nullptr) hExpand = bChecked ? hParent : hDeeper;
  }
  if (bExpand && hExpand != nullptr) ExpandPath(hTree, hExpand);
  return hExpand;
}

// Adds one node per item below |hParent|, in tree order and at the same depth, and tells whether
// any of them is checked. CollectInto uses only the nodes and ignores the result.
BOOL CollectFolderTreeItems(HWND hTree, HTREEITEM hParent, const CFolderTree& selectedNode) {
  BOOL bAnyChecked = FALSE;
  for (HTREEITEM hItem = TreeView_GetChild(hTree, hParent); hItem != nullptr;
       hItem = TreeView_GetNextSibling(hTree, hItem)) {
    const FOLDER_ITEM_DATA* pData = nullptr;
    tag_FOLDER record = ItemRecord(hTree, hItem, pData);
    // Kept in memory only (the option file keeps names), to tell same-name siblings apart.
    if (pData != nullptr) record.strEntryID = pData->strEntryID;
    if (record.bNeeded) bAnyChecked = TRUE;
    CFolderTree node = selectedNode.AddChild(record);
    // The recursion runs for every item, even once a check has been found, because it is also what
    // stores the deeper nodes.
    if (CollectFolderTreeItems(hTree, hItem, node)) bAnyChecked = TRUE;
  }
  return bAnyChecked;
}

// Sets all descendants but not |hItem| itself, which the user has just toggled. The note is posted
// only from the click and key handlers, so these changes do not start further rounds.
void SetSubtreeCheck(HWND hTree, HTREEITEM hItem, BOOL bChecked) {
  for (HTREEITEM hChild = TreeView_GetChild(hTree, hItem); hChild != nullptr;
       hChild = TreeView_GetNextSibling(hTree, hChild)) {
    TreeView_SetCheckState(hTree, hChild, bChecked);
    SetSubtreeCheck(hTree, hChild, bChecked);
  }
}

INT_PTR OptionsFoldersPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return FoldersPageProc(hPage, uMsg, wParam, lParam, kOptionsForm);
}

INT_PTR WizardFoldersPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return FoldersPageProc(hPage, uMsg, wParam, lParam, kWizardForm);
}
