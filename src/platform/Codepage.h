#pragma once
// The one converter between the system's windows-1251 byte texts and QString, used at the widget boundary.
#include "platform/Types.h"

#include <QString>

QString AnsiToQt(const AnsiString& text);
AnsiString QtToAnsi(const QString& text);
