/*
 * Modal dialog that builds one row of widgets per parameter of the selected indicator and writes
 * their values to the chart as indicator properties numbered by row index plus one. OpenNew sets
 * it up to add an indicator and OpenEdit to edit an existing one, loading the current values and
 * keeping a snapshot for Cancel. OK validates the rows and, for a new indicator, has the manager
 * place and record it before applying. While editing, check and colour changes apply at once
 * unless Building is set. done destroys the rows, so every open starts empty.
 */
#include "charts/indicators/EditIndicatorForm.h"

#include "charts/indicators/IndicatorMath.h"
#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "texts/LanManager.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

QColor ToQColor(int c)
{
    // The int colour keeps red in the low byte, then green, then blue: 0x800000 gives red 0, green
    // 0, blue 128.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int FromQColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The edit box's text as a number; false for text that is none.
bool ReadNumber(const QString& text, double& value)
{
    bool ok = false;
    // Surrounding spaces are allowed; "" or "abc" give false.
    value = text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

TEditIndicatorForm::TEditIndicatorForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("EditIndicatorForm");
    setModal(true);
    // The skin draws the caption and borders; every widget goes into its client area.
    Slim = new TSlimForm(this);
    Slim->SetMinimize(false);
    Slim->SetMaximize(false);
    Slim->SetSizable(false);
    QWidget* c = Slim->Client();
    Panel1 = new QFrame(c);
    Panel1->setGeometry(8, 4, 345, 249);
    GroupBox1 = new QGroupBox(Panel1);
    GroupBox1->setGeometry(0, 0, 345, 153);
    BtnHelp = new QPushButton(SlotText(59, "help"), c);
    BtnOK = new QPushButton("ok", c);
    BtnCancel = new QPushButton(SlotText(209, "cancel"), c);
    for (QPushButton* b : {BtnHelp, BtnOK, BtnCancel})
        b->resize(75, 22);
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
    resize(360, 341);
}

QString TEditIndicatorForm::T(int n, const char* english) const
{
    // A Text callback, when set, takes the place of the slot table.
    return Text ? Text(n, english) : SlotText(n, english);
}

QString TEditIndicatorForm::ParamLabel(const AnsiString& name) const
{
    // The other names (Periods, Source, MA Type, Short Cycle ...) have no word in the table and stay.
    static const struct
    {
        const char* Name;
        int Slot;
    } Words[] = {{"Symbol", 69}, {"Color", 199}, {"High", 240}, {"Low", 241}, {"Period", 248}, {"Signal", 297}};
    // Only exact matches are translated; "Periods" stays as it is.
    for (const auto& w : Words)
        if (name == w.Name)
            return T(w.Slot, w.Name);
    return AnsiToQt(name);
}

void TEditIndicatorForm::OpenNew(int id, const AnsiString& name)
{
    DestroyRows();
    IndicatorId = id;
    IndicatorName = name;
    IndicatorKey.clear();
    Editing = false;
    // Building stays true while the rows are made, so their check and colour handlers do not apply
    // anything.
    Building = true;
    BuildRows();
    Building = false;
}

void TEditIndicatorForm::OpenEdit(int id, const AnsiString& name, const AnsiString& key)
{
    DestroyRows();
    IndicatorId = id;
    IndicatorName = name;
    IndicatorKey = key;
    Editing = true;
    Building = true;
    BuildRows();
    LoadValues();
    // The snapshot is taken after LoadValues, one entry per row in Rows order, which is what
    // Cancel puts back.
    Saved.clear();
    for (const TRow& r : Rows)
        Saved.push_back({r.List ? r.List->currentText() : r.Edit ? r.Edit->text() : QString(), r.Color,
                         r.Check && r.Check->isChecked()});
    Building = false;
}

void TEditIndicatorForm::BuildRows()
{
    // An unknown id leaves the dialog with no rows.
    if (!Inf.Select(IndicatorId))
        return;
    const TIndicatorInfo& info = *Inf.Selected;
    setWindowTitle(AnsiToQt(info.Caption));
    Slim->SetCaption(AnsiToQt(info.Caption));
    // Rows run from 0 to LastParam inclusive, each 26 pixels below the one before.
    for (int i = 0; i <= info.LastParam; ++i) {
        TRow row;
        row.Param = &info.Params[static_cast<std::size_t>(i)];
        const int top = 26 * i;
        if (row.Param->ControlKind != pcCheck) {
            row.Label = new QLabel(ParamLabel(row.Param->Name), Panel1);
            row.Label->move(24, top + 18);
        }
        switch (row.Param->ControlKind) {
        case pcList:
            row.List = new QComboBox(Panel1);
            row.List->setGeometry(144, top + 16, 180, 22);
            FillList(row);
            break;
        case pcEdit:
            row.Edit = new QLineEdit(CurrToGeneral(row.Param->Default), Panel1);
            row.Edit->setGeometry(144, top + 16, 180, 22);
            break;
        case pcLineColor:
        case pcLevelColor: {
            row.Swatch = new QFrame(Panel1);
            row.Swatch->setGeometry(149, top + 22, 148, 9);
            row.Swatch->setAutoFillBackground(true);
            row.Button = new QPushButton("...", Panel1);
            row.Button->setGeometry(302, top + 16, 22, 22);
            // The index is taken before push_back, so it is the row's position once pushed.
            const std::size_t index = Rows.size();
            connect(row.Button, &QPushButton::clicked, this, [this, index] { PickColor(index); });
            // A line colour comes from the manager's next free colour; level colours start at
            // LevelLineColor.
            SetSwatch(row, row.Param->ControlKind == pcLineColor && Manager ? Manager->NextColor() : LevelLineColor);
            break;
        }
        case pcCheck:
            row.Check = new QCheckBox(ParamLabel(row.Param->Name), Panel1);
            row.Check->move(24, top + 18);
            row.Check->setChecked(true);
            connect(row.Check, &QCheckBox::clicked, this, [this] {
                if (Editing && !Building)
                    ApplyValues();
            });
            break;
        default: break;
        }
        for (QWidget* w : {static_cast<QWidget*>(row.Label), static_cast<QWidget*>(row.List),
                           static_cast<QWidget*>(row.Edit), static_cast<QWidget*>(row.Swatch),
                           static_cast<QWidget*>(row.Button), static_cast<QWidget*>(row.Check)})
            if (w)
                w->show();
        Rows.push_back(row);
    }
    // n is the last row index: with 4 rows, n = 3, the panel is 128 high, the buttons sit at y 148
    // and the form is 207 high.
    const int n = static_cast<int>(Rows.size()) - 1;
    Panel1->resize(345, 26 * n + 50);
    GroupBox1->resize(345, 26 * n + 50);
    // The form's places count from its top; the rows and buttons sit below the skin's caption bar.
    const int buttons = 26 * n + 90 - 20;
    BtnHelp->move(24, buttons);
    BtnOK->move(184, buttons);
    BtnCancel->move(272, buttons);
    // The panel with a margin of 8 on either side, inside the skin's borders.
    resize(8 + 345 + 8 + Slim->FrameSize().width(), 26 * n + 129);
}

void TEditIndicatorForm::FillList(TRow& row)
{
    QComboBox* list = row.List;
    // Moving-average types come from MaTypeRows, and the first is selected.
    if (row.Param->ListKind == plMaTypes) {
        for (const TMaTypeRow& t : MaTypeRows())
            list->addItem(t.Text);
        list->setCurrentIndex(0);
        return;
    }
    if (TIndicatorChart* chart = Chart()) {
        for (const AnsiString& name : chart->EnumSeries()) {
            if (row.Param->ListKind == plSymbols) {
                // A symbol list takes each name ending ".close" without those 6 characters, so
                // "ABC.close" gives "ABC".
                if (name.endsWith(".close"))
                    list->addItem(AnsiToQt(name.left(name.size() - 6)));
            } else if (!name.startsWith(IndicatorName) && !name.contains(".line")) {
                // A series list leaves out this indicator's own series and level lines.
                list->addItem(AnsiToQt(name));
            }
        }
    }
    // The default is stored scaled by CurrencyScale and read here as an item index; an index past
    // the list falls back to 0.
    const int item = row.Param->Default == NoDefault ? 0 : static_cast<int>(row.Param->Default / CurrencyScale);
    list->setCurrentIndex(item < list->count() ? item : 0);
}

void TEditIndicatorForm::LoadValues()
{
    TIndicatorChart* chart = Chart();
    if (!chart)
        return;
    // at is negative for an unknown key, and the level rows then keep their built values.
    const int at = Manager->IndexOf(IndicatorKey);
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        TRow& r = Rows[i];
        const int prop = static_cast<int>(i) + 1;
        switch (r.Param->ValueKind) {
        case pvText:
            if (r.List)
                r.List->setCurrentIndex(r.List->findText(AnsiToQt(chart->IndPropStr(IndicatorKey, prop)), Qt::MatchFixedString));
            break;
        case pvFraction:
            if (r.Edit)
                r.Edit->setText(QString::number(chart->IndPropDbl(IndicatorKey, prop), 'g', 15));
            break;
        case pvInteger: {
            const int v = chart->IndPropInt(IndicatorKey, prop);
            if (r.List) {
                int item = -1;
                // The last MaTypeRows entry with the value wins; none leaves the list without a
                // selection.
                for (std::size_t k = 0; k < MaTypeRows().size(); ++k)
                    if (MaTypeRows()[k].Value == v)
                        item = static_cast<int>(k);
                r.List->setCurrentIndex(item);
            } else if (r.Edit) {
                r.Edit->setText(QString::number(v));
            }
            break;
        }
        case pvLevelFlag:
            if (r.Check && at >= 0)
                r.Check->setChecked(Manager->Items[static_cast<std::size_t>(at)].ShowLevels);
            break;
        case pvLineColor: SetSwatch(r, chart->SeriesColor(IndicatorKey + r.Param->Suffix)); break;
        case pvLevelColor:
            if (at >= 0)
                SetSwatch(r, Manager->Items[static_cast<std::size_t>(at)].LevelColor);
            break;
        default: break;
        }
    }
}

