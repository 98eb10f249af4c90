/*
 * Builds the indicator manager dialog, the series colour dialog and the holder that creates them
 * together with the parameter editor. The manager shows every known indicator name on the left,
 * sorted without regard to case, and the bound manager's indicator keys on the right. Adding or
 * editing opens the editor with the manager, the indicator and a help page index, then refreshes
 * the right list. Each button returns without a bound manager, so Bind must come first, and Close
 * unbinds. The colour dialog applies each chosen colour to the chart at once and restores the
 * opening colour on cancel.
 */
#include "charts/indicators/IndicatorForm.h"

#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

// Colours are held with red in the low byte and blue in the third, so 0x0000FF is pure red.
QColor ToQColor(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A fixed-size skinned window whose caption is set on both the skin and the window title; controls
// go in the skin's client area.
TSlimForm* Skin(QDialog* d, const QString& caption)
{
    auto* slim = new TSlimForm(d);
    slim->SetMinimize(false);
    slim->SetMaximize(false);
    slim->SetSizable(false);
    slim->SetCaption(caption);
    d->setWindowTitle(caption);
    return slim;
}

// Fixed geometry, 75 by 22 unless given.
QPushButton* Button(const QString& text, QWidget* parent, int x, int y, int w = 75, int h = 22)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

} // namespace

