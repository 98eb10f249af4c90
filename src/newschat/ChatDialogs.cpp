/*
 * Builds the traders' chat dialogs, taking their texts from the language manager by slot number,
 * or blank without one. Each dialog's OK calls a callback set by its owner with the values
 * entered, then accepts. Cancel rejects through the button box. The settings dialog maps stored
 * values onto its radio buttons and font list, and falls back to DefaultFontSize for a size that
 * is no item.
 */
#include "newschat/ChatDialogs.h"

#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Txt(TLanManager* lan, int slot)
{
    // A null manager gives an empty caption, not a fallback text.
    return lan ? AnsiToQt(lan->Text(slot)) : QString();
}

QDialogButtonBox* OkCancel(QDialog* dialog, const QString& ok, const QString& cancel)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* okButton = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("BtnOK"));
    okButton->setDefault(true);
    QPushButton* cancelButton = buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("BtnCancel"));
    // Only rejection is wired here; each caller connects accepted to its own BtnOKClick, which
    // accepts after handing on the values.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

TTraderChatAddLinkForm::TTraderChatAddLinkForm(TLanManager* lan, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TraderChatAddLinkForm"));
    setWindowTitle(Txt(lan, 633));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(Txt(lan, 634), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout(group);
    FLink = new QLineEdit(group);
    FLink->setObjectName(QStringLiteral("Link"));
    FUrl = new QLineEdit(group);
    FUrl->setObjectName(QStringLiteral("Url"));
    FUrl->setMinimumWidth(240);
    form->addRow(Txt(lan, 635), FLink);
    form->addRow(Txt(lan, 636), FUrl);
    layout->addWidget(group);
    QDialogButtonBox* buttons = OkCancel(this, QStringLiteral("ok"), Txt(lan, 209));
    connect(buttons, &QDialogButtonBox::accepted, this, &TTraderChatAddLinkForm::BtnOKClick);
    layout->addWidget(buttons);
    TSlimForm::DressDialog(this);
}

void TTraderChatAddLinkForm::showEvent(QShowEvent* event)
{
    // Every showing starts empty.
    FLink->clear();
    FUrl->clear();
    // The link text field takes the focus, so typing starts there on every showing.
    FLink->setFocus();
    QDialog::showEvent(event);
}

void TTraderChatAddLinkForm::BtnOKClick()
{
    // Without a callback the dialog still closes as accepted, and the texts are lost.
    if (OnAddLink)
        OnAddLink(QtToAnsi(FLink->text()), QtToAnsi(FUrl->text()));
    accept();
}

TChatSettingsForm::TChatSettingsForm(TLanManager* lan, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChatSettingsForm"));
    setWindowTitle(Txt(lan, 653));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    auto* label = new QLabel(Txt(lan, 654), this);
    label->setObjectName(QStringLiteral("Label1"));
    FFontSize = new QComboBox(this);
    FFontSize->setObjectName(QStringLiteral("CBFontSize"));
    // A choice of the five sizes: a typed text was stored as -1.
    FFontSize->setEditable(false);
    // Slots 655 to 659 make five items with indexes 0 to 4, and that index is the stored font
    // size.
    for (int slot = 655; slot <= 659; ++slot)
        FFontSize->addItem(Txt(lan, slot));
    row->addWidget(label);
    row->addWidget(FFontSize, 1);
    layout->addLayout(row);
    auto* group = new QGroupBox(Txt(lan, 376), this);
    group->setObjectName(QStringLiteral("RGChatSortBy"));
    auto* groupLayout = new QVBoxLayout(group);
    FSortBy = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto* item = new QRadioButton(Txt(lan, 377 + i), group);
        // The button ids 0 and 1 are the sortBy values handed to Setup and to OnOK.
        FSortBy->addButton(item, i);
        groupLayout->addWidget(item);
    }
    layout->addWidget(group);
    QDialogButtonBox* buttons = OkCancel(this, QStringLiteral("OK"), Txt(lan, 209));
    connect(buttons, &QDialogButtonBox::accepted, this, &TChatSettingsForm::BtnOKClick);
    layout->addWidget(buttons);
    TSlimForm::DressDialog(this);
}

void TChatSettingsForm::Setup(int sortBy, int fontSize)
{
    // A sortBy value with no button checks nothing and leaves the earlier choice as it was.
    if (QAbstractButton* b = FSortBy->button(sortBy))
        b->setChecked(true);
    // A setting that is no item (-1 stored by earlier versions) shows at 10 pt: the size chosen is "Smaller".
    FFontSize->setCurrentIndex(fontSize >= 0 && fontSize < FFontSize->count() ? fontSize : DefaultFontSize);
}

void TChatSettingsForm::BtnOKClick()
{
    // For example, a stored size of 7 was shown as index 3 by Setup, so OK sends 3 and not 7.
    const int size = FFontSize->currentIndex();
    // With no radio button checked, QButtonGroup::checkedId answers -1, and that value is passed
    // on.
    if (OnOK)
        OnOK(FSortBy->checkedId(), size);
    accept();
}
