#pragma once

// Registers the list query windows with their main-window commands.
void registerQueryWindows();
