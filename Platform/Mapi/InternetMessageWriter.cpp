/*
 * Builds a GMime object tree from an open MAPI message and serialises it to a string.
 * WriteInternetMessage hands the message to MessageBuilder::Build, which sets headers, then
 * recipients, then a body tree whose attachments may contain further messages, sent back through
 * Build one level deeper. The property helpers report a missing or wrongly typed property as
 * empty, so such a gap leaves something out rather than ending the export. A table, attachment or
 * embedded message that fails to open does end it, and its HRESULT travels up unchanged.
 * GObjectHolder and ComPtr own what is created on the way, so the early returns release it.
 */
#include "Platform/Mapi/InternetMessageWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Mapi/GMimeSupport.h"
#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace {

constexpr std::int64_t kUnixEpochIn1601 = 11644473600;  // seconds from 1601 to 1970
constexpr int kMaxEmbeddingDepth = 16;  // a message nested deeper is left out, not followed

// One property read with HrGetOneProp, freed with the holder.
class OneProp {
 public:
  // A failed read leaves the pointer null, so callers test get() for presence and need no HRESULT.
  // They still check the property type before they touch the value union.
  OneProp(IMAPIProp* object, ULONG tag) {
    if (FAILED(HrGetOneProp(object, tag, &m_value))) m_value = nullptr;
  }
  ~OneProp() { MAPIFreeBuffer(m_value); }
  // A copy would free the same buffer twice.
  OneProp(const OneProp&) = delete;
  OneProp& operator=(const OneProp&) = delete;
  const SPropValue* get() const { return m_value; }

 private:
  LPSPropValue m_value = nullptr;
};

// Missing, wrongly typed and empty strings all come back as "", so a caller that must tell absent
// from empty uses OneProp itself, as BuildBody does for the plain text.
std::string Text(IMAPIProp* object, ULONG tag) {
  OneProp value(object, tag);
  if (!value.get() || PROP_TYPE(value.get()->ulPropTag) != PT_UNICODE) return {};
  return Utf16ToUtf8(value.get()->Value.lpszW ? value.get()->Value.lpszW : u"");
}

// The bytes are copied because the property buffer is freed on return. A property that exists with
// zero bytes gives an empty vector, not nullopt, so an empty HTML body still counts as a body.
std::optional<std::vector<std::uint8_t>> Binary(IMAPIProp* object, ULONG tag) {
  OneProp value(object, tag);
  if (!value.get() || PROP_TYPE(value.get()->ulPropTag) != PT_BINARY) return std::nullopt;
  const SBinary& bin = value.get()->Value.bin;
  return std::vector<std::uint8_t>(bin.lpb, bin.lpb + bin.cb);
}

// nullopt keeps an absent value apart from a stored 0, so each caller picks its own default with
// value_or.
std::optional<LONG> Long(IMAPIProp* object, ULONG tag) {
  OneProp value(object, tag);
  if (!value.get() || PROP_TYPE(value.get()->ulPropTag) != PT_LONG) return std::nullopt;
  return value.get()->Value.l;
}

// Converts a FILETIME, which counts 100-nanosecond ticks from 1601, to whole Unix seconds.
std::optional<std::int64_t> UnixTime(IMAPIProp* object, ULONG tag) {
  OneProp value(object, tag);
  if (!value.get() || PROP_TYPE(value.get()->ulPropTag) != PT_SYSTIME) return std::nullopt;
  const FILETIME& time = value.get()->Value.ft;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // For example, 116444736010000000 ticks / 10000000 = 11644473601, and less 11644473600 that is
  // 1, one second into 1970. Fractions of a second are dropped.
  return static_cast<std::int64_t>(ticks / 10000000u) - kUnixEpochIn1601;
}

// The text of a row's column, or empty.
std::string RowText(const SRow& row, ULONG tag) {
  for (ULONG i = 0; i < row.cValues; ++i) {
    const SPropValue& value = row.lpProps[i];
    // The whole tag is compared, type included, so a column returned with another type, such as an
    // error in place of the text, does not match and its union is not read as a string pointer.
    if (value.ulPropTag == tag && value.Value.lpszW) return Utf16ToUtf8(value.Value.lpszW);
  }
  return {};
}

