#pragma once
// TSetOrdForm: the order ticket (window kind 24). The user places a new order (market, limit, stop or
// trailing stop, optionally as an OCO pair, attached to an active order as an if-done order or closing an
// open position) or replaces a listed one, and follows what the server makes of the order just sent.
// Other windows prepare it through its set-ups (SetOrdFormSetup.cpp); its symbol tree is in
// SetOrdFormTree.cpp.
#include "forms/ChildForm.h"
#include "forms/FormSeams.h"
#include "trading/OrderTicket.h"

#include <QPalette>
#include <QPointer>
#include <QTimer>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TLanManager;
class TOrdManager;
class TPosManager;
class TQuoteManager;
class TSlimForm;
class TTradingHost;

// The legs of a listed order handed to the ticket by the active orders window.
struct TListedOrder
{
    int Id = 0;
    bool IfDone = false;
    bool ParentRightLeg = false;
    int ParentId = 0;
    int PositionId = 0;
    bool Standard = false;
    unsigned char Market = 1;
    AnsiString Symbol;
    int Digits = 4;
    struct TLeg
    {
        unsigned char Type = 0;
        unsigned char Side = 0;
        int Lots = 0;
        Currency Price = 0;
    };
    TLeg Leg1;
    bool Oco = false;
    TLeg Leg2;
    bool SelectedRightLeg = false;
};

class TSetOrdForm : public TChildForm, public TSetOrderFormSeam
{
    Q_OBJECT

public:
    // True while the control is marked as a field the last Send found empty.
    bool IsMarked(const QWidget* control) const;
    TSetOrdForm(TTradingHost* host, TLanManager* lang, TQuoteManager* quotes, TPosManager* positions,
                TOrdManager* orders, unsigned char kind, QWidget* parent = nullptr);
    ~TSetOrdForm() override;

    // Set-ups (SetOrdFormSetup.cpp).
    void SetupOrder(unsigned char mode, unsigned char market, const AnsiString& symbol, unsigned char side, int lots,
                    bool standard, int positionId, Currency price) override;
    void SetupOcoForPosition(unsigned char mode, unsigned char market, const AnsiString& symbol, unsigned char side,
                             int lots, bool standard, int positionId, Currency price);
    // Mode 0 replaces the listed order (message 47), mode 1 attaches a new if-done order to it.
    void SetupFromOrder(unsigned char mode, const TListedOrder& order);
    void SetupIfDoneOco(unsigned char mode, const TListedOrder& order);
    // What both set-ups from a listed order begin with: mode, symbol, market tab, size class, lots.
    void BeginSetupFrom(unsigned char mode, const TListedOrder& order);
    void EndSetupFrom(unsigned char mode, const TListedOrder& order);

    // The order store's report of the order sent: (status, text, order id).
    void OnOrderReply(unsigned char status, const AnsiString& text, int id);
    void StreamLayout(unsigned char mode, TIPString& msg, int version) override;

    // The ticket as its controls stand.
    TTicketFields Fields() const;
    bool Validate() const { return ValidateTicket(Fields()); }
    unsigned char TabMarket() const;
    int EditOrderId = 0;
    bool AwaitingReply = false;
    unsigned char EditMode = 2;
    AnsiString CurSymbol;
    Currency OptPrice = 0;
    unsigned char TreeSortOrder = 1;
    bool TreeBuilt = false;
    unsigned char Kind;
    // The order this ticket sent, once the server listed it; 0 before.
    int FollowedId() const;

    // The send time-out: ticks while a send waits for its answer. Tests switch real firing off and call
    // SendTimerTimer themselves.
    static inline bool RealTimeTimer = true;
    int SendTimerTag = 0;
    bool SendTimerEnabled() const { return FSendTimerOn; }
    void SendTimerTimer();
    // The connection ended: a send still waiting can get no answer over it, and the parent order and
    // position chosen wait for the next session's lists.
    void ConnectionEnded();
    // A new session is in: the ticket keeps what the user is typing and drops what belonged to the last
    // session (the order sent and its answer; with another account also a listed order to change and the
    // parent order or position chosen); the send and trailing stop follow the new session's services.
    void SessionStarted(bool otherAccount);

    // The stores listed anew while the ticket is open: the parent order and position lists follow them,
    // keeping what was chosen while it is still there.
    void PositionsChanged() override;
    void OrdersChanged() override;
    // The session's symbol tables were replaced: the tree and the symbol list are those of the new tables,
    // and a chosen symbol they lack is dropped.
    void SymbolTablesReplaced() override;

