// The windows of a running bridge: one view for each of its six forms,
// registered with the windowed host, which shows them.
#pragma once

#include <memory>

class Application;

namespace gui {

class QtHost;
class MainWindowView;
class DialogView;
class ArtView;
class KonfView;
class IzvestajiView;
class UputstvoView;

class Windows {
 public:
  Windows(Application& app, QtHost& host);
  ~Windows();
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  MainWindowView& Main() { return *main_; }
  DialogView& Dialog() { return *dialog_; }
  ArtView& Articles() { return *art_; }
  KonfView& Konfiguracija() { return *konf_; }
  IzvestajiView& Izvestaji() { return *izvestaji_; }
  UputstvoView& Uputstvo() { return *uputstvo_; }

 private:
  Application& app_;
  QtHost& host_;
  std::unique_ptr<MainWindowView> main_;
  std::unique_ptr<DialogView> dialog_;
  std::unique_ptr<ArtView> art_;
  std::unique_ptr<KonfView> konf_;
  std::unique_ptr<IzvestajiView> izvestaji_;
  std::unique_ptr<UputstvoView> uputstvo_;
};

}  // namespace gui
