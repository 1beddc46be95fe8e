// Texts between the bridge (code page 1251) and the windows (Unicode).
#pragma once

#include <QString>
#include <string>

#include "platform/Cp1251.h"

namespace gui {

inline QString ToQt(const std::string& cp1251) { return QString::fromStdString(platform::Cp1251ToUtf8(cp1251)); }
inline std::string FromQt(const QString& text) { return platform::Utf8ToCp1251(text.toStdString()); }

}  // namespace gui
