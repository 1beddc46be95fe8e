// The TCP reader of the fiscal printer: it waits for one byte at a time and
// hands each to the loop thread, waiting until the bridge has handled it.
//
//   reader thread                      loop thread
//   ReadByte() ──byte──> hand-over ──> AppendRx, resynchronise, RECEIVED,
//      ^                                answerPending cleared
//      └──────────── returns once all of that has returned ────┘
//
// It reads only while the connection is up and the TCP link is the chosen
// one, and ends by itself when the connection drops or is closed. While it
// runs it keeps itself alive, so clientThread may be let go at any time.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Devices.h"
#include "platform/Loop.h"

class TForm1;

class TClientHandleThread : public std::enable_shared_from_this<TClientHandleThread> {
 public:
  // Created suspended. received is what runs on the loop thread after each
  // byte; by default the form's RECEIVED.
  static std::shared_ptr<TClientHandleThread> Create(TForm1& form, std::function<void()> received = {});
  ~TClientHandleThread();
  TClientHandleThread(const TClientHandleThread&) = delete;
  TClientHandleThread& operator=(const TClientHandleThread&) = delete;

  // Starts the run loop of a suspended reader.
  void Resume();
  bool Suspended() const;
  // Asks the run loop to stop. From then on it touches the form no more: a
  // hand-over not yet run is dropped, and a wait for it ends. A read that
  // is blocked ends when the connection is closed.
  void Terminate();
  bool Terminated() const;
  // The run loop has ended.
  bool Finished() const;
  // Waits (in real time, up to timeoutMs) until the run loop has ended, or
  // at once for a reader never started; true when nothing runs any more.
  bool WaitFor(int timeoutMs);

 private:
  TClientHandleThread(TForm1& form, std::function<void()> received);
  void Execute();
  // Runs fn on the loop thread and waits until it has run, unless the
  // reader is terminated first. Returns what fn returned; false when it did
  // not run.
  bool HandOver(std::function<bool()> fn);
  // Waits up to ms (real time) or until terminated.
  void Idle(int ms);

  // The form is touched only on the loop thread, inside hand-overs; the
  // reader thread itself uses only the link and the loop, which outlive it.
  TForm1& form_;
  platform::TcpClient& client_;
  platform::EventLoop& loop_;
  std::function<void()> received_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool suspended_ = true;
  bool terminated_ = false;
  bool finished_ = false;
};
