// Text operations the screens use on user input and on names the device
// layer reports.
//
// Threads: any thread.
#pragma once

#include <QString>

// A copy without any space, colon, double quote, line feed, tab or carriage
// return (colons and quotes too, though the name speaks of white space).
QString removingWhitespaces(const QString& text);
// A copy without white space and line breaks at either end.
QString trimmingWhitespaces(const QString& text);
// Whether the whole text is an e-mail address: local part of letters,
// digits and ._%+-, "@", a domain of letters, digits, '.' and '-', a final
// label of 2 to 64 letters. No trimming.
bool isValidEmail(const QString& text);
// The part of a file-system name between its first "(" and its first ")"
// ("MS-DOS (FAT32)" -> "FAT32"); the whole text without both, or when the
// first ")" stands before the first "(".
QString formatDiskFormat(const QString& name);
