/*
 * Builds the two template dialogs. The saver names a template and either hands the name to a
 * caller or renames a template in place. The manager lists, sorts, applies, edits, deletes and
 * promotes templates. Both take their folder, settings file and callbacks from a TTemplateEnv, and
 * each change to a check box or the sort order goes at once to the [Settings] section of that ini
 * file. The manager opens the saver in edit mode; when the saver finishes, the manager reads the
 * folder again and highlights the edited template under its name.
 */
#include "charts/TemplateForms.h"

#include "charts/GraphForm.h"
#include "charts/TemplateMenuMan.h"
#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "platform/IniFile.h"
#include "platform/ProgramVersion.h"
#include "platform/TradeFormat.h"
#include "texts/LanManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Gives a dialog the skinned frame with no minimize, maximize or resizing. The dialog's widgets go
// into the frame's Client() area.
TSlimForm* Skin(QDialog* d)
{
    auto* slim = new TSlimForm(d);
    slim->SetMinimize(false);
    slim->SetMaximize(false);
    slim->SetSizable(false);
    return slim;
}

QPushButton* Button(QWidget* parent, int x, int y, int w, int h)
{
    auto* b = new QPushButton(parent);
    b->setGeometry(x, y, w, h);
    return b;
}

// Both captions are set: the one the frame draws and the window's own title.
void SetCaption(QDialog* d, TSlimForm* slim, const QString& caption)
{
    slim->SetCaption(caption);
    d->setWindowTitle(caption);
}

} // namespace

// ---- the saver

TTemplateSaverForm::TTemplateSaverForm(TTemplateEnv env, QWidget* parent) : QDialog(parent), FEnv(std::move(env))
{
    setObjectName(QStringLiteral("TemplateSaverForm"));
    setModal(true);
    Slim = Skin(this);
    QWidget* c = Slim->Client();
    GroupBox1 = new QGroupBox(c);
    GroupBox1->setGeometry(8, 4, 251, 150);
    Label1 = new QLabel(GroupBox1);
    Label1->setGeometry(12, 20, 227, 16);
    CBTemplateName = new QComboBox(GroupBox1);
    CBTemplateName->setObjectName(QStringLiteral("CBTemplateName"));
    CBTemplateName->setEditable(true);
    // A typed name is not added to the list, which showEvent fills from the folder at every show.
    CBTemplateName->setInsertPolicy(QComboBox::NoInsert);
    CBTemplateName->setGeometry(12, 38, 227, 22);
    // Names are kept as typed. The box's own completion ignores letter case and turned "a" into "A" (another
    // file, which Save then overwrote) at Enter or when the box lost the focus; without it, the text is
    // matched to the list only exactly.
    CBTemplateName->setCompleter(nullptr);
    CommentLabel = new QLabel(GroupBox1);
    CommentLabel->setGeometry(12, 68, 227, 16);
    Comment = new QLineEdit(GroupBox1);
    Comment->setObjectName(QStringLiteral("Comment"));
    Comment->setGeometry(12, 86, 227, 22);
    ChBSaveStudy = new QCheckBox(GroupBox1);
    ChBSaveStudy->setObjectName(QStringLiteral("ChBSaveStudy"));
    ChBSaveStudy->setGeometry(12, 118, 227, 20);
    ChBDefault = new QCheckBox(c);
    ChBDefault->setObjectName(QStringLiteral("ChBDefault"));
    ChBDefault->setGeometry(16, 160, 243, 20);
    BtnSave = Button(c, 40, 190, 89, 22);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnCancel = Button(c, 138, 190, 89, 22);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Enter in the dialog presses Save.
    BtnSave->setDefault(true);
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(ChBSaveStudy, &QCheckBox::clicked, this, [this] { ChBSaveStudyClick(); });
    ApplyTexts();
    // The fixed client size plus the frame's own border.
    resize(QSize(267, 222) + Slim->FrameSize());
}

void TTemplateSaverForm::ApplyTexts()
{
    SetCaption(this, Slim, SlotText(542, "Save Template As"));
    GroupBox1->setTitle(SlotText(780, "  Template's parameters  "));
    Label1->setText(SlotText(543, "Template Name"));
    CommentLabel->setText(SlotText(103, "Comment"));
    ChBSaveStudy->setText(SlotText(547, "Save study"));
    ChBDefault->setText(SlotText(217, "As Default"));
    BtnSave->setText(SlotText(214, "Save"));
    BtnCancel->setText(SlotText(209, "cancel"));
}