std::optional<LONG> RowLong(const SRow& row, ULONG tag) {
  for (ULONG i = 0; i < row.cValues; ++i) {
    // As in RowText, the full tag must match before the union is read as a LONG.
    if (row.lpProps[i].ulPropTag == tag) return row.lpProps[i].Value.l;
  }
  return std::nullopt;
}

// An SMTP address: the address itself when its type is SMTP (or not given), else the SMTP
// property beside it.
std::string SmtpAddress(const std::string& type, const std::string& address,
                        const std::string& smtp) {
  if (!smtp.empty() && !type.empty() && g_ascii_strcasecmp(type.c_str(), "SMTP") != 0) return smtp;
  return address.empty() ? smtp : address;
}

// The rows of a table, all of them, with the columns given; null on failure (hr set).
struct RowsHolder {
  LPSRowSet rows = nullptr;
  ~RowsHolder() { FreeProws(rows); }
};

// SetColumns must come before QueryRows, because RowText and RowLong find values by the tags asked
// for here. The rows belong to `out`, which frees them.
HRESULT QueryAllRows(IMAPITable* table, std::vector<ULONG> columns, RowsHolder& out) {
  // SPropTagArray is a count followed by a variable number of tags, so it is laid over a byte
  // buffer of the computed size. The buffer has to live until SetColumns has returned.
  std::vector<BYTE> buffer(CbNewSPropTagArray(static_cast<ULONG>(columns.size())));
  auto* tags = reinterpret_cast<LPSPropTagArray>(buffer.data());
  tags->cValues = static_cast<ULONG>(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) tags->aulPropTag[i] = columns[i];
  HRESULT hr = table->SetColumns(tags, 0);
  if (SUCCEEDED(hr)) hr = table->QueryRows(0x7FFFFFFF, 0, &out.rows);
  return hr;
}

// Gives the charset label for HTML bytes that are written without conversion. UTF-8 (65001) has no
// case of its own and takes the default, as does a code page that is not listed.
const char* CharsetOfCodePage(LONG codePage) {
  switch (codePage) {
    case 20127:
      return "us-ascii";
    case 28591:
      return "iso-8859-1";
    case 28592:
      return "iso-8859-2";
    case 28595:
      return "iso-8859-5";
    case 28597:
      return "iso-8859-7";
    case 28605:
      return "iso-8859-15";
    case 1250:
      return "windows-1250";
    case 1251:
      return "windows-1251";
    case 1252:
      return "windows-1252";
    case 1253:
      return "windows-1253";
    case 1254:
      return "windows-1254";
    case 932:
      return "shift_jis";
    case 936:
      return "gb2312";
    case 949:
      return "ks_c_5601-1987";
    case 950:
      return "big5";
    case 20866:
      return "koi8-r";
    case 50220:
      return "iso-2022-jp";
    case 51932:
      return "euc-jp";
    default:
      return "utf-8";
  }
}

// Takes the content as raw, unencoded bytes. The wrapper is marked with the default encoding to
// say so, while the encoding set on the part is the one GMime applies when the message is written
// out.
void SetContent(GMimePart* part, const std::uint8_t* bytes, size_t size,
                GMimeContentEncoding encoding) {
  GObjectHolder<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_stream_write(stream.get(), reinterpret_cast<const char*>(bytes), size);
  // Writing left the position at the end, so it goes back to the first byte for reading.
  g_mime_stream_reset(stream.get());
  GObjectHolder<GMimeDataWrapper> wrapper(
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, wrapper.get());
  g_mime_part_set_content_encoding(part, encoding);
}

// Builds one message and, by recursion, the messages embedded in it. It keeps no state between
// calls apart from the options, so the nested Build calls can share one builder; the depth is
// passed along as an argument. Each output holder is filled only on success.
class MessageBuilder {
 public:
  explicit MessageBuilder(const InternetWriteOptions& options) : m_options(options) {}

  HRESULT Build(IMessage* source, int depth, GObjectHolder<GMimeMessage>& out) {
    GObjectHolder<GMimeMessage> message(g_mime_message_new(TRUE));
    AddHeaders(source, message.get());
    HRESULT hr = AddRecipients(source, message.get());
    GObjectHolder<GMimeObject> body;
    if (SUCCEEDED(hr)) hr = BuildBody(source, depth, body);
    if (FAILED(hr)) return hr;
    g_mime_message_set_mime_part(message.get(), body.get());
    out = std::move(message);
    return S_OK;
  }

