/*
 * Keeps and shows the holiday list. List holds the entries at indices 0 to LastIndex, sorted
 * latest end first, and LBHolydays shows their names row for row, so a selected row is also a List
 * index. Every change arrives through ApplyHolydays as a list of an Int last index followed, per
 * holiday, by Id, Name, From, To and five ';'-joined symbol strings in prefix order; it merges by
 * id, re-sorts, refills the rows and saves to Holydays.dat. New and Edit open the shared editor.
 * Delete sends the holiday to the quote manager with an empty period and then drops it. Load sends
 * a request through the message receiver, and OnLoadProgress reports the download.
 */
#include "market/HolydaysForm.h"

#include "forms/SlimForm.h"
#include "market/HolydaysEditForm.h"
#include "market/MarketHost.h"
#include "market/QuoteManager.h"
#include "connection/MsgCodes.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

THolydaysForm::THolydaysForm(TQuoteManager* quotes, TReceiver* receiver, QWidget* parent)
    : QDialog(parent), QuoteManager(quotes), MsgReceiver(receiver)
{
    setObjectName(QStringLiteral("HolydaysForm"));
    List.reserve(Capacity);
    Label3 = new QLabel(this);
    LBHolydays = new QListWidget(this);
    LBHolydays->setObjectName(QStringLiteral("LBHolydays"));
    GroupBox1 = new QGroupBox(this);
    auto* group = new QGridLayout(GroupBox1);
    FFromLabel = new QLabel(GroupBox1);
    FToLabel = new QLabel(GroupBox1);
    From = new QLineEdit(GroupBox1);
    To = new QLineEdit(GroupBox1);
    // Display fields: the editor changes a holiday.
    From->setReadOnly(true);
    To->setReadOnly(true);
    Label4 = new QLabel(GroupBox1);
    LBQuotes = new QListWidget(GroupBox1);
    LBQuotes->setObjectName(QStringLiteral("LBQuotes"));
    group->addWidget(FFromLabel, 0, 0);
    group->addWidget(From, 0, 1);
    group->addWidget(FToLabel, 1, 0);
    group->addWidget(To, 1, 1);
    group->addWidget(Label4, 2, 0, 1, 2);
    group->addWidget(LBQuotes, 3, 0, 1, 2);
    auto button = [this](const char* name, void (THolydaysForm::*click)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // These buttons never become the default, so Enter does not press any of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };
    BtnNew = button("BtnNew", &THolydaysForm::BtnNewClick);
    BtnEdit = button("BtnEdit", &THolydaysForm::BtnEditClick);
    BtnDelete = button("BtnDelete", &THolydaysForm::BtnDeleteClick);
    BtnLoad = button("BtnLoad", &THolydaysForm::BtnLoadClick);
    BtnExit = button("BtnExit", &THolydaysForm::BtnExitClick);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    FStatus = new QLabel(StatusBar1);
    StatusBar1->addWidget(FStatus, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(Label3);
    left->addWidget(LBHolydays, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addWidget(GroupBox1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtnNew, BtnEdit, BtnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnLoad);
    buttons->addWidget(BtnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    // Selecting a row shows its dates and symbols; FillList blocks this signal while it rebuilds
    // the rows.
    connect(LBHolydays, &QListWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
    // FEditor must exist before SetTexts, which also sets the editor's texts.
    FEditor = new THolydaysEditForm(quotes, this, this);
    SetTexts();
    resize(560, 380);
    TSlimForm::DressDialog(this, true);
}

THolydaysForm::~THolydaysForm()
{
    // A download under way must not call back into a window that is gone.
    if (MsgReceiver)
        MsgReceiver->RemoveCallback(TProgressClosure::Make(this, &THolydaysForm::OnLoadProgress));
}

void THolydaysForm::SetTexts()
{
    setWindowTitle(SlotText(488, "List of holydays"));
    Label3->setText(SlotText(487, "Holydays"));
    GroupBox1->setTitle(SlotText(491, "  Holyday's parameters  ").trimmed());
    FFromLabel->setText(SlotText(492, "From"));
    FToLabel->setText(SlotText(493, "To"));
    Label4->setText(SlotText(490, "Quotes"));
    BtnLoad->setText(SlotText(213, "Load"));
    BtnExit->setText(SlotText(207, "Exit"));
    BtnNew->setText(SlotText(202, "New"));
    BtnEdit->setText(SlotText(203, "Edit"));
    BtnDelete->setText(SlotText(205, "Delete"));
    FEditor->SetTexts();
}

void THolydaysForm::LogLine(const AnsiString& text) const
{
    if (Log)
        Log(text);
}

// Runs the dialog through the ShowDialog hook when one is set, and otherwise as its own modal
// loop.
void THolydaysForm::ShowModal(QDialog* dialog)
{
    if (ShowDialog)
        ShowDialog(dialog);
    else
        dialog->exec();
}

QString THolydaysForm::StatusText() const
{
    return FStatus->text();
}

void THolydaysForm::ClearSelection()
{
    // Sets row -1 with no selection and empties the detail fields, since ApplyHolydays rebuilds
    // the rows underneath.
    LBHolydays->setCurrentRow(-1);
    LBHolydays->clearSelection();
    From->clear();
    To->clear();
    LBQuotes->clear();
}

// A linear search over the used entries; returns -1 when no holiday has the id.
int THolydaysForm::FindById(int id) const
{
    for (int i = 0; i <= LastIndex; ++i)
        if (List[i].Id == id)
            return i;
    return -1;
}

// Splits names at each ';' and prefixes every piece: "A;B;" with "FX_" gives FX_A and FX_B. Text
// after the last ';' is dropped, so "A;B" gives only FX_A, and an empty piece gives the bare
// prefix.
void THolydaysForm::AddSymbols(std::vector<AnsiString>& symbols, const AnsiString& prefix, AnsiString names)
{
    for (int end = names.indexOf(';'); end >= 0; end = names.indexOf(';')) {
        symbols.push_back(prefix + names.left(end));
        names.remove(0, end + 1);
    }
}

// The inverse of AddSymbols for one market: FX_A and CFD_B with "FX_" give "A;".
AnsiString THolydaysForm::JoinSymbols(const std::vector<AnsiString>& symbols, const AnsiString& prefix)
{
    AnsiString names;
    // The prefix opens the name: "FX_" inside "CFD_FX_A" names a CFD symbol.
    for (const AnsiString& symbol : symbols)
        if (symbol.startsWith(prefix))
            names += symbol.mid(prefix.size()) + ';';
    return names;
}

void THolydaysForm::ApplyHolydays(TIPString list)
{
    // The rows are rebuilt below, so no old selection may keep pointing into the changed list.
    ClearSelection();
    try {
        const int last = static_cast<int>(list.ReadInt());
        for (int n = 0; n <= last; ++n) {
            // If there are fewer holidays than the last index promised, reading stops; the
            // holidays read before that stay.
            if (list.IsEmpty())
                throw EIPStringError("holiday list cut short");
            THolydaysBuf read;
            read.Id = static_cast<int>(list.ReadInt());
            read.Name = list.ReadString();
            read.From = list.ReadDateTime();
            read.To = list.ReadDateTime();
            for (const char* prefix : HolidayMarketPrefixes)
                AddSymbols(read.Symbols, prefix, list.ReadString());
            // A torn holiday is not listed, nor saved back.
            if (list.ReadFailed())
                throw EIPStringError("holiday cut short");
            // A known id replaces its entry, as happens after an edit. A new id is appended while
            // there is room and is only logged once the list is full.
            const int found = FindById(read.Id);
            if (found >= 0) {
                List[found] = std::move(read);
            } else if (LastIndex + 1 >= Capacity) {
                LogLine(QtToAnsi(SlotText(1043, "Holiday %1 dropped: the list holds %2").arg(AnsiToQt(read.Name)).arg(Capacity)));
            } else {
                List.push_back(std::move(read));
                ++LastIndex;
            }
        }
    } catch (const EIPStringError&) {
        // After a break, the holidays read so far are still sorted, shown and saved.
        LogLine(QtToAnsi(SlotText(1044, "Holiday list cut short")));
    }
    SortList();
    FillList();
    SaveToFile();
}

void THolydaysForm::SortList()
{
    // Latest end first; holidays that end together keep their order.
    std::stable_sort(List.begin(), List.end(), [](const THolydaysBuf& a, const THolydaysBuf& b) { return a.To > b.To; });
}

void THolydaysForm::FillList()
{
    // Clearing the rows would fire itemSelectionChanged in the middle of the rebuild; afterwards
    // row i shows List[i].
    const QSignalBlocker quiet(LBHolydays);
    LBHolydays->clear();
    for (int i = 0; i <= LastIndex; ++i)
        LBHolydays->addItem(AnsiToQt(List[i].Name));
}

int THolydaysForm::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = LBHolydays->selectedItems();
    // Takes the first selected row, accepted only while it indexes a used entry.
    const int i = selected.isEmpty() ? -1 : LBHolydays->row(selected.first());
    return i >= 0 && i <= LastIndex ? i : -1;
}

void THolydaysForm::ShowSelected()
{
    From->clear();
    To->clear();
    LBQuotes->clear();
    const int i = SelectedIndex();
    if (i < 0)
        return;
    // The times are shown with the host's hour offset, or with none when there is no host.
    const int offset = QuoteManager && QuoteManager->Host() ? QuoteManager->Host()->HourOffset() : 0;
    From->setText(AnsiToQt(TimeToText(2, List[i].From, offset)));
    To->setText(AnsiToQt(TimeToText(2, List[i].To, offset)));
    for (const AnsiString& symbol : List[i].Symbols)
        LBQuotes->addItem(AnsiToQt(symbol));
}

AnsiString THolydaysForm::HolidayList(const std::vector<const THolydaysBuf*>& entries)
{
    TIPString list;
    // Writes the count minus one, so an empty list writes -1 and reads back as no holidays.
    list.AddInt(static_cast<int>(entries.size()) - 1);
    for (const THolydaysBuf* h : entries) {
        list.AddInt(h->Id);
        list.AddString(h->Name);
        list.AddDateTime(h->From);
        list.AddDateTime(h->To);
        for (const char* prefix : HolidayMarketPrefixes)
            list.AddString(JoinSymbols(h->Symbols, prefix));
    }
    return list.AsString();
}

bool THolydaysForm::SaveToFile()
{
    if (!QuoteManager)
        return false;
    std::vector<const THolydaysBuf*> saved;
    // Only entries whose index is below SavedCount are written, taken in sorted order, latest end
    // first.
    for (int i = 0; i <= LastIndex && i < SavedCount; ++i)
        saved.push_back(&List[i]);
    TIPString body(HolidayList(saved));
    const QString path = QuoteManager->ProgramFolder() + QStringLiteral("/Holydays.dat");
    if (body.SaveToFile(path))
        return true;
    LogLine(QtToAnsi(SlotText(1022, "Cannot write %1").arg(path)));
    return false;
}

void THolydaysForm::OnLoadProgress(int done, int total)
{
    // A time-out comes as (-1, -1): a failure, never "100 %".
    if (done < 0 || total <= 0) {
        FStatus->setText(SlotText(90, "Error"));
        return;
    }
    // The percentage uses integer division: 3 of 8 shows 37%.
    FStatus->setText(SlotText(496, "Downloaded") + QLatin1Char(' ') + QString::number(done * 100 / total) +
                     QLatin1Char('%'));
}

void THolydaysForm::BtnLoadClick()
{
    if (!MsgReceiver)
        return;
    FStatus->clear();
    TIPString request;
    request.AddByte(MsgHolidays);
    request.AddString(AnsiString());
    // The request holds the holiday message code and an empty string. Progress comes back through
    // OnLoadProgress, which the destructor unhooks.
    MsgReceiver->AddRequest(MsgRequest, TProgressClosure::Make(this, &THolydaysForm::OnLoadProgress), request);
}

void THolydaysForm::BtnNewClick()
{
    // A full list opens no editor.
    if (LastIndex >= Capacity - 1)
        return;
    // The new id is at least 100000 and above every id in use: ids 5 and 100003 give 100004.
    int id = 100000;
    for (int i = 0; i <= LastIndex; ++i)
        id = std::max(id, List[i].Id + 1);
    FEditor->Prepare(0);
    FEditor->HolidayId = id;
    ShowModal(FEditor);
}

void THolydaysForm::BtnEditClick()
{
    const int i = SelectedIndex();
    if (i < 0)
        return;
    FEditor->Prepare(1);
    // The editor returns the same id, so ApplyHolydays replaces this entry rather than adding a
    // new one.
    FEditor->LoadHoliday(List[i].Id, List[i].Name, List[i].From, List[i].To, List[i].Symbols);
    ShowModal(FEditor);
}

void THolydaysForm::BtnDeleteClick()
{
    const int i = SelectedIndex();
    if (i >= 0) {
        const QString text = SlotText(117, "Do you really want to delete holyday ") + '"' + AnsiToQt(List[i].Name) +
                             QStringLiteral("\"?");
        // Without a Confirm hook nothing is deleted.
        if (!Confirm || !Confirm(text, SlotText(84, "Verify")))
            return;
        // The period leaves the holiday's symbols: the same id from 0 to 0.
        THolydaysBuf gone = List[i];
        gone.From = 0;
        gone.To = 0;
        // The quote manager first sees the holiday with its empty period; only then does it leave
        // List and the rows.
        if (QuoteManager)
            QuoteManager->UpdateHolidays(TIPString(HolidayList({&gone})));
        List.erase(List.begin() + i);
        --LastIndex;
        FillList();
        ClearSelection();
    }
    // The list is also saved when no row was selected; a declined delete returns before reaching
    // this line.
    SaveToFile();
}

void THolydaysForm::BtnExitClick()
{
    close();
}
