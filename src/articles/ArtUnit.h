// The article window and the local article table that mirrors the device's
// article memory.
#pragma once

#include <string>
#include <vector>

#include "core/Env.h"
#include "platform/Controls.h"
#include "platform/DataSet.h"

class TForm1;

class TfrmArt : public platform::TForm {
 public:
  TfrmArt(Env& env, TForm1& form1);

  // The session's article table, ordered by its index on SIFRA.
  platform::DataSet& setArtikli;
  platform::TControl DBGrid1;
  platform::TControl DBNavigator1;
  platform::TControl BtnPromeni;
  platform::TControl BtnPonisti;
  platform::TControl BtnWrite;
  platform::TControl BtnKasaRead;
  platform::TControl BtnKasaWrite;
  platform::TControl BtnKWriteAll;
  platform::TControl BtnKEmpty;
  platform::TControl BtnSync;
  platform::TControl BtnFileWrite;
  platform::TControl BtnFileRead;
  platform::TControl LblCount;

  void FormActivate();
  void BtnPromeniClick();
  void BtnPonistiClick();
  void BtnWriteClick();
  void FormClose();
  void DBGrid1ColExit(const std::string& columnName);
  void BtnFileWriteClick();
  void BtnFileReadClick();
  void BtnKasaReadClick();
  void BtnKasaWriteClick();
  void BtnKWriteAllClick();
  void BtnKEmptyClick();
  void BtnSyncClick();

  // A value typed into the grid that its field does not take: the operator
  // is told what the column holds.
  void GridValueRefused(const std::string& fieldName, const std::string& text);
  // A device operation has begun and not yet ended: its buttons are off.
  bool DeviceOperationRunning() const { return !BtnKasaRead.Enabled(); }

  // Enables the nine article buttons (and the default cursor).
  void EnableArticleButtons();
  // The nine and BtnSync.
  void EnableAllArticleButtons();
  void DisableAllArticleButtons();

 private:
  Env& env_;
  TForm1& form1_;
  // Shown and not yet activated: the next activation is the opening one.
  bool opening_ = false;
};
