/*
 * Stands in for the user: RunModal describes a form, picks the first live rule whose title and
 * text parts occur in it, logs the form in shown, runs the rule's action and clicks a button,
 * which has to close the form. Confirmation boxes and file dialogs skip the rules and answer from
 * preset fields. A missing button, or one that leaves the form open, throws.
 */
#include "platform/testing/ScriptedHost.h"

#include <stdexcept>

#include "platform/Controls.h"

namespace platform::testing {

void ScriptedHost::On(std::string title, std::string text, std::string button, std::function<void(TForm&)> during,
                      int times) {
  rules_.push_back(Rule{std::move(title), std::move(text), std::move(button), std::move(during), times});
}

void ScriptedHost::Clear() { rules_.clear(); }

void ScriptedHost::RunModal(TForm& form) {
  std::string title, text;
  DescribeForm(form, title, text);
  Rule* rule = nullptr;
  for (Rule& r : rules_) {
    if (r.times == 0) continue;
    if (title.find(r.title) == std::string::npos || text.find(r.text) == std::string::npos) continue;
    rule = &r;
    break;
  }
  // Kept as an index, since forms or boxes shown by the action append to the log and can move its
  // elements.
  size_t entry = shown.size();
  shown.push_back(Shown{title, text, ""});
  std::string button;
  if (rule) {
    // Counted down before the action runs, so that a form opened from within it does not use the
    // same turn again; a negative count never runs out.
    if (rule->times > 0) --rule->times;
    button = rule->button;
    if (rule->during) rule->during(form);
  }
  // The action may have closed the form itself; no button is pressed then.
  if (form.CloseRequested()) {
    shown[entry].answer = "(closed)";
    return;
  }
  if (button.empty()) button = PolicyButton(form, policy);
  TControl* c = form.FindControl(button);
  if (!c) throw std::logic_error("scripted host: no button " + button + " on " + form.Name());
  shown[entry].answer = c->Caption();
  c->Click();
  if (!form.CloseRequested()) throw std::logic_error("scripted host: " + button + " did not close " + form.Name());
}

bool ScriptedHost::Confirm(const std::string& text) {
  shown.push_back(Shown{"Potvrda!", text, confirmAnswer ? "Da" : "Ne"});
  return confirmAnswer;
}

void ScriptedHost::Warning(const std::string& text) { shown.push_back(Shown{"Upozorenje!", text, "U redu"}); }

void ScriptedHost::ShowError(const std::string& text) { shown.push_back(Shown{"Error", text, "OK"}); }

std::optional<std::string> ScriptedHost::SaveFileName(const std::string& suggested) {
  shown.push_back(Shown{"Save", suggested, savePath ? *savePath : "(cancelled)"});
  return savePath;
}

std::optional<std::string> ScriptedHost::OpenFileName(const std::string& suggested, const std::string&) {
  shown.push_back(Shown{"Open", suggested, openPath ? *openPath : "(cancelled)"});
  return openPath;
}

std::vector<std::string> ScriptedHost::Texts() const {
  std::vector<std::string> out;
  for (const auto& s : shown) out.push_back(s.text);
  return out;
}

}  // namespace platform::testing
