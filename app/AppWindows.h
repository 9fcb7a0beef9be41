#pragma once

// Registers the window of every main-window command with the window registry
// (windows::add). Called once at start-up, before the login window.
void registerAllWindows();
