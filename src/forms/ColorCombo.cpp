/*
 * Maps colour identifiers to colour values in both directions and shows them in a combo box whose
 * items are the identifiers without their "cl" prefix. SetColorList builds the items from
 * StandardColors through ColorToIdent. Selection, SetSelection and DrawItem put "cl" back on an
 * item's text and look it up with ColorFromIdent, so the text is all that ties an item to its
 * colour. List rows (through the delegate) and the closed box (paintEvent) are both drawn by
 * DrawItem.
 */
#include "forms/ColorCombo.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// One entry of the identifier table: a colour value and its name, prefix included.
struct TColorIdent
{
    TColor Color;
    const char* Name;
};

// In lookup order: a colour with two names answers with the first.
const TColorIdent ColorIdents[] = {
    {0x000000, "clBlack"},   {0x000080, "clMaroon"},       {0x008000, "clGreen"},      {0x008080, "clOlive"},
    {0x800000, "clNavy"},    {0x800080, "clPurple"},       {0x808000, "clTeal"},       {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},  {0x0000FF, "clRed"},          {0x00FF00, "clLime"},       {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},    {0xFF00FF, "clFuchsia"},      {0xFFFF00, "clAqua"},       {0xC0C0C0, "clLtGray"},
    {0x808080, "clDkGray"},  {0xFFFFFF, "clWhite"},        {0x1FFFFFFF, "clNone"},     {0x20000000, "clDefault"},
    {clBackground, "clBackground"}, {clActiveBorder, "clActiveBorder"}, {clBtnFace, "clBtnFace"},
    {clInfoBk, "clInfoBk"},
};

// The colours SetColorList offers, in list order; each is named through ColorToIdent.
const TColor StandardColors[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF,
                                 0xFFFF00, 0xC0C0C0, 0x808080, 0xFFFFFF, 0x1FFFFFFF, 0x20000000};

// No colour and the default colour have nothing to show: their swatch keeps the background.
bool Drawable(TColor color)
{
    return color != 0x1FFFFFFF && color != 0x20000000;
}

class TColorItemDelegate : public QStyledItemDelegate
{
public:
    // The delegate is a child of the combo, which deletes it, so FCombo outlives every paint call.
    explicit TColorItemDelegate(TColorCombo* combo) : QStyledItemDelegate(combo), FCombo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        FCombo->DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Twenty pixels more than the text needs, for the swatch column; every row is 16 pixels
        // high whatever the font.
        return {QStyledItemDelegate::sizeHint(option, index).width() + 20, 16};
    }

private:
    TColorCombo* FCombo;
};

} // namespace

bool ColorFromIdent(const QString& name, TColor* color)
{
    for (const TColorIdent& c : ColorIdents) {
        // Case is ignored, so "CLRED" finds "clRed"; the first match in table order wins.
        if (name.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            *color = c.Color;
            return true;
        }
    }
    return false;
}

QString ColorToIdent(TColor color)
{
    // An exact value match; for a value listed twice, the earlier name is returned.
    for (const TColorIdent& c : ColorIdents)
        if (c.Color == color)
            return QString::fromLatin1(c.Name);
    return {};
}

TColorCombo::TColorCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new TColorItemDelegate(this));
}

void TColorCombo::SetColorList()
{
    clear();
    for (TColor color : StandardColors) {
        const QString ident = ColorToIdent(color);
        if (!ident.isEmpty())
            addItem(ident.mid(2));
    }
}

TColor TColorCombo::Selection() const
{
    TColor color = 0;
    // A failed lookup gives 0, the same value as black.
    if (currentIndex() < 0 || !ColorFromIdent(QStringLiteral("cl") + currentText(), &color))
        return 0;
    return color;
}

void TColorCombo::SetSelection(TColor color)
{
    // Cleared first so that no match leaves nothing selected; the loop never stops early, so the
    // last matching row stays selected.
    setCurrentIndex(-1);
    for (int i = 0; i < count(); ++i) {
        TColor item = 0;
        if (ColorFromIdent(QStringLiteral("cl") + itemText(i), &item) && item == color)
            setCurrentIndex(i);
    }
}

void TColorCombo::DrawItem(QPainter& painter, int index, const QRect& r, bool selected) const
{
    const QColor back = palette().color(selected ? QPalette::Highlight : QPalette::Base);
    painter.fillRect(r, back);
    // Swatch from (left + 3, top + 3) to (left + 17, bottom - 3), right and bottom exclusive.
    const QRect swatch(QPoint(r.left() + 3, r.top() + 3), QPoint(r.left() + 16, r.bottom() + 1 - 4));
    TColor color = 0;
    QColor fill = back;
    if (ColorFromIdent(QStringLiteral("cl") + itemText(index), &color) && Drawable(color))
        fill = ColorToQt(color);
    painter.fillRect(swatch, fill);
    painter.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and taller than the QRect, so it is shrunk
    // by one to frame the swatch exactly.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(font());
    painter.drawText(r.adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, itemText(index));
}

void TColorCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws only the frame and arrow; without clearing the text, it would print the name
    // under the one DrawItem draws.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0)
        return;
    // Items are drawn into the edit field's rectangle, leaving the arrow to the style.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, currentIndex(), field, false);
}
