/*
 * Builds and runs the program settings dialog: a tree on the left picks one of seven pages, each
 * page holding the widgets for one group of settings. Each time the dialog is shown, FormShow
 * copies the current values into the widgets from the TQuoteStation object, its settings file and
 * the secret store. OK copies them back: some go to station fields, all go to the settings file,
 * and the proxy password goes to the secret store. Any close, by OK or Cancel, runs FormCloseQuery
 * through done, which repaints the status bar and refreshes the trader chat forms. Captions come
 * from numbered text slots looked up through the station.
 */
#include "mainwindow/SettingsDlg.h"

#include "forms/DialogPlacement.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "connection/Session.h"
#include "platform/Codepage.h"
#include "platform/SecretStore.h"
#include "texts/LanManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Settings1Click opens the dialog only when this pointer is non-null.
TSettingsForm* SettingsForm = nullptr;

namespace {

// The proxy types as the settings file numbers them, by radio button.
constexpr int ProxyTypes[4] = {0, 1, 3, 4};

// Creates one radio button per pointer slot, parented to the new group box, and writes each button
// back through its slot. Buttons are named from the group name and their index, for example
// RGrDefOrdTypeItem0. Choice relies on these buttons being the group's direct children, in
// creation order. With across set, the buttons are laid out horizontally, otherwise vertically.
QGroupBox* RadioGroup(const char* name, QWidget* parent, std::initializer_list<QRadioButton**> items, bool across = false)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(QString::fromLatin1(name));
    QBoxLayout* layout = across ? static_cast<QBoxLayout*>(new QHBoxLayout(group)) : new QVBoxLayout(group);
    int index = 0;
    for (QRadioButton** item : items) {
        *item = new QRadioButton(group);
        (*item)->setObjectName(QStringLiteral("%1Item%2").arg(QString::fromLatin1(name)).arg(index++));
        layout->addWidget(*item);
    }
    return group;
}

