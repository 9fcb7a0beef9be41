#pragma once

// Registers the twelve list query windows with their main-window commands.
void registerQueryWindows();
