#include "printer/ClientThread.h"

#include <chrono>
#include <thread>

#include "core/MainForm.h"

namespace {

// How often a reader whose link is not the chosen one looks again.
constexpr int kIdleCheckMs = 200;

bool IsStartByte(uint8_t b) { return b == 0xAA || b == 0x5F; }

}  // namespace

void TForm1::OtvoriTcp(bool reconnect) {
  if (reconnect) {
    if (Client.Connected()) Client.Disconnect();
    env.loop.Sleep(1000);
  }
  // A connection has one reader: the one of an earlier connection is ended
  // before the next connection is made, so it cannot take its bytes.
  if (clientThread) {
    clientThread->Terminate();
    if (Client.Connected()) Client.Disconnect();
    clientThread->WaitFor(2000);
    clientThread.reset();
  }
  Client.SetHost(hostAddress);
  try {
    Client.Connect(3000);
  } catch (const platform::Error& e) {
    windows->LinkFailed(Client.Address(), e.Cause().empty() ? e.what() : e.Cause());
    throw;
  }
  clientThread = TClientHandleThread::Create(*this);
  clientThread->Resume();
  device.Choose(DeviceLink::Kind::Tcp);
  endReader = [this] {
    if (!clientThread) return;
    // Told to stop, its blocked read released, and waited for.
    clientThread->Terminate();
    Client.Disconnect();
    clientThread->WaitFor(2000);
  };
  device.beforeTcpWrite = [this] { ResumeReader(); };
  windows->LinkOpened(Client.Address());
}

void TForm1::ResumeReader() {
  if (LinkIsTcp() && clientThread && !clientThread->Finished() && clientThread->Suspended()) clientThread->Resume();
}

std::shared_ptr<TClientHandleThread> TClientHandleThread::Create(TForm1& form, std::function<void()> received) {
  return std::shared_ptr<TClientHandleThread>(new TClientHandleThread(form, std::move(received)));
}

TClientHandleThread::TClientHandleThread(TForm1& form, std::function<void()> received)
    : form_(form), client_(form.Client), loop_(form.env.loop), received_(std::move(received)) {
  if (!received_) received_ = [this] { form_.RECEIVED(); };
}

TClientHandleThread::~TClientHandleThread() = default;

void TClientHandleThread::Resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!suspended_) return;
    suspended_ = false;
  }
  // The thread holds the reader until its run loop has ended: the reader
  // frees itself.
  std::thread([self = shared_from_this()] { self->Execute(); }).detach();
}

bool TClientHandleThread::Suspended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return suspended_;
}

void TClientHandleThread::Terminate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    terminated_ = true;
  }
  cv_.notify_all();
}

bool TClientHandleThread::Terminated() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return terminated_;
}

bool TClientHandleThread::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

bool TClientHandleThread::WaitFor(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return finished_ || suspended_; });
}

void TClientHandleThread::Idle(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_; });
}

bool TClientHandleThread::HandOver(std::function<bool()> fn) {
  struct Call {
    bool done = false;
    bool result = false;
  };
  auto call = std::make_shared<Call>();
  // Posted rather than a blocking invoke: a Terminate from the loop thread
  // ends the wait, so the loop thread may wait for this reader to end
  // without both waiting for each other.
  loop_.Post([self = shared_from_this(), call, fn = std::move(fn)] {
    bool run;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      run = !self->terminated_;
    }
    bool result = false;
    if (run) platform::RunHandler([&] { result = fn(); });
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      call->done = true;
      call->result = result;
    }
    self->cv_.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [&] { return call->done || terminated_; });
  return call->done && call->result;
}

void TClientHandleThread::Execute() {
  // Each hand-over also tells whether the TCP link is still the chosen one,
  // read on the loop thread where the configuration lives.
  bool linkChosen = HandOver([this] {
    form_.link.answerPending = false;
    return form_.LinkIsTcp();
  });
  while (!Terminated()) {
    if (!client_.Connected()) break;
    if (!linkChosen) {
      Idle(kIdleCheckMs);
      linkChosen = HandOver([this] { return form_.LinkIsTcp(); });
      continue;
    }
    const int b = client_.ReadByte();
    if (b < 0 || Terminated()) break;
    linkChosen = HandOver([this, b] {
      form_.AppendRx(static_cast<uint8_t>(b));
      if (!IsStartByte(form_.link.rxBuffer[0])) form_.ResetRx();
      // A fault in the answer handling is shown and ends only that byte's
      // handling; the reader reads on.
      platform::RunHandler(received_);
      form_.link.answerPending = false;
      return form_.LinkIsTcp();
    });
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  cv_.notify_all();
}