// Returns the same pointer it was given, so a widget can be created, named and stored in one
// expression.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The tree, the seven pages and the OK and Cancel buttons all sit on the slim form's client area
// at fixed geometry. The pages share one rectangle, and TreeView1Change shows only the chosen one.
TSettingsForm::TSettingsForm(TQuoteStation* station, QWidget* parent) : QDialog(parent), FStation(station)
{
    setObjectName(QStringLiteral("SettingsForm"));
    SlimForm = new TSlimForm(this);
    SlimForm->SetMinimize(false);
    SlimForm->SetMaximize(false);
    SlimForm->SetSizable(false);
    SlimForm->SetSticking(false);
    QWidget* c = SlimForm->Client();

    TreeView1 = Named(new QTreeWidget(c), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setGeometry(4, 4, 140, 238);
    // Each node stores its page number, 1 to 7, which TreeView1Change maps to Pages[page - 1]. The
    // node captions are set in FormShow.
    for (int page = 1; page <= 7; ++page) {
        auto* node = new QTreeWidgetItem(TreeView1);
        node->setData(0, Qt::UserRole, page);
    }
    // This order must match the node order and the node captions in FormShow: Pages[4], named
    // "Network", is the page the tree labels Proxy.
    static const char* const pageNames[7] = {"Lang", "Desktop", "Trade", "Common", "Network", "Signal", "Serv_Setting"};
    for (int i = 0; i < 7; ++i) {
        Pages[i] = Named(new QWidget(c), pageNames[i]);
        Pages[i]->setGeometry(148, 0, 430, 246);
    }

    // Language
    {
        auto* l = new QVBoxLayout(Pages[0]);
        RBEnglish = Named(new QRadioButton(Pages[0]), "RBEnglish");
        RBRussian = Named(new QRadioButton(Pages[0]), "RBRussian");
        l->addWidget(RBEnglish);
        l->addWidget(RBRussian);
        l->addStretch();
    }
    // Desktop
    {
        auto* l = new QVBoxLayout(Pages[1]);
        GroupBox3 = Named(new QGroupBox(Pages[1]), "GroupBox3");
        auto* g = new QGridLayout(GroupBox3);
        LDefDesktop = new QLabel(GroupBox3);
        DefDesktop = Named(new QLineEdit(GroupBox3), "DefDesktop");
        Panel1 = Named(new QPushButton(QStringLiteral("..."), GroupBox3), "Panel1");
        Panel1->setFixedWidth(28);
        g->addWidget(LDefDesktop, 0, 0, 1, 2);
        g->addWidget(DefDesktop, 1, 0);
        g->addWidget(Panel1, 1, 1);
        ChBLoadDefDesktop = Named(new QCheckBox(GroupBox3), "ChBLoadDefDesktop");
        ChBSaveDefDesktop = Named(new QCheckBox(GroupBox3), "ChBSaveDefDesktop");
        // Hidden and left out of the layout, yet FormShow still loads it and BtnOKClick still
        // saves it, so the stored value passes through unchanged.
        ChBSaveDefDesktop->hide();
        g->addWidget(ChBLoadDefDesktop, 2, 0, 1, 2);
        l->addWidget(GroupBox3);
        ChBFixedDesktopArea = Named(new QCheckBox(Pages[1]), "ChBFixedDesktopArea");
        ChBStickingDesktopBorder = Named(new QCheckBox(Pages[1]), "ChBStickingDesktopBorder");
        l->addWidget(ChBFixedDesktopArea);
        l->addWidget(ChBStickingDesktopBorder);
        l->addStretch();
    }
    // Trade
    {
        auto* l = new QVBoxLayout(Pages[2]);
        // The button index is the station's DefOrdType value, 0 to 2, in both FormShow and
        // BtnOKClick.
        RGrDefOrdType = RadioGroup("RGrDefOrdType", Pages[2], {&DefOrdTypeItems[0], &DefOrdTypeItems[1], &DefOrdTypeItems[2]});
        ChBShowBalance = Named(new QCheckBox(Pages[2]), "ChBShowBalance");
        l->addWidget(RGrDefOrdType);
        l->addWidget(ChBShowBalance);
        l->addStretch();
    }
    // Common
    {
        auto* l = new QGridLayout(Pages[3]);
        l->setVerticalSpacing(2);
        Label1 = Named(new QLabel(Pages[3]), "Label1");
        CBHourOffset = Named(new QComboBox(Pages[3]), "CBHourOffset");
        Label2 = Named(new QLabel(Pages[3]), "Label2");
        ChartWinCountInc = Named(new QSpinBox(Pages[3]), "ChartWinCountInc");
        // A stored value outside 1 to 100 is clamped by setValue. Example: a stored 0 shows as 1,
        // so on OK the value differs from the station's and the restart message appears.
        ChartWinCountInc->setRange(1, 100);
        // Only the arrows change it: nothing typed reaches the edit.
        ChartWinCountInc->findChild<QLineEdit*>()->setReadOnly(true);
        RGNewsBodyType = RadioGroup("RGNewsBodyType", Pages[3], {&NewsBodyTypeItems[0], &NewsBodyTypeItems[1]}, true);
        RGChatSortBy = RadioGroup("RGChatSortBy", Pages[3], {&ChatSortByItems[0], &ChatSortByItems[1]});
        ChBAutoReconnect = Named(new QCheckBox(Pages[3]), "ChBAutoReconnect");
        // Hidden and not laid out, but its state still round-trips through the session's
        // AutoReconnect flag.
        ChBAutoReconnect->hide();
        ChBHideBottomChartPanel = Named(new QCheckBox(Pages[3]), "ChBHideBottomChartPanel");
        l->addWidget(Label1, 0, 0);
        l->addWidget(CBHourOffset, 0, 1);
        l->addWidget(Label2, 1, 0);
        l->addWidget(ChartWinCountInc, 1, 1);
        l->addWidget(RGNewsBodyType, 2, 0, 1, 2);
        l->addWidget(RGChatSortBy, 3, 0, 1, 2);
        l->addWidget(ChBHideBottomChartPanel, 4, 0, 1, 2);
        l->setRowStretch(5, 1);
    }
    // Proxy
    {
        auto* l = new QVBoxLayout(Pages[4]);
        GroupBox2 = Named(new QGroupBox(Pages[4]), "GroupBox2");
        auto* types = new QHBoxLayout(GroupBox2);
        RBNone = Named(new QRadioButton(GroupBox2), "RBNone");
        RBHTTP = Named(new QRadioButton(QStringLiteral("HTTP"), GroupBox2), "RBHTTP");
        RBSOCKS4 = Named(new QRadioButton(QStringLiteral("Socks 4"), GroupBox2), "RBSOCKS4");
        RBSOCKS5 = Named(new QRadioButton(QStringLiteral("Socks 5"), GroupBox2), "RBSOCKS5");
        for (QRadioButton* rb : {RBNone, RBHTTP, RBSOCKS4, RBSOCKS5}) {
            types->addWidget(rb);
            // Only the button being switched on reacts, so one change of choice runs RBNoneClick
            // once, not once more for the button being switched off.
            connect(rb, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    RBNoneClick();
            });
        }
        GroupBox1 = Named(new QGroupBox(Pages[4]), "GroupBox1");
        auto* g = new QGridLayout(GroupBox1);
        LProxyHost = Named(new QLabel(GroupBox1), "LProxyHost");
        ProxyHost = Named(new QLineEdit(GroupBox1), "ProxyHost");
        LProxyPort = Named(new QLabel(GroupBox1), "LProxyPort");
        ProxyPort = Named(new QLineEdit(GroupBox1), "ProxyPort");
        ChBProxyAuthentication = Named(new QCheckBox(GroupBox1), "ChBProxyAuthentication");
        LProxyUser = Named(new QLabel(GroupBox1), "LProxyUser");
        ProxyUser = Named(new QLineEdit(GroupBox1), "ProxyUser");
        LProxyPassw = Named(new QLabel(GroupBox1), "LProxyPassw");
        ProxyPassw = Named(new QLineEdit(GroupBox1), "ProxyPassw");
        ProxyPassw->setEchoMode(QLineEdit::Password);
        g->addWidget(LProxyHost, 0, 0);
        g->addWidget(ProxyHost, 0, 1);
        g->addWidget(LProxyPort, 0, 2);
        g->addWidget(ProxyPort, 0, 3);
        g->addWidget(ChBProxyAuthentication, 1, 0, 1, 4);
        g->addWidget(LProxyUser, 2, 0);
        g->addWidget(ProxyUser, 2, 1);
        g->addWidget(LProxyPassw, 2, 2);
        g->addWidget(ProxyPassw, 2, 3);
        // Host and user names get the room; the labels keep a gap to their edits.
        g->setHorizontalSpacing(8);
        g->setColumnStretch(1, 1);
        ProxyHost->setMinimumWidth(130);
        ProxyUser->setMinimumWidth(130);
        ProxyPort->setFixedWidth(64);
        ProxyPassw->setFixedWidth(100);
        // Reacts to both ticking and unticking, so the user and password fields follow the box.
        connect(ChBProxyAuthentication, &QCheckBox::toggled, this, &TSettingsForm::RBNoneClick);
        l->addWidget(GroupBox2);
        l->addWidget(GroupBox1);
        l->addStretch();
    }
    // Signal
    {
        auto* l = new QVBoxLayout(Pages[5]);
        ChBAdminChatYell = Named(new QCheckBox(Pages[5]), "ChBAdminChatYell");
        ChBPrivateChatYell = Named(new QCheckBox(Pages[5]), "ChBPrivateChatYell");
        ChBRoomChatYell = Named(new QCheckBox(Pages[5]), "ChBRoomChatYell");
        ChBYellOrdExe = Named(new QCheckBox(Pages[5]), "ChBYellOrdExe");
        for (QCheckBox* box : {ChBAdminChatYell, ChBPrivateChatYell, ChBRoomChatYell, ChBYellOrdExe})
            l->addWidget(box);
        l->addStretch();
    }
    // Server setting
    {
        auto* l = new QVBoxLayout(Pages[6]);
        Label3 = Named(new QLabel(Pages[6]), "Label3");
        l->addWidget(Label3);
        // Server1 to Server3 map to the User/Address1 to Address3 keys in FormShow and BtnOKClick.
        for (int i = 0; i < 3; ++i) {
            Servers[i] = new QLineEdit(Pages[6]);
            Servers[i]->setObjectName(QStringLiteral("Server%1").arg(i + 1));
            l->addWidget(Servers[i]);
        }
        l->addStretch();
    }

    BtnOK = Named(new QPushButton(QStringLiteral("OK"), c), "BtnOK");
    BtnCancel = Named(new QPushButton(QStringLiteral("Cancel"), c), "BtnCancel");
    BtnOK->setGeometry(414, 248, 75, 25);
    BtnCancel->setGeometry(494, 248, 75, 25);
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, &TSettingsForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TSettingsForm::BtnCancelClick);
    connect(Panel1, &QPushButton::clicked, this, &TSettingsForm::Panel1Click);
    // Only the new current item is passed on; the previous item is ignored.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { TreeView1Change(node); });
    // Room for the longest page (Common) and for host and user names on the proxy page.
    resize(580, 277 + 16);
    // Runs once here. FormShow sets the tree captions and the title again on every show.
    ApplyTexts();
}