void TEditIndicatorForm::ApplyValues()
{
    TIndicatorChart* chart = Chart();
    if (!chart || !Inf.Select(IndicatorId))
        return;
    const TIndicatorInfo& info = *Inf.Selected;
    // The last check row is the level flag, and the level colour is read from the last row.
    const TRow* check = nullptr;
    for (const TRow& r : Rows)
        if (r.Check)
            check = &r;
    if (check && !Rows.empty()) {
        for (int k = 0; k <= info.LastLevel; ++k) {
            // Level lines are named key + " line" + k for each k from 0 to LastLevel; they get
            // style 1 when checked, 5 otherwise.
            const AnsiString name = IndicatorKey + " line" + AnsiString::number(k);
            chart->SetObjectStyle(LevelLineObjectType, name, check->Check->isChecked() ? 1 : 5);
            chart->SetObjectColor(LevelLineObjectType, name, Rows.back().Color);
        }
    }
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        const TRow& r = Rows[i];
        const int prop = static_cast<int>(i) + 1;
        switch (r.Param->ValueKind) {
        case pvText:
            if (r.List)
                chart->SetIndPropStr(IndicatorKey, prop, QtToAnsi(r.List->currentText()));
            break;
        case pvFraction: {
            double v = 0;
            // Unreadable text leaves the property as it was.
            if (r.Edit && ReadNumber(r.Edit->text(), v))
                chart->SetIndPropDbl(IndicatorKey, prop, v);
            break;
        }
        case pvInteger: {
            double v = 0;
            if (r.List)
                chart->SetIndPropInt(IndicatorKey, prop, MaTypeFromText(QtToAnsi(r.List->currentText())));
            else if (r.Edit && ReadNumber(r.Edit->text(), v))
                chart->SetIndPropInt(IndicatorKey, prop, static_cast<int>(v)); // 14.7 is 14
            break;
        }
        case pvLineColor:
            chart->Update();
            chart->SetSeriesColor(IndicatorKey + r.Param->Suffix, r.Color);
            break;
        default: break;
        }
    }
    // One update after every property and colour is written.
    chart->Update();
}

