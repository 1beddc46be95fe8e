#include "core/ConfigTable.h"

#include <cstdlib>

#include "core/MainForm.h"

std::vector<platform::FieldDef> ConfigFields() {
  return {
      {"Bon", platform::FieldType::String, kFolderWidth, true},
      {"Komanda", platform::FieldType::String, kFolderWidth, true},
      {"Greska", platform::FieldType::String, kFolderWidth, true},
      {"Arhiva", platform::FieldType::String, kFolderWidth, true},
      {"Duzina", platform::FieldType::Int32, 0, true},
      {"Port", platform::FieldType::Int32, 0, true},
      {"Model", platform::FieldType::Int32, 0, true},
      {"IBFM", platform::FieldType::String, 20, true},
      {"Konekcija", platform::FieldType::Int32, 0, false},
      {"IP", platform::FieldType::String, 20, false},
      {"Zaokruzi", platform::FieldType::Int32, 0, false},
      {"Tray", platform::FieldType::Int32, 0, false},
      {"IsprazniBonFolder", platform::FieldType::Int32, 0, false},
  };
}

namespace {

// The longest built-in folder is the root followed by "/Arhiva" or
// "/IzKase".
constexpr std::size_t kLongestSubFolder = 7;

// Root of the four built-in folders: Brelint in the home folder, or in the
// working directory when there is no home folder or its path is too long
// for the folder fields.
std::string BuiltInRoot(const Env& env) {
  const char* home = std::getenv("HOME");
  if (home && *home) {
    std::string root = home;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    root = platform::JoinPath(root, "Brelint");
    if (root.size() + kLongestSubFolder <= kFolderWidth) return root;
  }
  std::string root = platform::JoinPath(env.workDir, "Brelint");
  if (root.size() + kLongestSubFolder <= kFolderWidth) return root;
  return "Brelint";
}

}  // namespace

void AppendBuiltInRecord(platform::DataSet& t, const Env& env) {
  const std::string root = BuiltInRoot(env);
  t.Append();
  t.FieldByName("Bon").SetAsString(platform::JoinPath(root, "Bon"));
  t.FieldByName("Komanda").SetAsString(platform::JoinPath(root, "UKasu"));
  t.FieldByName("Greska").SetAsString(platform::JoinPath(root, "IzKase"));
  t.FieldByName("Arhiva").SetAsString(platform::JoinPath(root, "Arhiva"));
  t.FieldByName("Duzina").SetAsInteger(33);
  t.FieldByName("Port").SetAsInteger(2);
  t.FieldByName("Model").SetAsInteger(4);
  t.FieldByName("IBFM").SetAsString("000000");
  t.FieldByName("Konekcija").SetAsInteger(0);
  t.FieldByName("IP").SetAsString("0.0.0.0");
  t.FieldByName("Zaokruzi").SetAsInteger(0);
  t.FieldByName("Tray").SetAsInteger(0);
  t.FieldByName("IsprazniBonFolder").SetAsInteger(3);
  t.Post();
}

void TForm1::OtvoriKonfiguraciju() {
  const std::string file = env.WorkFile(kConfigFile);
  if (env.fs.FileExists(file)) {
    try {
      SetKonfiguracija.LoadFromFile(file);
      return;
    } catch (const platform::EDataSetFileError& e) {
      // The program still starts, on the built-in record; the table will not
      // overwrite the unreadable file, so nothing of it is lost.
      env.host.ShowError(e.what());
    }
  }
  AppendBuiltInRecord(SetKonfiguracija, env);
}
