#pragma once
// The terminal's widget style: the platform's own, with the toolbars' and menu bar's overflow arrows drawn
// here. The platform style reads those arrows from picture files, and reading them probes every image
// plug-in: at the main window's start that was a twentieth of the time to its first frame.
// Puts the terminal's style on the application once; later calls leave it as it is.
void InstallStationStyle();
