/*
 * A dialog that lists option underlyings and asks the host for one's option table. The constructor
 * builds the widgets and connects the combo box and both buttons. Every time the dialog is shown,
 * FormActivate reloads the texts, rereads the underlyings from the quote manager into List,
 * refills the combo box and shows the first entry. List, LastIndex and the combo box rows stay
 * index-aligned, so a combo index is used directly as a List index. The request button passes the
 * chosen entry's Contract, not the Root it shows, to the host.
 */
#include "market/OptRequestForm.h"

#include "forms/SlimForm.h"

#include "market/OptionHost.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString OptionDownloadTime(int optionCount)
{
    const int count = std::max(0, optionCount);
    // Since 2400 / 40 = 60, this is one second per 40 options plus 5: for 5000 options, 2 × 60 +
    // 200 / 40 + 5 = 130 seconds, "00:02:10". A negative count is clamped to 0, giving "00:00:05".
    const int seconds = count / 2400 * 60 + count % 2400 / 40 + 5;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TOptRequestForm::TOptRequestForm(TQuoteManager* quotes, TOptionHost* host, QWidget* parent)
    : QDialog(parent), QuoteManager(quotes), FHost(host)
{
    setObjectName(QStringLiteral("OptRequestForm"));
    List.reserve(Capacity);
    GroupBox1 = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox1);
    Label1 = new QLabel(GroupBox1);
    CBSymb = new QComboBox(GroupBox1);
    CBSymb->setObjectName(QStringLiteral("CBSymb"));
    CBSymb->setMinimumWidth(120);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(GroupBox1);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setMinimumWidth(240);
        return e;
    };
    Description = edit("Description");
    TableSize = edit("TableSize");
    ApproximatedTime = edit("ApproximatedTime");
    FDescriptionLabel = new QLabel(GroupBox1);
    FTableSizeLabel = new QLabel(GroupBox1);
    FTimeLabel = new QLabel(GroupBox1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(CBSymb, 0, 1);
    grid->addWidget(FDescriptionLabel, 1, 0);
    grid->addWidget(Description, 1, 1);
    grid->addWidget(FTableSizeLabel, 2, 0);
    grid->addWidget(TableSize, 2, 1);
    grid->addWidget(FTimeLabel, 3, 0);
    grid->addWidget(ApproximatedTime, 3, 1);
    grid->setColumnStretch(1, 1);
    BtnRequest = new QPushButton(this);
    BtnRequest->setObjectName(QStringLiteral("BtnRequest"));
    BtnRequest->setDefault(true);
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnRequest);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    connect(CBSymb, &QComboBox::currentIndexChanged, this, [this] { CBSymbChange(); });
    connect(BtnRequest, &QPushButton::clicked, this, [this] { BtnRequestClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // Runs before DressDialog, so the window title already holds the group box's caption.
    SetTexts();
    // The skin's caption bar follows the title, as on the terminal's other dialogs.
    TSlimForm::DressDialog(this);
}

QString TOptRequestForm::Txt(int slot, const char* english) const
{
    // Without a host, the English default is shown.
    return FHost ? FHost->Text(slot, english) : QString::fromUtf8(english);
}

void TOptRequestForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormActivate runs on every show, so the list reflects the underlyings at that moment, not
    // those from construction.
    FormActivate();
}

void TOptRequestForm::FormActivate()
{
    SetTexts();
    LoadUnderlyings();
    FillSymbols();
    // FillSymbols fills the box with signals blocked, so ShowEntry is called here itself; an empty
    // list selects nothing.
    CBSymb->setCurrentIndex(LastIndex >= 0 ? 0 : -1);
    ShowEntry();
}

void TOptRequestForm::SetTexts()
{
    // The text carries padding spaces, which are trimmed off.
    GroupBox1->setTitle(Txt(425, "  Request of option table  ").trimmed());
    // The form's own name is no caption for a user: the dialog is called after what it does.
    setWindowTitle(GroupBox1->title());
    Label1->setText(Txt(69, "Symbol"));
    FDescriptionLabel->setText(Txt(98, "Description"));
    FTableSizeLabel->setText(Txt(426, "Table size"));
    FTimeLabel->setText(Txt(427, "Download time (approximately)"));
    BtnRequest->setText(Txt(99, "request"));
    BtnCancel->setText(Txt(207, "Exit"));
}

void TOptRequestForm::LoadUnderlyings()
{
    // The list is emptied before the null check, so a form without a quote manager offers no
    // underlyings.
    LastIndex = -1;
    List.clear();
    if (!QuoteManager)
        return;
    TIPString list = QuoteManager->GetUnderlyings();
    try {
        // Each entry is five fields; if the list ends inside an entry, the read throws and that
        // partial entry is dropped, keeping all earlier ones.
        while (!list.IsEmpty()) {
            TListBuf entry;
            entry.Contract = list.ReadString();
            entry.Root = list.ReadString();
            entry.Description = list.ReadString();
            entry.OptionCount = static_cast<int>(list.ReadInt());
            list.ReadByte(); // the contract's server id
            // "Corn, CBOT" becomes "Corn".
            const int comma = entry.Description.indexOf(',');
            if (comma >= 0)
                entry.Description.truncate(comma);
            // Entry 201 logs once and ends the loop, so LastIndex stays List.size() − 1.
            if (LastIndex + 1 >= Capacity) {
                if (FHost)
                    FHost->LogLine(QtToAnsi(SlotText(1039, "Option request: underlyings beyond %1 dropped").arg(Capacity)));
                break;
            }
            List.push_back(entry);
            ++LastIndex;
        }
    } catch (const EIPStringError&) {
        // A list cut short offers what came whole.
    }
}

void TOptRequestForm::FillSymbols()
{
    // Keeps clear() and addItem() from firing CBSymbChange against a half-filled box.
    const QSignalBlocker quiet(CBSymb);
    CBSymb->clear();
    for (const TListBuf& entry : List)
        CBSymb->addItem(AnsiToQt(entry.Root));
}

void TOptRequestForm::ShowEntry()
{
    const int i = CBSymb->currentIndex();
    // A combo index outside the list (−1 when empty) disables the request button and blanks the
    // three fields.
    const bool any = i >= 0 && i <= LastIndex;
    BtnRequest->setEnabled(any);
    if (!any) {
        Description->clear();
        TableSize->clear();
        ApproximatedTime->clear();
        return;
    }
    const TListBuf& entry = List[i];
    Description->setText(AnsiToQt(entry.Description));
    // Shows the beginning of a description longer than the field.
    Description->setCursorPosition(0);
    TableSize->setText(QString::number(entry.OptionCount));
    ApproximatedTime->setText(OptionDownloadTime(entry.OptionCount));
}

void TOptRequestForm::CBSymbChange()
{
    ShowEntry();
}

void TOptRequestForm::BtnRequestClick()
{
    const int i = CBSymb->currentIndex();
    // The same bounds check as ShowEntry, so a click never indexes past List.
    if (i < 0 || i > LastIndex || !FHost)
        return;
    FHost->OpenOptionTable(List[i].Contract, false);
}

void TOptRequestForm::BtnCancelClick()
{
    close();
}
