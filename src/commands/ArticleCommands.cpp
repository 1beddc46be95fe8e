// Frames that write and read the device's article memory, and the printer's
// clock.
#include <initializer_list>
#include <string>

#include "core/Frames.h"
#include "core/MainForm.h"
#include "core/Text.h"

using frames::Frame;

namespace {

// The point-of-sale application's code for an article without a bar code.
const std::string kNoBarcode = "0000000000000";
// Seven bytes hold 14 packed digits, two to a byte. 0xFF is no pair of decimal digits, so this
// filler can't be mistaken for a real bar code.
const uint8_t kNoBarcodeBytes[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A bar code as the device stores it, right- or left-aligned in 14 digits.
void PutBarcode(TForm1& form, Frame& f, int offset, const std::string& barcode, bool rightAligned) {
  // Only exactly thirteen zeros count as no bar code; an empty text goes to the converter. Either
  // way seven bytes from offset on must lie inside the frame.
  if (barcode == kNoBarcode)
    frames::PutBytes(f, offset, kNoBarcodeBytes, 7);
  else if (rightAligned)
    form.BarkodToBCDDesno(barcode, &f.bytes[offset]);
  else
    form.BarkodToBCDLevo(barcode, &f.bytes[offset]);
}

// Appending byte by byte keeps 0x00 inside the command, where a plain C string would end at it.
std::string Bytes(std::initializer_list<uint8_t> bytes) {
  std::string s;
  for (uint8_t b : bytes) s += static_cast<char>(b);
  return s;
}

// Model 2 takes no negative price: the operator is told, the article
// window is given back and the device's article mode is closed.
void RefuseNegativePrice(TForm1& form) {
  form.windows->ShowMessage(MessageMode::Plain, "Greska!!!", "Greska u podacima");
  form.windows->EnableArticleButtons(ArticleButtons::Article);
  // This is the frame CloseArticleMode builds, but written directly and so not under the answer
  // timer.
  form.device.WriteOrRaise(Bytes({0x5F, 0x10, 0x00, 0x0D}));
}

}  // namespace

// Sends one article in the layout of the configured model and returns without waiting; the answer
// moves the write loops to the next row. An unknown model sends nothing.
void TForm1::UpisArtikla(int32_t number, const std::string& name, const std::string& barcode, int32_t taxGroup,
                         double price) {
  // The reset has to come before the send, or it could throw away the start of the answer.
  ResetRx();
  const auto articleNumber = static_cast<uint32_t>(number);
  const auto tax = static_cast<uint8_t>(taxGroup);
  switch (modelIndex) {
    case 1:
    case 5: {
      // The mapping is byte for byte, so the name keeps its length and the 36-byte limit still
      // fits.
      const std::string mapped = kodiraj(name);
      Frame f = frames::LongForModel(*this, 0x74, 56);
      frames::Put16(f, 9, articleNumber);
      // An empty name fills the whole field, bytes 11 to 47, with 0xFF.
      if (mapped.empty())
        for (int i = 11; i <= 47; ++i) f[i] = 0xFF;
      else
        frames::PutText(f, 11, mapped, 36);
      // A name takes bytes 11 to 46 at most, and this byte closes the field behind it.
      f[47] = 0xFF;
      PutBarcode(*this, f, 48, text::Trim(barcode), true);
      f[55] = tax;
      f[56] = 0x01;
      frames::Put32(f, 57, frames::Price(price));
      frames::Seal(*this, f);
      frames::SendServiceFrame(*this, f);
      break;
    }
    case 2: {
      // Checked before the frame is built, so no article goes out. Zero passes: the emptying
      // writes its check article at price 0.
      if (price < 0) {
        RefuseNegativePrice(*this);
        return;
      }
      // Short frame; offsets below are frame offsets (data starts at 3).
      Frame f = frames::Short(0x85, std::string(52, '\0'));
      // High byte first: article 300 goes as 0x01 0x2C.
      f[3] = static_cast<uint8_t>(articleNumber >> 8);
      f[4] = static_cast<uint8_t>(articleNumber);
      frames::PutText(f, 5, name, 37);
      frames::Put32(f, 43, frames::Price(price));
      f[47] = tax;
      PutBarcode(*this, f, 48, barcode, false);
      frames::SendShortCommand(*this, f.Str());
      break;
    }
    case 3: {
      // The name in two display lines of 18 characters.
      Frame f = frames::LongForModel(*this, 0x15, 54);
      frames::Put16(f, 9, articleNumber);
      frames::PutText(f, 11, name, 18);
      // A name of 20 characters puts 18 in the first line and 2 in the second. The check also
      // guards substr, which throws when the start lies beyond the end.
      if (name.size() > 18) frames::PutText(f, 30, name.substr(18), 18);
      f[50] = tax;
      Suma(frames::AmountText(price), 50, f.bytes);
      PutBarcode(*this, f, 56, text::Trim(barcode), false);
      frames::Seal(*this, f);
      frames::SendServiceFrame(*this, f);
      break;
    }
    case 4: {
      Frame f = frames::LongForModel(*this, 0x13, 48);
      frames::Put16(f, 9, articleNumber);
      PutBarcode(*this, f, 11, text::Trim(barcode), true);
      frames::PutText(f, 18, name, 32);
      frames::Put32(f, 51, frames::Price(price));
      f[55] = tax;
      f[56] = 0x01;
      frames::Seal(*this, f);
      frames::SendServiceFrame(*this, f);
      break;
    }
    default:
      break;
  }
}

// Asks for one article; the data comes with the device's answer.
void TForm1::CitanjeArtikla(int32_t number) {
  ResetRx();
  const auto n = static_cast<uint32_t>(number);
  switch (modelIndex) {
    case 1:
    case 5:
    case 3: {
      Frame f = frames::LongForModel(*this, modelIndex == 3 ? 0x14 : 0x73, 2);
      frames::Put16(f, 9, n);
      frames::Seal(*this, f);
      frames::SendServiceFrame(*this, f);
      break;
    }
    case 2: {
      // Model 2 counts its article positions from 1.
      const uint32_t position = n + 1;
      // Reading 0 asks for position 1, sent as 0x00 0x01. UpisArtikla adds nothing, so an article
      // written as 1 is read back with 0.
      Frame f = frames::Short(0x80, Bytes({static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position)}));
      frames::SendShortCommand(*this, f.Str());
      break;
    }
    case 4: {
      // Low byte first here, unlike model 2: 300 goes as 0x2C 0x01.
      Frame f = frames::Short(0x82, Bytes({static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)}));
      frames::SendServiceFrame(*this, f);
      break;
    }
    default:
      break;
  }
}

