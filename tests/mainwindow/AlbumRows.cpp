// The album's rows of the main window and its own dialogs and log windows.
#include "mainwindow/Album.h"

#include "forms/WindowKind.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"

namespace {

TAlbumRegistration MainWindowRow({"MainWindow", [](TAlbumContext& c) -> QWidget* { return c.Station; }});

TAlbumRegistration SysLogRow({"SysLog", [](TAlbumContext& c) { return AlbumOpenForm(c, wkSysLog); }});

TAlbumRegistration DBCLogRow({"DBCLog", [](TAlbumContext& c) { return AlbumOpenForm(c, wkDBCLog); }});

TAlbumRegistration PasswordRow({"PasswordDlg", [](TAlbumContext&) -> QWidget* {
                                    if (!PasswordDlg)
                                        return nullptr;
                                    PasswordDlg->show();
                                    return PasswordDlg;
                                }});

} // namespace
