// What the windows and sheets share: their title-bar buttons, moving a
// window by its background, and bringing a window to the front. A window
// here is a top-level widget (its window controller is the widget itself).
//
// Threads: main thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

// Hide or show the window's zoom, close or miniaturise button. A button the
// window did not have when first asked stays away when shown again.
void hideZoomButton(QWidget* window, bool hidden);
void hideCloseButton(QWidget* window, bool hidden);
void hideMiniaturizeButton(QWidget* window, bool hidden);
// The three, zoom first; a button the window lacks is passed over.
void hideAllButton(QWidget* window, bool hidden);

// Whether a press on the window's background (where no control takes it)
// drags the window.
void canMovable(QWidget* window, bool movable);
bool isMovableByBackground(const QWidget* window);

// Whether `point` (top-left coordinates of the content view, `contentHeight`
// high) lies in the title-bar strip: the part of the content view above the
// layout rectangle `contentLayout`, as wide as that rectangle. A content
// view no taller than its layout rectangle has no strip.
bool isPointInTitleBar(const QRect& contentLayout, int contentHeight, QPointF point);

// Shows the window, makes the application active and the window key, in
// front.
void show(QWidget* window);
// The same, then centres the window on its screen's visible area.
void showAtCenter(QWidget* window);
// Places the window with its top-left corner at `topLeft` (screen
// coordinates) at `size` and brings it to the front, without activating
// the application.
void show(QWidget* window, QPoint topLeft, QSize size);
void closeWindow(QWidget* window);
