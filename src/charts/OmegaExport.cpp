#include "charts/OmegaExport.h"

TOmegaExport* OmegaExport = nullptr;

TOmegaExport::TOmegaExport() = default;

TOmegaExport::~TOmegaExport() = default;
