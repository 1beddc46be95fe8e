// Controls and forms as plain models. The bridge changes them; a window (or
// the headless host) follows them through change notifications. Texts are
// single-byte code page 1251, as everywhere inside the bridge.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class Host;
class TForm;

enum class ControlKind { Button, Edit, Label, Memo, CheckBox, RadioButton, ComboBox, MenuItem, Grid, Navigator };

class TControl {
 public:
  TControl(TForm* owner, ControlKind kind, std::string name, std::string caption = {});
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& Name() const { return name_; }
  ControlKind Kind() const { return kind_; }
  TForm* Owner() const { return owner_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& s);
  // Edit text; for a memo the lines joined with CR LF; for a combo box the
  // selected item.
  std::string Text() const;
  void SetText(const std::string& s);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  bool Checked() const { return checked_; }
  // Setting Checked does not run OnClick. A checked radio button unchecks
  // the other buttons of its group.
  void SetChecked(bool on);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  void SetTop(int top);

  // Combo box items and the selected position (-1 for none).
  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

  // Memo lines.
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  void AddLine(const std::string& line);
  void ClearLines();

  void SetRadioGroup(std::vector<TControl*> group) { group_ = std::move(group); }

  // What a user does: a click toggles a check box, checks a radio button,
  // then runs OnClick. Disabled or hidden controls ignore it.
  void Click();
  // A user picking a combo box entry: selects it, then runs OnChange.
  void Pick(int index);
  // A user typing into an edit: sets the text, then runs OnChange.
  void Type(const std::string& text);

  std::function<void()> OnClick;
  std::function<void()> OnChange;

 private:
  void Changed();

  TForm* owner_;
  ControlKind kind_;
  std::string name_;
  std::string caption_;
  std::string text_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  std::vector<std::string> lines_;
  std::vector<TControl*> group_;
};

// A form: caption, showing state, its controls, and the create, show,
// activate and close events. ShowModal hands the form to the host, which
// runs a modal loop until Close.
class TForm {
 public:
  TForm(Host& host, std::string name);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string& Name() const { return name_; }
  Host& GetHost() const { return host_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& s);
  bool Showing() const { return showing_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int w, int h) {
    width_ = w;
    height_ = h;
  }

  const std::vector<TControl*>& Controls() const { return controls_; }
  TControl* FindControl(const std::string& name) const;
  void Register(TControl* c);

  // Shows the form modally and returns when it has been closed. While it is
  // up the loop keeps running (timers, device events).
  void ShowModal();
  // Shows a non-modal form (the main window).
  void Show();
  // Runs OnClose and ends the modal loop (or hides the form).
  void Close();
  bool CloseRequested() const { return closeRequested_; }
  // The form has become the active window again.
  void Activate();

  std::function<void()> OnShow;
  std::function<void()> OnActivate;
  std::function<void()> OnClose;

  // Windows and the headless host follow a form through this.
  int Subscribe(std::function<void(TForm&, TControl*)> listener);
  void Unsubscribe(int id);
  void Notify(TControl* changed);

 private:
  Host& host_;
  std::string name_;
  std::string caption_;
  bool showing_ = false;
  bool closeRequested_ = false;
  int width_ = 0, height_ = 0;
  std::vector<TControl*> controls_;
  std::vector<std::pair<int, std::function<void(TForm&, TControl*)>>> listeners_;
  int nextListener_ = 1;
};

}  // namespace platform
