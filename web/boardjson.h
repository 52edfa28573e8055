// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>

class FrequencyBoard;

// The board's advice for one more transmitter in a band, as /api/board/advice answers it: the
// recommended channels, best first, and every channel's conflicts ({"band":35,"recommended":
// […],"conflicts":{"65":[{"kind":"intermod","with":[61,63]}],…}}); "known" is false when the
// band is not watched or reception is not current, so nobody knows what transmits there.
QJsonObject AdviceJson(const FrequencyBoard& board, int band);
