// TextFit: the labels and buttons of a rendered widget whose text does not
// fit their control - wider or taller than the room the control draws it
// in ("cut"), or shortened with a trailing "…" ("elided").
//
// Threads: main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

struct TextFitFinding {
  QString kind;     // "cut" or "elided"
  QString control;  // class name and place in the top widget: "QLabel@12,40 120x17"
  QString text;     // the whole text
  QString detail;   // what it needs against what it has
  // Names the control apart from its text (which changes with the language).
  QString key() const { return kind + QLatin1Char(' ') + control; }
};

std::vector<TextFitFinding> textFitFindings(QWidget& top);
// One line per finding: "<path>\t<kind>\t<control>\t<detail>\t<text>".
QString textFitLine(const QString& path, const TextFitFinding& finding);
