#pragma once
// What the news and browser windows need of the main window, which implements it: the login, the news
// services and settings, the News action's picture and the body window.
#include "platform/Types.h"

#include <QString>

#include <functional>

class TNewsBodyForm;

class TNewsHost
{
public:
    virtual ~TNewsHost() = default;
    virtual AnsiString UserName() const = 0;
    // The NewsBody service: bodies may be requested.
    virtual bool NewsBodyGranted() const = 0;
    // The NewsBodyType setting: 0 the news window's pane, 1 a body window of its own.
    virtual int NewsBodyType() const = 0;
    virtual int HourOffset() const = 0;
    // The News action's picture: true for the new-news picture, false for the normal one.
    virtual void SetNewsImage(bool fresh) = 0;
    // Opens the body window (kind 29) or finds the one that is open; nullptr when none can be made.
    virtual TNewsBodyForm* OpenBodyWindow() = 0;
    // The save dialog of the body windows; an empty name when cancelled. Tests answer it.
    virtual QString AskSaveFileName(const QString& filter) = 0;
    // The Properties dialog of a window kind; onChange repaints the window while the dialog is open.
    virtual void ShowProperties(int kind, std::function<void()> onChange) = 0;
};
