#pragma once
// The two text conversions of the forms: the core's UTF-8 std::string to QString and back.
#include <QString>
#include <string>

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }
