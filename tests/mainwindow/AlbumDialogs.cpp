// The album's rows of the hotkey windows, the Properties dialog and the desktop manager.
#include "mainwindow/Album.h"

#include "mainwindow/HotKeyForm.h"
#include "mainwindow/QuoteStation.h"
#include "texts/HotKeyInfer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

namespace {

void CloseDialog(TAlbumContext&, QWidget* window)
{
    window->close();
    delete window;
}

TAlbumRegistration HotKeyListRow({"HotKeyManager",
                                  [](TAlbumContext& c) -> QWidget* {
                                      if (!HotKeyInfer)
                                          return nullptr;
                                      auto* form = new THotKeyForm(HotKeyInfer, c.Station);
                                      form->Grid()->setCurrentCell(1, 0);
                                      form->ShowDescription(1);
                                      form->show();
                                      return form;
                                  },
                                  CloseDialog});

TAlbumRegistration HotKeyEditorRow({"HotKeyEditor",
                                    [](TAlbumContext& c) -> QWidget* {
                                        if (!HotKeyInfer)
                                            return nullptr;
                                        auto* editor = new THotKeyEditor(HotKeyInfer, c.Station);
                                        editor->Mode = 1;
                                        editor->EditIndex = 18;
                                        editor->CapturedKey = HotKeyInfer->HotKeys[18].Key;
                                        editor->show();
                                        return editor;
                                    },
                                    CloseDialog});

} // namespace

#include "forms/PropForm.h"
#include "forms/WindowKind.h"

namespace {

TAlbumRegistration PropertiesRow({"Properties",
                                  [](TAlbumContext& c) -> QWidget* {
                                      auto* dialog = new TPropForm(c.Station);
                                      dialog->Setup(wkNewsManager, {}, c.Station->NewsBodyType);
                                      dialog->show();
                                      return dialog;
                                  },
                                  CloseDialog});

} // namespace

#include "mainwindow/DesktopManager.h"

namespace {

TAlbumRegistration DesktopManagerRow({"DesktopManager",
                                      [](TAlbumContext& c) -> QWidget* {
                                          auto* dialog = new TDesktopManager(c.Station);
                                          dialog->List()->setCurrentRow(0);
                                          dialog->show();
                                          return dialog;
                                      },
                                      CloseDialog});

} // namespace
