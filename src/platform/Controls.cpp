/*
 * Holds the state of controls and forms and tells listeners when it changes. A control setter
 * stores the new value, then passes itself through its owner to the form's Notify, which calls the
 * subscribed listeners; null there means the form itself changed. Click, Pick and Type act as the
 * user would: they change state first and run the handler after. Showing forms share one
 * process-wide stack, which ShowModal uses to reactivate the form underneath once the host's modal
 * loop returns.
 */
#include "platform/Controls.h"

#include <algorithm>

#include "platform/Host.h"
#include "platform/Loop.h"

namespace platform {

Host::~Host() = default;

TControl::TControl(TForm* owner, ControlKind kind, std::string name, std::string caption)
    : owner_(owner), kind_(kind), name_(std::move(name)), caption_(std::move(caption)) {
  // A control built without an owner still works, but its changes reach no listener.
  if (owner_) owner_->Register(this);
}

void TControl::Changed() {
  if (owner_) owner_->Notify(this);
}

void TControl::SetCaption(const std::string& s) {
  if (s == caption_) return;
  caption_ = s;
  Changed();
}

std::string TControl::Text() const {
  if (kind_ == ControlKind::Memo) {
    std::string all;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i) all += "\r\n";
      all += lines_[i];
    }
    return all;
  }
  if (kind_ == ControlKind::ComboBox)
    return itemIndex_ >= 0 && itemIndex_ < static_cast<int>(items_.size()) ? items_[itemIndex_] : std::string();
  if (kind_ == ControlKind::Button || kind_ == ControlKind::Label || kind_ == ControlKind::CheckBox ||
      kind_ == ControlKind::RadioButton || kind_ == ControlKind::MenuItem)
    return caption_;
  return text_;
}

void TControl::SetText(const std::string& s) {
  if (kind_ == ControlKind::Memo) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets an empty text give one empty line, and a final line break a last empty one:
    // "a\r\nb\n" becomes "a", "b", "".
    while (start <= s.size()) {
      size_t end = s.find('\n', start);
      std::string line = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    SetLines(std::move(lines));
    return;
  }
  if (kind_ == ControlKind::Button || kind_ == ControlKind::Label || kind_ == ControlKind::CheckBox ||
      kind_ == ControlKind::RadioButton || kind_ == ControlKind::MenuItem) {
    SetCaption(s);
    return;
  }
  if (s == text_) return;
  text_ = s;
  Changed();
}

void TControl::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Changed();
}

void TControl::SetVisible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  Changed();
}

void TControl::SetChecked(bool on) {
  if (on == checked_) return;
  checked_ = on;
  // Unchecking never enters this branch, so the calls go one level deep. The other buttons report
  // their change before this one does.
  if (on && kind_ == ControlKind::RadioButton)
    for (TControl* other : group_)
      if (other != this) other->SetChecked(false);
  Changed();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
}

void TControl::SetTop(int top) {
  if (top == top_) return;
  top_ = top;
  Changed();
}

void TControl::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // A position still in range is kept even if another item now stands there: with position 2, a
  // list of three stays selected, a list of two resets to -1.
  if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
  Changed();
}

void TControl::SetItemIndex(int index) {
  // Clamped before the comparison, so a bad index with nothing selected notifies no one.
  if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  Changed();
}

void TControl::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Changed();
}

void TControl::AddLine(const std::string& line) {
  lines_.push_back(line);
  Changed();
}

void TControl::ClearLines() {
  lines_.clear();
  Changed();
}

void TControl::Click() {
  if (!enabled_ || !visible_) return;
  // Toggled before OnClick, so the handler reads the new state.
  if (kind_ == ControlKind::CheckBox) SetChecked(!checked_);
  if (kind_ == ControlKind::RadioButton) SetChecked(true);
  if (OnClick) RunHandler(OnClick);
}

void TControl::Pick(int index) {
  if (!enabled_) return;
  SetItemIndex(index);
  if (OnChange) RunHandler(OnChange);
}

void TControl::Type(const std::string& text) {
  if (!enabled_) return;
  SetText(text);
  if (OnChange) RunHandler(OnChange);
}

namespace {
// Forms that are showing, the active one last: closing a modal form hands
// the activation back to the one below it.
std::vector<TForm*>& ActiveStack() {
  static std::vector<TForm*> stack;
  return stack;
}
}  // namespace

TForm::TForm(Host& host, std::string name) : host_(host), name_(std::move(name)) {}

// The stack holds bare pointers; a destroyed form left in it would later be activated by
// ShowModal.
TForm::~TForm() {
  auto& stack = ActiveStack();
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

void TForm::SetCaption(const std::string& s) {
  if (s == caption_) return;
  caption_ = s;
  Notify(nullptr);
}

TControl* TForm::FindControl(const std::string& name) const {
  for (TControl* c : controls_)
    if (c->Name() == name) return c;
  return nullptr;
}

// The form does not own its controls and has no call to drop one, so they must live as long as it
// uses them.
void TForm::Register(TControl* c) { controls_.push_back(c); }

void TForm::Activate() {
  if (OnActivate) RunHandler(OnActivate);
}

void TForm::Show() {
  closeRequested_ = false;
  if (!showing_) {
    showing_ = true;
    ActiveStack().push_back(this);
    Notify(nullptr);
    host_.FormShown(*this);
    if (OnShow) RunHandler(OnShow);
  }
  Activate();
}

void TForm::ShowModal() {
  if (showing_) return;
  // Cleared before OnShow, so a Close made in that handler is still on record when RunModal
  // starts.
  closeRequested_ = false;
  showing_ = true;
  ActiveStack().push_back(this);
  Notify(nullptr);
  if (OnShow) RunHandler(OnShow);
  Activate();
  host_.RunModal(*this);
  showing_ = false;
  auto& stack = ActiveStack();
  // Removed by value, as this form need not be on top any more.
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
  Notify(nullptr);
  if (!stack.empty()) stack.back()->Activate();
}

void TForm::Close() {
  if (!showing_ || closeRequested_) return;
  // Set before OnClose, so a Close from inside the handler returns at once.
  closeRequested_ = true;
  if (OnClose) RunHandler(OnClose);
  Notify(nullptr);
}

int TForm::Subscribe(std::function<void(TForm&, TControl*)> listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void TForm::Unsubscribe(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](auto& l) { return l.first == id; }),
                   listeners_.end());
}

void TForm::Notify(TControl* changed) {
  // Copy: a listener may subscribe or unsubscribe while being told.
  auto copy = listeners_;
  // A listener removed during the round is still called from the copy; one added waits for the
  // next change.
  for (auto& l : copy) l.second(*this, changed);
}

}  // namespace platform
