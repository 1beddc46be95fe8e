// The article text file: one article per line in fixed-width columns, the
// code page of the names, CR LF line ends. The article window writes and
// reads it; so does the articles command line.
#pragma once

#include <string>

#include "platform/DataSet.h"

struct ArticleLineLayout {
  int numberWidth = 4;    // SIFRA: 5 for the models 4 and 5, 4 for the others
  int nameLength = 0;     // NAZIV, from the configured name length
  bool skips704 = false;  // the Tessaro: line 0704 is the device's own
};

// The layout of a model with the name length given as text (as the
// configuration holds it). A name length that is not a whole number raises
// platform::EConvertError.
ArticleLineLayout ArticleLayout(int model, const std::string& nameLength);

// Every row of the table with a SIFRA, in index order, one line each. A
// row whose line would not give it back on import refuses the whole text
// with platform::Error naming the row: nothing is written half.
std::string ArticleFileText(platform::DataSet& table, const ArticleLineLayout& layout);

// Empties the table and adds one row per line of the text (a UTF-8 text is
// converted to code page 1251 first). An empty text, one that is neither
// code page 1251 nor UTF-8, or one with NUL or other control bytes raises
// platform::Error with the table unchanged. A line whose
// columns the table refuses raises the table's error; the rows before it
// stay, the refused one is dropped, and lineNo holds its number (from 1).
void ReadArticleFileText(platform::DataSet& table, const std::string& text, const ArticleLineLayout& layout,
                         int& lineNo);
