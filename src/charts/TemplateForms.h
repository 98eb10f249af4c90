#pragma once
// The template manager (the list of template files with comment and date: sort, apply, edit, delete,
// set as default) and the template saver (name and comment of a new template, or a new name and comment
// for an existing one). One of each lives for the program's life and serves every chart window.
#include "charts/TemplateFiles.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TGraphForm;
class TSlimForm;
class TTemplateMenuMan;

// What both forms need of the main window.
struct TTemplateEnv
{
    QString Home;          // the program folder
    QString SettingsFile;  // KL_setup.ini
    TTemplateMenuMan* Menus = nullptr;
    // The chart window Apply acts on; null when none is active.
    std::function<TGraphForm*()> ActiveChart;
    // Yes/No question (true: Yes) and an error with OK.
    std::function<bool(const QString& text, const QString& caption)> Ask;
    std::function<void(const QString& text, const QString& caption)> Error;
};

class TTemplateSaverForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTemplateSaverForm(TTemplateEnv env, QWidget* parent = nullptr);

    // Save mode: OnSave gets the name, comment, "Save study" and "As Default".
    void OpenSave(std::function<void(const AnsiString&, const AnsiString&, bool, bool)> onSave);
    // Edit mode: a new name and comment for the template.
    void OpenEdit(const AnsiString& name, const AnsiString& comment);
    void ApplyTexts();
    void BtnSaveClick();
    void ChBSaveStudyClick();

    bool EditMode = false;
    AnsiString EditName;
    AnsiString EditComment;
    std::function<void(const AnsiString&, const AnsiString&, bool, bool)> OnSave;

    TSlimForm* Slim = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* CBTemplateName = nullptr;
    QLabel* CommentLabel = nullptr;
    QLineEdit* Comment = nullptr;
    QCheckBox* ChBSaveStudy = nullptr;
    QCheckBox* ChBDefault = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnCancel = nullptr;
    class QGroupBox* GroupBox1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TTemplateEnv FEnv;
};

class TTemplateManagerForm : public QDialog
{
    Q_OBJECT

public:
    TTemplateManagerForm(TTemplateEnv env, TTemplateSaverForm* saver, QWidget* parent = nullptr);

    // The list read again from the folder and shown sorted; the template highlighted before stays so.
    void ReadList();
    // The list shown sorted, the row of the template named chosen highlighted (none when it is empty or gone).
    void ShowList(const AnsiString& chosen);
    void ApplyTexts();
    // A click on a header cell: Name and Date sort (again: the other way), Comment does nothing.
    void HeaderClick(int column);
    void BtnApplyClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnAsDefaultClick();
    void ChBParam1Click();
    // The template of the selected row; null when the row holds none.
    const TTemplateRow* Selected() const;
    AnsiString SelectedName() const;

    int SortType = 0;  // 0 ascending, 1 descending
    int SortField = 0; // 0 name, 2 date
    std::vector<TTemplateRow> Templates;

    TSlimForm* Slim = nullptr;
    QTableWidget* SGMain = nullptr;
    QPushButton* BtnApply = nullptr;
    QPushButton* BtnEdit = nullptr;
    QPushButton* BtnDelete = nullptr;
    QPushButton* BtnAsDefault = nullptr;
    QPushButton* BtnCancel = nullptr;
    QCheckBox* ChBParam1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateButtons();
    // The damaged-file message with the template's path.
    void RefuseDamaged(const QString& path);
    TTemplateEnv FEnv;
    TTemplateSaverForm* FSaver;
};
