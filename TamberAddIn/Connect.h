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
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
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
#include "TamberAddIn/ActiveRun.h"
#include "TamberAddIn/BackgroundTask.h"
#include "TamberAddIn/BatchJournalFile.h"
#include "TamberAddIn/ContainerPacker.h"
#include "TamberAddIn/FolderSets.h"
#include "TamberAddIn/GuardedText.h"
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

// The Status button's pictures and masks kept by the toolbar, in the order they are loaded.
enum TOOLBAR_PICTURE {
  PICTURE_AUTOMATIC = 0,    // bitmap 289
  PICTURE_ARCHIVING = 1,    // bitmap 288
  PICTURE_PAUSED = 2,       // bitmap 287
  PICTURE_ERROR = 3,        // bitmap 290
  PICTURE_STATUS_MASK = 4,  // bitmap 278, mask of the first three
  PICTURE_ERROR_MASK = 5,   // bitmap 302
};
inline constexpr size_t TOOLBAR_PICTURE_COUNT = 6;

// A store advise sink and its connection number (store sinks).
using SINK_PAIR = std::pair<platform::ComPtr<IMAPIAdviseSink>, ULONG_PTR>;

class CConnect : public platform::ComObject<AddInDesignerObjects::_IDTExtensibility2> {
 public:
  // Members at their initial values; sets g_pConnect. Locks the module.
  CConnect();
  // Runs FinalRelease (and ReleaseRunObjects when disconnection left them to a run thread),
  // unlocks the module.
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
  // Unadvises the explorer's Close sink and lets the explorer go (close and disconnection).
  void ReleaseExplorer();
  // Frees what an archiving run works with: the index writer, the MAPI session, the two events,
  // the mail client's application and namespace, and the resource library. Disconnection calls it
  // once the run thread has ended; otherwise the object's destruction does, when the thread lets
  // its reference go. Safe to call twice.
  void ReleaseRunObjects();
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
  // A batch journal |pszPath| that could not be written: its batch was not stored.
  void ShowBatchJournalErrorMsg(const char16_t* pszPath);
  void ShowIndexerErrorMsg(const char16_t* pszPath);
  // The same notice for a run that cannot use the archive key: string |uTextId| names the cause
  // (formatted with |pszPath| when it has a %s); kept as the database error text.
  void ShowArchiveKeyErrorMsg(UINT uTextId, const char16_t* pszPath);
  // The error notice of archived messages whose stamps the mail store |pszStoreName| did not
  // save (a full store, for one); once a run.
  void ShowMailStoreErrorMsg(const char16_t* pszStoreName);
  // The notice |uTextId| of a message whose stamp the mail store |strStoreName| did not keep:
  // its subject and why (|hrRefused|: full, access denied, gone, or the code). Kept as the
  // mail-store error text, once a run.
  void ShowUnsavedMarkMsg(UINT uTextId, const CString& strSubject, const CString& strStoreName,
                          HRESULT hrRefused);
  // The notice |uTextId| of a batch journal the run's start could not use, formatted with its
  // path and the path it was set aside as. Shown whatever notice came before (the journal may
  // not be found again) and kept as the mail-store error text, which no batch of the run clears.
  void ShowBatchJournalMsg(UINT uTextId, const CString& strJournal, const CString& strAside = {});
  // An error notice's look and box (only with |bShowBox|) on the user-interface thread: posted
  // to the hidden window (WM_ERROR_NOTICE), or shown at once without one. ShowErrorNoticeNow
  // raises _com_error when the button refuses the change.
  void PostErrorNotice(const CString& strText, BOOL bShowBox);
  void ShowErrorNoticeNow(const CString& strText, BOOL bShowBox);

