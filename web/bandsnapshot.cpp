#include "bandsnapshot.h"

#include "channelplan.h"
#include "monitorstate.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString receptionWord(Reception reception) {
    switch (reception) {
    case Reception::Waiting:
        return QStringLiteral("waiting");
    case Reception::Ok:
        return QStringLiteral("ok");
    case Reception::Disturbed:
        return QStringLiteral("disturbed");
    case Reception::NoData:
        return QStringLiteral("nodata");
    }
    return QStringLiteral("waiting");
}

}  // namespace

QJsonObject BandSnapshot(const MonitorSession& session) {
    const MonitorState& state = session.state();
    const int band = state.BandIndex;
    QJsonArray channels;
    for (int slot = 0; slot < kSlotsPerBand; ++slot) {
        const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
        if (!channel)
            continue;
        const int level = state.LevelTable.level(band, slot);
        channels.append(QJsonObject{{QStringLiteral("channel"), *channel},
                                    {QStringLiteral("level"), level},
                                    {QStringLiteral("busy"), level >= state.WarningLevel}});
    }
    const QString updated = session.lastReadingTime();
    return QJsonObject{
        {QStringLiteral("band"), band == Band::Mhz40 ? 40 : 35},
        {QStringLiteral("reception"), receptionWord(session.reception())},
        {QStringLiteral("updated"), updated.isEmpty() ? QJsonValue() : QJsonValue(updated)},
        {QStringLiteral("maxLevel"), state.MaxLevel},
        {QStringLiteral("warnLevel"), state.WarningLevel},
        {QStringLiteral("channels"), channels},
        {QStringLiteral("events"), QJsonArray::fromStringList(session.recentEvents())},
    };
}

QByteArray BandSnapshotJson(const MonitorSession& session) {
    return QJsonDocument(BandSnapshot(session)).toJson(QJsonDocument::Compact);
}
