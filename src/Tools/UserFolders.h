// UserFolders: the user-domain folders, mapped onto this machine the way
// vc::Paths maps the others (under the console user's home, which tests may
// point elsewhere). Each is computed once per process, on first use.
#pragma once

#include <QString>

const QString& desktopPathURL();
const QString& documentPathURL();
const QString& applicationPathURL();
const QString& picturePathURL();
const QString& musicPathURL();
const QString& moviePathURL();
const QString& downloadPathURL();
const QString& preferencePanePathURL();
