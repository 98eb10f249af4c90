// Main-window operations that start-up and shut-down call and whose real bodies live with the parts
// they belong to. Each does nothing until its part moves it into its own file.
#include "mainwindow/QuoteStation.h"




