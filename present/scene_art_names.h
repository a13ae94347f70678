// The names of the match art: files, geometries, materials and textures, as the scene-art loader looks them
// up and as the stand-in data builder writes them. One list, so that the two cannot drift apart.
//
// Inventory lookups are by name key and so match case exactly; the jersey, name, logo and control textures
// are looked up upper-cased.
#pragma once

#include <cstdint>

namespace ArtNames {

// ---------------------------------------------------------------------------------------------------------
// Folders (relative to the game's folder, resolved install folder first, then the CD).

inline constexpr const char* kStatics = "GART3\\STA\\";
inline constexpr const char* kAnimations = "GART3\\ANM\\";
inline constexpr const char* kCommon = "GART3\\CMN\\";
inline constexpr const char* kHomeJerseys = "GART3\\JHM\\";
inline constexpr const char* kAwayJerseys = "GART3\\JAW\\";
inline constexpr const char* kCentreLogos = "GART3\\CLG\\";
inline constexpr const char* kScoreboard = "GART3\\OVL\\SCORBORD\\";
inline constexpr const char* kTeamBars = "GART3\\OVL\\TEAMBARS\\";
inline constexpr const char* kLogos = "GART3\\OVL\\SCORBORD\\LOGOS\\";
inline constexpr const char* kLineChange = "GART3\\OVL\\LINECHNG\\";

// ---------------------------------------------------------------------------------------------------------
// Static pieces: the file in the statics folder (".GEO", with its ".BIN" loaded first) and its geometry.

struct Piece {
    const char* file;
    const char* geometry;
};
inline constexpr Piece kEnd{"END", "END"};
inline constexpr Piece kCentre{"CENTRE", "CENTRE"};
inline constexpr Piece kWalkway{"WALK", "WALKWAY"};
inline constexpr Piece kWalkway2{"WALK2", "WALKWAY2"};
inline constexpr Piece kRoof{"ROOF", "ROOF"};
inline constexpr Piece kIce{"ICETEX", "ICETEX"};
inline constexpr Piece kCrowd{"CROWD", "CROWD"};
inline constexpr Piece kBoards{"BOARDS", "BOARDS"};
inline constexpr Piece kGlass{"GLASS", "GLASS"};
inline constexpr Piece kBench{"BENCH", "BENCH"};
inline constexpr Piece kNet{"NET", "NET"};
inline constexpr Piece kLight{"LIGHT", "LIGHT"};
inline constexpr Piece kPuck{"PUCK", "PUCK"};
inline constexpr Piece kPuckShadow{"PUCKSHAD", "PUCKSHAD"};
inline constexpr Piece kArrow{"ARROW2", "ARROW"};
inline constexpr Piece kReplayMarker{"RMARKER", "RMARKER"};
inline constexpr Piece kHomeSeated{"HSEATED", "HSEATED"};
inline constexpr Piece kAwaySeated{"ASEATED", "ASEATED"};
inline constexpr Piece kControl{"CONTROL", "CONTROL"};
inline constexpr Piece kShadow{"SHADOW", nullptr}; // geometries "SHAD00" to "SHAD11"
inline constexpr const char* kShadowGeometryFormat = "SHAD%02d";
inline constexpr int kShadowQuads = 12;

// Materials and textures of the static pieces.
inline constexpr const char* kEndMaterial = "mat83";
inline constexpr const char* kIceTexture = "tex83"; // the ends, the centre and the nets
inline constexpr const char* kCentreMaterial = "mat81";
inline constexpr const char* kCentreLogoMaterial = "mat80";
inline constexpr const char* kWalkwayMaterial = "mat86";
inline constexpr const char* kWalkwayTexture = "tex86";
inline constexpr const char* kWalkway2Material = "mat88";
inline constexpr const char* kCrowdMaterial = "mat70";
inline constexpr const char* kCrowdTexture = "tex70";
inline constexpr const char* kCrowdLightFile = "CROWD";     // + digit 1 or 2 + ".BIN"
inline constexpr const char* kCrowdLightTexture = "crowd0"; // + the same digit
inline constexpr const char* kGlassMaterial = "mat200";
inline constexpr const char* kNetMaterial = "mat220";
inline constexpr const char* kLightMaterial = "mat140";
inline constexpr const char* kArrowMaterial = "REDPLASTIC";
inline constexpr const char* kReplayMarkerMaterial = "mat60";
inline constexpr const char* kHomeSeatedHelmet = "mat6";
inline constexpr const char* kHomeSeatedJersey = "mat5";
inline constexpr const char* kAwaySeatedHelmet = "mat1";
inline constexpr const char* kAwaySeatedJersey = "mat0";
inline constexpr const char* kControlMaterial = "mat30";
inline constexpr const char* kControlFile = "CONTROL";    // + digit 1-9 + ".BIN"
inline constexpr const char* kControlTexture = "CONTROL"; // + the same digit
inline constexpr const char* kShadowName = "SHADOW"; // + 0-63: the cache's textures and the slots' materials
inline constexpr int kShadowMaterials = 64;

// Where the copies of the pieces go (engine units: x across, y up, z along the rink).
inline constexpr float kWalkwayRaise = 2.0f;
inline constexpr float kIceLower = 1.0f;
inline constexpr float kNetZ = 862.0f;
inline constexpr float kLightPositions[8][3] = {{-200, -100, 600},  {200, -100, 600},   {-200, -100, 200},
                                                {200, -100, 200},   {-200, -100, -200}, {200, -100, -200},
                                                {-200, -100, -600}, {200, -100, -600}};
inline constexpr float kSeatedX = -535.0f;
inline constexpr float kSeatedY = 5.0f;
inline constexpr float kSeatedStep = 35.0f; // home blocks at -35 (k + 1), away at +35 (k + 1)
inline constexpr int kSeatedBlocks = 10;
inline constexpr int kArrows = 8;
inline constexpr int kControlRings = 9;

// ---------------------------------------------------------------------------------------------------------
// Characters (animation folder).

inline constexpr const char* kPlayerMirror = "DMYPLR"; // ".BIN", geometry of the same name
inline constexpr const char* kGoalieMirror = "DMYGLY";
inline constexpr const char* kSkaterBaseFile = "celb00";  // ".GEO"
inline constexpr const char* kGoalieBaseFile = "goal00";  // ".GEO"
inline constexpr const char* kRefereeBaseFile = "reff00"; // ".BIN"
inline constexpr const char* kSkaterMesh = "CELB00";
inline constexpr const char* kGoalieMesh = "GOAL00";
inline constexpr const char* kRefereeMesh = "REFF00";
inline constexpr const char* kCupMesh = "CUPPPPAA";
inline constexpr int kSkaterVertices = 155;
inline constexpr int kGoalieVertices = 173;

// The characters' materials: skater, goalie, referee.
inline constexpr const char* kSkaterJerseyA = "mat100";
inline constexpr const char* kSkaterJerseyB = "mat101";
inline constexpr const char* kSkaterHelmet = "mat102";
inline constexpr const char* kSkaterName = "mat103";
inline constexpr const char* kSkaterCommon = "mat104";
inline constexpr const char* kGoalieJerseyA = "mat110";
inline constexpr const char* kGoalieJerseyB = "mat111";
inline constexpr const char* kGoalieName = "mat112";
inline constexpr const char* kGoalieCommon = "mat113";
inline constexpr const char* kRefereeCommon = "mat120";
inline constexpr const char* kRefereeHelmet = "mat121";
inline constexpr const char* kSkaterMaterials[5] = {"mat100", "mat101", "mat102", "mat103", "mat104"};
inline constexpr const char* kGoalieMaterials[4] = {"mat110", "mat111", "mat112", "mat113"};
inline constexpr const char* kRefereeMaterials[2] = {"mat120", "mat121"};

// The shared character textures (common folder): the file and the texture's name.
inline constexpr const char* kCommonFile = "common";
inline constexpr const char* kCommonTexture = "COMMON";
inline constexpr const char* kRefereeHelmetFile = "pchelm1";
inline constexpr const char* kRefereeHelmetTexture = "PCHELM1";

// Jerseys: "JH" (home folder) or "JA" (away folder), the team code, a suffix, ".BIN"; the texture is the
// file's base name upper-cased. Sets a and b at levels 1 (finest) to 3; "h" the helmet; no suffix: the
// players' name textures, each named by NameTextureName.
inline constexpr const char* kHomePrefix = "JH";
inline constexpr const char* kAwayPrefix = "JA";
inline constexpr const char* kJerseySuffixes[2][3] = {{"a1", "a2", "a3"}, {"b1", "b2", "b3"}};
inline constexpr const char* kHelmetSuffix = "h";
// The texture-level mask bit of levels 1-3.
inline constexpr int kLevelBits[3] = {4, 2, 1};
// The centre-ice logo: "C", the home team's code, ".BIN".
inline constexpr const char* kCentreLogoPrefix = "C";

// The frames each animation of the art has, in the rows of the motion tables (skaters, goalies, referee,
// cup): every frame a sequence of the simulation or a motion index table plays is among them.
inline constexpr int kSkaterFrames[70] = {
    15, 15, 17, 15, 13, 10, 14, 10, 10, 13, 12, 11, 17, 13, 14, 14, 17, 14, 14, 16, 14, 14, 14, 14,
    16, 49, 12, 20, 10, 16, 15, 15, 11, 33, 10, 19, 10, 17, 27, 10, 18, 10, 16, 26, 14, 21, 10, 14,
    16, 15, 12, 14, 10, 11, 10, 10, 12, 12, 10, 14, 14, 10, 10, 10, 12, 12, 10, 10, 21, 12};
inline constexpr int kGoalieFrames[28] = {21, 4,  10, 8,  20, 8,  32, 28, 12, 24, 23, 22, 24, 13,
                                          14, 12, 19, 25, 9,  14, 10, 18, 13, 11, 14, 12, 14, 35};
inline constexpr int kRefereeFrames[3] = {14, 15, 13};
inline constexpr int kCupFrames[1] = {8};

// ---------------------------------------------------------------------------------------------------------
// Overlays (8-bit bitmaps); E, F or G by the language 1, 2 or 4.

inline constexpr const char* kScoreboardFile = "SCRBORD";
inline constexpr const char* kMessageBarFile = "BLAKBAR";
inline constexpr const char* kClockFontFile = "CLOKFONT";
inline constexpr const char* kPeriodFile = "PERIOD";
inline constexpr const char* kScoreFontFile = "SCORFONT";
inline constexpr const char* kPowerFontFile = "POWRFONT";
inline constexpr const char* kLineChangeFile = "LINECHG";
inline constexpr const char* kTeamBarPrefix = "tb";
inline constexpr const char* kLogoPrefix = "l";
inline constexpr const char* kLanguageLetters = "EFG";
// The fonts of the head-up display: the players' tags (the small one on full screens up to 511 pixels wide)
// and the message boxes.
inline constexpr const char* kTagFont = "font02";
inline constexpr const char* kSmallTagFont = "font12";
inline constexpr const char* kMessageFont = "font07";

// The ten sprites of the line-change panels: their names and codes.
struct HudSprite {
    const char* name;
    uint16_t code;
};
inline constexpr HudSprite kHudSprites[10] = {{"HB", 9900},  {"HC1", 9901}, {"HC2", 9902}, {"HD1", 9903},
                                              {"HD2", 9904}, {"AB", 9905},  {"AC1", 9906}, {"AC2", 9907},
                                              {"AD1", 9908}, {"AD2", 9909}};

// ---------------------------------------------------------------------------------------------------------
// Shadow sprites (statics folder).

inline constexpr const char* kShadowPalette = "gart3\\sta\\player.pal";
inline constexpr const char* kPlayerShadowRle = "gart3\\sta\\player.rle";
inline constexpr const char* kGoalieShadowRle = "gart3\\sta\\goalie.rle";
inline constexpr const char* kPlayerShadowIndex = "gart3\\sta\\player.idx";
inline constexpr const char* kGoalieShadowIndex = "gart3\\sta\\goalie.idx";

} // namespace ArtNames
