// AppScenes: the storyboard scenes of the application's windows and the
// hooks of the dialogs the shell fills (ShellDialogs), registered once at
// start-up. Each screen adds its scenes here as it is built in.
//
// Threads: main thread, before the first window is made.
#pragma once

class AppDelegate;
struct ShellDialogs;
namespace vc::kit {
class Storyboard;
}

// `delegate` gives the scenes what they read of the application (the lists).
void registerAppScenes(vc::kit::Storyboard& storyboard, ShellDialogs& dialogs, AppDelegate& delegate);
