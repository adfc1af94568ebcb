#pragma once
// Text helpers of the toolkit: conversion between the program's UTF-8 strings and Qt's, and
// text measurement in a given font (what DrawText with DT_CALCRECT gives on Windows).

#include <QFont>
#include <QString>

#include <string>

namespace vcl {

inline QString ToQString(const std::string& AText) { return QString::fromStdString(AText); }
inline std::string FromQString(const QString& AText) { return AText.toStdString(); }

// Width in pixels of AText on one line (line breaks are not honoured).
int TextWidth(const QFont& AFont, const std::string& AText);

// Height in pixels of AText word-wrapped at AWidth pixels, honouring its line breaks; a word
// longer than the width is broken. An empty text is 0 high.
int TextHeight(const QFont& AFont, const std::string& AText, int AWidth);

}  // namespace vcl
