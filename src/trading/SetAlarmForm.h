#pragma once
// TSetAlarmForm: the modal dialog that sets a new price alarm or changes one: symbol, side, condition,
// level, alert kind and, for e-mail and SMS, a message. A voice alarm is stored by the alarm store; an
// e-mail or SMS alarm goes to the server as message 88 and the dialog watches 8 seconds for its answer.
#include "connection/IPString.h"
#include "connection/SessionTimer.h"
#include "platform/Types.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAlarmManager;
class TLanManager;
class TQuoteManager;
class TTradingHost;

class TSetAlarmForm : public QDialog
{
    Q_OBJECT

public:
    TSetAlarmForm(TTradingHost* host, TAlarmManager* alarms, TQuoteManager* quotes, TLanManager* lang,
                  QWidget* parent = nullptr);
    ~TSetAlarmForm() override;

    // Mode 0 a new alarm, 1 the alarm of the index.
    void Setup(unsigned char mode, int index);
    void SelectSymbol(unsigned char market, const AnsiString& symbol);
    void SelectMarketTab(unsigned char market);
    void ClearFields();
    void LoadAlarm(int index);
    // Appends the alarm fields of message 88; false (nothing appended) when the price is not a number.
    bool AppendServerAlarm(unsigned char market, TIPString& body);
    // The info panel; states 0..9, 10 the list is full, 11 the price is not a number.
    void ShowState(unsigned char state);
    void OnAlarmAdded();
    void OnAlarmModified();
    // A new session is in: an answer owed to the last one never comes. With another account the alarm
    // being changed is not this account's, and the editor closes.
    void SessionStarted(bool otherAccount);
    // The session's symbol tables were replaced: the tree is that of the new tables, and a symbol they lack
    // is dropped.
    void SymbolTablesReplaced();

    // Symbol tree.
    void BuildTree();
    void LoadSortMode();
    void SaveSortMode();
    void ToolButtonClick(int tag);
    void TreeView1Change(QTreeWidgetItem* node);

    void OKClick();
    void RBAlarmTypeClick();
    void TabControl1Change();
    void Timer1Timer();
    // The market the selected tab stores for the symbol text.
    int SelectedMarket() const;
    // The list index of the local alarm being changed, wherever message 88 moved it; -1 when gone.
    int LocalAlarmIndex() const;

    unsigned char Mode = 0;
    int AlarmIndex = 0;
    int AlarmId = 0;
    // A local alarm being changed, counted among the local alarms: message 88 lists the server's alarms
    // first and may move it meanwhile, but never among the local ones. -1 for a server alarm.
    int LocalOrdinal = -1;
    unsigned char SortMode = 1;
    bool TreeBuilt = false;
    bool UseBid = false;
    // 8 s, waiting for the server's message 88.
    TSessionTimer Timer1;

    QTabBar* TabControl1;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton3;
    QTreeWidget* TreeView1;
    QLabel* Label5;
    QLabel* Label6;
    QLineEdit* CBSymb;
    QComboBox* CBSymb1;
    QComboBox* CBCond;
    QLineEdit* Price;
    QGroupBox* RBAlarmType;
    QRadioButton* RBVoice;
    QRadioButton* RBEmail;
    QRadioButton* RBSms;
    QLabel* AccompLabel;
    QLineEdit* AccompMessage;
    QFrame* Panel10;
    QLabel* Message;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* BtnOK;
    QPushButton* BtnExit;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QString Txt(int slot) const;
    bool Russian() const;
    int AlertKind() const;
    void SetAlertKind(int kind);
    void SetMessage(const QString& text, const QColor& color);
    void ShowInactiveService();

    TTradingHost* FHost;
    TAlarmManager* FAlarms;
    TQuoteManager* FQuotes;
    TLanManager* FLang;
    QButtonGroup* FKindGroup;
    QButtonGroup* FTreeGroup;
};
