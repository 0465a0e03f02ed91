// CConnect: the add-in object the mail client creates through the registered class
// {47492C31-D815-416C-AA9B-8DECAA243FF2} and drives through _IDTExtensibility2. Everything of the
// add-in hangs on it: options, the mail client's objects, the toolbar, the special-folder sets,
// the run control, the batch of captured messages and the archive being written.
//
// Threads: COM calls, event sinks, timer ticks and hidden-window messages run on the mail client's
// user-interface thread. The start-up thread and the archiving thread call members directly,
// never through COM. The run-control flags are written on one thread and polled on another, so
// they are atomics; a stop request takes effect at the reader's next poll. Nothing else is
// guarded: each concern documents which thread may touch its members.
//
// Layout: declarations are grouped by concern, each group between a "// [name]" marker and the
// next marker, with its definitions in the .cpp file of that concern. Add declarations only inside
// your own group.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "Common/Index/CIndex.h"
#include "Common/Options/COptions.h"
#include "Common/SQL/CSQL.h"
#include "Common/Tree/Tree.h"
#include "Platform/Com/DispEventSink.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Mapi/MapiDefs.h"
#include "Platform/Mapi/MapiInterfaces.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Office/CommandBars.h"
#include "Platform/Office/PictureDisp.h"
#include "Platform/Outlook/AddInDesigner.h"
#include "Platform/Outlook/Application.h"
#include "Platform/Outlook/Explorer.h"
#include "Platform/Outlook/MailItem.h"
#include "Platform/Outlook/NameSpace.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"
#include "Platform/Win32/WinUser.h"
#include "TamberAddIn/FolderSets.h"
#include "TamberAddIn/MailInfo.h"
#include "TamberAddIn/SecurityOptions.h"
#include "TamberAddIn/WinHidden.h"

// The add-in's class, its type library and its ProgIDs.
inline constexpr CLSID CLSID_Connect = {
    0x47492C31, 0xD815, 0x416C, {0xAA, 0x9B, 0x8D, 0xEC, 0xAA, 0x24, 0x3F, 0xF2}};
inline constexpr GUID LIBID_TamberAddInLib = {
    0x4B7AEA79, 0x37FC, 0x477A, {0xA8, 0x9F, 0xC2, 0x84, 0xB7, 0x6C, 0xF8, 0x7F}};

// Status of a message as PGP software left it (CConnect::GetMessagePGPStatus).
enum PGP_STATUS { PGP_NONE = 0, PGP_ENCRYPTED = 1, PGP_DECRYPTED = 2 };

// Number of the Status button's pictures and masks kept by the toolbar.
inline constexpr size_t TOOLBAR_PICTURE_COUNT = 6;

// A store advise sink and its connection number (store sinks).
using SINK_PAIR = std::pair<platform::ComPtr<IMAPIAdviseSink>, ULONG_PTR>;

class CConnect : public platform::ComObject<AddInDesignerObjects::_IDTExtensibility2> {
 public:
  // Members at their initial values; sets g_pConnect. Locks the module.
  CConnect();
  // Runs FinalRelease, unlocks the module.
  ~CConnect() override;
  CConnect(const CConnect&) = delete;
  CConnect& operator=(const CConnect&) = delete;

  // [COM object]
  // Creates the hidden window and timer 1 (5000 ms); always S_OK.
  HRESULT FinalConstruct();
  // Kills timer 1 and destroys the hidden window; safe to call twice.
  void FinalRelease();
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

