/*
 * Exports or imports the article table without a device. Both directions first load the offline
 * session and derive the column layout from its model and configured name length. Import then
 * refills the session's table in memory and saves it only once every line has been taken.
 */
#include "articles/ArticlesCli.h"

#include <cstdio>

#include "articles/ArticleFile.h"
#include "config/OfflineApp.h"
#include "core/ArticleTable.h"

namespace {

constexpr const char* kUsage =
    "Upotreba: brelint articles export FAJL | brelint articles import FAJL\n"
    "          brelint articles [--trace] pull | push | push-all | clear-device";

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
    TForm1& form1 = offline.Form1();
    form1.SetKonfiguracija.First();
    const ArticleLineLayout layout =
        ArticleLayout(form1.modelIndex, form1.SetKonfiguracija.FieldByName("Duzina").AsString());
    platform::DataSet& table = form1.setArtikli;
    Env& env = offline.env();

    if (args[0] == "export") {
      // The whole text is built before WriteFile runs, so a row that cannot be exported throws
      // first and an existing file stays untouched.
      if (!env.fs.WriteFile(path, ArticleFileText(table, layout))) return Fail("Cannot create file \"" + path + "\"");
      return 0;
    }

    // A folder reads as nothing at all; it is named for what it is.
    if (env.fs.DirectoryExists(path)) return Fail("Cannot open file \"" + path + "\": it is a folder");
    const std::optional<std::string> text = env.fs.ReadFile(path);
    if (!text) return Fail("Cannot open file \"" + path + "\"");
    int lineNo = 0;
    try {
      ReadArticleFileText(table, *text, layout, lineNo);
    } catch (const std::exception& e) {
      // Nothing is saved: artikli.dat keeps the table as it was.
      // A file refused whole names no line.
      if (lineNo == 0) return Fail(e.what());
      return Fail("Greska u liniji " + std::to_string(lineNo) + ": " + e.what());
    }
    table.SaveToFile(env.WorkFile(kArticleFile));
    return 0;
  } catch (const std::exception& e) {
    // A configured name length such as "abc" also ends here, thrown by ArticleLayout.
    return Fail(e.what());
  }
}
