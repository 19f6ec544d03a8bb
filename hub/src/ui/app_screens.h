#pragma once
// The apps' screens ship as libraries of their own beside the application library and load
// when an app's section first opens, so that the start and Home do not pay for them.

#include <QtCore/QString>

namespace hub {

// Where the screens libraries are; until it is set (a program that links the screens in),
// there is nothing to load.
void setAppScreensFolder(const QString& folder);

// Loads the screens libraries once; later calls do nothing. A library that cannot load is
// reported, and its section's page then fails to load with the module missing.
void loadAppScreens();

}  // namespace hub
