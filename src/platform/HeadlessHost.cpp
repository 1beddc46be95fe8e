/*
 * Stands in for a windowed host by turning each dialog into one printed line and an immediate
 * answer. For a form, RunModal takes the title and text from DescribeForm and the button from
 * PolicyButton, prints them, then clicks that button. Message boxes skip the form and print
 * directly, and file dialogs come back as cancelled. The policy given at construction decides the
 * answers, so nothing here waits for input.
 */
#include "platform/HeadlessHost.h"

#include "platform/Controls.h"
#include "platform/Cp1251.h"

namespace platform {

void DescribeForm(const TForm& form, std::string& title, std::string& text) {
  TControl* naslov = form.FindControl("Naslov");
  TControl* tekst = form.FindControl("tekst");
  if (naslov && tekst) {
    title = naslov->Caption();
    text = tekst->Text();
    return;
  }
  title = form.Caption();
  text.clear();
  // A form that says why it is shown says only that: its other texts are
  // hints about buttons that headless mode does not have.
  if (TControl* cause = form.FindControl("Uzrok"); cause && !cause->Caption().empty()) {
    text = cause->Caption();
    return;
  }
  for (TControl* c : form.Controls())
    if (c->Kind() == ControlKind::Memo) text += c->Text();
}

std::string PolicyButton(const TForm& form, const AnswerPolicy& policy) {
  auto visible = [&](const char* name) {
    TControl* c = form.FindControl(name);
    return c && c->Visible();
  };
  if (visible("BtnOK")) return "BtnOK";
  if (visible("BtnErrOk")) {
    static const char* kChoice[] = {"BtnErrOk", "BtnErrStop", "BtnRepeat"};
    // A choice outside 1 to 3 falls back to the left button; choice 3 gives index 2, "BtnRepeat".
    int i = policy.choice >= 1 && policy.choice <= 3 ? policy.choice - 1 : 0;
    return kChoice[i];
  }
  for (TControl* c : form.Controls())
    if (c->Kind() == ControlKind::Button && c->Visible()) return c->Name();
  return {};
}

std::string OneLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // "\r\n" counts as one break, so "A\r\nB" becomes "A / B"; breaks before the first character
      // are dropped.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!out.empty()) out += " / ";
      continue;
    }
    out += c;
  }
  return out;
}

void HeadlessHost::Print(const std::string& title, const std::string& text, const std::string& answer) {
  std::string line = "DIALOG " + title + " | " + OneLine(text) + " -> " + answer + "\n";
  // The line is put together in Windows-1251 and converted once, as a whole.
  std::string utf8 = Cp1251ToUtf8(line);
  std::fwrite(utf8.data(), 1, utf8.size(), out_);
  std::fflush(out_);
}

void HeadlessHost::RunModal(TForm& form) {
  std::string title, text;
  DescribeForm(form, title, text);
  std::string button = PolicyButton(form, policy_);
  TControl* c = button.empty() ? nullptr : form.FindControl(button);
  Print(title, text, c ? c->Caption() : "(closed)");
  // Clicked only after printing, so that a dialog opened by the button's handler prints below this
  // one.
  if (c) c->Click();
  // A handler may leave the form open, or there may be no button at all; the form must still end,
  // as no user can close it.
  if (!form.CloseRequested()) form.Close();
}

bool HeadlessHost::Confirm(const std::string& text) {
  Print("Potvrda!", text, policy_.confirm ? "Da" : "Ne");
  return policy_.confirm;
}

void HeadlessHost::Warning(const std::string& text) { Print("Upozorenje!", text, "U redu"); }

void HeadlessHost::ShowError(const std::string& text) { Print("Error", text, "OK"); }

std::optional<std::string> HeadlessHost::SaveFileName(const std::string& suggested) {
  Print("Save", suggested, "(cancelled)");
  return std::nullopt;
}

std::optional<std::string> HeadlessHost::OpenFileName(const std::string& suggested, const std::string&) {
  Print("Open", suggested, "(cancelled)");
  return std::nullopt;
}

}  // namespace platform
