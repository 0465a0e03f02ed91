// CSQL: the read side (message lists, single messages, stored message data, version records).
#include <new>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/CppSQLite3Exception.h"
#include "Common/SQL/DbFileAccess.h"
#include "Common/SQL/MessageContainerReader.h"
#include "Common/SQL/StorageResults.h"
#include "Common/SQL/VersionTable.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/TextConversion.h"

namespace {

// Reads messages back from the open archive file: row lists, single rows, stored message bytes,
// counts and the version record. A typical reader puts its statement into a slot, resets and binds
// it, runs it, and turns the rows into results through FillMailInfo or DeliverMessage, while a
// ResetWhenDone guard frees the file when the scope ends. m_statement is shared by many readers
// and by the write side, so a call may throw out the statement an earlier one compiled;
// GetVersioningInfo empties that slot altogether. Database exceptions end here as -48, or as an
// empty text that parses to 0 in the single-value lookups.
constexpr int kQueryMsgData = 2;
// UseSlot and UseSlotOrFail tell by these numbers which statement a slot holds. The ones used with
// m_statement share a range with kQueryAddMessage (0) and kQueryDeleteMessage (1) of the write
// side and must also differ from kNoQuery (11). Two statements with one number in one slot would
// make the second caller run the first one's SQL.
constexpr int kQueryMsgs = 3;
constexpr int kQueryTopByMessageDT = 5;
constexpr int kQueryTopByEntryDT = 6;
constexpr int kQueryConverting = 7;
constexpr int kQueryVersion1Data = 8;
constexpr int kQueryFlags = 9;
constexpr int kQueryMessageData = 10;

// Numbers are stored as integers and read back through their text, as every reader does.
LONGLONG ParseSigned(const char16_t* text) {
  // Null and empty text give 0, and reading stops at the first character that is no digit: "-52"
  // gives -52, "12ab" gives 12, and " 7" gives 0 because leading blanks are not skipped.
  if (!text) return 0;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = (*text++ == u'-');
  ULONGLONG value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10 + (*text - u'0');
  return negative ? -static_cast<LONGLONG>(value) : static_cast<LONGLONG>(value);
}
// Knows no sign, so "-1" gives 0, as do null and empty text. Used for the date columns, where a
// missing date thus becomes key 0.
ULONGLONG ParseUnsigned(const char16_t* text) {
  ULONGLONG value = 0;
  for (; text && *text >= u'0' && *text <= u'9'; ++text) value = value * 10 + (*text - u'0');
  return value;
}
// Keeps the low 32 bits of the parsed number: 4294967297 gives 1.
int ParseInt32(const char16_t* text) { return static_cast<int>(ParseSigned(text)); }

CString Text(CppSQLite3Query& query, const char16_t* column) {
  return CString(query.fieldValue(column));  // NULL reads as the empty text
}

// Reads the query's current row and does not advance it. The select must name the columns read
// here; MessageID is asked for only with withIdAndPath, because GetMsgData's select leaves it out.
void FillMailInfo(CppSQLite3Query& query, ARCHIVED_MAIL_INFO& info, bool withIdAndPath,
                  const CString& path) {
  if (withIdAndPath) {
    info.MessageID = Text(query, u"MessageID");
    info.DBFilePath = path;
  }
  info.Sender = Text(query, u"Sender");
  info.SenderMail = Text(query, u"SenderMail");
  info.MailTo = Text(query, u"MailTo");
  info.Subject = Text(query, u"Subject");
  info.MessageDT = Text(query, u"MessageDT");
  info.EntryDT = Text(query, u"EntryDT");
  info.FolderPath = Text(query, u"FolderPath");
  const int flags = ParseInt32(query.fieldValue(u"Flags"));
  info.bEncrypted = (flags & TAMBER_FLAG_SECURED) != 0;
  info.bHasAttachments = (flags & TAMBER_FLAG_HAS_ATTACHMENTS) != 0;
}

// The id list as integers, written back by us: the caller's text never reaches the statement.
CString IdListFromText(const char16_t* pszIDs) {
  // Turns "12, abc,7;x" into "12,0,7": a token without leading digits becomes 0, and whatever
  // follows the digits is dropped by ParseSigned.
  CString ids;
  const CString source(pszIDs);
  int start = 0;
  // Tokenize sets start to -1 only on the call that finds no further token, so testing it before
  // the body still lets the last token through.
  for (CString token = source.Tokenize(u",", start); start != -1;
       token = source.Tokenize(u",", start)) {
    token.Trim();
    // A token of blanks alone would otherwise parse as 0 and add an id nobody listed: "1, ,2" must
    // give "1,2".
    if (token.IsEmpty()) continue;
    if (!ids.IsEmpty()) ids += u',';
    CString number;
    number.Format(u"%lld", ParseSigned(token));
    ids += number;
  }
  return ids;
}

// Leaves a cached statement reset once its rows are read, so that it holds no read lock on the
// file between calls (a pending read would block every writer's commit).
class ResetWhenDone {
 public:
  // Holds a reference, so the statement must outlive the guard; the slots are members and do.
  // Declare the guard after the slot is filled and before the CppSQLite3Query, so that the query
  // object is destroyed first and the reset comes last.
  explicit ResetWhenDone(CppSQLite3Statement& statement) : m_statement(statement) {}
  ~ResetWhenDone() {
    // An exception leaving a destructor ends the program. sqlite3_reset also reports the last
    // step's error a second time, and that one has already travelled to the caller's catch.
    IgnoreSqliteError([this] { m_statement.reset(); });
  }
  ResetWhenDone(const ResetWhenDone&) = delete;
  ResetWhenDone& operator=(const ResetWhenDone&) = delete;

