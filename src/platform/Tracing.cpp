#include "platform/Tracing.h"

namespace platform {

namespace {

// One write of the whole line, so that lines of two threads never mix.
void Print(std::FILE* out, const std::string& line) {
  std::fputs((line + "\n").c_str(), out);
  std::fflush(out);
}

}  // namespace

std::string TraceLine(const std::string& direction, const std::string& link, const uint8_t* data, int count) {
  static const char* digits = "0123456789abcdef";
  std::string line = direction + " " + link;
  for (int i = 0; i < count; ++i) {
    line += ' ';
    line += digits[data[i] >> 4];
    line += digits[data[i] & 15];
  }
  return line;
}

TracingSerialPort::TracingSerialPort(SerialPort& inner, std::FILE* out) : inner_(inner), out_(out) {
  inner_.OnRxChar = [this](int count) {
    if (OnRxChar) OnRxChar(count);
  };
}

TracingSerialPort::~TracingSerialPort() { inner_.OnRxChar = nullptr; }

void TracingSerialPort::Write(const uint8_t* data, int count) {
  Print(out_, TraceLine("TX", inner_.PortName(), data, count));
  inner_.Write(data, count);
}

void TracingSerialPort::WriteStr(const std::string& bytes) {
  Print(out_, TraceLine("TX", inner_.PortName(), reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<int>(bytes.size())));
  inner_.WriteStr(bytes);
}

std::string TracingSerialPort::ReadStr(int count) {
  std::string chunk = inner_.ReadStr(count);
  if (!chunk.empty())
    Print(out_, TraceLine("RX", inner_.PortName(), reinterpret_cast<const uint8_t*>(chunk.data()),
                          static_cast<int>(chunk.size())));
  return chunk;
}

void TracingTcpClient::Write(const uint8_t* data, int count) {
  Print(out_, TraceLine("TX", "TCP", data, count));
  inner_.Write(data, count);
}

int TracingTcpClient::ReadByte() {
  const int b = inner_.ReadByte();
  if (b >= 0) {
    const auto byte = static_cast<uint8_t>(b);
    Print(out_, TraceLine("RX", "TCP", &byte, 1));
  }
  return b;
}

}  // namespace platform
