#pragma once
// TNewsManager: the broker's news, up to ten sections of headlines with their bodies and a read flag per
// section, mirrored whole into "/News/data01.hdl" after every change (read flags in "/News/rdsec.dat").
// Created once by the main window, reachable through the global `NewsManager`; the news windows hook in.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QString>

class QFont;

#include <array>
#include <functional>
#include <memory>

class TNewsManager
{
public:
    static constexpr int MaxSections = 10;
    static constexpr int SlotsPerSection = 700;
    // A section holding more than this after a new headline drops its 100 lowest ids.
    static constexpr int MaxLastHeadline = 490;

    struct TNewsBuf
    {
        int Id = 0;
        bool IsHtml = false;
        AnsiString Title;
        AnsiString Body;
        TDateTime Time = 0;
        bool BodyLoaded = false;
    };

    // homePath: the program folder, without a trailing slash. Reads the read flags.
    explicit TNewsManager(const QString& homePath = QString());
    // Writes the read flags; a file that cannot be written loses them silently.
    ~TNewsManager();
    TNewsManager(const TNewsManager&) = delete;
    TNewsManager& operator=(const TNewsManager&) = delete;

    // Loads the stored sections and headlines; a missing, empty or cut file leaves what could be read.
    void LoadFromFile();
    // Writes "/News/data01.hdl" whole; raises EFolderError when the News folder cannot be made.
    void SaveToFile();

    // Messages 64 (headlines), 65 (one body) and 66 (the section list).
    void ProcessHeadlines(TIPString message);
    void ProcessBody(TIPString message);
    void ProcessSections(TIPString message);

    // The names 0..LastSection as consecutive String fields.
    TIPString GetSectionNames() const;
    // The slot of id in the section, or -1 (also for a section out of range).
    int FindHeadline(int section, int id) const;
    // Calls OnShowBody with the slot's fields.
    void ShowBody(int section, int index);

    // The news window's headline grid measured in its kind's font: the time column wide enough for a date
    // and a time, the title column, and the row height.
    static void MeasureColumns(const QFont& font, int* widths);
    static int MeasureRowHeight(const QFont& font);

    const TNewsBuf& Headline(int section, int index) const
    {
        static const TNewsBuf Empty;
        return FNews[section] ? (*FNews[section])[index] : Empty;
    }
    TNewsBuf& Headline(int section, int index) { return Section(section)[index]; }

    int LastSection = -1;
    std::array<AnsiString, MaxSections> SectionNames;
    std::array<int, MaxSections> LastHeadline;
    std::array<unsigned char, MaxSections> SectionRead;

    // The news window's hooks: refill the headline list, repaint it (a body arrived), show the pane.
    std::function<void()> OnFillHeadlines;
    std::function<void()> OnRepaintHeadlines;
    std::function<void()> OnShowPane;
    // The body window's hook: id, title, isHtml, body, time, bodyLoaded.
    std::function<void(int, const AnsiString&, bool, const AnsiString&, TDateTime, bool)> OnShowBody;
    bool NewsFormAttached = false;
    bool BodyFormAttached = false;

    // The main window's side: told once per new headline; the NewsBodyType setting (0 pane, 1 window).
    std::function<void()> OnNewsArrived;
    std::function<int()> NewsBodyType;
    // One line for the system log (records dropped as out of range).
    std::function<void(const AnsiString&)> Log;

    QString NewsFolder() const { return FHomePath + "/News/"; }
    // Expires with the store: a window closed while the main window goes may outlive it.
    std::weak_ptr<void> Alive() const { return FAlive; }

private:
    using TSection = std::array<TNewsBuf, SlotsPerSection>;
    // A section's slots are made when it gets its first headline: most terminals never use most sections.
    TSection& Section(int section);
    void SortSection(int section);
    void LogLine(const AnsiString& text) const;

    QString FHomePath;
    std::array<std::unique_ptr<TSection>, MaxSections> FNews;
    std::shared_ptr<void> FAlive = std::make_shared<int>(0);
};

extern TNewsManager* NewsManager;
