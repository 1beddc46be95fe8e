// The TCP reader of the fiscal printer: it waits for one byte at a time and
// hands each to the loop thread, waiting until the bridge has handled it.
#pragma once

#include <memory>

class TForm1;

class TClientHandleThread : public std::enable_shared_from_this<TClientHandleThread> {
 public:
  // Created suspended; it keeps itself alive until its run loop ends.
  static std::shared_ptr<TClientHandleThread> Create(TForm1& form);
  ~TClientHandleThread();

  void Resume();
  bool Suspended() const;
  // Asks the run loop to stop after its current round.
  void Terminate();
  bool Finished() const;

 private:
  explicit TClientHandleThread(TForm1& form);
  TForm1& form_;
};
