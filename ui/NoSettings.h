// The program keeps no settings and writes nothing but the files a job makes.
// Qt's file dialog saves its history, last folder and layout to the per-user
// "QtProject" settings whenever one is destroyed, opened or not.
#pragma once

// Points this process's per-user settings at a place that can hold no file,
// so nothing is read from or written to ~/.config. Call it at start-up,
// before anything uses QSettings.
void KeepNoSettings();
