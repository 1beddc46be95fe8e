// Fault scripts: a small text format that sets up a device's faults and
// preloads its article memory. One statement per line; '#' starts a comment.
//
//   on <command> <action> [arguments] [once | always | <N>] [after <K>]
//       command: any, or the request's command byte (0x0B, 11)
//       action:  silent | negative <code> | printer-error <word> <state> |
//                refuse <reason> | garbage <count> | split <gap-ms> <size>[,<size>...] |
//                late <ms> | bad-check | drop
//   printer busy <N> [<state>]        the next N status requests report state 12 (or <state>)
//   not-stored [once | always | <N>]  article writes acknowledged, not stored
//   daily-report-due                  article changes refused until a daily report
//   article <position> price=<hundredths> tax=<group> [code=<digits>] name=<rest of the line>
#pragma once

#include <string>

#include "devsim/Device.h"

namespace devsim {

// Applies a script to the device. Returns "" or the first problem, as
// "line N: ...", in which case nothing of the script has been applied.
std::string ApplyScript(const std::string& text, Device& device);
std::string ApplyScriptFile(const std::string& path, Device& device);

}  // namespace devsim
