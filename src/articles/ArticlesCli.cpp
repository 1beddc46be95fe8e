#include "articles/ArticlesCli.h"

#include <cstdio>

#include "articles/ArticleFile.h"
#include "config/OfflineApp.h"

namespace {

constexpr const char* kUsage = "Upotreba: brelint articles export DATOTEKA | brelint articles import DATOTEKA";

int Fail(const std::string& message, int code = 1) {
  PrintUtf8Line(stderr, message);
  return code;
}

}  // namespace

int RunArticlesCommand(const std::vector<std::string>& args) {
  if (args.size() != 2 || (args[0] != "export" && args[0] != "import")) return Fail(kUsage, 2);
  const std::string& path = args[1];
  try {
    OfflineApp offline;
    if (!offline.Messages().empty()) return Fail(offline.Messages().front());
    Application& app = offline.App();
    const ArticleLineLayout layout = CurrentArticleLayout(app.Form1);
    platform::DataSet& table = app.frmArt.setArtikli;

    if (args[0] == "export") {
      if (!app.env.fs.WriteFile(path, ArticleFileText(table, layout)))
        return Fail("Cannot create file \"" + path + "\"");
      return 0;
    }

    const std::optional<std::string> text = app.env.fs.ReadFile(path);
    if (!text) return Fail("Cannot open file \"" + path + "\"");
    int lineNo = 0;
    try {
      ReadArticleFileText(table, *text, layout, lineNo);
    } catch (const std::exception& e) {
      // Nothing is saved: artikli.dat keeps the table as it was.
      return Fail("Greska u liniji " + std::to_string(lineNo) + ": " + e.what());
    }
    table.SaveToFile(app.env.WorkFile("artikli.dat"));
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
