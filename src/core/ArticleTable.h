// The local article table: its fields, its file and the row a new table
// starts with. The session owns the table; the article window shows it.
#pragma once

#include <vector>

#include "platform/DataSet.h"
#include "platform/FileSystem.h"

inline constexpr const char* kArticleFile = "artikli.dat";

std::vector<platform::FieldDef> ArticleFields();
// The test article a new table holds, so that the device has something to
// sell and the grid something to show.
void AppendInitialArticle(platform::DataSet& t);
// A table saved while SIFRA was a 16-bit field is brought to the current
// fields and its file rewritten, so that article numbers above 32767 fit.
void WidenArticleNumber(platform::DataSet& t, platform::FileSystem& fs, const std::string& file);
