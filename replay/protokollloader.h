// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/protocolformat.h"

#include <QString>

struct ViewerState;

// Reads a protocol file into the viewer's lines.
//  Loaded:       the lines replace those before; LineCount is their number.
//  LoadedInPart: the same, but the file holds more than `maxLines` lines: the first of them.
//  NotProtokoll: the first record is not the header; nothing changes.
//  Failed:       the file is empty, or could not be opened or read; nothing changes. Why, in
//                the user's words, goes to `failure`.
enum class LoadResult { Loaded, LoadedInPart, NotProtokoll, Failed };
LoadResult ReadProtokoll(const QString& path, ViewerState& state,
                         int maxLines = Protokoll::kMaxLines, QString* failure = nullptr);

// The time of day (HH:MM:SS) of the last loaded line that has one, or an empty text.
QString LastLineTime(const ViewerState& state);