TIndicatorForm::TIndicatorForm(TEditIndicatorForm* editor, QWidget* parent) : QDialog(parent), Editor(editor)
{
    setObjectName("IndicatorForm");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Slim = Skin(this, SlotText(613, "Indicator Manager"));
    QWidget* c = Slim->Client();
    Label1 = new QLabel(SlotText(614, "Available Indicators"), c);
    Label1->move(8, 4);
    Label2 = new QLabel(SlotText(615, "Selected Indicators"), c);
    Label2->move(248, 4);
    LBAvailableIndicators = new QListWidget(c);
    LBAvailableIndicators->setGeometry(8, 20, 193, 185);
    LBSelectedIndicators = new QListWidget(c);
    LBSelectedIndicators->setGeometry(248, 20, 193, 185);
    // The longest names ("Directional Movement System") fit the lists' width in a point smaller type.
    for (QListWidget* list : {LBAvailableIndicators, LBSelectedIndicators}) {
        QFont small = list->font();
        small.setPointSizeF(small.pointSizeF() - 1);
        list->setFont(small);
    }
    BtnAdd = Button(">", c, 211, 77, 25);
    BtnDel = Button("<", c, 211, 109, 25);
    BtnNew = Button(SlotText(201, "New"), c, 454, 30);
    BtnEdit = Button(SlotText(203, "Edit"), c, 454, 62);
    BtnDelete = Button(SlotText(205, "Delete"), c, 454, 95);
    BtnClose = Button(SlotText(102, "Close"), c, 454, 167);
    // The hidden combo lists names in id order, so the row findText returns for a name is that
    // indicator's id.
    CBIndicatorIndex = new QComboBox(c);
    CBIndicatorIndex->setGeometry(40, 176, 145, 22);
    CBIndicatorIndex->hide();
    const TIndicatorInf inf;
    for (int id = 0; id < TIndicatorInf::Count; ++id)
        CBIndicatorIndex->addItem(AnsiToQt(FindIndicatorInfo(id)->Name));
    // Sorted as a list box sorts, without regard to case ("TRIX" before "Typical Price"); the help pages
    // are numbered in this order.
    QStringList names;
    for (int i = 0; i <= inf.Last; ++i)
        names << AnsiToQt(inf.Items[static_cast<std::size_t>(i)].Name);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    LBAvailableIndicators->addItems(names);
    // Add, New and a double click on an available name all do the same; Edit and a double click on
    // a selected entry match, as do the two delete buttons.
    connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(BtnNew, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(LBAvailableIndicators, &QListWidget::itemDoubleClicked, this, [this] { BtnAddClick(); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { BtnEditClick(); });
    connect(LBSelectedIndicators, &QListWidget::itemDoubleClicked, this, [this] { BtnEditClick(); });
    connect(BtnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDelClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    resize(541, 230);
}

// The right list is filled at once. Remove, when given, is used instead of the manager's own
// RemoveIndicator.
void TIndicatorForm::Bind(TIndicatorManager* manager, std::function<void(const AnsiString& key)> remove)
{
    Manager = manager;
    Remove = std::move(remove);
    RefreshSelected();
}

void TIndicatorForm::Unbind()
{
    Manager = nullptr;
    Remove = nullptr;
    LBSelectedIndicators->clear();
}

void TIndicatorForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Each showing starts with nothing chosen on the left, so Add does nothing until the user picks a
// name.
void TIndicatorForm::FormShow()
{
    Slim->SetCaption(windowTitle());
    LBAvailableIndicators->clearSelection();
    LBAvailableIndicators->setCurrentRow(-1);
}

// ShowEditor, set by TIndicatorDialogs, lets the owner run the editor; without it the editor runs
// as a modal exec.
void TIndicatorForm::RunEditor()
{
    if (ShowEditor)
        ShowEditor(*Editor);
    else
        Editor->exec();
}

void TIndicatorForm::BtnAddClick()
{
    QListWidgetItem* item = LBAvailableIndicators->currentItem();
    if (!Manager || !item || !item->isSelected())
        return;
    // An exact match without regard to case; -1 when the name is not in the hidden combo.
    const int id = CBIndicatorIndex->findText(item->text(), Qt::MatchFixedString);
    Editor->Manager = Manager;
    Editor->OpenNew(id, QtToAnsi(item->text()));
    // The help page of the chosen indicator: its place among the sorted names.
    Editor->HelpIndex = LBAvailableIndicators->row(item);
    // The editor finishes before the refresh, so the right list shows whatever it changed.
    RunEditor();
    RefreshSelected();
}

int TIndicatorForm::SelectedRow() const
{
    // The highlighted entry, never a current one the list holds without showing it (it makes its first
    // entry current when it takes the focus).
    const QListWidgetItem* item = LBSelectedIndicators->currentItem();
    return item && item->isSelected() ? LBSelectedIndicators->row(item) : -1;
}

void TIndicatorForm::BtnEditClick()
{
    const int row = SelectedRow();
    // The row number indexes Items directly, since RefreshSelected lists Items in order; rows past
    // Last are ignored.
    if (!Manager || row < 0 || row > Manager->Last)
        return;
    // A copy, so the id, name and key stay as they were even if Items changes while the editor
    // runs.
    const TIndicator rec = Manager->Items[static_cast<std::size_t>(row)];
    Editor->Manager = Manager;
    Editor->OpenEdit(rec.Id, rec.Name, rec.Key);
    // -1 when the shown text matches no available name, otherwise the last matching row among the
    // sorted names. The right list shows keys, so a page is found only for a key that, once
    // trimmed, reads as an indicator's name.
    Editor->HelpIndex = -1;
    const QString name = LBSelectedIndicators->item(row)->text().trimmed();
    for (int i = 0; i < LBAvailableIndicators->count(); ++i)
        if (LBAvailableIndicators->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            Editor->HelpIndex = i;
    RunEditor();
    RefreshSelected();
}

void TIndicatorForm::BtnDelClick()
{
    const int row = SelectedRow();
    if (!Manager || row < 0 || row > Manager->Last)
        return;
    // The key is read before removal, which changes Items.
    const AnsiString key = Manager->Items[static_cast<std::size_t>(row)].Key;
    if (Remove)
        Remove(key);
    else
        Manager->RemoveIndicator(key);
    RefreshSelected();
}

void TIndicatorForm::BtnCloseClick()
{
    // Closing drops the manager and empties the right list; the next Bind fills it again.
    Unbind();
    hide();
}

void TIndicatorForm::RefreshSelected()
{
    LBSelectedIndicators->clear();
    if (!Manager)
        return;
    // Row i is Items[i] for i from 0 to Last, the order that Edit and Delete rely on.
    for (int i = 0; i <= Manager->Last; ++i)
        LBSelectedIndicators->addItem(AnsiToQt(Manager->Items[static_cast<std::size_t>(i)].Key));
}

TIndColorSettingForm::TIndColorSettingForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("IndColorSettingForm");
    setModal(true);
    Slim = Skin(this, SlotText(447, "Color Setting").trimmed());
    QWidget* c = Slim->Client();
    GroupBox1 = new QGroupBox("  " + SlotText(199, "Color") + "  ", c);
    GroupBox1->setGeometry(8, 4, 177, 49);
    Panel1 = new QFrame(GroupBox1);
    Panel1->setGeometry(16, 20, 121, 13);
    Panel1->setAutoFillBackground(true);
    Button1 = Button("...", GroupBox1, 144, 16, 22, 22);
    BtnOK = Button("ok", c, 19, 61);
    BtnCanel = Button(SlotText(209, "canel"), c, 107, 61);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCanel, &QPushButton::clicked, this, [this] { BtnCanelClick(); });
    resize(196, 106);
}

void TIndColorSettingForm::Open(TIndicatorChart* chart, const AnsiString& series)
{
    Chart = chart;
    Series = series;
    // The working and the original colour both start from the series' colour, or 0 without a
    // chart.
    OldColor = Color = chart ? chart->SeriesColor(series) : 0;
    Paint();
}

void TIndColorSettingForm::Paint()
{
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, ToQColor(Color));
    Panel1->setPalette(p);
}

// A cancelled choice changes nothing. A chosen one is painted and applied to the series straight
// away, before OK.
void TIndColorSettingForm::Button1Click()
{
    int chosen = Color;
    bool ok;
    if (ChooseColor) {
        ok = ChooseColor(Color, chosen);
    } else {
        const QColor q = QColorDialog::getColor(ToQColor(Color), this);
        ok = q.isValid();
        // Packed back into the layout ToQColor reads. When the dialog is cancelled, q is invalid
        // and ok is false, so this value goes unused.
        chosen = q.red() | (q.green() << 8) | (q.blue() << 16);
    }
    if (!ok)
        return;
    Color = chosen;
    Paint();
    if (Chart) {
        Chart->SetSeriesColor(Series, Color);
        Chart->Update();
    }
}

// OK keeps the colour already applied to the chart.
void TIndColorSettingForm::BtnOKClick()
{
    accept();
}

// Cancel puts back the colour read at Open, undoing every pick made since.
void TIndColorSettingForm::BtnCanelClick()
{
    if (Chart) {
        Chart->SetSeriesColor(Series, OldColor);
        Chart->Update();
    }
    reject();
}

TIndicatorDialogs::TIndicatorDialogs(QWidget* parent)
    : Editor(new TEditIndicatorForm(parent)), List(new TIndicatorForm(Editor, parent)),
      Color(new TIndColorSettingForm(parent))
{
    // The list dialog shares this editor, and its ShowEditor routes the editor through Exec, so
    // Run, when set, decides how the editor runs.
    List->ShowEditor = [this](TEditIndicatorForm& editor) { Exec(editor); };
}

void TIndicatorDialogs::Exec(QDialog& dialog)
{
    // Run, when set, replaces the modal exec.
    if (Run)
        Run(dialog);
    else
        dialog.exec();
}
