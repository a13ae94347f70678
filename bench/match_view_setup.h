// The match both match-frame benchmarks draw: at its opening faceoff, seen from the side stands, through
// softraster or another driver, on the stand-in data of the build's install folder and CD. Runs without a
// display.
#pragma once

#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "present/testing/match_view.h"

namespace bench {

inline std::unique_ptr<MatchView> OpenOpeningFaceoff(const char* driverPath = nullptr,
                                                     bool hardware = false) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SHIM_HEADLESS", "1", 0);
    setenv("SHIM_DRIVES", "C=" FL_INSTALL_DIR ";D=" FL_CD_DIR ":cdrom", 0);
    if (chdir(FL_INSTALL_DIR) != 0)
        std::abort();
    auto view = std::make_unique<MatchView>(7, 5, false, driverPath, hardware);
    for (int frame = 0; frame < 440; ++frame)
        view->Frame(2);
    view->Look(-6500, 0, 3200, 0, 0);
    return view;
}

} // namespace bench