void TSettingsForm::ApplyTexts()
{
    // Each caption comes from the station's Text by slot number, passed together with an English
    // text. Several items here pass an empty English text.
    auto t = [this](int slot, const char* english) { return FStation->Text(slot, english); };
    setWindowTitle(t(350, "Programm Settings"));
    SlimForm->SetCaption(windowTitle());
    RBEnglish->setText(t(352, "English"));
    RBRussian->setText(t(353, "Russian"));
    BtnCancel->setText(t(209, "Cancel"));
    Label3->setText(t(147, "Change network setting (if need):"));
    GroupBox3->setTitle(t(357, "Default desktop"));
    LDefDesktop->setText(t(358, "Desktop file"));
    ChBLoadDefDesktop->setText(t(359, "Load default desktop"));
    ChBSaveDefDesktop->setText(t(360, "Save default desktop"));
    ChBFixedDesktopArea->setText(t(361, "Fixed desktop area"));
    ChBStickingDesktopBorder->setText(t(362, "Sticking desktop border"));
    RGrDefOrdType->setTitle(t(364, "Default order type"));
    const int ordTypes[3] = {365, 366, 367};
    for (int i = 0; i < 3; ++i)
        DefOrdTypeItems[i]->setText(t(ordTypes[i], ""));
    ChBShowBalance->setText(t(368, "Show balance"));
    ChBAutoReconnect->setText(t(370, "Auto reconnect"));
    ChBHideBottomChartPanel->setText(t(371, "Hide bottom chart panel"));
    Label2->setText(t(372, "Bar increment"));
    RGNewsBodyType->setTitle(t(373, "News"));
    NewsBodyTypeItems[0]->setText(t(374, ""));
    NewsBodyTypeItems[1]->setText(t(375, ""));
    RGChatSortBy->setTitle(t(376, "Chat"));
    ChatSortByItems[0]->setText(t(377, ""));
    ChatSortByItems[1]->setText(t(378, ""));
    Label1->setText(t(660, "Time offset"));
    // The hour word follows the number: one, two to four, and the rest (Russian has three forms).
    CBHourOffset->clear();
    // List index = offset + 12, so index 0 is -12, index 12 is 0 and index 24 is +12; FormShow and
    // BtnOKClick depend on this. Example: offset -3 gives n = 3 and slot 662; offset 0 gives n = 0
    // and slot 663; offset 1 or -1 gives slot 661.
    for (int offset = -12; offset <= 12; ++offset) {
        const int n = qAbs(offset);
        const int slot = n == 1 ? 661 : (n >= 2 && n <= 4 ? 662 : 663);
        CBHourOffset->addItem(QString::number(offset) + QLatin1Char(' ') + t(slot, "hours"));
    }
    ChBAdminChatYell->setText(t(390, ""));
    ChBPrivateChatYell->setText(t(391, ""));
    ChBRoomChatYell->setText(t(392, ""));
    ChBYellOrdExe->setText(t(393, ""));
    GroupBox2->setTitle(t(379, "Used proxy"));
    RBNone->setText(t(380, "None"));
    GroupBox1->setTitle(t(381, "Proxy server"));
    LProxyHost->setText(t(382, "Host"));
    LProxyPort->setText(t(383, "Port"));
    ChBProxyAuthentication->setText(t(384, "Authentication"));
    LProxyUser->setText(t(385, "User"));
    LProxyPassw->setText(t(386, "Password"));
}

