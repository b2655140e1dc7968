// FileHelper: appends one line to a text file.
#pragma once

#include <QString>

class FileHelper {
 public:
  // Appends `string` (UTF-8) and one line feed to the file at `filePath`,
  // creating an empty file first when there is none; existing contents are
  // never replaced. False on failure, after printing why to standard output
  // ("Invalid file path provided.", "Failed to create file at path: <path>",
  // "Failed to open file for writing."); a file created before the open
  // failed stays, empty.
  static bool appendStringToFile(const QString& string, const QString& filePath);
};
