#pragma once
// TDesktopManager: the dialog that edits the desktop pages (new, rename, delete, reorder, colour) and
// exchanges one page's charts with a desktop file (".bvp": the program version, then the page record
// with its chart windows only).
#include "platform/Color.h"
#include "platform/Types.h"

#include <QDialog>

#include <functional>

class QListWidget;
class TQuoteStation;

class TDesktopManager : public QDialog
{
    Q_OBJECT

public:
    explicit TDesktopManager(TQuoteStation* station, QWidget* parent = nullptr);

    // The list from the desktop's page names.
    void FillList();
    void BtnNewClick();
    void BtnEditClick();
    void BtnDelClick();
    void BtnUpFieldClick();
    void BtnDnFieldClick();
    void BtnColorClick();
    void BtnSaveClick();
    void BtnLoadClick();

    // The dialogs of the commands; tests answer them. An empty optional text means cancelled.
    std::function<bool(const QString& initial, QString& text)> AskName;
    std::function<bool(TColor& color)> AskColor;
    std::function<QString(bool save, const QString& proposed)> AskFile;
    // Message boxes: the answer (a QMessageBox button).
    std::function<int(const QString& text, int buttons)> Ask;

    QListWidget* List() const { return FList; }

private:
    int Selected() const;
    void RefreshTabs();
    bool RoomForAPage();

    TQuoteStation* FStation;
    QListWidget* FList;
};

// The page tabs' popup menu with "Edit Desktop", which opens the dialog.
void InstallDesktopMenu(TQuoteStation& station);