// Values are reloaded on every show, so edits from a cancelled visit do not persist on screen.
// Centring happens only when a parent exists and is visible.
void TSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget() && parentWidget()->isVisible())
        move(TDialogPlacement::CentredOn(this, parentWidget()));
    FormShow();
}

void TSettingsForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The caption is navy while the dialog is the active window and button face colour otherwise.
    if (event->type() == QEvent::ActivationChange)
        SlimForm->SetCaptionColor(isActiveWindow() ? clNavy : clBtnFace);
}

// Loads every widget from the station and from the settings file. It ends by running RBNoneClick,
// so the proxy fields' enabled state matches what was just loaded.
void TSettingsForm::FormShow()
{
    static const int nodeSlots[7] = {351, 356, 363, 369, 387, 388, 389};
    static const char* const nodeTexts[7] = {"Language", "Desktop", "Trade", "Common", "Proxy", "Signal", "Server setting"};
    for (int i = 0; i < 7; ++i)
        TreeView1->topLevelItem(i)->setText(0, FStation->Text(nodeSlots[i], nodeTexts[i]));

    TQuoteStation& s = *FStation;
    DefDesktop->setText(AnsiToQt(s.DefDesktop));
    ChBLoadDefDesktop->setChecked(s.LoadDefDesktop);
    ChBSaveDefDesktop->setChecked(s.SaveDefDesktop);
    ChBFixedDesktopArea->setChecked(s.FixedDesktopArea);
    ChBStickingDesktopBorder->setChecked(s.StickingDesktopBorder);
    // The value is unsigned, so only the upper bound needs checking. A value of 3 or more checks
    // no button here, and BtnOKClick then keeps the stored type because Choice returns -1.
    if (s.DefOrdType < 3)
        DefOrdTypeItems[s.DefOrdType]->setChecked(true);
    ChBShowBalance->setChecked(s.ShowStatusBarBalance);
    // Example: an offset of -5 selects index 7. An offset outside -12 to 12 gives an index the
    // list lacks, and BtnOKClick treats that case as no change.
    CBHourOffset->setCurrentIndex(s.HourOffset + 12);
    ChartWinCountInc->setValue(s.ChartWinCountInc);
    if (s.NewsBodyType < 2)
        NewsBodyTypeItems[s.NewsBodyType]->setChecked(true);
    if (s.ChatSortBy < 2)
        ChatSortByItems[s.ChatSortBy]->setChecked(true);
    ChBAutoReconnect->setChecked(s.Session().AutoReconnect);
    ChBHideBottomChartPanel->setChecked(s.HideBottomChartPanel);
    ChBAdminChatYell->setChecked(s.AdminChatYell);
    ChBPrivateChatYell->setChecked(s.PrivateChatYell);
    ChBRoomChatYell->setChecked(s.RoomChatYell);
    ChBYellOrdExe->setChecked(s.YellOrdExe);

    // Reads go through this copy of the station's settings file. The three server defaults come
    // from TPasswordDlg.
    const TIniFile ini = s.Settings();
    Servers[0]->setText(AnsiToQt(ini.ReadString("User", "Address1", TPasswordDlg::DefaultServerHost1)));
    Servers[1]->setText(AnsiToQt(ini.ReadString("User", "Address2", TPasswordDlg::DefaultServerHost2)));
    Servers[2]->setText(AnsiToQt(ini.ReadString("User", "Address3", TPasswordDlg::DefaultServerHost3)));
    // With no LanManager the language counts as 0, English. A stored value other than 0 or 1
    // leaves both buttons unchecked.
    const unsigned char language = LanManager ? LanManager->Language : 0;
    RBEnglish->setChecked(language == 0);
    RBRussian->setChecked(language == 1);
    // The stored number is matched against ProxyTypes. Example: a stored 3 checks proxies[2],
    // RBSOCKS4; a stored 2 matches nothing and leaves the buttons as they were.
    const int proxyType = ini.ReadInteger("Settings", "ProxyType", 0);
    QRadioButton* const proxies[4] = {RBNone, RBHTTP, RBSOCKS4, RBSOCKS5};
    for (int i = 0; i < 4; ++i)
        if (ProxyTypes[i] == proxyType)
            proxies[i]->setChecked(true);
    ChBProxyAuthentication->setChecked(ini.ReadBool("Settings", "ProxyAuthentication", false));
    ProxyHost->setText(AnsiToQt(ini.ReadString("Settings", "ProxyHost", "")));
    ProxyPort->setText(AnsiToQt(ini.ReadString("Settings", "ProxyPort", "")));
    ProxyUser->setText(AnsiToQt(ini.ReadString("Settings", "ProxyUser", "")));
    // The proxy password lives in the keyring (or this session's memory), never in the settings file.
    ProxyPassw->setText(SecretStore ? AnsiToQt(SecretStore->Value(TSecretStore::ProxyPassword)) : QString());
    // Must follow the loading of the proxy type and the authentication box, since it reads both.
    RBNoneClick();
    setWindowTitle(FStation->Text(350, "Programm Settings"));
    SlimForm->SetCaption(windowTitle());
}

