// The configuration table: its fields, its file, and the record a new
// table starts with. The session owns the table; the configuration window
// and the command line edit it.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Env.h"
#include "platform/DataSet.h"

inline constexpr const char* kConfigFile = "Konfiguracija.dat";
// The width of the four folder fields.
inline constexpr std::size_t kFolderWidth = 50;

std::vector<platform::FieldDef> ConfigFields();
// The record the bridge works with until one is stored: the four folders
// under a root of its own, model 4 on COM2.
void AppendBuiltInRecord(platform::DataSet& t, const Env& env);
