// The instructions window, shown when the device link cannot be opened at
// start-up.
#pragma once

#include "core/Env.h"
#include "platform/Controls.h"

class TUputstvo : public platform::TForm {
 public:
  explicit TUputstvo(Env& env);

  platform::TControl Memo1;
  platform::TControl BitBtn1;  // "U redu"
  // Under the window's own text: why the device link could not be opened.
  platform::TControl Uzrok;

  void FormCreate();
  void Button1Click();
};