  // [life cycle]
  // The mail client's calls. OnConnection sets up everything and starts the start-up thread;
  // a failed step answers a failure code. OnDisconnection always answers S_OK.
  HRESULT OnConnection(IDispatch* Application, AddInDesignerObjects::ext_ConnectMode ConnectMode,
                       IDispatch* AddInInst, SAFEARRAY** custom) override;
  HRESULT OnDisconnection(AddInDesignerObjects::ext_DisconnectMode RemoveMode,
                          SAFEARRAY** custom) override;
  HRESULT OnAddInsUpdate(SAFEARRAY** custom) override;
  HRESULT OnStartupComplete(SAFEARRAY** custom) override;
  HRESULT OnBeginShutdown(SAFEARRAY** custom) override;
  // The explorer's Close event (sink 13).
  void OnCloseExplorer();
  // The registry's first-run flag "FIRST": TRUE unless it reads 0.
  BOOL IsFirstRun();
  BOOL SetAsFirstRun(DWORD dwValue);
  // Starts the converter and waits for it; 1 when nothing was started, 259 when the explorer
  // closed during the wait, else its exit code.
  DWORD ExecuteTamberConverter();
  // Asks each active run to stop; does not wait.
  void StopArchiving();
  // The error notices of a failed database or index step, formatted with that path.
  void ShowDBErrorMsg(const char16_t* pszPath);
  void ShowIndexerErrorMsg(const char16_t* pszPath);

  // [start-up]
  // The continuation of start-up on the start-up thread.
  void CompleteStartup();
  // The database upgrade, run by the wait dialog's thread.
  void UpdateArchivedData();

  // [toolbar]
  // S_OK when the bar, its controls and sinks are in place; S_FALSE when the client made no bar.
  HRESULT AddToolbar();
  void RemoveToolbar();

  // [event sinks]
  // The event-sink map: sinks 1 to 11 hear a toolbar button's Click (dispatch identifier 1),
  // sink 13 the explorer's Close (dispatch identifier 61448); other identifiers have no sink.
  // Advises sink |nSinkId| on |pSource|; the result of the source's Advise.
  HRESULT DispEventAdvise(int nSinkId, IUnknown* pSource);
  // Unadvises sink |nSinkId| (result ignored by the callers) and sets its cookie to 0xFEFEFEFE.
  HRESULT DispEventUnadvise(int nSinkId, IUnknown* pSource);
  // Routes one event of sink |nSinkId| to its handler.
  HRESULT OnSinkEvent(int nSinkId, DISPID dispid, DISPPARAMS* pParams);

  // [toolbar commands]
  // Click handlers of the toolbar's buttons (sinks 1 to 11): the button, the cancel-default flag.
  void OnClickStatus(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);
  void OnClickAutoArchive(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);
  void OnClickPause(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);
  void OnClickContents(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);
  void OnClickAbout(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);
  void OnClickSupport(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);

  // [options command]
  void OnClickOptions(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);

  // [search]
  void OnClickSearch(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);
  void OnClickTimeline(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);
  void StartSearch(BOOL bTimeline);

