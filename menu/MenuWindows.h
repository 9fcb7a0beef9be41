#pragma once

// Registers the menu layer's own windows (rights, system variables, database initialisation)
// with their main-window commands.
void registerMenuWindows();
