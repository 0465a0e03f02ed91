/*
 * Fills a MessageData from a parsed message: MapInternetMessage empties it, sets the properties
 * that come from the headers, adds the recipient rows and then hands the MIME tree to
 * MapMimeContent, whose result becomes the message class. Properties are keyed by PROP_ID alone,
 * so setting one again replaces it whatever its type. The message flags come last, since the
 * attachment flag depends on what the MIME step added.
 */
#include "Platform/Mapi/InternetMessageMapper.h"

#include <cstring>

#include "Platform/Mapi/GMimeSupport.h"
#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Mapi/MimeContentMapper.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace {

constexpr std::int64_t kUnixEpochIn1601 = 11644473600;  // seconds from 1601 to 1970

// The time as 100 ns ticks since 1601, in eight bytes with the lowest first. For unixSeconds 0 the
// ticks are 11644473600 * 10000000 = 116444736000000000.
PropertyValue MakeTime(ULONG tag, std::int64_t unixSeconds) {
  std::uint64_t ticks = static_cast<std::uint64_t>(unixSeconds + kUnixEpochIn1601) * 10000000u;
  PropertyValue value;
  value.tag = tag;
  for (int i = 0; i < 8; ++i) value.bytes.push_back(static_cast<std::uint8_t>(ticks >> (8 * i)));
  return value;
}

void SetText(PropertyMap& props, ULONG tag, const std::u16string& text) {
  props[PROP_ID(tag)] = MakeUnicode(tag, text);
}

// Header values unfolded (line breaks and the whitespace after them become one space) and trimmed.
std::string Unfolded(const char* value) {
  std::string out;
  bool space = false;
  for (const char* p = value; p && *p; ++p) {
    if (*p == '\r' || *p == '\n' || *p == ' ' || *p == '\t') {
      // Whitespace is only noted here and written before the next other character, so a run
      // becomes one space and both ends are trimmed: " a\r\n\tb " gives "a b".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += *p;
  }
  return out;
}

struct Mailbox {
  std::u16string name, address;
};

// Appends to `out` in header order. A group is replaced by its members, at whatever depth, and its
// own name is dropped.
void CollectMailboxes(InternetAddressList* list, std::vector<Mailbox>& out) {
  if (!list) return;
  int count = internet_address_list_length(list);
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      CollectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
      continue;
    }
    if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
    const char* name = internet_address_get_name(address);
    Mailbox mailbox{HeaderText(name), HeaderText(addr)};
    // An address without a display name is shown by the address itself, so a recipient row does
    // not end up nameless.
    if (mailbox.name.empty()) mailbox.name = mailbox.address;
    // A name without an address is kept; an entry is dropped when both are empty.
    if (!mailbox.address.empty() || !mailbox.name.empty()) out.push_back(std::move(mailbox));
  }
}

// Of several authors the first one counts. A header that holds nothing but empty groups gives
// none, just as a missing header does.
std::optional<Mailbox> FirstMailbox(InternetAddressList* list) {
  std::vector<Mailbox> boxes;
  CollectMailboxes(list, boxes);
  if (boxes.empty()) return std::nullopt;
  return boxes.front();
}

// The four tags belong to one family, sender or sent-representing, so both are filled alike. The
// address goes into two properties, the general one and the SMTP one.
void SetSender(PropertyMap& props, const Mailbox& box, ULONG name, ULONG type, ULONG address,
               ULONG smtp) {
  SetText(props, name, box.name);
  SetText(props, type, u"SMTP");
  SetText(props, address, box.address);
  SetText(props, smtp, box.address);
}

// Row ids go on from data.nextRecipientId over the To, Cc and Bcc calls, so they stay unique
// within the message. An address that stands in two headers gets two rows.
void AddRecipients(MessageData& data, InternetAddressList* list, LONG type) {
  std::vector<Mailbox> boxes;
  CollectMailboxes(list, boxes);
  for (const Mailbox& box : boxes) {
    RecipientData& recipient = data.recipients.emplace_back();
    recipient.rowId = data.nextRecipientId++;
    PropertyMap& props = recipient.props;
    props[PROP_ID(PR_ROWID)] = MakeLong(PR_ROWID, static_cast<LONG>(recipient.rowId));
    props[PROP_ID(PR_RECIPIENT_TYPE)] = MakeLong(PR_RECIPIENT_TYPE, type);
    SetText(props, PR_DISPLAY_NAME_W, box.name);
    SetText(props, PR_ADDRTYPE_W, u"SMTP");
    SetText(props, PR_EMAIL_ADDRESS_W, box.address);
    SetText(props, PR_SMTP_ADDRESS_W, box.address);
  }
}

// The result is in UTC; the zone of the date is already taken into account.
std::optional<std::int64_t> UnixTime(GDateTime* time) {
  if (!time) return std::nullopt;
  return g_date_time_to_unix(time);
}