void TEditIndicatorForm::Error(int text, const char* english)
{
    QMessageBox box(QMessageBox::Critical, T(90, "Error"), T(text, english), QMessageBox::Ok, this);
    box.setObjectName("IndicatorError");
    box.exec();
}

bool TEditIndicatorForm::BtnOKClick()
{
    // Empty numbers keep the dialog open without a word; negative or unreadable ones with a message.
    for (const TRow& r : Rows)
        if (r.Edit && r.Edit->text().trimmed().isEmpty())
            return false;
    for (const TRow& r : Rows) {
        double v = 0;
        if (r.Edit && (!ReadNumber(r.Edit->text(), v) || v < 0)) {
            Error(141, "Indicator's parameters must be greater or equal to zero");
            return false;
        }
    }
    // Rows 2 and 3 are compared as entered text.
    if (IndicatorName == "MACD" && Rows.size() > 3 && Rows[2].Edit && Rows[3].Edit &&
        Rows[2].Edit->text() == Rows[3].Edit->text()) {
        Error(142, "Signal Periods cannot be the same as Short Cycle");
        return false;
    }
    TIndicatorChart* chart = Chart();
    if (!chart)
        return false;
    const TRow* check = nullptr;
    for (const TRow& r : Rows)
        if (r.Check)
            check = &r;
    int panel = 0;
    if (!Editing) {
        AnsiString source;
        // The source is the first row's list text, cut at its first dot for a series list:
        // "ABC.close" gives "ABC".
        if (!Rows.empty() && Rows[0].List) {
            source = QtToAnsi(Rows[0].List->currentText());
            if (Rows[0].Param->ListKind == plSeries && source.contains('.'))
                source = source.left(source.indexOf('.'));
        }
        // An OnPlace hook, when set, chooses the key and panel instead of the manager.
        const TPlacement place = Manager->OnPlace ? Manager->OnPlace(IndicatorId, IndicatorName, source)
                                                  : Manager->PlaceIndicator(IndicatorId, IndicatorName, source);
        IndicatorKey = place.Key;
        panel = place.Panel;
        chart->AddIndicatorSeries(IndicatorId, IndicatorKey, panel, 0);
        TIndicator rec;
        rec.Id = IndicatorId;
        rec.Key = IndicatorKey;
        rec.Name = IndicatorName;
        if (check) {
            rec.ShowLevels = check->Check->isChecked();
            rec.LevelColor = Rows.back().Color;
        }
        // When AddRecord fails the dialog stays open, with the series already added to the chart.
        if (!Manager->AddRecord(rec))
            return false;
    }
    // Applied only now, since a new indicator's key is known only after placement.
    ApplyValues();
    if (!Editing) {
        if (Manager->OnPlaced)
            Manager->OnPlaced();
        Manager->DrawLevels(IndicatorId, IndicatorKey, panel);
        Manager->CommitColors();
    } else if (check) {
        // The record is found again by its key: an indicator removed meanwhile is not written to.
        if (const int at = Manager->IndexOf(IndicatorKey); at >= 0) {
            Manager->Items[static_cast<std::size_t>(at)].ShowLevels = check->Check->isChecked();
            Manager->Items[static_cast<std::size_t>(at)].LevelColor = Rows.back().Color;
        }
    }
    // Both new and edited indicators get their lines moved before the dialog closes.
    Manager->MoveLines(IndicatorId, IndicatorKey);
    accept();
    return true;
}