 private:
  void AddHeaders(IMessage* source, GMimeMessage* message) {
    const std::string subject = Text(source, PR_SUBJECT_W);
    g_mime_message_set_subject(message, subject.c_str(), "utf-8");
    const std::string senderName = Text(source, PR_SENDER_NAME_W);
    const std::string sender =
        SmtpAddress(Text(source, PR_SENDER_ADDRTYPE_W), Text(source, PR_SENDER_EMAIL_ADDRESS_W),
                    Text(source, PR_SENDER_SMTP_ADDRESS_W));
    std::string fromName = Text(source, PR_SENT_REPRESENTING_NAME_W);
    std::string from = SmtpAddress(Text(source, PR_SENT_REPRESENTING_ADDRTYPE_W),
                                   Text(source, PR_SENT_REPRESENTING_EMAIL_ADDRESS_W),
                                   Text(source, PR_SENT_REPRESENTING_SMTP_ADDRESS_W));
    if (from.empty() && fromName.empty()) {
      from = sender;
      fromName = senderName;
    } else if ((!sender.empty() || !senderName.empty()) && sender != from) {
      g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_SENDER, senderName.c_str(),
                                 sender.c_str());
    }
    if (!from.empty() || !fromName.empty())
      g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM, fromName.c_str(), from.c_str());
    std::optional<std::int64_t> date = UnixTime(source, PR_CLIENT_SUBMIT_TIME);
    if (!date) date = UnixTime(source, PR_MESSAGE_DELIVERY_TIME);
    if (date) {
      GDateTime* time = g_date_time_new_from_unix_utc(*date);
      g_mime_message_set_date(message, time);
      g_date_time_unref(time);
    }
    std::string id = Text(source, PR_INTERNET_MESSAGE_ID_W);
    // GMime puts the angle brackets on itself, so "<a@b>" (5 characters) is passed as the 3
    // characters "a@b".
    if (id.size() > 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
    if (!id.empty()) g_mime_message_set_message_id(message, id.c_str());
  }

  HRESULT AddRecipients(IMessage* source, GMimeMessage* message) {
    LPMAPITABLE raw = nullptr;
    HRESULT hr = source->GetRecipientTable(0, &raw);
    if (FAILED(hr)) return hr;
    ComPtr<IMAPITable> table(raw);
    RowsHolder rows;
    hr = QueryAllRows(table.get(),
                      {PR_RECIPIENT_TYPE, PR_DISPLAY_NAME_W, PR_ADDRTYPE_W, PR_EMAIL_ADDRESS_W,
                       PR_SMTP_ADDRESS_W},
                      rows);
    if (FAILED(hr)) return hr;
    for (ULONG i = 0; rows.rows && i < rows.rows->cRows; ++i) {
      const SRow& row = rows.rows->aRow[i];
      // A row without a recipient type counts as To, as does a type other than Cc and Bcc, so the
      // recipient is still listed.
      const LONG type = RowLong(row, PR_RECIPIENT_TYPE).value_or(MAPI_TO);
      GMimeAddressType kind = type == MAPI_CC    ? GMIME_ADDRESS_TYPE_CC
                              : type == MAPI_BCC ? GMIME_ADDRESS_TYPE_BCC
                                                 : GMIME_ADDRESS_TYPE_TO;
      if (kind == GMIME_ADDRESS_TYPE_BCC && !m_options.includeBcc) continue;
      const std::string name = RowText(row, PR_DISPLAY_NAME_W);
      const std::string address =
          SmtpAddress(RowText(row, PR_ADDRTYPE_W), RowText(row, PR_EMAIL_ADDRESS_W),
                      RowText(row, PR_SMTP_ADDRESS_W));
      if (name.empty() && address.empty()) continue;
      // When the display name merely repeats the address it is dropped, so that the header shows
      // the address once.
      g_mime_message_add_mailbox(message, kind, name == address ? "" : name.c_str(),
                                 address.c_str());
    }
    return S_OK;
  }

  GMimeContentEncoding TextEncoding() const {
    return m_options.quotedPrintable ? GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE
                                     : GMIME_CONTENT_ENCODING_BASE64;
  }

  // The plain text and HTML bodies (alternatives when both), then the attachments (mixed).
  HRESULT BuildBody(IMessage* source, int depth, GObjectHolder<GMimeObject>& out) {
    std::vector<GObjectHolder<GMimeObject>> bodies;
    // Read through OneProp and not Text, so that a body that exists but is empty still gets its
    // part.
    OneProp plain(source, PR_BODY_W);
    if (plain.get() && PROP_TYPE(plain.get()->ulPropTag) == PT_UNICODE) {
      const std::string text =
          Utf16ToUtf8(plain.get()->Value.lpszW ? plain.get()->Value.lpszW : u"");
      GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
      // GMime declares the narrowest charset that holds the text, and encodes it in that.
      g_mime_text_part_set_text(part, text.c_str());
      g_mime_part_set_content_encoding(GMIME_PART(part), TextEncoding());
      bodies.emplace_back(GMIME_OBJECT(part));
    }
    if (auto html = Binary(source, PR_HTML)) {
      GMimePart* part = g_mime_part_new_with_type("text", "html");
      // The HTML goes out byte for byte, so the label has to name the code page it was stored in.
      // Without PR_INTERNET_CPID it is labelled utf-8.
      g_mime_object_set_content_type_parameter(
          GMIME_OBJECT(part), "charset",
          CharsetOfCodePage(Long(source, PR_INTERNET_CPID).value_or(65001)));
      SetContent(part, html->data(), html->size(), TextEncoding());
      bodies.emplace_back(GMIME_OBJECT(part));
    }
    // A message with neither body gets an empty plain-text part, so there is always a first part
    // for the attachments to follow.
    if (bodies.empty()) {
      GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
      g_mime_text_part_set_text(part, "");
      bodies.emplace_back(GMIME_OBJECT(part));
    }
    GObjectHolder<GMimeObject> body;
    if (bodies.size() == 1) {
      body = std::move(bodies.front());
    } else {
      // In multipart/alternative the later part is the preferred one, which is why the plain text
      // was collected before the HTML.
      GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
      // The multipart takes its own reference to each part, so the holders in `bodies` can still
      // release theirs.
      for (auto& part : bodies) g_mime_multipart_add(alternative, part.get());
      body.reset(GMIME_OBJECT(alternative));
    }
    std::vector<GObjectHolder<GMimeObject>> attachments;
    HRESULT hr = BuildAttachments(source, depth, attachments);
    if (FAILED(hr)) return hr;
    // Without attachments the body is the top-level part itself, with no multipart/mixed around
    // it.
    if (attachments.empty()) {
      out = std::move(body);
      return S_OK;
    }
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    g_mime_multipart_add(mixed, body.get());
    for (auto& part : attachments) g_mime_multipart_add(mixed, part.get());
    out.reset(GMIME_OBJECT(mixed));
    return S_OK;
  }

  HRESULT BuildAttachments(IMessage* source, int depth,
                           std::vector<GObjectHolder<GMimeObject>>& out) {
    LPMAPITABLE raw = nullptr;
    HRESULT hr = source->GetAttachmentTable(0, &raw);
    if (FAILED(hr)) return hr;
    ComPtr<IMAPITable> table(raw);
    RowsHolder rows;
    hr = QueryAllRows(table.get(), {PR_ATTACH_NUM}, rows);
    if (FAILED(hr)) return hr;
    for (ULONG i = 0; rows.rows && i < rows.rows->cRows; ++i) {
      // OpenAttach takes the attachment number, which need not equal the row index.
      const std::optional<LONG> number = RowLong(rows.rows->aRow[i], PR_ATTACH_NUM);
      if (!number) continue;
      LPATTACH rawAttach = nullptr;
      hr = source->OpenAttach(static_cast<ULONG>(*number), nullptr, 0, &rawAttach);
      // One attachment that cannot be opened fails the whole message, so the caller does not get a
      // result that lacks it unnoticed.
      if (FAILED(hr)) return hr;
      ComPtr<IAttach> attach(rawAttach);
      GObjectHolder<GMimeObject> part;
      hr = BuildAttachment(attach.get(), depth, part);
      if (FAILED(hr)) return hr;
      // BuildAttachment returns S_OK with no part for an attachment that is deliberately left out.
      if (part) out.push_back(std::move(part));
    }
    return S_OK;
  }

  // Three outcomes: a part in `out`, S_OK with `out` empty for a kind that is not written, or a
  // failure. An absent method is taken as by value.
  HRESULT BuildAttachment(IAttach* attach, int depth, GObjectHolder<GMimeObject>& out) {
    const LONG method = Long(attach, PR_ATTACH_METHOD).value_or(ATTACH_BY_VALUE);
    std::string name = Text(attach, PR_ATTACH_LONG_FILENAME_W);
    if (name.empty()) name = Text(attach, PR_ATTACH_FILENAME_W);
    if (name.empty()) name = Text(attach, PR_DISPLAY_NAME_W);
    if (method == ATTACH_EMBEDDED_MSG) {
      // The outermost message has depth 0, so embedded messages at depths 1 to 16 are written and
      // one inside the sixteenth is left out. This bounds the recursion between Build and
      // BuildAttachment.
      if (depth >= kMaxEmbeddingDepth) return S_OK;
      IUnknown* rawMessage = nullptr;
      HRESULT hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, &rawMessage);
      if (FAILED(hr)) return hr;
      // The cast from IUnknown is valid because IID_IMessage was the interface asked for.
      ComPtr<IMessage> embedded(static_cast<IMessage*>(rawMessage));
      GObjectHolder<GMimeMessage> inner;
      hr = Build(embedded.get(), depth + 1, inner);
      if (FAILED(hr)) return hr;
      GMimeMessagePart* part = g_mime_message_part_new_with_message("rfc822", inner.get());
      g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
      out.reset(GMIME_OBJECT(part));
      return S_OK;
    }
    if (method != ATTACH_BY_VALUE) return S_OK;  // links and OLE objects have no bytes to send
    std::optional<std::vector<std::uint8_t>> bytes = Binary(attach, PR_ATTACH_DATA_BIN);
    if (!bytes) bytes.emplace();
    std::string type = Text(attach, PR_ATTACH_MIME_TAG_W);
    // The fallback guarantees a slash for the split below: "image/png" has it at 5 and gives
    // "image" and "png".
    if (type.empty() || type.find('/') == std::string::npos) type = "application/octet-stream";
    const size_t slash = type.find('/');
    GMimePart* part =
        g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str());
    g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
    if (!name.empty()) g_mime_part_set_filename(part, name.c_str());
    // The content id is what lets a cid: link in the HTML body find its inline image.
    const std::string contentId = Text(attach, PR_ATTACH_CONTENT_ID_W);
    if (!contentId.empty()) g_mime_object_set_content_id(GMIME_OBJECT(part), contentId.c_str());
    // Base64 whatever the options say: quotedPrintable governs only the text and HTML bodies.
    SetContent(part, bytes->data(), bytes->size(), GMIME_CONTENT_ENCODING_BASE64);
    out.reset(GMIME_OBJECT(part));
    return S_OK;
  }

  // Held by reference, so the options must outlive the builder; WriteInternetMessage keeps to that
  // by using the builder only within its own call.
  const InternetWriteOptions& m_options;
};

}  // namespace

HRESULT WriteInternetMessage(IMessage* message, const InternetWriteOptions& options,
                             std::string& mime) {
  if (message == nullptr) return E_INVALIDARG;
  // Has to run before the first GMime object is created.
  EnsureGMimeStarted();
  GObjectHolder<GMimeMessage> built;
  MessageBuilder builder(options);
  HRESULT hr = builder.Build(message, 0, built);
  if (FAILED(hr)) return hr;
  GMimeFormatOptions* format = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
  GObjectHolder<GMimeStream> stream(g_mime_stream_mem_new());
  const ssize_t written =
      g_mime_object_write_to_stream(GMIME_OBJECT(built.get()), format, stream.get());
  // Freed before the result is checked, so the failure path releases it too.
  g_mime_format_options_free(format);
  if (written < 0) return E_FAIL;
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  // The byte array belongs to the stream, so it is copied before the holder lets the stream go.
  // `mime` is left untouched on every failure.
  mime.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
  return S_OK;
}

}  // namespace platform::mapi