// The newest Received header is the top one: the hop that delivered the message. Its date
// follows the last ';'.
std::optional<std::int64_t> DeliveryTime(GMimeObject* object) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  int count = headers ? g_mime_header_list_get_count(headers) : 0;
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    if (g_ascii_strcasecmp(g_mime_header_get_name(header), "Received") != 0) continue;
    std::string value = Unfolded(g_mime_header_get_raw_value(header));
    // The last ';' is taken, so one that stands earlier in the value, in a comment say, does not
    // mislead the search.
    std::size_t semicolon = value.rfind(';');
    if (semicolon == std::string::npos) continue;
    GDateTime* date = g_mime_utils_header_decode_date(value.c_str() + semicolon + 1);
    // A header without a usable date is passed over and the next one down is tried, so the time
    // may come from an earlier hop.
    if (!date) continue;
    std::int64_t seconds = g_date_time_to_unix(date);
    g_date_time_unref(date);
    return seconds;
  }
  return std::nullopt;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = g_ascii_tolower(c);
  return text;
}

// Importance and priority from Importance, Priority and X-Priority ("1 (Highest)" ... "5").
void SetImportance(GMimeObject* object, PropertyMap& props) {
  // Both start out normal. X-Priority sets the two together, then Importance and Priority each
  // override their own value: "X-Priority: 1" with "Importance: low" gives low importance but
  // urgent priority. Words that are not known change nothing.
  LONG importance = IMPORTANCE_NORMAL;
  LONG priority = PRIO_NORMAL;
  if (const char* x = g_mime_object_get_header(object, "X-Priority")) {
    std::string value = Unfolded(x);
    // The first character decides, so the text after the digit does not matter; "3" leaves the
    // importance normal.
    if (!value.empty() && (value[0] == '1' || value[0] == '2')) importance = IMPORTANCE_HIGH;
    if (!value.empty() && (value[0] == '4' || value[0] == '5')) importance = IMPORTANCE_LOW;
    priority = importance == IMPORTANCE_HIGH  ? PRIO_URGENT
               : importance == IMPORTANCE_LOW ? PRIO_NONURGENT
                                              : PRIO_NORMAL;
  }
  if (const char* value = g_mime_object_get_header(object, "Importance")) {
    std::string text = Lowered(Unfolded(value));
    if (text == "high") importance = IMPORTANCE_HIGH;
    if (text == "low") importance = IMPORTANCE_LOW;
    if (text == "normal") importance = IMPORTANCE_NORMAL;
  }
  if (const char* value = g_mime_object_get_header(object, "Priority")) {
    std::string text = Lowered(Unfolded(value));
    if (text == "urgent") priority = PRIO_URGENT;
    if (text == "non-urgent") priority = PRIO_NONURGENT;
    if (text == "normal") priority = PRIO_NORMAL;
  }
  props[PROP_ID(PR_IMPORTANCE)] = MakeLong(PR_IMPORTANCE, importance);
  props[PROP_ID(PR_PRIORITY)] = MakeLong(PR_PRIORITY, priority);
}