void TEditIndicatorForm::BtnCancelClick()
{
    // Cancelling an edit puts the snapshot back into the widgets and applies it; cancelling a new
    // indicator discards its pending colours.
    if (Editing) {
        for (std::size_t i = 0; i < Rows.size() && i < Saved.size(); ++i) {
            TRow& r = Rows[i];
            if (r.List)
                r.List->setCurrentText(Saved[i].Text);
            if (r.Edit)
                r.Edit->setText(Saved[i].Text);
            if (r.Swatch)
                SetSwatch(r, Saved[i].Color);
            if (r.Check)
                r.Check->setChecked(Saved[i].Checked);
        }
        ApplyValues();
    } else if (Manager) {
        Manager->DiscardColors();
    }
    reject();
}

QString TEditIndicatorForm::HelpUrl() const
{
    // HelpIndex maps to page numbers: 0 to 0, 1 to 1, 5 to 4, 15 to 14, 16 to 18 to 18, 19 to 14,
    // 25 to 20.
    int page = HelpIndex >= 2 ? HelpIndex - 1 : HelpIndex;
    if (HelpIndex >= 16 && HelpIndex <= 18)
        page = 18;
    if (HelpIndex >= 19)
        page = HelpIndex - 5;
    return HelpServer + "/bv_doc/indicators.html?indid=" + QString::number(page);
}

