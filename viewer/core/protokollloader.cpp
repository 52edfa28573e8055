/*
 * Loads a protocol file into the viewer state. Lines are shifted so that line n sits at index n,
 * and a file without a header leaves the state untouched.
 */
#include "protokollloader.h"

#include "protocolreader.h"
#include "viewerstate.h"

LoadResult ReadProtokoll(const QString& path, ViewerState& state) {
    Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(path);
    if (outcome.status == Protokoll::ReadOutcome::NotProtokoll)
        return LoadResult::NotProtokoll;
    if (!outcome.headerRead)
        return LoadResult::Failed;
    // Entry 0 is never used: line n is ProtokollLines[n].
    outcome.lines.prepend(QString());
    state.ProtokollLines = std::move(outcome.lines);
    // Subtracting 1 leaves out the placeholder, so three read lines give a size of 4 and a
    // LineCount of 3.
    state.LineCount = qint32(state.ProtokollLines.size() - 1);
    // A read that failed after the header still installs the lines gathered so far, yet reports
    // Failed.
    return outcome.status == Protokoll::ReadOutcome::Read ? LoadResult::Loaded : LoadResult::Failed;
}