  // [archiving trigger]
  // The idle test of the timer: starts automatic runs, asks one to stop when the user is back.
  LRESULT CheckIdleAndStartArchiving(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // [archiving thread]
  // The manual start (Archive Now, sink 2).
  void OnClickArchiveNow(IDispatch* Ctrl, VARIANT_BOOL* CancelDefault);
  void StartArchiving();

  // [archiving run]
  // 1 when the store loop ran; 0 without a store table; an index opening failure otherwise.
  int Start();

  // [folder walk]
  int ReadFolder(IMAPIFolder* pMapiFolder, const char16_t* pszArchiveGUID,
                 const char16_t* pszStoreID, const char16_t* pszFolderPath,
                 const CFolderTree* pTree);

  // [message reading]
  int ReadMessage(IMessage* pMessage, const char16_t* pszArchiveGUID, const char16_t* pszFolderPath,
                  IMAPIFolder* pMapiFolder);
  // Stamps the open message with the archive identifier and captures it; a message whose stamp
  // cannot be set is not captured (0), so it is never written without the stamp that keeps the
  // next run from taking it again.
  int CaptureAndStamp(IMessage* pMessage, const char16_t* pszArchiveGUID,
                      const char16_t* pszFolderPath);

  // [message capture]
  int AddMessageToMessagesArray(IMessage* pMessage, const char16_t* pszFolderPath);
  // The attachment entries of the message, each counted into the batch estimate as it is read.
  HRESULT ReadAttachmentList(IMessage* pMessage, MAIL_ATTACHMENT_VECTOR& attachments);
  // The body text: empty for an item that is no mail item; the plain body of a message that has
  // no other, or whose HTML body cannot be read; else the text of its HTML body. Throws
  // _com_error when the object model cannot resolve the item.
  CString ReadMessageBody(IMessage* pMessage, const CString& strEntryID);
  // The run's stop condition, polled by capture once a message is saved.
  BOOL CaptureStopRequested() const;
  // Messages of this session whose HTML body could not be read and that were archived with
  // their plain body.
  int m_nUnreadableHTMLBodies = 0;

  // [captured-message record]
  // Frees every record's block and message reference and empties the batch; 1.
  int FreeMailsVector();

  // [batch writing]
  int ProcessMessagesInMessagesVector(IMAPIFolder* pMapiFolder);

  // [archive key]
  static CString CreateGUID(BOOL bHexDigitsOnly);
  BOOL GetArchiveGUID(CString& strGUID);
  BOOL SetArchiveGUID(const CString& strGUID);
  int GetEncryptedEncryptionKey(CString& strEncryptedKey);
  int SetEncryptedEncryptionKey(const CString& strArchiveKey, const CString& strEncryptedKey);
  static int IsThisTheCorrectEncryptionKey(const char16_t* pszArchiveLocation,
                                           const char16_t* pszPasscode, BOOL* pbTested);
  int UpdateUserPasscode(const char16_t* pszOldPasscode, const char16_t* pszNewPasscode);
  static CString GetNextDBFilePath(const CString& strDBFilePath);

  // [stores and folders]
  LPSRowSet GetPSTsSet(BOOL bOnlyDefault);
  int FreePSTsSet(LPSRowSet lpPSTs);
  IMsgStore* GetMsgStore(LPSRowSet lpPSTs, ULONG uRow, BOOL bJustOpen);
  int FreeMsgStore(IMsgStore* pMsgStore, BOOL bJustOpen);
  IMsgStore* GetDefaultMsgStore();
  IMsgStore* GetMsgStoreByName(const char16_t* pszDisplayName);
  IMAPIFolder* GetPSTSubtreeFolder(IMsgStore* pMsgStore);
  int FreePSTSubtreeFolder(IMAPIFolder* pFolder);
  IMAPIFolder* GetDefaultFolder(IMsgStore* pMsgStore, int nKind);
  LPSRowSet GetSubFoldersSet(IMAPIFolder* pFolder);
  int FreeSubFoldersSet(LPSRowSet lpSubFolders);
  IMAPIFolder* GetFolderByName(IMsgStore* pMsgStore, const char16_t* pszFolderName);
  BOOL IsMailFolder(IMAPIFolder* pFolder, const char16_t* pszStoreID, ULONG ulExclude);
  int GetFolderNodeIndex(const CFolderTree* pNode, const char16_t* pszName,
                         const char16_t* pszStoreID);
  void FillJunkFoldersList();
  int AddSubJunkFolders(IMAPIFolder* pFolder, const char16_t* pszStoreID, BOOL bTakeAll);
  void FillDeletedItemsFoldersList();
  void FillOutboxFoldersList();

  // [named properties]
  void GetTamberPropTags(IMAPIProp* pObject, ULONG* pulGuidTag, ULONG* pulInfoTag);
  ULONG GetTamberRestoredItemsFolderPropTag(IMAPIProp* pObject);
  void GetPGPPropTags(IMAPIProp* pObject, ULONG* pulPGPTag, ULONG* pulPGPDecryptedTag);
  int GetMessagePGPStatus(IMessage* pMessage);

  // [selection rules]
  BOOL CheckIfFolderNeeded(const CFolderTree* pNode);
  BOOL CheckIfMessageNeeded(IMessage* pMessage);
  // -1 delete permanently, 1 move to Deleted Items, 0 keep.
  int IsMessageShouldBeDeleted(IMessage* pMessage);
  int DeleteMsg(IMAPIFolder* pFolder, IMessage* pMessage, BOOL bPermanent);
  static BOOL CheckIfFoundInFoldersSet(const FOLDERS_SET& setFolders, const SBinary& storeEntryID,
                                       const SBinary& folderEntryID);

  // [capture helpers]
  HRESULT SaveToMSG(IMessage* pMessage, HGLOBAL& hMem);
  HRESULT SaveToMSG(IMessage* pMessage, const char16_t* pszPath);
  HRESULT SaveToEML(IMessage* pMessage, HGLOBAL& hMem);
  HRESULT SaveToEML(IMessage* pMessage, const char16_t* pszPath);
  CString ParseHTML(BSTR bstrHTML);

  // [folder tree]
  int FillPSTsList(const CFolderTree* pTree);
  int AddSubFolders(IMAPIFolder* pMapiFolder, const CFolderTree* pNode);

  // [store sinks]
  void StartSinkMessageStores();
  void StopSinkMessageStores();
  void SetMessageAsDeleted(IMessage* pMessage);
  void OnMessageMoved(const SBinary& storeEntryID, const OBJECT_NOTIFICATION* pNotification);

  // [requests]
  // Takes over the heap request text (array new) and frees it.
  void OnOutlookRequest(char16_t* pszRequest);

  // [end of method groups]

  // ---- members, in declaration order

  // Archiving mode: 0 paused, 1 automatic, 2 an Archive Now run.
  std::atomic<int> m_nArchivingMode{1};
  platform::ComPtr<IDispatch> m_pApplication;  // as handed to OnConnection
  platform::ComPtr<platform::outlook::Application> m_spApplication;
  platform::ComPtr<platform::outlook::Explorer> m_spExplorer;
  platform::ComPtr<platform::outlook::NameSpace> m_pMapi;
  platform::ComPtr<Office::CommandBar> m_spNewCmdBar;
  platform::ComPtr<Office::CommandBarButton> m_spStatus;
  platform::ComPtr<Office::CommandBarButton> m_spPause;
  platform::ComPtr<Office::CommandBarButton> m_spOptions;
  platform::ComPtr<Office::CommandBarComboBox> m_spSearchBox;
  platform::ComPtr<Office::CommandBarButton> m_spSearch;
  platform::ComPtr<Office::CommandBarButton> m_spTimeline;
  platform::ComPtr<Office::CommandBarPopup> m_spArchivingPopup;
  platform::ComPtr<Office::CommandBarButton> m_spArchiveNow;
  platform::ComPtr<Office::CommandBarButton> m_spAutoArchive;
  platform::ComPtr<Office::CommandBarButton> m_spContents;
  platform::ComPtr<Office::CommandBarButton> m_spAbout;
  platform::ComPtr<Office::CommandBarButton> m_spSupport;
  // TRUE from the start of the start-up thread's work until the explorer closes or the add-in
  // disconnects.
  std::atomic<BOOL> m_bRunning{FALSE};
  HANDLE m_hThread = nullptr;           // the archiving thread
  HANDLE m_hListeningThread = nullptr;  // the pipe listening thread
  // Run control, shared between the user-interface thread and the archiving thread.
  std::atomic<BOOL> m_bHoldAutoRun{TRUE};
  std::atomic<BOOL> m_bActiveAutoRun{FALSE};
  std::atomic<BOOL> m_bActiveManualRun{FALSE};
  std::atomic<BOOL> m_bStopAutoRun{FALSE};
  std::atomic<BOOL> m_bStopManualRun{FALSE};
  HWND m_hWndHidden = nullptr;
  HHOOK m_hCbtHook = nullptr;
  WNDPROC m_pfnSearchBoxProc = nullptr;
  std::atomic<DWORD> m_dwLastRunTick{0};  // tick count at the end of the last run
  ULONG m_ulPropGuidTag = 0;
  ULONG m_ulPropInfoTag = 0;
  ULONG m_ulPGPProp = 0;
  ULONG m_ulPGPDecryptedProp = 0;
  MAIL_INFO_VECTOR m_MailsVector;
  DWORD m_dwMailsVectorSize = 0;
  DWORD m_dwMaxMailsVectorSize = 0xA00000;
  UINT m_uMaxItemsInMailsVector = 50;
  CSQL m_SQL;
  HWND m_hWndOutlook = nullptr;  // owner of the add-in's message boxes, dialogs and launches
  CWinHidden m_winHidden{this};
  UINT_PTR m_uTimerId = 0;
  COptions m_Options;
  CString m_strUserOptionsPath;    // usroptions.vqx
  CString m_strCustomOptionsPath;  // cusoptions.xml
  BOOL m_bFirstRun = FALSE;
  platform::ComPtr<IMAPISession> m_pMapiSession;
  IMsgStore* m_pCurrentMsgStore = nullptr;  // borrowed from the opener (stores and folders)
  CString m_strCurrentStoreID;
  SECURITY_OPTIONS m_SecurityOptions;
  FOLDERS_SET m_setJunkFolders;
  CString m_strAppDataFolder;
  FOLDERS_SET m_setDeletedItemsFolders;
  FOLDERS_SET m_setOutboxFolders;
  std::vector<SINK_PAIR> m_vecSinks;
  std::array<HBITMAP, TOOLBAR_PICTURE_COUNT> m_hToolbarBitmaps{};
  // Each picture owns its bitmap; the handles above are only cleared, never deleted.
  std::array<platform::ComPtr<IPictureDisp>, TOOLBAR_PICTURE_COUNT> m_spToolbarPictures;
  HMODULE m_hResourceModule = nullptr;
  CString m_strIndexErrorText;
  CString m_strDBErrorText;
  CString m_strModulePath;    // the program folder
  HANDLE m_hEvent = nullptr;  // the archive-updated event
  CString m_strArchiveLocation;
  std::unique_ptr<CIndex> m_pIndex;
  CString m_strLogFolder;
  std::atomic<BOOL> m_bExplorerClosed{FALSE};
  BOOL m_bToolbarAdded = FALSE;
  HANDLE m_hSQLTransactionRunningEvent = nullptr;  // reset while a transaction is open
  int m_nCount = 0;                 // messages examined in the current run (log only)
  BOOL m_bPasscodeChanged = FALSE;  // options sheet, location page
  // The dispatch sinks of the event-sink map, by sink identifier (null where none).
  std::array<platform::ComPtr<platform::DispEventSink>, 14> m_eventSinks;

 protected:
  bool Implements(REFIID iid) const override;
};

// The one add-in object of the process; set by the constructor, never cleared. Plain callbacks
// without a context argument (hook and window procedures) reach the add-in through it.
extern CConnect* g_pConnect;

// [thread procedures and free helpers]
// The archiving thread: pVoid is the CConnect object. 0 for null, 2 when disconnected during the
// run, else the result of CConnect::Start.
DWORD ArchiveThread(LPVOID pVoid);
// The start-up thread: runs CConnect::CompleteStartup and ends.
DWORD StartupThread(LPVOID pVoid);
// The pipe listening thread: pVoid is the CConnect object.
DWORD ListeningThread(LPVOID pVoid);
// Installs the thread CBT hook that reports new search boxes to the hidden window.
void InstallCbtHook();
HRESULT GetHTMLBody(const platform::ComPtr<platform::outlook::MailItem>& spMailItem,
                    BSTR* pbstrHTMLBody);
CString FillMailInfoText(const char16_t* pszText, const char16_t* pszBody, const char16_t* pszTo,
                         const char16_t* pszCc, const char16_t* pszBcc,
                         const char16_t* pszSenderName, const char16_t* pszSenderAddress);
// [end of free helpers]