// Save mode: the dialog writes no file itself. OnSave gets the name, the comment, and the
// save-study and as-default choices.
void TTemplateSaverForm::OpenSave(std::function<void(const AnsiString&, const AnsiString&, bool, bool)> onSave)
{
    EditMode = false;
    OnSave = std::move(onSave);
    open();
}

// Edit mode: BtnSaveClick rewrites the named template itself. OnSave is cleared so that a callback
// from an earlier save cannot run.
void TTemplateSaverForm::OpenEdit(const AnsiString& name, const AnsiString& comment)
{
    EditMode = true;
    EditName = name;
    EditComment = comment;
    OnSave = nullptr;
    open();
}

// Refilled at every show, so templates added or removed since the last opening appear. The name
// box starts empty in save mode and with the edited name in edit mode. The save-study choice comes
// from the ini (true when it is absent), while As Default always starts unchecked.
void TTemplateSaverForm::showEvent(QShowEvent* event)
{
    ApplyTexts();
    CBTemplateName->clear();
    for (const AnsiString& name : TemplateNames(FEnv.Home))
        CBTemplateName->addItem(AnsiToQt(name));
    CBTemplateName->setEditText(EditMode ? AnsiToQt(EditName) : QString());
    Comment->setText(EditMode ? AnsiToQt(EditComment) : QString());
    ChBSaveStudy->setChecked(TIniFile(FEnv.SettingsFile).ReadBool("Settings", "TemplateSaveStudy", true));
    ChBDefault->setChecked(false);
    QDialog::showEvent(event);
    CBTemplateName->setFocus();
}

void TTemplateSaverForm::ChBSaveStudyClick()
{
    TIniFile(FEnv.SettingsFile).WriteBool("Settings", "TemplateSaveStudy", ChBSaveStudy->isChecked());
}

void TTemplateSaverForm::BtnSaveClick()
{
    const AnsiString name = QtToAnsi(CBTemplateName->currentText());
    const AnsiString comment = QtToAnsi(Comment->text());
    // An empty name does nothing and leaves the dialog open.
    if (name.isEmpty())
        return;
    if (!IsTemplateName(name)) {
        if (FEnv.Error)
            FEnv.Error(SlotText(TemplateNameSlot, "A template name may not contain \"/\", \"\\\" or \"..\"."),
                       SlotText(90, "Error"));
        return;
    }
    // Save mode closes after handing the values over, even when no callback was given.
    if (!EditMode) {
        if (OnSave)
            OnSave(name, comment, ChBSaveStudy->isChecked(), ChBDefault->isChecked());
        accept();
        return;
    }
    // A new name that is another template's file replaces that template: only when the user says so.
    const QFileInfo target(TemplatePath(FEnv.Home, name));
    // Asked only when the new name exists as a file that resolves to another path than the old
    // one. Renaming "a" to "A" on a file system that ignores letter case resolves to the same file
    // and is not asked. With no Ask callback, the replacement goes ahead.
    if (name != EditName && target.exists() &&
        target.canonicalFilePath() != QFileInfo(TemplatePath(FEnv.Home, EditName)).canonicalFilePath() && FEnv.Ask &&
        !FEnv.Ask(SlotText(124, "File with such name already exist. Replace it?"), SlotText(84, "Verify")))
        return;
    // Damaged since the manager opened it: refused as the manager refuses it.
    TIPString old;
    if (!ReadTemplateImage(TemplatePath(FEnv.Home, EditName), old)) {
        if (FEnv.Error)
            FEnv.Error(SlotText(971, "The file is damaged or cut short and was not opened:") + QLatin1Char(' ')
                           + QDir::toNativeSeparators(TemplatePath(FEnv.Home, EditName)),
                       SlotText(90, "Error"));
        return;
    }
    // A failed rewrite leaves the dialog open and shows no message.
    if (!RewriteTemplate(FEnv.Home, EditName, name, comment, ChBDefault->isChecked(), ProgramConfigVersion))
        return;
    // The manager reads EditName after the dialog finishes, to find the row again.
    EditName = name;
    EditComment = comment;
    accept();
}

// ---- the manager