// The header block as received, with CR LF line ends as the property keeps it, cut after
// kMaxTransportHeadersBytes (on a character boundary).
std::u16string TransportHeaders(GMimeObject* object) {
  GCharHolder raw(g_mime_object_get_headers(object, nullptr));
  if (raw && std::strlen(raw.get()) > kMaxTransportHeadersBytes) {
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to the
    // character's first byte and drops it whole. A cut in the middle would fail the strict check
    // in HeaderText and send the entire block through the fallback charsets.
    std::size_t cut = kMaxTransportHeadersBytes;
    while (cut > 0 && (static_cast<unsigned char>(raw.get()[cut]) & 0xC0) == 0x80) --cut;
    raw.get()[cut] = '\0';
  }
  std::u16string text = HeaderText(raw.get());
  std::u16string out;
  // Room for one added CR per 40 characters; a block with shorter lines makes the string grow.
  out.reserve(text.size() + text.size() / 40);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A LF that already follows a CR gets no second one: "a\nb\r\n" becomes "a\r\nb\r\n".
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  return out;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

std::u16string HeaderText(const char* value) {
  if (!value) return {};
  std::size_t length = std::strlen(value);
  if (auto strict = Utf8ToUtf16Strict(std::string_view(value, length))) return *strict;
  // Reached when the bytes are not valid UTF-8. Null options stand for GMime's default ones, which
  // hold the fallback charsets once EnsureGMimeStarted has run.
  GCharHolder decoded(g_mime_utils_decode_8bit(nullptr, value, length));
  return Utf8ToUtf16(decoded ? decoded.get() : "");
}

// The two parts joined always give the subject back. "RE: Hello" has its colon at 2 and splits
// into "RE: " and "Hello"; "Note: Hello" has it at 4 and keeps an empty prefix. One prefix is
// taken off, so "RE: FW: x" leaves "FW: x".
std::pair<std::u16string, std::u16string> SplitSubject(const std::u16string& subject) {
  std::size_t colon = subject.find(u':');
  if (colon == std::u16string::npos || colon == 0 || colon > 3) return {u"", subject};
  for (std::size_t i = 0; i < colon; ++i)
    if (!IsAsciiLetter(subject[i])) return {u"", subject};
  std::size_t end = colon + 1;
  if (end < subject.size() && subject[end] == u' ') ++end;
  return {subject.substr(0, end), subject.substr(end)};
}

void MapInternetMessage(GMimeMessage* message, const InternetDelivery& delivery, MessageData& data,
                        int embeddedDepth) {
  EnsureGMimeStarted();
  // Clears what an earlier use left behind, the recipient row counter included.
  data = MessageData{};
  GMimeObject* object = GMIME_OBJECT(message);
  PropertyMap& props = data.props;

  std::u16string subject = HeaderText(g_mime_message_get_subject(message));
  auto [prefix, normalized] = SplitSubject(subject);
  SetText(props, PR_SUBJECT_W, subject);
  SetText(props, PR_SUBJECT_PREFIX_W, prefix);
  SetText(props, PR_NORMALIZED_SUBJECT_W, normalized);

  std::optional<Mailbox> from = FirstMailbox(g_mime_message_get_from(message));
  std::optional<Mailbox> sender = FirstMailbox(g_mime_message_get_sender(message));
  // Without a Sender header the author is also the sender. It does not work the other way: a
  // message with a Sender but no From gets no sent-representing properties.
  if (!sender) sender = from;
  if (from)
    SetSender(props, *from, PR_SENT_REPRESENTING_NAME_W, PR_SENT_REPRESENTING_ADDRTYPE_W,
              PR_SENT_REPRESENTING_EMAIL_ADDRESS_W, PR_SENT_REPRESENTING_SMTP_ADDRESS_W);
  if (sender)
    SetSender(props, *sender, PR_SENDER_NAME_W, PR_SENDER_ADDRTYPE_W, PR_SENDER_EMAIL_ADDRESS_W,
              PR_SENDER_SMTP_ADDRESS_W);

  std::optional<std::int64_t> sent = UnixTime(g_mime_message_get_date(message));
  std::optional<std::int64_t> delivered = DeliveryTime(object);
  // The order is Received, then Date, then the caller's fallback. The submit time below comes from
  // Date alone, so a fallback time does not pass for a time of sending.
  if (!delivered) delivered = sent ? sent : delivery.fallbackTime;
  if (sent) props[PROP_ID(PR_CLIENT_SUBMIT_TIME)] = MakeTime(PR_CLIENT_SUBMIT_TIME, *sent);
  if (delivered)
    props[PROP_ID(PR_MESSAGE_DELIVERY_TIME)] = MakeTime(PR_MESSAGE_DELIVERY_TIME, *delivered);

  // GMime hands over the id without its angle brackets; the property holds it with them.
  if (const char* id = g_mime_message_get_message_id(message); id && *id)
    SetText(props, PR_INTERNET_MESSAGE_ID_W, u"<" + HeaderText(id) + u">");
  if (const char* inReplyTo = g_mime_object_get_header(object, "In-Reply-To"))
    SetText(props, PR_IN_REPLY_TO_ID_W, HeaderText(Unfolded(inReplyTo).c_str()));
  if (const char* references = g_mime_object_get_header(object, "References"))
    SetText(props, PR_INTERNET_REFERENCES_W, HeaderText(Unfolded(references).c_str()));
  SetText(props, PR_TRANSPORT_MESSAGE_HEADERS_W, TransportHeaders(object));
  SetImportance(object, props);

  AddRecipients(data, g_mime_message_get_to(message), MAPI_TO);
  AddRecipients(data, g_mime_message_get_cc(message), MAPI_CC);
  AddRecipients(data, g_mime_message_get_bcc(message), MAPI_BCC);

  std::u16string messageClass =
      MapMimeContent(g_mime_message_get_mime_part(message), data, embeddedDepth);
  SetText(props, PR_MESSAGE_CLASS_W, messageClass);
  // The read state comes from the caller, not from a header of the message.
  ULONG flags = delivery.read ? MSGFLAG_READ : 0;
  if (!data.attachments.empty()) flags |= MSGFLAG_HASATTACH;
  props[PROP_ID(PR_MESSAGE_FLAGS)] = MakeLong(PR_MESSAGE_FLAGS, static_cast<LONG>(flags));
}

}  // namespace platform::mapi