// A null node, or a page number outside 1 to 7, leaves the visible page unchanged.
void TSettingsForm::TreeView1Change(QTreeWidgetItem* node)
{
    const int page = node ? node->data(0, Qt::UserRole).toInt() : 0;
    if (page < 1 || page > 7)
        return;
    for (int i = 0; i < 7; ++i)
        Pages[i]->setVisible(i == page - 1);
}

// Disables every proxy field, then re-enables them in tiers. None leaves all of them off. Any
// other type enables host and port. SOCKS4 stops there. HTTP and SOCKS5 also enable the
// authentication box, and the user and password fields only while that box is ticked.
void TSettingsForm::RBNoneClick()
{
    for (QWidget* w : std::initializer_list<QWidget*> {ProxyHost, LProxyHost, ProxyPort, LProxyPort, ChBProxyAuthentication,
                                                      ProxyUser, LProxyUser, ProxyPassw, LProxyPassw})
        w->setEnabled(false);
    if (RBNone->isChecked())
        return;
    for (QWidget* w : {static_cast<QWidget*>(ProxyHost), static_cast<QWidget*>(LProxyHost), static_cast<QWidget*>(ProxyPort),
                       static_cast<QWidget*>(LProxyPort)})
        w->setEnabled(true);
    // SOCKS4 has no authentication.
    if (RBSOCKS4->isChecked())
        return;
    ChBProxyAuthentication->setEnabled(true);
    if (ChBProxyAuthentication->isChecked())
        for (QWidget* w : {static_cast<QWidget*>(ProxyUser), static_cast<QWidget*>(LProxyUser),
                           static_cast<QWidget*>(ProxyPassw), static_cast<QWidget*>(LProxyPassw)})
            w->setEnabled(true);
}