TTemplateManagerForm::TTemplateManagerForm(TTemplateEnv env, TTemplateSaverForm* saver, QWidget* parent)
    : QDialog(parent), FEnv(std::move(env)), FSaver(saver)
{
    setObjectName(QStringLiteral("TemplateManagerForm"));
    // Kept above other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Slim = Skin(this);
    QWidget* c = Slim->Client();
    // Starts with one empty row; ShowList also keeps one row when there are no templates.
    SGMain = new QTableWidget(1, 3, c);
    SGMain->setObjectName(QStringLiteral("SGMain"));
    SGMain->setGeometry(8, 24, 409, 233);
    SGMain->setColumnWidth(0, 114);
    SGMain->setColumnWidth(1, 208);
    SGMain->setColumnWidth(2, 64);
    SGMain->verticalHeader()->hide();
    SGMain->verticalHeader()->setDefaultSectionSize(18);
    SGMain->horizontalHeader()->setFixedHeight(18);
    SGMain->horizontalHeader()->setSectionsClickable(true);
    SGMain->horizontalHeader()->setHighlightSections(false);
    SGMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGMain->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are read-only, and a selection is always one whole row. Selected maps that row back to
    // Templates by its index.
    SGMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGMain->setWordWrap(false);
    const int x = 424;
    BtnApply = Button(c, x, 24, 98, 19);
    BtnEdit = Button(c, x, 50, 98, 19);
    BtnDelete = Button(c, x, 76, 98, 19);
    BtnAsDefault = Button(c, x, 102, 98, 19);
    BtnCancel = Button(c, x, 238, 98, 19);
    BtnApply->setObjectName(QStringLiteral("BtnApply"));
    BtnEdit->setObjectName(QStringLiteral("BtnEdit"));
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnAsDefault->setObjectName(QStringLiteral("BtnAsDefault"));
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    ChBParam1 = new QCheckBox(c);
    ChBParam1->setObjectName(QStringLiteral("ChBParam1"));
    ChBParam1->setGeometry(8, 263, 409, 18);
    connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { BtnEditClick(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(BtnAsDefault, &QPushButton::clicked, this, [this] { BtnAsDefaultClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(ChBParam1, &QCheckBox::clicked, this, [this] { ChBParam1Click(); });
    connect(SGMain->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClick(column); });
    // A double click on a row (never on the header) applies its template.
    connect(SGMain, &QTableWidget::cellDoubleClicked, this, [this](int, int) { BtnApplyClick(); });
    connect(SGMain, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    ApplyTexts();
    resize(QSize(531, 287) + Slim->FrameSize());
}

void TTemplateManagerForm::ApplyTexts()
{
    SetCaption(this, Slim, SlotText(540, "Template Manager"));
    SGMain->setHorizontalHeaderLabels({SlotText(104, "Name"), SlotText(103, "Comment"), SlotText(105, "Date")});
    BtnApply->setText(SlotText(212, "Apply"));
    BtnEdit->setText(SlotText(204, "Edit"));
    BtnDelete->setText(SlotText(205, "Delete"));
    BtnAsDefault->setText(SlotText(217, "As Default"));
    BtnCancel->setText(SlotText(102, "Close"));
    ChBParam1->setText(SlotText(546, "Apply and close"));
}

void TTemplateManagerForm::showEvent(QShowEvent* event)
{
    ApplyTexts();
    ReadList();
    QDialog::showEvent(event);
}

void TTemplateManagerForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // The caption colour follows activation: one value when the window is active, another when it
    // is not.
    Slim->SetCaptionColor(isActiveWindow() ? 0x800000 : 0x80000001);
    // Files added or removed meanwhile appear at every activation.
    if (isActiveWindow())
        ReadList();
}

// The check box and the sort order are read again from the ini at every listing. The highlighted
// name is taken before Templates is replaced, because Selected indexes into it.
void TTemplateManagerForm::ReadList()
{
    const TIniFile ini(FEnv.SettingsFile);
    ChBParam1->setChecked(ini.ReadBool("Settings", "TemplateFormCheckAndClose", false));
    SortType = ini.ReadInteger("Settings", "TemplateSortType", 0);
    SortField = ini.ReadInteger("Settings", "TemplateSortField", 0);
    const AnsiString chosen = SelectedName();
    Templates = ReadTemplateList(FEnv.Home);
    ShowList(chosen);
}

void TTemplateManagerForm::ShowList(const AnsiString& chosen)
{
    // Templates is sorted in place, so a row's index in the grid equals its index in Templates.
    SortTemplates(Templates, SortField, SortType);
    // Dates are shown with the HourOffset setting, 0 when it is absent.
    const int hourOffset = TIniFile(FEnv.SettingsFile).ReadInteger("Settings", "HourOffset", 0);
    SGMain->clearSelection();
    SGMain->clearContents();
    // With no templates one blank row stays. Selected returns null for it because its index is
    // past the end of Templates.
    SGMain->setRowCount(Templates.empty() ? 1 : static_cast<int>(Templates.size()));
    int chosenRow = -1;
    for (std::size_t i = 0; i < Templates.size(); ++i) {
        const TTemplateRow& t = Templates[i];
        const int row = static_cast<int>(i);
        SGMain->setItem(row, 0, new QTableWidgetItem(AnsiToQt(t.Name)));
        SGMain->setItem(row, 1, new QTableWidgetItem(AnsiToQt(t.Comment)));
        SGMain->setItem(row, 2, new QTableWidgetItem(AnsiToQt(TimeToText(8, t.Date, hourOffset))));
        // When names repeat, the last row whose name equals chosen byte for byte is the one
        // highlighted.
        if (!chosen.isEmpty() && t.Name == chosen)
            chosenRow = row;
    }
    QHeaderView* header = SGMain->horizontalHeader();
    const bool marked = SortField == 0 || SortField == 2;
    header->setSortIndicatorShown(marked);
    // Ascending shows the upward mark, descending the downward one. Qt draws its ascending order's mark
    // pointing down, so the orders are handed over the other way round.
    if (marked)
        header->setSortIndicator(SortField, SortType == 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The highlighted row is the template the buttons act on: the one chosen before the list was read or
    // sorted again, wherever it stands now; none when it is gone.
    if (chosenRow >= 0)
        SGMain->selectRow(chosenRow);
    else
        SGMain->setCurrentItem(nullptr);
    UpdateButtons();
}

void TTemplateManagerForm::UpdateButtons()
{
    // The commands act on a row that holds a template: with none they are off.
    const bool any = Selected() != nullptr;
    BtnApply->setEnabled(any);
    BtnEdit->setEnabled(any);
    BtnDelete->setEnabled(any);
    BtnAsDefault->setEnabled(any);
}

AnsiString TTemplateManagerForm::SelectedName() const
{
    const TTemplateRow* row = Selected();
    return row ? row->Name : AnsiString();
}

const TTemplateRow* TTemplateManagerForm::Selected() const
{
    // Takes the top row of the first selected range; no selection gives null.
    const QList<QTableWidgetSelectionRange> ranges = SGMain->selectedRanges();
    if (ranges.isEmpty())
        return nullptr;
    const int row = ranges.front().topRow();
    return row >= 0 && row < static_cast<int>(Templates.size()) ? &Templates[static_cast<std::size_t>(row)] : nullptr;
}

void TTemplateManagerForm::HeaderClick(int column)
{
    // Clicking the current sort column reverses its order, and clicking the other sortable column
    // sorts by it ascending. Any other column changes neither value, but both are still saved and
    // the list is redrawn. Example: from name ascending (field 0, type 0), a click on Name gives
    // (0, 1), then a click on Date gives (2, 0).
    if (column == SortField)
        SortType = SortType == 0 ? 1 : 0;
    else if (column == 0 || column == 2) {
        SortField = column;
        SortType = 0;
    }
    TIniFile ini(FEnv.SettingsFile);
    ini.WriteInteger("Settings", "TemplateSortType", SortType);
    ini.WriteInteger("Settings", "TemplateSortField", SortField);
    ShowList(SelectedName());
}

void TTemplateManagerForm::BtnApplyClick()
{
    const TTemplateRow* row = Selected();
    if (!row)
        return;
    // With no ActiveChart callback or no active chart, nothing is applied; "Apply and close" still
    // closes the window.
    if (TGraphForm* chart = FEnv.ActiveChart ? FEnv.ActiveChart() : nullptr)
        chart->ApplyTemplateFile(row->Name);
    if (ChBParam1->isChecked())
        close();
}

void TTemplateManagerForm::BtnEditClick()
{
    const TTemplateRow* row = Selected();
    if (!row || !FSaver)
        return;
    const QString path = TemplatePath(FEnv.Home, row->Name);
    // There are two reads. ReadTemplateImage decides whether the file is whole, and head only
    // supplies the version.
    TIPString image;
    const bool whole = ReadTemplateImage(path, image);
    TIPString head;
    // A file that cannot be loaded, or that is empty, opens nothing. The damaged message shows
    // only when the whole read failed as well.
    if (!head.LoadFromFile(path) || head.IsEmpty()) {
        if (!whole)
            RefuseDamaged(path);
        return;
    }
    const int version = LowInt(head.ReadInt());
    // The version test runs only when the version could be read. Version 8430126 is below 8440129
    // and is refused, and a failed read falls through to the whole-read check.
    if (!head.ReadFailed() && version < TemplateEditVersion) {
        if (FEnv.Error)
            FEnv.Error(SlotText(140, "Impossible to edit template version below 8.44"), SlotText(90, "Error"));
        return;
    }
    // A damaged template would be written back as it was read, cut where it broke: refused, and the file
    // stays as it is.
    if (!whole) {
        RefuseDamaged(path);
        return;
    }
    connect(FSaver, &QDialog::finished, this, [this](int) {
        // The handler first removes itself, so each edit brings one refresh. finished also comes
        // on cancel, and then the unchanged EditName highlights the same row again.
        disconnect(FSaver, &QDialog::finished, this, nullptr);
        // Read again, the edited template is the highlighted row under its new name and comment, wherever
        // the order puts it (the comment or the date may have moved it).
        Templates = ReadTemplateList(FEnv.Home);
        ShowList(FSaver->EditName);
    });
    // open() returns at once, so the refresh waits for the finished signal.
    FSaver->OpenEdit(row->Name, row->Comment);
}

void TTemplateManagerForm::BtnDeleteClick()
{
    const TTemplateRow* row = Selected();
    if (!row)
        return;
    const AnsiString name = row->Name;
    const QString question = SlotText(135, "Are you sure you want to delete template ") + QStringLiteral(" \"") +
                             AnsiToQt(name) + QStringLiteral("\"?");
    // With no Ask callback, the template is deleted without asking.
    if (FEnv.Ask && !FEnv.Ask(question, SlotText(84, "Verify")))
        return;
    // The name leaves the template menus before the file goes. The list is read again whatever the
    // removal did, and no row stays highlighted.
    if (FEnv.Menus)
        FEnv.Menus->Remove(name);
    QFile::remove(TemplatePath(FEnv.Home, name));
    Templates = ReadTemplateList(FEnv.Home);
    ShowList(AnsiString());
}

void TTemplateManagerForm::BtnAsDefaultClick()
{
    const TTemplateRow* row = Selected();
    if (!row)
        return;
    const AnsiString name = row->Name;
    QString question = SlotText(136, "Are you sure you want to set template \"%template%\"\r\n as default?");
    // Every %template% in the text is replaced by the name.
    question.replace(QStringLiteral("%template%"), AnsiToQt(name));
    if (FEnv.Ask && !FEnv.Ask(question, SlotText(84, "Verify")))
        return;
    // A damaged template would become every new chart's: refused, and the default stays as it was.
    TIPString body;
    const QString path = TemplatePath(FEnv.Home, name);
    if (!ReadTemplateImage(path, body)) {
        RefuseDamaged(path);
        return;
    }
    // An empty image is not written, so the default file stays as it was.
    if (!body.IsEmpty())
        body.SaveToFile(DefaultTemplatePath(FEnv.Home));
}

void TTemplateManagerForm::RefuseDamaged(const QString& path)
{
    if (FEnv.Error)
        FEnv.Error(SlotText(971, "The file is damaged or cut short and was not opened:") + QLatin1Char(' ')
                       + QDir::toNativeSeparators(path),
                   SlotText(90, "Error"));
}

void TTemplateManagerForm::ChBParam1Click()
{
    // The "Apply and close" choice is stored at each click, and ReadList restores it at every
    // listing.
    TIniFile(FEnv.SettingsFile).WriteBool("Settings", "TemplateFormCheckAndClose", ChBParam1->isChecked());
}
