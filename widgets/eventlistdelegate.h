// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class QListWidget;

// Paints the lines of an event list from text laid out once per line: when a new line pushes the
// others up, the visible lines are drawn again but not measured and shaped again (warnings may
// come many times a second).
class EventListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    static constexpr int kMaxCached = 256;  // more than the list ever shows at once
    mutable QHash<QString, QStaticText> laidOut_;
};

// Appends a line to an event list the way the monitor keeps it: at most 101 lines (the oldest
// goes first), the newest selected so that the list shows it.
void AppendEventLine(QListWidget* list, const QString& text);
