#include "platform/qt/QtSerialPort.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QSerialPort>
#include <cerrno>

#include "platform/FileSystem.h"
#include "platform/Loop.h"

namespace platform {

namespace {

// Longest a write waits for the driver to take its bytes.
constexpr int kWriteWaitMs = 2000;

}  // namespace

QtSerialPort::QtSerialPort() : port_(std::make_unique<QSerialPort>()) {
  QObject::connect(port_.get(), &QSerialPort::readyRead, port_.get(), [this] { DataArrived(); });
  // A device that goes away (an adapter pulled out) leaves the port closed,
  // so that the next open finds out whether it is back.
  QObject::connect(port_.get(), &QSerialPort::errorOccurred, port_.get(), [this](QSerialPort::SerialPortError e) {
    if (e == QSerialPort::ResourceError && port_->isOpen()) port_->close();
  });
}

QtSerialPort::~QtSerialPort() {
  if (port_->isOpen()) port_->close();
}

std::string QtSerialPort::DevicePath(const std::string& name) const {
  const int n = ComNumber(name);
  if (n == 0) return name;
  DiskFileSystem disk;
  return ResolvePort(n, ReadPortMap(disk, mapFile_)).path;
}

void QtSerialPort::SetPortName(const std::string& name) { name_ = name; }

std::string QtSerialPort::PortName() const { return name_; }

void QtSerialPort::Open() {
  if (port_->isOpen()) return;
  const std::string path = DevicePath(name_);
  port_->setPortName(QString::fromStdString(path));
  port_->setBaudRate(QSerialPort::Baud57600);
  port_->setDataBits(QSerialPort::Data8);
  port_->setParity(QSerialPort::NoParity);
  port_->setStopBits(QSerialPort::OneStop);
  port_->setFlowControl(QSerialPort::NoFlowControl);
  port_->setReadBufferSize(16384);
  if (!port_->open(QIODevice::ReadWrite)) {
    const std::string reason = port_->errorString().toStdString();
    port_->clearError();
    // The commonest cause on a fresh installation: the operator is not in
    // the device's group. Said so, with the group to join.
    if (const std::string rights = NoRightsText(name_, path); !rights.empty()) throw Error(rights, reason);
    throw Error("Cannot open " + name_ + " (" + path + "): " + reason, reason);
  }
  // The device needs the modem lines off. A pseudo-terminal has none and
  // refuses; that is no reason to give up the port.
  port_->setDataTerminalReady(false);
  port_->setRequestToSend(false);
  port_->clearError();
}

void QtSerialPort::Close() {
  if (port_->isOpen()) port_->close();
}

bool QtSerialPort::Connected() const { return port_->isOpen(); }

void QtSerialPort::Write(const uint8_t* data, int count) {
  if (!port_->isOpen()) throw Error(name_ + " is not open");
  if (count <= 0) return;
  // A frame fits the driver's buffer as a rule: handed over in one call it
  // is out at once, without Qt's copy into its own buffer and the write
  // notifier it arms and disarms around every frame. Only with nothing of
  // Qt's still waiting, so that the bytes keep their order; what the driver
  // does not take (a full buffer, a failure) goes the way Qt writes it, and
  // Qt tells of the failure as ever.
  if (port_->bytesToWrite() == 0) {
    ssize_t n = -1;
    do {
      n = ::write(static_cast<int>(port_->handle()), data, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    if (n == count) return;
    if (n > 0) {
      data += n;
      count -= static_cast<int>(n);
    }
  }
  const qint64 n = port_->write(reinterpret_cast<const char*>(data), count);
  if (n != count) {
    const std::string reason = port_->errorString().toStdString();
    port_->clearError();
    throw Error("Writing to " + name_ + " failed: " + reason);
  }
  // Handed to the driver before returning, as a blocking write would.
  port_->flush();
  QElapsedTimer waited;
  waited.start();
  while (port_->bytesToWrite() > 0 && waited.elapsed() < kWriteWaitMs)
    if (!port_->waitForBytesWritten(static_cast<int>(kWriteWaitMs - waited.elapsed()))) break;
}

void QtSerialPort::WriteStr(const std::string& bytes) {
  Write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::string QtSerialPort::ReadStr(int count) {
  if (count <= 0) return {};
  const QByteArray b = port_->read(count);
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

void QtSerialPort::DataArrived() {
  // The event goes out from the loop, never from inside a write that waits
  // for the driver (Qt reads and signals there too), so a handler never
  // runs in the middle of a frame being sent.
  if (notifyQueued_) return;
  notifyQueued_ = true;
  QMetaObject::invokeMethod(
      port_.get(), [this] { Notify(); }, Qt::QueuedConnection);
}

void QtSerialPort::Notify() {
  notifyQueued_ = false;
  const qint64 waiting = port_->isOpen() ? port_->bytesAvailable() : 0;
  if (waiting <= 0 || !OnRxChar) return;
  RunHandler([&] { OnRxChar(static_cast<int>(waiting)); });
  // Bytes the handler left, or that came while it ran, get their own event.
  const qint64 left = port_->isOpen() ? port_->bytesAvailable() : 0;
  if (left > 0 && left != waiting) DataArrived();
}
}  // namespace platform
