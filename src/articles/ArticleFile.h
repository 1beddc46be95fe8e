// The article text file: one article per line in fixed-width columns, the
// code page of the names, CR LF line ends. The article window writes and
// reads it; so does the articles command line.
#pragma once

#include <string>

#include "platform/DataSet.h"

struct ArticleLineLayout {
  int numberWidth = 4;  // SIFRA: 5 for the models 4 and 5, 4 for the others
  int nameLength = 0;   // NAZIV, from the configured name length
};

// The layout of a model with the name length given as text (as the
// configuration holds it). A name length that is not a whole number raises
// platform::EConvertError.
ArticleLineLayout ArticleLayout(int model, const std::string& nameLength);

// Every row of the table with a SIFRA, in index order, one line each.
std::string ArticleFileText(platform::DataSet& table, const ArticleLineLayout& layout);

// Empties the table and adds one row per line of the text. A line whose
// columns the table refuses raises the table's error; the rows before it
// stay, the refused one is dropped, and lineNo holds its number (from 1).
void ReadArticleFileText(platform::DataSet& table, const std::string& text, const ArticleLineLayout& layout,
                         int& lineNo);
