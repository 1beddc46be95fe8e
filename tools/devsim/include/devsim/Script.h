// Fault scripts: a small text format that sets up a device's faults and
// preloads its article memory. One statement per line; '#' starts a comment.
//
//   on <command> <action> [arguments] [once | always | <N>] [after <K>]
//       command: any, or the request's command byte (0x0B, 11)
//       action:  silent | negative <code> | printer-error <word> <state> |
//                refuse <reason> | garbage <count> | split <gap-ms> <size>[,<size>...] |
//                bytewise <gap-ms> | late <ms> | bad-check | drop
//       reason:  parameter (0x10) | clearing (0x32) | unable (0x01) | a byte
//   printer busy <N> [<state>]        the next N status requests report state 12 (or <state>)
//   printer state <S>                 the printer is in state S (Faults::PrinterState)
//   printer report <ms> [<state>]     a report keeps the printer busy that long (in <state>)
//   printer clearing <ms>             clearing article positions keeps the memory busy that long
//   not-stored [once | always | <N>]  article writes acknowledged, not stored
//   no-ready-notice [once | always | <N>]  documents end without the printer's ready report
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