 private:
  CppSQLite3Statement& m_statement;
};

void LogCode(LOGGER::CBWFuncLog& log, const char16_t* condition, const CppSQLite3Exception& error) {
  BWLOG_CONDITION(log, condition, LOGGER::SEVERITY_FAILURE);
  log.LogFormat(u"Exception %d", error.errorCode());
}

constexpr const char16_t* kStatementFinalizeFailure = u" m_statement.finalize( ); -- exception";
constexpr const char16_t* kCompileFailure = u" m_DB.compileStatement( ); -- exception";

constexpr const char16_t* kCaughtDbException =
    u" catch( CppSQLite3Exception & Err...; -- exception";

// Runs a reader's body and turns what it throws into the readers' results: a database failure
// gives -48 (logged under |condition| unless that is null); running out of memory gives 0, logged
// as the return value.
template <class Body>
int ReadGuarded(LOGGER::CBWFuncLog& log, const char16_t* condition, Body&& body) {
  // The body's own answer passes through unchanged, so it can give -52 or -51 by a plain return.
  // Only the two exception types below are turned into results; others go on to the caller.
  try {
    return body();
  } catch (const CppSQLite3Exception& error) {
    if (condition) LogCode(log, condition, error);
    return TAMBER_ERROR_DB_EXCEPTION;
  } catch (const std::bad_alloc&) {
    log.LogReturn(0);
    return 0;
  }
}

// The listed messages' rows; the ids are rewritten as integers.
CString MessagesInListSql(const char16_t* pszIDs) {
  // No test of Deleted: a listed message comes back even when it is marked deleted. The text ends
  // without a semicolon because GetMsgsData appends further AND conditions. A list without ids
  // gives "IN ()", which SQLite accepts and which matches no row.
  CString sql;
  sql.Format(
      u"select MessageID, Sender, SenderMail, MailTo, Subject, MessageDT, EntryDT, FolderPath, "
      u"Flags from TBWMessages WHERE MessageID IN (%s)",
      IdListFromText(pszIDs));
  return sql;
}

// False, logged under |condition|, when the statement does not compile.
bool CompileLogged(CppSQLite3DB& db, const CString& sql, CppSQLite3Statement& statement,
                   LOGGER::CBWFuncLog& log, const char16_t* condition) {
  // When compilation throws, the assignment is not reached and the caller's statement stays as it
  // was.
  try {
    statement = db.compileStatement(sql);
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, condition, error);
    return false;
  }
  return true;
}

// |lRowMessageSize|: the row's MessageSize, which bounds what its container may unpack to.
int DeliverMessage(const BYTE* pBlob, int nLen, int nFlags, LONGLONG lRowMessageSize,
                   const char16_t* pszPassword, ExtractedMessage& out) {
  if (!pBlob) return TAMBER_ERROR_NO_DATA;  // dropped by SetMailAsDeleted
  // Without the zipped flag the bytes are copied as stored, and neither the secured flag nor the
  // password is looked at. The result of this test therefore depends on true flags, which is why
  // GetMsgDataBin gives up when it cannot read them.
  if ((nFlags & TAMBER_FLAG_ZIPPED) == 0) return CopyStoredMessage(pBlob, nLen, out);
  return ExtractMessageContainer(pBlob, nLen, (nFlags & TAMBER_FLAG_SECURED) != 0, pszPassword,
                                 MessageSizeLimit(lRowMessageSize, nLen), out);
}

}  // namespace

