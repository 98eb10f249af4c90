#pragma once
// The two small dialogs of the traders' chat window: the add-link dialog (a link text and an address,
// handed to the window) and the chat settings dialog (row order and font size of the chat pages).
#include "platform/Types.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class TLanManager;

class TTraderChatAddLinkForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTraderChatAddLinkForm(TLanManager* lan, QWidget* parent = nullptr);

    // Set by the chat window before each showing.
    std::function<void(const AnsiString& link, const AnsiString& url)> OnAddLink;

    void BtnOKClick();
    QLineEdit* Link() const { return FLink; }
    QLineEdit* Url() const { return FUrl; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* FLink;
    QLineEdit* FUrl;
};

class TChatSettingsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TChatSettingsForm(TLanManager* lan, QWidget* parent = nullptr);

    // The values shown when the dialog opens.
    void Setup(int sortBy, int fontSize);
    // OK: the chosen order and font size index (0 "Largest" to 4 "Smallest").
    std::function<void(int sortBy, int fontSize)> OnOK;
    // "Smaller", 10 pt: the size of the pages when the setting is none of the items.
    static constexpr int DefaultFontSize = 3;

    void BtnOKClick();
    QComboBox* FontSize() const { return FFontSize; }
    QButtonGroup* SortBy() const { return FSortBy; }

private:
    QComboBox* FFontSize;
    QButtonGroup* FSortBy;
};
