// libFuzzer entry for Internet mail: parses the input as one message, maps it into a MAPI message
// as the import does and writes that as a message file in memory, as the store's save would.
// Any crash, leak or sanitizer report here is a fault in our handling of outside mail.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Mapi/InternetMessageMapper.h"
#include "Platform/Mapi/InternetMessageParser.h"
#include "Platform/Mapi/MsgFileFormat.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Ole/Storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::mapi;
  std::string reason;
  auto message = ParseInternetMessage(std::span(reinterpret_cast<const char*>(data), size), reason);
  if (!message) return 0;
  MessageData mapped;
  MapInternetMessage(message.get(), InternetDelivery{true, 0}, mapped);
  platform::ComPtr<IStorage> storage = platform::ole::MakeMemoryStorage();
  if (storage) WriteMessage(storage.get(), MessageLevel::TopLevel, mapped);
  return 0;
}