// pInfos must have room for nMax entries; those past the last row keep their old content. The
// normal path answers 0, not TAMBER_SUCCESS, and the number of filled entries is not reported.
int CSQL::GetMsgs(int nMax, ARCHIVED_MAIL_INFO* pInfos) {
  LOGGER::CBWFuncLog log(u"CSQL::GetMsgs");
  try {
    UseSlot(m_nStatementQuery, m_statement, kQueryMsgs,
            u"select MessageID, Sender, SenderMail, MailTo, Subject, MessageDT, EntryDT, "
            u"FolderPath, Flags from TBWMessages WHERE Deleted = 0;",
            u" m_statement.finalize( ); -- exception");
    ResetWhenDone done(m_statement);
    // SQLite refuses to bind or restart a statement that is still in the middle of its rows. The
    // guard's reset swallows its errors, so this one, whose failure reaches the catch, gives the
    // statement a known start.
    m_statement.reset();
    CppSQLite3Query query = m_statement.execQuery();
    for (int filled = 0; !query.eof() && filled < nMax; ++filled) {
      FillMailInfo(query, pInfos[filled], true, m_szDBFilePath);
      query.nextRow();
    }
  } catch (const CppSQLite3Exception& error) {
    // Reported, not thrown: no caller expects a database exception from here.
    LogCode(log, kCaughtDbException, error);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return 0;
}

int CSQL::GetMsgsData(const char16_t* pszIDs, const char16_t* pszSender, const char16_t* pszMailTo,
                      BOOL bOnlyWithAttachments, int nMax, ARCHIVED_MAIL_INFO* pInfos, int* pnCount,
                      const int* pbStop) {
  LOGGER::CBWFuncLog log(u"CSQL::GetMsgsData");
  int ignoredCount = 0;
  // The caller's counter is written directly and zeroed before anything can fail: a failed
  // compilation leaves 0, and a failure halfway leaves the number of rows reached even though the
  // result is -48.
  int& count = pnCount ? *pnCount : ignoredCount;
  count = 0;
  CString sql = MessagesInListSql(pszIDs);
  const bool bySender = pszSender && *pszSender;
  const bool byMailTo = pszMailTo && *pszMailTo;
  // Each condition adds its placeholders in a fixed order, sender twice and then MailTo, and the
  // binding below must follow the same order. The attachment test has no placeholder, so it does
  // not shift the numbers.
  if (bySender) sql += u" AND (Sender LIKE ? OR SenderMail LIKE ?)";
  if (byMailTo) sql += u" AND MailTo LIKE ?";
  if (bOnlyWithAttachments) sql += u" AND (Flags & 256) <> 0";

  CppSQLite3Statement statement;
  if (!CompileLogged(m_DB, sql, statement, log, u"m_DB.compileStatement( ); -- exception")) {
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return ReadGuarded(log, kCaughtDbException, [&] {
    // With both filters the sender pattern takes parameters 1 and 2 and MailTo takes 3; with
    // MailTo alone it takes 1.
    int param = 1;
    if (bySender) {
      // "smith" becomes "%smith%", a match anywhere in the column, without regard to case for
      // ASCII letters. A % or _ in the caller's text works as a wildcard too, so "a_b" also finds
      // "axb".
      const CString pattern = CString(u"%") + pszSender + u"%";
      statement.bind(param++, pattern.GetString());
      statement.bind(param++, pattern.GetString());
    }
    if (byMailTo) statement.bind(param++, (CString(u"%") + pszMailTo + u"%").GetString());
    CppSQLite3Query query = statement.execQuery();
    // The stop flag is polled before every row and only the value 1 stops. A stopped read still
    // answers TAMBER_SUCCESS, with the rows so far in pInfos and their number in the counter.
    for (int read = 0; !query.eof() && read < nMax && !(pbStop && *pbStop == 1); ++read) {
      ++count;
      FillMailInfo(query, pInfos[read], true, m_szDBFilePath);
      query.nextRow();
    }
    return TAMBER_SUCCESS;
  });
}

// Adds to the map without clearing it, so the results of several files can be gathered in one.
// Rows added before a failure stay in it, and a null map gives 0.
int CSQL::GetMsgsData(BOOL bByMessageDT, const char16_t* pszIDs, MAILS_BY_DATE* pMails) {
  LOGGER::CBWFuncLog log(u"CSQL::GetMsgsData");
  if (!pMails) return 0;
  CppSQLite3Statement statement;
  if (!CompileLogged(m_DB, MessagesInListSql(pszIDs), statement, log,
                     u" m_DB.compileStatement( ); -- exception")) {
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return ReadGuarded(log, nullptr, [&] {
    for (CppSQLite3Query query = statement.execQuery(); !query.eof(); query.nextRow()) {
      ARCHIVED_MAIL_INFO info;
      FillMailInfo(query, info, true, m_szDBFilePath);
      // CNewestFirst compares keys as doubles, so large keys that round to the same double count
      // as equal and keep insertion order: 9007199254740992 and 9007199254740993 do.
      const ULONGLONG key = ParseUnsigned(bByMessageDT ? info.MessageDT : info.EntryDT);
      pMails->emplace(key, std::move(info));
    }
    return TAMBER_SUCCESS;
  });
}

// Leaves MessageID and DBFilePath of the record untouched, since the caller already knows which
// message and file it asked about. A row marked deleted is found as well; -52 means there is no
// row with this id.
int CSQL::GetMsgData(LONGLONG lMessageID, ARCHIVED_MAIL_INFO* pInfo) {
  LOGGER::CBWFuncLog log(u"CSQL::GetMsgData");
  if (!pInfo) {
    BWLOG_CONDITION(log, u"NULL == pInfo", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(0);
    return 0;
  }
  try {
    UseSlot(m_nStatementQuery, m_statement, kQueryMsgData,
            u"select Sender, SenderMail, MailTo, Subject, MessageDT, EntryDT, FolderPath, Flags "
            u"from TBWMessages where MessageID = ?",
            u" m_statement.finalize( ); -- exception");
    ResetWhenDone done(m_statement);
    m_statement.reset();
    m_statement.bind(1, static_cast<sqlite3_int64>(lMessageID));
    CppSQLite3Query query = m_statement.execQuery();
    if (query.eof()) return TAMBER_ERROR_NO_DATA;
    FillMailInfo(query, *pInfo, false, m_szDBFilePath);
  } catch (const CppSQLite3Exception&) {
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

// Has no catch of its own: what it throws is meant for the ReadGuarded around the caller. The
// outputs are written only when the row exists. GetMsgDataBin fills the slot with the same number
// and text beforehand, so UseSlot finds it ready here.
int CSQL::ReadFlags(LONGLONG lMessageID, int query, const char16_t* sql, int& nFlags,
                    LONGLONG& lMessageSize) {
  UseSlot(m_nStatementQuery, m_statement, query, sql, nullptr);
  ResetWhenDone done(m_statement);
  m_statement.reset();
  m_statement.bind(1, static_cast<sqlite3_int64>(lMessageID));
  CppSQLite3Query rows = m_statement.execQuery();
  if (rows.eof()) return TAMBER_ERROR_NO_DATA;
  nFlags = ParseInt32(rows.fieldValue(u"Flags"));
  lMessageSize = ParseSigned(rows.fieldValue(u"MessageSize"));
  return TAMBER_SUCCESS;
}

int CSQL::UseSlotOrFail(LOGGER::CBWFuncLog& log, int& slotQuery, CppSQLite3Statement& slot,
                        int query, const char16_t* sql, const char16_t* finalizeFailure,
                        const char16_t* compileFailure) {
  // A matching number alone is not enough; the statement must also still be compiled, otherwise it
  // is built again.
  if (slotQuery == query && slot.IsCompiled()) return TAMBER_SUCCESS;
  // Follows the step being tried, so that the one catch below logs the text of the step that
  // failed.
  const char16_t* failure = finalizeFailure;
  try {
    if (slotQuery != kNoQuery) {
      // Cleared before finalize, so that a throw leaves the slot marked empty. Unlike UseSlot with
      // a text, a failed finalize ends this call with -48; the next call skips finalize and goes
      // straight to compiling.
      slotQuery = kNoQuery;
      slot.finalize();
    }
    failure = compileFailure;
    slot = m_DB.compileStatement(sql);
    slotQuery = query;
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, failure, error);
    log.LogReturn(TAMBER_ERROR_DB_EXCEPTION);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_SUCCESS;
}

int CSQL::GetMsgDataBin(LONGLONG lMessageID, HGLOBAL* phData, const char16_t* pszPassword) {
  LOGGER::CBWFuncLog log(u"CSQL::GetMsgDataBin");
  if (!phData) return 0;
  VERSIONING_INFO version;
  // Must come before any slot is filled, because it finalizes m_statement and would throw out the
  // flags statement. As a result the flags statement is compiled anew on every call, while the
  // data statement survives in its own slot.
  GetVersioningInfo(&version);
  ExtractedMessage message;
  // Stays false after an early return or an exception: those results are returned unlogged.
  bool bDelivered = false;
  const int nRet = ReadGuarded(log, kCaughtDbException, [&] {
    int result = 0;
    // A version 1 file keeps the message bytes in TBWMessages itself, so one row gives flags, size
    // and data. Other versions keep them in TBWMessagesData and need two reads.
    if (version.Version == TAMBER_DB_VERSION_1) {
      result = UseSlotOrFail(
          log, m_nStatementQuery, m_statement, kQueryVersion1Data,
          u"select Flags, MessageSize, MessageData from TBWMessages where MessageID = ?",
          kStatementFinalizeFailure, kCompileFailure);
      if (result != TAMBER_SUCCESS) return result;
      ResetWhenDone done(m_statement);
      m_statement.reset();
      m_statement.bind(1, static_cast<sqlite3_int64>(lMessageID));
      CppSQLite3Query rows = m_statement.execQuery();
      if (rows.eof()) return TAMBER_ERROR_NO_DATA;
      const int flags = ParseInt32(rows.fieldValue(u"Flags"));
      const LONGLONG size = ParseSigned(rows.fieldValue(u"MessageSize"));
      int length = 0;
      // The bytes belong to the statement and last only until its next step or reset.
      // DeliverMessage has to finish with them inside this scope, before the guard runs.
      const BYTE* blob = rows.getBlobField(u"MessageData", length);
      result = DeliverMessage(blob, length, flags, size, pszPassword, message);
    } else {
      int flags = 0;
      LONGLONG size = 0;
      // A failed flags read stops here: unpacking the data as raw bytes would hand out a
      // container (or encrypted bytes) as if it were the message.
      constexpr const char16_t* kFlagsSql =
          u"select Flags, MessageSize from TBWMessages where MessageID = ?";
      result = UseSlotOrFail(log, m_nStatementQuery, m_statement, kQueryFlags, kFlagsSql,
                             kStatementFinalizeFailure, kCompileFailure);
      if (result != TAMBER_SUCCESS) return result;
      result = ReadFlags(lMessageID, kQueryFlags, kFlagsSql, flags, size);
      if (result != TAMBER_SUCCESS) return result;
      result = UseSlotOrFail(log, m_nMsgDataBinQuery, m_statementMsgDataBin, kQueryMessageData,
                             u"select MessageData from TBWMessagesData where MessageID = ?",
                             u" m_statementMsgDataBin.finalize( ); -- exception",
                             u" m_DB.compileStatement_TBWMessagesData( ); -- exception");
      if (result != TAMBER_SUCCESS) return result;
      ResetWhenDone done(m_statementMsgDataBin);
      m_statementMsgDataBin.reset();
      m_statementMsgDataBin.bind(1, static_cast<sqlite3_int64>(lMessageID));
      CppSQLite3Query rows = m_statementMsgDataBin.execQuery();
      // One of two ways to -52: no data row exists at all. The other is a data row whose
      // MessageData is NULL, which DeliverMessage answers.
      if (rows.eof()) return TAMBER_ERROR_NO_DATA;
      int length = 0;
      const BYTE* blob = rows.getBlobField(u"MessageData", length);
      result = DeliverMessage(blob, length, flags, size, pszPassword, message);
    }
    bDelivered = true;
    return result;
  });
  if (!bDelivered) return nRet;
  // The caller's handle is written only on success and keeps its old value otherwise. From here on
  // the block belongs to the caller.
  if (nRet == TAMBER_SUCCESS) *phData = message.hData;
  log.LogReturn(nRet);
  return nRet;
}

int CSQL::GetConvertingMsgData(LONGLONG lMessageID, const char16_t* pszPassword,
                               CONVERTING_MSG_DATA* pData) {
  LOGGER::CBWFuncLog log(u"CSQL::GetConvertingMsgData");
  if (!pData) return -1;
  return ReadGuarded(log, kCaughtDbException, [&] {
    // With no text given, a failure to finalize the previous statement is thrown as well and
    // becomes -48 in ReadGuarded.
    UseSlot(m_nStatementQuery, m_statement, kQueryConverting,
            u"select Sender, SenderMail, MailTo, Subject, EntryDT, FolderPath, Flags, Deleted, "
            u"ModificationNumber, PasswordID, MessageSize, MessageData from TBWMessages where "
            u"MessageID = ?",
            nullptr);
    ResetWhenDone done(m_statement);
    m_statement.reset();
    m_statement.bind(1, static_cast<sqlite3_int64>(lMessageID));
    CppSQLite3Query rows = m_statement.execQuery();
    if (rows.eof()) return TAMBER_ERROR_NO_DATA;  // no field of a missing row is read
    pData->Sender = Text(rows, u"Sender");
    pData->SenderMail = Text(rows, u"SenderMail");
    pData->MailTo = Text(rows, u"MailTo");
    pData->Subject = Text(rows, u"Subject");
    pData->EntryDT = ParseUnsigned(rows.fieldValue(u"EntryDT"));
    pData->FolderPath = Text(rows, u"FolderPath");
    pData->Flags = ParseInt32(rows.fieldValue(u"Flags"));
    pData->Deleted = ParseInt32(rows.fieldValue(u"Deleted"));
    pData->ModificationNumber = ParseInt32(rows.fieldValue(u"ModificationNumber"));
    pData->PasswordID = static_cast<LONGLONG>(ParseInt32(rows.fieldValue(u"PasswordID")));
    int length = 0;
    const BYTE* blob = rows.getBlobField(u"MessageData", length);
    ExtractedMessage message;
    const int nRet =
        DeliverMessage(blob, length, pData->Flags, ParseSigned(rows.fieldValue(u"MessageSize")),
                       pszPassword, message);
    // The text and number fields are already filled when delivery fails, for example with -51, but
    // the handle, size and entry name are then left alone. The entry name comes from the
    // container, so an unzipped message has none to give.
    if (nRet == TAMBER_SUCCESS) {
      pData->hMsgData = message.hData;
      pData->dwMsgSize = message.dwSize;
      if (pData->Flags & TAMBER_FLAG_ZIPPED) pData->EntryName = message.EntryName;
    }
    return nRet;
  });
}

int CSQL::GetTopMails(BOOL bByMessageDT, ULONGLONG ullFrom, ULONGLONG ullTo, int nLimit,
                      BOOL bAscending, TOP_MAILS* pTopMails, int nTag,
                      const std::set<CString>* pExcludeIDs) {
  LOGGER::CBWFuncLog log(u"CSQL::GetTopMails");
  if (!pTopMails) return 0;
  // Both ends of the range belong to it, and rows marked deleted are left out.
  CString sql(bByMessageDT ? u"select MessageID, MessageDT from TBWMessages WHERE Deleted = 0 AND "
                             u"MessageDT >= ? AND MessageDT <= ? ORDER BY MessageDT"
                           : u"select MessageID, EntryDT from TBWMessages WHERE Deleted = 0 AND "
                             u"EntryDT >= ? AND EntryDT <= ? ORDER BY EntryDT");
  // The limit is part of the text, so the statement cannot be reused and is compiled on every
  // call. Ascending takes the oldest nLimit rows of the range, descending the newest; the map then
  // sorts either set newest first. SQLite reads a negative limit as no limit.
  sql.AppendFormat(bAscending ? u" LIMIT %d" : u" desc LIMIT %d", nLimit);
  return ReadGuarded(log, nullptr, [&] {
    IgnoreSqliteError([this] { m_statement.finalize(); });
    m_nStatementQuery = kNoQuery;
    m_statement = m_DB.compileStatement(sql);
    // No caller of UseSlot asks for these two numbers. Setting one still matters: it tells the
    // next UseSlot that a statement is held and must be finalized.
    m_nStatementQuery = bByMessageDT ? kQueryTopByMessageDT : kQueryTopByEntryDT;
    ResetWhenDone done(m_statement);
    // The dates are bound as signed values, so both must stay below 2^63. An upper end of all one
    // bits would be bound as -1 and match no ordinary date.
    m_statement.bind(1, static_cast<sqlite3_int64>(ullFrom));
    m_statement.bind(2, static_cast<sqlite3_int64>(ullTo));
    const char16_t* dateColumn = bByMessageDT ? u"MessageDT" : u"EntryDT";
    for (CppSQLite3Query rows = m_statement.execQuery(); !rows.eof(); rows.nextRow()) {
      CString id(rows.fieldValue(u"MessageID"));
      // Exclusion happens after LIMIT has been applied: with a limit of 10 and 3 excluded ids
      // among those rows, 7 are added. Ids are compared as text, in the form the column reads
      // back.
      if (pExcludeIDs && pExcludeIDs->count(id)) continue;
      pTopMails->emplace(ParseUnsigned(rows.fieldValue(dateColumn)),
                         std::make_pair(std::move(id), nTag));
    }
    return TAMBER_SUCCESS;
  });
}

int CSQL::GetVersioningInfo(VERSIONING_INFO* pVerInfo) {
  LOGGER::CBWFuncLog log(u"CSQL::GetVersioningInfo");
  if (pVerInfo) {
    // The row borrows the first slot, which holds nothing afterwards.
    try {
      m_statement.finalize();
    } catch (const CppSQLite3Exception& error) {
      storage::LogDbException(log, u"catch( CppSQLite3Exception & Err ).. m_statement.finalize( )",
                              error);
    }
    // Cleared even when finalize failed, so that the next user of the slot compiles its own
    // statement. With a null pVerInfo the slot is left as it was.
    m_nStatementQuery = kNoQuery;
  }
  return storage::ReadNewestVersionRow(m_DB, m_statement, pVerInfo, log);
}

// A failure gives -48, so callers must check for a negative number before using the result as a
// count.
int CSQL::GetRecordsCount(BOOL bNotDeletedOnly) {
  LOGGER::CBWFuncLog log(u"CSQL::GetRecordsCount");
  CString sql(u"select count(MessageID) from TBWMessages");
  if (bNotDeletedOnly) sql += u" WHERE Deleted = 0";
  sql += u";";
  try {
    return m_DB.execScalar(sql);
  } catch (const CppSQLite3Exception& error) {
    LogCode(log, kCaughtDbException, error);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
}

namespace {

// The text of column 0 of the first row, or nullopt-like empty when there is none.
CString FirstValue(CppSQLite3DB& db, const char16_t* sql, const char16_t* scope) {
  LOGGER::CBWFuncLog log(scope);
  try {
    CppSQLite3Query rows = db.execQuery(sql);
    // An empty table and a database failure both end as empty text, which the parsers turn into 0.
    // Callers of the lookups below cannot tell the two apart except through the log.
    return rows.eof() ? CString() : CString(rows.fieldValue(0));
  } catch (const CppSQLite3Exception& error) {
    BWLOG_CONDITION(log, u"catch( CppSQLite3Exception & Err )", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"Error code = %d, Error Message = %s", error.errorCode(), error.errorMessage());
    return CString();
  }
}

}  // namespace

LONGLONG CSQL::GetMaxRowIDInTBWMessages() {
  return ParseSigned(
      FirstValue(m_DB, u"select MessageID from TBWMessages ORDER BY MessageID desc LIMIT 1;",
                 u"CSQL::GetMaxRowIDInTBWMessages"));
}

// Rows marked deleted count too, because the select does not filter them.
ULONGLONG CSQL::GetLastEnteredMailDate() {
  return ParseUnsigned(FirstValue(m_DB,
                                  u"select EntryDT from TBWMessages ORDER BY EntryDT desc LIMIT 1;",
                                  u"CSQL::GetLastEnteredMailDate"));
}

LONGLONG CSQL::GetLastRowIDInTBWMessages() {
  // -1 means unknown, as after DeleteMessage or a failed AddMessage. With rows 1 to 5, deleting 5
  // sets it to -1 and the next call looks up 4. Once known, the value is answered without another
  // query, so rows added through other connections go unnoticed.
  if (m_lLastInsertedRowID == -1) m_lLastInsertedRowID = GetMaxRowIDInTBWMessages();
  return m_lLastInsertedRowID;
}
