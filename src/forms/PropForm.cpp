/*
 * Builds the Properties dialog of one window kind and edits that kind's entry in WindowProps() in
 * place. The combo box lists the kind's colour items in the order ColorItemSlots gives them, and
 * the item at index i edits Colors[i] of the entry. Each colour, font or grid-lines change is
 * written straight into the shared entry and the caller's callback runs, so the caller repaints
 * before OK. Setup must run before the dialog shows, as OpenFor does: it copies the entry into
 * FBackup, and reject() restores from that copy.
 */
#include "forms/PropForm.h"

#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// English fallback text for each slot ColorItemSlots can return; any other slot gets an empty
// string.
const char* SlotEnglish(int slot)
{
    switch (slot) {
    case 450: return "Background";
    case 451: return "Text";
    case 452: return "Blink";
    case 453: return "-Change";
    case 454: return "+Change";
    case 455: return "Change Up";
    case 456: return "Change Down";
    case 457: return "Deposit";
    case 458: return "Withdraw";
    case 459: return "Profit";
    case 460: return "Loss";
    case 461: return "Executed";
    case 462: return "Deleted";
    case 463: return "Refused";
    case 464: return "Active";
    case 465: return "Inactive";
    case 466: return "If-done";
    case 467: return "Selected If-done";
    case 468: return "BG of selected If-done";
    case 469: return "Selected active";
    case 470: return "BG of selected active";
    case 471: return "Wait";
    case 472: return "Activation";
    case 473: return "Headlines background";
    case 474: return "Headlines text";
    case 475: return "Body background";
    case 476: return "Body text";
    case 477: return "Dialog background";
    case 478: return "Dialog text";
    case 479: return "Message background";
    case 480: return "Message text";
    case 481: return "Chat log background";
    case 482: return "Chat log text";
    default: return "";
    }
}

// TColor holds red in the low byte, green in the next and blue in the third: 0x0000FF gives
// QColor(255, 0, 0), and FromQColor packs the same layout back.
QColor ToQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c)
{
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace

// The order of a list is the order of the combo items and so of Colors: for wkNewsManager,
// Colors[0] is edited by "Body background" (475) and Colors[2] by "Headlines background" (473). A
// kind matched by an earlier test never reaches IsQuoteTableKind.
std::vector<int> TPropForm::ColorItemSlots(int kind)
{
    if (kind == wkAlarms)
        return {450, 471, 472};
    if (kind == wkActiveOrders)
        return {450, 464, 465, 466, 467, 468, 469, 470};
    if (kind == wkOrderStats)
        return {450, 461, 462, 463};
    if (kind == wkOpenPositions || kind == wkTrades)
        return {450, 459, 460};
    if (kind == wkNewsManager)
        return {475, 476, 473, 474};
    if (kind == wkAccountOps)
        return {450, 457, 458};
    if (IsQuoteTableKind(kind))
        return {450, 451, 452, 453, 454, 455, 456};
    if (kind == wkChatLog)
        return {481, 482};
    if (kind == wkChat)
        return {477, 478, 479, 480};
    if (kind == wkNewsBody)
        return {475, 476};
    if (kind == wkOptionTable || kind == wkActiveOptionTable)
        return {450, 464, 465};
    return {};
}

// For the kinds listed here, Setup hides the Show net check box.
bool TPropForm::HasGridLinesBox(int kind)
{
    return !(kind == wkNewsManager || kind == wkAccountOps || kind == wkChatLog || kind == wkChat || kind == wkNewsBody);
}

TPropForm::TPropForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(SlotText(444, "Properties"));
    auto* colors = new QGroupBox(SlotText(447, "  Color settings  "), this);
    auto* colorsLayout = new QVBoxLayout(colors);
    auto* itemRow = new QHBoxLayout();
    itemRow->addWidget(new QLabel(SlotText(448, "Item"), colors));
    FItems = new QComboBox(colors);
    FItems->setMinimumWidth(180);
    itemRow->addWidget(FItems, 1);
    colorsLayout->addLayout(itemRow);
    auto* colorRow = new QHBoxLayout();
    FChangeColor = new QPushButton(SlotText(449, "Change Color"), colors);
    FPreview = new QFrame(colors);
    FPreview->setFrameShape(QFrame::Box);
    FPreview->setFixedSize(48, 22);
    FPreview->setAutoFillBackground(true);
    colorRow->addWidget(FChangeColor);
    colorRow->addWidget(FPreview);
    colorRow->addStretch(1);
    colorsLayout->addLayout(colorRow);
    FShowNet = new QCheckBox(SlotText(483, "Show net"), colors);
    colorsLayout->addWidget(FShowNet);
    auto* font = new QGroupBox(SlotText(445, "  Font settings  "), this);
    auto* fontLayout = new QHBoxLayout(font);
    auto* changeFont = new QPushButton(SlotText(446, "Change Font"), font);
    fontLayout->addWidget(changeFont);
    fontLayout->addStretch(1);
    FNewsBody = new QGroupBox(SlotText(373, "Show news body..."), this);
    auto* newsLayout = new QVBoxLayout(FNewsBody);
    FPane = new QRadioButton(SlotText(374, "In news window"), FNewsBody);
    FSeparate = new QRadioButton(SlotText(375, "In separate window"), FNewsBody);
    newsLayout->addWidget(FPane);
    newsLayout->addWidget(FSeparate);
    auto* ok = new QPushButton(QStringLiteral("ok"), this);
    auto* cancel = new QPushButton(SlotText(209, "cancel"), this);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(colors);
    layout->addWidget(font);
    layout->addWidget(FNewsBody);
    layout->addLayout(buttons);
    // The index the signal passes is dropped; CBItemChange reads the current index itself.
    connect(FItems, &QComboBox::currentIndexChanged, this, [this](int) { CBItemChange(); });
    connect(FChangeColor, &QPushButton::clicked, this, &TPropForm::BtnChangeColorClick);
    connect(changeFont, &QPushButton::clicked, this, &TPropForm::BtnChangeFontClick);
    connect(FShowNet, &QCheckBox::clicked, this, [this](bool) { ChBShowNetClick(); });
    connect(ok, &QPushButton::clicked, this, &TPropForm::BtnOKClick);
    connect(cancel, &QPushButton::clicked, this, &TPropForm::BtnCancelClick);

    // The terminal's skin, with the window title as its caption, like every other dialog.
    TSlimForm::DressDialog(this);
}

