#!/bin/sh
# Writes a program's manual page from its own --help text, so the page says
# what the program says, plus a file of further sections in roff:
#
#   man-page.sh PROGRAM SECTIONS VERSION OUTPUT
#
# From --help: the first paragraph, behind its label ("Usage:",
# "Upotreba:"), is the synopsis, one form per line that starts with the
# program's name (a " | name ..." inside a line starts another); a paragraph
# whose heading ends in ":" and whose lines start with "-" is the option
# list; every other paragraph is description. SECTIONS holds "[NAME]"-style
# headings each followed by its roff text: NAME and DESCRIPTION go first,
# the others after the options, in the file's order.
set -eu

program=$1
sections=$2
version=$3
output=$4

name=$(basename "$program")
help=$("$program" --help)
# The help text as roff text: backslashes and minus signs escaped, and no
# line taken for a request.
escaped=$(printf '%s\n' "$help" | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/")
title=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')

NAME_ROFF=$(printf '%s' "$name" | sed 's/-/\\-/g')
export NAME_ROFF
printf '%s\n' "$escaped" | awk -v title="$title" -v name="$name" -v version="$version" '
FNR == NR {
  if ($0 ~ /^\[[A-Z ]+\]$/) {
    section = substr($0, 2, length($0) - 2)
    order[++sectionCount] = section
    next
  }
  if (section != "" && $0 !~ /^[ \t]*$/) body[section] = body[section] $0 "\n"
  next
}
{ help[++lines] = $0 }

function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
function blank(s) { return s ~ /^[ \t]*$/ }
function startsWithName(s) { return s == ename || index(s, ename " ") == 1 }
function addForm(s,    at) {
  # "name a | name b" is two forms.
  while ((at = index(s, " | " ename " ")) > 0) {
    forms[++formCount] = substr(s, 1, at - 1)
    s = substr(s, at + 3)
  }
  forms[++formCount] = s
}
function printSection(s) { if (s in body) printf "%s", body[s] }

END {
  ename = ENVIRON["NAME_ROFF"]
  # Paragraphs of the help text.
  count = 0
  for (i = 1; i <= lines; ++i) {
    if (blank(help[i])) { if (open) open = 0; continue }
    if (!open) { ++count; open = 1; first[count] = i }
    last[count] = i
  }

  p = 1
  if (count >= 1 && help[first[1]] ~ /^[A-Za-z]+: /) {
    for (i = first[1]; i <= last[1]; ++i) {
      line = help[i]
      if (i == first[1]) sub(/^[A-Za-z]+: +/, "", line)
      line = trim(line)
      if (startsWithName(line) || formCount == 0) addForm(line)
      else forms[formCount] = forms[formCount] " " line
    }
    p = 2
  }

  printf ".TH %s 1 \"\" \"%s %s\" \"User Commands\"\n", title, name, version
  print ".SH NAME"
  if ("NAME" in body) printSection("NAME")
  else print ename

  if (formCount > 0) {
    # Unjustified and unhyphenated: the options keep their spelling.
    print ".SH SYNOPSIS"
    print ".nh"
    print ".ad l"
    for (f = 1; f <= formCount; ++f) {
      if (f > 1) print ".br"
      form = forms[f]
      if (startsWithName(form)) form = "\\fB" ename "\\fR" substr(form, length(ename) + 1)
      print form
    }
    print ".ad"
    print ".hy"
  }

  print ".SH DESCRIPTION"
  printSection("DESCRIPTION")
  options = ""
  for (q = p; q <= count; ++q) {
    heading = help[first[q]]
    isList = heading ~ /:$/ && first[q] < last[q] && help[first[q] + 1] ~ /^ +\\-/
    if (!isList) {
      print ".PP"
      for (i = first[q]; i <= last[q]; ++i) print trim(help[i])
      continue
    }
    for (i = first[q] + 1; i <= last[q]; ++i) {
      line = trim(help[i])
      if (line ~ /^\\-/) {
        # The option and its argument, two blanks, the text.
        if (match(line, /[^ ]  +/)) {
          option = substr(line, 1, RSTART)
          text = trim(substr(line, RSTART + 1))
        } else {
          option = line
          text = ""
        }
        split(option, word, " ")
        rest = substr(option, length(word[1]) + 1)
        options = options ".TP\n\\fB" word[1] "\\fR" (rest == "" ? "" : " \\fI" trim(rest) "\\fR") "\n"
        if (text != "") options = options text "\n"
      } else {
        options = options line "\n"
      }
    }
  }
  if (options != "") printf ".SH OPTIONS\n%s", options

  for (s = 1; s <= sectionCount; ++s) {
    if (order[s] == "NAME" || order[s] == "DESCRIPTION") continue
    print ".SH " order[s]
    printSection(order[s])
  }
}
' "$sections" - >"$output"
