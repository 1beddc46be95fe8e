// The session state of the bridge, grouped by what it belongs to: the
// device link, the receipt in hand, the command file in hand and the article
// window's device loops. TForm1 owns one of each; every operation works on
// those single instances.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Journal.h"
#include "platform/Devices.h"

// Line tags of a receipt.
constexpr int kTagHeader = 100;
constexpr int kTagItem = 200;
constexpr int kTagPayment = 300;
constexpr int kTagEnd = -1;

// One line of a receipt.
struct racun {
  int32_t tag = 0;
  uint8_t headerNumber = 0;
  uint8_t voided = 0;
  int32_t articleNumber = 0;
  std::string code;
  std::string deviceCode;
  double quantity = 0;
  double price = 0;
  int32_t paymentType = 0;
  double paymentAmount = 0;
  platform::DateTime receiptDate;
  platform::DateTime receiptTime;
  std::string name;
  int32_t taxGroup = 0;
  int32_t lineHundredths = 0;
  int32_t paymentHundredths = 0;
};

// One line of a free-text print job.
struct freetext {
  int32_t lineNumber = 0;
  std::string text;
  bool printed = false;
};

constexpr int kReceiptLines = 256;
constexpr int kFreeTextLines = 256;
constexpr int kRxBufferSize = 260;
constexpr int kStoredFrameSize = 251;

// The link: what has been received, the sequence byte, and the copies and
// counts the answer timer re-sends from.
struct LinkState {
  uint8_t rxBuffer[kRxBufferSize] = {};
  int32_t rxLength = 0;
  int32_t frameSequence = 0;
  // An article or service frame waits for its answer under the answer timer.
  bool answerPending = false;
  int32_t resendCount = 0;
  // Model 2: the last short command, for re-sending.
  std::string lastShortCommand;
  uint8_t lastFrame[kStoredFrameSize] = {};
  uint8_t lastReceiptFrame[kStoredFrameSize] = {};
  int32_t receiptResendCount = 0;
  uint8_t packedBarcode[7] = {};
  // While the bytes just read are being handled: when they were taken from
  // the port (the loop's clock, in microseconds); -1 otherwise.
  int64_t rxAtUs = -1;
};

// The receipt in hand: its lines, where its answers stand, and the article
// check with the article write in flight.
struct ReceiptState {
  std::string bonFileName;
  racun receiptLines[kReceiptLines];
  // The line whose answer is awaited.
  int32_t stepIndex = 0;
  // The line the article check is at.
  int32_t checkIndex = 0;
  bool receiptEndSent = false;
  // Answers belong to a receipt (true) or to the article window (false).
  bool receiptContext = false;
  bool receiptInProgress = false;
  // Model 3: the opening went out ahead of the check; its answer starts it.
  bool checkAfterOpen = false;
  // The article write in flight.
  bool articleNew = false;
  bool articleReplaced = false;
  bool articlePriceChanged = false;
  bool rewritingOldArticle = false;
  std::string movedArticleCode;
  std::string movedArticleBarcode;
  // Fiscal printer: the next free article number of the device.
  int32_t nextArticleNumber = 0;
  // While the line after an answer is being sent: when the bridge took it
  // up (the loop's clock, in microseconds). The pause a device needs before a line counts
  // from there, so the record of the acknowledged lines, written first,
  // adds nothing to the receipt's time. -1 otherwise: the whole pause.
  int64_t answeredAtUs = -1;
};

// The command file in hand, and the printer's reports.
struct CommandState {
  bool commandActive = false;
  std::string commandFileName;
  freetext freeTextLines[kFreeTextLines];
  bool reportActive = false;
  bool clearTotalsAfterReport = false;
};

// The article window's device loops. They belong to the session rather than
// to the window, since answers drive them after the window has gone.
struct ArticleLoopState {
  bool readAllRunning = false;
  bool writeTableRunning = false;
  bool writeAllRunning = false;
  bool emptyingRunning = false;
  bool emptyCheckPending = false;
  // Model 2's article mode is open on the device.
  bool articleModeOpen = false;
  // The write-all loop has passed the last table row.
  bool fillingEmpty = false;
  std::string testArticleName;
  bool articleWindowClosed = false;
  // The table row the loop is at, kept apart from the grid's cursor, which
  // the operator may move meanwhile.
  int32_t row = 0;

  bool WriteLoopRunning() const { return writeTableRunning || writeAllRunning || emptyingRunning; }
};

// What the work in hand does about a silent device. The answer timer sends
// a frame four times; the rest is not its business but the answer
// handling's, which the program start installs here.
struct SilenceHandlers {
  // Asked before every re-send; true takes the tick (the printer's ready
  // report overdue after a document).
  std::function<bool()> beforeResend;
  // A receipt frame has had its four sends.
  std::function<void()> receiptGivenUp;
  // An article or service frame has had its four sends.
  std::function<void()> serviceGivenUp;
};

// What the fiscal printer's answer handling remembers between answers,
// beyond the fields every subsystem shares: how the receipt in hand has
// ended on the printer, and whether the bridge waits for the printer to
// report ready after a finished document.
struct PrinterSession {
  // A receipt, or free text, has been ended on the printer and the bridge
  // waits for the status answer that reports it ready. When none comes
  // within the answer timer's period, the bridge asks for it itself.
  bool awaitingReady = false;
  // The printer has closed the receipt in hand with every line on it; the
  // ready status archives the file under the receipt number it carries.
  bool endConfirmed = false;
  // A line of the receipt in hand was refused and then skipped, or the
  // receipt was closed before its end: what the printer printed is not
  // what the file asked for.
  bool cutShort = false;
  // The printer has taken a line of the receipt in hand: a receipt it then
  // reports open in payment is that one, not one left from before.
  bool ownLinesTaken = false;
  // The number of the last receipt the printer reported closed, or -1.
  int64_t lastReceiptNumber = -1;
  // A receipt the last run left on the printer, from Start until the
  // printer's first status answer: its receipt number, against the one
  // the record kept, says whether the printer closed that receipt.
  std::optional<JournalRecord> interrupted;
};