void TEditIndicatorForm::BtnHelpClick()
{
    const QUrl url(HelpUrl());
    // Only http and https addresses are opened.
    if (url.scheme() != "http" && url.scheme() != "https")
        return;
    if (OpenUrl)
        OpenUrl(url.toString());
    else
        QDesktopServices::openUrl(url);
}

void TEditIndicatorForm::SetSwatch(TRow& row, int color)
{
    row.Color = color;
    // The colour is kept even for a row without a swatch.
    if (!row.Swatch)
        return;
    QPalette p = row.Swatch->palette();
    p.setColor(QPalette::Window, ToQColor(color));
    row.Swatch->setPalette(p);
}

void TEditIndicatorForm::PickColor(std::size_t index)
{
    if (index >= Rows.size())
        return;
    TRow& row = Rows[index];
    int chosen = row.Color;
    bool ok;
    if (ChooseColor) {
        // The hook gets the current colour and writes the choice; a cancelled Qt dialog returns an
        // invalid colour, so ok is false.
        ok = ChooseColor(row.Color, chosen);
    } else {
        const QColor c = QColorDialog::getColor(ToQColor(row.Color), this);
        ok = c.isValid();
        chosen = FromQColor(c);
    }
    if (!ok)
        return;
    SetSwatch(row, chosen);
    if (Editing && !Building)
        ApplyValues();
}

void TEditIndicatorForm::DestroyRows()
{
    // Each row's widgets are deleted here rather than left to the panel, so rebuilding leaves none
    // behind.
    for (TRow& r : Rows)
        for (QWidget* w : {static_cast<QWidget*>(r.Label), static_cast<QWidget*>(r.List),
                           static_cast<QWidget*>(r.Edit), static_cast<QWidget*>(r.Swatch),
                           static_cast<QWidget*>(r.Button), static_cast<QWidget*>(r.Check)})
            delete w;
    Rows.clear();
    Saved.clear();
}

void TEditIndicatorForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The caption is set again on each show; 0x800000 uses the same byte layout as ToQColor.
    Slim->SetCaption(windowTitle());
    Slim->SetCaptionColor(0x800000);
}

void TEditIndicatorForm::done(int result)
{
    QDialog::done(result);
    // Rows are destroyed after OK, Cancel or any other close.
    DestroyRows();
}
