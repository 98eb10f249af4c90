#pragma once
// The terminal's widget style: the platform's own, with the toolbars' panels and the overflow arrows of the
// toolbars and the menu bar drawn here. The platform style reads those arrows from picture files, probing
// every image plug-in, and strokes the panels' lines a pixel at a time on worker threads: together that was
// a third of the time to the main window's first frame.
// Puts the terminal's style on the application once; later calls leave it as it is.
void InstallStationStyle();
