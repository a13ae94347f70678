#include "match/match_profile.h"

namespace {
const MatchProfile* s_profile = &kGame3dProfile;
}

const MatchProfile& Profile() {
    return *s_profile;
}
void SetMatchProfile(const MatchProfile* profile) {
    s_profile = profile ? profile : &kGame3dProfile;
}