  // [start-up]
  // Starts StartupThread on this object, which holds a reference of its own until the thread
  // ends (as the archiving thread does): a start-up that outlasts disconnection's wait never meets
  // a freed object. The new handle (its id in m_dwStartupThreadId), or null (GetLastError).
  HANDLE CreateStartupThread();
  // The continuation of start-up on the start-up thread.
  void CompleteStartup();
  // The toolbar as start-up leaves it: the buttons and the Status button of the current archiving
  // mode and, with |bStartupOver|, the controls enabled. The toolbar belongs to the
  // user-interface thread, which may close the explorer at any time: the start-up thread posts
  // the change to the hidden window (WM_STARTUP_STATE), never makes it itself; without the window
  // it is not made. ShowStartupState makes it (user-interface thread; raises _com_error when a
  // button refuses the change).
  void PostStartupState(BOOL bStartupOver);
  void ShowStartupState(BOOL bStartupOver);
  // The database upgrade, run by the wait dialog's thread.
  void UpdateArchivedData();
  // The set-up wizard over the store tree; TRUE when the user finished it.
  BOOL RunSetupWizard(const CFolderTree& tree);
  // Opens the index writer of m_strArchiveLocation (made new where there is none or the data
  // were moved away); m_pIndex stays empty when it cannot be opened (the next run tries again).
  void OpenArchiveIndex();
  // First run: offers to convert an archive of the earlier version found for this user.
  void OfferConversion();
  // First run: the wait dialog around the upgrade when a database still has version "2.00".
  void CheckArchiveDatabases();
  // A move of the archive that an earlier process did not live to end is finished or undone
  // before anything opens the archive, and the user is told; a move record that cannot be used
  // is set aside and named. FALSE when the archive may still be split between two folders or
  // files it lists are missing (m_bArchiveSplit is then set).
  BOOL FinishArchiveMove();

  // [option files]
  // Loads both option files at connection. One that exists but does not load marks the first
  // run and is kept aside (never overwritten); for a lost "cusoptions.xml" the archive location
  // is taken back from the registry. The custom options are saved at the end.
  void LoadOptionFiles();
  // Start-up, when set-up was not finished: an option file kept aside (by this start, or by an
  // earlier one while the first-run flag is still set) holds automatic archiving for this
  // connection (paused) and the user is told, unless only "cusoptions.xml" was lost and the
  // archive location names an existing archive (then the user is told once). TRUE when held.
  BOOL HoldForUnreadableOptions();
  // Before Archive Now or Auto Archive: TRUE when the options are the user's. While they are
  // defaults that replaced a lost file (m_bOptionsUnconfirmed), the set-up wizard is shown
  // first; TRUE once the user finished it (the first run is then over and both files saved),
  // FALSE when not, and nothing may run. User-interface thread.
  BOOL ConfirmReplacedOptions();

  // [toolbar]
  // S_OK when the bar, its controls and sinks are in place; S_FALSE when the client made no bar.
  HRESULT AddToolbar();
  void RemoveToolbar();
  // The Status button's look: caption string |uCaptionId|, picture and mask by their index in
  // m_spToolbarPictures. A failing call raises _com_error. Nothing without a Status button.
  void SetStatusLook(UINT uCaptionId, int nPicture, int nMask);
  // The Status button in the state of archiving mode |nMode| (paused or ready).
  void ShowModeStatus(int nMode);
  // Styles of Pause, Auto Archive and Archive Now for archiving mode |nMode| (the current
  // mode's button shows icon and caption). A failing call raises _com_error.
  void ShowArchivingMode(int nMode);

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
  // Starts ArchiveThread on this object, which holds a reference of its own until the thread
  // ends: a run that outlasts the disconnection never meets a freed object. The new handle, or
  // null (GetLastError) when no thread could be started.
  HANDLE CreateArchiveThread();
  // Ends the active run's flags when its thread is done: the stop flag of its kind cleared, an
  // Archive Now mode (2) back to automatic (1) unless Pause or Auto Archive changed it meanwhile.
  void EndActiveRun();
  // The Status button's state, set on the user-interface thread: from another thread the change
  // is posted to the hidden window (WM_RUN_STATUS), since the command bars belong to that thread.
  enum RunStatus { RUN_STATUS_ARCHIVING = 0, RUN_STATUS_ENDED = 1, RUN_STATUS_WAITING = 2 };
  void ShowRunStatus(int nStatus);
  void PostRunStatus(int nStatus);

