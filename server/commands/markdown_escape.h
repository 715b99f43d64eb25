// Plain text inside markdown: every character markdown could read as syntax gets a backslash in
// front, so that a dictated text or a style's instructions render exactly as typed. Reentrant.
#pragma once

#include <QString>

// Backslash, backtick, * _ { } [ ] ( ) # + - . ! < > | ~ are escaped; everything else is copied.
QString escapeMarkdown(const QString &text);
