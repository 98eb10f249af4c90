#pragma once
// TColorCombo: a drop-down list of named colours ("Black", "Maroon"... without the "cl" prefix), each
// drawn with a framed swatch of its colour before the name.
#include "platform/Color.h"

#include <QComboBox>

class QPainter;

// The colour whose identifier is name ("clRed"); false when there is none.
bool ColorFromIdent(const QString& name, TColor* color);
// The identifier of a colour ("clSilver" for 0xC0C0C0); empty when there is none.
QString ColorToIdent(TColor color);

class TColorCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorCombo(QWidget* parent = nullptr);

    // Fills the list with the twenty standard colours that have an identifier.
    virtual void SetColorList();

    // The selected item's colour; black when nothing is selected or the text names no colour.
    TColor Selection() const;
    // Selects the last item of that colour; nothing when none matches.
    void SetSelection(TColor color);

    // Draws item index into r: background, framed swatch, then the name 20 pixels in.
    void DrawItem(QPainter& painter, int index, const QRect& r, bool selected) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