  // [archiving run]
  // 1 when the store loop ran; 0 without a store table; 2 when stopped while another run held
  // the archive (CArchiveRunLock); an index opening failure otherwise.
  int Start();
  // One store of the run: 1 to go on with the next store, anything else ends the run.
  int ArchiveStore(LPSRowSet lpPSTs, ULONG uRow);
  // The archive identifier and, with a passcode, the key for the store's walk; 1 or the failure
  // that ends the run (reported here).
  int PrepareArchiveSecurity(CString& strGUID);
  // Opens the newest numbered database (or the next when it is full or at the size limit).
  int OpenNewestDatabase();
  // Opens m_pIndex when there is none (anew after the data were deleted or moved); 1 or the
  // failure of CIndex::Init.
  int PrepareIndexWriter();
  // Whether the archived data were deleted and a new, empty index is due: only while the
  // archive holds no rows. A flag that rows archived since have outlived is cleared here.
  BOOL IsNewIndexDue();
  // Clears the "data deleted" flag and puts the user options on the disk, once the new index
  // exists, so that no later start empties the index again.
  void EndDataDeletion();

  // [folder walk]
  int ReadFolder(IMAPIFolder* pMapiFolder, const char16_t* pszArchiveGUID,
                 const char16_t* pszStoreID, const char16_t* pszFolderPath,
                 const CFolderTree* pTree);
  // The messages of one folder into the batch; 1, 2 stopped, 0 table failure, or the batch
  // writer's failure.
  int ReadFolderMessages(IMAPIFolder* pMapiFolder, const char16_t* pszArchiveGUID,
                         const char16_t* pszFolderPath);
  // The selection child of the folder: matched by entry identifier text, by name only among
  // children that carry none; -1 when none matches.
  static int FindSelectionNode(const CFolderTree* pTree, const CString& strEntryID,
                               const CString& strName);
  BOOL IsBatchFull() const;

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
  // The body into the record: nothing for an item that is no mail item; the plain body (Body) of
  // a message that has no other, or whose HTML body cannot be read; else its HTML body
  // (HtmlBody), made text later by CompleteRecordText. Throws _com_error when the object model
  // cannot resolve the item.
  void ReadMessageBody(IMessage* pMessage, const CString& strEntryID, MAIL_INFO& record);
  // The record's texts that need no message: its HTML body made text, and the index text. Run on
  // the batch-writing thread, where parsing HTML does not hold up the walk.
  static void CompleteRecordText(MAIL_INFO& record);
  // CompleteRecordText for every record of |batch|, on up to |nThreads| threads (this one among
  // them), which run at this thread's priority.
  static void CompleteRecordTexts(MAIL_INFO_VECTOR& batch, unsigned nThreads);
  // The run's stop condition, polled by capture once a message is saved.
  BOOL CaptureStopRequested() const;
  // Messages of this session whose HTML body could not be read and that were archived with
  // their plain body.
  int m_nUnreadableHTMLBodies = 0;

  // [captured-message record]
  // Frees every record's block and message reference and empties the batch; 1.
  int FreeMailsVector();
  // Takes every record of m_WritingBatch its container from the packer, waiting for those still
  // being packed; a record whose packing failed keeps no data and is not written (its message is
  // offered again by the next run).
  void TakePackedContainers();

