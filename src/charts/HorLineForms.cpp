/*
 * Builds the horizontal line dialog and the manager that lists a chart's horizontal lines. The
 * line dialog edits one line of a TStudyDB live, drawing each change of style, weight, color or
 * price label at once and restoring a snapshot on cancel. With no line, it collects the fields for
 * a new one that OK adds to the store. It listens to the store so a removed line or store closes
 * it when shown. The manager reads the store's lines into a grid, opens the shared line dialog for
 * new or edited lines and refreshes its grid when that dialog finishes.
 */
#include "charts/HorLineForms.h"

#include "charts/ChartDialogs.h"
#include "charts/ChartHost.h"
#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

using namespace ChartDialogKit;

QComboBox* AddLineStyleBox(QWidget* parent, int x, int y, int width)
{
    auto* box = FieldUnderLabel<QComboBox>(parent, "CBObjectStyle", SlotText(549, "Style"), x, y, width);
    static const char* const names[] = {"Solid", "Dashes", "Dots", "Dash Dot", "Dash Dot Dot", "Transparent"};
    // The row index is the style number kept in a line's low four bits; Setup clamps it to these
    // six rows.
    for (int i = 0; i < 6; ++i)
        box->addItem(SlotText(550 + i, names[i]));
    return box;
}

QSpinBox* AddLineWeightBox(QWidget* parent, int x, int y, int width)
{
    auto* box = FieldUnderLabel<QSpinBox>(parent, "UDObjectWeight", SlotText(559, "Weight"), x, y, width);
    // The weight stops at 0 and 20 instead of wrapping round.
    box->setRange(0, 20);
    box->setWrapping(false);
    return box;
}

QString HorLinePriceText(double price, int digits)
{
    // Rounded to four decimals before printing. Price 1.234567 with 5 digits gives 1.2346 and
    // shows "1.23460", so digits beyond four only add zeros.
    const double rounded = std::round(price * 10000.0) / 10000.0;
    // Digits outside 0..8 are clamped into that range.
    return QString::number(rounded, 'f', std::clamp(digits, 0, 8));
}

// ---- the line dialog

