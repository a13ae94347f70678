/*
 * Keeps the fixed list of art file names, finds an animation's index in it by name, and builds the
 * path of a team's own art file from its id and the mode byte.
 */
#include "game2d/art_names.h"

#include <cstdio>
#include <cstring>

// Position is the index ArtIndexOf returns, so inserting a name shifts those after it. A missing
// name would leave a null pointer at the end for strcmp to read.
const char* const kArtNames[kArtFiles] = {
    "rinkw.blb", "misc.blb",  "overlay.blb", "pause.blb", "en.blb",    "aia01.asp", "awk01.asp", "bac01.asp",
    "bks01.asp", "bls01.asp", "bps01.asp",   "bsw01.asp", "btk01.asp", "buc01.asp", "cbh01.asp", "cob01.asp",
    "cpf01.asp", "crs01.asp", "csk01.asp",   "cup01.asp", "dbs01.asp", "dfl01.asp", "dgs01.asp", "fac01.asp",
    "fba01.asp", "fly01.asp", "fps01.asp",   "fps02.asp", "fst01.asp", "fsw01.asp", "fts01.asp", "gbp01.asp",
    "gbs01.asp", "gfs01.asp", "gld01.asp",   "gmv01.asp", "gpa01.asp", "gpk01.asp", "gry01.asp", "gss01.asp",
    "gst01.asp", "gtl01.asp", "gtr01.asp",   "hfo01.asp", "hip01.asp", "hip02.asp", "hls01.asp", "hob01.asp",
    "hok01.asp", "hst01.asp", "ice01.asp",   "kbs01.asp", "lsg01.asp", "lss01.asp", "opp01.asp", "par01.asp",
    "pas01.asp", "pas02.asp", "pfl01.asp",   "pfl02.asp", "pfl03.asp", "pfl04.asp", "pok01.asp", "ppo01.asp",
    "ptp01.asp", "puk00.asp", "rbs01.asp",   "rdp01.asp", "rfs01.asp", "rss01.asp", "rst01.asp", "sbs01.asp",
    "sbs02.asp", "sbt01.asp", "sgs01.asp",   "shd01.asp", "skt00.asp", "skt01.asp", "skt02.asp", "skt04.asp",
    "skt05.asp", "skt09.asp", "sla01.asp",   "slb01.asp", "slp02.asp", "smp01.asp", "spl01.asp", "spn01.asp",
    "spr01.asp", "stp01.asp", "stp02.asp",   "stu01.asp", "tgd01.asp", "trf01.asp", "ucp01.asp", "xch01.asp",
    "xov01.asp",
};

// Names before kFirstAnimation are not searched and give -1, as unknown ones do; case must match.
int ArtIndexOf(const char* name) {
    for (int i = kFirstAnimation; i < kArtFiles; ++i)
        if (std::strcmp(kArtNames[i], name) == 0)
            return i;
    return -1;
}

bool TeamArtFile(int teamId, uint8_t modeByte, char* out, size_t size) {
    int row = teamId;
    const char* prefix = "KTX";
    // Tested before the mode bit, so an id already in this range is not shifted a second time.
    if (teamId >= kFirstInternationalTeam && teamId <= kLastNationalTeam) {
        prefix = "INT";
    } else if (modeByte & 0x10) {
        prefix = "INT";
        row = kFirstInternationalTeam + teamId;
    }
    // Checked after the shift, which can carry an id past the table.
    if (row < 0 || row >= kTeamCodes)
        return false;
    const int n = std::snprintf(out, size, "%s%s%s.BLB", "gart\\", prefix, kTeamCode[row]);
    // snprintf returns the full length without the NUL, so n equal to size means a cut name: 16
    // characters need 17 bytes.
    return n > 0 && static_cast<size_t>(n) < size;
}