  // [batch writing]
  // The captured batch is handed over (m_WritingBatch) and its rows and index entries are
  // written on a thread of its own while the walk captures the next one; the run thread then
  // stamps, moves or deletes its originals while the next batch is written. One batch is
  // written at a time, each under a journal of its own (two take turns).
  //
  // Writes the captured batch now, whole, after finishing the one still being written: 1, 2
  // when the client went away, or the failure.
  int ProcessMessagesInMessagesVector(IMAPIFolder* pMapiFolder);
  // Waits for the batch being written, hands the captured batch over to be written beside the
  // walk (not after a failure), and stamps the batch that was written: 1, 2 when the client went
  // away, or the failure of the written batch.
  int WriteBatchBesideWalk(IMAPIFolder* pMapiFolder);
  // Moves the captured batch, whose messages are in |pMapiFolder|, into m_WritingBatch.
  void HandOverBatch(IMAPIFolder* pMapiFolder);
  // Phases 1 and 2a for m_WritingBatch, on the batch-writing thread: containers, rows, index.
  int WriteBatchDurably();
  // Waits for the batch being written and finishes it here: phase 2b and the flush of the
  // stamps; the batch is released. 1 when none is being written.
  int FinishBatchWrite();
  // Phase 2b for a batch whose rows and index entries are durable, and the flush of its stamps;
  // then its journal goes. Stamps the mail store refused are told to the user. 1; 0 when the
  // stamps could not be flushed (the journal stays) or none of them was saved (the walk ends).
  int StampWrittenBatch(WRITTEN_BATCH& batch);
  // Waits for the batch-writing thread and takes the batch it wrote.
  WRITTEN_BATCH TakeWrittenBatch(int& nRet);
  // Frees a batch's records and drops its folder.
  static void ReleaseBatch(WRITTEN_BATCH& batch);
  // Waits for the batch-writing thread and releases m_WritingBatch without stamping anything.
  void ReleaseWritingBatch();
  // Empties the captured batch and gives its memory back to the system.
  void EndBatch();
  // Phase 1: every record's row, committed per database file; records whose rows were not
  // committed keep MessageID -1. 1, 2 when the client went away, or the database failure.
  int WriteBatchRows();
  int AddBatchRecord(MAIL_INFO& info);
  // Begins the transaction of m_WritingBatch's rows in m_SQL's file, numbering them above every
  // row another journal names in that file.
  int BeginBatchTransaction();
  // Commits the rows of records [first, end); on failure rolls back and marks them unwritten.
  // 0 (reported here) when the batch's journal could not be written first: rows no journal
  // names are never committed, and the run ends as after a failed flush.
  int CommitBatchRows(size_t first, size_t end);
  // Closes the database and opens the next numbered file.
  int RollOverDatabase(BOOL bReportException);
  // Phase 2a: the index entries of the written records in one index transaction; rows whose
  // entries are not durable are removed again.
  int IndexBatch();
  int OpenIndexWriter();
  // Phase 2b: stamps, saves, moves or deletes one archived original (in |pMapiFolder|) whose
  // row text is |strRowText|, by the deletion options; FALSE when it keeps no stamp (its row must
  // then go, or its journal stay), with the mail store's refusal in |phrRefused| when given.
  BOOL FinishArchivedMessage(IMAPIFolder* pMapiFolder, IMessage* pMessage,
                             const CString& strRowText, HRESULT* phrRefused = nullptr);
  // Removes the rows (and with bFromIndex the index entries) of the given records and marks
  // them unwritten. With |pCurrent| (the writing thread's m_SQL) rows of its file are removed
  // through it; without, every file is opened anew, so that the run thread never shares m_SQL with
  // the writing thread.
  static void RemoveBatchRows(MAIL_INFO_VECTOR& batch, const std::vector<size_t>& records,
                              BOOL bFromIndex, const CString& strArchiveLocation, CSQL* pCurrent);
  // The row text of a written record: its database file's number, ".", its row ("3.1542").
  static CString BatchRowText(const MAIL_INFO& info);
  // The journal of |batch| (BatchJournal.cpp), naming its written records but |leftOut|:
  // written before the rows' commit (bIndexed FALSE) and after the index commit (TRUE), again
  // before rows of it are removed, and removed when the batch is finished.
  BOOL WriteBatchJournal(const WRITTEN_BATCH& batch, BOOL bIndexed,
                         const std::vector<size_t>& leftOut = {});
  void RemoveBatchJournal(int nSlot);
  // The highest row of the database file |strDBFilePath| that a journal other than the one of
  // slot |nOwnSlot| names; 0 when none does.
  LONGLONG HighestJournalRow(const CString& strDBFilePath, int nOwnSlot) const;
  // At the start of a run (BatchReplay.cpp): finishes the batches of the journals whose store
  // this profile has and whose rows are still theirs, and chooses the two journal slots of the
  // run's batches among those no journal holds. Originals that cannot be finished are told to
  // the user and held (m_setHeldByJournals): the walk goes on without them.
  void FinishInterruptedBatch();
  void FinishInterruptedJournal(int nSlot, LPSRowSet lpPSTs, const CString& strGUID);
  // FinishInterruptedJournal, a failure of which the user is told of instead of the run ending:
  // the journal stays for the next start, and the walk passes over the originals it names.
  void ReplayInterruptedJournal(int nSlot, LPSRowSet lpPSTs, const CString& strGUID);
  // Renames the journal of |nSlot|, of no known format, out of the journals' way, and tells the
  // user.
  void SetUnknownJournalAside(int nSlot);
  // True when |journal| was written for an archive other than the one here, whose identifier is
  // |strGUID| (empty when it has none).
  bool IsJournalOfAnotherArchive(const CBatchJournalFile& journal, const CString& strGUID) const;
  // The walk of this run passes over the originals of |entries|.
  void HoldJournalOriginals(const std::vector<CBatchJournalFile::Entry>& entries);
  // The store (hex PR_STORE_ENTRYID) of the first message of |journal| that opens in this
  // session; empty when none opens.
  CString StoreOfJournalEntries(const CBatchJournalFile& journal);
  // The row of |lpPSTs| of the store |strStoreID|; -1 when this profile does not have it.
  int FindStoreRow(LPSRowSet lpPSTs, const CString& strStoreID);
  // Removes those rows of a journal of state "rows" that are still its own, with their index
  // entries.
  void RemoveJournalRows(const CBatchJournalFile& journal);
  // Finishes the originals of an "indexed" journal in the store of row |uStoreRow|: those whose
  // row is still the journal's and that are still there. The entries not finished on the disk
  // (told to the user); empty when all are.
  std::vector<CBatchJournalFile::Entry> FinishJournalOriginals(const CBatchJournalFile& journal,
                                                               LPSRowSet lpPSTs, ULONG uStoreRow,
                                                               const CString& strGUID);
  // The messages of |pStore| with the search key of one of |entries| that none of them names by
  // its identifier and that are not stamped with the archive |strGUID|, as key and entry
  // identifier (upper-case hex): the originals of a journal that the user moved, which their
  // search key still names (MovedOriginals.cpp).
  std::multimap<CString, CString> FindMovedOriginals(
      IMsgStore* pStore, const std::vector<CBatchJournalFile::Entry>& entries,
      const CString& strGUID);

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
  // GUID.dat: 1 with the identifier; -52 when there is no file; -48 when it is unreadable, short
  // or not 32 upper-case hexadecimal digits (never to be replaced by a new identifier).
  int ReadArchiveGUID(CString& strGUID);
  // The archive key for the passcode into m_SecurityOptions: read and verified, or made and
  // stored when the archive has none and holds no secured row. 1; -51 when the passcode does
  // not open the stored key; -53 when secured rows are there without their key; another
  // failure when the key cannot be read or stored.
  int LoadArchiveKey(const CString& strPasscode);
  int MakeArchiveKey(const CString& strPasscode);
  // The identifier the run stamps with: GUID.dat's, or a new one written when the archive has
  // none and its databases hold no row. 1; -52 when GUID.dat is missing beside rows (or
  // databases that cannot be read); ReadArchiveGUID's failure otherwise.
  int PrepareArchiveGUID(CString& strGUID);
  // Whether the archive at |strArchiveLocation| is secured: "conf" holds a key (or cannot be
  // read to tell), or its databases hold secured rows (or cannot be read to tell).
  static BOOL IsArchiveSecured(const CString& strArchiveLocation);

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
  // TRUE when |setFolders| (one of the three special-folder sets) holds the folder: its key
  // texts equal, or failing that the session's CompareEntryIDs finds both ids equal (a short-term
  // id of a folder differs from the long-term id in the set). Reads the set under
  // m_folderSetsLock.
  BOOL IsInSpecialFolderSet(const FOLDERS_SET& setFolders, const CString& strStoreID,
                            const CString& strFolderID);
  // Guards m_setJunkFolders, m_setDeletedItemsFolders and m_setOutboxFolders: the junk set is
  // rebuilt on the user-interface thread while a run reads the sets on the archiving thread.
  std::mutex m_folderSetsLock;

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
  // Not static: the look-up compares entry ids through the session (IsInSpecialFolderSet).
  BOOL CheckIfFoundInFoldersSet(const FOLDERS_SET& setFolders, const SBinary& storeEntryID,
                                const SBinary& folderEntryID);

