// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/eventlistdelegate.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>

void EventListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The style draws the row's background, selection and focus; the text is ours.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    auto found = laidOut_.find(text);
    if (found == laidOut_.end()) {
        if (laidOut_.size() >= kMaxCached)
            laidOut_.clear();
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        found = laidOut_.insert(text, laid);
    }
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    painter->save();
    painter->setFont(item.font);
    const bool selected = item.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(
        item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const int y = textRect.top() + (textRect.height() - item.fontMetrics.height()) / 2;
    painter->setClipRect(textRect);
    painter->drawStaticText(textRect.left() + 2, y, *found);
    painter->restore();
}

void AppendEventLine(QListWidget* list, const QString& text) {
    while (list->count() > 100)
        delete list->takeItem(0);
    auto* item = new QListWidgetItem(text);
    // Each line as wide as its text (a board line is longer than the monitor's own), measured
    // once here: the list lays out a new line without measuring the others again, and a long
    // line is scrolled to, never cut at the width of the first.
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.font = list->font();
    option.fontMetrics = list->fontMetrics();
    option.text = text;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.textElideMode = Qt::ElideNone;
    QStyle* style = list->style();
    item->setSizeHint(style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list) +
                      QSize(2, 0));
    item->setToolTip(text);
    list->addItem(item);
    list->setCurrentRow(list->count() - 1);
}