// The request carries no article number, so the caller can't choose which one comes back.
void TForm1::CitajSledeci() {
  ResetRx();
  frames::SendServiceFrame(*this, frames::Short(0x84, ""));
}

void TForm1::IsprazniStampac(int32_t first, int32_t last) {
  ResetRx();
  // Family 4 is fixed here, whatever model is configured. Both ends of the range must fit 16 bits,
  // as the emptying's 1 to 60000 do.
  Frame f = frames::Long(*this, 4, 0x01, 0x0F, 4);
  frames::Put16(f, 9, static_cast<uint32_t>(first));
  frames::Put16(f, 11, static_cast<uint32_t>(last));
  frames::Seal(*this, f);
  frames::SendServiceFrame(*this, f);
}

void TForm1::IsprazniTotal() {
  ResetRx();
  Frame f = frames::Long(*this, 4, 0x01, 0x12, 0);
  frames::Seal(*this, f);
  frames::SendServiceFrame(*this, f);
}

// Only requests the printer's time; nothing is set until an answer has come.
void TForm1::DatumVreme() {
  ResetRx();
  frames::SendServiceFrame(*this, frames::Short(0x60, ""));
}

// Sets the computer's clock and sends nothing to the device.
void TForm1::PodesiVreme(int year, int month, int day, int hour, int minute, int second) {
  env.clock.SetLocalTime({year, month, day, hour, minute, second, 0});
}
