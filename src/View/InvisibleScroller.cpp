/*
 * Only hands the orientation and parent to the base scroller.
 */
#include "View/InvisibleScroller.h"

InvisibleScroller::InvisibleScroller(Qt::Orientation orientation, QWidget* parent)
    : vc::kit::Scroller(orientation, parent) {}
