// The whole bridge with its real windows on the offscreen platform: the
// windowed host, the virtual loop and the in-process devices. Every modal
// window is answered from the host's hook, as an operator would: the test
// queues what to do with the next ones, and whatever is not queued is
// answered with its first visible button.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/ArtView.h"
#include "gui/FormView.h"
#include "gui/QtHost.h"
#include "gui/Text.h"
#include "gui/Views.h"
#include "gui/Windows.h"
#include "support/TestBridge.h"

namespace gui_test {

namespace stdfs = std::filesystem;

struct GuiFixture : ::testing::Test, testsupport::BasicTestBridge<gui::QtHost> {
  std::unique_ptr<gui::Windows> windows;

  // "Title|Text" of every modal window in the order shown: the message
  // dialog's title line and body, a message box's caption and text, a
  // form's caption.
  std::vector<std::string> shown;
  // What to do with the next modal windows, one each; the window must be
  // closed by it.
  std::deque<std::function<void(QWidget&)>> answers;

  void SetUp() override {
    ASSERT_TRUE(MakeRoot("brelint-gui"));
    MakeFolders();
    ErrorsToHost();
    host.onModalShown = [this](QWidget& w) { Answer(w); };
  }

  void TearDown() override {
    windows.reset();
    app.reset();
    host.onModalShown = nullptr;
    Dismantle();
  }

  // The program on a stored record for a model and link (0 serial, 1 TCP);
  // the startup load runs and ends with Start.
  void StartProgram(int model, int link = 0) {
    windows.reset();
    CreateApp();
    StoreRecord(model, link, 1);
    windows = std::make_unique<gui::Windows>(*app, host);
    app->Run();
  }

  template <typename W = QWidget>
  W* Widget(gui::FormView& view, const char* name) {
    W* w = qobject_cast<W*>(view.WidgetOf(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QWidget* MainButton(const char* name) { return Widget(windows->Main(), name); }

  gui::ArticleGrid& Grid() { return windows->Articles().Grid(); }
  // The grid's open editor: a closed one lingers, hidden, until it is
  // deleted.
  QLineEdit* ShownEditor() {
    for (QLineEdit* e : Grid().findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  }
  // The table's changes reach the grid once the loop runs.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  static void Click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
  }

  // The captions of the visible buttons of a window, left to right.
  static std::vector<std::string> VisibleButtons(QWidget& w) {
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
      if (b->isVisible()) buttons.push_back(b);
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    std::vector<std::string> out;
    for (QAbstractButton* b : buttons) out.push_back(b->text().toStdString());
    return out;
  }

  // Replaces what an edit holds, key by key.
  static void Retype(QLineEdit* edit, const QString& text) {
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }

  // Presses the button with this caption on a window.
  static void Press(QWidget& w, const QString& caption) {
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
      if (b->isVisible() && b->text() == caption) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no button " << caption.toStdString() << " on " << w.objectName().toStdString();
  }

  // Queues an answer for the next modal window.
  void Then(std::function<void(QWidget&)> answer) { answers.push_back(std::move(answer)); }
  void ThenPress(const QString& caption) {
    Then([caption](QWidget& w) { Press(w, caption); });
  }

  std::vector<std::string> ShownSince(size_t mark) const {
    return std::vector<std::string>(shown.begin() + static_cast<long>(mark), shown.end());
  }

 private:
  static std::string Describe(QWidget& w) {
    if (auto* box = qobject_cast<QMessageBox*>(&w))
      return box->windowTitle().toStdString() + "|" + box->text().toStdString();
    auto* title = w.findChild<QLabel*>(QStringLiteral("Naslov"));
    auto* text = w.findChild<QPlainTextEdit*>(QStringLiteral("tekst"));
    if (title && text) return title->text().toStdString() + "|" + text->toPlainText().toStdString();
    return w.windowTitle().toStdString() + "|";
  }

  void Answer(QWidget& w) {
    shown.push_back(Describe(w));
    std::function<void(QWidget&)> answer;
    if (!answers.empty()) {
      answer = std::move(answers.front());
      answers.pop_front();
    }
    if (answer) {
      answer(w);
    } else if (auto* box = qobject_cast<QMessageBox*>(&w)) {
      QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
    } else {
      const std::vector<std::string> buttons = VisibleButtons(w);
      if (!buttons.empty()) Press(w, QString::fromStdString(buttons.front()));
    }
    // A window left open would hold the test in its loop for ever.
    if (auto* view = qobject_cast<gui::FormView*>(&w)) {
      if (!view->Form().CloseRequested()) {
        ADD_FAILURE() << "the answer left " << Describe(w) << " open";
        view->Form().Close();
      }
    } else if (auto* box = qobject_cast<QMessageBox*>(&w)) {
      if (box->isVisible()) {
        ADD_FAILURE() << "the answer left " << Describe(w) << " open";
        box->done(0);
      }
    }
  }
};

}  // namespace gui_test
