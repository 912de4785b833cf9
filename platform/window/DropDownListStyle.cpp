/*
 * Wraps the application's style in a proxy that changes one element: the label of a focused,
 * enabled, non-editable combo box gets a highlight background and highlighted text. Other drawing
 * passes straight to the base style. The wrapper is built on the first call, which needs the
 * QApplication to exist, and is shared after that.
 */
#include "platform/window/DropDownListStyle.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

namespace {
class CDropDownListStyle : public QProxyStyle {
public:
    explicit CDropDownListStyle(QStyle* base) : QProxyStyle(base) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (element != CE_ComboBoxLabel || !combo || combo->editable ||
            !(combo->state & State_HasFocus) || !(combo->state & State_Enabled)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // One pixel in on each side: a 100 x 20 edit field is filled as 98 x 18.
        const QRect field =
            subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget).adjusted(1, 1, -1, -1);
        painter->save();
        painter->fillRect(field, combo->palette.brush(QPalette::Highlight));
        // The option is const and belongs to the caller, so the colours change on a copy.
        QStyleOptionComboBox selected(*combo);
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
            selected.palette.setBrush(role, combo->palette.brush(QPalette::HighlightedText));
        // The label draws with the painter's pen, which the list set to its text colour.
        painter->setPen(combo->palette.color(QPalette::HighlightedText));
        QProxyStyle::drawControl(element, &selected, painter, widget);
        painter->restore();
    }
};
} // namespace

QStyle* DropDownListStyle() {
    static QStyle* style = [] {
        // A new instance, because QProxyStyle takes ownership of its base and the application's
        // own style must not be given away.
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        return static_cast<QStyle*>(new CDropDownListStyle(base));
    }();
    return style;
}