    // Event handlers the set-ups and tests use.
    void BtnSendClick();
    void ClearEntry();
    void UpdateTypeControls();
    void TabControl1Change();
    void CBSymbChange();
    void CBOrdIDChange(QComboBox* sender);
    void ApplyDefaultLotKind();
    void RBStandardClick();
    void FillSymbols(unsigned char market);
    void FillOrderIdCombo();
    void FillPositionCombo();
    void SelectTabOfMarket(unsigned char market);

    // Symbol tree (SetOrdFormTree.cpp).
    void LoadTreeSortOrder();
    void SaveTreeSortOrder();
    void BuildSymbolTree();
    void ToolButtonClick(int tag);
    void TreeView1Change(QTreeWidgetItem* node);

    // The controls, by their component names; the skin holds them and draws the caption bar.
    TSlimForm* SlimForm;
    QTabBar* TabControl1;
    QTreeWidget* TreeView1;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton3;
    QLineEdit* SymbShow;
    QComboBox* CBSymb;
    QLabel* Label1;
    QComboBox* CBOrdID;
    QLabel* Label3;
    QComboBox* CBOpenPosID;
    QLabel* Label2;
    QFrame* Panel1;
    QRadioButton* RBMarket;
    QRadioButton* RBLimit;
    QRadioButton* RBStop;
    QRadioButton* RBTrailingStop;
    QRadioButton* RBBuy;
    QRadioButton* RBSell;
    QLabel* Label5;
    QLineEdit* Price;
    QLabel* Label4;
    QLineEdit* Lots;
    QSpinBox* UpDown1;
    QFrame* Panel4;
    QCheckBox* ChBOCO;
    QRadioButton* RBDLimit;
    QRadioButton* RBDStop;
    QRadioButton* RBDBuy;
    QRadioButton* RBDSell;
    QLabel* Label7;
    QLineEdit* DPrice;
    QLabel* Label6;
    QLineEdit* DLots;
    QSpinBox* UpDown2;
    QRadioButton* RBStandard;
    QRadioButton* RBMini;
    QLabel* Message;
    QPushButton* BtnSend;
    QPushButton* BtnExit;

protected:
    void FrameAttached() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void SetCaptions(const QString& caption);
    void SetMessage(const AnsiString& text, const QColor& color);
    void SetMessage(const QString& text, const QColor& color);
    void StartSendTimer();
    void StopSendTimer();
    // The time-out's end of a wait: the message in red, Send enabled again, the watch stopped.
    void GiveUpWaiting();
    void HelpBox(const QString& caption, const QStringList& lines);
    // The controls of a field the order lacks get the focus and a red ground until the user fills them.
    void MarkMissingField(TTicketField field);
    void UnmarkFields();
    static inline const QColor MissingFieldColor {255, 204, 204};
    // A parent order or a position is chosen in the list ("-" is none).
    static bool IsChosen(const QComboBox* links);
    // Clears every radio of a group.
    static void ClearGroup(QButtonGroup* group);
    void SetComboEntries(QComboBox* combo, const QStringList& entries, const QString& keep);
    void SelectEntry(QComboBox* combo, const QString& text);
    void ApplyPreamble(unsigned char market, const AnsiString& symbol);
    // Both lists filled again from the stores; the type rules run again when a choice went.
    void RefillLinks();
    // The symbol of the ticket: the symbol list's text, else that of the last set-up.
    AnsiString TicketSymbol() const;
    // Empties the parent order and position lists, so that their next fill selects "-".
    void ForgetLinks();
    void RebuildTabs(unsigned char market);
    void ApplyPositionMode(const AnsiString& symbol, int lots, bool standard, int positionId);
    void EmptySymbolListToCurrent();
    // The second leg's lots from a set-up.
    void SetDLots(int lots);
    // The top of the lots boxes' up-downs.
    static constexpr int LotsBoxMax = 20;
    void ReadPositionSettings();
    void WritePositionSettings();
    QString Txt(int slot) const;

    std::vector<std::pair<QPointer<QWidget>, QPalette>> FMarked; // with the look they had
    TTradingHost* FHost;
    TLanManager* FLang;
    TQuoteManager* FQuotes;
    TPosManager* FPositions;
    TOrdManager* FOrders;
    QButtonGroup* FTypeGroup;
    QButtonGroup* FSideGroup;
    QButtonGroup* FDTypeGroup;
    QButtonGroup* FDSideGroup;
    QButtonGroup* FSizeGroup;
    QButtonGroup* FTreeGroup;
    QTimer FSendTimer;
    bool FSendTimerOn = false;
    // The place the settings file keeps waits for the MDI window's first showing: given earlier, the MDI
    // area would place the window its own way. A desktop's layout record places it instead.
    bool FPlacePending = false;
    // The parent order and the position chosen in the last session, kept offered until the new session
    // lists its orders (messages 40, 41) and its positions (message 48).
    bool FParentUnlisted = false;
    bool FPositionUnlisted = false;
};