  // [capture helpers]
  HRESULT SaveToMSG(IMessage* pMessage, HGLOBAL& hMem);
  HRESULT SaveToMSG(IMessage* pMessage, const char16_t* pszPath);
  // The message as Internet mail (MIME, quoted-printable text, Bcc included): into the caller's
  // block (resized; a new block when hMem is null), or into a new private file that appears
  // whole or not at all. The converter's result, E_OUTOFMEMORY or STG_E_WRITEFAULT on failure.
  HRESULT SaveToEML(IMessage* pMessage, HGLOBAL& hMem);
  HRESULT SaveToEML(IMessage* pMessage, const char16_t* pszPath);
  // The text of the mail client's HTML body, as HtmlBodyText gives it; empty on any failure.
  static CString ParseHTML(std::u16string_view html);

  // [folder tree]
  int FillPSTsList(const CFolderTree* pTree);
  int AddSubFolders(IMAPIFolder* pMapiFolder, const CFolderTree* pNode);

  // [store sinks]
  void StartSinkMessageStores();
  void StopSinkMessageStores();
  // Removes one sink: unadvised on its store when the store opens, released in any case.
  void FreeSinkPair(SINK_PAIR& pair);
  // Marks the archived row of |pMessage| deleted, removes its index documents and then its two
  // stamps. E_FAIL for a message without both stamps; S_OK when done; the failing step's result
  // otherwise (stamps are kept whenever the row or the index could not be updated, so that a
  // later move tries again). Runs on the store notifier's thread and never uses m_pIndex.
  HRESULT SetMessageAsDeleted(IMessage* pMessage);
  void OnMessageMoved(const SBinary& storeEntryID, const OBJECT_NOTIFICATION* pNotification);

