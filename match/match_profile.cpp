#include "match/match_profile.h"

namespace {
const MatchProfile* g_profile = &kGame3dProfile;
}

const MatchProfile& Profile() {
    return *g_profile;
}
void SetMatchProfile(const MatchProfile* profile) {
    g_profile = profile ? profile : &kGame3dProfile;
}
