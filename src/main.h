#pragma once

#include <QWidget>
#include <functional>

// Entry of the module inside a running QApplication. Removes the capture directories that
// earlier runs could not clean up (platform/capture_files.h), enumerates the cameras once, registers
// the shared state objects, builds the application root (page stack and loading overlay),
// opens the splash "/" and hands the root to `onReady`, which may arrive after this returns
// when the camera service answers later. The caller owns the root widget.
void ekycMain(std::function<void(QWidget* root)> onReady);

// Registers the eleven shared state objects, in their fixed order, none created yet.
void registerSharedStates();

// Tests only: forget everything a start-up and a run left behind (state objects, routing
// history, configuration, token store, channel handlers, camera list) so that ekycMain can
// run again in the same process. Delete the old root first.
void ekycResetForTests();
