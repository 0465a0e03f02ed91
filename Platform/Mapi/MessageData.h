// The content of a message as the MAPI stand-ins hold it in memory: properties by id, recipient
// rows, attachments (each with its properties and, for an embedded message, that message). The
// message on storage loads it from and saves it to a message file; a folder-based store can keep
// the same model. Plain values: copying a MessageData copies embedded messages too.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Platform/Mapi/PropertyValue.h"

namespace platform::mapi {

// One value per property id, as MAPI keeps them.
using PropertyMap = std::map<ULONG, PropertyValue>;

struct MessageData;

struct RecipientData {
  ULONG rowId = 0;
  PropertyMap props;
};

struct AttachmentData {
  ULONG number = 0;
  PropertyMap props;
  std::unique_ptr<MessageData> embedded;  // the PR_ATTACH_DATA_OBJ message, when there is one

  AttachmentData() = default;
  AttachmentData(const AttachmentData& other);
  AttachmentData& operator=(const AttachmentData& other);
  AttachmentData(AttachmentData&&) = default;
  AttachmentData& operator=(AttachmentData&&) = default;
};

struct MessageData {
  PropertyMap props;
  std::vector<RecipientData> recipients;
  std::vector<AttachmentData> attachments;
  ULONG nextRecipientId = 0;
  ULONG nextAttachmentId = 0;
};

inline AttachmentData::AttachmentData(const AttachmentData& other)
    : number(other.number),
      props(other.props),
      embedded(other.embedded ? std::make_unique<MessageData>(*other.embedded) : nullptr) {}

inline AttachmentData& AttachmentData::operator=(const AttachmentData& other) {
  if (this != &other) {
    number = other.number;
    props = other.props;
    embedded = other.embedded ? std::make_unique<MessageData>(*other.embedded) : nullptr;
  }
  return *this;
}

}  // namespace platform::mapi