  // [requests]
  // Takes over the heap request text (array new) and frees it. TRUE when the request was carried
  // out or not recognised; FALSE when a check, look-up or preparation step refused it.
  BOOL OnOutlookRequest(char16_t* pszRequest);
  // Starts the listening thread, at its low priority, unless disconnection has begun (start-up
  // thread).
  void StartListeningThread();
  // Ends the listening thread (its pipe wait is cancelled) and waits for it; clears
  // m_hListeningThread. Safe without a thread and when called twice; no thread starts after it.
  void StopListeningThread();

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
  // TRUE from the moment start-up knows the archive location (m_strArchiveLocation) until the
  // explorer closes or the add-in disconnects: store sinks act only meanwhile.
  std::atomic<BOOL> m_bRunning{FALSE};
  HANDLE m_hThread = nullptr;  // the archiving thread
  // The pipe listening thread, started by the start-up thread while disconnection may be stopping
  // it: both under m_listeningThreadLock.
  HANDLE m_hListeningThread = nullptr;
  std::mutex m_listeningThreadLock;
  // Run control, shared between the user-interface thread and the archiving thread.
  std::atomic<BOOL> m_bHoldAutoRun{TRUE};
  // The kind of the active run (ActiveRun.h), seen through the two flags below.
  CActiveRun m_activeRun;
  CActiveRunFlag m_bActiveAutoRun{m_activeRun, RunKind::Automatic};
  CActiveRunFlag m_bActiveManualRun{m_activeRun, RunKind::Manual};
  std::atomic<BOOL> m_bStopAutoRun{FALSE};
  std::atomic<BOOL> m_bStopManualRun{FALSE};
  // TRUE while a move of the archive that was cut off or failed half-way could not be finished
  // or undone: part of the archive may be in each folder, so no run starts (CreateArchiveThread).
  std::atomic<BOOL> m_bArchiveSplit{FALSE};
  // How long moving the archive waits for the runs it stopped to end (as long as the data
  // deletion waits); shortened by tests.
  DWORD m_dwMoveRunStopLimitMs = 60000;
  // Read by the add-in's threads to post to it, cleared by FinalRelease on the user-interface
  // thread while a thread left to end by itself may still read it.
  std::atomic<HWND> m_hWndHidden{nullptr};
  HHOOK m_hCbtHook = nullptr;
  WNDPROC m_pfnSearchBoxProc = nullptr;
  std::atomic<DWORD> m_dwLastRunTick{0};  // tick count at the end of the last run
  ULONG m_ulPropGuidTag = 0;
  ULONG m_ulPropInfoTag = 0;
  ULONG m_ulPGPProp = 0;
  ULONG m_ulPGPDecryptedProp = 0;
  MAIL_INFO_VECTOR m_MailsVector;  // the batch the walk is capturing
  // The batch being written; one whose writing broke off leaves its originals alone and its
  // journal for the next start.
  WRITTEN_BATCH m_WritingBatch;
  int m_nNextJournal = 0;  // which of m_journalSlots the next batch handed over takes
  // The journal slots of this run's batches (CBatchJournalFile), chosen at the run's start.
  std::array<int, 2> m_journalSlots{0, 1};
  // The identifier of the archive the store being walked is archived into (its batches' journals
  // name it).
  CString m_strBatchArchiveGUID;
  // Entry identifiers (hex) of originals whose rows a kept journal names: archived, but not yet
  // finished. The walk passes them over. Run thread only.
  std::set<CString> m_setHeldByJournals;
  // Packs the batch's containers beside the walk; present only while a run is under way.
  std::unique_ptr<CContainerPacker> m_pPacker;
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
  // The option files this connection found unreadable and kept aside; read by start-up.
  std::vector<CString> m_vecOptionFilesKeptAside;
  // The options are defaults that replaced a lost file and the user has not confirmed them yet
  // (set by start-up; cleared by the set-up wizard's end or the options sheet's OK).
  std::atomic<BOOL> m_bOptionsUnconfirmed{FALSE};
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
  // Set and cleared by the archiving thread, read by the user-interface thread and the status
  // dialog's worker.
  CGuardedText m_strIndexErrorText;
  CGuardedText m_strDBErrorText;
  CGuardedText m_strMailStoreErrorText;
  CString m_strModulePath;    // the program folder
  HANDLE m_hEvent = nullptr;  // the archive-updated event
  CString m_strArchiveLocation;
  std::unique_ptr<CIndex> m_pIndex;
  CString m_strLogFolder;
  std::atomic<BOOL> m_bExplorerClosed{FALSE};
  BOOL m_bToolbarAdded = FALSE;
  HANDLE m_hSQLTransactionRunningEvent = nullptr;  // reset while a transaction is open
  int m_nCount = 0;                   // messages examined in the current run (log only)
  BOOL m_bPasscodeChanged = FALSE;    // options sheet, location page
  HANDLE m_hStartupThread = nullptr;  // awaited at disconnection: it works on this object
  DWORD m_dwStartupThreadId = 0;      // where disconnection posts the quit that ends its dialogs
  // Set when disconnection begins: the start-up thread's waits (converter, dialogs) end and it
  // starts nothing more.
  std::atomic<bool> m_bDisconnecting{false};
  // How long disconnection waits for the start-up thread, and then for the archiving thread,
  // before it leaves the thread to end by itself (with what it uses); shortened by tests.
  DWORD m_dwRunEndWaitMs = 17000;
  // Set by disconnection when the start-up or run thread was still busy: the object's destruction
  // (at the thread's last release) frees what they work with.
  bool m_bRunObjectsLeftToRun = false;
  // The dispatch sinks of the event-sink map, by sink identifier (null where none).
  std::array<platform::ComPtr<platform::DispEventSink>, 14> m_eventSinks;
  // Writes a batch beside the walk; last, so that it is waited for before what it works on goes.
  CBackgroundTask m_batchWrite;

 protected:
  bool Implements(REFIID iid) const override;
};

// The one add-in object of the process; set by the constructor, never cleared. Plain callbacks
// without a context argument (hook and window procedures) reach the add-in through it.
extern CConnect* g_pConnect;

// [thread procedures and free helpers]
// The archiving thread: pVoid is the CConnect object, with a reference the thread lets go when it
// ends (CConnect::CreateArchiveThread). 0 for null, 2 when disconnected during the run, else the
// result of CConnect::Start.
DWORD ArchiveThread(LPVOID pVoid);
// The start-up thread: pVoid is the CConnect object, with a reference the thread lets go when it
// ends (CConnect::CreateStartupThread); runs CConnect::CompleteStartup.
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
