#pragma once

#include <QString>

struct ViewerState;

// Reads a protocol file into the viewer's lines.
//  Loaded:       the lines replace those before; LineCount is their number.
//  NotProtokoll: the first record is not the header; nothing changes.
//  Failed:       the file could not be opened or read; a failure after the header keeps the
//                lines read until then and their number.
enum class LoadResult { Loaded, NotProtokoll, Failed };
LoadResult ReadProtokoll(const QString& path, ViewerState& state);
