#pragma once
// TPropForm: the Properties dialog of a window kind: its colours item by item, its font and its grid
// lines. Changes apply at once through the caller's callback; Cancel puts back every value it had.
#include "forms/WindowProps.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TPropForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPropForm(QWidget* parent = nullptr);

    // Prepares the dialog for a kind; the caller then shows it modally. onChange repaints the caller.
    void Setup(int kind, std::function<void()> onChange, int newsBodyType = 0);
    // A window's Properties command: the dialog for its kind, modal over the parent, opened without a
    // nested event loop; it deletes itself when closed.
    static TPropForm* OpenFor(QWidget* parent, int kind, std::function<void()> onChange);

    // The colour items of a kind as interface-text slots (empty: the kind has none).
    static std::vector<int> ColorItemSlots(int kind);
    static bool HasGridLinesBox(int kind);

    void CBItemChange();
    void BtnChangeColorClick();
    void BtnChangeFontClick();
    void ChBShowNetClick();
    void BtnOKClick();
    void BtnCancelClick();
    void reject() override;

    // The colour and font dialogs; tests answer them. An invalid colour or false means cancelled.
    std::function<QColor(const QColor& start)> AskColor;
    std::function<bool(QFont& font)> AskFont;
    // OK on the news window's kind with another news body choice (0 pane, 1 separate window).
    std::function<void(int newsBodyType)> OnNewsBodyType;

    int Kind() const { return FKind; }
    QComboBox* Items() const { return FItems; }
    QCheckBox* ShowNet() const { return FShowNet; }
    QFrame* Preview() const { return FPreview; }
    QRadioButton* SeparateWindow() const { return FSeparate; }

private:
    int FKind = 0;
    std::function<void()> FOnChange;
    TWindowProps FBackup;
    bool FChanged = false;
    int FNewsBodyType = 0;
    QComboBox* FItems;
    QPushButton* FChangeColor;
    QFrame* FPreview;
    QCheckBox* FShowNet;
    QGroupBox* FNewsBody;
    QRadioButton* FPane;
    QRadioButton* FSeparate;
};
