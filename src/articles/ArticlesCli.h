// brelint articles export FILE | brelint articles import FILE
//
// Writes the article table of the current directory (artikli.dat, or the
// initial row when it is missing) to an article text file, or replaces the
// table with such a file and saves artikli.dat, with the name length and
// model of Konfiguracija.dat. An import that stops on a line it cannot take
// names the line and leaves artikli.dat as it was. No device is used.
#pragma once

#include <string>
#include <vector>

// args: the words after "articles". Returns the exit code: 0 done, 1
// failed (the reason on standard error), 2 not understood.
int RunArticlesCommand(const std::vector<std::string>& args);
