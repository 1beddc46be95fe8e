/*
 * Keeps the documents a device produces and renders them as text, one line per event. A new
 * receipt waits outside the list until its first item, payment or end, then is moved in and
 * reached by index. Changes to the list are followed by the onChange callback. The text is built
 * afresh from the documents on each request, so nothing has to be kept in step with it.
 */
#include <cstdio>

#include "devsim/Device.h"

namespace devsim {

std::string EscapeText(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    // Quotes and backslashes are escaped as well, so quoted text has a clear end; a line feed
    // becomes \x0A and cannot break the line.
    if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
  }
  return out;
}

namespace {

// Works in integers to avoid rounding: -150 at scale 100 gives "-1.50". The decimals must match
// the zeros of the scale, or the fraction is padded wrongly.
std::string Fixed(int64_t value, int64_t scale, int decimals) {
  const bool negative = value < 0;
  // Negating as unsigned is defined even for the lowest int64_t, which has no positive
  // counterpart.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%0*llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / static_cast<uint64_t>(scale)), decimals,
                static_cast<unsigned long long>(magnitude % static_cast<uint64_t>(scale)));
  return buf;
}

std::string ItemLine(const JournalItem& item) {
  std::string line = item.voided ? "VOID" : "SALE";
  line += " article=" + std::to_string(item.article);
  line += " qty=" + Fixed(item.quantity, 1000, 3);
  line += " price=" + Fixed(item.price, 100, 2);
  line += " tax=" + std::to_string(item.taxGroup);
  line += " code=" + item.code;
  line += " name=\"" + EscapeText(item.name) + "\"";
  return line;
}

// Payments come after all items. A receipt still open simply has no closing line.
void ReceiptLines(const JournalReceipt& r, std::vector<std::string>& out) {
  char head[96];
  std::snprintf(head, sizeof head, "RECEIPT OPEN header=%d date=%04d-%02d-%02d time=%02d:%02d", r.header, r.year,
                r.month, r.day, r.hour, r.minute);
  out.push_back(head);
  for (const auto& item : r.items) out.push_back(ItemLine(item));
  for (const auto& p : r.payments)
    out.push_back("PAYMENT type=" + std::to_string(p.type) + " amount=" + Fixed(p.amount, 100, 2));
  if (r.end == JournalReceipt::End::Closed) out.push_back("RECEIPT CLOSED number=" + std::to_string(r.number));
  if (r.end == JournalReceipt::End::Cancelled) out.push_back("RECEIPT CANCELLED");
}

// Visitor with one overload per kind of document; a new kind needs its own here, or the visit in
// Lines does not compile.
struct LinesOf {
  std::vector<std::string>& out;
  void operator()(const JournalReceipt& r) const { ReceiptLines(r, out); }
  void operator()(const JournalReport& r) const {
    out.push_back("REPORT kind=" + std::to_string(r.kind) + " first=" + std::to_string(r.first) +
                  " last=" + std::to_string(r.last));
  }
  void operator()(const JournalFreeText& t) const {
    out.push_back("FREETEXT BEGIN");
    for (const auto& l : t.lines) out.push_back("FREETEXT LINE \"" + EscapeText(l) + "\"");
    if (t.ended) out.push_back("FREETEXT END");
  }
  void operator()(const JournalDrawer&) const { out.push_back("DRAWER OPEN"); }
  void operator()(const JournalDisplay& d) const {
    out.push_back("DISPLAY mode=" + std::to_string(d.mode) + " text=\"" + EscapeText(d.text) + "\"");
  }
};

template <typename T>
std::vector<T> All(const std::vector<JournalDocument>& docs) {
  std::vector<T> out;
  for (const auto& d : docs)
    if (const T* t = std::get_if<T>(&d)) out.push_back(*t);
  return out;
}

}  // namespace

std::vector<JournalReceipt> Journal::Receipts() const { return All<JournalReceipt>(docs_); }
std::vector<JournalReport> Journal::Reports() const { return All<JournalReport>(docs_); }
std::vector<JournalFreeText> Journal::FreeTexts() const { return All<JournalFreeText>(docs_); }

std::vector<std::string> Journal::Lines() const {
  std::vector<std::string> out;
  for (const auto& d : docs_) std::visit(LinesOf{out}, d);
  return out;
}

std::string Journal::Text() const {
  std::string text;
  for (const auto& line : Lines()) text += line + "\n";
  return text;
}

void Journal::Clear() {
  docs_.clear();
  pending_.reset();
  openIndex_ = -1;
  Changed();
}

void Journal::Changed() {
  if (onChange) onChange();
}

// Starting a receipt changes no document, so onChange is not called, and opening again before the
// first line just replaces the pending one. The returned reference holds only until the receipt is
// published or replaced.
JournalReceipt& Journal::OpenReceipt(const JournalReceipt& header) {
  openIndex_ = -1;
  pending_ = header;
  pending_->end = JournalReceipt::End::Open;
  return *pending_;
}

// The list is addressed by index because adding documents may move its storage; for the same
// reason the returned pointer should not be kept across an addition.
JournalReceipt* Journal::Current() {
  if (pending_) return &*pending_;
  if (openIndex_ < 0) return nullptr;
  return std::get_if<JournalReceipt>(&docs_[static_cast<size_t>(openIndex_)]);
}

// Does nothing when no receipt is pending, so the callers below can run it every time.
void Journal::Publish() {
  if (!pending_) return;
  docs_.push_back(std::move(*pending_));
  pending_.reset();
  openIndex_ = static_cast<int>(docs_.size()) - 1;
}

// With no receipt open the item is dropped, yet onChange still runs.
void Journal::AddItem(const JournalItem& item) {
  Publish();
  if (JournalReceipt* r = Current()) r->items.push_back(item);
  Changed();
}

void Journal::AddPayment(const JournalPayment& payment) {
  Publish();
  if (JournalReceipt* r = Current()) r->payments.push_back(payment);
  Changed();
}

void Journal::EndReceipt(JournalReceipt::End end, uint32_t number) {
  // An empty receipt enters the list here, so that its closing or cancelling is recorded.
  Publish();
  if (JournalReceipt* r = Current()) {
    r->end = end;
    r->number = number;
  }
  openIndex_ = -1;
  Changed();
}

// An open receipt keeps its index: a drawer opening in mid-receipt is listed after it, while later
// items still join the receipt.
void Journal::Add(JournalDocument doc) {
  docs_.push_back(std::move(doc));
  Changed();
}

// Looks at the last document alone; an ended text, or another kind in that place, gives null.
JournalFreeText* Journal::CurrentFreeText() {
  if (docs_.empty()) return nullptr;
  auto* t = std::get_if<JournalFreeText>(&docs_.back());
  return t && !t->ended ? t : nullptr;
}

void Journal::AddFreeTextLine(const std::string& line) {
  if (JournalFreeText* t = CurrentFreeText()) t->lines.push_back(line);
  Changed();
}

void Journal::EndFreeText() {
  if (JournalFreeText* t = CurrentFreeText()) t->ended = true;
  Changed();
}

}  // namespace devsim