THorLineParamForm::THorLineParamForm(TChartHost*, QWidget* parent) : QDialog(parent)
{
    setObjectName("HorLineParamForm");
    Slim = Skin(this, SlotText(403, "Horizontal line"));
    QWidget* c = Slim->Client();
    GroupBox1 = Captioned<QGroupBox>(c, "GroupBox1", SlotText(406, "  Parameters  "), {8, 4, 261, 186});
    CBSymb = FieldUnderLabel<QComboBox>(GroupBox1, "CBSymb", SlotText(69, "Symbol"), 12, 20, 110);
    Price = FieldUnderLabel<QLineEdit>(GroupBox1, "Price", SlotText(407, "Price"), 138, 20, 110);
    UDObjectWeight = AddLineWeightBox(GroupBox1, 12, 68, 110);
    CBObjectStyle = AddLineStyleBox(GroupBox1, 138, 68, 110);
    BtnColor = Captioned<QPushButton>(GroupBox1, "BtnColor", SlotText(199, "Color"), {12, 122, 110, 24});
    MakeControls<QCheckBox>({{ChBShowPrice, GroupBox1, "ChBShowPrice", SlotText(408, "Show price"), {12, 154, 236, 22}},
                             {ChBDefault, c, "ChBDefault", SlotText(217, "As Default"), {12, 196, 250, 22}}});
    MakeControls<QPushButton>({{BtnOK, c, "BtnOK", "ok", {112, 224, 75, 24}},
                               {BtnCancel, c, "BtnCancel", SlotText(209, "cancel"), {194, 224, 75, 24}}});
    BtnOK->setDefault(true);
    resize(277, 255 + 20);

    // An existing line shows every change at once; a new line takes the defaults' look.
    connect(CBObjectStyle, &QComboBox::currentIndexChanged, this, [this](int index) {
        // FFilling keeps Setup's own filling of the fields from writing into the line. A new line,
        // with Line null, is left untouched.
        if (FFilling || !Line || index < 0)
            return;
        // The list index replaces the low style bits, and both extend flags are always set.
        Line->Style = index | StyleExtendForward | StyleExtendBackward;
        Line->Draw();
    });
    connect(UDObjectWeight, &QSpinBox::valueChanged, this, [this](int value) {
        if (FFilling || !Line)
            return;
        Line->Weight = value;
        Line->Draw();
    });
    connect(ChBShowPrice, &QCheckBox::toggled, this, [this](bool on) {
        if (FFilling || !Line)
            return;
        Line->ShowPrice = on;
        Line->Draw();
    });
    connect(BtnColor, &QPushButton::clicked, this, [this] { BtnColorClick(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

THorLineParamForm::~THorLineParamForm()
{
    // Leaves the store's listeners, so the store never calls a destroyed dialog.
    if (Store)
        Store->RemoveListener(this);
}

void THorLineParamForm::Bind(TStudyDB* store)
{
    // The dialog listens to at most one store: binding again to the same one changes nothing, and
    // a different one takes the old one's place.
    if (Store == store)
        return;
    if (Store)
        Store->RemoveListener(this);
    Store = store;
    if (Store)
        Store->AddListener(this);
}

void THorLineParamForm::StudyRemoved(TStudy* study)
{
    // The line went from the chart: the dialog has nothing left to edit.
    if (study != Line)
        return;
    // Cleared before closing, and QDialog::reject is called directly so that the cancel path does
    // not restore a line that is gone.
    Line = nullptr;
    if (isVisible())
        QDialog::reject();
}

void THorLineParamForm::StoreGone()
{
    // The store is gone: both pointers are dropped, so neither the destructor nor OK reaches it.
    Store = nullptr;
    Line = nullptr;
    if (isVisible())
        QDialog::reject();
}

void THorLineParamForm::Setup(TStudyDB* store, THorline* line)
{
    Bind(store);
    Line = line;
    // Raised for the whole setup so the change handlers leave the line alone while the fields are
    // filled.
    FFilling = true;
    ChBDefault->setChecked(false);
    // An existing line keeps its symbol: the field only shows the series name, as typed text.
    CBSymb->setEnabled(false);
    if (line) {
        CBSymb->clear();
        CBSymb->setEditable(true);
        AnsiString symbol = line->Series;
        // ".close" is six characters: "EURUSD.close" shows as "EURUSD".
        if (const int at = symbol.indexOf(".close"); at >= 0)
            symbol.remove(at, 6);
        CBSymb->setEditText(AnsiToQt(symbol));
        Price->setText(HorLinePriceText(line->Price, line->Digits));
        CBObjectStyle->setCurrentIndex(std::clamp(line->Style & 0x0F, 0, 5));
        UDObjectWeight->setValue(line->Weight);
        ChBShowPrice->setChecked(line->ShowPrice);
        // The snapshot that Cancel writes back after the live edits.
        SavedPrice = line->Price;
        SavedStyle = line->Style;
        SavedWeight = line->Weight;
        SavedColor = line->Color;
        SavedShowPrice = line->ShowPrice;
    } else {
        CBSymb->setEditable(false);
        CBSymb->clear();
        // The rows follow the order of OnGetSymbols. BtnOKClick reads the chosen row by index from
        // a second call, so both calls must give the same list.
        if (OnGetSymbols)
            for (const TChartInf& s : OnGetSymbols())
                CBSymb->addItem(AnsiToQt(s.Symbol));
        // No symbol is preselected, so OK fails until the user picks one.
        CBSymb->setCurrentIndex(-1);
        Price->clear();
        // A new line starts from the store's default look.
        const THorline& d = store->HorLineDefaults;
        CBObjectStyle->setCurrentIndex(std::clamp(d.Style & 0x0F, 0, 5));
        UDObjectWeight->setValue(d.Weight);
        ChBShowPrice->setChecked(d.ShowPrice);
        DialogColor = d.Color;
        CBSymb->setEnabled(true);
    }
    FFilling = false;
}

void THorLineParamForm::ShowLine()
{
    if (Line)
        Price->setText(HorLinePriceText(Line->Price, Line->Digits));
}

void THorLineParamForm::BtnColorClick()
{
    // When the picker is dismissed nothing changes.
    TColor chosen = 0;
    if (!PickColor(ChooseColor, this, Line ? Line->Color : DialogColor, chosen))
        return;
    // Kept for a new line, which takes it once OK creates it; an existing line is redrawn at once.
    DialogColor = chosen;
    if (Line) {
        Line->Color = chosen;
        Line->Draw();
    }
}

bool THorLineParamForm::BtnOKClick()
{
    // Each false return leaves the dialog open and unchanged.
    if (!Store)
        return false;
    if (CBSymb->currentText().isEmpty() || Price->text().trimmed().isEmpty())
        return false;
    double price = 0;
    try {
        // TextToFloat throws EConvertError on text it cannot read.
        price = static_cast<double>(TextToFloat(QtToAnsi(Price->text())));
    } catch (const EConvertError& e) {
        // Nothing changes; the user is told why, and the text is marked to be corrected.
        Price->selectAll();
        Price->setFocus();
        ShowMessage(this, NotANumberText(e), windowTitle(), QMessageBox::Critical);
        return false;
    }
    if (Line) {
        // The look of an existing line is already applied live; only the price is written here.
        Line->Price = price;
    } else {
        const std::vector<TChartInf> symbols = OnGetSymbols ? OnGetSymbols() : std::vector<TChartInf>();
        const int index = CBSymb->currentIndex();
        if (index < 0 || index >= static_cast<int>(symbols.size()))
            return false;
        // The series is the symbol's close, with the symbol's own digits.
        Line = Store->AddHorLine(symbols[static_cast<std::size_t>(index)].Symbol + ".close",
                                 symbols[static_cast<std::size_t>(index)].Digits, price);
        Line->Color = DialogColor;
    }
    Line->Draw();
    // The line's style, weight, color and price label become the store's default and are saved;
    // the price is not.
    if (ChBDefault->isChecked()) {
        THorline& d = Store->HorLineDefaults;
        d.Style = Line->Style;
        d.Weight = Line->Weight;
        d.Color = Line->Color;
        d.ShowPrice = Line->ShowPrice;
        Store->SaveHorLineDefaults();
    }
    accept();
    return true;
}

void THorLineParamForm::BtnCancelClick()
{
    if (Line) {
        Line->Price = SavedPrice;
        Line->Style = SavedStyle;
        Line->Weight = SavedWeight;
        Line->Color = SavedColor;
        Line->ShowPrice = SavedShowPrice;
        Line->Draw();
    }
    // The base reject, since this class's reject calls back here and would never end.
    QDialog::reject();
}

void THorLineParamForm::reject()
{
    // Escape and the window's close button go through the same restoration as Cancel.
    BtnCancelClick();
}

void THorLineParamForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The skin's caption follows the window title at each showing.
    Slim->SetCaption(windowTitle());
}

void THorLineParamForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        Slim->SetCaptionColor(isActiveWindow() ? 0x800000 : 0x80000001);
}

// ---- the manager

THorlineManagerForm::THorlineManagerForm(TChartHost*, THorLineParamForm* lineDialog, QWidget* parent)
    : QDialog(parent), LineDialog(lineDialog)
{
    setObjectName("HorlineManagerForm");
    setModal(true);
    Slim = Skin(this, SlotText(409, "Horizontal lines' Manager"));
    QWidget* c = Slim->Client();
    SGHorlines = new QTableWidget(c);
    SGHorlines->setObjectName("SGHorlines");
    SGHorlines->setGeometry(8, 8, 249, 169);
    SGHorlines->setColumnCount(2);
    SGHorlines->setColumnWidth(0, 106);
    SGHorlines->setColumnWidth(1, 115);
    SGHorlines->verticalHeader()->hide();
    SGHorlines->verticalHeader()->setDefaultSectionSize(18);
    // One whole row at a time, never edited in place; the rows only point at lines.
    SGHorlines->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGHorlines->setSelectionMode(QAbstractItemView::SingleSelection);
    SGHorlines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MakeControls<QPushButton>({{BtnNew, c, "BtnNew", SlotText(201, "New"), {268, 8, 86, 22}},
                               {BtnEdit, c, "BtnEdit", SlotText(203, "Edit"), {268, 36, 86, 22}},
                               {BtnDelete, c, "BtnDelete", SlotText(205, "Delete"), {268, 64, 86, 22}},
                               {BtnClose, c, "BtnClose", SlotText(211, "Close"), {268, 92, 86, 22}}});
    resize(362, 183 + 20);
    connect(BtnNew, &QPushButton::clicked, this, [this] { BtnNewClick(); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { BtnEditClick(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { accept(); });
    connect(SGHorlines, &QTableWidget::cellDoubleClicked, this, [this] { BtnEditClick(); });
}

void THorlineManagerForm::CollectLines()
{
    // Pointers into the store, in its order, so that grid row i is Lines[i]. They are rebuilt
    // after every change made here.
    Lines.clear();
    if (!Store)
        return;
    for (const auto& s : Store->Items())
        if (auto* line = dynamic_cast<THorline*>(s.get()))
            Lines.push_back(line);
}

void THorlineManagerForm::FillGrid(const AnsiString& chosen)
{
    SGHorlines->clearSelection();
    SGHorlines->clearContents();
    // An empty store still shows one empty row; SelectedLine maps that row to no line.
    SGHorlines->setRowCount(std::max<int>(1, static_cast<int>(Lines.size())));
    // The same two words as the line dialog's labels, in the interface language.
    SGHorlines->setHorizontalHeaderLabels({SlotText(69, "Symbol"), SlotText(407, "Price")});
    int chosenRow = -1;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        AnsiString symbol = Lines[i]->Series;
        if (const int at = symbol.indexOf(".close"); at >= 0)
            symbol.remove(at, 6);
        SGHorlines->setItem(static_cast<int>(i), 0, new QTableWidgetItem(AnsiToQt(symbol)));
        SGHorlines->setItem(static_cast<int>(i), 1, new QTableWidgetItem(HorLinePriceText(Lines[i]->Price, Lines[i]->Digits)));
        // The line whose key matches is selected again. With no match, no row is current, so Edit
        // and Delete find nothing.
        if (!chosen.isEmpty() && Lines[i]->Key == chosen)
            chosenRow = static_cast<int>(i);
    }
    if (chosenRow >= 0)
        SGHorlines->selectRow(chosenRow);
    else
        SGHorlines->setCurrentItem(nullptr);
}

THorline* THorlineManagerForm::SelectedLine() const
{
    // The highlighted row, never a current row the grid holds without showing it.
    const QList<QTableWidgetSelectionRange> ranges = SGHorlines->selectedRanges();
    // Only the first selected range counts, which matches the grid's single selection.
    const int row = ranges.isEmpty() ? -1 : ranges.front().topRow();
    return row >= 0 && row < static_cast<int>(Lines.size()) ? Lines[static_cast<std::size_t>(row)] : nullptr;
}

void THorlineManagerForm::OpenLineDialog(THorline* line)
{
    if (!Store)
        return;
    // The dialog lists the same symbols this manager was given.
    LineDialog->OnGetSymbols = OnGetSymbols;
    LineDialog->Setup(Store, line);
    LineDialog->setWindowModality(Qt::ApplicationModal);
    // The list follows the dialog's result once it closes.
    QObject::disconnect(LineDialog, &QDialog::finished, this, nullptr);
    // A new line has no key yet, so after creating one the grid shows no selection.
    const AnsiString key = line ? line->Key : AnsiString();
    connect(LineDialog, &QDialog::finished, this, [this, key] {
        // The hook removes itself, so the dialog's later uses elsewhere do not refresh this grid.
        QObject::disconnect(LineDialog, &QDialog::finished, this, nullptr);
        CollectLines();
        FillGrid(key);
    });
    // open() returns at once; the grid is refreshed by the hook above.
    LineDialog->open();
}

void THorlineManagerForm::BtnNewClick()
{
    OpenLineDialog(nullptr);
}

void THorlineManagerForm::BtnEditClick()
{
    if (THorline* line = SelectedLine())
        OpenLineDialog(line);
}

void THorlineManagerForm::BtnDeleteClick()
{
    THorline* line = SelectedLine();
    if (!line || !Store)
        return;
    bool yes = false;
    // A set ConfirmDelete callback answers in place of the modal question.
    if (ConfirmDelete) {
        yes = ConfirmDelete();
    } else {
        QMessageBox box(QMessageBox::Question, SlotText(84, "Verify"),
                        SlotText(139, "Are you sure you want to delete horizontal line?"), QMessageBox::Yes | QMessageBox::No,
                        this);
        box.setObjectName("HorLineDeleteQuestion");
        yes = box.exec() == QMessageBox::Yes;
    }
    if (!yes)
        return;
    Store->Remove(line->Key);
    // The removed line's pointer is gone, so Lines is rebuilt before the grid reads it.
    CollectLines();
    FillGrid();
}

void THorlineManagerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Slim->SetCaption(windowTitle());
    LineDialog->OnGetSymbols = OnGetSymbols;
    // Each showing reloads the lines, since the store may have changed while the manager was
    // closed.
    CollectLines();
    FillGrid();
}

void THorlineManagerForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        Slim->SetCaptionColor(isActiveWindow() ? 0x800000 : 0x80000001);
}
