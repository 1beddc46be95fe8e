#include "core/Link.h"

bool DeviceLink::Write(const uint8_t* data, int count) {
  try {
    if (kind_ == Kind::Tcp) {
      if (beforeTcpWrite) beforeTcpWrite();
      tcp_.Write(data, count);
    } else {
      port_.Write(data, count);
    }
    return true;
  } catch (const platform::Error& e) {
    lastError_ = e.what();
    // The frame's state and its answer timer are already set, so a frame
    // that could not go out is handled like one that got no answer:
    // re-sent, then put to the operator. Ending the caller here would leave
    // a chain half done and the bridge waiting with no timer running.
    return false;
  }
}

bool DeviceLink::Write(const std::string& bytes) {
  return Write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

void DeviceLink::WriteOrRaise(const uint8_t* data, int count) {
  if (!Write(data, count)) throw platform::Error(lastError_);
}

void DeviceLink::WriteOrRaise(const std::string& bytes) {
  if (!Write(bytes)) throw platform::Error(lastError_);
}
