#pragma once
// The system's font configuration, read beside the start's other work. The class library reads it (through
// fontconfig) at its first text, and the parsing of every file of it is the longest single step of a start.
// StartReadingFontConfiguration, the first line of main(), reads it on a thread of its own while the platform
// is loaded and the main window is built; WaitForFontConfiguration, before the first text, waits for it to be
// whole, so that the class library never reads it a second time beside it. Without fontconfig in the process
// (another font system) neither does anything.
void StartReadingFontConfiguration();
void WaitForFontConfiguration();