void TSettingsForm::Panel1Click()
{
    // The browser starts in the station's home path and lists *.BV files. Cancelling returns an
    // empty name, and the field keeps its text.
    const QString file = QFileDialog::getOpenFileName(this, QString(), FStation->HomePath(), QStringLiteral("Config Files (*.BV)"));
    if (!file.isEmpty())
        DefDesktop->setText(file);
}

// Returns the index of the checked button among the group's direct child radio buttons, or -1 when
// none is checked. This is the same index RadioGroup gave each button.
int TSettingsForm::Choice(const QGroupBox* group) const
{
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
}

// Compares the widgets with the station's fields before any field is overwritten, then stores the
// values, writes the settings file, and finally closes with accept.
void TSettingsForm::BtnOKClick()
{
    TQuoteStation& s = *FStation;
    // A language the dialog cannot show keeps its stored value, so switching pages alone never
    // changes it.
    const unsigned char oldLanguage = LanManager ? LanManager->Language : 0;
    // Neither language chosen (a stored language other than 0 and 1): the stored one stays.
    const int language = RBEnglish->isChecked() ? 0 : RBRussian->isChecked() ? 1 : oldLanguage;
    // These settings take effect only after a restart. The hour offset is added to this check
    // below, once its value has been worked out.
    bool restart = ChBFixedDesktopArea->isChecked() != s.FixedDesktopArea ||
                   ChBStickingDesktopBorder->isChecked() != s.StickingDesktopBorder ||
                   ChartWinCountInc->value() != s.ChartWinCountInc || language != oldLanguage;
    s.DefDesktop = QtToAnsi(DefDesktop->text());
    s.LoadDefDesktop = ChBLoadDefDesktop->isChecked();
    s.SaveDefDesktop = ChBSaveDefDesktop->isChecked();
    s.FixedDesktopArea = ChBFixedDesktopArea->isChecked();
    s.StickingDesktopBorder = ChBStickingDesktopBorder->isChecked();
    // When no order-type button is checked, the station keeps its current DefOrdType.
    if (Choice(RGrDefOrdType) >= 0)
        s.DefOrdType = static_cast<unsigned char>(Choice(RGrDefOrdType));
    s.AdminChatYell = ChBAdminChatYell->isChecked();
    s.PrivateChatYell = ChBPrivateChatYell->isChecked();
    s.RoomChatYell = ChBRoomChatYell->isChecked();
    s.YellOrdExe = ChBYellOrdExe->isChecked();
    s.Session().AutoReconnect = ChBAutoReconnect->isChecked();
    s.HideBottomChartPanel = ChBHideBottomChartPanel->isChecked();
    // An offset the list does not offer (a damaged settings file) selects no entry and is kept as it is.
    const int hourOffset = CBHourOffset->currentIndex() >= 0 ? CBHourOffset->currentIndex() - 12 : s.HourOffset;
    if (hourOffset != s.HourOffset)
        restart = true;
    // Example: with a stored NewsBodyType of 1 and button 0 chosen, newsBody is 0, so it differs
    // and the news forms close.
    const int newsBody = Choice(RGNewsBodyType) >= 0 ? Choice(RGNewsBodyType) : s.NewsBodyType;
    // Every open news body and news manager child form is closed before the new news type is
    // stored.
    if (newsBody != s.NewsBodyType) {
        for (int kind : {wkNewsBody, wkNewsManager})
            for (TChildForm* form : s.Forms().Forms(kind))
                s.CloseChildForm(form);
    }
    s.NewsBodyType = static_cast<unsigned char>(newsBody);
    // Written to the file first and stored in the station further down. With no button checked,
    // the stored value is kept.
    const int chatSort = Choice(RGChatSortBy) >= 0 ? Choice(RGChatSortBy) : s.ChatSortBy;

    // Every write below goes through this one settings object.
    TIniFile ini = s.Settings();
    ini.WriteInteger("Translator", "InterfaceLanguage", language);
    ini.WriteBool("Settings", "LoadDefDesktop", s.LoadDefDesktop);
    ini.WriteBool("Settings", "SaveDefDesktop", s.SaveDefDesktop);
    ini.WriteBool("Settings", "FixedDesktopArea", s.FixedDesktopArea);
    ini.WriteBool("Settings", "StickingDesktopBorder", s.StickingDesktopBorder);
    ini.WriteString("Settings", "DefDesktop", s.DefDesktop);
    // Written as a string of the number, while the other numeric settings use WriteInteger.
    ini.WriteString("Settings", "DefOrdType", AnsiString::number(s.DefOrdType));
    ini.WriteBool("Settings", "AdminChatYell", s.AdminChatYell);
    ini.WriteBool("Settings", "PrivateChatYell", s.PrivateChatYell);
    ini.WriteBool("Settings", "RoomChatYell", s.RoomChatYell);
    ini.WriteBool("Settings", "YellOrdExe", s.YellOrdExe);
    ini.WriteBool("Settings", "HideBottomChartPanel", s.HideBottomChartPanel);
    // The bar increment and hour offset are written only to the file here; no station field is
    // assigned for them.
    ini.WriteInteger("Settings", "ChartWinCountInc", ChartWinCountInc->value());
    ini.WriteInteger("Settings", "HourOffset", hourOffset);
    ini.WriteInteger("Settings", "NewsBodyType", s.NewsBodyType);
    ini.WriteInteger("Settings", "ChatSortBy", chatSort);
    ini.WriteBool("Settings", "ShowStatusBarBalance", ChBShowBalance->isChecked());
    s.ShowStatusBarBalance = ChBShowBalance->isChecked();
    s.ChatSortBy = static_cast<unsigned char>(chatSort);
    // No proxy button chosen (a stored type the dialog does not offer): the stored type stays.
    QRadioButton* const proxies[4] = {RBNone, RBHTTP, RBSOCKS4, RBSOCKS5};
    // Writes the number for the checked button. Example: RBSOCKS5 writes 4, and RBHTTP writes 1.
    for (int i = 0; i < 4; ++i)
        if (proxies[i]->isChecked())
            ini.WriteInteger("Settings", "ProxyType", ProxyTypes[i]);
    ini.WriteString("Settings", "ProxyHost", QtToAnsi(ProxyHost->text()));
    ini.WriteString("Settings", "ProxyPort", QtToAnsi(ProxyPort->text()));
    ini.WriteBool("Settings", "ProxyAuthentication", ChBProxyAuthentication->isChecked());
    ini.WriteString("Settings", "ProxyUser", QtToAnsi(ProxyUser->text()));
    // The proxy password goes to the keyring as the login dialog keeps it, never to the file.
    if (SecretStore) {
        // An empty password removes any stored entry instead of storing an empty value.
        if (ProxyPassw->text().isEmpty())
            SecretStore->Remove(TSecretStore::ProxyPassword);
        else
            SecretStore->Store(TSecretStore::ProxyPassword, QtToAnsi(ProxyPassw->text()), true);
    }
    // Drops any password key still present in the settings file, so none is kept there.
    if (ini.ValueExists("Settings", "ProxyPassw"))
        ini.DeleteKey("Settings", "ProxyPassw");
    for (int i = 0; i < 3; ++i)
        ini.WriteString("User", "Address" + AnsiString::number(i + 1), QtToAnsi(Servers[i]->text()));

    // Shown before accept, so the dialog is still open while the message is up.
    if (restart)
        s.MessageBox(s.Text(355, "Please restart the program to apply new settings."), s.Text(354, "Information"),
                     QMessageBox::Information, QMessageBox::Ok);
    accept();
}

// Goes through done, so the status bar repaint and the chat refresh also happen on Cancel.
void TSettingsForm::BtnCancelClick()
{
    reject();
}

// Overrides QDialog::done, through which accept, reject and other closes pass.
void TSettingsForm::done(int result)
{
    // Every close, OK or Cancel: a changed balance setting shows at once, and the chats re-sort.
    FormCloseQuery();
    // Runs after FormCloseQuery, so the refresh happens while the dialog is still open.
    QDialog::done(result);
}

void TSettingsForm::FormCloseQuery()
{
    // The repaint shows a change to the balance setting without waiting; it is skipped when there
    // is no status bar.
    if (FStation->statusBar())
        FStation->statusBar()->repaint();
    // Refreshes the trader chat forms so they re-sort with the chat setting.
    FStation->RefreshForms(wkTraderChat);
}

void TQuoteStation::Settings1Click()
{
    // Called before the null check: after it, SettingsForm is non-null only if a dialog exists.
    CreateHelpDialogs();
    if (!SettingsForm)
        return;
    // open shows the dialog window-modal and returns at once. OK and Cancel are handled through
    // the slots connected in the constructor.
    SettingsForm->open();
}
