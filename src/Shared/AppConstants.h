// AppConstants: the sizes, radii, spacings, limits, texts and palette every
// screen shares. Sizes are points, which are pixels here. Colours are texts
// "#RRGGBB"; a screen turns one into a colour where it needs it (with the
// alpha it chooses). The colour lists are made once, on first use.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>

namespace AppConstants {

// Sizes, radii and spacings.
inline constexpr double mainViewControllerWidth = 1200;
inline constexpr double mainViewControllerHeight = 720;
inline constexpr double radius0 = 0;
inline constexpr double radius2 = 2;
inline constexpr double radius3 = 3;
inline constexpr double radius4 = 4;
inline constexpr double radius6 = 6;
inline constexpr double radius8 = 8;
inline constexpr double radius16 = 16;
inline constexpr double radius24 = 24;
inline constexpr double abilityButtonImageWidth = 20;
inline constexpr double abilityButtonLeftSpace = 8;
inline constexpr double abilityButtonBetweenSpace = 8;

// Limits.
inline constexpr int64_t maxSpaceAnalyzeWCCount = 1000;  // a new space-analysis window only while fewer are open
inline constexpr int64_t treeMapViewMaxCount = 20;       // most tiles of the treemap

// Texts.
inline constexpr char statusBarIcon[] = "icon_statusBar";
inline constexpr char bitLocker[] = "BitLocker";
inline constexpr char diskUtilityBundleId[] = "com.apple.DiskUtility";
inline constexpr char privacyAndSecurityURL[] = "x-apple.systempreferences:com.apple.preference.security?Privacy";
inline constexpr char guidanceURL[] = "https://support.tarnwick.example/volcraft/full-disk-access";
inline constexpr char pgrBundleIdentifier[] = "com.tarnwick.Pellgrue";
inline constexpr char quitAppTipsEnglish[] =
    "The task is currently in progress. If you exit the program, the task will be aborted";
// The exit confirmation in the current interface language, looked up at each use.
QString quitAppTips();

// The year of the current date, taken at first use.
int64_t currentYear();

// Screen measures, taken at first use (0 without a screen); used nowhere.
double screenHeight();
double visibleScreenHeight();
double statusBarHeight();
double dockHeight();

// Colour texts.
inline constexpr char sidebarBgHex[] = "#E9F7F7";
inline constexpr char sidebarCellSelectedBgHex[] = "#D6EBEA";
inline constexpr char sidebarCellHoverBgHex[] = "#D3F0EE";
inline constexpr char sidebarCellFormatTextColorHex[] = "#143C77";
inline constexpr char sidebarCellFormatBgHex[] = "#C4E0FF";
inline constexpr char hoverClickViewNormalBgHex[] = "#F0F6F7";
inline constexpr char hoverClickViewHoverBgHex[] = "#E9F1F2";
inline constexpr char hoverClickViewPressBgHex[] = "#DDE8EA";
inline constexpr char normalBlueBgHex[] = "#057AFF";
inline constexpr char hoverBlueBgHex[] = "#3795FF";
inline constexpr char pressBlueBgHex[] = "#0462CC";
inline constexpr char dissableBlueBgHex[] = "#B4D7FF";
inline constexpr char whiteBgHex[] = "#FFFFFF";
inline constexpr char blackBgHex[] = "#000000";
inline constexpr char grayColorHex[] = "#747474";
inline constexpr char redColorHex[] = "#F71818";
inline constexpr char diskInfoBgHex[] = "#F3F8FA";
inline constexpr char blackColorHex[] = "#1D1D1F";
inline constexpr char grayColorHex2[] = "#81848A";
inline constexpr char grayColorHex3[] = "#B3B3B3";
inline constexpr char borderButtonDisableTextColorHex[] = "#D6D6D6";
inline constexpr char borderButtonHoverBgHex[] = "#F2F6FA";
inline constexpr char borderButtonPressBgHex[] = "#E4E9F0";
inline constexpr char osInstallerHoverBgHex[] = "#057AFF";
inline constexpr char loadingVCBgHex[] = "#FAFAFA";
inline constexpr char dotLineColorHex[] = "#B4C4C7";
// Declared; used nowhere.
inline constexpr char sidebarTitleHex[] = "#81848A";
inline constexpr char sidebarCellPressBgHex[] = "#CDE3E2";

// Colour lists, in order.
const QList<QColor>& diskBarViewColors();     // the ten partition colours of a disk's storage bar
const QList<QColor>& volumeBarViewColors2();  // used, free
const QList<QColor>& volumeBarViewColors3();  // used, other, free
const QList<QColor>& bitLockerBarViewColors();
const QList<QColor>& treeMapViewColors();     // the ten tile colours of the treemap

}  // namespace AppConstants