void TPropForm::Setup(int kind, std::function<void()> onChange, int newsBodyType)
{
    // A kind outside the table falls back to kind 0, so every later WindowProps()[FKind] stays in
    // range.
    FKind = kind >= 0 && kind < WindowPropsCount ? kind : 0;
    FOnChange = std::move(onChange);
    // The backup is taken before anything can change; reject() restores Font, Colors and ShowNet
    // from it.
    FBackup = WindowProps()[FKind];
    FShowNet->setChecked(FBackup.ShowNet);
    FShowNet->setVisible(HasGridLinesBox(FKind));
    // The blocker keeps clear() and addItem() from running CBItemChange on a half-filled list; the
    // preview is set explicitly below.
    const QSignalBlocker block(FItems);
    FItems->clear();
    for (int slot : ColorItemSlots(FKind))
        FItems->addItem(SlotText(slot, SlotEnglish(slot)));
    FNewsBody->setVisible(FKind == wkNewsManager);
    FNewsBodyType = newsBodyType;
    (newsBodyType == 1 ? FSeparate : FPane)->setChecked(true);
    // A kind with no colour items gets index -1, and CBItemChange then leaves the preview as it
    // was.
    FItems->setCurrentIndex(FItems->count() > 0 ? 0 : -1);
    CBItemChange();
    // Nothing done while preparing counts as a change to undo.
    FChanged = false;
    adjustSize();
}

TPropForm* TPropForm::OpenFor(QWidget* parent, int kind, std::function<void()> onChange)
{
    auto* dialog = new TPropForm(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Setup(kind, std::move(onChange));
    dialog->open();
    return dialog;
}

void TPropForm::CBItemChange()
{
    // The combo index doubles as the index into Colors; a negative index or one of 15 or more is
    // ignored.
    const int item = FItems->currentIndex();
    if (item < 0 || item >= 15)
        return;
    QPalette palette = FPreview->palette();
    palette.setColor(QPalette::Window, ToQColor(WindowProps()[FKind].Colors[item]));
    FPreview->setPalette(palette);
}

void TPropForm::BtnChangeColorClick()
{
    const int item = FItems->currentIndex();
    // The preview holds the item's stored colour, so the colour dialog starts from it.
    const QColor start = FPreview->palette().color(QPalette::Window);
    const QColor chosen = AskColor ? AskColor(start) : QColorDialog::getColor(start, this);
    // A cancelled dialog gives an invalid colour, and nothing changes.
    if (!chosen.isValid() || item < 0 || item >= 15)
        return;
    FChanged = true;
    WindowProps()[FKind].Colors[item] = FromQColor(chosen);
    CBItemChange();
    if (FOnChange)
        FOnChange();
}

void TPropForm::BtnChangeFontClick()
{
    // AskFont edits the font in place and returns whether it was accepted; QFontDialog returns the
    // chosen font and reports acceptance through ok.
    QFont font = WindowProps()[FKind].Font;
    bool ok = false;
    if (AskFont)
        ok = AskFont(font);
    else
        font = QFontDialog::getFont(&ok, font, this);
    if (!ok)
        return;
    FChanged = true;
    WindowProps()[FKind].Font = font;
    if (FOnChange)
        FOnChange();
}

void TPropForm::ChBShowNetClick()
{
    // FChanged is not set here; reject() compares ShowNet with the backup instead.
    WindowProps()[FKind].ShowNet = FShowNet->isChecked();
    if (FOnChange)
        FOnChange();
}

void TPropForm::BtnCancelClick()
{
    // Calls the overridden reject(), so the button undoes the same values that Escape does.
    reject();
}

void TPropForm::reject()
{
    // Escape and the caption's close button cancel as the button does.
    TWindowProps& props = WindowProps()[FKind];
    // Everything the dialog may have changed goes back, the grid lines too.
    const bool netChanged = props.ShowNet != FBackup.ShowNet;
    // The callback runs only when something may differ. A colour changed and then set back still
    // counts through FChanged, so it is restored and repainted.
    if (FChanged || netChanged) {
        props.Font = FBackup.Font;
        props.Colors = FBackup.Colors;
        props.ShowNet = FBackup.ShowNet;
        if (FOnChange)
            FOnChange();
    }
    QDialog::reject();
}

void TPropForm::BtnOKClick()
{
    if (FKind == wkNewsManager) {
        // OnNewsBodyType runs only when the choice differs from the one Setup was given; the
        // edited properties stay as they are.
        const int chosen = FSeparate->isChecked() ? 1 : 0;
        if (chosen != FNewsBodyType && OnNewsBodyType)
            OnNewsBodyType(chosen);
    }
    accept();
}
