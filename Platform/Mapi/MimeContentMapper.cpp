/*
 * Walks the MIME tree of a message depth first and fills a MessageData with its bodies and
 * attachments. Each leaf is either taken as the plain or HTML body, while that body is still
 * unset, or added as an attachment; enclosed messages are mapped recursively through
 * MapInternetMessage into their own MessageData. The walker carries the state that decides this:
 * which bodies were found, how many multiparts enclose the current node, and the message class,
 * which only content at the root can change. Part order matters, since the first suitable text
 * part wins.
 */
#include "Platform/Mapi/MimeContentMapper.h"

#include <optional>

#include "Platform/Mapi/GMimeSupport.h"
#include "Platform/Mapi/InternetMessageMapper.h"
#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Mapi/MimeCharset.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace {

constexpr char16_t kClassNote[] = u"IPM.Note";
constexpr char16_t kClassSmime[] = u"IPM.Note.SMIME";
constexpr char16_t kClassSigned[] = u"IPM.Note.SMIME.MultipartSigned";

// The part's content with its transfer encoding undone, read straight into the bytes it is kept
// in: a large attachment is held once while it is decoded, not in a buffer and then a copy.
Bytes DecodedContent(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  GMimeStream* encoded = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
  if (!encoded) return {};
  // The stream may have been read before; without the rewind, decoding would start wherever the
  // last reader stopped.
  g_mime_stream_reset(encoded);
  GObjectHolder<GMimeStream> decoded(g_mime_stream_filter_new(encoded));
  switch (GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content)) {
    case GMIME_CONTENT_ENCODING_BASE64:
    case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE:
    case GMIME_CONTENT_ENCODING_UUENCODE: {
      GObjectHolder<GMimeFilter> decoder(g_mime_filter_basic_new(encoding, FALSE));
      g_mime_stream_filter_add(GMIME_STREAM_FILTER(decoded.get()), decoder.get());
      break;
    }
    default:
      break;  // stored as it is sent
  }
  Bytes bytes;
  // Decoding never makes the content longer than it is encoded.
  if (gint64 length = g_mime_stream_length(encoded); length > 0)
    bytes.reserve(static_cast<std::size_t>(length));
  // A damaged encoding (cut base64, stray characters) decodes as far as it goes.
  char chunk[64 * 1024];
  for (;;) {
    ssize_t count = g_mime_stream_read(decoded.get(), chunk, sizeof chunk);
    // Zero is the end and a negative count an error; both keep the bytes decoded so far.
    if (count <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  return bytes;
}

// A missing charset gives an empty string, which makes DecodeCharset detect the encoding and makes
// SetHtml store UTF-8.
std::string CharsetOf(GMimeObject* object) {
  const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
  return charset ? charset : "";
}

// Bare LF and lone CR become CR LF, as message bodies are kept.
std::u16string WithCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r') {
      out += u"\r\n";
      // Skips the LF of an existing CR LF pair, so that "a\r\nb" stays as it is instead of gaining
      // a second line break.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += u"\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

bool IsType(GMimeObject* object, const char* type, const char* subtype) {
  GMimeContentType* contentType = g_mime_object_get_content_type(object);
  return contentType && g_mime_content_type_is_type(contentType, type, subtype);
}

std::string MimeTypeOf(GMimeObject* object) {
  GMimeContentType* contentType = g_mime_object_get_content_type(object);
  if (!contentType) return "application/octet-stream";
  GCharHolder text(g_mime_content_type_get_mime_type(contentType));
  return text ? std::string(text.get()) : "application/octet-stream";
}

std::u16string ExtensionOf(std::u16string_view name) {
  std::size_t dot = name.rfind(u'.');
  // A leading dot starts a name, not an extension: ".profile" gives nothing, "a.tar.gz" gives
  // ".gz".
  if (dot == std::u16string_view::npos || dot == 0) return {};
  return std::u16string(name.substr(dot));
}

// The code pages whose bytes the system's HTML reader takes as they are; HTML in any other
// charset is kept as UTF-8, so that PR_INTERNET_CPID always names a code page it can read.
bool KeepsHtmlBytes(std::uint32_t codePage) {
  // Excludes UTF-16 in both byte orders, UTF-7, and the numbers CodePageOfCharset makes for
  // iso-8859-10 to iso-8859-16 (28590 + 10 to 28590 + 16).
  return codePage != 1200 && codePage != 1201 && codePage != 65000 &&
         !(codePage >= 28600 && codePage <= 28606);
}

// Lives for one message: the body flags and the depth start afresh for each embedded message,
// which gets a walker of its own. It holds a reference to the MessageData, which must outlive it.
class ContentWalker {
 public:
  ContentWalker(MessageData& data, int embeddedDepth)
      : m_data(data), m_embeddedDepth(embeddedDepth) {}

  std::u16string messageClass = kClassNote;

  // `related` says that the object lies below a multipart/related, after its root; it only affects
  // how attachments are flagged, not whether a text part may become the body.
  void Walk(GMimeObject* object, bool related) {
    if (GMIME_IS_MULTIPART(object)) return WalkMultipart(GMIME_MULTIPART(object), related);
    if (GMIME_IS_MESSAGE_PART(object)) return AddEmbedded(GMIME_MESSAGE_PART(object));
    if (!GMIME_IS_PART(object)) return;
    GMimePart* part = GMIME_PART(object);
    if (IsType(object, "application", "pkcs7-mime") ||
        IsType(object, "application", "x-pkcs7-mime")) {
      // Only a message that is S/MIME as a whole gets the class; a pkcs7-mime part inside a
      // multipart is just an attachment.
      if (m_depth == 0) messageClass = kClassSmime;
      return AddAttachment(part, related, u"smime.p7m");
    }
    // A text part with a file name is kept as a file even when it is not marked as an attachment.
    // A second text/plain part without a name also ends up in AddAttachment, because m_hasPlain is
    // set by then.
    bool bodyCandidate = !g_mime_part_is_attachment(part) && !g_mime_part_get_filename(part);
    if (bodyCandidate && IsType(object, "text", "plain") && !m_hasPlain) {
      m_hasPlain = true;
      Bytes bytes = DecodedContent(part);
      std::u16string text = DecodeCharset(bytes, CharsetOf(object));
      m_data.props[PROP_ID(PR_BODY_W)] = MakeUnicode(PR_BODY_W, WithCrLf(text));
      return;
    }
    if (bodyCandidate && IsType(object, "text", "html") && !m_hasHtml) {
      m_hasHtml = true;
      SetHtml(DecodedContent(part), CharsetOf(object));
      return;
    }
    AddAttachment(part, related, u"");
  }

 private:
  void WalkMultipart(GMimeMultipart* multipart, bool related) {
    GMimeObject* object = GMIME_OBJECT(multipart);
    int count = g_mime_multipart_get_count(multipart);
    if (count == 0) {
      // The boundary never came: what GMime kept as the prologue is all the content there is.
      const char* prologue = g_mime_multipart_get_prologue(multipart);
      // A prologue is used only if no plain body was found earlier, so a damaged inner multipart
      // cannot overwrite the text already stored.
      if (prologue && !m_hasPlain) {
        m_hasPlain = true;
        std::string_view text(prologue);
        std::u16string body = DecodeCharset(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), "");
        m_data.props[PROP_ID(PR_BODY_W)] = MakeUnicode(PR_BODY_W, WithCrLf(body));
      }
      return;
    }
    bool isSigned = GMIME_IS_MULTIPART_SIGNED(multipart) || IsType(object, "multipart", "signed");
    // Tested before m_depth is raised, so that zero means this multipart is the root of the
    // message.
    if (isSigned && m_depth == 0) messageClass = kClassSigned;
    bool isRelated = IsType(object, "multipart", "related");
    ++m_depth;
    for (int i = 0; i < count; ++i) {
      GMimeObject* child = g_mime_multipart_get_part(multipart, i);
      // The root of a multipart/related is the body; the parts after it are what it refers to.
      Walk(child, related || (isRelated && i > 0));
    }
    --m_depth;
  }

  void SetHtml(Bytes bytes, const std::string& charset) {
    std::optional<std::uint32_t> codePage = CodePageOfCharset(charset);
    if (!codePage || !KeepsHtmlBytes(*codePage)) {
      // The charset has no known code page or one the reader cannot take, so the text is
      // re-encoded and the code page set to match. Bytes and PR_INTERNET_CPID must change
      // together, or the HTML would be read in the wrong encoding.
      std::string utf8 = Utf16ToUtf8(DecodeCharset(bytes, charset));
      bytes.assign(utf8.begin(), utf8.end());
      codePage = 65001;
    }
    m_data.props[PROP_ID(PR_HTML)] = MakeBinary(PR_HTML, std::move(bytes));
    m_data.props[PROP_ID(PR_INTERNET_CPID)] =
        MakeLong(PR_INTERNET_CPID, static_cast<LONG>(*codePage));
  }

  // Numbers come from the message's own counter, which is what a later save writes as the next
  // free id. The returned reference is used before another attachment is added to the same
  // message, as growing the list may move its elements.
  AttachmentData& NewAttachment() {
    AttachmentData& attachment = m_data.attachments.emplace_back();
    attachment.number = m_data.nextAttachmentId++;
    // A rendering position of -1 means that the attachment has no place in the body text.
    attachment.props[PROP_ID(PR_RENDERING_POSITION)] = MakeLong(PR_RENDERING_POSITION, -1);
    return attachment;
  }

  void AddAttachment(GMimePart* part, bool related, std::u16string fallbackName) {
    GMimeObject* object = GMIME_OBJECT(part);
    const char* filename = g_mime_part_get_filename(part);
    std::u16string name = filename ? Utf8ToUtf16(filename) : std::move(fallbackName);
    // Runs before NewAttachment raises the counter, so the attachment numbered 0 is called
    // "Attachment 1".
    if (name.empty())
      name = u"Attachment " + Utf8ToUtf16(std::to_string(m_data.nextAttachmentId + 1));
    PropertyMap& props =
        NewFileAttachment(name, Utf8ToUtf16(MimeTypeOf(object)), DecodedContent(part));
    if (const char* contentId = g_mime_object_get_content_id(object))
      props[PROP_ID(PR_ATTACH_CONTENT_ID_W)] =
          MakeUnicode(PR_ATTACH_CONTENT_ID_W, Utf8ToUtf16(contentId));
    const char* disposition = g_mime_object_get_disposition(object);
    // Either a place in a multipart/related or an inline disposition sets the reference flag.
    // Hiding needs more: the part must be related and have a Content-ID, since without one the
    // HTML could not refer to it by cid and the user would never see it.
    bool inline_ = related || (disposition && g_ascii_strcasecmp(disposition, "inline") == 0);
    if (inline_) {
      props[PROP_ID(PR_ATTACH_FLAGS)] = MakeLong(PR_ATTACH_FLAGS, ATT_MHTML_REF);
      props[PROP_ID(PR_ATTACHMENT_HIDDEN)] =
          MakeBool(PR_ATTACHMENT_HIDDEN, related && g_mime_object_get_content_id(object));
    }
  }

  // A new attachment by value: `bytes` under `name`; its properties, for the caller to add to.
  PropertyMap& NewFileAttachment(const std::u16string& name, const std::u16string& mimeTag,
                                 Bytes bytes) {
    PropertyMap& props = NewAttachment().props;
    props[PROP_ID(PR_ATTACH_METHOD)] = MakeLong(PR_ATTACH_METHOD, ATTACH_BY_VALUE);
    props[PROP_ID(PR_DISPLAY_NAME_W)] = MakeUnicode(PR_DISPLAY_NAME_W, name);
    props[PROP_ID(PR_ATTACH_LONG_FILENAME_W)] = MakeUnicode(PR_ATTACH_LONG_FILENAME_W, name);
    props[PROP_ID(PR_ATTACH_FILENAME_W)] = MakeUnicode(PR_ATTACH_FILENAME_W, name);
    std::u16string extension = ExtensionOf(name);
    if (!extension.empty())
      props[PROP_ID(PR_ATTACH_EXTENSION_W)] = MakeUnicode(PR_ATTACH_EXTENSION_W, extension);
    props[PROP_ID(PR_ATTACH_MIME_TAG_W)] = MakeUnicode(PR_ATTACH_MIME_TAG_W, mimeTag);
    // The size must be taken before the next statement moves the bytes away. It is capped at
    // 0x7FFFFFFF because the property is a signed 32-bit number.
    props[PROP_ID(PR_ATTACH_SIZE)] = MakeLong(
        PR_ATTACH_SIZE, static_cast<LONG>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF)));
    props[PROP_ID(PR_ATTACH_DATA_BIN)] = MakeBinary(PR_ATTACH_DATA_BIN, std::move(bytes));
    return props;
  }

  // Deeper than the store can read back: the message as it came, as an attachment's data.
  void AddMessageBytes(GMimeMessage* inner) {
    GCharHolder text(g_mime_object_to_string(GMIME_OBJECT(inner), nullptr));
    const std::string_view bytes(text ? text.get() : "");
    std::u16string subject = HeaderText(g_mime_message_get_subject(inner));
    NewFileAttachment((subject.empty() ? u"Attached message" : subject) + u".eml",
                      u"message/rfc822", Bytes(bytes.begin(), bytes.end()));
  }

  void AddEmbedded(GMimeMessagePart* part) {
    GMimeMessage* inner = g_mime_message_part_get_message(part);
    // A message at depth 29 may still embed one at depth 30; a message inside that one would be at
    // 31 and is stored as bytes. A part without a message skips this test and becomes an empty
    // embedded message.
    if (inner && m_embeddedDepth + 1 > kMaxEmbeddedMessageDepth) return AddMessageBytes(inner);
    AttachmentData& attachment = NewAttachment();
    attachment.embedded = std::make_unique<MessageData>();
    // Recursion writes into the embedded message's data, not into m_data, so `attachment` stays
    // valid across the call.
    if (inner)
      MapInternetMessage(inner, InternetDelivery{true, std::nullopt}, *attachment.embedded,
                         m_embeddedDepth + 1);
    PropertyMap& props = attachment.props;
    props[PROP_ID(PR_ATTACH_METHOD)] = MakeLong(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG);
    props[PROP_ID(PR_ATTACH_MIME_TAG_W)] = MakeUnicode(PR_ATTACH_MIME_TAG_W, u"message/rfc822");
    std::u16string name;
    // The subject is available only after the mapping above has filled the embedded properties.
    if (auto subject = attachment.embedded->props.find(PROP_ID(PR_SUBJECT_W));
        subject != attachment.embedded->props.end())
      name = UnicodeOf(subject->second);
    if (name.empty()) name = u"Attached message";
    props[PROP_ID(PR_DISPLAY_NAME_W)] = MakeUnicode(PR_DISPLAY_NAME_W, name);
  }

  MessageData& m_data;
  const int m_embeddedDepth;  // messages enclosing this one
  bool m_hasPlain = false;
  bool m_hasHtml = false;
  // Multiparts around the current object; zero at the root, raised and lowered in pairs by
  // WalkMultipart.
  int m_depth = 0;
};

}  // namespace

// A null body adds nothing and yields "IPM.Note". Existing attachments in `data` are kept, and new
// ones are numbered from its nextAttachmentId.
std::u16string MapMimeContent(GMimeObject* body, MessageData& data, int embeddedDepth) {
  ContentWalker walker(data, embeddedDepth);
  if (body) walker.Walk(body, false);
  return walker.messageClass;
}

}  // namespace platform::mapi
