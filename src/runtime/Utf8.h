#pragma once
// The text of the core rooms, which is UTF-8 in std::string and std::string_view, as a QString.
#include <QString>

#include <string_view>

inline QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
