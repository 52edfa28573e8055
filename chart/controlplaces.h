#pragma once

#include "placement.h"

// Where each chart layout puts the monitor's file-name and status frames (twips).
struct MonitorControlPlaces {
    FileFramePlace file;
    StatusFramePlace status;
};

const MonitorControlPlaces* MonitorControlPlacesFor(int band, int screenLayout);
