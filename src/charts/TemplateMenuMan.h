#pragma once
// TTemplateMenuMan: created once by the main window at start-up, reachable through the global `TemplateMenuMan`.

class TTemplateMenuMan
{
public:
    TTemplateMenuMan();
    ~TTemplateMenuMan();
    TTemplateMenuMan(const TTemplateMenuMan&) = delete;
    TTemplateMenuMan& operator=(const TTemplateMenuMan&) = delete;
};

extern TTemplateMenuMan* TemplateMenuMan;
