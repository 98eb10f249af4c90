#pragma once
// TSettingsForm: the "Programm Settings" dialog of File > Settings. Seven pages chosen in a tree: language,
// desktop, trade, common, proxy, signal and server settings. OK writes them all to the settings file (the
// proxy password goes to the keyring, never to the file) and tells when a restart is needed; Cancel
// writes nothing.
#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TQuoteStation;
class TSlimForm;

class TSettingsForm : public QDialog
{
    Q_OBJECT

public:
    TSettingsForm(TQuoteStation* station, QWidget* parent);

    // The captions of the controls, once at start-up.
    void ApplyTexts();
    void FormShow();
    void TreeView1Change(QTreeWidgetItem* node);
    void RBNoneClick();
    void Panel1Click();
    void BtnOKClick();
    void BtnCancelClick();

    TSlimForm* SlimForm;
    QTreeWidget* TreeView1;
    std::array<QWidget*, 7> Pages {}; // Lang, Desktop, Trade, Common, Network, Signal, Serv_Setting
    QRadioButton *RBEnglish, *RBRussian;
    QGroupBox* GroupBox3;
    QLabel* LDefDesktop;
    QLineEdit* DefDesktop;
    QPushButton* Panel1;
    QCheckBox *ChBLoadDefDesktop, *ChBSaveDefDesktop, *ChBFixedDesktopArea, *ChBStickingDesktopBorder;
    QGroupBox* RGrDefOrdType;
    std::array<QRadioButton*, 3> DefOrdTypeItems {};
    QCheckBox* ChBShowBalance;
    QLabel* Label1;
    QComboBox* CBHourOffset;
    QLabel* Label2;
    QSpinBox* ChartWinCountInc;
    QGroupBox* RGNewsBodyType;
    std::array<QRadioButton*, 2> NewsBodyTypeItems {};
    QGroupBox* RGChatSortBy;
    std::array<QRadioButton*, 2> ChatSortByItems {};
    QCheckBox *ChBAutoReconnect, *ChBHideBottomChartPanel;
    QGroupBox *GroupBox2, *GroupBox1;
    QRadioButton *RBNone, *RBHTTP, *RBSOCKS4, *RBSOCKS5;
    QLabel *LProxyHost, *LProxyPort, *LProxyUser, *LProxyPassw;
    QLineEdit *ProxyHost, *ProxyPort, *ProxyUser, *ProxyPassw;
    QCheckBox* ChBProxyAuthentication;
    QCheckBox *ChBAdminChatYell, *ChBPrivateChatYell, *ChBRoomChatYell, *ChBYellOrdExe;
    QLabel* Label3;
    std::array<QLineEdit*, 3> Servers {};
    QPushButton *BtnOK, *BtnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    void FormCloseQuery();
    int Choice(const QGroupBox* group) const;

    TQuoteStation* FStation;
};

extern TSettingsForm* SettingsForm;
