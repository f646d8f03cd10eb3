// The job's progress on the program's launcher icon, through the launcher-entry
// D-Bus signal that docks and task managers listen for. Where there is no
// session bus, or nobody listens, nothing happens.
#pragma once

// Shows a fraction 0..1 of the work done on the launcher icon.
void ShowLauncherProgress(double fraction);
// Takes the progress off the launcher icon again.
void ClearLauncherProgress();
