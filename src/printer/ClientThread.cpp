#include "core/MainForm.h"

#include <stdexcept>

// Not built yet: each body below is filled in by its subsystem.

void TForm1::OtvoriTcp(bool reconnect) {
  (void)reconnect;
  throw std::logic_error("OtvoriTcp is not built yet");
}

void TForm1::ResumeReader() {
  throw std::logic_error("ResumeReader is not built yet");
}

#include "printer/ClientThread.h"

std::shared_ptr<TClientHandleThread> TClientHandleThread::Create(TForm1& form) {
  return std::shared_ptr<TClientHandleThread>(new TClientHandleThread(form));
}
TClientHandleThread::TClientHandleThread(TForm1& form) : form_(form) {}
TClientHandleThread::~TClientHandleThread() = default;
void TClientHandleThread::Resume() {}
bool TClientHandleThread::Suspended() const { return true; }
void TClientHandleThread::Terminate() {}
bool TClientHandleThread::Finished() const { return true; }
