#pragma once
// TOmegaExport: created once by the main window at start-up, reachable through the global `OmegaExport`.

class TOmegaExport
{
public:
    TOmegaExport();
    ~TOmegaExport();
    TOmegaExport(const TOmegaExport&) = delete;
    TOmegaExport& operator=(const TOmegaExport&) = delete;
};

extern TOmegaExport* OmegaExport;
