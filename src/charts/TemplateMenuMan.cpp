#include "charts/TemplateMenuMan.h"

TTemplateMenuMan* TemplateMenuMan = nullptr;

TTemplateMenuMan::TTemplateMenuMan() = default;

TTemplateMenuMan::~TTemplateMenuMan() = default;
